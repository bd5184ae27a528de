// The view program run headless through PM_SCRIPT as a user would: the
// handbook opens at its first panel, names are found as host paths, drive
// forms and along the help path, and a missing or damaged file is reported
// in a message box before the program ends with status 1.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "codepage.h"
#include "helpfile.h"
#include "run_wexa.h"

namespace {

std::string Bin() { return getenv("PM_BIN") ? getenv("PM_BIN") : "bin"; }

using wexatest::ReadFile;

class View : public ::testing::Test {
protected:
    void SetUp() override {
        dir = tmp.path();
        manual = Bin() + "/../dist/WEXA.INF";
        std::string why;
        ASSERT_EQ(pm::help::LoadFile(manual, &doc, &why), pm::help::LoadResult::Ok) << why;
    }

    // Runs view with the argument (none when empty) and the script; returns
    // the exit status.
    int Run(const std::vector<std::string>& args, const std::string& script, const std::string& program = "view") {
        // Tall enough for the whole contents of the handbook in one window.
        return wexatest::RunProgram(program, tmp, script, args, {"PM_SCREEN=1024x3000"}).status;
    }

    wexatest::TempDir tmp;
    std::string dir, manual;
    pm::help::Document doc;
};

TEST_F(View, OpensTheHandbookAtItsFirstPanelWhereverItIsNamed) {
    std::filesystem::create_directories(dir + "/C/WEXA");
    std::filesystem::copy_file(manual, dir + "/C/WEXA/WEXA.INF");
    std::filesystem::copy_file(manual, dir + "/wexa.inf");
    std::string title = pm::cp850::ToUtf8(doc.panels.front().title);
    struct Case {
        const char* name;
        std::string arg;
    } cases[] = {
        {"host path", manual},
        {"drive form", "C:\\WEXA\\WEXA.INF"},
        {"drive form, other case", "c:\\wexa\\Wexa.Inf"},
        {"current folder", "WEXA.INF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int st = Run({c.arg}, "dump d.txt\nkey alt+i\ndump c.txt\nkey alt+F4\n");
        ASSERT_EQ(st, 0) << ReadFile(dir + "/stderr.txt");
        std::string d = ReadFile(dir + "/d.txt"), contents = ReadFile(dir + "/c.txt");
        EXPECT_NE(d.find("class=WC_FRAME id=0 text=\"" + pm::cp850::ToUtf8(doc.title) + "\""), std::string::npos) << d;
        EXPECT_NE(d.find("drawn \"" + title + "\""), std::string::npos);
        // The contents name every chapter of the handbook.
        for (const auto& p : doc.panels) {
            if (p.level != 1) continue;
            EXPECT_NE(contents.find("drawn \"" + pm::cp850::ToUtf8(p.title) + "\""), std::string::npos) << p.id;
        }
    }
}

// The manual's desktop object runs the boot drive's \OS2\VIEW.EXE with the
// manual's drive form, through the launcher of desktop objects.
TEST_F(View, TheBootDrivesViewExeOpensTheInstalledManual) {
    std::filesystem::create_directories(dir + "/C/WEXA");
    std::filesystem::copy_file(manual, dir + "/C/WEXA/WEXA.INF");
    // The boot drive is set up by the first program that asks for it.
    ASSERT_EQ(Run({"fehlt.inf"}, "key Enter\n"), 1);
    std::string link = dir + "/C/OS2/VIEW.EXE";
    ASSERT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(std::filesystem::canonical(link), std::filesystem::canonical(Bin() + "/view"));
    int st = Run({"C:\\OS2\\VIEW.EXE", "C:\\WEXA\\WEXA.INF"}, "dump d.txt\nkey alt+F4\n", "pmrun");
    ASSERT_EQ(st, 0) << ReadFile(dir + "/stderr.txt");
    EXPECT_NE(ReadFile(dir + "/d.txt").find("drawn \"" + pm::cp850::ToUtf8(doc.panels.front().title) + "\""),
              std::string::npos);
}

TEST_F(View, MissingDamagedAndUnnamedFilesAreReported) {
    std::string good = ReadFile(manual);
    std::ofstream(dir + "/KAPUTT.INF", std::ios::binary) << good.substr(0, good.size() - 10);
    struct Case {
        std::vector<std::string> args;
        const char* text;
    } cases[] = {
        {{"fehlt.inf"}, "Das Handbuch \\\"fehlt.inf\\\" wurde nicht gefunden."},
        {{"kaputt.inf"}, "beschädigt oder kein Handbuch"},
        {{}, "Bitte geben Sie beim Aufruf den Namen eines Handbuchs an"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        int st = Run(c.args, "dump d.txt\nkey Enter\n");
        EXPECT_EQ(st, 1) << ReadFile(dir + "/stderr.txt");
        std::string d = ReadFile(dir + "/d.txt");
        EXPECT_NE(d.find(c.text), std::string::npos) << d;
        EXPECT_NE(d.find("text=\"Handbuch\""), std::string::npos);
        EXPECT_EQ(d.find("PMHelpViewer"), std::string::npos);
    }
}

}  // namespace
