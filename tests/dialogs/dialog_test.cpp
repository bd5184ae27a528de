// The dialog manager: templates in dialog units, modeless and modal runs,
// WM_INITDLG, the keyboard rules of the default dialog procedure, the item
// helpers and the failures.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "dlg_support.h"
#include "gpi.h"
#include "core.h"
#include "testing.h"

using namespace dlgtest;

namespace {

// Checks dialog calls end to end: loading a template, running it modally, moving focus by
// keyboard, and reading or writing items. TestDlgProc is the shared dialog procedure; it records
// what it receives in g_seen and obeys the g_ switches, which a test must set before opening a
// dialog because most are read during WM_INITDLG. Modeless dialogs are opened through the
// fixture's Load and then driven with Steps. Modal ones go through RunModal, which gets the
// opening call, a key script and sometimes a callback that samples state while the dialog is up.
// SetUp resets the record and the switches, so tests do not depend on their order.
constexpr ULONG kDlgMain = 100, kDlgHuge = 200, kDlgHidden = 300, kDlgPanels = 400, kDlgMissing = 999;

// What the test procedure saw.
struct Seen {
    // Counts WM_INITDLG messages. Two loads in a row must give 2, and a failed open must leave 0.
    int cInit = 0;
    HWND hwndInitFocus = 0;
    PVOID pInitParam = nullptr;
    // Starts as true so that a test expecting a disabled owner cannot pass when the procedure was
    // not called at all.
    bool fOwnerEnabledAtInit = true;
    // Filled only on the DID_OK path, so it stays empty when the dialog ends in another way.
    std::string textAtOk;
    SWP swpAfterInit{};
};
// Written by TestDlgProc for whichever dialog is open. A test that opens several dialogs in turn
// has to reset it itself if it wants the values of one run only.
Seen g_seen;
// Makes the procedure post WM_CLOSE to its dialog during WM_INITDLG.
bool g_closeAtInit = false;
// Id of the item that gets the focus during WM_INITDLG; 0 leaves the choice to the dialog manager.
ULONG g_focusAtInit = 0;
// Makes command 107 destroy the dialog right after dismissing it.
bool g_destroyAfterDismiss = false;
// Makes the procedure dismiss its dialog with result 33 while it is still handling WM_INITDLG.
bool g_dismissAtInit = false;
bool g_askOn107 =
    false;  // command 107 asks with a message box owned by the dialog, which answers for it  // the procedure ends its dialog before it is shown  // the procedure destroys its own dialog after dismissing it  // an item the procedure gives the focus to, answering TRUE

// Window rectangles start at 0,0, so xRight and yTop are the width and height. A dialog 240 wide
// on a 640 wide screen lands at x = 200. One that is 800 wide gets x = -80, which the test with
// the oversized dialog relies on.
void Centre(HWND hwnd) {
    RECTL r;
    WinQueryWindowRect(hwnd, &r);
    LONG x = (WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN) - r.xRight) / 2;
    LONG y = (WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN) - r.yTop) / 2;
    // Without SWP_SIZE the two zeros are ignored and the size stays. Without SWP_SHOW a hidden
    // dialog stays hidden even though it is moved here.
    WinSetWindowPos(hwnd, HWND_TOP, x, y, 0, 0, SWP_MOVE | SWP_ACTIVATE);
}

// Handles only WM_INITDLG and the commands DID_OK and 107. Everything else, including Escape's
// DID_CANCEL and WM_CLOSE, goes on to WinDefDlgProc, so the tests for those exercise the default
// behaviour.
MRESULT EXPENTRY TestDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_INITDLG:
            g_seen.cInit++;
            // With WM_INITDLG, mp1 carries the item about to receive the focus and mp2 the
            // creation parameter given by the caller.
            g_seen.hwndInitFocus = HWNDFROMMP(mp1);
            g_seen.pInitParam = PVOIDFROMMP(mp2);
            // Sampled here because a modal run must have disabled the owner before the procedure
            // sees its first message, not merely by the time the dialog is shown.
            g_seen.fOwnerEnabledAtInit = WinIsWindowEnabled(OwnerFrame());
            Centre(hwnd);
            WinQueryWindowPos(hwnd, &g_seen.swpAfterInit);
            // Posted rather than sent, so the close is handled from the message queue after
            // WM_INITDLG has returned.
            if (g_closeAtInit) WinPostMsg(hwnd, WM_CLOSE, 0, 0);
            if (g_dismissAtInit) WinDismissDlg(hwnd, 33);
            if (g_focusAtInit) {
                WinSetFocus(HWND_DESKTOP, WinWindowFromID(hwnd, g_focusAtInit));
                // TRUE tells the dialog manager that the procedure has set the focus itself.
                // Returning FALSE here would let the manager move it to its own choice, the item
                // in mp1.
                return (MRESULT)TRUE;
            }
            return (MRESULT)FALSE;
        case WM_COMMAND:
            switch (SHORT1FROMMP(mp1)) {
                case DID_OK: {
                    char sz[64];
                    // Item 102 is the entry field; up to 63 characters and the terminating zero
                    // fit.
                    WinQueryDlgItemText(hwnd, 102, sizeof sz, sz);
                    g_seen.textAtOk = sz;
                    WinDismissDlg(hwnd, DID_OK);
                    return 0;
                }
                case 107:
                    if (g_askOn107) {
                        // The message box runs to its end before WinDismissDlg is called, since
                        // its answer is the argument. The dialog's result is therefore the button
                        // chosen in the box, for example MBID_NO.
                        WinDismissDlg(hwnd, WinMessageBox(HWND_DESKTOP, hwnd, "Weiter?", "Frage", 0, MB_YESNO));
                        return 0;
                    }
                    WinDismissDlg(hwnd, 107);
                    // The dismissal has to come first: it hands over the result 107 while the
                    // window still exists, and the modal call must return that result although the
                    // window is gone.
                    if (g_destroyAfterDismiss) WinDestroyWindow(hwnd);
                    return 0;
                default: break;
            }
            break;
        default: break;
    }
    // Commands without a case above break out of the switch and end here too.
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

class Dialogs : public ::testing::Test {
protected:
    void SetUp() override {
        Hab();
        OwnerFrame();
        g_seen = Seen{};
        g_closeAtInit = false;
        g_focusAtInit = 0;
        g_destroyAfterDismiss = false;
        g_dismissAtInit = false;
        g_askOn107 = false;
    }
    void TearDown() override {
        // Tests may already have destroyed a dialog themselves, so a handle is checked before it
        // is destroyed again.
        for (HWND h : opened_)
            if (WinIsWindow(Hab(), h)) WinDestroyWindow(h);
        // Drains the messages left by the destroyed windows before the next test starts.
        pm::test::RunUntilIdle(Hab());
    }
    // Loads a modeless dialog owned by the test's client window and runs the queue until idle, so
    // posted messages and painting are done when the test goes on. A failed load returns 0 and is
    // not recorded. Passing nullptr as pfn opens the dialog without TestDlgProc: g_seen stays
    // untouched and the dialog is not centred.
    HWND Load(ULONG id, PVOID param = nullptr, PFNWP pfn = TestDlgProc) {
        HWND h = WinLoadDlg(HWND_DESKTOP, OwnerClient(), pfn, 0, id, param);
        if (h) opened_.push_back(h);
        pm::test::RunUntilIdle(Hab());
        return h;
    }
    // Dialogs that TearDown has to destroy if the test left them open.
    std::vector<HWND> opened_;
};

// ---- Placement and units --------------------------------------------------

struct FontScale {
    int cx, cy;
};
// Returns the average character width and height of a font. A horizontal dialog unit is a quarter
// of that width and a vertical one an eighth of that height.
FontScale ScaleOf(const char* font) {
    HPS hps = WinGetScreenPS(HWND_DESKTOP);
    pm::gpi::SelectFontByName(hps, font);
    pm::gpi::TextMetrics tm = pm::gpi::Metrics(hps);
    WinReleasePS(hps);
    return {tm.avgWidth, tm.height};
}

TEST_F(Dialogs, ItemsArePlacedInDialogUnitsOfTheSystemFont) {
    // Whatever font the template gives its texts ("8.Helv" in the first
    // dialog, none in the second), a unit is a part of the system font's
    // character, so the room a template gives a text stays the same.
    struct Case {
        ULONG dlg;
        ULONG id;
        int x, y, cx, cy;  // dialog units, as in the template
    } cases[] = {
        {kDlgMain, 101, 5, 74, 30, 8},
        {kDlgMain, 104, 5, 46, 40, 10},
        {kDlgMain, 107, 95, 6, 50, 12},
        {kDlgHidden, 303, 10, 5, 40, 12},
    };
    const FontScale s = ScaleOf(pm::gpi::DefaultFontName());
    ASSERT_GT(s.cx, 0);
    // If both fonts had the same width, placement by the wrong font would give the same numbers
    // and go unnoticed.
    ASSERT_NE(s.cx, ScaleOf("8.Helv").cx) << "the two fonts must differ for this test to tell them apart";
    for (const Case& c : cases) {
        HWND hwnd = Load(c.dlg);
        ASSERT_NE(hwnd, 0u) << c.dlg;
        SWP swp;
        ASSERT_TRUE(WinQueryWindowPos(WinWindowFromID(hwnd, c.id), &swp)) << c.id;
        // Multiplying before dividing matters, because the division truncates. With a character
        // width of 6, x = 5 units gives 30 / 4 = 7 pixels, while 5 / 4 * 6 would give 6.
        EXPECT_EQ(swp.x, c.x * s.cx / 4) << c.id;
        EXPECT_EQ(swp.y, c.y * s.cy / 8) << c.id;
        EXPECT_EQ(swp.cx, c.cx * s.cx / 4) << c.id;
        EXPECT_EQ(swp.cy, c.cy * s.cy / 8) << c.id;
        // Main is loaded afresh for several cases, so the dialog is closed here; TearDown then
        // skips the dead handle.
        WinDestroyWindow(hwnd);
    }
}

TEST_F(Dialogs, TemplatePositionIsRelativeToTheParentAndSizeInUnits) {
    // Without a procedure of its own the template position stands.
    HWND hwnd = Load(kDlgHidden, nullptr, nullptr);
    ASSERT_NE(hwnd, 0u);
    FontScale s = ScaleOf(pm::gpi::DefaultFontName());
    SWP swp;
    WinQueryWindowPos(hwnd, &swp);
    // The parent is the desktop, so the template's 20 and 30 units are measured from the screen's
    // lower left corner.
    EXPECT_EQ(swp.x, 20 * s.cx / 4);
    EXPECT_EQ(swp.y, 30 * s.cy / 8);
    EXPECT_EQ(swp.cx, 120 * s.cx / 4);
    // The template's height is the items' room; its title bar comes on top.
    EXPECT_EQ(swp.cy, 60 * s.cy / 8 + WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR));
}

TEST_F(Dialogs, ProcedureCentresItsDialogAtInit) {
    int param = 42;
    HWND hwnd = Load(kDlgMain, &param);
    ASSERT_NE(hwnd, 0u);
    EXPECT_EQ(g_seen.cInit, 1);
    EXPECT_EQ(g_seen.pInitParam, &param);
    // The procedure is told of the entry field, the first tab stop, before the focus is settled.
    EXPECT_EQ(g_seen.hwndInitFocus, WinWindowFromID(hwnd, 102));
    SWP swp;
    WinQueryWindowPos(hwnd, &swp);
    // Repeats the sum in Centre from the final position, which shows that nothing moved the dialog
    // after WM_INITDLG.
    EXPECT_EQ(swp.x, (WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN) - swp.cx) / 2);
    EXPECT_EQ(swp.y, (WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN) - swp.cy) / 2);
    EXPECT_EQ(WinQueryWindow(hwnd, QW_OWNER), OwnerClient());
    // HWND_DESKTOP is a constant, while the query returns a real handle, hence the comparison with
    // WinQueryDesktopWindow.
    EXPECT_EQ(WinQueryWindow(hwnd, QW_PARENT), WinQueryDesktopWindow(Hab(), 0));
}

// Pixels inside an item's rectangle that differ from the dialog's face.
int InkIn(HWND hwndDlg, ULONG id) {
    SWP dlg, item;
    WinQueryWindowPos(hwndDlg, &dlg);
    WinQueryWindowPos(WinWindowFromID(hwndDlg, id), &item);
    const pm::Surface& s = pm::test::Screen();
    uint32_t face = pm::gpi::ColorToRgb(SYSCLR_DIALOGBACKGROUND);
    int n = 0;
    for (int y = dlg.y + item.y + 1; y < dlg.y + item.y + item.cy - 1; y++)
        for (int x = dlg.x + item.x + 1; x < dlg.x + item.x + item.cx - 1; x++)
            if (s.Contains(x, y) && (s.Get(x, y) & 0xffffff) != face) n++;
    return n;
}

TEST_F(Dialogs, ItemsInsidePanelsAndFramesStayVisible) {
    HWND hwnd = Load(kDlgPanels, nullptr, nullptr);
    ASSERT_NE(hwnd, 0u);
    pm::test::RunUntilIdle(Hab());
    // An item painted over by its panel would show a single flat colour; asking for more than 10
    // pixels keeps a few stray ones from passing as text.
    EXPECT_GT(InkIn(hwnd, 402), 10) << "text over the empty panel";
    EXPECT_GT(InkIn(hwnd, 403), 10) << "check box inside the frame";
    // The frame still shows: its outline lies on its own edge.
    SWP dlg, fr;
    WinQueryWindowPos(hwnd, &dlg);
    WinQueryWindowPos(WinWindowFromID(hwnd, 404), &fr);
    uint32_t face = pm::gpi::ColorToRgb(SYSCLR_DIALOGBACKGROUND);
    // Samples the middle of the frame's bottom row, since y grows upwards. InkIn would not do
    // here, as it leaves out the edge.
    EXPECT_NE(pm::test::Screen().Get(dlg.x + fr.x + fr.cx / 2, dlg.y + fr.y) & 0xffffff, face);
    // Keyboard order is still the template's: the check box is the first
    // tab stop, and the frame after it starts a group of its own.
    EXPECT_EQ(WinEnumDlgItem(hwnd, 0, EDI_FIRSTTABITEM), WinWindowFromID(hwnd, 403));
    // Item 402 is the last of its group, so an item that encloses others must not have been moved
    // into the group when the windows were stacked.
    EXPECT_EQ(WinEnumDlgItem(hwnd, WinWindowFromID(hwnd, 402), EDI_LASTGROUPITEM), WinWindowFromID(hwnd, 402));
    EXPECT_EQ(WinEnumDlgItem(hwnd, WinWindowFromID(hwnd, 404), EDI_FIRSTGROUPITEM), WinWindowFromID(hwnd, 404));
    // A click on the enclosed check box reaches it.
    ASSERT_EQ(Steps("click-id 403\n"), 0);
    EXPECT_EQ(LONGFROMMR(WinSendDlgItemMsg(hwnd, 403, BM_QUERYCHECK, 0, 0)), 1u);
}

TEST_F(Dialogs, PresentationParametersOfTheTemplateReachTheWindows) {
    HWND hwnd = Load(kDlgPanels, nullptr, nullptr);
    ASSERT_NE(hwnd, 0u);
    struct Case {
        ULONG id;  // 0: the dialog itself
        ULONG pp;
        std::string value;
    } cases[] = {
        {0, PP_FONTNAMESIZE, std::string("8.Helv", 7)},
        {403, PP_FONTNAMESIZE, std::string("20.Helv", 8)},
        {403, PP_FOREGROUNDCOLOR, std::string("\x00\x00\xff\x00", 4)},  // 4 bytes, little-endian RGB
    };
    for (const Case& c : cases) {
        HWND h = c.id ? WinWindowFromID(hwnd, c.id) : hwnd;
        char buf[32] = {};
        ULONG found = 0;
        // QPF_NOINHERIT limits the query to the window's own parameters, so a value inherited from
        // the dialog cannot pass for one set on the item.
        ULONG cb = WinQueryPresParam(h, c.pp, 0, &found, sizeof buf, buf, QPF_NOINHERIT);
        EXPECT_EQ(std::string(buf, cb), c.value) << c.id << " " << c.pp;
    }
    // An item without its own font inherits the dialog's.
    char buf[32] = {};
    ULONG found = 0;
    // With flags of 0 the search may go on beyond the item, which is how the dialog's font is
    // found.
    ULONG cb = WinQueryPresParam(WinWindowFromID(hwnd, 402), PP_FONTNAMESIZE, 0, &found, sizeof buf, buf, 0);
    EXPECT_EQ(std::string(buf, cb), std::string("8.Helv", 7));
}

// ---- Modeless dialogs -------------------------------------------------------

TEST_F(Dialogs, LoadDlgReturnsAtOnceVisibleAsTheTemplateSays) {
    HWND shown = Load(kDlgMain);
    HWND hidden = Load(kDlgHidden);
    ASSERT_NE(shown, 0u);
    ASSERT_NE(hidden, 0u);
    EXPECT_TRUE(WinIsWindowVisible(shown));
    // Centre has already moved and activated this dialog during WM_INITDLG, and it must still be
    // hidden.
    EXPECT_FALSE(WinIsWindowVisible(hidden));
    EXPECT_EQ(g_seen.cInit, 2);
    // A modeless dialog leaves its owner alone.
    EXPECT_TRUE(WinIsWindowEnabled(OwnerFrame()));
}

TEST_F(Dialogs, FocusGoesToTheFirstTabStopAndTheDumpShowsIt) {
    HWND hwnd = Load(kDlgMain);
    ASSERT_NE(hwnd, 0u);
    EXPECT_EQ(FocusId(), 102);
    std::string dump = pm::test::Dump();
    std::string line = DumpLineOf(dump, {"class=WC_ENTRYFIELD", "id=102"});
    EXPECT_NE(line.find("focus=1"), std::string::npos) << dump;
    EXPECT_TRUE(DumpHas(dump, {"class=WC_FRAME", "text=\"Testdialog\"", "focus=0"})) << dump;
    EXPECT_TRUE(DumpHas(dump, {"class=WC_BUTTON", "text=\"~Weiter\"", "focus=0"})) << dump;
}

TEST_F(Dialogs, FocusSetByTheProcedureAtInitStays) {
    // Item 106 is not the first tab stop, so the default choice, 102, would be noticed.
    g_focusAtInit = 106;
    HWND hwnd = Load(kDlgMain);
    ASSERT_NE(hwnd, 0u);
    EXPECT_EQ(FocusId(), 106);
    // Modal as well, where the dialog is shown after WM_INITDLG.
    long focusDuring = -1;
    ModalRun run = RunModal([] { return WinDlgBox(HWND_DESKTOP, OwnerClient(), TestDlgProc, 0, kDlgMain, nullptr); },
                            "wait 100\nkey Escape\n", [&] { focusDuring = FocusId(); });
    EXPECT_EQ(run.result, ULONG(DID_CANCEL)) << run.error;
    EXPECT_EQ(focusDuring, 106);
}

TEST_F(Dialogs, FirstTabStopSkipsDisabledItems) {
    HWND hwnd = Load(kDlgHidden);
    ASSERT_NE(hwnd, 0u);
    // Compares the item passed with WM_INITDLG, so the disabled one must have been passed over
    // before the procedure was called.
    EXPECT_EQ(g_seen.hwndInitFocus, WinWindowFromID(hwnd, 302));
}

TEST_F(Dialogs, ItemOfAnUnknownClassIsLeftOut) {
    HWND hwnd = Load(kDlgHidden);
    ASSERT_NE(hwnd, 0u);
    EXPECT_EQ(WinWindowFromID(hwnd, 304), 0u);
    EXPECT_NE(WinWindowFromID(hwnd, 303), 0u);
    // The remaining items are still created and keep their order: 303 ends the tab order although
    // 304 is missing.
    EXPECT_EQ(WinEnumDlgItem(hwnd, 0, EDI_LASTTABITEM), WinWindowFromID(hwnd, 303));
}

TEST_F(Dialogs, TabAndShiftTabWalkTheTabStopsInTemplateOrder) {
    HWND hwnd = Load(kDlgMain);
    ASSERT_NE(hwnd, 0u);
    ASSERT_EQ(FocusId(), 102);
    struct Step {
        const char* keys;
        long focus;
    } steps[] = {
        {"key Tab", 103},     {"key Tab", 106},       {"key Tab", 1},         {"key Tab", 2},
        {"key Tab", 107},     {"key Tab", 102},       {"key shift+Tab", 107}, {"key shift+Tab", 2},
        {"key shift+Tab", 1}, {"key shift+Tab", 106}, {"key shift+Tab", 103}, {"key shift+Tab", 102},
    };
    // The steps build on each other. Forward the order is 102, 103, 106, 1, 2, 107 and back to
    // 102; the radio buttons 104 and 105 are skipped because their group is one stop. The first
    // shift+Tab starts from 102 and so has to wrap to 107.
    int i = 0;
    for (const Step& s : steps) {
        std::string err;
        ASSERT_EQ(Steps(std::string(s.keys) + "\n", &err), 0) << err;
        EXPECT_EQ(FocusId(), s.focus) << "step " << i << ": " << s.keys;
        i++;
    }
}

TEST_F(Dialogs, DefaultEmphasisFollowsTheFocusAmongPushButtons) {
    HWND hwnd = Load(kDlgMain);
    ASSERT_NE(hwnd, 0u);
    struct Step {
        const char* keys;
        ULONG emphasised;  // the push button that shows as default
    } steps[] = {
        {"", 1},  // the entry field has the focus: the template's default
        {"key Tab\nkey Tab\nkey Tab\n", 1},  // on OK itself
        {"key Tab\n", 2},  // on "Abbruch"
        {"key Right\n", 107},  // arrows within the buttons' group
        {"key Tab\n", 1},  // back in the entry field
        {"key alt+k\n", 1},  // the check box
    };
    // The key strings add up, so each row continues from the focus the previous one left: 102,
    // then 1, 2, 107, 102 and 106. The empty first row checks the state right after loading.
    for (const Step& st : steps) {
        if (*st.keys) {
            ASSERT_EQ(Steps(st.keys), 0);
        }
        // All three buttons are checked at every step, since the emphasis must leave the old
        // button as well as reach the new one.
        for (ULONG id : {1u, 2u, 107u}) {
            bool fDefault = (WinQueryWindowULong(WinWindowFromID(hwnd, id), QWL_STYLE) & BS_DEFAULT) != 0;
            EXPECT_EQ(fDefault, id == st.emphasised) << st.keys << " button " << id;
        }
    }
}

TEST_F(Dialogs, ArrowsMoveAndCheckWithinTheRadioGroup) {
    HWND hwnd = Load(kDlgMain);
    ASSERT_NE(hwnd, 0u);
    ASSERT_EQ(Steps("key Tab\n"), 0);
    ASSERT_EQ(FocusId(), 103);
    struct Step {
        const char* key;
        long focus;
    } steps[] = {
        {"key Down", 104}, {"key Down", 105}, {"key Down", 103}, {"key Up", 105}, {"key Left", 104}, {"key Right", 105},
    };
    // Focus and check mark have to move together. Starting at 103, Down goes to 104 and 105 and
    // wraps to 103; Up from there wraps back to 105.
    for (const Step& s : steps) {
        ASSERT_EQ(Steps(std::string(s.key) + "\n"), 0);
        EXPECT_EQ(FocusId(), s.focus) << s.key;
        for (ULONG id : {103u, 104u, 105u}) {
            ULONG checked = LONGFROMMR(WinSendDlgItemMsg(hwnd, id, BM_QUERYCHECK, 0, 0));
            EXPECT_EQ(checked, id == ULONG(s.focus) ? 1u : 0u) << s.key << " item " << id;
        }
    }
    // The arrows stay inside the group: they never reach the check box.
    ASSERT_EQ(Steps("key Tab\n"), 0);
    EXPECT_EQ(FocusId(), 106);
    // Tab back into the group lands on its checked button.
    ASSERT_EQ(Steps("key shift+Tab\n"), 0);
    // Returning to 105 rather than 103 shows that the tab stop follows the checked button, not the
    // template's first one.
    EXPECT_EQ(FocusId(), 105);
}

TEST_F(Dialogs, MnemonicsActivateTheirItems) {
    HWND hwnd = Load(kDlgMain);
    ASSERT_NE(hwnd, 0u);
    // Alt+K clicks the check box (the entry field has the focus and keeps
    // plain letters for itself).
    ASSERT_EQ(Steps("key alt+k\n"), 0);
    EXPECT_EQ(LONGFROMMR(WinSendDlgItemMsg(hwnd, 106, BM_QUERYCHECK, 0, 0)), 1u);
    EXPECT_EQ(FocusId(), 106);
    // On a button a plain letter is a mnemonic; "~Name:" is a static, which
    // hands the focus to the next tab stop, the entry field.
    ASSERT_EQ(Steps("key n\n"), 0);
    EXPECT_EQ(FocusId(), 102);
}

TEST_F(Dialogs, DismissHidesAModelessDialogAndRefusesNonWindows) {
    HWND hwnd = Load(kDlgMain);
    ASSERT_NE(hwnd, 0u);
    // Dismissing only hides the window; it still has to be destroyed, which TearDown does.
    EXPECT_TRUE(WinDismissDlg(hwnd, 5));
    EXPECT_TRUE(WinIsWindow(Hab(), hwnd));
    EXPECT_FALSE(WinIsWindowVisible(hwnd));
    EXPECT_FALSE(WinDismissDlg(0, 1));
    EXPECT_FALSE(WinDismissDlg(0x7ff01234, 1));
}

// ---- Modal dialogs ----------------------------------------------------------

TEST_F(Dialogs, DlgBoxReturnsWhatTheKeysDismissWith) {
    struct Case {
        const char* steps;
        ULONG result;
        const char* text;  // entry field text read at DID_OK
    } cases[] = {
        {"key Enter\n", DID_OK, ""},
        {"type abc\nkey Enter\n", DID_OK, "abc"},
        {"key Escape\n", DID_CANCEL, nullptr},
        {"type abc\nkey Escape\n", DID_CANCEL, nullptr},
        // Enter presses the push button with the focus: "Abbruch".
        {"key Tab\nkey Tab\nkey Tab\nkey Tab\nkey Enter\n", DID_CANCEL, nullptr},
        // ... and the default button when the focus is on a check box.
        {"key Tab\nkey Tab\nkey Enter\n", DID_OK, ""},
        {"key alt+w\n", 107, nullptr},
        {"key Tab\nkey Tab\nkey Tab\nkey w\n", 107, nullptr},
        {"click-id 107\n", 107, nullptr},
        {"click-id 2\n", DID_CANCEL, nullptr},
    };
    // Each case starts with an empty record, so text read in an earlier run cannot satisfy a later
    // one. From 102, two Tabs lead to check box 106, three to OK and four to "Abbruch", which
    // explains why Enter gives different results.
    for (const Case& c : cases) {
        g_seen = Seen{};
        int param = 7;
        // The lambda captures param by reference because its address is what gets checked: the
        // same pointer must arrive with WM_INITDLG.
        ModalRun run =
            RunModal([&] { return WinDlgBox(HWND_DESKTOP, OwnerClient(), TestDlgProc, 0, kDlgMain, &param); }, c.steps);
        EXPECT_EQ(run.scriptStatus, 0) << c.steps << run.error;
        EXPECT_EQ(run.result, c.result) << c.steps;
        EXPECT_EQ(g_seen.pInitParam, &param);
        // A null text marks cases that do not pass through DID_OK, where there is nothing to
        // compare.
        if (c.text) {
            EXPECT_EQ(g_seen.textAtOk, c.text) << c.steps;
        }
    }
}

TEST_F(Dialogs, KeysTheDialogDoesNotUseNeverReachTheOwner) {
    // The count is compared with its value at the start rather than with zero, so characters the
    // owner received earlier do not matter.
    int before = OwnerCharCount();
    // On a push button: a letter that is no mnemonic, F5, Ctrl+X; then Escape.
    ModalRun run = RunModal([] { return WinDlgBox(HWND_DESKTOP, OwnerClient(), TestDlgProc, 0, kDlgMain, nullptr); },
                            "key Tab\nkey Tab\nkey Tab\nkey q\nkey F5\nkey ctrl+x\nkey Escape\n");
    EXPECT_EQ(run.result, ULONG(DID_CANCEL)) << run.error;
    EXPECT_EQ(OwnerCharCount(), before);
    // A modeless dialog as well.
    HWND hwnd = Load(kDlgMain);
    // The owner of a modeless dialog stays enabled, so here only the dialog itself can keep the
    // unused keys from it.
    ASSERT_NE(hwnd, 0u);
    ASSERT_EQ(Steps("key Tab\nkey Tab\nkey Tab\nkey q\nkey F5\n"), 0);
    EXPECT_EQ(OwnerCharCount(), before);
}

TEST_F(Dialogs, OwnerIsDisabledWhileTheModalDialogRuns) {
    // Starts with the opposite of the expected value, so the check fails if the callback is not
    // run.
    bool fEnabledDuring = true;
    HWND hwndActiveDuring = 0;
    std::string dump;
    ModalRun run = RunModal([] { return WinDlgBox(HWND_DESKTOP, OwnerClient(), TestDlgProc, 0, kDlgMain, nullptr); },
                            "wait 100\nkey Escape\n",
                            [&] {
                                fEnabledDuring = WinIsWindowEnabled(OwnerFrame());
                                hwndActiveDuring = WinQueryActiveWindow(HWND_DESKTOP);
                                dump = pm::test::Dump();
                            });
    EXPECT_EQ(run.result, ULONG(DID_CANCEL)) << run.error;
    EXPECT_FALSE(g_seen.fOwnerEnabledAtInit);
    // The call names the client as owner, yet it is the frame around it that must be disabled.
    EXPECT_FALSE(fEnabledDuring);
    EXPECT_NE(hwndActiveDuring, OwnerFrame());
    EXPECT_TRUE(DumpHas(dump, {"class=WC_FRAME", "text=\"Besitzer\"", "enabled=0"})) << dump;
    EXPECT_TRUE(DumpHas(dump, {"class=WC_ENTRYFIELD", "id=102", "focus=1"})) << dump;
    // Afterwards the owner works again and is active.
    EXPECT_TRUE(WinIsWindowEnabled(OwnerFrame()));
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), OwnerFrame());
    // The modal state must be cleared as well; otherwise a later test would start with a dialog
    // still registered as running.
    EXPECT_EQ(pm::core::CurrentModal(), 0u);
}

TEST_F(Dialogs, DialogThatDestroysItselfStillReportsItsResult) {
    // Alt+W leads to command 107, which dismisses the dialog and destroys it inside its own
    // procedure. The modal call then has to return 107 without the window and still restore the
    // owner.
    g_destroyAfterDismiss = true;
    ModalRun run = RunModal([] { return WinDlgBox(HWND_DESKTOP, OwnerClient(), TestDlgProc, 0, kDlgMain, nullptr); },
                            "key alt+w\n");
    EXPECT_EQ(run.result, 107u) << run.error;
    EXPECT_TRUE(WinIsWindowEnabled(OwnerFrame()));
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), OwnerFrame());
}

TEST_F(Dialogs, DialogDismissedAtInitReturnsAtOnceUnseen) {
    g_dismissAtInit = true;
    // The script is empty, so the dismissal during WM_INITDLG is the only thing here that ends the
    // run.
    ModalRun run =
        RunModal([] { return WinDlgBox(HWND_DESKTOP, OwnerClient(), TestDlgProc, 0, kDlgMain, nullptr); }, "");
    EXPECT_EQ(run.scriptStatus, 0) << run.error;
    EXPECT_EQ(run.result, 33u);
    EXPECT_FALSE(DumpHas(pm::test::Dump(), {"text=\"Testdialog\""}));
    EXPECT_TRUE(WinIsWindowEnabled(OwnerFrame()));
}

TEST_F(Dialogs, HiddenOwnerIsDisabledButNotActivatedAfterwards) {
    // A title bar is the only frame part, and the window style is 0, without WS_VISIBLE, so the
    // owner is created hidden.
    ULONG fcf = FCF_TITLEBAR;
    HWND client = 0;
    HWND hidden = WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, "DlgTestClient", "Versteckt", 0, 0, 0, &client);
    ASSERT_NE(hidden, 0u);
    bool fEnabledDuring = true;
    ModalRun run = RunModal([&] { return WinDlgBox(HWND_DESKTOP, hidden, TestDlgProc, 0, kDlgMain, nullptr); },
                            "wait 100\nkey Escape\n", [&] { fEnabledDuring = WinIsWindowEnabled(hidden); });
    EXPECT_EQ(run.result, ULONG(DID_CANCEL)) << run.error;
    EXPECT_FALSE(fEnabledDuring);
    EXPECT_TRUE(WinIsWindowEnabled(hidden));
    // Giving the activation back to an owner that cannot be seen would leave the user with no
    // visible active window.
    EXPECT_NE(WinQueryActiveWindow(HWND_DESKTOP), hidden);
    // Created without Load, so TearDown does not know this window.
    WinDestroyWindow(hidden);
}

TEST_F(Dialogs, MessageBoxOwnedByAModalDialogDisablesItInTurn) {
    g_askOn107 = true;
    bool fDialogEnabled = true, fOwnerEnabled = true;
    std::string dump;
    // Alt+W opens the message box and N answers it. The answer passes from the box to
    // WinDismissDlg in TestDlgProc and from there to the result of WinDlgBox.
    ModalRun run = RunModal([] { return WinDlgBox(HWND_DESKTOP, OwnerClient(), TestDlgProc, 0, kDlgMain, nullptr); },
                            "key alt+w\nwait 100\nkey n\n",
                            [&] {
                                HWND box = WinQueryActiveWindow(HWND_DESKTOP);
                                // The box is the active window, and its owner is the dialog, whose
                                // handle the test does not otherwise have.
                                HWND dlg = WinQueryWindow(box, QW_OWNER);
                                fDialogEnabled = WinIsWindowEnabled(dlg);
                                fOwnerEnabled = WinIsWindowEnabled(OwnerFrame());
                                dump = pm::test::Dump();
                            });
    EXPECT_EQ(run.result, ULONG(MBID_NO)) << run.error;
    EXPECT_FALSE(fDialogEnabled);
    EXPECT_FALSE(fOwnerEnabled);
    EXPECT_TRUE(DumpHas(dump, {"class=WC_FRAME", "text=\"Testdialog\"", "enabled=0"})) << dump;
    EXPECT_TRUE(DumpHas(dump, {"class=WC_BUTTON", "text=\"~Ja\"", "focus=1"})) << dump;
    // Both levels have ended by now, so the frame disabled by the outer one must be enabled and
    // active again.
    EXPECT_TRUE(WinIsWindowEnabled(OwnerFrame()));
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), OwnerFrame());
}

TEST_F(Dialogs, CloseRequestBecomesCancel) {
    // TestDlgProc has no case for WM_CLOSE, so the default procedure has to turn it into
    // DID_CANCEL. No key is sent that could end the run instead.
    g_closeAtInit = true;
    ModalRun run =
        RunModal([] { return WinDlgBox(HWND_DESKTOP, OwnerClient(), TestDlgProc, 0, kDlgMain, nullptr); }, "");
    EXPECT_EQ(run.result, ULONG(DID_CANCEL)) << run.error;
    EXPECT_TRUE(WinIsWindowEnabled(OwnerFrame()));
}

TEST_F(Dialogs, DialogLargerThanTheScreenOpensAndClosesWithEscape) {
    SWP swp{};
    bool fVisible = false;
    ModalRun run = RunModal([] { return WinDlgBox(HWND_DESKTOP, OwnerClient(), TestDlgProc, 0, kDlgHuge, nullptr); },
                            "wait 100\nkey Escape\n",
                            [&] {
                                HWND h = WinQueryActiveWindow(HWND_DESKTOP);
                                WinQueryWindowPos(h, &swp);
                                fVisible = WinIsWindowVisible(h);
                            });
    EXPECT_EQ(run.result, ULONG(DID_CANCEL)) << run.error;
    EXPECT_TRUE(fVisible);
    EXPECT_GT(swp.cx, WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN));
    EXPECT_GT(swp.cy, WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN));
    // Centre yields half of a negative difference. A dialog 1000 wide on a 640 wide screen gets x
    // = -180, and this position must not be pushed back onto the screen.
    EXPECT_LT(swp.x, 0);
    EXPECT_LT(swp.y, 0);
}

TEST_F(Dialogs, ProcessDlgRunsALoadedDialog) {
    HWND hwnd = Load(kDlgHidden);
    ASSERT_NE(hwnd, 0u);
    // Runs a dialog that was loaded beforehand and is hidden by its template; loading and running
    // are the two halves that WinDlgBox combines.
    ModalRun run = RunModal([hwnd] { return WinProcessDlg(hwnd); }, "key Escape\n");
    EXPECT_EQ(run.result, ULONG(DID_CANCEL)) << run.error;
    // WinProcessDlg leaves the window to its caller.
    EXPECT_TRUE(WinIsWindow(Hab(), hwnd));
    EXPECT_EQ(WinProcessDlg(0), ULONG(DID_ERROR));
    // An ordinary frame is a valid window but not a dialog, and is refused with the same value as
    // a null handle.
    EXPECT_EQ(WinProcessDlg(OwnerFrame()), ULONG(DID_ERROR));
}

TEST_F(Dialogs, MissingTemplateFailsWithoutAWindow) {
    // The topmost window serves as the witness: a window left behind on top by a failed call would
    // take its place.
    HWND before = WinQueryWindow(WinQueryDesktopWindow(Hab(), 0), QW_TOP);
    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, OwnerClient(), TestDlgProc, 0, kDlgMissing, nullptr), ULONG(DID_ERROR));
    EXPECT_EQ(WinLoadDlg(HWND_DESKTOP, OwnerClient(), TestDlgProc, 0, kDlgMissing, nullptr), 0u);
    // Here the template exists and only the owner is invalid. The call has to fail before the
    // procedure is reached, as the zero count below shows.
    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, 0x7ff01234, TestDlgProc, 0, kDlgMain, nullptr), ULONG(DID_ERROR));
    EXPECT_EQ(g_seen.cInit, 0);
    EXPECT_EQ(WinQueryWindow(WinQueryDesktopWindow(Hab(), 0), QW_TOP), before);
    EXPECT_TRUE(WinIsWindowEnabled(OwnerFrame()));
}

// ---- Item helpers -------------------------------------------------------------

TEST_F(Dialogs, QueryDlgItemTextCopiesWhatFitsWithItsZero) {
    HWND hwnd = Load(kDlgHidden);
    ASSERT_NE(hwnd, 0u);
    ASSERT_TRUE(WinSetDlgItemText(hwnd, 302, "Hallo"));
    struct Case {
        // The size given counts the terminating zero, the returned length does not. A size of 5
        // therefore yields "Hall" and 4, and a size of 1 leaves room for the zero alone.
        LONG cch;
        ULONG n;
        const char* text;
    } cases[] = {{100, 5, "Hallo"}, {6, 5, "Hallo"}, {5, 4, "Hall"}, {2, 1, "H"}, {1, 0, ""}};
    for (const Case& c : cases) {
        char buf[16];
        // Filling the buffer first makes sure that the text compared comes from the call and not
        // from bytes that happened to be zero.
        std::memset(buf, 'x', sizeof buf);
        EXPECT_EQ(WinQueryDlgItemText(hwnd, 302, c.cch, buf), c.n) << c.cch;
        EXPECT_STREQ(buf, c.text) << c.cch;
    }
    // The old content shows that asking for a missing item empties the buffer instead of leaving
    // it alone.
    char buf[8] = "alt";
    EXPECT_EQ(WinQueryDlgItemText(hwnd, 999, sizeof buf, buf), 0u);
    EXPECT_STREQ(buf, "");
    EXPECT_FALSE(WinSetDlgItemText(hwnd, 999, "x"));
    EXPECT_EQ(WinSendDlgItemMsg(hwnd, 999, WM_QUERYDLGCODE, 0, 0), (MRESULT)0);
}

TEST_F(Dialogs, DlgItemShortsRoundTripAndRejectNonNumbers) {
    HWND hwnd = Load(kDlgHidden);
    ASSERT_NE(hwnd, 0u);
    struct Case {
        const char* text;
        BOOL fSigned;
        BOOL ok;
        // The result is passed in 16 bits whatever the sign flag. Unsigned 65535 therefore arrives
        // as SHORT(-1), the same bits, while signed 32768 and unsigned 65536 are out of range and
        // fail.
        SHORT value;
    } cases[] = {
        {"12", TRUE, TRUE, 12},       {"-12", TRUE, TRUE, -12},       {"-12", FALSE, FALSE, 0},
        {"32767", TRUE, TRUE, 32767}, {"32768", TRUE, FALSE, 0},      {"65535", FALSE, TRUE, SHORT(-1)},
        {"65536", FALSE, FALSE, 0},   {"-32768", TRUE, TRUE, -32768}, {" 7 ", TRUE, TRUE, 7},
        {"7a", TRUE, FALSE, 0},       {"", TRUE, FALSE, 0},           {"abc", FALSE, FALSE, 0},
    };
    for (const Case& c : cases) {
        WinSetDlgItemText(hwnd, 302, c.text);
        SHORT v = 99;
        EXPECT_EQ(WinQueryDlgItemShort(hwnd, 302, &v, c.fSigned), c.ok) << c.text;
        // After a failure only the return value is checked; what is left in v is not laid down
        // here.
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    char buf[16];
    // USHORT(-5) is 65536 - 5 = 65531. The flag alone decides whether these bits are written as
    // "-5" or "65531".
    ASSERT_TRUE(WinSetDlgItemShort(hwnd, 302, USHORT(-5), TRUE));
    WinQueryDlgItemText(hwnd, 302, sizeof buf, buf);
    EXPECT_STREQ(buf, "-5");
    ASSERT_TRUE(WinSetDlgItemShort(hwnd, 302, USHORT(-5), FALSE));
    WinQueryDlgItemText(hwnd, 302, sizeof buf, buf);
    EXPECT_STREQ(buf, "65531");
    SHORT v;
    EXPECT_FALSE(WinQueryDlgItemShort(hwnd, 999, &v, TRUE));
}

TEST_F(Dialogs, EnumDlgItemFollowsTabStopsAndGroups) {
    HWND hwnd = Load(kDlgMain);
    ASSERT_NE(hwnd, 0u);
    struct Case {
        ULONG from;  // 0: no window
        ULONG code;
        ULONG expect;
    } cases[] = {
        {0, EDI_FIRSTTABITEM, 102},     {0, EDI_LASTTABITEM, 107},     {102, EDI_NEXTTABITEM, 103},
        {107, EDI_NEXTTABITEM, 102},    {102, EDI_PREVTABITEM, 107},   {104, EDI_NEXTTABITEM, 106},
        {103, EDI_NEXTGROUPITEM, 104},  {105, EDI_NEXTGROUPITEM, 103}, {103, EDI_PREVGROUPITEM, 105},
        {104, EDI_FIRSTGROUPITEM, 103}, {104, EDI_LASTGROUPITEM, 105}, {1, EDI_NEXTGROUPITEM, 2},
        {107, EDI_NEXTGROUPITEM, 1},    {102, EDI_NEXTGROUPITEM, 102}, {101, EDI_FIRSTGROUPITEM, 101},
    };
    // The rows rest on the groups 103 to 105 and 1, 2, 107, while 101 and 102 each stand alone.
    // Steps wrap inside a group, so 105 is followed by 103 and 102 by itself. Starting from 104,
    // which is no tab stop, the next stop is still 106.
    for (const Case& c : cases) {
        HWND from = c.from ? WinWindowFromID(hwnd, c.from) : 0;
        HWND h = WinEnumDlgItem(hwnd, from, c.code);
        EXPECT_EQ(h ? WinQueryWindowUShort(h, QWS_ID) : 0, c.expect) << "from " << c.from << " code " << c.code;
    }
    // A disabled item leaves the tab order.
    WinEnableWindow(WinWindowFromID(hwnd, 106), FALSE);
    // With 106 enabled the stop after 103 would be 106; disabled, it is passed over and OK with id
    // 1 comes next.
    HWND h = WinEnumDlgItem(hwnd, WinWindowFromID(hwnd, 103), EDI_NEXTTABITEM);
    EXPECT_EQ(WinQueryWindowUShort(h, QWS_ID), 1u);
    EXPECT_EQ(WinEnumDlgItem(0, 0, EDI_FIRSTTABITEM), 0u);
    // An unknown code gives no window, just like a missing dialog.
    EXPECT_EQ(WinEnumDlgItem(hwnd, 0, 77), 0u);
}

}  // namespace
