// Owners that destroy a control in answer to its notification: the control
// must touch nothing of itself afterwards (the sanitizers of the test build
// catch a use after free), whatever it was doing when it told the owner.
#include "harness.h"

namespace ctltest {
namespace {

// Destroys a control from inside its own notification, while it is still busy with the input that
// caused it. DestroyOn puts a hook into g_onNote; the owner's recorder calls it right after noting
// a message, before the owner answers. Each test creates a control, arms the hook, plays the input
// and checks that the handle no longer names a window. The hook is shared by the whole process, so
// the tests that loop over cases clear it after each one.
class DestroyTest : public ControlTest {
protected:
    // Destroys h at the first recorded notification that matches.
    void DestroyOn(HWND h, ULONG msg, std::function<bool(const Rec&)> match) {
        // Everything is captured by value, since the hook runs after DestroyOn has returned.
        // WinIsWindow lets later matches pass once the window is gone.
        g_onNote = [h, msg, match](const Rec& r) {
            if (r.msg == msg && match(r) && WinIsWindow(g_hab, h)) WinDestroyWindow(h);
        };
    }
    // In WM_CONTROL the code is the upper half of mp1; the id in the lower half is ignored.
    static std::function<bool(const Rec&)> Code(USHORT code) {
        return [code](const Rec& r) { return HIUSHORT(r.mp1) == code; };
    }
    // Scroll messages carry their command in the upper half of mp2, above the slider position.
    static std::function<bool(const Rec&)> Command(USHORT cmd) {
        return [cmd](const Rec& r) { return HIUSHORT(r.mp2) == cmd; };
    }
};

TEST_F(DestroyTest, ScrollBarGoneInTheMiddleOfACommand) {
    struct Case {
        const char* name;
        USHORT cmd;
        bool fThumb;
    } cases[] = {{"line", SB_LINEDOWN, false},
                 {"end of a line scroll", SB_ENDSCROLL, false},
                 {"track", SB_SLIDERTRACK, true},
                 {"position", SB_SLIDERPOSITION, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND h = Create(WC_SCROLLBAR, "", SBS_VERT, 20, 20, 20, 200, 7);
        WinSendMsg(h, SBM_SETSCROLLBAR, MPFROMSHORT(50), MPFROM2SHORT(0, 100));
        DestroyOn(h, WM_VSCROLL, Command(c.cmd));
        // Window y grows upwards: y 100 meets the slider at its middle position, y 2 the lower
        // arrow.
        if (c.fThumb)
            Run(Mouse("down", h, 10, 100) + Move(h, 10, 60) + Mouse("up", h, 10, 60));
        else
            Run(Mouse("down", h, 10, 2) + "wait 500\n" + Mouse("up", h, 10, 2) + "wait 500\n");
        EXPECT_FALSE(WinIsWindow(g_hab, h));
        g_onNote = nullptr;
    }
}

TEST_F(DestroyTest, ListBoxGoneAtTheSelectionOfADoubleClick) {
    HWND h = Create(WC_LISTBOX, "", 0, 20, 20, 200, 150, 8);
    for (const char* t : {"a", "b", "c"}) WinSendMsg(h, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(t));
    Run(Mouse("click", h, 50, 140) + "wait 600\n");
    // Armed after the first click, whose selection would otherwise destroy the list too early.
    DestroyOn(h, WM_CONTROL, Code(LN_SELECT));
    Run(Mouse("dblclick", h, 50, 115));
    EXPECT_FALSE(WinIsWindow(g_hab, h));
}

TEST_F(DestroyTest, EntryFieldGoneAtTheChangeOfAnOverlongPaste) {
    HWND h = Create(WC_ENTRYFIELD, "", 0, 20, 20, 200, 20, 9);
    // Only "abc" of the six pasted characters fits, so the change comes with a remainder left
    // over.
    WinSendMsg(h, EM_SETTEXTLIMIT, MPFROMSHORT(3), 0);
    WinSetFocus(HWND_DESKTOP, h);
    DestroyOn(h, WM_CONTROL, Code(EN_CHANGE));
    Run("clip abcdef\nkey ctrl+v\n");
    EXPECT_FALSE(WinIsWindow(g_hab, h));
}

TEST_F(DestroyTest, SpinButtonGoneWhileSpinning) {
    struct Case {
        const char* name;
        USHORT code;
        bool fKey;
    } cases[] = {{"arrow press", SPBN_UPARROW, false},
                 {"value change", SPBN_CHANGE, false},
                 {"key", SPBN_UPARROW, true},
                 {"key change", SPBN_CHANGE, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND h = Create(WC_SPINBUTTON, "", SPBS_MASTER, 20, 20, 80, 24, 10);
        WinSendMsg(h, SPBM_SETLIMITS, MPFROMLONG(10), MPFROMLONG(0));
        WinSetFocus(HWND_DESKTOP, h);
        DestroyOn(h, WM_CONTROL, Code(c.code));
        // In the 80 by 24 box, 75,18 is the upper arrow at the right.
        Run(c.fKey ? std::string("key Up\n") : Mouse("down", h, 75, 18) + "wait 500\n" + Mouse("up", h, 75, 18));
        EXPECT_FALSE(WinIsWindow(g_hab, h));
        g_onNote = nullptr;
    }
}

TEST_F(DestroyTest, ButtonsAndValueSetsGoneAtTheirNotification) {
    HWND box = Create(WC_BUTTON, "x", BS_AUTOCHECKBOX, 20, 20, 100, 20, 11);
    DestroyOn(box, WM_CONTROL, Code(BN_CLICKED));
    Run(Mouse("click", box, 5, 10));
    EXPECT_FALSE(WinIsWindow(g_hab, box));
    VSCDATA vs{sizeof(VSCDATA), 2, 2};
    HWND set = Create(WC_VALUESET, "", VS_COLORINDEX, 200, 20, 80, 60, 12, &vs);
    // Replaces the hook that was armed for the check box.
    DestroyOn(set, WM_CONTROL, Code(VN_SELECT));
    Run("wait 600\n" + Mouse("dblclick", set, 20, 45));
    EXPECT_FALSE(WinIsWindow(g_hab, set));
}

}  // namespace
}  // namespace ctltest
