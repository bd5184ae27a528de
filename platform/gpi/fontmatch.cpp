// Fontconfig's answers kept between runs (fontmatch.h). The file holds, one
// record a line with tab-separated fields:
//   pm-fontmatch 1 VERSION     fontconfig's version
//   env NAME VALUE             each variable fontconfig looks at ("-" unset)
//   path PATH STATE            each file and folder it read, as stat saw it
//   match KEY OK INDEX BOLD ITALIC FILE
//   end
// A run takes the answers only when the file is whole and every line still
// holds.
#include "gpi/fontmatch.h"

#include <fontconfig/fontconfig.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <sstream>
#include <vector>

#include "places.h"

namespace pm::gpi::fontmatch {
namespace {

constexpr const char* kMagic = "pm-fontmatch";

// What fontconfig takes from the environment: where its configuration and
// caches are, the home and XDG folders its configuration names, and the
// languages (from the locale) it matches for.
constexpr const char* kEnvironment[] = {
    "FONTCONFIG_FILE",    "FONTCONFIG_PATH",
    "FONTCONFIG_SYSROOT", "FC_LANG",
    "FC_DEBUG",           "LC_ALL",
    "LC_CTYPE",           "LANG",
    "LANGUAGE",           "HOME",
    "XDG_CONFIG_HOME",    "XDG_DATA_HOME",
    "XDG_CACHE_HOME",     "XDG_DATA_DIRS",
    "XDG_CONFIG_DIRS",
};

std::string EnvValue(const char* name) {
    const char* v = getenv(name);
    return v ? std::string("=") + v : "-";
}

// A file's or folder's state: what changes when it is written, replaced or
// removed.
std::string State(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return "-";
    char buf[160];
    snprintf(buf, sizeof buf, "%llu.%09ld %lld %llu %o", (unsigned long long)st.st_mtim.tv_sec, st.st_mtim.tv_nsec,
             (long long)st.st_size, (unsigned long long)st.st_ino, unsigned(st.st_mode));
    return buf;
}

bool Plain(const std::string& s) { return s.find_first_of("\t\n") == std::string::npos; }

std::string Parent(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos || slash == 0 ? "/" : path.substr(0, slash);
}

void AddList(FcStrList* list, std::set<std::string>* out) {
    if (!list) return;
    while (FcChar8* s = FcStrListNext(list)) out->insert(reinterpret_cast<const char*>(s));
    FcStrListDone(list);
}

// Everything fontconfig (started) read or would read: its configuration
// files, the user's configuration places where nothing is yet, the folders
// whose files make up the configuration (conf.d: a file added there
// changes the folder) and the font folders.
std::set<std::string> InputsNow() {
    std::set<std::string> paths;
    FcConfig* config = FcConfigGetCurrent();
    FcConfigFileInfoIter it;
    FcConfigFileInfoIterInit(config, &it);
    do {
        FcChar8 *name = nullptr, *description = nullptr;
        FcBool enabled = FcFalse;
        if (FcConfigFileInfoIterGet(config, &it, &name, &description, &enabled) && name) {
            paths.insert(reinterpret_cast<const char*>(name));
        }
        FcStrFree(name);
        FcStrFree(description);
    } while (FcConfigFileInfoIterNext(config, &it));
    const char* home = getenv("HOME");
    const char* xdg = getenv("XDG_CONFIG_HOME");
    std::string configHome = xdg && *xdg ? xdg : std::string(home ? home : "") + "/.config";
    for (const std::string& p :
         {configHome + "/fontconfig", configHome + "/fontconfig/fonts.conf", configHome + "/fontconfig/conf.d",
          std::string(home ? home : "") + "/.fonts.conf", std::string(home ? home : "") + "/.fonts.conf.d"})
        paths.insert(p);
    AddList(FcConfigGetConfigDirs(config), &paths);
    AddList(FcConfigGetFontDirs(config), &paths);
    return paths;
}

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> f;
    size_t at = 0;
    for (;;) {
        size_t tab = line.find('\t', at);
        f.push_back(line.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
        if (tab == std::string::npos) return f;
        at = tab + 1;
    }
}

}  // namespace

std::string File() {
    if (const char* root = getenv("PM_ROOT"); root && *root) return std::string(root) + "/fontmatch.cache";
    const char* xdg = getenv("XDG_CACHE_HOME");
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/pmlayer/fontmatch.cache";
    const char* home = getenv("HOME");
    if (!home || !*home) return "";
    return std::string(home) + "/.cache/pmlayer/fontmatch.cache";
}

FontMatches Load() {
    FontMatches answers;
    std::string file = File();
    if (file.empty()) return answers;
    std::ifstream in(file, std::ios::binary);
    std::string line;
    if (!in || !std::getline(in, line)) return answers;
    if (line != std::string(kMagic) + "\t1\t" + std::to_string(FcGetVersion())) return answers;
    std::set<std::string> envSeen;
    bool whole = false;
    while (!whole && std::getline(in, line)) {
        std::vector<std::string> f = Fields(line);
        if (f[0] == "end" && f.size() == 1) {
            whole = true;
        } else if (f[0] == "env" && f.size() == 3) {
            if (EnvValue(f[1].c_str()) != f[2]) return {};
            envSeen.insert(f[1]);
        } else if (f[0] == "path" && f.size() == 3) {
            if (State(f[1]) != f[2]) return {};
        } else if (f[0] == "match" && f.size() == 7) {
            FontMatch m;
            m.ok = f[2] == "1";
            m.index = atoi(f[3].c_str());
            m.bold = f[4] == "1";
            m.italic = f[5] == "1";
            m.path = f[6];
            answers[f[1]] = std::move(m);
        } else {
            return {};
        }
    }
    if (!whole || in.peek() != std::ifstream::traits_type::eof()) return {};
    // Every variable must have been compared (a file of an older layout
    // that lacks one is not taken).
    for (const char* name : kEnvironment)
        if (!envSeen.count(name)) return {};
    return answers;
}

void Save(const FontMatches& answers) {
    std::string file = File();
    if (file.empty() || !places::MakeDirs(Parent(file))) return;
    std::ostringstream out;
    out << kMagic << "\t1\t" << FcGetVersion() << "\n";
    for (const char* name : kEnvironment) {
        std::string v = EnvValue(name);
        if (!Plain(v)) return;
        out << "env\t" << name << "\t" << v << "\n";
    }
    std::set<std::string> paths = InputsNow();
    for (const auto& [key, m] : answers)
        if (m.ok) paths.insert(m.path);
    for (const std::string& p : paths) {
        if (!Plain(p)) return;
        out << "path\t" << p << "\t" << State(p) << "\n";
    }
    for (const auto& [key, m] : answers) {
        if (!Plain(key) || !Plain(m.path)) return;
        out << "match\t" << key << "\t" << (m.ok ? 1 : 0) << "\t" << m.index << "\t" << (m.bold ? 1 : 0) << "\t"
            << (m.italic ? 1 : 0) << "\t" << m.path << "\n";
    }
    out << "end\n";
    // Written beside and renamed into place, so that a run reading it at the
    // same time sees the old answers or the new, never a part.
    std::string temp = file + "." + std::to_string(getpid());
    {
        std::ofstream f(temp, std::ios::binary | std::ios::trunc);
        f << out.str();
        if (!f.flush()) {
            f.close();
            unlink(temp.c_str());
            return;
        }
    }
    if (rename(temp.c_str(), file.c_str()) != 0) unlink(temp.c_str());
}

}  // namespace pm::gpi::fontmatch
