// The PM layer's folders on the host: PM_ROOT or the XDG base folders.
#include "places.h"
#include "pm/pmwin.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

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
    const char* home = getenv("HOME");
    return std::string(home && *home ? home : ".") + homeTail;
}

}  // namespace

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
