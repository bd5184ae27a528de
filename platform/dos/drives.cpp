// Drives on the host: C: is a folder in the PM layer's data folder, Z: the
// host's "/". Names in drive form are mapped part by part, each part looked
// up ignoring letter case among the entries of its folder; a part in code
// page 850 names the host's UTF-8 entry.
#include "drives.h"

#include <dirent.h>
#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "codepage.h"
#include "places.h"

namespace pm::drives {
namespace {

bool IsDir(const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A name part on the host. Programs write names in code page 850 (what is
// typed into an entry field), the host's names are UTF-8; a part that is
// UTF-8 already (a name the host gave, such as the current directory) is
// taken as it is.
bool IsUtf8(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        char32_t cp;
        int n = static_cast<unsigned char>(s[i]) < 0x80 ? 1 : pm::cp850::DecodeUtf8(s, i, &cp);
        if (n == 0) return false;
        i += size_t(n);
    }
    return true;
}

// The entry of folder `dir` named `part` ignoring case: the exact name if
// it exists, else the entry of its other form (an entry named by the code
// page 850 bytes of a UTF-8 part, or the other way round), else the first
// that matches ignoring case, else `part` as the host writes it.
std::string FindPart(const std::string& dir, const std::string& part) {
    const std::string prefix = dir == "/" ? "" : dir;
    const bool isUtf8 = IsUtf8(part);
    const std::string host = isUtf8 ? part : pm::cp850::ToUtf8(part);
    std::string other = host;
    if (isUtf8 && !pm::cp850::FromUtf8(part, &other)) other = part;
    struct stat st;
    for (const std::string* p : {&part, &host, static_cast<const std::string*>(&other)})
        if (lstat((prefix + "/" + *p).c_str(), &st) == 0) return *p;
    DIR* d = opendir(dir.c_str());
    if (!d) return host;
    std::string found = host;
    while (dirent* e = readdir(d)) {
        if (strcasecmp(e->d_name, part.c_str()) == 0 || strcasecmp(e->d_name, host.c_str()) == 0 ||
            strcasecmp(e->d_name, other.c_str()) == 0) {
            found = e->d_name;
            break;
        }
    }
    closedir(d);
    return found;
}

std::string Cwd() {
    char buf[PATH_MAX];
    return getcwd(buf, sizeof buf) ? std::string(buf) : std::string("/");
}

// `path` below `root` (both real paths): the rest, without a leading "/".
bool Below(const std::string& path, const std::string& root, std::string* rest) {
    if (path == root) {
        rest->clear();
        return true;
    }
    if (path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/') {
        *rest = path.substr(root.size() + 1);
        return true;
    }
    return false;
}

std::string RealOr(const std::string& p) {
    char buf[PATH_MAX];
    return realpath(p.c_str(), buf) ? std::string(buf) : p;
}

}  // namespace

// The PM layer's programs: the folder bin/ beside the folder of this library.
std::string ProgramsDir() {
    Dl_info info;
    if (!dladdr(reinterpret_cast<void*>(&BootDriveDir), &info) || !info.dli_fname) return "";
    std::string lib = RealOr(info.dli_fname);
    return lib.substr(0, lib.find_last_of('/')) + "/../bin";
}

std::string BootDriveDir() {
    std::string data = pm::places::DataDir();
    std::string root = data + "/" + FindPart(data, "C");
    for (const char* sub : {"", "/OS2", "/OS2/HELP", "/OS2/DLL"}) {
        std::string p = root + sub;
        if (!IsDir(p)) pm::places::MakeDirs(p);
    }
    // The manual viewer where desktop objects expect it, \OS2\VIEW.EXE.
    std::string view = root + "/OS2/" + FindPart(root + "/OS2", "VIEW.EXE");
    struct stat st;
    if (lstat(view.c_str(), &st) != 0) {
        std::string programs = ProgramsDir();
        if (!programs.empty() && stat((programs + "/view").c_str(), &st) == 0)
            if (symlink(RealOr(programs + "/view").c_str(), view.c_str()) != 0) { /* a second process made it */
            }
    }
    return root;
}

int CurrentDrive(std::string* dir) {
    std::string cwd = Cwd(), rest;
    int drive = kHostDrive;
    if (Below(cwd, RealOr(BootDriveDir()), &rest)) {
        drive = kBootDrive;
    } else {
        rest = cwd == "/" ? "" : cwd.substr(1);
    }
    if (dir) {
        for (char& c : rest)
            if (c == '/') c = '\\';
        *dir = rest;
    }
    return drive;
}

bool HostPath(const std::string& name, std::string* host) {
    if (name.find('\0') != std::string::npos) return false;
    std::string rest = name;
    int drive = 0;
    if (rest.size() >= 2 && rest[1] == ':') {
        char letter = char(rest[0] & ~0x20);
        if (letter < 'A' || letter > 'Z') return false;
        drive = letter - 'A' + 1;
        rest = rest.substr(2);
    }
    std::string curDir;
    int current = CurrentDrive(&curDir);
    if (drive == 0) drive = current;
    if (drive != kBootDrive && drive != kHostDrive) return false;
    std::string root = drive == kBootDrive ? BootDriveDir() : "/";
    // Parts from the root, or from the current directory for a relative name.
    std::vector<std::string> parts;
    auto split = [&parts](const std::string& s) {
        size_t i = 0;
        while (i <= s.size()) {
            size_t j = s.find_first_of("\\/", i);
            if (j == std::string::npos) j = s.size();
            std::string part = s.substr(i, j - i);
            if (part == "..") {
                if (!parts.empty()) parts.pop_back();
            } else if (!part.empty() && part != ".") {
                parts.push_back(part);
            }
            i = j + 1;
        }
    };
    bool absolute = !rest.empty() && (rest[0] == '\\' || rest[0] == '/');
    if (!absolute && drive == current) split(curDir);
    split(rest);
    std::string path = root;
    for (const std::string& part : parts) {
        std::string found = FindPart(path, part);
        path = (path == "/" ? "" : path) + "/" + found;
    }
    *host = path;
    return true;
}

std::string DriveForm(const std::string& hostPath) {
    std::string real = RealOr(hostPath), rest;
    std::string form;
    if (Below(real, RealOr(BootDriveDir()), &rest)) {
        form = "C:\\" + rest;
    } else {
        form = "Z:\\" + (real.size() > 1 ? real.substr(1) : std::string());
    }
    for (size_t i = 3; i < form.size(); ++i)
        if (form[i] == '/') form[i] = '\\';
    return form;
}

}  // namespace pm::drives
