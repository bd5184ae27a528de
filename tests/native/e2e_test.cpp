// End-to-end runs of the desktop backend under Xvfb and openbox: a small
// program on the backend alone (pmnative-probe) is shown, typed into,
// clicked, moved, closed and cut off from its display with real X tools.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "xsession.h"

// After the test framework, whose names Xlib's macros would hit.
#include <X11/Xlib.h>
#ifdef PM_TEST_HAVE_XFIXES
#include <X11/extensions/Xfixes.h>
#endif

namespace {

using xs::Sh;

constexpr int kScreenCy = 768;

using xs::Bin;

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Host coordinates of a PM screen point, for xdotool.
std::string HostPoint(int x, int y) { return std::to_string(x) + " " + std::to_string(kScreenCy - 1 - y); }

class Probe : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why = xs::MissingSession();
        if (!why.empty()) GTEST_SKIP() << why;
    }
    // Starts the probe with a window at a PM rectangle and waits until the
    // window manager shows it.
    std::unique_ptr<xs::Child> Start(const std::string& title, int x, int y, int cx, int cy,
                                     std::vector<std::string> extra = {}) {
        std::vector<std::string> argv{Bin("pmnative-probe"),
                                      std::to_string(x),
                                      std::to_string(y),
                                      std::to_string(cx),
                                      std::to_string(cy),
                                      "--title",
                                      title};
        argv.insert(argv.end(), extra.begin(), extra.end());
        auto c = std::make_unique<xs::Child>(argv, std::vector<std::string>{"PM_BACKEND="});
        EXPECT_NE(c->WaitLine("ready", 10000), "") << c->err();
        EXPECT_NE(xs::FindWindow(title, 5000), 0u) << title;
        Pause(300);
        return c;
    }
    // The text of every text event so far, one after the other.
    static std::string TypedText(const xs::Child& p) {
        std::string text;
        for (const std::string& l : p.lines())
            if (l.compare(0, 5, "text ") == 0) text += l.substr(5);
        return text;
    }
    static bool HasLine(const xs::Child& p, const std::string& line) {
        for (const std::string& l : p.lines())
            if (l == line) return true;
        return false;
    }
    // Clicks into the window so that it has the keyboard, and waits until
    // the program has taken the focus: keys typed before would meet a
    // keyboard state that SDL only reads back from the display then.
    void Focus(xs::Child& p, int x, int y) {
        Sh("xdotool mousemove " + HostPoint(x, y) + " click 1");
        EXPECT_NE(p.WaitLine("focusin", 5000), "") << p.err();
        Pause(200);
    }
};

TEST_F(Probe, WindowsAppearAtTheirPmPosition) {
    struct Case {
        const char* title;
        int x, y, cx, cy;
        const char* flag;
    } cases[] = {
        {"frame-like", 100, 200, 300, 150, nullptr},
        {"near-top", 600, 600, 200, 120, nullptr},
        // A menu may reach beyond the screen; its visible part is where it must be.
        {"popup-menu", 900, 20, 200, 100, "--popup"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> extra{"3366cc"};
        if (c.flag) extra.push_back(c.flag);
        auto p = Start(c.title, c.x, c.y, c.cx, c.cy, extra);
        xs::Shot shot;
        ASSERT_TRUE(xs::TakeShot(&shot));
        ASSERT_EQ(shot.cy, kScreenCy);
        // Inside, the window's colour; its lower-left corner holds the white mark.
        EXPECT_EQ(shot.At(c.x + 50, c.y + 50), 0x3366CCu) << c.title;
        EXPECT_EQ(shot.At(c.x + 2, c.y + 2), 0xFFFFFFu) << c.title;
        EXPECT_EQ(shot.At(c.x + 12, c.y + 2), 0x3366CCu) << c.title;
        // Just outside on the left and below, something else.
        EXPECT_NE(shot.At(c.x - 3, c.y + 50), 0x3366CCu) << c.title;
        EXPECT_NE(shot.At(c.x + 50, c.y - 3), 0x3366CCu) << c.title;
        std::string info = Sh("xwininfo -name " + std::string(c.title));
        EXPECT_NE(info.find(c.flag ? "Override Redirect State: yes" : "Override Redirect State: no"), std::string::npos)
            << info;
    }
}

TEST_F(Probe, KeysGiveVirtualKeysCharactersAndGermanText) {
    auto p = Start("keys", 100, 200, 300, 150);
    Focus(*p, 250, 275);
    Sh("setxkbmap us");
    Sh("xdotool type 'abc x y'");
    Sh("xdotool key F2 alt+x ctrl+c");
    Pause(200);
    Sh("setxkbmap de");
    Pause(200);
    Sh("xdotool type 'äöüß€@{}~'");
    // Dead keys: circumflex then a, acute then e.
    Sh("xdotool key dead_circumflex a dead_acute e");
    p->Drain(500);
    Sh("setxkbmap us");
    std::string text = TypedText(*p);
    auto has = [&](const std::string& line) { return HasLine(*p, line); };
    // The space bar's blank comes with its virtual key, not a second time as text.
    EXPECT_EQ(text, "abcxyäöüß€@{}~âé");
    EXPECT_TRUE(has("key down vk=16 ch=32 shift=0 ctrl=0 alt=0"));
    EXPECT_TRUE(has("key down vk=0 ch=97 shift=0 ctrl=0 alt=0"));
    EXPECT_TRUE(has("key down vk=33 ch=0 shift=0 ctrl=0 alt=0"));  // F2
    EXPECT_TRUE(has("key up vk=33 ch=0 shift=0 ctrl=0 alt=0"));
    EXPECT_TRUE(has("key down vk=0 ch=120 shift=0 ctrl=0 alt=1"));  // Alt+X, no text
    EXPECT_TRUE(has("key down vk=0 ch=99 shift=0 ctrl=1 alt=0"));  // Ctrl+C, no text
    // AltGr+Q on the German layout: the key without Alt, the text '@'.
    EXPECT_TRUE(has("key down vk=12 ch=0 shift=0 ctrl=0 alt=0"));  // AltGr itself
    EXPECT_TRUE(has("key down vk=0 ch=113 shift=0 ctrl=0 alt=0"));
    EXPECT_TRUE(has("key down vk=0 ch=228 shift=0 ctrl=0 alt=0"));  // the ä key
}

// A program that lags behind the keyboard reads a whole run of keys at
// once (here: stopped while they are typed). Each key, its text and each
// click still come with the modifiers held at that moment, not those of
// the end of the run, clicks count as double clicks by their own times, and
// the wheel turns where the pointer was then.
TEST_F(Probe, InputReadLateKeepsItsModifiersPlacesAndTimes) {
    auto p = Start("late", 100, 200, 300, 150);
    Focus(*p, 250, 275);
    Sh("setxkbmap us");
    ASSERT_EQ(kill(p->pid(), SIGSTOP), 0);
    Sh("xdotool key alt+x ctrl+c y shift+z");
    Sh("xdotool keydown shift mousemove " + HostPoint(150, 250) + " click 1 keyup shift");
    // Longer than the double-click time: read together, still two clicks.
    Pause(700);
    Sh("xdotool mousemove " + HostPoint(155, 252) + " click 1");
    Sh("xdotool mousemove " + HostPoint(300, 300) + " click 1");
    // The wheel turned at one place, the pointer moved on afterwards.
    Sh("xdotool mousemove " + HostPoint(200, 320) + " click 4 mousemove " + HostPoint(380, 210));
    Pause(200);
    ASSERT_EQ(kill(p->pid(), SIGCONT), 0);
    EXPECT_NE(p->WaitLine("button 1 up 300 300", 5000), "");
    EXPECT_EQ(p->WaitLine("wheel ", 5000), "wheel 1 200 320");
    std::string text = TypedText(*p);
    auto has = [&](const std::string& line) { return HasLine(*p, line); };
    // Neither Alt+X nor Ctrl+C types; Shift+Z types the capital.
    EXPECT_EQ(text, "yZ");
    EXPECT_TRUE(has("key down vk=0 ch=120 shift=0 ctrl=0 alt=1"));
    EXPECT_TRUE(has("key down vk=0 ch=99 shift=0 ctrl=1 alt=0"));
    EXPECT_TRUE(has("key down vk=0 ch=121 shift=0 ctrl=0 alt=0"));
    EXPECT_TRUE(has("button 1 down 150 250 clicks=1 shift=1 ctrl=0 alt=0"));
    EXPECT_TRUE(has("button 1 down 155 252 clicks=1 shift=0 ctrl=0 alt=0"));
    EXPECT_TRUE(has("button 1 down 300 300 clicks=1 shift=0 ctrl=0 alt=0"));
}

TEST_F(Probe, MouseButtonsDoubleClicksAndWheel) {
    auto p = Start("mouse", 100, 200, 300, 150);
    Sh("xdotool mousemove " + HostPoint(150, 250) + " click 1");
    Pause(600);  // longer than the double-click time
    Sh("xdotool mousemove " + HostPoint(160, 260) + " click 3");
    Pause(600);
    Sh("xdotool mousemove " + HostPoint(170, 270) + " click --repeat 2 --delay 80 1");
    Sh("xdotool click 4 click 5");
    Pause(400);
    EXPECT_NE(p->WaitLine("button 1 down 150 250 clicks=1", 2000), "");
    EXPECT_NE(p->WaitLine("button 1 up 150 250", 2000), "");
    EXPECT_NE(p->WaitLine("button 2 down 160 260 clicks=1", 2000), "");
    EXPECT_NE(p->WaitLine("button 1 down 170 270 clicks=1", 2000), "");
    EXPECT_NE(p->WaitLine("button 1 down 170 270 clicks=2", 2000), "");
    EXPECT_NE(p->WaitLine("wheel 1 170 270", 2000), "");
    EXPECT_NE(p->WaitLine("wheel -1 170 270", 2000), "");
}

TEST_F(Probe, MouseStaysCapturedWhileAButtonIsDown) {
    auto p = Start("capture", 100, 200, 300, 150);
    Sh("xdotool mousemove " + HostPoint(150, 250) + " mousedown 1");
    Pause(200);
    // Out of the window to the right and below, then released there.
    Sh("xdotool mousemove " + HostPoint(600, 100));
    Pause(200);
    Sh("xdotool mouseup 1");
    EXPECT_NE(p->WaitLine("button 1 down 150 250", 2000), "");
    EXPECT_NE(p->WaitLine("move 600 100", 2000), "");
    EXPECT_NE(p->WaitLine("button 1 up 600 100", 2000), "");
}

TEST_F(Probe, ClipboardIsSharedWithOtherPrograms) {
    auto p = Start("clip", 100, 200, 300, 150);
    Focus(*p, 250, 275);
    // Another program copies; the PM side reads it.
    Sh("printf 'Hallo Welt äöü €' | xclip -selection clipboard -i >/dev/null 2>&1");
    Pause(200);
    Sh("xdotool key F5");
    EXPECT_EQ(p->WaitLine("clip ", 3000), "clip 1 21 Hallo Welt äöü €");
    // The PM side copies; another program pastes it.
    Sh("xdotool key F6");
    ASSERT_NE(p->WaitLine("copied", 3000), "");
    EXPECT_EQ(Sh("xclip -selection clipboard -o"), "Grüße aus PM");
    // A megabyte from another program arrives whole.
    std::string big(1 << 20, 'x');
    for (size_t i = 0; i < big.size(); i += 64) big[i] = '\n';
    // A file of this run's own: other runs of the test may share /tmp.
    char bigPath[] = "/tmp/pmnative-bigXXXXXX";
    int fd = mkstemp(bigPath);
    ASSERT_GE(fd, 0);
    close(fd);
    {
        std::ofstream f(bigPath, std::ios::binary);
        f << big;
    }
    Sh(std::string("xclip -selection clipboard -i ") + bigPath + " >/dev/null 2>&1");
    ASSERT_EQ(Sh("xclip -selection clipboard -o | wc -c"), "1048576\n");
    Sh("xdotool key F5");
    std::string line = p->WaitLine("clip ", 10000);
    EXPECT_EQ(line.substr(0, 15), "clip 1 1048576 ") << line.substr(0, 40);
    unlink(bigPath);
}

TEST_F(Probe, WindowManagerMovesAndSizesAreReported) {
    auto p = Start("moved", 100, 200, 300, 150);
    unsigned long w = xs::FindWindow("moved", 2000);
    ASSERT_NE(w, 0u);
    Sh("xdotool windowmove " + std::to_string(w) + " 50 60");
    // Host top 60 and height 150: PM bottom edge 768 - 210.
    EXPECT_NE(p->WaitLine("moved 50 558 300 150", 3000), "");
    Sh("xdotool windowsize " + std::to_string(w) + " 400 300");
    EXPECT_NE(p->WaitLine("moved 50 408 400 300", 3000), "");
    Pause(300);
    // The resized window shows its pixels over the new size.
    xs::Shot shot;
    ASSERT_TRUE(xs::TakeShot(&shot));
    EXPECT_EQ(shot.At(50 + 390, 408 + 290), 0x3366CCu);
}

TEST_F(Probe, TitleAreaMovesTheWindowThroughTheWindowManager) {
    auto p = Start("dragged", 100, 200, 300, 150);
    // The probe's title area is the top 20 pixels inside a 4-pixel border.
    Sh("xdotool mousemove " + HostPoint(200, 200 + 150 - 10) + " mousedown 1");
    Pause(200);
    Sh("xdotool mousemove " + HostPoint(300, 200 + 150 - 60));
    Pause(200);
    Sh("xdotool mousemove " + HostPoint(320, 200 + 150 - 70) + " mouseup 1");
    // Moved by 120 to the right and 60 down, the size unchanged.
    EXPECT_NE(p->WaitLine("moved 220 140 300 150", 3000), "");
    // The press went to the window manager, not to the program.
    p->Drain(300);
    for (const std::string& l : p->lines()) EXPECT_NE(l.compare(0, 9, "button 1 "), 0) << l;
}

// A click as quick as a touchpad's tap, on the title area or the sizing
// border: the window manager is given the press but the button is up
// before it holds the pointer; the window then neither follows the
// pointer nor sizes with it, and the next click goes to the program.
TEST_F(Probe, QuickClickOnTheTitleAreaOrTheBorderLeavesThePointerFree) {
    struct Case {
        const char* what;
        int x, y;  // PM point of the click in the window at 100, 200, 300 x 150
    } cases[] = {{"title area", 200, 200 + 150 - 10}, {"right border", 100 + 300 - 2, 270}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto p = Start("tapped", 100, 200, 300, 150);
        Sh("xdotool mousemove " + HostPoint(c.x, c.y) + " click 1");
        Pause(300);
        Sh("xdotool mousemove " + HostPoint(c.x + 80, c.y - 60));
        Pause(200);
        Sh("xdotool mousemove " + HostPoint(c.x + 120, c.y - 90));
        p->Drain(600);
        for (const std::string& l : p->lines()) EXPECT_NE(l.compare(0, 6, "moved "), 0) << l;
        Sh("xdotool mousemove " + HostPoint(200, 250) + " click 1");
        EXPECT_NE(p->WaitLine("button 1 down 200 250", 3000), "") << "the click did not reach the program";
    }
}

TEST_F(Probe, DialogIsModalForItsOwner) {
    auto p = Start("owner", 100, 200, 300, 150, {"--with-dialog"});
    unsigned long owner = xs::FindWindow("owner", 2000), dialog = xs::FindWindow("owner-dialog", 2000);
    ASSERT_NE(owner, 0u);
    ASSERT_NE(dialog, 0u);
    char hex[32];
    std::snprintf(hex, sizeof hex, "0x%lx", owner);
    std::string props = Sh("xprop -id " + std::to_string(dialog) + " WM_TRANSIENT_FOR _NET_WM_STATE");
    EXPECT_NE(props.find(std::string("window id # ") + hex), std::string::npos) << props;
    EXPECT_NE(props.find("_NET_WM_STATE_MODAL"), std::string::npos) << props;
    // The dialog shows at its own position, over its owner.
    xs::Shot shot;
    ASSERT_TRUE(xs::TakeShot(&shot));
    EXPECT_EQ(shot.At(100 + 150, 200 + 75), 0xCC3333u);
    EXPECT_EQ(shot.At(100 + 20, 200 + 75), 0x3366CCu);
}

#ifdef PM_TEST_HAVE_XFIXES
// The pointer the X server shows now: size, hot spot (from the top) and
// two pixels (top-left and bottom-left, ARGB).
struct ShownPointer {
    int cx = 0, cy = 0, xHot = 0, yHot = 0;
    unsigned long top = 0, bottom = 0;
};
bool CurrentPointer(ShownPointer* out) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return false;
    XFixesCursorImage* img = XFixesGetCursorImage(d);
    bool ok = img != nullptr;
    if (ok) {
        out->cx = img->width;
        out->cy = img->height;
        out->xHot = img->xhot;
        out->yHot = img->yhot;
        out->top = img->pixels[0] & 0xFFFFFFFFul;
        out->bottom = img->pixels[size_t(img->width) * (img->height - 1u)] & 0xFFFFFFFFul;
        XFree(img);
    }
    XCloseDisplay(d);
    return ok;
}

TEST_F(Probe, PointersBecomeHostCursors) {
    auto p = Start("pointer", 100, 200, 300, 150);
    Focus(*p, 250, 275);
    Sh("xdotool key F8");
    ASSERT_NE(p->WaitLine("pointer colour", 2000), "");
    Pause(200);
    ShownPointer colour;
    ASSERT_TRUE(CurrentPointer(&colour));
    EXPECT_EQ(colour.cx, 16);
    EXPECT_EQ(colour.cy, 16);
    // Hot spot 12 from the bottom is 3 from the top.
    EXPECT_EQ(colour.xHot, 3);
    EXPECT_EQ(colour.yHot, 3);
    EXPECT_EQ(colour.top, 0xFFFF0000ul);
    EXPECT_EQ(colour.bottom, 0xFF00FF00ul);
    Sh("xdotool key F9");
    ASSERT_NE(p->WaitLine("pointer text", 2000), "");
    Pause(200);
    ShownPointer text;
    ASSERT_TRUE(CurrentPointer(&text));
    EXPECT_FALSE(text.top == colour.top && text.bottom == colour.bottom && text.cx == 16) << "still the colour pointer";
    // The colour pointer again, from the backend's cache: the same image.
    Sh("xdotool key F8");
    ASSERT_NE(p->WaitLine("pointer colour", 2000), "");
    Pause(200);
    ShownPointer again;
    ASSERT_TRUE(CurrentPointer(&again));
    EXPECT_EQ(again.top, 0xFFFF0000ul);
    EXPECT_EQ(again.yHot, 3);
}
#endif

TEST_F(Probe, UncoveredWindowShowsItsPixelsAgain) {
    auto p = Start("covered", 100, 200, 300, 150);
    // Another program's window over the probe, then gone again.
    xs::Child other({Bin("pmnative-probe"), "150", "220", "100", "80", "00ff00", "--title", "cover"}, {"PM_BACKEND="});
    ASSERT_NE(other.WaitLine("ready", 10000), "");
    ASSERT_NE(xs::FindWindow("cover", 5000), 0u);
    Pause(300);
    xs::Shot shot;
    ASSERT_TRUE(xs::TakeShot(&shot));
    EXPECT_EQ(shot.At(200, 260), 0x00FF00u);
    kill(other.pid(), SIGKILL);
    other.Wait(2000);
    Pause(500);
    ASSERT_TRUE(xs::TakeShot(&shot));
    EXPECT_EQ(shot.At(200, 260), 0x3366CCu);
}

TEST_F(Probe, WindowManagerMinimiseAndRestoreAreReported) {
    auto p = Start("iconified", 100, 200, 300, 150);
    unsigned long w = xs::FindWindow("iconified", 2000);
    ASSERT_NE(w, 0u);
    Sh("xdotool windowminimize " + std::to_string(w));
    EXPECT_NE(p->WaitLine("state 1", 3000), "");
    Sh("xdotool windowactivate " + std::to_string(w));
    EXPECT_NE(p->WaitLine("state 0", 3000), "");
}

TEST_F(Probe, ClosingThroughTheWindowManager) {
    auto p = Start("closing", 100, 200, 300, 150);
    Focus(*p, 250, 275);
    Sh("xdotool key alt+F4");
    EXPECT_NE(p->WaitLine("close", 3000), "");
    EXPECT_EQ(p->Wait(5000), 0) << p->err();
}

TEST_F(Probe, IdleProgramUsesNoCpu) {
    auto p = Start("idle", 100, 200, 300, 150);
    Pause(500);
    long before = xs::CpuTicks(p->pid());
    Pause(10000);
    long after = xs::CpuTicks(p->pid());
    ASSERT_GE(before, 0);
    // Under 1% of a core over ten seconds: at most 0.1 s of CPU time.
    long ticks = sysconf(_SC_CLK_TCK);
    EXPECT_LT(double(after - before) / double(ticks), 0.1) << after - before << " ticks";
}

TEST_F(Probe, FilesDraggedFromOtherProgramsAreAnsweredWhileTheyMove) {
    auto p = Start("dropzone", 100, 200, 300, 150);
    unsigned long w = xs::FindWindow("dropzone", 2000);
    ASSERT_NE(w, 0u);
    struct Case {
        const char* uris;
        bool drop;
        bool accepted;  // the answer to the position
        const char* overLine;  // what the program saw, "" for nothing
        const char* dropLine;
    } cases[] = {
        {"file:///tmp/a%20b.txt\r\n", true, true, "dragover /tmp/a b.txt 150 250", "drop /tmp/a b.txt 150 250"},
        // The program refuses this one: neither the answer nor the drop take it.
        {"file:///tmp/refuse.no\r\n", true, false, "dragover /tmp/refuse.no 150 250", "dragleave"},
        // No local file: refused without asking the program.
        {"http://example.org/x.txt\r\n", true, false, "", ""},
        // Taken away again without a drop.
        {"file:///tmp/moved.txt\r\n", false, true, "dragover /tmp/moved.txt 150 250", "dragleave"},
    };
    for (const Case& c : cases) {
        xs::DragResult r = xs::DragUri(w, c.uris, 150, kScreenCy - 1 - 250, c.drop);
        EXPECT_TRUE(r.proxyFound) << c.uris;
        EXPECT_TRUE(r.status) << c.uris;
        EXPECT_EQ(r.accepted, c.accepted) << c.uris;
        if (c.drop) {
            EXPECT_TRUE(r.finished) << c.uris;
            EXPECT_EQ(r.dropTaken, c.accepted) << c.uris;
        }
        if (*c.overLine) {
            EXPECT_NE(p->WaitLine(c.overLine, 2000), "") << c.uris;
            EXPECT_NE(p->WaitLine(c.dropLine, 2000), "") << c.uris;
        }
    }
    p->Drain(300);
    int drops = 0, overs = 0;
    for (const std::string& l : p->lines()) {
        drops += l.compare(0, 5, "drop ") == 0;
        overs += l.compare(0, 9, "dragover ") == 0;
    }
    EXPECT_EQ(drops, 1);
    EXPECT_EQ(overs, 3);
}

// On a screen of another size (its own session, XVFB_SCREEN=1280x720x24):
// the backend reports that size, and PM's bottom-left origin follows it.
TEST(OtherScreen, SizeAndOrientationComeFromTheHostDisplay) {
    std::string why = xs::MissingSession();
    if (!why.empty()) GTEST_SKIP() << why;
    xs::Child p({Bin("pmnative-probe"), "100", "50", "200", "100", "3366cc", "--title", "wide"}, {"PM_BACKEND="});
    EXPECT_EQ(p.WaitLine("screen", 10000), "screen 1280 720") << p.err();
    ASSERT_NE(p.WaitLine("ready", 10000), "");
    ASSERT_NE(xs::FindWindow("wide", 5000), 0u);
    Pause(300);
    xs::Shot shot;
    ASSERT_TRUE(xs::TakeShot(&shot));
    ASSERT_EQ(shot.cy, 720);
    EXPECT_EQ(shot.At(102, 52), 0xFFFFFFu);  // the mark in the lower-left corner
    EXPECT_EQ(shot.At(250, 120), 0x3366CCu);
    std::string info = Sh("xwininfo -name wide");
    EXPECT_NE(info.find("Absolute upper-left Y:  570"), std::string::npos) << info;  // 720 - 50 - 100
}

// The demo program on the PM layer's core: the loss of the display ends it
// through its normal exit with the backend's message.
TEST(DisplayGone, DemoProgramEndsThroughItsOwnExit) {
    std::string why = xs::MissingSession();
    if (!why.empty()) GTEST_SKIP() << why;
    std::string demo = Bin("pmdemo");
    if (access(demo.c_str(), X_OK) != 0) GTEST_SKIP() << "pmdemo not built";
    char root[] = "/tmp/pmnative-rootXXXXXX";
    ASSERT_NE(mkdtemp(root), nullptr);
    xs::Child p({demo}, {"PM_BACKEND=", std::string("PM_ROOT=") + root});
    Pause(2500);
    kill(pid_t(std::atol(std::getenv("XVFB_PID"))), SIGKILL);
    EXPECT_EQ(p.Wait(5000), 0) << p.err();
    EXPECT_NE(p.err().find("pmdemo: the connection to the X display"), std::string::npos) << p.err();
    Sh(std::string("rm -rf ") + root);
}

// The display killed under an editor with unsaved changes: it ends within a
// second, without a question it could not show, and the rescue file it
// names holds the text.
TEST(DisplayGone, EditorRescuesTheChangedText) {
    std::string why = xs::MissingSession();
    if (!why.empty()) GTEST_SKIP() << why;
    std::string wexa = Bin("wexa");
    if (access(wexa.c_str(), X_OK) != 0) GTEST_SKIP() << "wexa not built";
    char root[] = "/tmp/pmnative-rootXXXXXX";
    ASSERT_NE(mkdtemp(root), nullptr);
    std::string file = std::string(root) + "/brief.txt";
    Sh("printf 'Erste Zeile' > " + file);
    xs::Child p({wexa, file}, {"PM_BACKEND=", std::string("PM_ROOT=") + root});
    Pause(2500);
    Sh("xdotool type 'gerettet '");
    Pause(500);
    kill(pid_t(std::atol(std::getenv("XVFB_PID"))), SIGKILL);
    EXPECT_EQ(p.Wait(1000), 0) << p.err();
    std::ifstream in(file + ".sicherung", std::ios::binary);
    std::string rescued((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(rescued, "gerettet Erste Zeile");
    EXPECT_NE(p.err().find(file + ".sicherung"), std::string::npos) << p.err();
    Sh(std::string("rm -rf ") + root);
}

// The session's window manager replaced by a client that takes its part
// and never answers: the editor's first window is not mapped, and the
// editor waits for it. The display going away then must end the editor at
// once with the backend's message, not leave it waiting at full load.
int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

TEST(DisplayGone, AWaitForTheWindowManagerEndsWithTheDisplay) {
    std::string why = xs::MissingSession();
    if (!why.empty()) GTEST_SKIP() << why;
    std::string wexa = Bin("wexa");
    if (access(wexa.c_str(), X_OK) != 0) GTEST_SKIP() << "wexa not built";
    // The session's window manager is a child of the session script, as
    // this test is.
    std::string wm = Sh("pgrep -P " + std::to_string(getppid()) + " -x openbox");
    ASSERT_FALSE(wm.empty()) << "no window manager in this session";
    kill(pid_t(std::atol(wm.c_str())), SIGKILL);
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    XSetErrorHandler(IgnoreXErrors);
    bool taken = false;
    for (int i = 0; i < 100 && !taken; ++i) {
        // Another client still holding the redirect gets BadAccess, which
        // shows as the mask not being ours after the round trip.
        XSelectInput(d, DefaultRootWindow(d), SubstructureRedirectMask);
        XSync(d, False);
        XWindowAttributes wa;
        taken = XGetWindowAttributes(d, DefaultRootWindow(d), &wa) && (wa.all_event_masks & SubstructureRedirectMask) &&
                (wa.your_event_mask & SubstructureRedirectMask);
        if (!taken) Pause(50);
    }
    ASSERT_TRUE(taken) << "the window manager's part could not be taken";
    char root[] = "/tmp/pmnative-rootXXXXXX";
    ASSERT_NE(mkdtemp(root), nullptr);
    std::string file = std::string(root) + "/brief.txt";
    Sh("printf 'Erste Zeile' > " + file);
    xs::Child p({wexa, file}, {"PM_BACKEND=", std::string("PM_ROOT=") + root});
    Pause(2500);
    // The map request it took stays unanswered when this client leaves.
    XCloseDisplay(d);
    kill(pid_t(std::atol(std::getenv("XVFB_PID"))), SIGKILL);
    EXPECT_EQ(p.Wait(5000), 0) << p.err();
    EXPECT_NE(p.err().find("wexa: the connection to the X display"), std::string::npos) << p.err();
    Sh(std::string("rm -rf ") + root);
}

TEST(DisplayGone, ProgramEndsWithAClearMessage) {
    std::string why = xs::MissingSession();
    if (!why.empty()) GTEST_SKIP() << why;
    xs::Child p({Bin("pmnative-probe"), "100", "200", "300", "150", "--title", "gone"}, {"PM_BACKEND="});
    ASSERT_NE(p.WaitLine("ready", 10000), "") << p.err();
    Pause(500);
    kill(pid_t(std::atol(std::getenv("XVFB_PID"))), SIGKILL);
    EXPECT_NE(p.WaitLine("quit", 5000), "");
    EXPECT_EQ(p.Wait(5000), 0);
    EXPECT_NE(p.err().find("connection to the X display"), std::string::npos) << p.err();
}

}  // namespace

namespace {

// The PM layer's demo program on the desktop: its frame at its PM
// position with the title bar drawn inside, typed into, closed with Alt+F4.
TEST_F(Probe, DemoProgramRunsOnTheDesktop) {
    std::string demo = Bin("pmdemo");
    if (access(demo.c_str(), X_OK) != 0) GTEST_SKIP() << "pmdemo not built";
    char root[] = "/tmp/pmnative-rootXXXXXX";
    ASSERT_NE(mkdtemp(root), nullptr);
    xs::Child p({demo}, {"PM_BACKEND=", std::string("PM_ROOT=") + root});
    // The demo prints nothing; its window is up well within this time.
    Pause(3000);
    xs::Shot shot;
    ASSERT_TRUE(xs::TakeShot(&shot));
    // The frame asks for (100, 100) with 480 x 240: the title bar's middle
    // is dark blue just below the top edge, the client below it is white.
    EXPECT_EQ(shot.At(300, 100 + 240 - 12), 0x000080u);
    EXPECT_EQ(shot.At(300, 150), 0xFFFFFFu);
    EXPECT_EQ(shot.At(90, 150), 0x000000u);  // the empty desktop beside it
    Sh("xdotool mousemove " + HostPoint(300, 200) + " click 1");
    Pause(200);
    Sh("xdotool type Hallo");
    Sh("xdotool key alt+F4");
    EXPECT_EQ(p.Wait(5000), 0) << p.err();
    Sh(std::string("rm -rf ") + root);
}

}  // namespace
