// The controls inside a dialog: the keys they share with the dialog
// manager (Tab selects an entry field's text, Enter presses the default
// button from an entry field, arrows check radio buttons, Space and
// mnemonics press check boxes) and the answers they give it.
#include "harness.h"

namespace ctltest {
namespace {

MRESULT EXPENTRY ProbeDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_COMMAND || msg == WM_CONTROL) seq::Note(hwnd, msg, mp1, mp2);
    if (msg == WM_COMMAND) return 0;  // the dialog stays open
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

class DialogKeysTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        hwndDlg = WinLoadDlg(HWND_DESKTOP, hwndOwner, ProbeDlgProc, 0, 500, nullptr);
        ASSERT_NE(hwndDlg, NULLHANDLE);
        seq::Name(hwndDlg, "dialog");
        Idle();
        Log().clear();
    }
    void TearDown() override {
        if (hwndDlg) WinDestroyWindow(hwndDlg);
        ControlTest::TearDown();
    }
    HWND Item(ULONG id) { return WinWindowFromID(hwndDlg, id); }
    static std::pair<USHORT, USHORT> Sel(HWND h) {
        MRESULT mr = WinSendMsg(h, EM_QUERYSEL, 0, 0);
        return {SHORT1FROMMR(mr), SHORT2FROMMR(mr)};
    }
    // The buttons that told the dialog of a click, in order.
    static std::vector<USHORT> Clicked() {
        std::vector<USHORT> ids;
        for (const Rec& r : Recorded(WM_CONTROL))
            if (HIUSHORT(r.mp1) == BN_CLICKED) ids.push_back(LOUSHORT(r.mp1));
        return ids;
    }
    HWND hwndDlg = NULLHANDLE;
};

TEST_F(DialogKeysTest, TabSelectsTheWholeTextOfTheNextField) {
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), Item(501)) << "the first tab stop";
    Run("type abc\nkey Tab\n");
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), Item(502));
    EXPECT_EQ(Sel(Item(502)), std::make_pair(USHORT(0), USHORT(7)));
    Run("type neu\nkey shift+Tab\n");
    EXPECT_EQ(Text(Item(502)), "neu") << "typing replaced the selected text";
    EXPECT_EQ(Sel(Item(501)), std::make_pair(USHORT(0), USHORT(3)));
}

TEST_F(DialogKeysTest, EnterInAFieldPressesTheDefaultButton) {
    Run("type x\nkey Enter\n");
    EXPECT_SUBSEQUENCE({{"dialog", WM_COMMAND, kParams, DID_OK, Pack(CMDSRC_PUSHBUTTON, FALSE)}});
    EXPECT_EQ(Text(Item(501)), "x");
}

TEST_F(DialogKeysTest, ArrowsMoveThroughTheRadioGroupCheckingAsTheyGo) {
    WinSetFocus(HWND_DESKTOP, Item(503));
    Log().clear();
    Run("key Down\n");
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), Item(504));
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(Item(504), BM_QUERYCHECK, 0, 0)), 1);
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(Item(503), BM_QUERYCHECK, 0, 0)), 0);
    Run("key Up\n");
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(Item(503), BM_QUERYCHECK, 0, 0)), 1);
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(Item(504), BM_QUERYCHECK, 0, 0)), 0);
    EXPECT_EQ(Clicked(), (std::vector<USHORT>{504, 503}));
}

// Both radio buttons tab stops, as in a dialog whose template gives each of
// them WS_TABSTOP: Tab and Shift+Tab still leave the group, and entering it
// lands on its checked button.
TEST_F(DialogKeysTest, TabLeavesARadioGroupWhoseButtonsAreAllTabStops) {
    WinSetWindowBits(Item(504), QWL_STYLE, WS_TABSTOP, WS_TABSTOP);
    struct Case {
        ULONG checked;  // the group's checked button, which has the focus
        const char* key;
        ULONG to;
    } cases[] = {
        {503, "key Tab\n", 505},
        {504, "key Tab\n", 505},
        {503, "key shift+Tab\n", 502},
        {504, "key shift+Tab\n", 502},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.checked << " " << c.key);
        WinSendMsg(Item(c.checked), BM_SETCHECK, MPFROMSHORT(1), 0);
        WinSendMsg(Item(c.checked == 503 ? 504 : 503), BM_SETCHECK, MPFROMSHORT(0), 0);
        WinSetFocus(HWND_DESKTOP, Item(c.checked));
        Run(c.key);
        EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), Item(c.to));
        // Back into the group: the checked button.
        Run(std::string(c.key).find("shift") == std::string::npos ? "key shift+Tab\n" : "key Tab\n");
        EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), Item(c.checked));
    }
}

TEST_F(DialogKeysTest, SpaceAndTheMnemonicPressTheCheckBox) {
    WinSetFocus(HWND_DESKTOP, Item(505));
    Run("key Space\n");
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(Item(505), BM_QUERYCHECK, 0, 0)), 1);
    WinSetFocus(HWND_DESKTOP, Item(1));
    Run("key alt+m\n");
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(Item(505), BM_QUERYCHECK, 0, 0)), 0);
    EXPECT_EQ(Clicked(), (std::vector<USHORT>{505, 505}));
}

TEST_F(DialogKeysTest, EscapeFromAFieldCancels) {
    Run("key Escape\n");
    EXPECT_SUBSEQUENCE({{"dialog", WM_COMMAND, kParams, DID_CANCEL, Pack(CMDSRC_OTHER, TRUE)}});
}

}  // namespace
}  // namespace ctltest
