// The scripted headless run of a real program (pmdemo): exit statuses,
// messages on standard error, the shot and the dump it writes, and the
// choice of backend.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Result {
    int status = -1;
    std::string err;
};

class Run : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/coreruntest-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::string File(const std::string& name) const { return dir + "/" + name; }

    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    // Runs bin/pmdemo with the environment given (and nothing of PM_* or
    // DISPLAY from the test's own).
    Result Start(const std::vector<std::string>& env) {
        std::vector<std::string> vars;
        for (char** e = environ; *e; ++e) {
            std::string s = *e;
            if (s.rfind("PM_", 0) == 0 || s.rfind("DISPLAY=", 0) == 0 || s.rfind("WAYLAND_DISPLAY=", 0) == 0) continue;
            vars.push_back(s);
        }
        for (const auto& e : env) vars.push_back(e);
        std::vector<char*> envp;
        for (auto& v : vars) envp.push_back(v.data());
        envp.push_back(nullptr);
        const char* bin = getenv("PM_BIN");
        std::string program = std::string(bin ? bin : "bin") + "/pmdemo";
        std::string errPath = File("stderr.txt");
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
        std::vector<char*> argv{program.data(), nullptr};
        pid_t pid;
        Result r;
        if (posix_spawn(&pid, program.c_str(), &fa, nullptr, argv.data(), envp.data()) != 0) {
            posix_spawn_file_actions_destroy(&fa);
            ADD_FAILURE() << "cannot start " << program;
            return r;
        }
        posix_spawn_file_actions_destroy(&fa);
        int ws = 0;
        waitpid(pid, &ws, 0);
        r.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
        r.err = Read(errPath);
        return r;
    }

    Result Script(const std::string& steps, std::vector<std::string> env = {}) {
        std::ofstream(File("script.txt"), std::ios::binary) << steps;
        env.push_back("PM_SCRIPT=" + File("script.txt"));
        env.push_back("PM_ROOT=" + dir);
        return Start(env);
    }

    std::string dir;
};

// Reads an RGB PNG into rows (top row first) of 0xRRGGBB.
bool ReadPng(const std::string& path, int* cx, int* cy, std::vector<uint32_t>* px) {
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_read_info(png, info);
    *cx = int(png_get_image_width(png, info));
    *cy = int(png_get_image_height(png, info));
    png_set_strip_alpha(png);
    std::vector<png_byte> row(png_get_rowbytes(png, info));
    px->assign(size_t(*cx) * size_t(*cy), 0);
    for (int y = 0; y < *cy; ++y) {
        png_read_row(png, row.data(), nullptr);
        for (int x = 0; x < *cx; ++x)
            (*px)[size_t(y) * size_t(*cx) + size_t(x)] =
                uint32_t(row[size_t(x) * 3]) << 16 | uint32_t(row[size_t(x) * 3 + 1]) << 8 | row[size_t(x) * 3 + 2];
    }
    png_destroy_read_struct(&png, &info, nullptr);
    fclose(f);
    return true;
}

TEST_F(Run, DemoTypesClicksAndLeavesAShotAndADump) {
    Result r = Script(
        "# the demo window is at 100,100 with a size of 480x240\n"
        "type Grüße\n"
        "mouse click 1 300 200\n"
        "shot shot.png\n"
        "dump dump.txt\n");
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_NE(r.err.find("PM_SCRIPT:5: script exhausted"), std::string::npos) << r.err;
    std::string dump = Read(File("dump.txt"));
    EXPECT_NE(dump.find("class=WC_FRAME id=0 text=\"PM-Demo\" x=100 y=100 cx=480 cy=240 visible=1"), std::string::npos)
        << dump;
    EXPECT_NE(dump.find("class=PmDemo"), std::string::npos) << dump;
    EXPECT_NE(dump.find("drawn \"Grüße\""), std::string::npos) << dump;
    EXPECT_NE(dump.find("drawn \"Klick bei "), std::string::npos) << dump;
    int cx = 0, cy = 0;
    std::vector<uint32_t> px;
    ASSERT_TRUE(ReadPng(File("shot.png"), &cx, &cy, &px));
    ASSERT_EQ(cx, 1024);
    ASSERT_EQ(cy, 768);
    auto at = [&](int x, int y) { return px[size_t(cy - 1 - y) * size_t(cx) + size_t(x)]; };
    // The client is white inside the frame; the desktop outside is not.
    EXPECT_EQ(at(400, 130), 0xffffffu);
    EXPECT_NE(at(50, 50), 0xffffffu);
    EXPECT_NE(at(600, 130), 0xffffffu);
}

TEST_F(Run, ScreenSizeComesFromPmScreen) {
    Result r = Script("shot s.png\n", {"PM_SCREEN=640x480"});
    EXPECT_EQ(r.status, 3) << r.err;
    int cx = 0, cy = 0;
    std::vector<uint32_t> px;
    ASSERT_TRUE(ReadPng(File("s.png"), &cx, &cy, &px));
    EXPECT_EQ(cx, 640);
    EXPECT_EQ(cy, 480);
}

struct StatusCase {
    const char* steps;
    int status;
    const char* message;
};

TEST_F(Run, ExitStatusesOfScriptedRuns) {
    const StatusCase cases[] = {
        {"key Escape\n", 0, ""},  // the demo ends itself: its own status
        {"key Escape\n# comments and blank lines are no steps\n\n", 0, ""},
        // Steps the program never reached are reported, not dropped.
        {"key Escape\ndump d.txt\n", 5, "PM_SCRIPT:2: the program ended with steps left"},
        {"wait 5\nkey Escape\n\nexpect-window PM-Demo\nwait 5\n", 5, "PM_SCRIPT:4: the program ended with steps left"},
        {"wait 5\nhop 1 2\n", 2, "PM_SCRIPT:2: unknown step"},
        {"mouse click 1 ten 20\n", 2, "PM_SCRIPT:1: malformed coordinates"},
        {"expect-window PM-Demo\nexpect-window Wexa\n", 4, "PM_SCRIPT:2: expect-window"},
        {"expect-focus-class PmDemo\nexpect-focus-class WC_MLE\n", 4, "PM_SCRIPT:2: expect-focus-class"},
        {"click-id 4711\n", 4, "PM_SCRIPT:1: click-id"},
        {"shot /nonexistent/dir/s.png\n", 2, "PM_SCRIPT:1: cannot write"},
        {"", 3, "script exhausted"},
    };
    for (const auto& c : cases) {
        Result r = Script(c.steps);
        EXPECT_EQ(r.status, c.status) << c.steps << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.steps << " gave: " << r.err;
    }
    EXPECT_FALSE(std::filesystem::exists(File("d.txt"))) << "a step after the end ran";
    // What is not a script file ends the run with status 2 before anything runs.
    for (const std::string& notAScript : {File("no-such-script.txt"), dir, std::string("/dev/zero")}) {
        Result r = Start({"PM_SCRIPT=" + notAScript});
        EXPECT_EQ(r.status, 2) << notAScript << ": " << r.err;
        EXPECT_NE(r.err.find("cannot read"), std::string::npos) << notAScript << ": " << r.err;
    }
}

TEST_F(Run, WithoutADisplayTheProgramSaysSoAndEnds) {
    Result r = Start({});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "pmdemo: needs a display (or PM_BACKEND=headless)\n");
    Result headless = Start({"PM_BACKEND=headless"});
    EXPECT_EQ(headless.status, 3) << headless.err;
}

// A program that runs headless loads none of the libraries of the desktop,
// the print system or the desktop's file types: they come with the modules
// that need them, which it never loads.
TEST_F(Run, TheHeadlessRunLoadsNoLibraryOfTheDesktopOrThePrintSystem) {
    Result r = Start({"PM_BACKEND=headless", "LD_DEBUG=files"});
    EXPECT_EQ(r.status, 3) << r.err;
    // The loader names every object it maps ("file=NAME [0];  needed by …").
    std::vector<std::string> loaded;
    for (size_t at = 0; (at = r.err.find("file=", at)) != std::string::npos; at += 5)
        loaded.push_back(r.err.substr(at + 5, r.err.find_first_of(" \n", at + 5) - at - 5));
    ASSERT_NE(std::find(loaded.begin(), loaded.end(), "libpm.so"), loaded.end()) << r.err.substr(0, 2000);
    for (const std::string& name : loaded)
        for (const char* notWanted : {"libSDL2", "libX11", "libcairo", "libcups", "libgio", "libglib", "libpm_"})
            EXPECT_EQ(name.find(notWanted), std::string::npos) << name;
}

// Fontconfig's answers are kept for the next run (fontmatch.cache in
// PM_ROOT): a run whose fontconfig would read the same files never starts
// it and draws the same pixels; a changed configuration is followed at once.
TEST_F(Run, FontsMatchedInARunBeforeAreTakenUntilTheConfigurationChanges) {
    const std::string conf = File("fonts.conf");
    auto writeConf = [&](const std::string& rules) {
        std::ofstream(conf, std::ios::binary | std::ios::trunc)
            << "<?xml version=\"1.0\"?>\n<fontconfig>\n<include "
               "ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>\n"
            << rules << "</fontconfig>\n";
    };
    // The system's proportional face drawn with a serif face instead.
    const std::string serif =
        "<match target=\"pattern\"><test name=\"family\"><string>DejaVu Sans</string></test>"
        "<edit name=\"family\" mode=\"assign\" binding=\"strong\"><string>Liberation Serif</string></edit></match>\n";
    // A run with its shot; the loader's bindings tell whether fontconfig was
    // started (FcInit is bound at its first call).
    struct Shot {
        std::string png;
        bool fontconfigStarted;
    };
    auto run = [&](const std::string& root, const std::string& name) {
        std::filesystem::create_directories(root);
        std::ofstream(File("shot.script"), std::ios::binary | std::ios::trunc) << "shot " << File(name) << "\n";
        Result r = Start(
            {"PM_SCRIPT=" + File("shot.script"), "PM_ROOT=" + root, "FONTCONFIG_FILE=" + conf, "LD_DEBUG=bindings"});
        EXPECT_EQ(r.status, 3) << name;
        return Shot{Read(File(name)), r.err.find("`FcInit'") != std::string::npos};
    };
    const std::string root = File("root");
    writeConf("");
    Shot first = run(root, "first.png");
    EXPECT_TRUE(first.fontconfigStarted);
    EXPECT_TRUE(std::filesystem::exists(root + "/fontmatch.cache"));
    Shot again = run(root, "again.png");
    EXPECT_FALSE(again.fontconfigStarted) << "the answers of the run before were not taken";
    ASSERT_FALSE(first.png.empty());
    EXPECT_TRUE(again.png == first.png) << "another picture from the answers kept";
    // The configuration changes: the next run asks fontconfig again and draws
    // what a run without kept answers draws.
    writeConf(serif);
    Shot changed = run(root, "changed.png");
    EXPECT_TRUE(changed.fontconfigStarted);
    Shot fresh = run(File("fresh-root"), "fresh.png");
    EXPECT_TRUE(fresh.fontconfigStarted);
    EXPECT_TRUE(changed.png != first.png) << "the serif face was not drawn";
    EXPECT_TRUE(changed.png == fresh.png) << "not what fontconfig answers now";
    EXPECT_FALSE(run(root, "kept.png").fontconfigStarted);
    // A file of the answers that is not whole, or not one of ours, is not taken.
    std::string kept = Read(root + "/fontmatch.cache");
    ASSERT_GT(kept.size(), 5u);
    ASSERT_EQ(kept.substr(kept.size() - 4), "end\n");
    const std::string cut = kept.substr(0, kept.size() - 4);
    const std::string longer = kept + "match\tDejaVu Sans|\t1\t0\t0\t0\t/nowhere.ttf\n";
    for (const std::string& bad :
         {cut, longer, std::string("pm-fontmatch\t1\n"), std::string("kaputt"), std::string()}) {
        std::ofstream(root + "/fontmatch.cache", std::ios::binary | std::ios::trunc) << bad;
        Shot s = run(root, "bad.png");
        EXPECT_TRUE(s.fontconfigStarted) << bad;
        EXPECT_TRUE(s.png == fresh.png) << bad;
    }
    // A whole file of answers whose face for DejaVu Sans is no font (here a
    // configuration file it lists with its true state, as a damaged font file
    // or a hand-edited answer would be): fontconfig is asked again and the
    // text is drawn, not left out.
    std::smatch confLine;
    ASSERT_TRUE(std::regex_search(kept, confLine, std::regex("\npath\t(/[^\t\n]*\\.conf)\t")));
    std::string noFont = std::regex_replace(
        kept, std::regex("(\nmatch\tDejaVu Sans\\|\t1\t[^\t]*\t[^\t]*\t[^\t]*\t)[^\n]*"), "$1" + confLine[1].str());
    ASSERT_NE(noFont, kept);
    std::ofstream(root + "/fontmatch.cache", std::ios::binary | std::ios::trunc) << noFont;
    Shot s = run(root, "nofont.png");
    EXPECT_TRUE(s.fontconfigStarted);
    EXPECT_TRUE(s.png == fresh.png) << "the text of a face that is no font";
}

#ifdef PM_TEST_SEAMS
// The desktop backend is a module loaded only on a display. Where it cannot
// be loaded (its libraries missing), a program on a display says so and
// ends; the headless run never needs it, nor the other modules.
TEST_F(Run, ADisplayWithoutItsBackendModuleIsToldAndEnds) {
    Result r = Start({"DISPLAY=:4711", "PM_FAULT=module:native"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "pmdemo: libpm_native.so: not loaded (PM_FAULT)\n"
              "pmdemo: cannot use the display without its backend (or PM_BACKEND=headless)\n");
    Result headless = Start({"PM_BACKEND=headless", "DISPLAY=:4711", "PM_FAULT=module"});
    EXPECT_EQ(headless.status, 3) << headless.err;
    EXPECT_EQ(headless.err.find("libpm_"), std::string::npos) << headless.err;
}
#endif

}  // namespace
