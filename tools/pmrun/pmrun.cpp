// pmrun: starts a program of a desktop object as the PM layer runs it. The
// program and every argument in drive form (C:\WEXA\WEXA.EXE) are taken to
// their host paths; the library path puts the boot drive's \OS2\DLL first,
// then the program's own folder, then the PM layer's libraries.
//
//   pmrun [-C DIR] PROGRAM [ARG...]
#include <dlfcn.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "drives.h"
#include "pm/pmdos.h"

namespace {

bool IsDriveForm(const std::string& s) {
    return s.size() >= 3 && ((s[0] | 0x20) >= 'a' && (s[0] | 0x20) <= 'z') && s[1] == ':' &&
           (s[2] == '\\' || s[2] == '/');
}

std::string Host(const std::string& s) {
    std::string host;
    if (IsDriveForm(s) && pm::drives::HostPath(s, &host)) return host;
    return s;
}

std::string DirOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

int Usage() {
    fprintf(stderr, "usage: pmrun [-C DIR] PROGRAM [ARG...]\n");
    return 2;
}

}  // namespace

int main(int argc, char* argv[]) {
    int i = 1;
    std::string dir;
    if (i < argc && strcmp(argv[i], "--help") == 0) {
        printf(
            "usage: pmrun [-C DIR] PROGRAM [ARG...]\n"
            "Starts PROGRAM with its drive-form names taken to host paths and the boot\n"
            "drive's \\OS2\\DLL first on the library path.\n");
        return 0;
    }
    if (i + 1 < argc && strcmp(argv[i], "-C") == 0) {
        dir = Host(argv[i + 1]);
        i += 2;
    }
    if (i >= argc) return Usage();
    std::string program = Host(argv[i]);
    std::vector<std::string> args{program};
    for (int k = i + 1; k < argc; ++k) args.push_back(Host(argv[k]));

    std::string libPath = pm::drives::BootDriveDir();
    libPath.append("/OS2/DLL:").append(DirOf(program));
    Dl_info info;
    if (dladdr(reinterpret_cast<void*>(&DosCopy), &info) && info.dli_fname)
        libPath.append(":").append(DirOf(info.dli_fname));
    if (const char* old = getenv("LD_LIBRARY_PATH"); old && *old) libPath.append(":").append(old);
    setenv("LD_LIBRARY_PATH", libPath.c_str(), 1);
    if (!dir.empty() && chdir(dir.c_str()) != 0) {
        fprintf(stderr, "pmrun: cannot change to %s: %s\n", dir.c_str(), strerror(errno));
        return 1;
    }
    std::vector<char*> argvOut;
    for (std::string& a : args) argvOut.push_back(a.data());
    argvOut.push_back(nullptr);
    execv(program.c_str(), argvOut.data());
    fprintf(stderr, "pmrun: cannot start %s: %s\n", program.c_str(), strerror(errno));
    return 127;
}
