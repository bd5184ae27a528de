// The test program run as its own process with PM_SCRIPT: what it prints,
// its exit status, the dump and the pixels of a shot.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;

// The status stays -1 when the process could not be started or did not exit normally, so it never
// equals a status a test expects.
struct RunResult {
    int status = -1;
    std::string out;
};

// Each test gets its own folder, named from the process id and the test name, so tests running in
// parallel do not overwrite each other's script, dump or shot.
class ScriptRun : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("frameprobe-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    RunResult Run(const std::string& steps) {
        fs::path script = dir / "steps.txt";
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the script before the child process opens it.
        std::ofstream(script) << steps;
        const char* bin = std::getenv("PM_BIN");
        // The command goes through a shell, so the single quotes keep spaces in the paths intact;
        // a path must not contain a single quote itself. Joining stderr to stdout puts error
        // messages into the text the tests print on failure.
        std::string cmd = "PM_ROOT='" + dir.string() + "' PM_SCRIPT='" + script.string() + "' '" +
                          std::string(bin ? bin : ".") + "/frameprobe' 2>&1";
        RunResult r;
        FILE* p = ::popen(cmd.c_str(), "r");
        if (!p) return r;
        char buf[512];
        while (std::fgets(buf, sizeof buf, p)) r.out += buf;
        // The loop above has read to the end of the output, so the child cannot be blocked on a
        // full pipe while this waits for it.
        int st = ::pclose(p);
        r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        return r;
    }
    std::string Read(const fs::path& p) {
        std::ifstream f(p);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }
    fs::path dir;
};

// One pixel of a PNG shot at PM coordinates (origin bottom left).
bool PixelAt(const fs::path& file, int x, int y, uint32_t* rgb) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, file.c_str())) return false;
    // The format must be set between the two read calls: it makes libpng convert to three bytes a
    // pixel, and the buffer size below is computed from it.
    img.format = PNG_FORMAT_RGB;
    std::vector<png_byte> px(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, px.data(), 0, nullptr)) return false;
    // PNG rows run from the top down: in an image 100 high, y 0 is row 99 and y 99 is row 0.
    int row = int(img.height) - 1 - y;
    if (x < 0 || row < 0 || x >= int(img.width) || row >= int(img.height)) return false;
    const png_byte* p = &px[(size_t(row) * img.width + size_t(x)) * 3];
    *rgb = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    return true;
}

}  // namespace

TEST_F(ScriptRun, MenuByKeyboardThenAltF4Ends) {
    RunResult r = Run("key F10\nkey Right\nkey Down\nkey Enter\nkey alt+F4\n");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("initmenu 1100\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("command 1101 2\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("close\nquit\n"), std::string::npos) << r.out;
}

TEST_F(ScriptRun, ScriptUsedUpWhileWaitingGivesStatus3) {
    RunResult r = Run("key F2\n");
    EXPECT_EQ(r.status, 3) << r.out;
    EXPECT_NE(r.out.find("command 1004 3\n"), std::string::npos) << r.out;
}

TEST_F(ScriptRun, ClickItemOfAMissingItemGivesStatus4) {
    RunResult r = Run("click-item 1311\n");
    EXPECT_EQ(r.status, 4) << "the nested item is not visible" << r.out;
}

TEST_F(ScriptRun, DumpAndShotShowTheStackedMenus) {
    fs::path dump = dir / "d.txt", shot = dir / "s.png";
    // The dump and the shot come before the Escape keys, while the pull-down is still open.
    RunResult r = Run("click-item 1100\ndump " + dump.string() + "\nshot " + shot.string() +
                      "\nkey Escape\nkey Escape\nkey alt+F4\n");
    ASSERT_EQ(r.status, 0) << r.out;
    std::string d = Read(dump);
    // The pull-down is open: its disabled item and its frame are listed.
    EXPECT_NE(d.find("item id=1104 text=\"~Löschen\\tEntf\""), std::string::npos) << d;
    size_t p = d.find("item id=1104 ");
    ASSERT_NE(p, std::string::npos);
    // The search is cut at the end of the item's line, so another item's disabled=1 cannot satisfy
    // it.
    EXPECT_NE(d.substr(p, d.find('\n', p) - p).find("disabled=1"), std::string::npos);
    // Find the toolbar's first item and check the shot shows its red bitmap there.
    size_t q = d.find("item id=2001 ");
    ASSERT_NE(q, std::string::npos) << d;
    int x = 0, y = 0, cx = 0, cy = 0;
    ASSERT_EQ(std::sscanf(d.c_str() + q, "item id=2001 text=\"\" x=%d y=%d cx=%d cy=%d", &x, &y, &cx, &cy), 4);
    uint32_t rgb = 0;
    ASSERT_TRUE(PixelAt(shot, x + cx / 2, y + cy / 2, &rgb));
    EXPECT_EQ(rgb, 0xFF0000u);
    // The menu bar sits under the toolbar.
    size_t m = d.find("item id=1001 ");
    ASSERT_NE(m, std::string::npos);
    int mx = 0, my = 0, mcx = 0, mcy = 0;
    ASSERT_EQ(std::sscanf(d.c_str() + m, "item id=1001 text=\"~Datei\" x=%d y=%d cx=%d cy=%d", &mx, &my, &mcx, &mcy),
              4);
    // With y growing upwards, the menu item's top edge must meet the toolbar item's bottom edge:
    // 400 + 20 matches a y of 420.
    EXPECT_EQ(my + mcy, y);
}
