// Input through the scripted run: keys and chords as WM_CHAR with their
// flags, the accelerator hook, mouse clicks and double clicks with their
// window coordinates, capture, the pointer and the alarm.
#include "core.h"
#include "recorder.h"
#include "testing.h"

using namespace coretest;

namespace {

class Input : public CoreTest {
protected:
    std::string err;
    int Run(const std::string& steps) { return pm::test::RunScript(hab, steps, &err); }
};

struct KeyCase {
    const char* step;
    USHORT fsSet;  // flags that must be there
    USHORT fsClear;  // flags that must not
    USHORT usch;
    USHORT usvk;
};

// The first WM_CHAR without KC_KEYUP that is not a modifier key of its own.
const Rec* FirstPress() {
    for (const auto& r : Records()) {
        USHORT fs = SHORT1FROMMP((MPARAM)r.mp1);
        USHORT vk = SHORT2FROMMP((MPARAM)r.mp2);
        if (r.msg != WM_CHAR || (fs & KC_KEYUP)) continue;
        if ((fs & KC_VIRTUALKEY) && (vk == VK_SHIFT || vk == VK_CTRL || vk == VK_ALT)) continue;
        return &r;
    }
    return nullptr;
}

TEST_F(Input, KeysArriveAsWmCharWithTheirFlags) {
    HWND a = Make("a", HWND_DESKTOP, 0, 0, 100, 100);
    ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, a));
    RecordOnly({WM_CHAR});
    const KeyCase cases[] = {
        {"key F2", KC_VIRTUALKEY | KC_SCANCODE, KC_CHAR | KC_SHIFT, 0, VK_F2},
        {"key Tab", KC_VIRTUALKEY | KC_CHAR, KC_SHIFT, 9, VK_TAB},
        {"key shift+Tab", KC_VIRTUALKEY | KC_SHIFT, 0, 9, VK_BACKTAB},
        {"key Enter", KC_VIRTUALKEY | KC_CHAR, 0, '\r', VK_NEWLINE},
        {"key Escape", KC_VIRTUALKEY | KC_CHAR, 0, 0x1b, VK_ESC},
        {"key Backspace", KC_VIRTUALKEY | KC_CHAR, 0, 8, VK_BACKSPACE},
        {"key Space", KC_VIRTUALKEY | KC_CHAR, 0, ' ', VK_SPACE},
        {"key Delete", KC_VIRTUALKEY, KC_CHAR, 0, VK_DELETE},
        {"key shift+ctrl+End", KC_VIRTUALKEY | KC_SHIFT | KC_CTRL, KC_ALT | KC_CHAR, 0, VK_END},
        {"key alt+F4", KC_VIRTUALKEY | KC_ALT, KC_CTRL, 0, VK_F4},
        {"key ctrl+s", KC_CHAR | KC_CTRL | KC_SCANCODE, KC_VIRTUALKEY | KC_SHIFT, 's', 0},
        {"key shift+alt+s", KC_CHAR | KC_ALT | KC_SHIFT, KC_VIRTUALKEY, 'S', 0},
        {"key x", KC_CHAR, KC_VIRTUALKEY | KC_CTRL, 'x', 0},
        {"key shift+x", KC_CHAR | KC_SHIFT, KC_VIRTUALKEY, 'X', 0},
        {"key 7", KC_CHAR, KC_VIRTUALKEY, '7', 0},
    };
    for (const auto& c : cases) {
        Clear();
        ASSERT_EQ(Run(std::string(c.step) + "\n"), 0) << err;
        const Rec* r = FirstPress();
        ASSERT_NE(r, nullptr) << c.step;
        USHORT fs = SHORT1FROMMP((MPARAM)r->mp1);
        EXPECT_EQ(fs & c.fsSet, c.fsSet) << c.step << " fs=" << std::hex << fs;
        EXPECT_EQ(fs & c.fsClear, 0) << c.step << " fs=" << std::hex << fs;
        EXPECT_EQ(SHORT1FROMMP((MPARAM)r->mp2), c.usch) << c.step;
        EXPECT_EQ(SHORT2FROMMP((MPARAM)r->mp2), c.usvk) << c.step;
        EXPECT_EQ(r->window, "a") << c.step;
    }
}

TEST_F(Input, AltAloneIsALoneKeyButNotInAChord) {
    HWND a = Make("a", HWND_DESKTOP, 0, 0, 100, 100);
    ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, a));
    RecordOnly({WM_CHAR});
    struct Case {
        const char* steps;
        bool lone;
    };
    const Case cases[] = {{"key Alt\n", true}, {"key alt+F4\n", false}, {"key alt+x\n", false}};
    for (const auto& c : cases) {
        Clear();
        ASSERT_EQ(Run(c.steps), 0) << err;
        ASSERT_FALSE(Records().empty());
        const Rec& last = Records().back();
        USHORT fs = SHORT1FROMMP((MPARAM)last.mp1);
        EXPECT_EQ(SHORT2FROMMP((MPARAM)last.mp2), VK_ALT) << c.steps;
        EXPECT_TRUE(fs & KC_KEYUP) << c.steps;
        EXPECT_EQ((fs & KC_LONEKEY) != 0, c.lone) << c.steps;
    }
}

// A frame-like parent that turns Ctrl+S into WM_COMMAND 1004 when asked to
// translate a key.
MRESULT EXPENTRY AccelParent(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Note(hwnd, msg, mp1, mp2);
    if (msg == WM_TRANSLATEACCEL) {
        QMSG* q = static_cast<QMSG*>(mp1);
        USHORT fs = SHORT1FROMMP(q->mp1);
        if ((fs & KC_CHAR) && (fs & KC_CTRL) && !(fs & KC_KEYUP) && SHORT1FROMMP(q->mp2) == 's') {
            q->hwnd = hwnd;
            q->msg = WM_COMMAND;
            q->mp1 = MPFROMSHORT(1004);
            q->mp2 = MPFROM2SHORT(CMDSRC_ACCELERATOR, FALSE);
            return (MRESULT)TRUE;
        }
        return (MRESULT)FALSE;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

TEST_F(Input, TheAcceleratorHookSeesKeysFirstAndMayTurnThemIntoCommands) {
    WinRegisterClass(hab, "Accel", AccelParent, 0, 0);
    HWND frame =
        WinCreateWindow(HWND_DESKTOP, "Accel", "", WS_VISIBLE, 0, 0, 100, 100, 0, HWND_TOP, 0, nullptr, nullptr);
    Name(frame, "frame");
    HWND client = Make("client", frame, 0, 0, 50, 50);
    HWND edit = Make("edit", client, 0, 0, 10, 10, WS_VISIBLE, client);
    ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, edit));
    RecordOnly({WM_TRANSLATEACCEL, WM_COMMAND, WM_CHAR});
    Clear();
    ASSERT_EQ(Run("key ctrl+s\n"), 0) << err;
    // The key passes up from the focus window to the frame, which makes it a
    // command; the control never sees the key press.
    std::vector<Rec> presses;
    for (const auto& r : Records())
        if (r.msg == WM_COMMAND || (r.msg == WM_CHAR && !(SHORT1FROMMP((MPARAM)r.mp1) & KC_KEYUP) &&
                                    !(SHORT1FROMMP((MPARAM)r.mp1) & KC_VIRTUALKEY)))
            presses.push_back(r);
    ASSERT_EQ(presses.size(), 1u);
    EXPECT_EQ(presses[0].window, "frame");
    EXPECT_EQ(presses[0].msg, ULONG(WM_COMMAND));
    EXPECT_EQ(presses[0].mp1, 1004u);
    // A key the table does not know goes to the control, and from there to
    // its owner.
    Clear();
    ASSERT_EQ(Run("type q\n"), 0) << err;
    const std::vector<Expect> want = {
        {"edit", WM_TRANSLATEACCEL, kSent},        {"client", WM_TRANSLATEACCEL, kSent},
        {"frame", WM_TRANSLATEACCEL, kSent},       {"edit", WM_CHAR, kMp2, 0, 'q'},
        {"client", WM_CHAR, kSent | kMp2, 0, 'q'}, {"frame", WM_CHAR, kSent | kMp2, 0, 'q'},
    };
    EXPECT_SEQUENCE(want);
}

TEST_F(Input, ClicksAndDoubleClicksGoToTheWindowUnderThePointer) {
    HWND top = Make("top", HWND_DESKTOP, 100, 100, 200, 200);
    Make("child", top, 50, 50, 50, 50);
    HWND hidden = Make("hidden", top, 50, 50, 50, 50, 0);  // on top, but not visible
    (void)hidden;
    RecordOnly({WM_BUTTON1DOWN, WM_BUTTON1UP, WM_BUTTON1CLICK, WM_BUTTON1DBLCLK, WM_BUTTON2DOWN, WM_BUTTON2UP,
                WM_BUTTON2CLICK, WM_BUTTON2DBLCLK});
    Clear();
    ASSERT_EQ(Run("mouse click 1 160 170\n"), 0) << err;
    const uintptr_t at = uintptr_t(MPFROM2SHORT(10, 20));
    const std::vector<Expect> click = {
        {"child", WM_BUTTON1DOWN, kMp1, at, 0},
        {"child", WM_BUTTON1UP, kMp1, at, 0},
        {"child", WM_BUTTON1CLICK, kMp1, at, 0},
    };
    EXPECT_SEQUENCE(click);
    Clear();
    ASSERT_EQ(Run("mouse dblclick 1 120 120\n"), 0) << err;
    const std::vector<Expect> dbl = {
        {"top", WM_BUTTON1DOWN, kMp1, uintptr_t(MPFROM2SHORT(20, 20)), 0},
        {"top", WM_BUTTON1UP, 0},
        {"top", WM_BUTTON1CLICK, 0},
        {"top", WM_BUTTON1DBLCLK, 0},
        {"top", WM_BUTTON1UP, 0},
    };
    EXPECT_SEQUENCE(dbl);
    // Two presses further apart in time than the double-click time are two clicks.
    Clear();
    ASSERT_EQ(Run("mouse click 2 120 120\nwait 600\nmouse click 2 120 120\n"), 0) << err;
    const std::vector<Expect> two = {
        {"top", WM_BUTTON2DOWN, 0}, {"top", WM_BUTTON2UP, 0}, {"top", WM_BUTTON2CLICK, 0},
        {"top", WM_BUTTON2DOWN, 0}, {"top", WM_BUTTON2UP, 0}, {"top", WM_BUTTON2CLICK, 0},
    };
    EXPECT_SEQUENCE(two);
    // A press of another button in between makes the next one a click of its
    // own, however quick: right click, left click, right click are three
    // clicks (a context menu, its item, a context menu again).
    Clear();
    ASSERT_EQ(Run("wait 600\nmouse click 2 120 120\nmouse click 1 120 120\nmouse click 2 120 120\n"), 0) << err;
    const std::vector<Expect> between = {
        {"top", WM_BUTTON2DOWN, 0}, {"top", WM_BUTTON2UP, 0}, {"top", WM_BUTTON2CLICK, 0},
        {"top", WM_BUTTON1DOWN, 0}, {"top", WM_BUTTON1UP, 0}, {"top", WM_BUTTON1CLICK, 0},
        {"top", WM_BUTTON2DOWN, 0}, {"top", WM_BUTTON2UP, 0}, {"top", WM_BUTTON2CLICK, 0},
    };
    EXPECT_SEQUENCE(between);
    // A click in a window that went away and a quick one in the window now
    // there (a dialog closed by its button, a new one opened in its place)
    // are two clicks.
    Clear();
    HWND first = Make("first", HWND_DESKTOP, 300, 300, 100, 100);
    ASSERT_EQ(Run("wait 600\nmouse click 1 350 350\n"), 0) << err;
    WinDestroyWindow(first);
    Make("second", HWND_DESKTOP, 300, 300, 100, 100);
    ASSERT_EQ(Run("mouse click 1 350 350\n"), 0) << err;
    const std::vector<Expect> replaced = {
        {"first", WM_BUTTON1DOWN, 0},  {"first", WM_BUTTON1UP, 0},  {"first", WM_BUTTON1CLICK, 0},
        {"second", WM_BUTTON1DOWN, 0}, {"second", WM_BUTTON1UP, 0}, {"second", WM_BUTTON1CLICK, 0},
    };
    EXPECT_SEQUENCE(replaced);
    // Released elsewhere: the release goes to the window that got the press,
    // and there is no click.
    Clear();
    ASSERT_EQ(Run("mouse down 1 160 170\nmouse up 1 120 120\n"), 0) << err;
    const std::vector<Expect> apart = {{"child", WM_BUTTON1DOWN, 0}, {"child", WM_BUTTON1UP, 0}};
    EXPECT_SEQUENCE(apart);
}

TEST_F(Input, NoModifierStaysDownAfterTypingOrAChord) {
    // After each of these steps a click comes without Shift, Ctrl or Alt,
    // and the key state shows none of them held.
    const char* steps[] = {"type Hallo Welt\n",    "type ABC\n",   "key shift+x\n",
                           "key shift+ctrl+End\n", "key alt+F1\n", "key Shift\n"};
    for (const char* step : steps) {
        SCOPED_TRACE(step);
        HWND a = Make("a", HWND_DESKTOP, 0, 0, 100, 100);
        ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, a));
        RecordOnly({WM_BUTTON1DOWN});
        Clear();
        // (apart in time, so that no click makes a double click)
        ASSERT_EQ(Run(std::string("wait 1000\n") + step + "mouse click 1 50 50\n"), 0) << err;
        ASSERT_EQ(Records().size(), 1u);
        EXPECT_EQ(SHORT2FROMMP((MPARAM)Records()[0].mp2) & (KC_SHIFT | KC_CTRL | KC_ALT), 0);
        for (LONG vk : {VK_SHIFT, VK_CTRL, VK_ALT}) EXPECT_EQ(WinGetKeyState(HWND_DESKTOP, vk) & 0x8000, 0) << vk;
        WinDestroyWindow(a);
    }
}

TEST_F(Input, CaptureTakesEveryMouseMessage) {
    HWND top = Make("top", HWND_DESKTOP, 100, 100, 200, 200);
    HWND child = Make("child", top, 50, 50, 50, 50);
    ASSERT_TRUE(WinSetCapture(HWND_DESKTOP, child));
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), child);
    RecordOnly({WM_BUTTON1DOWN, WM_MOUSEMOVE});
    Clear();
    ASSERT_EQ(Run("mouse down 1 110 110\nmove 400 400\n"), 0) << err;
    const std::vector<Expect> want = {
        {"child", WM_MOUSEMOVE, 0},
        {"child", WM_BUTTON1DOWN, kMp1, uintptr_t(MPFROM2SHORT(-40, -40)), 0},
        {"child", WM_MOUSEMOVE, kMp1, uintptr_t(MPFROM2SHORT(250, 250)), 0},
    };
    EXPECT_SEQUENCE(want);
    ASSERT_TRUE(WinSetCapture(HWND_DESKTOP, NULLHANDLE));
    Clear();
    ASSERT_EQ(Run("mouse up 1 110 110\nmove 120 120\n"), 0) << err;
    const std::vector<Expect> after = {
        {"top", WM_MOUSEMOVE, kMp1, uintptr_t(MPFROM2SHORT(10, 10)), 0},
        {"top", WM_MOUSEMOVE, kMp1, uintptr_t(MPFROM2SHORT(20, 20)), 0},
    };
    EXPECT_SEQUENCE(after);
    POINTL pt;
    ASSERT_TRUE(WinQueryPointerPos(HWND_DESKTOP, &pt));
    EXPECT_EQ(pt.x, 120);
    EXPECT_EQ(pt.y, 120);
}

// An owner that shows the text pointer over its controls.
MRESULT EXPENTRY PointerOwner(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_CONTROLPOINTER) return (MRESULT)(uintptr_t)WinQuerySysPointer(HWND_DESKTOP, SPTR_TEXT, FALSE);
    return RecordingProc(hwnd, msg, mp1, mp2);
}

TEST_F(Input, MouseMovesSetThePointerTheOwnerChooses) {
    HWND top = Make("top", HWND_DESKTOP, 0, 0, 200, 200);
    WinSubclassWindow(top, PointerOwner);
    HWND owned = Make("owned", top, 100, 100, 50, 50, WS_VISIBLE, top);
    (void)owned;
    ASSERT_EQ(Run("move 10 10\n"), 0) << err;
    EXPECT_EQ(pm::test::Dump().substr(0, 26), "pointer=SPTR_ARROW alarms=");
    ASSERT_EQ(Run("move 120 120\n"), 0) << err;
    EXPECT_EQ(pm::test::Dump().substr(0, 25), "pointer=SPTR_TEXT alarms=");
    EXPECT_EQ(WinQueryPointer(HWND_DESKTOP), WinQuerySysPointer(HWND_DESKTOP, SPTR_TEXT, FALSE));
    WinSetPointer(HWND_DESKTOP, WinQuerySysPointer(HWND_DESKTOP, SPTR_WAIT, FALSE));
    WinAlarm(HWND_DESKTOP, WA_ERROR);
    WinAlarm(HWND_DESKTOP, WA_NOTE);
    EXPECT_EQ(pm::test::Dump().substr(0, 26), "pointer=SPTR_WAIT alarms=2");
}

TEST_F(Input, PressesOutsideAModalWindowAreRefused) {
    HWND f = Make("f", HWND_DESKTOP, 0, 0, 300, 300);
    HWND dlg = Make("dlg", HWND_DESKTOP, 400, 400, 100, 100, WS_VISIBLE, f);
    pm::core::PushModal(dlg);
    RecordOnly({WM_BUTTON1DOWN});
    Clear();
    ASSERT_EQ(Run("mouse click 1 10 10\nmouse click 1 410 410\n"), 0) << err;
    const std::vector<Expect> want = {{"dlg", WM_BUTTON1DOWN, 0}};
    EXPECT_SEQUENCE(want);
    pm::core::PopModal(dlg);
    EXPECT_EQ(pm::core::AlarmCount(), 1);
}

// A frame-like window that hands every key it gets on to its client.
HWND g_client = 0;
MRESULT EXPENTRY HandsKeysToClient(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Note(hwnd, msg, mp1, mp2);
    if (msg == WM_CHAR) return WinSendMsg(g_client, msg, mp1, mp2);
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

TEST_F(Input, AKeyRoutedBackToAWindowItPassedEndsThere) {
    WinRegisterClass(hab, "HandOn", HandsKeysToClient, 0, 0);
    HWND frame =
        WinCreateWindow(HWND_DESKTOP, "HandOn", "", WS_VISIBLE, 0, 0, 100, 100, 0, HWND_TOP, 0, nullptr, nullptr);
    Name(frame, "frame");
    g_client = Make("client", frame, 0, 0, 50, 50, WS_VISIBLE, frame);
    ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, g_client));
    RecordOnly({WM_CHAR});
    Clear();
    ASSERT_EQ(Run("type k\n"), 0) << err;
    // client -> its owner the frame -> back to the client, whose default
    // processing does not pass it up a second time.
    const std::vector<Expect> want = {
        {"client", WM_CHAR, kMp2, 0, 'k'},
        {"frame", WM_CHAR, kSent | kMp2, 0, 'k'},
        {"client", WM_CHAR, kSent | kMp2, 0, 'k'},
    };
    EXPECT_SEQUENCE(want);
}

MRESULT EXPENTRY SwallowsPresses(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_BUTTON1DOWN) return (MRESULT)TRUE;  // never reaches the default processing
    return RecordingProc(hwnd, msg, mp1, mp2);
}

TEST_F(Input, APressActivatesItsTopLevelWindowFirst) {
    HWND f1 = Make("f1", HWND_DESKTOP, 0, 0, 100, 100);
    HWND f2 = Make("f2", HWND_DESKTOP, 200, 0, 100, 100);
    HWND control = Make("control", f2, 10, 10, 50, 50);
    WinSubclassWindow(control, SwallowsPresses);
    ASSERT_TRUE(WinSetActiveWindow(HWND_DESKTOP, f1));
    RecordOnly({WM_ACTIVATE});
    Clear();
    ASSERT_EQ(Run("mouse click 1 220 20\n"), 0) << err;
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), f2);
    const std::vector<Expect> want = {
        {"f1", WM_ACTIVATE, kSent | kMp1, FALSE, 0},
        {"f2", WM_ACTIVATE, kSent | kMp1, TRUE, 0},
    };
    EXPECT_SEQUENCE(want);
}

}  // namespace
