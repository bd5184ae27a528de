// Helpers to run wexa headless; see run_wexa.h.
#include "run_wexa.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

// Runs a program as a child process inside a temporary folder and collects its exit status and
// standard error. RunProgram spawns it as the current user, and RunWexa and RunAndDump build on
// it; RunWexaAs forks by hand because it must change user and set a memory limit before the exec.
// Both paths write the script into the folder, build the environment with WexaEnvironment and read
// stderr.txt only after the child has been waited for. The remaining functions compose script
// steps and search the dumps that a run leaves in the folder.
extern char** environ;

namespace wexatest {

TempDir::TempDir() {
    // mkdtemp overwrites the X's in place, so the template must be a writable array and not a
    // literal.
    char tmpl[] = "/tmp/wexatest-XXXXXX";
    if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempDir::~TempDir() {
    // The error_code overload reports a failed removal here instead of throwing out of a
    // destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

static std::string BinDir() {
    const char* bin = getenv("PM_BIN");
    return bin ? bin : "bin";
}

namespace {

// Inherited PM_, WEXA_, DISPLAY and HOME entries are dropped first, so the caller's own settings
// don't reach the child; the entries of `env` are applied last and win.
std::vector<std::string> WexaEnvironment(const TempDir& dir, const std::string& scriptPath,
                                         const std::vector<std::string>& env) {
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
        // The name keeps its "=": "HOME=/x" gives "HOME=", which removes an earlier HOME entry but
        // would leave "HOMEDIR=/y" alone.
        std::string name = e.substr(0, e.find('=') + 1);
        std::erase_if(envStrings, [&](const std::string& s) { return s.rfind(name, 0) == 0; });
        envStrings.push_back(e);
    }
    return envStrings;
}

// The result points into `strings`, which must outlive it and must not be changed meanwhile. The
// closing null ends the list for exec.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> v;
    for (auto& s : strings) v.push_back(s.data());
    v.push_back(nullptr);
    return v;
}

}  // namespace

User UnprivilegedUser() {
    User u;
    if (geteuid() != 0) {
        u.ok = true;
        u.uid = geteuid();
        u.gid = getegid();
        return u;
    }
    struct passwd* pw = getpwnam("nobody");
    // A "nobody" that maps to uid 0 is refused too, as it would bypass permission checks just like
    // root.
    if (!pw || pw->pw_uid == 0) {
        u.why = "the tests run as root and there is no user \"nobody\" to run wexa as";
        return u;
    }
    u.ok = true;
    u.uid = pw->pw_uid;
    u.gid = pw->pw_gid;
    return u;
}

WexaRun RunWexaAs(const User& user, const TempDir& dir, const std::string& script, const std::vector<std::string>& args,
                  const std::vector<std::string>& env, unsigned long long cbAddressLimit) {
    WexaRun run;
    std::string scriptPath = dir.File("script.txt");
    WriteFile(scriptPath, script);
    std::string errPath = dir.File("stderr.txt");
    WriteFile(errPath, "");
    // mkdtemp makes the folder with mode 0700, so without this the other user could neither enter
    // it nor read the script. On failure the status stays -1.
    if (geteuid() == 0) {
        if (chown(dir.path().c_str(), user.uid, user.gid) != 0 || chown(scriptPath.c_str(), user.uid, user.gid) != 0 ||
            chown(errPath.c_str(), user.uid, user.gid) != 0) {
            run.stderrText = "cannot hand the folder to the test user";
            return run;
        }
    }
    std::vector<std::string> envStrings = WexaEnvironment(dir, scriptPath, env);
    std::string program = BinDir();
    // The child changes folder before execve, so a relative "bin" has to be resolved against the
    // parent's folder here.
    if (program.empty() || program[0] != '/') program = std::filesystem::absolute(program).string();
    program += "/wexa";
    std::vector<std::string> argStrings{program};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv = Pointers(argStrings);
    std::vector<char*> envp = Pointers(envStrings);
    // All strings and pointer lists are built before the fork, leaving the child only system calls
    // to make.
    pid_t pid = fork();
    if (pid < 0) {
        run.stderrText = "cannot fork";
        return run;
    }
    if (pid == 0) {
        int fdErr = open(errPath.c_str(), O_WRONLY | O_TRUNC);
        int fdNull = open("/dev/null", O_RDONLY);
        // Each setup step that fails has its own exit code, 120 to 124, which reaches the caller
        // as run.status. _exit skips the exit handlers and stdio buffers copied from the parent.
        if (fdErr < 0 || fdNull < 0 || dup2(fdErr, 2) < 0 || dup2(fdNull, 0) < 0) _exit(120);
        if (cbAddressLimit) {
            struct rlimit rl = {cbAddressLimit, cbAddressLimit};
            if (setrlimit(RLIMIT_AS, &rl) != 0) _exit(121);
        }
        // The order matters: after setuid the process no longer has the right to change its
        // groups, so the user goes last.
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(user.gid) != 0 || setuid(user.uid) != 0))
            _exit(122);
        if (chdir(dir.path().c_str()) != 0) _exit(123);
        execve(program.c_str(), argv.data(), envp.data());
        _exit(124);
    }
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    // A child killed by signal 9 gives 128 + 9 = 137.
    run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    run.stderrText = ReadFile(errPath);
    return run;
}

WexaRun RunWexa(const TempDir& dir, const std::string& script, const std::vector<std::string>& args,
                const std::vector<std::string>& env) {
    return RunProgram("wexa", dir, script, args, env);
}

DumpedRun RunAndDump(const TempDir& dir, const std::string& steps, const std::vector<std::string>& args,
                     const std::vector<std::string>& env, const std::string& end) {
    std::string script = steps;
    script += "wait 200\ndump ";
    script += dir.File("d.txt");
    script += "\n";
    script += end;
    DumpedRun r;
    r.run = RunWexa(dir, script, args, env);
    // Stays empty when the run ended before writing the dump.
    r.dump = ReadFile(dir.File("d.txt"));
    return r;
}

MountedTmpfs::MountedTmpfs(const std::string& where, const char* size) : dir(where) {
    std::filesystem::create_directory(dir);
    // Only a mount that succeeded sets `ok`, and the destructor unmounts only then.
    ok = geteuid() == 0 && mount("tmpfs", dir.c_str(), "tmpfs", 0, size) == 0;
}

MountedTmpfs::~MountedTmpfs() {
    // MNT_DETACH takes the mount out of the tree even while something still uses it. Declare the
    // object after the TempDir holding it, so that it is unmounted before the folder is removed.
    if (ok) umount2(dir.c_str(), MNT_DETACH);
}

std::string OpenSteps(const std::string& name) {
    std::string steps = "click-item 2002\nexpect-window Öffnen\ntype ";
    steps += name;
    steps += "\nkey Enter\n";
    return steps;
}

// "f.txt" gives text="Wexa  f.txt" with two spaces. The closing quote keeps a longer name, or any
// name when untitled, from matching.
std::string FrameTitle(const std::string& name) {
    std::string t = "text=\"Wexa";
    if (!name.empty()) {
        t += "  ";
        t += name;
    }
    return t + "\"";
}

WexaRun RunProgram(const std::string& name, const TempDir& dir, const std::string& script,
                   const std::vector<std::string>& args, const std::vector<std::string>& env, const std::string& cwd) {
    std::string scriptPath = dir.File("script.txt");
    WriteFile(scriptPath, script);
    std::string errPath = dir.File("stderr.txt");

    std::vector<std::string> envStrings = WexaEnvironment(dir, scriptPath, env);

    // A name containing a slash is taken as a path; others are looked up in BinDir.
    std::string program = name.find('/') != std::string::npos ? name : BinDir() + "/" + name;
    std::vector<char*> argv{program.data()};
    // argv needs writable char pointers, which the const `args` cannot give.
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
    posix_spawn_file_actions_addchdir_np(&actions, cwd.empty() ? dir.path().c_str() : cwd.c_str());
    pid_t pid;
    WexaRun run;
    // posix_spawn returns an error number and not -1; the status then stays -1 and the reason goes
    // into stderrText.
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

// A file that cannot be opened reads as an empty string, the same as an empty file.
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
    // stat follows links, so a dangling symbolic link counts as absent.
    return stat(path.c_str(), &st) == 0;
}

// Fragments may occur in any order within a line; an empty list matches every line.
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
