// Desktop objects on the host desktop: each program object as a desktop
// entry in applications/, each folder as a menu directory with a merged
// menu that holds the programs in it. With PM_ROOT set they all go below
// it; otherwise to $XDG_DATA_HOME and $XDG_CONFIG_HOME as the menu and
// desktop entry formats say.
#include <dlfcn.h>
#include <stdlib.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <sstream>

#include "codepage.h"
#include "drives.h"
#include "places.h"
#include "pm/pmwp.h"
#include "wps/wps_impl.h"

namespace pm::wps {
namespace {

std::string Xdg(const char* var, const char* homeTail) {
    if (const char* root = getenv("PM_ROOT"); root && *root) return root;
    if (const char* v = getenv(var); v && v[0] == '/') return v;
    return pm::places::HomeDir() + homeTail;
}
std::string AppsDir() { return Xdg("XDG_DATA_HOME", "/.local/share") + "/applications"; }
std::string DirectoriesDir() { return Xdg("XDG_DATA_HOME", "/.local/share") + "/desktop-directories"; }
std::string MenusDir() { return Xdg("XDG_CONFIG_HOME", "/.config") + "/menus/applications-merged"; }

// A file name part from a title or an object id: letters, digits, "-" and
// "_"; anything else becomes "_".
std::string Slug(const Object& o) {
    auto id = o.setup.find("OBJECTID");
    std::string base = id != o.setup.end() ? id->second : o.title;
    std::string out = "pmlayer-";
    for (unsigned char c : base) {
        if (c == '<' || c == '>') continue;
        out += (isalnum(c) || c == '-' || c == '_') ? char(c) : '_';
    }
    return out;
}

std::string Utf8(const std::string& cp850) { return pm::cp850::ToUtf8(cp850); }

// The PM layer's program launcher beside the programs of this library.
std::string Launcher() {
    Dl_info info;
    if (dladdr(reinterpret_cast<void*>(&WinCreateObject), &info) && info.dli_fname) {
        std::string lib = info.dli_fname;
        char buf[4096];
        if (realpath(lib.c_str(), buf)) lib = buf;
        std::string dir = lib.substr(0, lib.find_last_of('/'));
        std::string cand = dir + "/../bin/pmrun";
        if (realpath(cand.c_str(), buf)) return buf;
    }
    return "pmrun";
}

bool WriteFile(const std::string& path, const std::string& text) {
    std::string tmp = path + ".new";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        f << text;
        if (!f.flush()) return false;
    }
    return rename(tmp.c_str(), path.c_str()) == 0;
}

std::string XmlEscape(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

// MIME types of the file name patterns, from the shared MIME database's
// globs where it is installed.
std::set<std::string> TypesOfPatterns(const std::string& filters) {
    std::set<std::string> out;
    std::vector<std::string> patterns;
    std::stringstream ss(filters);
    std::string p;
    while (std::getline(ss, p, ',')) {
        size_t a = p.find_first_not_of(' '), b = p.find_last_not_of(' ');
        if (a != std::string::npos) patterns.push_back(p.substr(a, b - a + 1));
    }
    std::ifstream globs("/usr/share/mime/globs2");
    std::string line;
    while (std::getline(globs, line)) {
        // weight:type:pattern[:flags]
        size_t c1 = line.find(':'), c2 = line.find(':', c1 + 1);
        if (line.empty() || line[0] == '#' || c1 == std::string::npos || c2 == std::string::npos) continue;
        std::string type = line.substr(c1 + 1, c2 - c1 - 1);
        std::string glob = line.substr(c2 + 1, line.find(':', c2 + 1) - c2 - 1);
        for (const std::string& pat : patterns)
            if (strcasecmp(pat.c_str(), glob.c_str()) == 0) out.insert(type);
    }
    for (const std::string& pat : patterns)
        if (strcasecmp(pat.c_str(), "*.txt") == 0) out.insert("text/plain");
    return out;
}

// MIME types of the platform's file types.
std::set<std::string> TypesOfTypes(const std::string& types) {
    std::set<std::string> out;
    std::stringstream ss(types);
    std::string t;
    while (std::getline(ss, t, ',')) {
        size_t a = t.find_first_not_of(' '), b = t.find_last_not_of(' ');
        if (a == std::string::npos) continue;
        t = t.substr(a, b - a + 1);
        if (strcasecmp(t.c_str(), "Plain Text") == 0) out.insert("text/plain");
        // Command files are known on the host by their name's ending.
        std::set<std::string> byName;
        if (strcasecmp(t.c_str(), "OS/2 Command File") == 0) byName = TypesOfPatterns("*.cmd");
        if (strcasecmp(t.c_str(), "Dos Command File") == 0) byName = TypesOfPatterns("*.bat");
        out.insert(byName.begin(), byName.end());
    }
    return out;
}

// The program's name as the launcher runs it: a name without a drive is on
// the boot drive.
std::string ProgramName(const std::string& exe) {
    if (exe.size() >= 2 && exe[1] == ':') return exe;
    if (!exe.empty() && (exe[0] == '\\' || exe[0] == '/')) return "C:" + exe;
    return exe;
}

// The parameters of a program object as its program gets them, the way a
// command line is read: separated by blanks, and a part in double quotes
// (a name with blanks) one argument without its quotes.
std::vector<std::string> SplitParameters(const std::string& params) {
    std::vector<std::string> out;
    std::string cur;
    bool inQuote = false, any = false;
    for (char c : params) {
        if (c == '"') {
            inQuote = !inQuote;
            any = true;
        } else if (!inQuote && (c == ' ' || c == '\t')) {
            if (any) out.push_back(cur);
            cur.clear();
            any = false;
        } else {
            cur += c;
            any = true;
        }
    }
    if (any) out.push_back(cur);
    return out;
}

std::string DesktopEntry(const Object& o) {
    auto get = [&o](const char* k) {
        auto it = o.setup.find(k);
        return it == o.setup.end() ? std::string() : it->second;
    };
    std::set<std::string> mime = TypesOfPatterns(get("ASSOCFILTER"));
    for (const std::string& t : TypesOfTypes(get("ASSOCTYPE"))) mime.insert(t);
    // Every argument quoted, and a percent sign doubled so that it is no
    // field code (a folder named "Rabatt 50%" stays that folder).
    auto arg = [](const std::string& a) {
        std::string out;
        for (char c : QuoteExecArg(a)) out += c == '%' ? std::string("%%") : std::string(1, c);
        return out;
    };
    std::string exec = arg(Launcher());
    std::string dir = get("STARTUPDIR");
    if (!dir.empty()) exec.append(" -C ").append(arg(Utf8(dir)));
    exec.append(" ").append(arg(Utf8(ProgramName(get("EXENAME")))));
    for (const std::string& p : SplitParameters(get("PARAMETERS"))) exec.append(" ").append(arg(Utf8(p)));
    if (!mime.empty()) exec += " %f";
    std::ostringstream out;
    out << "[Desktop Entry]\nType=Application\nVersion=1.0\nName=" << EscapeValue(Utf8(o.title)) << "\n";
    out << "Exec=" << EscapeValue(exec) << "\n";
    out << "Icon=" << (mime.count("text/plain") ? "accessories-text-editor" : "help-browser") << "\n";
    out << "Terminal=false\n";
    if (!mime.empty()) {
        out << "MimeType=";
        for (const std::string& t : mime) out << t << ";";
        out << "\n";
    }
    out << "Categories=" << (mime.count("text/plain") ? "Utility;TextEditor;" : "Utility;") << "\n";
    out << "X-PM-Object=" << o.handle << "\n";
    return out.str();
}

}  // namespace

std::string QuoteExecArg(const std::string& arg) {
    static const char* const kReserved = " \t\n\"'\\><~|&;$*?#()`";
    if (!arg.empty() && arg.find_first_of(kReserved) == std::string::npos) return arg;
    std::string out = "\"";
    for (char c : arg) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string EscapeValue(const std::string& value) {
    std::string out;
    for (char c : value) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else
            out += c;
    }
    return out;
}

void RefreshFolder(const std::string& folderId) {
    Object folder;
    if (!FindById(folderId, &folder)) return;
    std::string slug = Slug(folder);
    std::ostringstream menu;
    // A menu merged into the desktop's applications menu (the readers of
    // these files take them without a document type line).
    menu << "<Menu>\n  <Name>Applications</Name>\n  <Menu>\n    <Name>" << XmlEscape(Utf8(folder.title))
         << "</Name>\n    <Directory>" << slug << ".directory</Directory>\n"
         << "    <Include>\n";
    for (const Object& o : AllObjects())
        if (o.location == folderId && o.cls == "wpProgram")
            menu << "      <Filename>" << Slug(o) << ".desktop</Filename>\n";
    menu << "    </Include>\n  </Menu>\n</Menu>\n";
    if (pm::places::MakeDirs(MenusDir())) WriteFile(MenusDir() + "/" + slug + ".menu", menu.str());
}

void WriteLauncher(const Object& o) {
    if (o.cls == "wpProgram") {
        if (pm::places::MakeDirs(AppsDir())) WriteFile(AppsDir() + "/" + Slug(o) + ".desktop", DesktopEntry(o));
        if (o.location != "<WP_DESKTOP>") RefreshFolder(o.location);
        return;
    }
    std::ostringstream dir;
    dir << "[Desktop Entry]\nType=Directory\nVersion=1.0\nName=" << EscapeValue(Utf8(o.title)) << "\nIcon=folder\n";
    if (pm::places::MakeDirs(DirectoriesDir())) WriteFile(DirectoriesDir() + "/" + Slug(o) + ".directory", dir.str());
    auto id = o.setup.find("OBJECTID");
    if (id != o.setup.end()) RefreshFolder(id->second);
}

void RemoveLauncher(const Object& o) {
    if (o.cls == "wpProgram") {
        unlink((AppsDir() + "/" + Slug(o) + ".desktop").c_str());
    } else {
        unlink((DirectoriesDir() + "/" + Slug(o) + ".directory").c_str());
        unlink((MenusDir() + "/" + Slug(o) + ".menu").c_str());
    }
}

}  // namespace pm::wps
