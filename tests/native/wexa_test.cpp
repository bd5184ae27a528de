// The real editor on the desktop: opened on a file, typed into with a
// German layout, saved with F2, closed with Alt+F4; its frame, toolbar,
// menu bar and status strip where they must be; the question whether to
// save a changed text in a message box in the middle of the screen; two
// editors on one file.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "xsession.h"

#ifdef PM_TEST_HAVE_XRES
#include <X11/Xlib.h>
#include <X11/extensions/XRes.h>

#include <map>
#endif

namespace {

using xs::Sh;

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::string ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

class Wexa : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why = xs::MissingWexa(&wexa_);
        if (!why.empty()) GTEST_SKIP() << why;
        ASSERT_NE(folder_.path(), "");
        dir_ = folder_.path();
        file_ = dir_ + "/brief.txt";
        std::ofstream(file_, std::ios::binary) << "Erste Zeile\n";
    }
    // Starts wexa on the file (untitled when fUntitled) and waits for its
    // frame; returns its rectangle.
    std::unique_ptr<xs::Child> Start(xs::HostRect* frame, bool fUntitled = false) {
        std::vector<std::string> argv{wexa_};
        if (!fUntitled) argv.push_back(file_);
        auto c =
            std::make_unique<xs::Child>(argv, std::vector<std::string>{"PM_BACKEND=", "PM_ROOT=" + dir_ + "/root"});
        xs::HostRect only = xs::OnlyClient(200, 10000);
        if (only.window) *frame = only;
        Pause(800);
        return c;
    }
    xs::TempFolder folder_{"pmnative-wexa"};
    std::string wexa_, dir_, file_;
};

// A property of a host window as xprop prints it after " = " or "# "
// (empty when the window has none).
std::string Property(unsigned long window, const std::string& name) {
    std::string out = Sh("xprop -id " + std::to_string(window) + " " + name);
    size_t at = out.find(" = ");
    if (at == std::string::npos) at = out.find("# ");
    if (at == std::string::npos) return std::string();
    std::string v = out.substr(at + (out[at] == ' ' ? 3 : 2));
    while (!v.empty() && (v.back() == '\n' || v.back() == ' ')) v.pop_back();
    return v;
}

// The window manager's client windows from the bottom of the stack up.
std::vector<unsigned long> Stacking() {
    std::string out = Sh("xprop -root _NET_CLIENT_LIST_STACKING");
    std::vector<unsigned long> ids;
    for (size_t at = out.find("0x"); at != std::string::npos; at = out.find("0x", at + 2))
        ids.push_back(std::stoul(out.substr(at), nullptr, 16));
    return ids;
}

int StackPlace(unsigned long window) {
    std::vector<unsigned long> s = Stacking();
    for (size_t i = 0; i < s.size(); ++i)
        if (s[i] == window) return int(i);
    return -1;
}

std::string HexId(unsigned long window) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "0x%lx", window);
    return buf;
}

// Dark pixels (text, icons) in a band of host rows and columns.
int DarkPixels(const xs::Shot& s, int x0, int x1, int y0, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            uint32_t p = s.At(x, s.cy - 1 - y);
            if (((p >> 16) & 0xFF) < 0x60 && ((p >> 8) & 0xFF) < 0x60 && (p & 0xFF) < 0x60) ++n;
        }
    return n;
}

TEST_F(Wexa, TypedSavedAndClosedOnTheDesktop) {
    xs::HostRect f;
    auto w = Start(&f);
    ASSERT_GT(f.cx, 200) << "no frame of wexa appeared; " << w->err();
    xs::Shot shot;
    ASSERT_TRUE(xs::TakeShot(&shot));
    auto at = [&](int hx, int hy) { return shot.At(hx, shot.cy - 1 - hy); };
    constexpr uint32_t kGrey = 0xCCCCCC;
    // Title bar across the top (left of its centred text, right of the
    // system menu), the editing area white in the middle.
    EXPECT_EQ(at(f.x + 60, f.y + 12), 0x000080u);
    EXPECT_EQ(at(f.x + f.cx - 60, f.y + 12), 0x000080u);
    EXPECT_EQ(at(f.x + f.cx / 2, f.y + f.cy / 2), 0xFFFFFFu);
    // Toolbar below the title: grey with its icons on the left.
    EXPECT_EQ(at(f.x + f.cx - 40, f.y + 44), kGrey);
    EXPECT_GT(DarkPixels(shot, f.x + 4, f.x + 360, f.y + 30, f.y + 60), 100);
    // Menu bar below the toolbar: grey with its texts.
    EXPECT_EQ(at(f.x + f.cx - 40, f.y + 70), kGrey);
    EXPECT_GT(DarkPixels(shot, f.x + 4, f.x + 300, f.y + 62, f.y + 80), 40);
    // Status strip along the bottom: grey with its texts.
    EXPECT_EQ(at(f.x + f.cx - 40, f.y + f.cy - 12), kGrey);
    EXPECT_GT(DarkPixels(shot, f.x + 4, f.x + 250, f.y + f.cy - 22, f.y + f.cy - 4), 40);

    Sh("setxkbmap de");
    Sh("xdotool type 'Grüße, äöü € @{}~ '");
    Sh("xdotool key F2");
    Pause(800);
    Sh("setxkbmap us");
    EXPECT_EQ(ReadFile(file_), "Grüße, äöü € @{}~ Erste Zeile\n");
    Sh("xdotool key alt+F4");
    EXPECT_EQ(w->Wait(8000), 0) << w->err();
}

// SIGTERM and SIGHUP (a desktop logging out) end the editor at once
// without asking; the changed text is in the rescue file it names.
TEST_F(Wexa, EndingSignalsLeaveTheChangedTextInARescueFile) {
    for (int signo : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signo);
        std::ofstream(file_, std::ios::binary) << "Erste Zeile\n";
        Sh("rm -f " + file_ + ".sicherung");
        xs::HostRect f;
        auto w = Start(&f);
        ASSERT_GT(f.cx, 200) << "no frame of wexa appeared; " << w->err();
        Sh("xdotool type 'gerettet '");
        Pause(300);
        kill(w->pid(), signo);
        EXPECT_EQ(w->Wait(1000), 0) << w->err();
        EXPECT_EQ(ReadFile(file_ + ".sicherung"), "gerettet Erste Zeile\n");
        EXPECT_NE(w->err().find(file_ + ".sicherung"), std::string::npos) << w->err();
        EXPECT_EQ(ReadFile(file_), "Erste Zeile\n");
    }
}

TEST_F(Wexa, QuestionBeforeClosingIsCentredOnTheScreen) {
    xs::HostRect f;
    auto w = Start(&f);
    ASSERT_GT(f.cx, 200) << "no frame of wexa appeared; " << w->err();
    Sh("xdotool type 'ungespeichert '");
    Pause(300);
    Sh("xdotool key alt+F4");
    // A second window: the message box.
    xs::HostRect box = xs::OtherClient(f.window, 5000);
    ASSERT_GT(box.cx, 0) << "no message box";
    EXPECT_NEAR(box.x + box.cx / 2.0, 512, 1.0);
    EXPECT_NEAR(box.y + box.cy / 2.0, 384, 1.0);
    // "Nein": closes without saving; the file keeps its bytes.
    Pause(300);
    Sh("xdotool key n");
    EXPECT_EQ(w->Wait(8000), 0) << w->err();
    EXPECT_EQ(ReadFile(file_), "Erste Zeile\n");
}

// Dragged by its title bar, the error box stays where it is, as it has no
// MB_MOVEABLE, and the question before closing, which has it, moves.
TEST_F(Wexa, OnlyMovableMessageBoxesFollowTheirTitleBar) {
    std::string folder = dir_ + "/weg";
    Sh("mkdir -p " + folder);
    file_ = folder + "/brief.txt";
    std::ofstream(file_, std::ios::binary) << "Erste Zeile\n";
    xs::HostRect f;
    auto w = Start(&f);
    ASSERT_GT(f.cx, 200) << "no frame of wexa appeared; " << w->err();
    // The file's folder gone, a save cannot open the file.
    Sh("rm -rf " + folder);
    Sh("xdotool type 'neu '");
    Sh("xdotool key F2");
    struct Case {
        const char* what;
        bool fMoves;
        const char* answer;  // the key that ends the box
    } cases[] = {{"error box", false, "Return"}, {"question before closing", true, "n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.fMoves) Sh("xdotool key alt+F4");
        xs::HostRect box = xs::OtherClient(f.window, 5000);
        ASSERT_GT(box.cx, 0) << "no message box";
        Pause(300);
        // Inside the dialog border on the title bar, then 80 to the right and
        // 60 down.
        int x = box.x + box.cx / 2, y = box.y + 12;
        Sh("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " mousedown 1");
        Pause(200);
        Sh("xdotool mousemove " + std::to_string(x + 40) + " " + std::to_string(y + 30));
        Pause(200);
        Sh("xdotool mousemove " + std::to_string(x + 80) + " " + std::to_string(y + 60) + " mouseup 1");
        Pause(500);
        xs::HostRect now = xs::ClientNow(box.window);
        ASSERT_NE(now.window, 0u);
        EXPECT_EQ(now.x, box.x + (c.fMoves ? 80 : 0));
        EXPECT_EQ(now.y, box.y + (c.fMoves ? 60 : 0));
        Sh(std::string("xdotool key ") + c.answer);
        Pause(300);
    }
    EXPECT_EQ(w->Wait(8000), 0) << w->err();
}

// Two editors on one file: the second one saves first, and the first one's
// save then asks before it replaces that; "Nein" keeps the file, "Ja"
// writes the own text.
TEST_F(Wexa, TwoEditorsOnOneFileTheLaterSaveAsksFirst) {
    xs::HostRect a;
    auto wa = Start(&a);
    ASSERT_GT(a.cx, 200) << "no frame of wexa appeared; " << wa->err();
    auto wb = std::make_unique<xs::Child>(std::vector<std::string>{wexa_, file_},
                                          std::vector<std::string>{"PM_BACKEND=", "PM_ROOT=" + dir_ + "/root"});
    xs::HostRect b = xs::OtherClient(a.window, 10000);
    ASSERT_GT(b.cx, 200) << "no second frame; " << wb->err();
    Pause(800);
    // The second editor away from the first, so that both take clicks.
    Sh("xdotool windowmove " + std::to_string(b.window) + " " + std::to_string(a.x + a.cx / 2) + " " +
       std::to_string(a.y + a.cy / 2));
    Pause(500);
    b = xs::ClientNow(b.window);
    auto click = [](int hx, int hy) {
        Sh("xdotool mousemove " + std::to_string(hx) + " " + std::to_string(hy) + " click 1");
        Pause(300);
    };
    click(b.x + b.cx / 2, b.y + b.cy / 2);
    Sh("xdotool key ctrl+Home");
    Sh("xdotool type 'von B '");
    Sh("xdotool key F2");
    Pause(800);
    ASSERT_EQ(ReadFile(file_), "von B Erste Zeile\n");

    click(a.x + a.cx / 4, a.y + a.cy / 3);
    Sh("xdotool key ctrl+Home");
    Sh("xdotool type 'von A '");
    Sh("xdotool key F2");
    ASSERT_NE(xs::FindWindow("Sichern", 5000), 0u) << "no question before the file was replaced";
    Pause(300);
    Sh("xdotool key n");
    Pause(500);
    EXPECT_EQ(ReadFile(file_), "von B Erste Zeile\n");
    Sh("xdotool key F2");
    ASSERT_NE(xs::FindWindow("Sichern", 5000), 0u);
    Pause(300);
    Sh("xdotool key j");
    Pause(800);
    EXPECT_EQ(ReadFile(file_), "von A Erste Zeile\n");
    // Both texts are saved: both end without asking.
    Sh("xdotool key alt+F4");
    EXPECT_EQ(wa->Wait(8000), 0) << wa->err();
    click(b.x + b.cx / 2, b.y + b.cy / 2);
    Sh("xdotool key alt+F4");
    EXPECT_EQ(wb->Wait(8000), 0) << wb->err();
}

// The title bar shows the activation: lit while a context menu is open over
// the frame, unlit while another program has the keyboard, lit again when
// the user comes back; a dialog comes up in the middle of the screen.
TEST_F(Wexa, TitleBarFollowsTheKeyboardAndDialogsAreCentred) {
    xs::HostRect f;
    auto w = Start(&f);
    ASSERT_GT(f.cx, 200) << "no frame of wexa appeared; " << w->err();
    constexpr uint32_t kActive = 0x000080;
    auto titleColour = [&]() {
        xs::Shot shot;
        EXPECT_TRUE(xs::TakeShot(&shot));
        return shot.cx ? shot.At(f.x + 60, shot.cy - 1 - (f.y + 12)) : 0u;
    };
    auto at = [](int hx, int hy) { return std::to_string(hx) + " " + std::to_string(hy); };
    ASSERT_EQ(titleColour(), kActive);

    Sh("xdotool mousemove " + at(f.x + f.cx / 2, f.y + f.cy / 2) + " click 3");
    Pause(600);
    EXPECT_EQ(titleColour(), kActive) << "the context menu took the activation";
    Sh("xdotool key Escape");
    Pause(300);

    Sh("xdotool key alt+i");
    xs::HostRect dlg = xs::OtherClient(f.window, 5000);
    ASSERT_GT(dlg.cx, 0) << "no go-to-line dialog";
    Pause(500);
    dlg = xs::ClientNow(dlg.window);
    EXPECT_NEAR(dlg.x + dlg.cx / 2.0, 512, 1.0);
    EXPECT_NEAR(dlg.y + dlg.cy / 2.0, 384, 1.0);
    Sh("xdotool key Escape");
    Pause(300);

    // Another program below the editor takes the keyboard, then the user
    // clicks into the editor again and types.
    xs::Child other({xs::Bin("pmnative-probe"), "700", "40", "200", "150", "--title", "anderes"}, {"PM_BACKEND="});
    ASSERT_NE(other.WaitLine("ready", 10000), "") << other.err();
    ASSERT_NE(xs::FindWindow("anderes", 5000), 0u);
    Pause(300);
    Sh("xdotool mousemove " + at(800, 768 - 40 - 75) + " click 1");
    Pause(600);
    EXPECT_NE(titleColour(), kActive) << "the title bar stayed lit while another program had the keyboard";
    Sh("xdotool mousemove " + at(f.x + f.cx / 2, f.y + f.cy / 2) + " click 1");
    Pause(600);
    EXPECT_EQ(titleColour(), kActive);
    Sh("xdotool key ctrl+Home");
    Sh("xdotool type 'zurueck '");
    Sh("xdotool key F2");
    Pause(800);
    EXPECT_EQ(ReadFile(file_), "zurueck Erste Zeile\n");
    Sh("xdotool key alt+F4");
    EXPECT_EQ(w->Wait(8000), 0) << w->err();
}

// Alt+Tab of the window manager goes to another program: the editor saw
// only the Alt, yet that is no lone Alt that opens its menu bar and takes
// the keyboard back; back in the editor, the keys type into the text.
TEST_F(Wexa, AltTabToAnotherProgramLeavesTheMenuBarAlone) {
    xs::HostRect f;
    auto w = Start(&f);
    ASSERT_GT(f.cx, 200) << "no frame of wexa appeared; " << w->err();
    xs::Child other({xs::Bin("pmnative-probe"), "700", "40", "200", "150", "--title", "anderes"}, {"PM_BACKEND="});
    ASSERT_NE(other.WaitLine("ready", 10000), "") << other.err();
    ASSERT_NE(xs::FindWindow("anderes", 5000), 0u);
    Pause(300);
    Sh("timeout 5 xdotool windowactivate --sync " + std::to_string(f.window));
    Pause(600);
    Sh("xdotool keydown alt; sleep 0.1; xdotool key Tab; sleep 0.3; xdotool keyup alt");
    Pause(1000);
    EXPECT_EQ(Sh("xdotool getwindowfocus getwindowname"), "anderes\n") << "the keyboard did not stay with the other";
    Sh("timeout 5 xdotool windowactivate --sync " + std::to_string(f.window));
    Pause(600);
    Sh("xdotool key ctrl+Home");
    Sh("xdotool type 'wieder '");
    Sh("xdotool key F2");
    Pause(800);
    EXPECT_EQ(ReadFile(file_), "wieder Erste Zeile\n");
    Sh("xdotool key alt+F4");
    EXPECT_EQ(w->Wait(8000), 0) << w->err();
}

// A dialog closed by the window manager's Alt+F4: the window manager took
// the F4, and the editor gets the keyboard back while the Alt is still
// held, so it sees an Alt come down and go up; that is no lone Alt that
// opens its menu bar, and the keys typed next go into the text.
TEST_F(Wexa, ADialogClosedWithTheWindowManagersAltF4LeavesTheMenuBarAlone) {
    struct Case {
        const char* name;
        const char* open;  // keys that open the dialog
    } cases[] = {
        {"find and replace (modeless)", "alt+s"},
        {"go to line (modal)", "alt+i"},
    };
    xs::HostRect f;
    auto w = Start(&f);
    ASSERT_GT(f.cx, 200) << "no frame of wexa appeared; " << w->err();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = ReadFile(file_);
        Sh(std::string("xdotool key ") + c.open);
        xs::HostRect dlg = xs::OtherClient(f.window, 5000);
        ASSERT_GT(dlg.cx, 0) << "no dialog";
        Pause(500);
        Sh("xdotool key alt+F4");
        Pause(800);
        ASSERT_EQ(xs::OtherClient(f.window, 0).cx, 0) << "the dialog is still there";
        Sh("xdotool key ctrl+Home");
        Sh("xdotool type 'hallo '");
        Sh("xdotool key F2");
        Pause(800);
        EXPECT_EQ(ReadFile(file_), "hallo " + before);
    }
    // An Alt pressed and released alone here still opens the menu bar:
    // "~Datei", "~Sichern" saves what was typed before.
    const std::string before = ReadFile(file_);
    Sh("xdotool key ctrl+Home");
    Sh("xdotool type 'x'");
    Sh("xdotool key alt");
    Pause(300);
    Sh("xdotool key d");
    Pause(300);
    Sh("xdotool key s");
    Pause(800);
    EXPECT_EQ(ReadFile(file_), "x" + before);
    Sh("xdotool key alt+F4");
    EXPECT_EQ(w->Wait(8000), 0) << w->err();
}

// The screen's size changes while the editor runs (xrandr): a frame
// maximised before comes back where it was, dialogs are centred on the new
// screen, and the context menu still opens with "Kopieren" under the
// pointer, in a window that kept its place.
TEST_F(Wexa, ScreenSizeChangedWhileRunning) {
    if (Sh("command -v xrandr").empty()) GTEST_SKIP() << "no xrandr";
    xs::HostRect f;
    auto w = Start(&f);
    ASSERT_GT(f.cx, 200) << "no frame of wexa appeared; " << w->err();
    auto click = [](int x, int y) {
        Sh("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
        Pause(1000);
    };
    click(f.x + f.cx - 14, f.y + 14);
    EXPECT_NE(Property(f.window, "_NET_WM_STATE").find("MAXIMIZED_VERT"), std::string::npos);
    auto screen = [] { return Sh("xdpyinfo | grep dimensions"); };
    Sh("xrandr --newmode 800x600 40 800 840 968 1056 600 601 605 628 2>/dev/null;"
       " xrandr --addmode screen 800x600 2>/dev/null; xrandr --output screen --mode 800x600");
    ASSERT_NE(screen().find(" 800x600 "), std::string::npos) << screen();
    Pause(800);
    click(800 - 14, 14);
    xs::HostRect back = xs::ClientNow(f.window);
    EXPECT_EQ(back.x, f.x);
    EXPECT_EQ(back.y, f.y) << "restored elsewhere";
    EXPECT_EQ(back.cy, f.cy);
    Sh("xdotool key alt+i");
    xs::HostRect dlg = xs::OtherClient(f.window, 5000);
    EXPECT_GT(dlg.cx, 0) << "no go-to-line dialog";
    if (dlg.cx > 0) {
        Pause(500);
        dlg = xs::ClientNow(dlg.window);
        EXPECT_NEAR(dlg.x + dlg.cx / 2.0, 400, 1.0);
        EXPECT_NEAR(dlg.y + dlg.cy / 2.0, 300, 1.0);
        Sh("xdotool key Escape");
        Pause(500);
    }
    xs::HostRect now = xs::ClientNow(f.window);
    EXPECT_EQ(now.x, f.x);
    EXPECT_EQ(now.y, f.y);
    // "Kopieren" under the pointer: the menu's grey around it, not paper.
    int px = f.x + f.cx / 2, py = f.y + f.cy / 2;
    Sh("xdotool mousemove " + std::to_string(px) + " " + std::to_string(py) + " click 3");
    Pause(700);
    xs::Shot shot;
    EXPECT_TRUE(xs::TakeShot(&shot));
    for (int dy : {-8, 0, 8})
        EXPECT_EQ(shot.At(px - 50, shot.cy - 1 - (py + dy)), 0xCCCCCCu) << "no menu under the pointer " << dy;
    Sh("xdotool key Escape");
    Sh("xrandr --output screen --mode 1024x768");
    Pause(500);
    Sh("xdotool key alt+F4");
    EXPECT_EQ(w->Wait(8000), 0) << w->err();
}

TEST_F(Wexa, ClipboardBothWaysWithOtherPrograms) {
    xs::HostRect f;
    auto w = Start(&f);
    ASSERT_GT(f.cx, 200) << "no frame of wexa appeared; " << w->err();
    // Copied in wexa, pasted by another program.
    Sh("xdotool key ctrl+a ctrl+c");
    Pause(500);
    EXPECT_EQ(Sh("xclip -selection clipboard -o"), "Erste Zeile\n");
    // Copied by another program (with a character outside code page 850,
    // which a UTF-8 text keeps), pasted in wexa at the end, saved.
    Sh("printf 'Grüße – Ωmega' | xclip -selection clipboard -i >/dev/null 2>&1");
    Sh("xdotool key ctrl+End ctrl+v F2");
    Pause(800);
    EXPECT_EQ(ReadFile(file_), "Erste Zeile\nGrüße – Ωmega");
    // A megabyte arrives whole.
    std::string big;
    for (int i = 0; big.size() < (1u << 20); ++i) big += "Zeile " + std::to_string(i) + " mit Text\n";
    std::ofstream(dir_ + "/big.txt", std::ios::binary) << big;
    Sh("xclip -selection clipboard -i " + dir_ + "/big.txt >/dev/null 2>&1");
    // Opening "Bearbeiten" and the context menu only asks whether a text is
    // there; the paste after them fetches it.
    Sh("xdotool key alt+b");
    Pause(300);
    Sh("xdotool key Escape Escape shift+F10");
    Pause(300);
    Sh("xdotool key Escape");
    Pause(200);
    Sh("xdotool key ctrl+a ctrl+v F2");
    Pause(2000);
    EXPECT_EQ(ReadFile(file_).size(), big.size());
    EXPECT_TRUE(ReadFile(file_) == big);
    Sh("xdotool key alt+F4");
    EXPECT_EQ(w->Wait(8000), 0) << w->err();
}

// The desktop knows the editor by its title in UTF-8, an untitled one as
// "Wexa".
TEST_F(Wexa, TheDesktopShowsTheTitleInUtf8) {
    file_ = dir_ + "/Übung für Jörg.txt";
    std::ofstream(file_, std::ios::binary) << "Erste Zeile\n";
    xs::HostRect f;
    auto w = Start(&f);
    ASSERT_GT(f.cx, 200) << "no frame of wexa appeared; " << w->err();
    EXPECT_EQ(Property(f.window, "_NET_WM_NAME"), "\"Wexa  " + file_ + "\"");
    Sh("xdotool key alt+F4");
    EXPECT_EQ(w->Wait(8000), 0) << w->err();

    auto u = Start(&f, true);
    ASSERT_GT(f.cx, 200) << "no frame of wexa appeared; " << u->err();
    EXPECT_EQ(Property(f.window, "_NET_WM_NAME"), "\"Wexa\"");
    Sh("xdotool key alt+F4");
    EXPECT_EQ(u->Wait(8000), 0) << u->err();
}

// The modeless find dialog is transient for the editor, and a click into the
// text leaves it above the editor, where a click gives it the keyboard.
TEST_F(Wexa, FindDialogStaysAboveTheEditor) {
    xs::HostRect f;
    auto w = Start(&f);
    ASSERT_GT(f.cx, 200) << "no frame of wexa appeared; " << w->err();
    Sh("xdotool key alt+s");
    xs::HostRect dlg = xs::OtherClient(f.window, 5000);
    ASSERT_GT(dlg.cx, 0) << "no find dialog";
    Pause(500);
    EXPECT_EQ(Property(dlg.window, "WM_TRANSIENT_FOR"), HexId(f.window));
    auto at = [](int hx, int hy) { return std::to_string(hx) + " " + std::to_string(hy); };
    // Into the text, left of the dialog (which is centred on the screen).
    ASSERT_LT(f.x + 40, dlg.x);
    Sh("xdotool mousemove " + at(f.x + 40, f.y + 150) + " click 1");
    Pause(600);
    EXPECT_GT(StackPlace(dlg.window), StackPlace(f.window)) << "the editor covered the find dialog";
    Sh("xdotool type 'vorn '");
    Pause(300);
    // (The click put the cursor at the end of the text.) A click on the
    // dialog's face gives it the keyboard: Escape closes it, and the
    // editor, active again, saves with F2.
    Sh("xdotool mousemove " + at(dlg.x + dlg.cx - 6, dlg.y + dlg.cy - 6) + " click 1");
    Pause(600);
    Sh("xdotool key Escape");
    Pause(600);
    EXPECT_EQ(xs::ClientNow(dlg.window).window, 0u) << "Escape did not reach the find dialog";
    Sh("xdotool key F2");
    Pause(800);
    EXPECT_EQ(ReadFile(file_), "Erste Zeile\nvorn ") << "the typing did not go to the editor";
    Sh("xdotool key alt+F4");
    EXPECT_EQ(w->Wait(8000), 0) << w->err();
}

#ifdef PM_TEST_HAVE_XRES
// What the X server holds for the program that made `window`, by resource
// type ("WINDOW", "COLORMAP", …), counted on the program's connection.
std::map<std::string, unsigned> ServerResources(unsigned long window) {
    std::map<std::string, unsigned> counts;
    Display* d = XOpenDisplay(nullptr);
    if (!d) return counts;
    int cClients = 0;
    XResClient* clients = nullptr;
    if (XResQueryClients(d, &cClients, &clients)) {
        for (int i = 0; i < cClients; ++i) {
            if ((window & ~clients[i].resource_mask) != clients[i].resource_base) continue;
            int cTypes = 0;
            XResType* types = nullptr;
            if (XResQueryClientResources(d, clients[i].resource_base, &cTypes, &types)) {
                for (int t = 0; t < cTypes; ++t) {
                    char* name = XGetAtomName(d, types[t].resource_type);
                    if (name) counts[name] += types[t].count;
                    XFree(name);
                }
                XFree(types);
            }
        }
        XFree(clients);
    }
    XCloseDisplay(d);
    return counts;
}

// A day at the editor opens dialogs, message boxes and menus again and
// again, each a host window of its own: what the server holds for the
// program after the tenth time is what it held after the first.
TEST_F(Wexa, DialogsAndMenusOpenedAgainAndAgainLeaveNothingInTheXServer) {
    xs::HostRect f;
    auto w = Start(&f);
    ASSERT_GT(f.cx, 200) << "no frame of wexa appeared; " << w->err();
    auto round = [&] {
        Sh("xdotool key alt+s");
        EXPECT_GT(xs::OtherClient(f.window, 5000).cx, 0) << "no find dialog";
        Pause(300);
        Sh("xdotool key Escape");
        Pause(400);
        Sh("xdotool mousemove " + std::to_string(f.x + 100) + " " + std::to_string(f.y + 150) + " click 3");
        Pause(400);
        Sh("xdotool key Escape");
        Pause(400);
    };
    round();
    std::map<std::string, unsigned> before = ServerResources(f.window);
    ASSERT_GT(before["WINDOW"], 0u) << "the editor's connection was not found";
    for (int i = 0; i < 9; ++i) round();
    std::map<std::string, unsigned> after = ServerResources(f.window);
    for (const auto& [type, count] : after) EXPECT_LE(count, before[type]) << type;
    Sh("xdotool key alt+F4");
    EXPECT_EQ(w->Wait(8000), 0) << w->err();
}
#endif

TEST_F(Wexa, IdleEditorUsesNoCpu) {
    xs::HostRect f;
    auto w = Start(&f);
    ASSERT_GT(f.cx, 200) << "no frame of wexa appeared; " << w->err();
    Pause(1000);
    long before = xs::CpuTicks(w->pid());
    Pause(10000);
    long after = xs::CpuTicks(w->pid());
    ASSERT_GE(before, 0);
    // Under 1% of a core over ten seconds (its 200 ms timer included).
    EXPECT_LT(double(after - before) / double(sysconf(_SC_CLK_TCK)), 0.1) << after - before << " ticks";
}

// The window manager moves the frame (as a user dragging it would); at the
// next start the frame comes up where it was left, from the settings
// record written at the end.
TEST_F(Wexa, PlaceMovedByTheWindowManagerComesBackAtTheNextStart) {
    xs::HostRect f;
    auto w = Start(&f);
    ASSERT_GT(f.cx, 200) << "no frame of wexa appeared; " << w->err();
    int wantX = f.x > 200 ? f.x - 150 : f.x + 150, wantY = f.y > 150 ? f.y - 100 : f.y + 100;
    Sh("xdotool windowmove " + std::to_string(f.window) + " " + std::to_string(wantX) + " " + std::to_string(wantY));
    xs::HostRect moved;
    for (int i = 0; i < 100; ++i) {
        auto clients = xs::ClientWindows();
        if (clients.size() == 1 && (clients[0].x != f.x || clients[0].y != f.y)) {
            moved = clients[0];
            break;
        }
        Pause(50);
    }
    ASSERT_GT(moved.cx, 0) << "the window manager did not move the frame";
    EXPECT_NE(moved.x, f.x);
    Pause(500);
    Sh("xdotool key alt+F4");
    ASSERT_EQ(w->Wait(8000), 0) << w->err();

    xs::HostRect again;
    auto w2 = Start(&again);
    ASSERT_GT(again.cx, 200) << "no frame of wexa appeared; " << w2->err();
    EXPECT_EQ(again.x, moved.x);
    EXPECT_EQ(again.y, moved.y);
    EXPECT_EQ(again.cx, moved.cx);
    EXPECT_EQ(again.cy, moved.cy);
    Sh("xdotool key alt+F4");
    EXPECT_EQ(w2->Wait(8000), 0) << w2->err();
}

}  // namespace

// Files dragged onto the real editor by an XDND source (pmxdnd-drag, as a
// file manager drags them): a text file's text is shown and the title names
// it; several files open the first; folders, pictures and other URIs are
// refused while they move and the text stays.
namespace {

std::string Uri(const std::string& path) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out = "file://";
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            out += char(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string Quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

}  // namespace

TEST_F(Wexa, FilesDraggedFromAFileManagerAreAnsweredAndOpened) {
    std::string blank = dir_ + "/mit Blank 100% fertig.txt";
    std::string umlaut = dir_ + "/Grüße für Jörg.txt";
    std::string first = dir_ + "/erste.txt", second = dir_ + "/zweite.txt";
    std::string png = dir_ + "/bild.png", folder = dir_ + "/Ordner";
    std::ofstream(blank, std::ios::binary) << "Text mit Blanks";
    std::ofstream(umlaut, std::ios::binary) << "Grüße aus dem Süden";
    std::ofstream(first, std::ios::binary) << "die erste Datei";
    std::ofstream(second, std::ios::binary) << "die zweite Datei";
    std::ofstream(png, std::ios::binary) << std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\1\0\0\0\1\x08\x02\0\0\0",
                                                        29);
    Sh("mkdir " + Quote(folder));
    xs::HostRect f;
    auto w = Start(&f);
    ASSERT_GT(f.cx, 200) << "no frame of wexa appeared; " << w->err();
    const std::string drag = xs::Bin("pmxdnd-drag");
    const std::string at = " " + std::to_string(f.x + f.cx / 2) + " " + std::to_string(f.y + f.cy / 2) + " ";
    struct Case {
        const char* what;
        std::string args;  // options and URIs
        std::string status;  // the answer to each position
        std::string finished;  // the answer to the drop, "" without a drop
        std::string shown;  // the file whose text is shown afterwards
    } cases[] = {
        {"blanks and a percent sign, copied", "--action copy" + at + Quote(Uri(blank)),
         "status accept=1 action=XdndActionCopy", "finished accepted=1 action=XdndActionCopy", blank},
        // The source is told a copy whatever was asked: nothing may delete the file just opened.
        {"moved", "--action move" + at + Quote(Uri(first)), "status accept=1 action=XdndActionMove",
         "finished accepted=1 action=XdndActionCopy", first},
        {"umlauts", "--action copy" + at + Quote(Uri(umlaut)), "status accept=1 action=XdndActionCopy",
         "finished accepted=1 action=XdndActionCopy", umlaut},
        {"the target's choice is a move", "--action ask" + at + Quote(Uri(blank)),
         "status accept=1 action=XdndActionMove", "finished accepted=1 action=XdndActionCopy", blank},
        {"linked", "--action link" + at + Quote(Uri(first)), "status accept=1 action=XdndActionLink",
         "finished accepted=1 action=XdndActionCopy", first},
        {"several files open the first", "--action copy" + at + Quote(Uri(second)) + " " + Quote(Uri(first)),
         "status accept=1 action=XdndActionCopy", "finished accepted=1 action=XdndActionCopy", second},
        {"a folder", "--action copy" + at + Quote(Uri(folder)), "status accept=0 action=none",
         "finished accepted=0 action=none", second},
        {"a picture", "--action copy" + at + Quote(Uri(png)), "status accept=0 action=none",
         "finished accepted=0 action=none", second},
        {"another scheme", "--action copy" + at + "http://example.org/brief.txt", "status accept=0 action=none",
         "finished accepted=0 action=none", second},
        {"taken away again", "--action copy --no-drop" + at + Quote(Uri(blank)),
         "status accept=1 action=XdndActionCopy", "", second},
    };
    for (const Case& c : cases) {
        int status = -1;
        std::string out = Sh(drag + " " + c.args, &status);
        EXPECT_EQ(status, 0) << c.what << "\n" << out;
        std::istringstream lines(out);
        std::string line;
        std::getline(lines, line);
        EXPECT_EQ(line.rfind("target 0x", 0), 0u) << c.what << ": " << out;
        EXPECT_NE(line.find(" proxy 0x"), std::string::npos) << c.what << ": drops go through the proxy; " << out;
        for (int i = 0; i < 3; ++i) {
            std::getline(lines, line);
            EXPECT_EQ(line, c.status) << c.what << " position " << i;
        }
        std::getline(lines, line);
        if (!c.finished.empty()) {
            EXPECT_EQ(line, c.finished) << c.what;
        }
        Pause(600);
        // The text shown is the file's: selected and copied from the editor.
        Sh("xclip -selection clipboard -i /dev/null >/dev/null 2>&1");
        Sh("xdotool key ctrl+a ctrl+c");
        Pause(500);
        EXPECT_EQ(Sh("xclip -selection clipboard -o"), ReadFile(c.shown)) << c.what;
        // The title as the window manager reads it (UTF-8).
        std::string title = Sh("xprop -id " + std::to_string(f.window) + " -notype _NET_WM_NAME");
        EXPECT_EQ(title, "_NET_WM_NAME = \"Wexa  " + c.shown + "\"\n") << c.what;
        Sh("xdotool key Right");  // the selection ends before the next drag
    }
    // The text was never changed: the editor closes without a question.
    Sh("xdotool key alt+F4");
    EXPECT_EQ(w->Wait(8000), 0) << w->err();
    EXPECT_EQ(ReadFile(blank), "Text mit Blanks");
}

namespace {

// The window manager sizing the editor step after step, as a user dragging
// its corner does: right after each step the window shows a picture (the
// old one or the new one), never an unpainted black area, and soon after
// the new one fills the new size.
TEST_F(Wexa, SizingByTheWindowManagerNeverShowsAnUnpaintedWindow) {
    std::string text;
    for (int i = 0; i < 400; ++i) text += "Zeile " + std::to_string(i) + " mit etwas Text, der umbrochen wird.\n";
    std::ofstream(file_, std::ios::binary) << text;
    xs::HostRect f;
    auto w = Start(&f);
    ASSERT_GT(f.cx, 200) << "no frame of wexa appeared; " << w->err();
    // Word wrap on (Einstellungen, Zeilenumbruch).
    Sh("xdotool key alt+e");
    Pause(300);
    Sh("xdotool key z");
    Pause(500);
    auto black = [](const xs::Shot& s, int x0, int y0, int cx, int cy) {
        int n = 0;
        for (int y = y0; y < y0 + cy; ++y)
            for (int x = x0; x < x0 + cx; ++x) n += s.At(x, s.cy - 1 - y) == 0;
        return n;
    };
    for (int i = 1; i <= 12; ++i) {
        SCOPED_TRACE(i);
        int cx = f.cx + 20 * i, cy = f.cy + 12 * i;
        Sh("xdotool windowsize " + std::to_string(f.window) + " " + std::to_string(cx) + " " + std::to_string(cy));
        Pause(150);
        xs::Shot shot;
        ASSERT_TRUE(xs::TakeShot(&shot));
        // The text area of the old size: white paper with its text.
        EXPECT_LT(black(shot, f.x + 20, f.y + 100, f.cx - 60, f.cy - 160), (f.cx - 60) * (f.cy - 160) / 4);
    }
    Pause(600);
    xs::Shot shot;
    ASSERT_TRUE(xs::TakeShot(&shot));
    int cx = f.cx + 240, cy = f.cy + 144;
    // The new picture over the whole new size: paper below the old bottom
    // edge and the status strip's grey at the new one.
    EXPECT_EQ(shot.At(f.x + cx / 2, shot.cy - 1 - (f.y + f.cy + 30)), 0xFFFFFFu);
    EXPECT_EQ(shot.At(f.x + cx - 40, shot.cy - 1 - (f.y + cy - 12)), 0xCCCCCCu);
    Sh("xdotool key alt+F4");
    EXPECT_EQ(w->Wait(8000), 0) << w->err();
}

}  // namespace

namespace {

std::string Prop(unsigned long window, const std::string& names) {
    return Sh("xprop -id " + std::to_string(window) + " " + names);
}

// The frame's own minimise and maximise buttons (right in its title bar)
// iconify and maximise the host window through the window manager; the
// task bar's activation brings it back with its title and picture. The
// modeless find dialog is open meanwhile: it leaves the screen with the
// editor and comes back with it, and the two coming back together must
// not keep the editor from painting its title bar, toolbar and menu bar.
TEST_F(Wexa, MinimiseAndMaximiseGoThroughTheWindowManager) {
    xs::HostRect f;
    auto w = Start(&f);
    ASSERT_GT(f.cx, 200) << "no frame of wexa appeared; " << w->err();
    auto click = [](int x, int y) {
        Sh("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
        Pause(800);
    };
    const int yButtons = f.y + 14, xMin = f.x + f.cx - 34, xMax = f.x + f.cx - 14;
    EXPECT_NE(Prop(f.window, "WM_STATE").find("Normal"), std::string::npos);
    // The title, the toolbar's icons and the menu bar's items: dark pixels
    // in bands of the frame's top rows (host rows below its upper edge).
    struct Band {
        const char* what;
        int y0, y1;
    };
    const Band bands[] = {{"title bar", 6, 22}, {"toolbar", 28, 58}, {"menu bar", 62, 80}};
    auto checkTop = [&](const char* when) {
        xs::Shot s;
        ASSERT_TRUE(xs::TakeShot(&s));
        for (const Band& b : bands)
            EXPECT_GT(DarkPixels(s, f.x + 8, f.x + f.cx - 60, f.y + b.y0, f.y + b.y1), 20)
                << "the " << b.what << " " << when << " is not painted";
    };
    checkTop("before minimising");

    Sh("xdotool key alt+s");
    unsigned long find = xs::FindWindow("Text suchen und ersetzen", 3000);
    ASSERT_NE(find, 0ul) << "no find dialog; " << w->err();
    Pause(500);
    EXPECT_NE(Prop(find, "WM_STATE").find("Normal"), std::string::npos);

    click(xMin, yButtons);
    std::string state = Prop(f.window, "WM_STATE _NET_WM_STATE _NET_WM_NAME");
    EXPECT_NE(state.find("Iconic"), std::string::npos) << state;
    EXPECT_NE(state.find("_NET_WM_STATE_HIDDEN"), std::string::npos) << state;
    EXPECT_NE(state.find("_NET_WM_NAME(UTF8_STRING) = \"Wexa\""), std::string::npos)
        << "the minimised title; " << state;
    EXPECT_EQ(Sh("xwininfo -id " + std::to_string(find)).find("IsViewable"), std::string::npos)
        << "the find dialog stayed on the screen";

    // The task bar restores it: the title of the file again, its picture,
    // and the find dialog back beside it.
    Sh("xdotool windowactivate " + std::to_string(f.window));
    Pause(1000);
    state = Prop(f.window, "WM_STATE _NET_WM_NAME");
    EXPECT_NE(state.find("Normal"), std::string::npos) << state;
    EXPECT_NE(state.find("brief.txt"), std::string::npos) << state;
    EXPECT_NE(Sh("xwininfo -id " + std::to_string(find)).find("IsViewable"), std::string::npos)
        << "the find dialog did not come back";
    checkTop("after restoring");
    for (const xs::HostRect& r : xs::ClientWindows()) {
        if (r.window == f.window) {
            EXPECT_EQ(r.cx, f.cx) << "restored to another size";
        }
    }
    // The dialog closed, the editor is the active window again: its title
    // bar shows so (the program still answers the keyboard).
    Sh("timeout 5 xdotool windowactivate --sync " + std::to_string(find) + "; xdotool key Escape");
    Pause(800);
    xs::Shot shot;
    ASSERT_TRUE(xs::TakeShot(&shot));
    EXPECT_EQ(shot.At(f.x + 60, shot.cy - 1 - (f.y + 12)), 0x000080u) << "no active title bar after restoring";

    // Maximised by its button, restored by the same place's button.
    Sh("xdotool windowactivate " + std::to_string(f.window));
    Pause(300);
    click(xMax, yButtons);
    state = Prop(f.window, "_NET_WM_STATE");
    EXPECT_NE(state.find("_NET_WM_STATE_MAXIMIZED_VERT"), std::string::npos) << state;
    EXPECT_NE(state.find("_NET_WM_STATE_MAXIMIZED_HORZ"), std::string::npos) << state;
    xs::HostRect big = xs::ClientNow(f.window);
    EXPECT_GE(big.cx, 1024);
    EXPECT_GE(big.cy, 760);
    ASSERT_TRUE(xs::TakeShot(&shot));
    EXPECT_EQ(shot.At(60, shot.cy - 1 - 12), 0x000080u) << "the title bar along the top of the screen";
    click(big.x + big.cx - 14, big.y + 14);
    state = Prop(f.window, "_NET_WM_STATE");
    EXPECT_EQ(state.find("MAXIMIZED"), std::string::npos) << state;
    for (const xs::HostRect& r : xs::ClientWindows())
        if (r.window == f.window) {
            EXPECT_EQ(r.x, f.x);
            EXPECT_EQ(r.cx, f.cx);
            EXPECT_EQ(r.cy, f.cy);
        }
    Sh("xdotool key alt+F4");
    EXPECT_EQ(w->Wait(8000), 0) << w->err();
}

// The host's selection: a middle click pastes what another program
// selected, and a word selected with the mouse is what other programs read.
TEST_F(Wexa, PrimarySelectionBothWays) {
    xs::HostRect f;
    auto w = Start(&f);
    ASSERT_GT(f.cx, 200) << "no frame of wexa appeared; " << w->err();
    Sh("printf 'Mitte ' | xclip -selection primary -i >/dev/null 2>&1");
    Sh("printf 'Ablage' | xclip -selection clipboard -i >/dev/null 2>&1");
    Pause(200);
    // Left of the first character of the first row.
    std::string start = std::to_string(f.x + 6) + " " + std::to_string(f.y + 90);
    Sh("xdotool mousemove " + start + " click 2");
    Pause(400);
    Sh("xdotool key F2");
    Pause(800);
    EXPECT_EQ(ReadFile(file_), "Mitte Erste Zeile\n");
    // A double click on "Erste" selects it.
    Pause(600);
    std::string word = std::to_string(f.x + 6 + 9 * 8) + " " + std::to_string(f.y + 90);
    Sh("xdotool mousemove " + word + " click --repeat 2 --delay 80 1");
    Pause(600);
    EXPECT_EQ(Sh("xclip -o -selection primary"), "Erste");
    EXPECT_EQ(Sh("xclip -o -selection clipboard"), "Ablage") << "the clipboard stays as it was";
    Sh("xdotool key alt+F4");
    EXPECT_EQ(w->Wait(8000), 0) << w->err();
}

// The host's selections with wexa as their owner, each in a run of its
// own: the selection of the moment (PRIMARY: what is selected, read as it
// is when read) and the clipboard (CLIPBOARD: what was copied, as it was
// then). The text is 17 MB of code page 850 (20 MB as UTF-8: more than
// the largest request the test's server takes, 16 MB, so it must go out
// in pieces).
// - A line selected with the mouse (and copied) is read in each format a
//   reader may ask for.
// - The whole text (and changes of the selection after it) is what other
//   programs read, byte for byte.
// - wexa pastes its own (the clipboard's 17 MB) and still runs.
// - Another program takes the selection: wexa gives its own up and pastes
//   that program's text, through its menu for the clipboard (so
//   "Einfügen" is enabled for it), with the middle button for PRIMARY.
struct OwnedSelection {
    const char* name;  // xclip's name of it
    const char* copy;  // keys after a selection that put it there ("": none)
    struct Step {
        std::vector<const char*> keys;  // xdotool key groups, a pause after each
        bool fOthers;  // the whole text for the others (else all but its last line)
    };
    std::vector<Step> steps;
    std::vector<const char*> ownPaste;  // keys pasting wexa's own (all but the last line)
    const char* pasteOthers;  // xdotool commands after a click on the first row
};

class WexaSelection : public Wexa, public ::testing::WithParamInterface<OwnedSelection> {};

TEST_P(WexaSelection, OfMegabytesReadByOthersAndItsLoss) {
    const OwnedSelection& sel = GetParam();
    const std::string name = sel.name;
    std::string cp850, utf8, lastLine, lastCp850;
    const std::string first = "Zeile 0: Grüße, Äpfel, Öl, Übermaß";
    for (int i = 0; cp850.size() < 17u << 20; ++i) {
        std::string n = std::to_string(i);
        lastLine = "Zeile " + n + ": Grüße, Äpfel, Öl, Übermaß\r\n";
        lastCp850 = std::string("Zeile ")
                        .append(n)
                        .append(": Gr\x81\xe1")
                        .append("e, \x8epfel, \x99l, \x9a")
                        .append("berma\xe1\r\n");
        cp850 += lastCp850;
        utf8 += lastLine;
    }
    std::ofstream(file_, std::ios::binary) << cp850;
    xs::HostRect f;
    auto w = Start(&f);
    ASSERT_GT(f.cx, 200) << "no frame of wexa appeared; " << w->err();
    auto keys = [](const std::vector<const char*>& groups) {
        for (const char* k : groups) {
            Sh(std::string("xdotool key ") + k);
            Pause(400);
        }
    };
    const std::string read = "timeout 10 xclip -o -selection " + name;
    // Dragged from the first row's start to past its end; again until the
    // text is in (a big file takes a moment to load under the sanitizers).
    std::string y = std::to_string(f.y + 90);
    std::string dragged;
    for (int i = 0; i < 40 && dragged != first; ++i) {
        Pause(500);
        Sh("xdotool mousemove " + std::to_string(f.x + 6) + " " + y + " mousedown 1");
        for (int x = f.x + 40; x < f.x + f.cx - 60; x += 40) Sh("xdotool mousemove " + std::to_string(x) + " " + y);
        Sh("xdotool mouseup 1");
        Pause(300);
        if (*sel.copy) keys({sel.copy});
        dragged = Sh(read + " 2>/dev/null");
    }
    EXPECT_EQ(dragged, first);
    // The formats a reader may ask for: the list of them, UTF-8 under its
    // names, Latin-1 for the old STRING.
    struct Target {
        const char* target;
        std::string text;
    } targets[] = {
        {"UTF8_STRING", first},
        {"text/plain;charset=utf-8", first},
        {"TEXT", first},
        {"STRING",
         "Zeile 0: Gr\xfc\xdf"
         "e, \xc4pfel, \xd6l, \xdc"
         "berma\xdf"},
    };
    for (const Target& t : targets) EXPECT_EQ(Sh(read + " -t '" + t.target + "'"), t.text) << t.target;
    std::string offered = Sh(read + " -t TARGETS");
    for (const char* target : {"TARGETS", "TIMESTAMP", "UTF8_STRING", "STRING", "TEXT", "text/plain;charset=utf-8"})
        EXPECT_NE(offered.find(std::string(target) + "\n"), std::string::npos) << target << " not in\n" << offered;
    std::string out = dir_ + "/out.txt";
    const std::string butLast = utf8.substr(0, utf8.size() - lastLine.size());
    for (const OwnedSelection::Step& step : sel.steps) {
        SCOPED_TRACE(step.keys.front());
        keys(step.keys);
        int status = -1;
        Sh("timeout 60 xclip -o -selection " + name + " > " + out, &status);
        EXPECT_EQ(status, 0);
        std::string got = ReadFile(out);
        const std::string& want = step.fOthers ? utf8 : butLast;
        EXPECT_EQ(got.size(), want.size());
        EXPECT_TRUE(got == want);
    }
    // Saves with F2 and waits until the file has `size` bytes (a big
    // paste and save take a while under the sanitizers).
    auto saved = [&](size_t size) {
        Sh("xdotool key F2");
        std::string bytes;
        for (int i = 0; i < 60 && bytes.size() != size; ++i) {
            Pause(500);
            bytes = ReadFile(file_);
        }
        return bytes;
    };
    // wexa's own paste of it, at the end.
    std::string expected = cp850;
    if (!sel.ownPaste.empty()) {
        keys(sel.ownPaste);
        expected += cp850.substr(0, cp850.size() - lastCp850.size());
        std::string got = saved(expected.size());
        EXPECT_EQ(got.size(), expected.size());
        EXPECT_TRUE(got == expected);
    }
    // Another program takes it: wexa gives its own up and pastes that
    // program's text (on the first row of the view: the click collapses
    // wexa's selection), which stays that program's.
    Sh("printf 'anders ' | xclip -selection " + name + " -i >/dev/null 2>&1");
    Pause(300);
    Sh("xdotool mousemove " + std::to_string(f.x + 6) + " " + y + " " + sel.pasteOthers);
    Pause(800);
    EXPECT_EQ(Sh(read), "anders ");
    std::string after = saved(expected.size() + 7);
    size_t at = after.find("anders ");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(after.size(), expected.size() + 7);
    EXPECT_TRUE(after.substr(0, at) + after.substr(at + 7) == expected);
    Sh("xdotool key alt+F4");
    EXPECT_EQ(w->Wait(8000), 0) << w->err();
}

INSTANTIATE_TEST_SUITE_P(
    Selections, WexaSelection,
    ::testing::Values(
        // Selecting is enough; a read gives the selection as it is then.
        OwnedSelection{
            "primary", "", {{{"ctrl+a"}, true}, {{"shift+Up"}, false}, {{"shift+Down"}, true}}, {}, "click 2"},
        // Copied with the keys and with the menu; a changed selection
        // leaves the copy as it was.
        OwnedSelection{"clipboard",
                       "ctrl+Insert",
                       {{{"ctrl+a ctrl+Insert"}, true}, {{"shift+Up", "alt+b", "k"}, false}, {{"shift+Down"}, false}},
                       {"ctrl+End", "shift+Insert"},
                       "click 1 key alt+b sleep 0.4 key e"}),
    [](const ::testing::TestParamInfo<OwnedSelection>& i) { return std::string(i.param.name); });

}  // namespace

#ifdef PM_TEST_HAVE_XFIXES
// After the test framework, whose names Xlib's macros would hit.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

namespace {

// The pointer the X server shows now, as size, hot spot and pixels.
std::string ShownPointer() {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return "";
    XFixesCursorImage* img = XFixesGetCursorImage(d);
    std::string out;
    if (img) {
        out = std::to_string(img->width) + "x" + std::to_string(img->height) + "@" + std::to_string(img->xhot) + "," +
              std::to_string(img->yhot) + ":";
        for (size_t i = 0; i < size_t(img->width) * img->height; ++i)
            out += std::to_string(img->pixels[i] & 0xFFFFFFFF) + ",";
        XFree(img);
    }
    XCloseDisplay(d);
    return out;
}

// Over the sizing border and its corners the pointer is a sizing pointer:
// one for each way of sizing, none of them the arrow of the title bar or
// the text pointer of the editing area; the same edge gives the same one.
TEST_F(Wexa, SizingBorderShowsSizingPointers) {
    xs::HostRect f;
    auto w = Start(&f);
    ASSERT_GT(f.cx, 200) << "no frame of wexa appeared; " << w->err();
    auto at = [](int x, int y) {
        Sh("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y));
        Pause(250);
        Sh("xdotool mousemove_relative 0 0");
        Pause(150);
        return ShownPointer();
    };
    const int right = f.x + f.cx - 1, bottom = f.y + f.cy - 1;
    std::string arrow = at(f.x + 100, f.y + 12);
    std::string text = at(f.x + f.cx / 2, f.y + f.cy / 2);
    std::string we = at(f.x + 1, f.y + f.cy / 2), ns = at(f.x + f.cx / 2, bottom - 1);
    std::string nwse = at(right - 1, bottom - 1), nesw = at(f.x + 1, bottom - 1);
    ASSERT_FALSE(arrow.empty());
    const std::string* sizing[] = {&we, &ns, &nwse, &nesw};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NE(*sizing[i], arrow) << i;
        EXPECT_NE(*sizing[i], text) << i;
        for (size_t j = i + 1; j < 4; ++j) EXPECT_NE(*sizing[i], *sizing[j]) << i << " " << j;
    }
    EXPECT_EQ(at(right - 1, f.y + f.cy / 2), we) << "the right edge sizes as the left one";
    EXPECT_EQ(at(f.x + f.cx / 2, f.y + 1), ns) << "the top edge sizes as the bottom one";
    EXPECT_EQ(at(f.x + 1, f.y + 1), nwse) << "the upper-left corner sizes as the lower-right one";
    EXPECT_EQ(at(f.x + 100, f.y + 12), arrow) << "the title bar shows the arrow again";
    Sh("xdotool key alt+F4");
    EXPECT_EQ(w->Wait(8000), 0) << w->err();
}

}  // namespace
#endif
