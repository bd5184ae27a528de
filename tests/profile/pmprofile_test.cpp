// The pmprofile program as a user runs it: a session of commands on one
// profile with what each prints and its exit status, then the usage errors.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pm/pm.h"

// Runs the built program as a child process and checks its exit status and both output streams.
// Each test gets a temporary folder of its own, and PM_ROOT, set in this process, reaches the
// child through environ. Run puts the input in a file, spawns the program with its standard
// streams redirected to files in that folder, waits, and returns what it finds as a Result. Words
// turns the command line of a table row into the arguments for Run. The rows of the session build
// on the profile the earlier ones left, so their order matters.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, not as an error.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

struct Result {
    // Stays -1 when the program could not be started, a value no exit or signal gives.
    int status = -1;
    std::string out, err;
};

class PmProfile : public ::testing::Test {
protected:
    void SetUp() override {
        // A writable array, because mkdtemp puts the name it chose over the X's in place.
        char tmpl[] = "/tmp/pmprofile-cli-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        setenv("PM_ROOT", root_.c_str(), 1);
        const char* bin = getenv("PM_BIN");
        // Without PM_BIN the path is relative, so the test must then start in the folder that
        // holds bin.
        program_ = std::string(bin ? bin : "bin") + "/pmprofile";
    }
    void TearDown() override {
        unsetenv("PM_ROOT");
        std::error_code ec;
        // With the error code a failed removal does not throw out of the teardown.
        fs::remove_all(root_, ec);
    }
    // Runs pmprofile with the arguments (the words of `line`, split at
    // blanks) and `input` on standard input.
    Result Run(const std::vector<std::string>& args, const std::string& input = "") {
        std::string in = root_ + "/in", out = root_ + "/out", err = root_ + "/err";
        // The unnamed stream is closed at the end of this statement, so the input is flushed to
        // the file before the child opens it.
        std::ofstream(in, std::ios::binary) << input;
        std::vector<std::string> all{program_};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        // The pointers lead into the strings of `all`, which must not change or grow until the
        // spawn is done.
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 0, in.c_str(), O_RDONLY, 0);
        // Truncated at each run, so that output of the step before does not show up in this one.
        posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid;
        Result r;
        if (posix_spawn(&pid, program_.c_str(), &fa, nullptr, argv.data(), environ) == 0) {
            int st = 0;
            waitpid(pid, &st, 0);
            // A death by signal is told as a shell does: signal 11 gives 139, which matches no
            // expected status.
            r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        }
        posix_spawn_file_actions_destroy(&fa);
        r.out = ReadBytes(out);
        r.err = ReadBytes(err);
        return r;
    }
    std::string root_, program_;
};

// There is no quoting: an argument can neither hold a blank nor be empty, and an empty line gives
// no arguments at all.
std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> w;
    std::istringstream ss(line);
    std::string s;
    while (ss >> s) w.push_back(s);
    return w;
}

TEST_F(PmProfile, SessionOfCommands) {
    // The length is given because the third byte is zero; without it the string would end after
    // two bytes.
    std::ofstream(root_ + "/record.bin", std::ios::binary) << std::string("\x01\x02\0\xfe", 4);
    struct Step {
        // The row's own line, since a failure would otherwise name only the shared check in the
        // loop.
        int line;
        std::string args;
        std::string input;
        int status;
        std::string out;
        std::string errPart;  // a piece of standard error ("" for none at all)
    } steps[] = {
        {__LINE__, "list", "", 0, "", ""},  // an empty profile lists nothing
        {__LINE__, "write Wexa Zorquel 00 11 aB ff", "", 0, "", ""},
        {__LINE__, "show Wexa Zorquel", "", 0, "00 11 ab ff\n", ""},
        {__LINE__, "write Wexa Lang 000102030405060708090a0b0c0d0e0f10", "", 0, "", ""},
        {__LINE__, "show Wexa Lang", "", 0, "00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f\n10\n", ""},
        {__LINE__, "write Grüße Schlüssel --from " + root_ + "/record.bin", "", 0, "", ""},
        {__LINE__, "show Grüße Schlüssel", "", 0, "01 02 00 fe\n", ""},
        {__LINE__, "write Wexa Leer --from -", "", 0, "", ""},
        {__LINE__, "show Wexa Leer", "", 0, "", ""},
        {__LINE__, "write Wexa Rein --from -", "Hallo", 0, "", ""},
        {__LINE__, "show Wexa Rein", "", 0, "48 61 6c 6c 6f\n", ""},
        {__LINE__, "list", "", 0, "Wexa\nGrüße\n", ""},
        {__LINE__, "list Wexa", "", 0, "Zorquel\nLang\nLeer\nRein\n", ""},
        {__LINE__, "show Wexa Fehlt", "", 1, "", "no entry Wexa/Fehlt"},
        {__LINE__, "list Fehlt", "", 1, "", "no application Fehlt"},
        {__LINE__, "delete Wexa Lang", "", 0, "", ""},
        {__LINE__, "delete Wexa Lang", "", 1, "", "no entry Wexa/Lang"},
        {__LINE__, "list Wexa", "", 0, "Zorquel\nLeer\nRein\n", ""},
        {__LINE__, "delete Wexa", "", 0, "", ""},
        {__LINE__, "delete Wexa", "", 1, "", "no application Wexa"},
        {__LINE__, "list", "", 0, "Grüße\n", ""},
        {__LINE__, "--system list", "", 0, "", ""},
        {__LINE__, "--system write Sys k 01", "", 0, "", ""},
        {__LINE__, "--system list", "", 0, "Sys\n", ""},
        {__LINE__, "--user list", "", 0, "Grüße\n", ""},
        {__LINE__, "--file " + root_ + "/own.prf write Eigen k 02", "", 0, "", ""},
        {__LINE__, "--file " + root_ + "/own.prf list", "", 0, "Eigen\n", ""},
        {__LINE__, "write Wexa k --from " + root_ + "/fehlt.bin", "", 1, "", "cannot read"},
        // A folder named by mistake is not read as no bytes: the entry stays.
        {__LINE__, "write Grüße Schlüssel --from " + root_, "", 1, "", "cannot read"},
        {__LINE__, "show Grüße Schlüssel", "", 0, "01 02 00 fe\n", ""},
    };
    for (const Step& s : steps) {
        Result r = Run(Words(s.args), s.input);
        EXPECT_EQ(r.status, s.status) << "line " << s.line << ": " << r.err;
        EXPECT_EQ(r.out, s.out) << "line " << s.line;
        // An empty piece needs a check of its own: find("") succeeds in any text and would let
        // unexpected messages pass.
        if (s.errPart.empty())
            EXPECT_EQ(r.err, "") << "line " << s.line;
        else
            EXPECT_NE(r.err.find(s.errPart), std::string::npos) << "line " << s.line << ": " << r.err;
    }
    // What the program wrote is what the Prf calls read.
    BYTE ab[8];
    ULONG cb = sizeof ab;
    // The names are stored with one byte for each letter, 81 for ü and e1 for ß. The first literal
    // is split because "\xe1e" would be read as a single hex escape.
    ASSERT_TRUE(PrfQueryProfileData(HINI_USERPROFILE,
                                    "Gr\x81\xe1"
                                    "e",
                                    "Schl\x81ssel", ab, &cb));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(ab), cb), std::string("\x01\x02\0\xfe", 4));
}

// Status 2 is for a command line that makes no sense; a well-formed command that fails, such as
// showing a missing entry, ends with 1 in the session above.
TEST_F(PmProfile, BadUsageEndsWithStatusTwoAndSaysWhy) {
    struct Case {
        int line;
        std::string args;
        std::string errPart;
    } cases[] = {
        {__LINE__, "", "no command"},
        {__LINE__, "frobnicate", "unknown command frobnicate"},
        {__LINE__, "--bogus list", "unknown option --bogus"},
        {__LINE__, "--file", "--file takes a file name"},
        {__LINE__, "list a b", "at most one"},
        {__LINE__, "show Wexa", "show takes"},
        {__LINE__, "show Wexa a b", "show takes"},
        {__LINE__, "write Wexa k", "write takes"},
        {__LINE__, "write Wexa k 0", "hex"},
        {__LINE__, "write Wexa k 0g", "hex"},
        {__LINE__, "write Wexa k --from", "--from takes"},
        {__LINE__, "write Wexa k --from a b", "--from takes"},
        {__LINE__, "delete", "delete takes"},
        {__LINE__, "delete a b c", "delete takes"},
        {__LINE__, "write € k 00", "bad name"},  // no such character in the profile's code page
    };
    for (const Case& c : cases) {
        Result r = Run(Words(c.args));
        EXPECT_EQ(r.status, 2) << "line " << c.line;
        EXPECT_EQ(r.out, "") << "line " << c.line;
        EXPECT_NE(r.err.find(c.errPart), std::string::npos) << "line " << c.line << ": " << r.err;
        EXPECT_NE(r.err.find("--help"), std::string::npos) << "line " << c.line;
    }
    // One look after the loop covers all cases, as they share one folder.
    EXPECT_FALSE(fs::exists(root_ + "/user-profile.sqlite")) << "no bad usage wrote anything";
    for (const char* help : {"--help", "-h"}) {
        // Help that was asked for is a success and goes to standard output, unlike the hint at
        // --help in the errors above.
        Result r = Run({help});
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.out.find("usage: pmprofile"), std::string::npos) << r.out;
        EXPECT_EQ(r.err, "");
    }
}

}  // namespace
