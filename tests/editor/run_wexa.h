// Runs the real wexa program headless through PM_SCRIPT and gives the
// tests what a user would see: the exit status, standard error, dumps of
// the window tree and the bytes of files.
#pragma once

#include <string>
#include <vector>

namespace wexatest {

struct WexaRun {
    int status = -1;      // exit status, or 128 + signal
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

// The same for another program of the build (bin/NAME).
WexaRun RunProgram(const std::string& name, const TempDir& dir, const std::string& script,
                   const std::vector<std::string>& args = {}, const std::vector<std::string>& env = {});

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);

// Lines of a dump file that contain all the given fragments.
std::vector<std::string> DumpLines(const std::string& dumpText, const std::vector<std::string>& fragments);
bool DumpHas(const std::string& dumpText, const std::vector<std::string>& fragments);

}  // namespace wexatest
