// The PM layer's folders on the host: PM_ROOT or the XDG base folders.
#include "places.h"
#include "pm/pmwin.h"

#include <errno.h>
#include <pwd.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace pm::places {
namespace {

// An environment value that is set, not empty and an absolute path; the XDG
// rules say a relative value is to be ignored.
const char* AbsoluteEnv(const char* name) {
    const char* value = getenv(name);
    return value && value[0] == '/' ? value : nullptr;
}

std::string Place(const char* xdgName, const char* homeTail) {
    if (const char* root = getenv("PM_ROOT"); root && *root) return root;
    if (const char* xdg = AbsoluteEnv(xdgName)) return std::string(xdg) + "/pmlayer";
    return HomeDir() + homeTail;
}

}  // namespace

std::string HomeDir() {
    if (const char* home = getenv("HOME"); home && *home) return home;
    // A program started without HOME (from a service, `env -i`) keeps its
    // files in the user's home all the same, not below the folder it was
    // started in.
    long cb = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buf(size_t(cb > 0 ? cb : 16384));
    passwd pw;
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] == '/')
        return found->pw_dir;
    return ".";
}

std::string ConfigDir() { return Place("XDG_CONFIG_HOME", "/.config/pmlayer"); }

std::string DataDir() { return Place("XDG_DATA_HOME", "/.local/share/pmlayer"); }

bool MakeDirs(const std::string& dir) {
    struct stat st;
    if (dir.empty()) return false;
    if (stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    size_t slash = dir.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !MakeDirs(dir.substr(0, slash))) return false;
    if (mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST) return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    return false;
}

}  // namespace pm::places

extern "C" BOOL WinQueryDataFolder(ULONG cbBuffer, PSZ pszBuffer) {
    if (!pszBuffer || cbBuffer == 0) return FALSE;
    pszBuffer[0] = 0;
    std::string dir = pm::places::DataDir();
    if (dir.size() >= cbBuffer || !pm::places::MakeDirs(dir)) return FALSE;
    memcpy(pszBuffer, dir.c_str(), dir.size() + 1);
    return TRUE;
}
