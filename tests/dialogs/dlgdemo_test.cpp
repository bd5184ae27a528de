// Scripted headless runs of the dlgdemo program: the template dialog and
// message boxes driven through PM_SCRIPT, results read from its output and
// from dumps, as a user of the real program would see them.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Starts the dlgdemo program as a child process with scripted input and checks its exit status,
// its standard output and, in one test, its dumps. Run writes the steps to a file in the fixture's
// temporary folder, points the child at it through the environment and fills this structure; the
// status stays -1 when no pipe could be made. Line and Field then pick windows and numbers out of
// the dumps, which the script writes to the same folder.
struct Result {
    int status = -1;
    std::string out;
};

std::string Slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class DlgDemo : public ::testing::Test {
protected:
    void SetUp() override {
        std::string t = ::testing::TempDir();
        if (t.empty() || t.back() != '/') t += "/";
        t += "dlgdemoXXXXXX";
        // mkdtemp replaces the X characters in place, so it needs a writable copy that ends in a
        // zero.
        std::vector<char> buf(t.begin(), t.end());
        buf.push_back('\0');
        ASSERT_NE(mkdtemp(buf.data()), nullptr);
        dir_ = buf.data();
    }
    void TearDown() override {
        std::string cmd = "rm -rf '" + dir_ + "'";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
    }

    // Runs bin/dlgdemo with the arguments and the steps; env adds variables.
    Result Run(const std::vector<std::string>& args, const std::string& steps,
               const std::vector<std::string>& env = {}) {
        std::string script = dir_ + "/script.txt";
        // The stream is a temporary that closes at the end of this statement, so the script is
        // complete on disk before the child starts.
        std::ofstream(script) << steps;
        const char* bin = std::getenv("PM_BIN");
        std::string exe = std::string(bin ? bin : ".") + "/dlgdemo";
        int fds[2];
        Result r;
        if (pipe(fds) != 0) return r;
        pid_t pid = fork();
        if (pid == 0) {
            dup2(fds[1], 1);
            close(fds[0]);
            close(fds[1]);
            setenv("PM_SCRIPT", script.c_str(), 1);
            setenv("PM_ROOT", dir_.c_str(), 1);
            setenv("PM_BACKEND", "headless", 1);
            // putenv keeps the pointer it is given, hence the strdup. These entries come after the
            // fixed ones and so can override them.
            for (const auto& e : env) putenv(strdup(e.c_str()));
            std::vector<char*> argv{const_cast<char*>(exe.c_str())};
            for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(exe.c_str(), argv.data());
            // Reached only when execv fails. _exit leaves the child without running the test
            // program's exit handlers or flushing its copied buffers, and the test sees status
            // 127.
            _exit(127);
        }
        // The parent must give up its own write end, or the read loop below would never see the
        // end of the output.
        close(fds[1]);
        char chunk[512];
        ssize_t n;
        while ((n = read(fds[0], chunk, sizeof chunk)) > 0) r.out.append(chunk, size_t(n));
        close(fds[0]);
        int st = 0;
        // Waiting comes after reading: a child with more output than the pipe holds would block,
        // and both sides would wait for each other.
        waitpid(pid, &st, 0);
        // A child ended by a signal gives 128 plus its number, for example 139 for signal 11,
        // which no expected status here equals.
        r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        return r;
    }
    std::string dir_;
};

// The line of a dump for the window with that class and id.
std::string Line(const std::string& dump, const std::string& cls, unsigned id) {
    std::istringstream in(dump);
    // The blank at the end of the key keeps id=1 from matching id=100 or id=102.
    std::string line, key = "class=" + cls + " id=" + std::to_string(id) + " ";
    while (std::getline(in, line))
        if (line.find(key) != std::string::npos) return line;
    return std::string();
}

long Field(const std::string& line, const std::string& name) {
    // The leading blank keeps "x" from finding "cx="; the 2 added below skips that blank and the
    // equals sign.
    size_t at = line.find(" " + name + "=");
    if (at == std::string::npos) return -99999;
    return std::strtol(line.c_str() + at + name.size() + 2, nullptr, 10);
}

TEST_F(DlgDemo, TemplateDialogResultsByKey) {
    struct Case {
        const char* steps;
        const char* out;
    } cases[] = {
        {"key Enter\n", "text=\ndialog=1\n"},
        {"type Hallo\nkey Enter\n", "text=Hallo\ndialog=1\n"},
        {"type Hallo\nkey Escape\n", "dialog=2\n"},
        {"key alt+w\n", "dialog=107\n"},
        {"key Tab\nkey Tab\nkey Tab\nkey Tab\nkey Enter\n", "dialog=2\n"},
        {"click-id 1\n", "text=\ndialog=1\n"},
    };
    // The "text=" line is printed only when DID_OK arrives, so Escape and alt+w leave it out. Four
    // Tabs lead from field 102 over 103, 106 and 1 to button 2, where Enter gives 2.
    for (const Case& c : cases) {
        Result r = Run({"dialog"}, c.steps);
        EXPECT_EQ(r.status, 0) << c.steps;
        EXPECT_EQ(r.out, c.out) << c.steps;
    }
}

TEST_F(DlgDemo, TemplateDialogIsCentredAndTabOrderShowsInTheDump) {
    // A dump is written before the first Tab and after each one; the second 102 at the end shows
    // that the order wraps round.
    const unsigned order[] = {102, 103, 106, 1, 2, 107, 102};
    std::string steps;
    for (size_t i = 0; i < std::size(order); i++) {
        if (i) steps += "key Tab\n";
        steps += "dump " + dir_ + "/d" + std::to_string(i) + ".txt\n";
    }
    steps += "key Escape\n";
    for (const char* screen : {"1024x768", "640x480"}) {
        Result r = Run({"dialog"}, steps, {std::string("PM_SCREEN=") + screen});
        ASSERT_EQ(r.status, 0) << screen;
        EXPECT_EQ(r.out, "dialog=2\n");
        // atoi stops at the x, so "1024x768" gives 1024, and 768 from the text behind the x.
        int cxScreen = std::atoi(screen), cyScreen = std::atoi(std::strchr(screen, 'x') + 1);
        for (size_t i = 0; i < std::size(order); i++) {
            std::string dump = Slurp(dir_ + "/d" + std::to_string(i) + ".txt");
            std::string frame = Line(dump, "WC_FRAME", 100);
            ASSERT_FALSE(frame.empty()) << dump;
            EXPECT_EQ(Field(frame, "x"), (cxScreen - Field(frame, "cx")) / 2) << frame;
            EXPECT_EQ(Field(frame, "y"), (cyScreen - Field(frame, "cy")) / 2) << frame;
            std::string focused = Line(dump, order[i] == 102 ? "WC_ENTRYFIELD" : "WC_BUTTON", order[i]);
            EXPECT_NE(focused.find("focus=1"), std::string::npos) << "step " << i << "\n" << dump;
            // Exactly one window has the focus.
            size_t count = 0;
            for (size_t at = dump.find("focus=1"); at != std::string::npos; at = dump.find("focus=1", at + 1)) count++;
            EXPECT_EQ(count, 1u) << dump;
            // The owner frame is disabled while the dialog runs.
            EXPECT_NE(dump.find("text=\"Dialogtest\" "), std::string::npos);
            EXPECT_NE(Line(dump, "WC_FRAME", 0).find("enabled=0"), std::string::npos) << dump;
        }
    }
}

TEST_F(DlgDemo, MessageBoxesAnsweredByEachKey) {
    struct Case {
        const char* style;
        const char* steps;
        const char* out;
    } cases[] = {
        {"0x4014", "expect-window Sichern vor Abschluß ?\nkey y\n", "msgbox=6\n"},
        {"0x4014", "key j\n", "msgbox=6\n"},
        {"0x4014", "key n\n", "msgbox=7\n"},
        {"0x4014", "key Enter\n", "msgbox=6\n"},
        {"0x4014", "key Escape\nkey n\n", "msgbox=7\n"},
        {"0x4014", "click-id 7\n", "msgbox=7\n"},
        {"0x4015", "key Escape\n", "msgbox=2\n"},
        {"0", "key Enter\n", "msgbox=1\n"},
        {"0", "key Escape\n", "msgbox=1\n"},
    };
    // With style 0x4014 Escape does not answer the box: the case needs a following n and gets 7.
    // Style 0x4015 returns 2 for Escape, style 0 returns 1.
    for (const Case& c : cases) {
        Result r = Run({"msgbox", c.style}, c.steps);
        EXPECT_EQ(r.status, 0) << c.style << ": " << c.steps;
        EXPECT_EQ(r.out, c.out) << c.style << ": " << c.steps;
    }
}

TEST_F(DlgDemo, ScriptUsedUpWhileADialogWaitsEndsTheRun) {
    for (const char* what : {"dialog", "msgbox"}) {
        std::vector<std::string> args{what};
        if (std::string(what) == "msgbox") args.push_back("0");
        Result r = Run(args, "wait 100\n");
        EXPECT_EQ(r.status, 3) << what;
        // The program prints a result only after the modal call returns, so empty output shows
        // that the dialog was never answered.
        EXPECT_EQ(r.out, "") << what;
    }
}

TEST_F(DlgDemo, FileDialogTakesAHostPath) {
    std::ofstream(dir_ + "/eins.txt") << "1";
    Result r = Run({"file", "0x100", dir_ + "/*.*"}, "key Tab\nkey Tab\nkey e\nkey Enter\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "file=1 1 " + dir_ + "/eins.txt\n");
    // The n declines the replacement and returns to the file dialog, which Escape then cancels:
    // the result is 2 and the proposed path is unchanged.
    r = Run({"file", "0x200", dir_ + "/eins.txt"},
            "key Enter\nexpect-window Datei " + dir_ + "/eins.txt existiert bereits. Ersetzen?\nkey n\nkey Escape\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "file=1 2 " + dir_ + "/eins.txt\n");
}

}  // namespace
