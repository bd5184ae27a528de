// A print system of a test's own: cupsd on a socket in a folder the test
// owns, with one printer "Testdrucker" (the default, described as
// "Testdrucker im Test") whose device is a file. Programs reach it with the
// environment entry Env().
#pragma once

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>

namespace printsystem {

inline std::string Run(const std::string& cmd) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

// A word for the shell, in single quotes.
inline std::string Quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// The page count pdfinfo gives for a PDF file, -1 when it reads none.
inline int PdfPages(const std::string& pdf) {
    std::string info = Run("pdfinfo " + Quoted(pdf) + " 2>/dev/null");
    size_t at = info.find("Pages:");
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

inline std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class PrintSystem {
public:
    PrintSystem() = default;
    PrintSystem(const PrintSystem&) = delete;
    PrintSystem& operator=(const PrintSystem&) = delete;
    ~PrintSystem() { Stop(); }

    static bool Available() { return !Run("command -v cupsd lpadmin").empty(); }

    // Starts cupsd below the folder d and sets up the printer; false, with
    // the print system's error log in *why, when it does not come up.
    bool Start(const std::string& d, std::string* why) {
        // The print system's filters run as another user, who must reach
        // the spooled files below this folder.
        chmod(d.c_str(), 0755);
        for (const char* sub : {"etc", "state", "cache", "spool", "tmp", "log"}) mkdir((d + "/" + sub).c_str(), 0755);
        chmod((d + "/tmp").c_str(), 01777);
        socket_ = d + "/cups.sock";
        std::ofstream(d + "/etc/cupsd.conf")
            << "Listen " + socket_ +
                   "\nLogLevel warn\nWebInterface No\nBrowsing No\n<Location />\n  Order "
                   "allow,deny\n  Allow all\n</Location>\n<Policy default>\n  <Limit "
                   "All>\n    Order deny,allow\n  </Limit>\n</Policy>\n";
        std::ofstream(d + "/etc/cups-files.conf")
            << "FileDevice Yes\nServerRoot " + d + "/etc\nStateDir " + d + "/state\nCacheDir " + d +
                   "/cache\nRequestRoot " + d + "/spool\nTempDir " + d +
                   "/tmp\nServerBin /usr/lib/cups\nDataDir /usr/share/cups\nErrorLog " + d +
                   "/log/error_log\nAccessLog " + d + "/log/access_log\nPageLog " + d + "/log/page_log\n";
        pid_ = fork();
        if (pid_ == 0) {
            execlp("cupsd", "cupsd", "-f", "-c", (d + "/etc/cupsd.conf").c_str(), "-s",
                   (d + "/etc/cups-files.conf").c_str(), (char*)nullptr);
            _exit(127);
        }
        struct stat st;
        for (int i = 0; i < 100 && stat(socket_.c_str(), &st) != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (stat(socket_.c_str(), &st) != 0) {
            *why = Slurp(d + "/log/error_log");
            return false;
        }
        out_ = d + "/drucker-ausgabe";
        Cups("lpadmin -p Testdrucker -E -v file://" + out_ +
             " -m lsb/usr/cupsfilters/Generic-PDF_Printer-PDF.ppd -D 'Testdrucker im Test'");
        Cups("lpadmin -d Testdrucker");
        return true;
    }

    void Stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
    }

    // Runs a command of the print system's clients against it.
    void Cups(const std::string& cmd) const { Run("CUPS_SERVER='" + socket_ + "' " + cmd + " 2>&1"); }

    std::string Env() const { return "CUPS_SERVER=" + socket_; }
    // The printer's device file.
    const std::string& OutputFile() const { return out_; }

    // The printer's output once the job is through (the PDF inside the
    // printer's wrapping), or empty after ten seconds.
    std::string PrinterOutput() const {
        for (int i = 0; i < 200; ++i) {
            std::string s = Slurp(out_);
            size_t at = s.find("%PDF");
            if (at != std::string::npos && s.find("%%EOF", at) != std::string::npos) return s.substr(at);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return "";
    }

private:
    pid_t pid_ = -1;
    std::string socket_, out_;
};

}  // namespace printsystem
