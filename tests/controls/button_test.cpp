// Buttons: push buttons (command to the owner, pressed and default looks,
// release outside, Space, BM_CLICK), check boxes and three-state boxes,
// radio groups, pointer focus, dialog codes, disabled buttons, icon
// buttons and presentation parameters.
#include "harness.h"
#include "look.h"

namespace ctltest {
namespace {

// Drives real buttons with scripted mouse and key input and with BM_ messages, then checks what
// the owner is told, what state the button answers and which pixels it paints. Push and Check
// build a button and then empty the log, so a test sees only what happens after creation; one that
// creates a further button midway also loses what was recorded before. Coordinates passed to the
// mouse and pixel helpers are relative to the button, with y counted from the bottom. Tests that
// go through a list of styles destroy the window each round, because the next one takes the same
// place.
class ButtonTest : public ControlTest {
protected:
    // The tests count on the size of 100 by 30: columns run from 0 to 99 and rows from 0 to 29.
    HWND Push(ULONG style = 0, USHORT id = 10, LONG x = 20, PCSZ text = "OK") {
        HWND h = Create(WC_BUTTON, text, BS_PUSHBUTTON | style, x, 20, 100, 30, id);
        Log().clear();
        return h;
    }
    // The style must name the button kind as well, and a push button is accepted too. The height
    // of 20 is what MarkPixels centres the box in.
    HWND Check(ULONG style, USHORT id = 20, LONG y = 100, PCSZ text = "Wahl") {
        HWND h = Create(WC_BUTTON, text, style, 20, y, 150, 20, id);
        Log().clear();
        return h;
    }
    static USHORT Checked(HWND h) { return SHORT1FROMMR(WinSendMsg(h, BM_QUERYCHECK, 0, 0)); }
    // Pixels inside the box or circle (three pixels in from its edge) that
    // are not the white well: the mark. The box is centred vertically in
    // the 20-pixel button at its left edge.
    int MarkPixels(HWND h) {
        const LONG s = pm::look::kCheckBoxSize, y0 = (20 - s) / 2;
        // The inner square's area less its white pixels. If the box size were 12, y0 would be 4
        // and the square 6 by 6, so 36 white pixels give 0 and 30 give a mark of 6.
        return (s - 6) * (s - 6) - CountColor(h, {3, y0 + 3, s - 3, y0 + s - 3}, 0xFFFFFF);
    }
};

TEST_F(ButtonTest, AClickPostsTheCommandToTheOwner) {
    HWND h = Push();
    Run(Mouse("click", h, 50, 15));
    // The first parameter is the button id, 10 by default in Push; the second holds the source in
    // its low word and the pointer flag in its high word.
    EXPECT_SUBSEQUENCE({{"owner", WM_COMMAND, kParams, 10, Pack(CMDSRC_PUSHBUTTON, TRUE)}});
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), h) << "a click takes the focus";
}

TEST_F(ButtonTest, ReleasingOutsideCancelsThePress) {
    HWND h = Push();
    Run(Mouse("down", h, 50, 15));
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(h, BM_QUERYHILITE, 0, 0)));
    // The button is 100 wide, so x 300 is well outside while the mouse button stays down.
    Run(Move(h, 300, 15));
    EXPECT_FALSE(LONGFROMMR(WinSendMsg(h, BM_QUERYHILITE, 0, 0))) << "raised while the pointer is away";
    Run(Move(h, 60, 10));
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(h, BM_QUERYHILITE, 0, 0))) << "pressed again when it comes back";
    Run(Move(h, 300, 15) + Mouse("up", h, 300, 15));
    // Covers every step since Push, so the earlier leaving and returning must not have caused a
    // command either.
    EXPECT_TRUE(Recorded(WM_COMMAND).empty());
    EXPECT_FALSE(LONGFROMMR(WinSendMsg(h, BM_QUERYHILITE, 0, 0)));
}

TEST_F(ButtonTest, APressedButtonLooksSunken) {
    HWND h = Push();
    // The top row inside the outline: light when raised, dark when pressed.
    EXPECT_EQ(Pixel(h, 50, 28), SysRgb(SYSCLR_BUTTONLIGHT));
    Run(Mouse("down", h, 50, 15));
    EXPECT_EQ(Pixel(h, 50, 28), SysRgb(SYSCLR_BUTTONDARK));
    Run(Mouse("up", h, 50, 15));
    EXPECT_EQ(Pixel(h, 50, 28), SysRgb(SYSCLR_BUTTONLIGHT));
    WinSendMsg(h, BM_SETHILITE, MPFROMSHORT(TRUE), 0);
    EXPECT_EQ(Pixel(h, 50, 28), SysRgb(SYSCLR_BUTTONDARK)) << "BM_SETHILITE shows the same";
}

TEST_F(ButtonTest, TheDefaultButtonHasADarkOutline) {
    HWND plain = Push(0, 10, 20);
    HWND dflt = Push(BS_DEFAULT, 11, 150);
    uint32_t outline = SysRgb(SYSCLR_BUTTONDEFAULT);
    struct Side {
        const char* name;
        LONG x, y;
    } sides[] = {{"left", 0, 15}, {"right", 99, 15}, {"bottom", 50, 0}, {"top", 50, 29}};
    for (const Side& side : sides) {
        SCOPED_TRACE(side.name);
        EXPECT_EQ(Pixel(dflt, side.x, side.y), outline);
    }
    EXPECT_EQ(Pixel(plain, 0, 15), SysRgb(SYSCLR_BUTTONLIGHT)) << "a plain button's edge is its raised face";
    // The mask leaves out the other code bits; the exact codes are checked in DialogCodesByKind.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(dflt, WM_QUERYDLGCODE, 0, 0)) & DLGC_DEFAULT, ULONG(DLGC_DEFAULT));
    // BM_SETDEFAULT moves the look and the answer to the dialog manager.
    WinSendMsg(dflt, BM_SETDEFAULT, MPFROMSHORT(FALSE), 0);
    WinSendMsg(plain, BM_SETDEFAULT, MPFROMSHORT(TRUE), 0);
    EXPECT_EQ(Pixel(plain, 0, 15), outline);
    EXPECT_NE(Pixel(dflt, 0, 15), outline);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(dflt, WM_QUERYDLGCODE, 0, 0)) & DLGC_DEFAULT, 0u);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(plain, WM_QUERYDLGCODE, 0, 0)) & DLGC_DEFAULT, ULONG(DLGC_DEFAULT));
}

TEST_F(ButtonTest, SpaceAndBmClickPressWithoutThePointerFlag) {
    HWND h = Push();
    WinSetFocus(HWND_DESKTOP, h);
    Run("key Space\n");
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(h, BM_CLICK, MPFROMSHORT(FALSE), 0)));
    Idle();
    // One entry for Space and one for BM_CLICK. Both are needed, because the comparison keeps
    // every WM_COMMAND of the owner and fails on any left over.
    EXPECT_SUBSEQUENCE({{"owner", WM_COMMAND, kParams, 10, Pack(CMDSRC_PUSHBUTTON, FALSE)},
                        {"owner", WM_COMMAND, kParams, 10, Pack(CMDSRC_PUSHBUTTON, FALSE)}});
}

TEST_F(ButtonTest, HelpAndSystemCommandButtonsSendTheirMessage) {
    struct Case {
        ULONG style;
        ULONG msg;
    } cases[] = {{BS_HELP, WM_HELP}, {BS_SYSCOMMAND, WM_SYSCOMMAND}, {0, WM_COMMAND}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.msg);
        HWND h = Push(c.style, 12);
        Run(Mouse("click", h, 50, 15));
        EXPECT_SUBSEQUENCE({{"owner", c.msg, kParams, 12, Pack(CMDSRC_PUSHBUTTON, TRUE)}});
        WinDestroyWindow(h);
    }
}

TEST_F(ButtonTest, CheckBoxesFollowTheirKind) {
    struct Case {
        const char* kind;
        ULONG style;
        // Check state after each of three clicks, starting from 0; three clicks bring an automatic
        // three-state box through 1 and 2 back to 0.
        std::vector<USHORT> afterClicks;
    } cases[] = {
        {"automatic", BS_AUTOCHECKBOX, {1, 0, 1}},
        {"plain: the owner decides", BS_CHECKBOX, {0, 0, 0}},
        {"automatic three-state", BS_AUTO3STATE, {1, 2, 0}},
        {"plain three-state", BS_3STATE, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        HWND h = Check(c.style);
        std::vector<USHORT> got;
        for (size_t i = 0; i < c.afterClicks.size(); i++) {
            Run(Mouse("click", h, 5, 10));
            got.push_back(Checked(h));
        }
        EXPECT_EQ(got, c.afterClicks);
        std::vector<Rec> ctl = Recorded(WM_CONTROL);
        // An assertion that stops the test, since ctl[0] is read below and must exist.
        ASSERT_EQ(ctl.size(), c.afterClicks.size()) << "every click is told";
        for (const Rec& r : ctl) EXPECT_EQ(r.mp1, Pack(20, BN_CLICKED));
        EXPECT_EQ(ctl[0].mp2, h);
        WinDestroyWindow(h);
        Log().clear();
    }
}

TEST_F(ButtonTest, SetCheckIsLimitedToTheKindsStates) {
    struct Case {
        ULONG style;
        // A value above the kind's highest state is cut to it, so 2 on a check box and 5 on a
        // radio button both give 1. A push button has no check state and stays at 0.
        USHORT set, want;
    } cases[] = {{BS_AUTOCHECKBOX, 1, 1},
                 {BS_AUTOCHECKBOX, 2, 1},
                 {BS_3STATE, 2, 2},
                 {BS_AUTORADIOBUTTON, 5, 1},
                 {BS_PUSHBUTTON, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style << " set " << c.set);
        HWND h = Check(c.style);
        EXPECT_EQ(SHORT1FROMMR(WinSendMsg(h, BM_SETCHECK, MPFROMSHORT(c.set), 0)), 0) << "answers the old state";
        EXPECT_EQ(Checked(h), c.want);
        EXPECT_TRUE(Recorded(WM_CONTROL).empty()) << "setting is not clicking";
        WinDestroyWindow(h);
    }
}

TEST_F(ButtonTest, ACheckedBoxShowsItsMark) {
    HWND h = Check(BS_AUTO3STATE);
    EXPECT_EQ(MarkPixels(h), 0);
    WinSendMsg(h, BM_SETCHECK, MPFROMSHORT(1), 0);
    int checked = MarkPixels(h);
    EXPECT_GT(checked, 0);
    WinSendMsg(h, BM_SETCHECK, MPFROMSHORT(2), 0);
    int indeterminate = MarkPixels(h);
    EXPECT_GT(indeterminate, 0);
    EXPECT_NE(indeterminate, checked) << "the two states look different";
    WinSendMsg(h, BM_SETCHECK, MPFROMSHORT(0), 0);
    EXPECT_EQ(MarkPixels(h), 0);
}

TEST_F(ButtonTest, ARadioButtonUnchecksTheOthersOfItsGroupOnly) {
    // WS_GROUP opens a group that lasts until the next one, so r1, r2, p and r3 belong together
    // and r4 stands alone. The push button in between must not split the group.
    HWND r1 = Check(BS_AUTORADIOBUTTON | WS_GROUP, 31, 100);
    HWND r2 = Check(BS_AUTORADIOBUTTON, 32, 130);
    HWND p = Check(BS_PUSHBUTTON, 33, 160);
    HWND r3 = Check(BS_AUTORADIOBUTTON, 34, 190);
    HWND r4 = Check(BS_AUTORADIOBUTTON | WS_GROUP, 35, 220);
    (void)p;
    WinSendMsg(r1, BM_SETCHECK, MPFROMSHORT(1), 0);
    WinSendMsg(r4, BM_SETCHECK, MPFROMSHORT(1), 0);
    Log().clear();
    Run(Mouse("click", r3, 5, 10));
    EXPECT_EQ((std::vector<USHORT>{Checked(r1), Checked(r2), Checked(r3), Checked(r4)}),
              (std::vector<USHORT>{0, 0, 1, 1}));
    // Every WM_CONTROL to the owner is compared, so a notice for r1 losing its check would fail
    // too.
    EXPECT_SUBSEQUENCE({{"owner", WM_CONTROL, kParams, Pack(34, BN_CLICKED), r3}});
    // The index starts at 0 and counts radio buttons only: r1 is 0, r2 is 1, p is skipped and r3
    // is 2.
    EXPECT_EQ(LONG(LONGFROMMR(WinSendMsg(r1, BM_QUERYCHECKINDEX, 0, 0))), 2) << "the third radio button of the group";
    EXPECT_EQ(LONG(LONGFROMMR(WinSendMsg(r4, BM_QUERYCHECKINDEX, 0, 0))), 0);
    // The dot: the checked button shows it, the others not.
    EXPECT_GT(MarkPixels(r3), 0);
    EXPECT_EQ(MarkPixels(r1), 0);
    Run(Mouse("click", r2, 5, 10));
    EXPECT_EQ((std::vector<USHORT>{Checked(r1), Checked(r2), Checked(r3), Checked(r4)}),
              (std::vector<USHORT>{0, 1, 0, 1}));
}

TEST_F(ButtonTest, NoPointerFocusKeepsTheFocusWhereItWas) {
    struct Case {
        ULONG style;
        bool fTakesFocus;
    } cases[] = {{BS_AUTOCHECKBOX | BS_NOPOINTERFOCUS, false}, {BS_AUTOCHECKBOX, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        HWND entry = Create(WC_ENTRYFIELD, "", 0, 300, 300, 100, 20, 5);
        HWND h = Check(c.style);
        // The focus is put in the entry field after both windows exist, so a change seen
        // afterwards comes from the click.
        WinSetFocus(HWND_DESKTOP, entry);
        Run(Mouse("click", h, 5, 10));
        EXPECT_EQ(Checked(h), 1) << "the click still checks";
        EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), c.fTakesFocus ? h : entry);
        WinDestroyWindow(h);
        WinDestroyWindow(entry);
    }
}

TEST_F(ButtonTest, DialogCodesByKind) {
    struct Case {
        ULONG style;
        ULONG want;
    } cases[] = {
        {BS_PUSHBUTTON, DLGC_BUTTON | DLGC_PUSHBUTTON},
        {BS_PUSHBUTTON | BS_DEFAULT, DLGC_BUTTON | DLGC_PUSHBUTTON | DLGC_DEFAULT},
        {BS_AUTOCHECKBOX, DLGC_BUTTON | DLGC_CHECKBOX},
        {BS_3STATE, DLGC_BUTTON | DLGC_CHECKBOX},
        {BS_AUTORADIOBUTTON, DLGC_BUTTON | DLGC_RADIOBUTTON},
        {BS_RADIOBUTTON, DLGC_BUTTON | DLGC_RADIOBUTTON},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        HWND h = Check(c.style);
        EXPECT_EQ(LONGFROMMR(WinSendMsg(h, WM_QUERYDLGCODE, 0, 0)), c.want);
        WinDestroyWindow(h);
    }
}

TEST_F(ButtonTest, ADisabledButtonIgnoresPressesAndShowsGreyText) {
    HWND c = Check(BS_AUTOCHECKBOX, 20, 100, "MMMMMMMM");
    // Begins at x 20, to the right of the box, so that the box's own dark pixels do not count as
    // text.
    RECTL label = {20, 0, 150, 20};
    EXPECT_GT(CountColor(c, label, 0x000000), 0) << "black text while enabled";
    WinEnableWindow(c, FALSE);
    EXPECT_EQ(CountColor(c, label, 0x000000), 0);
    EXPECT_GT(CountColor(c, label, SysRgb(SYSCLR_MENUDISABLEDTEXT)), 0);
    HWND p = Push();
    // A push button's label, whole, in the disabled text colour (no black).
    RECTL face = {4, 4, 96, 26};
    // More than 20 pixels are asked for, so a few stray ones do not pass as a label.
    EXPECT_GT(CountColor(p, face, 0x000000), 20);
    WinEnableWindow(p, FALSE);
    EXPECT_EQ(CountColor(p, face, 0x000000), 0);
    EXPECT_GT(CountColor(p, face, SysRgb(SYSCLR_MENUDISABLEDTEXT)), 20);
    Run(Mouse("click", p, 50, 15) + Mouse("click", c, 5, 10));
    EXPECT_FALSE(LONGFROMMR(WinSendMsg(p, BM_CLICK, 0, 0)));
    // The queue has to run before the empty checks mean anything, as commands are posted.
    Idle();
    EXPECT_TRUE(Recorded(WM_COMMAND).empty());
    EXPECT_TRUE(Recorded(WM_CONTROL).empty());
    EXPECT_EQ(Checked(c), 0);
}

TEST_F(ButtonTest, AnIconButtonShowsItsIcon) {
    // With BS_ICON the text is a resource number after a hash sign, not a label.
    HWND h = Create(WC_BUTTON, "#112", BS_PUSHBUTTON | BS_ICON, 20, 20, 60, 60, 111);
    // The test icon is red all over and is drawn in the middle.
    EXPECT_EQ(Pixel(h, 30, 30), 0xFF0000u);
    EXPECT_TRUE(Drawn(h).empty()) << "no text is drawn";
    HWND b = Create(WC_BUTTON, "#300", BS_PUSHBUTTON | BS_BITMAP, 100, 20, 60, 60, 112);
    EXPECT_EQ(Pixel(b, 30, 30), 0x0000FFu) << "the blue test bitmap";
    HWND none = Create(WC_BUTTON, "#999", BS_PUSHBUTTON | BS_ICON, 180, 20, 60, 60, 113);
    EXPECT_TRUE(Drawn(none).empty()) << "a missing icon leaves the face empty, not the number";
}

TEST_F(ButtonTest, PresentationParametersColourAndSizeTheLabel) {
    HWND h = Push(0, 10, 20, "Weiter");
    RECTL all = {3, 3, 97, 27};  // inside the button's edges
    int rowsSmall = RowsWithColor(h, all, SysRgb(SYSCLR_MENUTEXT));
    // Guards the later comparisons, which would hold too easily if no text had been found.
    EXPECT_GT(rowsSmall, 0);
    ULONG red = 0xFF0000, green = 0x00FF00;
    WinSetPresParam(h, PP_FOREGROUNDCOLOR, sizeof red, &red);
    EXPECT_GT(CountColor(h, all, 0xFF0000), 0);
    WinSetPresParam(h, PP_FOREGROUNDCOLOR, sizeof green, &green);
    EXPECT_EQ(CountColor(h, all, 0xFF0000), 0) << "the change repaints";
    EXPECT_GT(CountColor(h, all, 0x00FF00), 0);
    const char font[] = "24.Helv";
    WinSetPresParam(h, PP_FONTNAMESIZE, sizeof font, (PVOID)font);
    // Counted in green because the label was recoloured. The rectangle has 24 rows, from 3 to 27,
    // so neither count can exceed 24.
    EXPECT_GT(RowsWithColor(h, all, 0x00FF00), rowsSmall) << "the larger font's text is taller";
    EXPECT_EQ(Drawn(h), (std::vector<std::string>{"Weiter"}));
    EXPECT_LT(rowsSmall, 24) << "the default font is the smaller";
}

TEST_F(ButtonTest, TheMnemonicMarkTakesNoRoom) {
    HWND marked = Push(0, 10, 20, "~Abbruch");
    HWND plain = Push(0, 11, 150, "Abbruch");
    RECTL inside = {3, 3, 97, 27};
    uint32_t ink = SysRgb(SYSCLR_MENUTEXT);
    RECTL bm = InkBox(marked, inside, ink), bp = InkBox(plain, inside, ink);
    // A tilde that was drawn or given space would make the first label wider.
    EXPECT_EQ(bm.xRight - bm.xLeft, bp.xRight - bp.xLeft);
    EXPECT_GT(CountColor(marked, inside, ink), CountColor(plain, inside, ink)) << "the A is underlined";
    HWND box = Check(BS_AUTOCHECKBOX, 20, 100, "~Groß");
    HWND boxPlain = Check(BS_AUTOCHECKBOX, 21, 130, "Groß");
    RECTL label = {15, 0, 150, 20};
    EXPECT_GT(CountColor(box, label, 0x000000), CountColor(boxPlain, label, 0x000000));
    // A check box's text starts at a fixed place beside the box, so equal right edges mean equal
    // width.
    EXPECT_EQ(InkBox(box, label, 0x000000).xRight, InkBox(boxPlain, label, 0x000000).xRight);
}

}  // namespace
}  // namespace ctltest
