// Runs the pmrc program (PM_BIN names the folder of the build's programs)
// on fixture scripts: good scripts compile and name their dependencies;
// malformed ones stop with file:line: and what was expected, and write no
// output.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// With PM_BIN unset the program is looked for in the current directory, as ./pmrc.
std::string Pmrc() {
    const char* bin = std::getenv("PM_BIN");
    return std::string(bin ? bin : ".") + "/pmrc";
}

// A path in single quotes for the shell (built by appending: GCC 12 warns
// wrongly about `"'" + string` in optimised builds).
std::string Quoted(const std::string& path) {
    std::string q = "'";
    q.append(path).append("'");
    return q;
}

// A file that can't be opened gives an empty string, the same as an empty file, so a test that
// must tell the two apart uses fs::exists.
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

struct Outcome {
    // The exit code of the command, or -1 when it did not exit normally; -1 matches neither the 0
    // nor the 1 the tests expect, so such an end fails them.
    int status;
    std::string err;
};

// Gives each test its own temporary folder. File names inside it are fixed, so a second Compile in
// one test replaces stderr.txt, while out.cpp and out.d from an earlier run stay until something
// overwrites or removes them.
class Compiler : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/pmrc-test-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override {
        // The error_code overload keeps a failed clean-up from throwing out of TearDown.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // Binary mode keeps the bytes and line ends exactly as given. The temporary stream is closed
    // at the end of the statement, so the text is on disk before pmrc starts. A subfolder in the
    // name must already exist.
    void Write(const std::string& name, const std::string& text) {
        std::ofstream(dir_ / name, std::ios::binary) << text;
    }
    // Runs pmrc through the shell with its error output redirected to a file, then reads that file
    // back. The extra text is pasted in as it stands, so it can hold several arguments and the
    // caller puts the quotes around paths.
    Outcome Compile(const fs::path& script, const std::string& extra = "") {
        fs::path err = dir_ / "stderr.txt";
        std::string cmd = Quoted(Pmrc()) + " '" + script.string() + "' -o '" + (dir_ / "out.cpp").string() +
                          "' --depfile '" + (dir_ / "out.d").string() + "' " + extra + " 2> '" + err.string() + "'";
        int rc = std::system(cmd.c_str());
        return Outcome{WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, ReadAll(err)};
    }
    fs::path dir_;
};

TEST_F(Compiler, FixtureCompilesAndNamesItsDependencies) {
    Outcome r = Compile(fs::path(RC_DATA_DIR) / "basic.rc");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.err.empty()) << r.err;
    std::string dep = ReadAll(dir_ / "out.d");
    // rfind with position 0 matches only at the start, so this checks that the dependency rule
    // opens with the output file as its target.
    EXPECT_EQ(dep.rfind((dir_ / "out.cpp").string() + ":", 0), 0u) << dep;
    for (const char* f : {"basic_ids.h", "img/four.xpm", "img/gray.xpm", "img/rgba.png", "pmwin.h"})
        EXPECT_NE(dep.find(f), std::string::npos) << f << " missing in\n" << dep;
    EXPECT_TRUE(fs::exists(dir_ / "out.cpp"));
}

TEST_F(Compiler, PmConstantsComeFromTheNamedHeaderFolder) {
    Write("t.rc", "MENU 1\nBEGIN\n  MENUITEM \"a\", 2, MIS_TEXT\nEND\n");
    // The same script compiles without the option, so the failure below can only come from the
    // header folder.
    EXPECT_EQ(Compile(dir_ / "t.rc").status, 0);
    // An empty header folder: the PM names are unknown.
    fs::create_directory(dir_ / "none");
    Outcome r = Compile(dir_ / "t.rc", "--pm-include '" + (dir_ / "none").string() + "'");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("t.rc:3: unknown name MIS_TEXT"), std::string::npos) << r.err;
}

TEST_F(Compiler, IncludeDirectoryOption) {
    fs::create_directory(dir_ / "inc");
    Write("inc/ids.h", "#define ID_X 5\n");
    Write("t.rc", "#include \"ids.h\"\nSTRINGTABLE\nBEGIN\n  ID_X, \"x\"\nEND\n");
    // Without -I the header in the subfolder must not be found; otherwise the success below would
    // prove nothing about the option.
    EXPECT_EQ(Compile(dir_ / "t.rc").status, 1);
    Outcome r = Compile(dir_ / "t.rc", "-I '" + (dir_ / "inc").string() + "'");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(ReadAll(dir_ / "out.d").find("inc/ids.h"), std::string::npos);
}

// Nesting is bounded before the compiler's stack is: deep parentheses,
// long runs of signs and long chains of names are refused with a message.
TEST_F(Compiler, ExpressionsNestedTooDeeplyAreRefused) {
    // Each name refers to the next one: N0 is (N1 + 1), N1 is (N2 + 1), and so on to N3000, which
    // is 1. The chain ends and has a value (N2999 is 2, N0 would be 3001), so depth is the reason
    // to refuse it, not a loop.
    std::string chain;
    for (int i = 0; i < 3000; ++i) chain += "#define N" + std::to_string(i) + " (N" + std::to_string(i + 1) + " + 1)\n";
    chain += "#define N3000 1\n";
    const struct {
        const char* name;
        std::string script;
    } cases[] = {
        {"parentheses", "RCDATA 1\nBEGIN\n  " + std::string(100000, '(') + "1" + std::string(100000, ')') + "\nEND\n"},
        {"signs", "RCDATA 1\nBEGIN\n  " + std::string(200000, '-') + "1\nEND\n"},
        {"names", chain + "RCDATA N0\nBEGIN\n  1\nEND\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Write("deep.rc", c.script);
        Outcome r = Compile(dir_ / "deep.rc");
        EXPECT_EQ(r.status, 1);
        // Only the file name is checked here, not the line. Failure output is cut to 300
        // characters to stay readable.
        EXPECT_EQ(r.err.rfind((dir_ / "deep.rc").string() + ":", 0), 0u) << r.err.substr(0, 300);
        EXPECT_NE(r.err.find("expression nested too deeply"), std::string::npos) << r.err.substr(0, 300);
    }
}

TEST_F(Compiler, MalformedScriptsNameFileLineAndWhatWasExpected) {
    struct Case {
        const char* name;
        const char* script;
        // Counted from 1; 0 marks the one case whose error lies in broken.rc. Input that ends too
        // early is reported on its last line: the first script has three lines, each ended by a
        // newline, and expects 3, not 4.
        int line;
        const char* message;  // a part of the message after "file:line: "
    } const cases[] = {
        {"missing END", "MENU 1\nBEGIN\n  MENUITEM \"a\", 2\n", 3, "expected END"},
        {"missing END of a submenu", "MENU 1\nBEGIN\n  SUBMENU \"a\", 2\n  BEGIN\n    MENUITEM \"b\", 3\nEND\n", 6,
         "expected END"},
        {"unknown name", "MENU 1\nBEGIN\n  MENUITEM \"a\", IDM_NOPE\nEND\n", 3, "unknown name IDM_NOPE"},
        {"bad number", "STRINGTABLE\nBEGIN\n  12ab, \"x\"\nEND\n", 3, "bad number"},
        {"bad hex number", "STRINGTABLE\nBEGIN\n  0x, \"x\"\nEND\n", 3, "bad number"},
        {"unterminated string", "STRINGTABLE\nBEGIN\n  1, \"abc\nEND\n", 3, "unterminated string"},
        {"character outside cp850", "STRINGTABLE\nBEGIN\n  1, \"5 \xE2\x82\xAC\"\nEND\n", 3,
         "character outside code page 850"},
        {"missing image file", "\nBITMAP 1 \"nope.xpm\"\n", 2, "cannot read image file"},
        {"image that is a device", "\nBITMAP 1 \"/dev/zero\"\n", 2, "cannot read image file"},
        {"included script that is a device", "\nRCINCLUDE \"/dev/zero\"\n", 2,
         "cannot read the included script /dev/zero"},
        {"header that is a device", "\n#include \"/dev/zero\"\n", 2, "cannot open include file /dev/zero"},
        {"missing comma", "MENU 1\nBEGIN\n  MENUITEM \"a\" 2\nEND\n", 3, "expected ,"},
        {"unknown statement", "\n\nFOO 1\n", 3, "expected a resource statement"},
        {"bitmap item without #N", "MENU 1\nBEGIN\n  MENUITEM \"pic\", 2, MIS_BITMAP\nEND\n", 3, "expected \"#N\""},
        {"duplicate string", "STRINGTABLE\nBEGIN\n  1, \"a\"\n  1, \"b\"\nEND\n", 4, "duplicate string 1"},
        {"id too large for a menu item", "MENU 1\nBEGIN\n  MENUITEM \"a\", 70000\nEND\n", 3, "does not fit 16 bits"},
        {"number class",
         "DLGTEMPLATE 1\nBEGIN\n DIALOG \"d\", 1, 0, 0, 9, 9, 0\n BEGIN\n"
         "  CONTROL \"\", 2, 0, 0, 1, 1, 5, 0\n END\nEND\n",
         5, "expected a WC_ class or a class name"},
        {"DIALOG missing", "DLGTEMPLATE 1\nBEGIN\n  CONTROL \"\", 2, 0, 0, 1, 1, WC_STATIC, 0\nEND\n", 3,
         "expected DIALOG"},
        {"unknown escape", "STRINGTABLE\nBEGIN\n  1, \"a\\qb\"\nEND\n", 3, "unknown escape"},
        {"unknown directive", "#define A 1\n#frob 2\n", 2, "unknown directive #frob"},
        {"missing include", "\n#include \"gone.h\"\n", 2, "cannot open include file gone.h"},
        {"accelerator option", "ACCELTABLE 1\nBEGIN\n  VK_F1, 2, VIRTUALKEY, META\nEND\n", 3, "expected VIRTUALKEY"},
        {"two-character key", "ACCELTABLE 1\nBEGIN\n  \"ab\", 2, CHAR\nEND\n", 3, "expected one character"},
        {"self-referring name", "#define A (A + 1)\nSTRINGTABLE\nBEGIN\n  A, \"x\"\nEND\n", 4, "in terms of itself"},
        {"unterminated comment", "MENU 1\n/* open\nBEGIN END\n", 2, "unterminated comment"},
        {"string where a number belongs", "MENU \"x\"\nBEGIN\nEND\n", 1, "expected a number, found a string"},
        {"bad XPM colour", "BITMAP 1 \"bad.xpm\"\n", 1, "unknown colour"},
        {"XPM undefined pixel", "BITMAP 1 \"undef.xpm\"\n", 1, "undefined colour"},
        {"missing included script", "\nRCINCLUDE \"gone.rc\"\n", 2, "cannot read the included script gone.rc"},
        {"script including itself", "RCINCLUDE \"case.rc\"\n", 1, "nested too deeply"},
        {"resource defined again by an included script",
         "STRINGTABLE\nBEGIN\n  1, \"b\"\nEND\nRCINCLUDE \"strings.rc\"\n", 5, "duplicate resource 1"},
        {"error inside an included script names that script", "RCINCLUDE \"broken.rc\"\n", 0, ""},
    };
    // The header string gives width, height, number of colours and characters per pixel. This
    // image is well formed except for its colour name.
    Write("bad.xpm", "/* XPM */\nstatic char *x[] = {\"1 1 1 1\", \". c mauve-ish\", \".\"};\n");
    // Two pixels wide with one colour defined for '.', so the 'x' in the pixel row has no colour.
    Write("undef.xpm", "/* XPM */\nstatic char *x[] = {\"2 1 1 1\", \". c #000000\", \".x\"};\n");
    Write("strings.rc", "STRINGTABLE\nBEGIN\n  1, \"a\"\nEND\n");
    Write("broken.rc", "MENU 1\nBEGIN\n  MENUITEM \"a\" 2\nEND\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one folder, so an output left by an earlier case would spoil the check
        // at the end of the loop.
        fs::remove(dir_ / "out.cpp");
        // The self-including case refers to this file name, so the two must change together.
        Write("case.rc", c.script);
        Outcome r = Compile(dir_ / "case.rc");
        EXPECT_EQ(r.status, 1);
        // This case has an empty message, which is found in any text; its real check is the longer
        // prefix, with both line and message.
        const bool inBroken = c.line == 0;
        std::string prefix = inBroken ? (dir_ / "broken.rc").string() + ":3: expected ,"
                                      : (dir_ / "case.rc").string() + ":" + std::to_string(c.line) + ": ";
        EXPECT_EQ(r.err.rfind(prefix, 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // Exactly one newline means that pmrc stops at the first error and adds no follow-up
        // messages.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "one line: " << r.err;
        EXPECT_FALSE(fs::exists(dir_ / "out.cpp"));
    }
}

TEST_F(Compiler, IncludedScriptsAddTheirResourcesAndAreDependencies) {
    fs::create_directory(dir_ / "shared");
    Write("shared/dlg.rc", "STRINGTABLE\nBEGIN\n  7, \"seven\"\nEND\n");
    Write("t.rc", "STRINGTABLE\nBEGIN\n  1, \"one\"\nEND\nRCINCLUDE \"shared/dlg.rc\"\n");
    Outcome r = Compile(dir_ / "t.rc");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(ReadAll(dir_ / "out.d").find("shared/dlg.rc"), std::string::npos);
    // The same resources as one script holding both tables (the first line
    // names the script).
    auto body = [](std::string text) { return text.substr(text.find('\n')); };
    // Kept in a string because the next Compile writes to the same out.cpp.
    std::string included = body(ReadAll(dir_ / "out.cpp"));
    Write("whole.rc", "STRINGTABLE\nBEGIN\n  1, \"one\"\nEND\nSTRINGTABLE\nBEGIN\n  7, \"seven\"\nEND\n");
    // Has to stop the test on failure: a stale out.cpp from the run before would make the
    // comparison pass.
    ASSERT_EQ(Compile(dir_ / "whole.rc").status, 0);
    EXPECT_EQ(included, body(ReadAll(dir_ / "out.cpp")));
    // The counter-check: leaving out string 7 must change the output, so the equality above shows
    // that the included table really got there.
    Write("one.rc", "STRINGTABLE\nBEGIN\n  1, \"one\"\nEND\n");
    ASSERT_EQ(Compile(dir_ / "one.rc").status, 0);
    EXPECT_NE(included, body(ReadAll(dir_ / "out.cpp")));
}

TEST_F(Compiler, UsageErrors) {
    // Run directly because Compile always passes a script and output names. Bad usage exits with
    // 2, while a script that can't be read exits with 1 like other compile errors.
    std::string cmd = Quoted(Pmrc()) + " 2> /dev/null";
    int rc = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 2);
    Outcome r = Compile(dir_ / "absent.rc");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot read the script"), std::string::npos) << r.err;
}

}  // namespace
