// Helpers to run wexa headless; see run_wexa.h.
#include "run_wexa.h"

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace wexatest {

TempDir::TempDir() {
    char tmpl[] = "/tmp/wexatest-XXXXXX";
    if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

static std::string BinDir() {
    const char* bin = getenv("PM_BIN");
    return bin ? bin : "bin";
}

WexaRun RunWexa(const TempDir& dir, const std::string& script, const std::vector<std::string>& args,
            const std::vector<std::string>& env) {
    return RunProgram("wexa", dir, script, args, env);
}

WexaRun RunProgram(const std::string& name, const TempDir& dir, const std::string& script,
                   const std::vector<std::string>& args, const std::vector<std::string>& env) {
    std::string scriptPath = dir.File("script.txt");
    WriteFile(scriptPath, script);
    std::string errPath = dir.File("stderr.txt");

    std::vector<std::string> envStrings;
    for (char** e = environ; *e; ++e) {
        std::string s = *e;
        if (s.rfind("PM_", 0) == 0 || s.rfind("DISPLAY=", 0) == 0 || s.rfind("HOME=", 0) == 0 ||
            s.rfind("WEXA_", 0) == 0)
            continue;
        envStrings.push_back(s);
    }
    envStrings.push_back("PM_SCRIPT=" + scriptPath);
    envStrings.push_back("PM_ROOT=" + dir.path());
    envStrings.push_back("HOME=" + dir.path());
    // A variable given in `env` replaces the one set above.
    for (const auto& e : env) {
        std::string name = e.substr(0, e.find('=') + 1);
        std::erase_if(envStrings, [&](const std::string& s) { return s.rfind(name, 0) == 0; });
        envStrings.push_back(e);
    }

    std::string program = BinDir() + "/" + name;
    std::vector<char*> argv{program.data()};
    std::vector<std::string> argsCopy = args;
    for (auto& a : argsCopy) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, dir.path().c_str());
    pid_t pid;
    WexaRun run;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        run.stderrText = "cannot start " + program;
        return run;
    }
    posix_spawn_file_actions_destroy(&actions);
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    run.stderrText = ReadFile(errPath);
    return run;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

bool FileExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

std::vector<std::string> DumpLines(const std::string& dumpText, const std::vector<std::string>& fragments) {
    std::vector<std::string> out;
    std::istringstream in(dumpText);
    std::string line;
    while (std::getline(in, line)) {
        bool all = true;
        for (const auto& f : fragments)
            if (line.find(f) == std::string::npos) all = false;
        if (all) out.push_back(line);
    }
    return out;
}

bool DumpHas(const std::string& dumpText, const std::vector<std::string>& fragments) {
    return !DumpLines(dumpText, fragments).empty();
}

}  // namespace wexatest
