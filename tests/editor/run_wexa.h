// Runs the real wexa program headless through PM_SCRIPT and gives the
// tests what a user would see: the exit status, standard error, dumps of
// the window tree and the bytes of files.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace wexatest {

struct WexaRun {
    int status = -1;  // exit status, or 128 + signal
    std::string stderrText;
};

// A fresh temporary folder, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Runs bin/wexa with the arguments and the script (steps one a line) in the
// folder `dir` (which also serves as PM_ROOT and HOME). `env` adds
// variables ("NAME=value"), replacing those of the same name.
WexaRun RunWexa(const TempDir& dir, const std::string& script, const std::vector<std::string>& args = {},
                const std::vector<std::string>& env = {});

// RunWexa with the steps, then a pause, a dump of the window tree into
// d.txt of the folder and the steps that end wexa (F3 unless told): the
// run and the dump.
struct DumpedRun {
    WexaRun run;
    std::string dump;
};
DumpedRun RunAndDump(const TempDir& dir, const std::string& steps, const std::vector<std::string>& args = {},
                     const std::vector<std::string>& env = {}, const std::string& end = "key F3\n");

// Script steps that open a file through the Open dialog of the file menu.
std::string OpenSteps(const std::string& name);

// The dump's fragment of the frame's title for a file (untitled: "").
std::string FrameTitle(const std::string& name = "");

// The same for another program of the build (bin/NAME, or a path), in the
// working directory `cwd` (the folder `dir` when empty).
WexaRun RunProgram(const std::string& name, const TempDir& dir, const std::string& script,
                   const std::vector<std::string>& args = {}, const std::vector<std::string>& env = {},
                   const std::string& cwd = "");

// The user whom file-permission tests run wexa as: the caller when it is not
// root, else "nobody" (root may write every file, so no refusal could be
// seen). `ok` is false, with the reason in `why`, when there is none.
struct User {
    bool ok = false;
    uid_t uid = 0;
    gid_t gid = 0;
    std::string why;
};
User UnprivilegedUser();

// RunWexa as `user`, optionally with an address-space limit in bytes (the
// shell's ulimit -v). The folder is handed to the user first.
WexaRun RunWexaAs(const User& user, const TempDir& dir, const std::string& script,
                  const std::vector<std::string>& args = {}, const std::vector<std::string>& env = {},
                  unsigned long long cbAddressLimit = 0);

// A small file system of its own (a tmpfs of `size`, "size=64k") mounted on
// the folder `where`, made for it, while the object lives; `ok` is false
// where it cannot be mounted (not root).
struct MountedTmpfs {
    std::string dir;
    bool ok = false;
    MountedTmpfs(const std::string& where, const char* size);
    ~MountedTmpfs();
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);

// Lines of a dump file that contain all the given fragments.
std::vector<std::string> DumpLines(const std::string& dumpText, const std::vector<std::string>& fragments);
bool DumpHas(const std::string& dumpText, const std::vector<std::string>& fragments);

}  // namespace wexatest
