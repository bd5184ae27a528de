// Menus: loading, item queries and changes, attributes searched through
// submenus, wrapping of the bar, the dump, pop-up placement, and menu use
// by keyboard and mouse with the messages the owner hears.
#include <cstring>
#include <string>

#include "gpi.h"
#include "harness.h"
#include "testing.h"

using namespace frametest;

namespace {

const ULONG kFcf = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_MINBUTTON | FCF_MAXBUTTON | FCF_ACCELTABLE;

// Gives each test a new frame with both menus, so attributes, texts and items that one test
// changes do not carry over to the next. tf is a copy of the harness's record and serves for its
// handles.
class MenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        tf = CreateTestFrame(kFcf, true);
        ASSERT_NE(tf.hwndFrame, NULLHANDLE);
        ASSERT_NE(tf.hwndMenu, NULLHANDLE);
        ASSERT_NE(tf.hwndToolbar, NULLHANDLE);
    }
    void TearDown() override {
        // Some tests end with a pull-down still open; menu mode is ended while the menu and its
        // frame still exist.
        WinSendMsg(tf.hwndMenu, MM_ENDMENUMODE, MPFROMSHORT(TRUE), MPVOID);
        DestroyTestFrame(tf);
    }
    // fSearch goes into the high half of mp1 and lets the menu look through its submenus. The
    // answer holds only the bits in mask, so a query for MIA_DISABLED gives MIA_DISABLED or 0.
    USHORT Attr(USHORT id, USHORT mask, bool fSearch = true) {
        return SHORT1FROMMR(WinSendMsg(tf.hwndMenu, MM_QUERYITEMATTR, MPFROM2SHORT(id, fSearch), MPFROMSHORT(mask)));
    }
    // The item's rectangle on the screen, through MM_QUERYITEMRECT.
    RECTL ItemOnScreen(HWND hwndMenu, USHORT id) {
        RECTL r{};
        EXPECT_TRUE(WinSendMsg(hwndMenu, MM_QUERYITEMRECT, MPFROM2SHORT(id, FALSE), MPFROMP(&r)));
        // The rectangle is relative to the menu window, so both corners are mapped. An item from
        // 0,0 to 80,20 in a menu at 104,300 becomes 104,300 to 184,320.
        POINTL pt[2] = {{r.xLeft, r.yBottom}, {r.xRight, r.yTop}};
        WinMapWindowPoints(hwndMenu, HWND_DESKTOP, pt, 2);
        return RECTL{pt[0].x, pt[0].y, pt[1].x, pt[1].y};
    }
    HWND SubmenuOf(USHORT id) {
        MENUITEM mi{};
        EXPECT_TRUE(WinSendMsg(tf.hwndMenu, MM_QUERYITEM, MPFROM2SHORT(id, TRUE), MPFROMP(&mi)));
        return mi.hwndSubMenu;
    }
    TestFrame tf;
};

// Returns the text from the first match up to, but not including, the line end, so the indentation
// before it is left out. No match gives an empty string. Callers end the number with a blank, as
// in "item id=1100 ", so that a longer number with the same first digits does not match.
std::string DumpLineOf(const std::string& dump, const std::string& start) {
    size_t p = dump.find(start);
    if (p == std::string::npos) return {};
    size_t e = dump.find('\n', p);
    return dump.substr(p, e == std::string::npos ? std::string::npos : e - p);
}

}  // namespace

TEST(MenuLoad, MissingMenuGivesNoWindow) {
    EXPECT_EQ(WinLoadMenu(HWND_OBJECT, 0, 4711), NULLHANDLE);
    EXPECT_EQ(WinLoadMenu(0x7fff1234, 0, 1000), NULLHANDLE) << "a handle that names no window";
}

TEST(MenuLoad, PopupMenuIsParkedUnderTheObjectWindow) {
    HWND hwnd = WinLoadMenu(HWND_OBJECT, 0, 2101);
    ASSERT_NE(hwnd, NULLHANDLE);
    EXPECT_EQ(WinQueryWindow(hwnd, QW_PARENT), HWND_OBJECT);
    EXPECT_FALSE(WinIsWindowVisible(hwnd));
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(hwnd, MM_QUERYITEMCOUNT, MPVOID, MPVOID)), 4);
    // The menu hangs under HWND_OBJECT and not under a frame, so no frame's destruction takes it
    // along.
    WinDestroyWindow(hwnd);
}

TEST_F(MenuTest, MenusLoadedOntoTheFrameAreFrameControls) {
    for (HWND h : {tf.hwndMenu, tf.hwndToolbar}) {
        EXPECT_EQ(WinQueryWindow(h, QW_PARENT), tf.hwndFrame);
        EXPECT_EQ(WinQueryWindow(h, QW_OWNER), tf.hwndFrame);
        EXPECT_EQ(WinQueryWindowUShort(h, QWS_ID), FID_MENU);
    }
    // Both windows carry the id FID_MENU, so an id lookup can find only one of them; the tests
    // below use the stored handles instead.
    EXPECT_EQ(WinWindowFromID(tf.hwndFrame, FID_MENU), tf.hwndToolbar) << "the menu loaded last";
}

TEST_F(MenuTest, ItemsByPosition) {
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(tf.hwndMenu, MM_QUERYITEMCOUNT, MPVOID, MPVOID)), 3);
    struct {
        SHORT pos;
        SHORT id;
    } cases[] = {{0, 1001}, {1, 1100}, {2, 1300}, {3, MIT_ERROR}, {-1, MIT_ERROR}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.pos);
        // The 16-bit answer comes out unsigned; the cast turns 0xFFFF back into -1, so it can
        // equal MIT_ERROR.
        EXPECT_EQ(SHORT(SHORT1FROMMR(WinSendMsg(tf.hwndMenu, MM_ITEMIDFROMPOSITION, MPFROMSHORT(c.pos), MPVOID))),
                  c.id);
    }
}

TEST_F(MenuTest, ItemTextKeepsMnemonicAndTabAndIsCutToTheBuffer) {
    const char* full = "~Suchen ...\tAlt + S";
    size_t len = std::strlen(full);
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(tf.hwndMenu, MM_QUERYITEMTEXTLENGTH, MPFROMSHORT(1107), MPVOID)), len);
    // cchMax counts the closing zero. The text has 19 characters: room for 20 returns all 19, room
    // for 19 returns 18, and room for 1 returns just the terminator.
    struct {
        USHORT cchMax;
        size_t expectLen;
    } cases[] = {{USHORT(len + 1), len}, {USHORT(len), len - 1}, {1, 0}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.cchMax);
        char buf[64];
        // Filled with a visible character, so a missing terminator would show up as extra x's in
        // the comparison below.
        std::memset(buf, 'x', sizeof buf);
        USHORT n = SHORT1FROMMR(WinSendMsg(tf.hwndMenu, MM_QUERYITEMTEXT, MPFROM2SHORT(1107, c.cchMax), MPFROMP(buf)));
        EXPECT_EQ(n, c.expectLen);
        EXPECT_EQ(std::string(buf), std::string(full, c.expectLen));
    }
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(tf.hwndMenu, MM_QUERYITEMTEXT, MPFROM2SHORT(4711, 10), MPFROMP(nullptr))), 0);
}

TEST_F(MenuTest, AttributesAreFoundInSubmenusOnlyWhenAsked) {
    EXPECT_EQ(Attr(1104, MIA_DISABLED), MIA_DISABLED) << "disabled in the resource";
    EXPECT_EQ(Attr(1104, MIA_DISABLED, false), 0) << "not an item of the bar itself";
    EXPECT_FALSE(
        WinSendMsg(tf.hwndMenu, MM_SETITEMATTR, MPFROM2SHORT(1007, FALSE), MPFROM2SHORT(MIA_CHECKED, MIA_CHECKED)));
    EXPECT_EQ(Attr(1007, MIA_CHECKED), 0);
    // The rows run in order against one menu. Only bits in mask change, to their value in data:
    // the last row sets MIA_DISABLED on 1101 and clears MIA_CHECKED. The third row's mark on 1311
    // is read again after the loop.
    struct {
        USHORT id, mask, data, expect;
    } steps[] = {
        {1007, MIA_CHECKED, MIA_CHECKED, MIA_CHECKED},  // check mark on
        {1007, MIA_CHECKED, 0, 0},  // and off again
        {1311, MIA_CHECKED, MIA_CHECKED, MIA_CHECKED},  // two levels down
        {1104, MIA_DISABLED, 0, 0},  // enabled
        {1101, MIA_DISABLED | MIA_CHECKED, MIA_DISABLED, MIA_DISABLED},
    };
    for (auto& s : steps) {
        SCOPED_TRACE(s.id);
        EXPECT_TRUE(WinSendMsg(tf.hwndMenu, MM_SETITEMATTR, MPFROM2SHORT(s.id, TRUE), MPFROM2SHORT(s.mask, s.data)));
        EXPECT_EQ(Attr(s.id, s.mask), s.expect);
    }
    EXPECT_EQ(Attr(1311, MIA_CHECKED | MIA_DISABLED), MIA_CHECKED) << "attributes last until changed";
}

TEST_F(MenuTest, InsertAndDeleteItems) {
    HWND hwndSub = SubmenuOf(1001);
    ASSERT_NE(hwndSub, NULLHANDLE);
    MENUITEM mi{};
    mi.iPosition = 1;
    mi.afStyle = MIS_TEXT;
    mi.id = 1050;
    // A successful insert returns the new item's position, here the 1 asked for; the former item 1
    // moves to 2.
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(hwndSub, MM_INSERTITEM, MPFROMP(&mi), MPFROMP("~Eingefügt"))), 1);
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(hwndSub, MM_ITEMIDFROMPOSITION, MPFROMSHORT(1), MPVOID)), 1050);
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(hwndSub, MM_ITEMIDFROMPOSITION, MPFROMSHORT(2), MPVOID)), 0xffff)
        << "the separator moved down";
    EXPECT_TRUE(WinSendMsg(tf.hwndMenu, MM_SETITEMTEXT, MPFROMSHORT(1050), MPFROMP("Neu benannt")));
    char buf[32] = {};
    WinSendMsg(tf.hwndMenu, MM_QUERYITEMTEXT, MPFROM2SHORT(1050, sizeof buf), MPFROMP(buf));
    EXPECT_STREQ(buf, "Neu benannt");
    // Deleting returns the number of items left: the submenu had 4, the insert made 5, and 4
    // remain. The search flag lets the bar delete an item of its submenu.
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(tf.hwndMenu, MM_DELETEITEM, MPFROM2SHORT(1050, TRUE), MPVOID)), 4);
    EXPECT_EQ(SHORT(SHORT1FROMMR(WinSendMsg(hwndSub, MM_ITEMPOSITIONFROMID, MPFROM2SHORT(1050, FALSE), MPVOID))),
              MIT_NONE);
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(hwndSub, MM_INSERTITEM, MPFROMP(nullptr), MPVOID)), USHORT(MIT_ERROR));
}

TEST_F(MenuTest, BarWrapsIntoRowsWhenTooNarrow) {
    // The widths of the items laid out in one row.
    SWP swp{};
    // A width of 2000 leaves all three items in one row, so the answered height is the height of a
    // row, which the cases below multiply.
    swp.fl = SWP_SIZE;
    swp.cx = 2000;
    WinSendMsg(tf.hwndMenu, WM_ADJUSTWINDOWPOS, MPFROMP(&swp), MPVOID);
    LONG cyRow = swp.cy;
    EXPECT_EQ(cyRow, WinQuerySysValue(HWND_DESKTOP, SV_CYMENU));
    // The bar must really have this width, since MM_QUERYITEMRECT reports the items as they are
    // laid out now.
    WinSetWindowPos(tf.hwndMenu, NULLHANDLE, 0, 0, 2000, cyRow, SWP_SIZE);
    LONG total = 0, widest = 0;
    for (USHORT id : {1001, 1100, 1300}) {
        RECTL r{};
        WinSendMsg(tf.hwndMenu, MM_QUERYITEMRECT, MPFROM2SHORT(id, FALSE), MPFROMP(&r));
        total += r.xRight - r.xLeft;
        widest = std::max(widest, r.xRight - r.xLeft);
    }
    // With widths of 50, 90 and 40, total is 180: a bar of 180 holds one row, and 179 pushes the
    // last item into a second. At 90, the widest, no two neighbours fit together, which gives
    // three. A width of 1 fits no item and still gives three rows, one for each.
    struct {
        LONG cx;
        LONG rows;
    } cases[] = {{total, 1}, {total - 1, 2}, {widest, 3}, {1, 3}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.cx);
        SWP s{};
        s.fl = SWP_SIZE;
        s.cx = c.cx;
        // A wrong height on purpose: the bar must replace it and not take it as given.
        s.cy = 5;
        WinSendMsg(tf.hwndMenu, WM_ADJUSTWINDOWPOS, MPFROMP(&s), MPVOID);
        EXPECT_EQ(s.cy, c.rows * cyRow);
    }
    // The bar was resized by hand; this has the frame lay out its controls again.
    WinSendMsg(tf.hwndFrame, WM_UPDATEFRAME, MPVOID, MPVOID);
}

TEST_F(MenuTest, DumpEscapesItemTextsAsEveryDumpText) {
    static const struct {
        const char* cp850;
        const char* dumped;
    } cases[] = {
        {"Zitat \"a\" \\ b", "Zitat \\\"a\\\" \\\\ b"},
        {"~Suchen\tAlt + S", "~Suchen\\tAlt + S"},
        {"\x01\x7f", "\\x01\\x7F"},
        {"~\x8enderung", "~Änderung"},
    };
    // Each case replaces the text of item 1100 and takes a new dump. The strings go in as code
    // page 850 bytes, so the byte 8E must come out as Ä, while quotes, backslashes, tabs and
    // control characters come out escaped.
    for (const auto& c : cases) {
        ASSERT_TRUE(WinSendMsg(tf.hwndMenu, MM_SETITEMTEXT, MPFROMSHORT(1100), MPFROMP(c.cp850)));
        std::string line = DumpLineOf(pm::test::Dump(), "item id=1100 ");
        // rfind from position 0 is a test for a prefix. Ending it at the x= field also proves that
        // the text stops where its closing quote stands.
        EXPECT_EQ(line.rfind(std::string("item id=1100 text=\"") + c.dumped + "\" x=", 0), 0u) << line;
    }
}

TEST_F(MenuTest, DumpListsTheItemsOfTheBar) {
    std::string dump = pm::test::Dump();
    std::string line = DumpLineOf(dump, "item id=1100 ");
    ASSERT_FALSE(line.empty()) << dump;
    RECTL r = ItemOnScreen(tf.hwndMenu, 1100);
    std::string want = "item id=1100 text=\"~Bearbeiten\" x=" + std::to_string(r.xLeft) +
                       " y=" + std::to_string(r.yBottom) + " cx=" + std::to_string(r.xRight - r.xLeft) +
                       " cy=" + std::to_string(r.yTop - r.yBottom) + " checked=0 disabled=0";
    EXPECT_EQ(line, want);
    EXPECT_NE(DumpLineOf(dump, "item id=2001 text=\"\" "), "") << "a bitmap item has an empty text";
    // Item lines sit two blanks further in than their menu's own line.
    auto blanksBefore = [&](const std::string& needle) {
        size_t p = dump.find(needle);
        if (p == std::string::npos) return -1;
        // Counts from the line's start to the match; when no line break comes before it, the line
        // starts at 0. A missing key gives -1, which the ASSERT_GE below turns into a failure.
        size_t start = dump.rfind('\n', p);
        start = start == std::string::npos ? 0 : start + 1;
        return int(p - start);
    };
    int cMenu = blanksBefore("hwnd=" + std::to_string(tf.hwndMenu) + " ");
    ASSERT_GE(cMenu, 0);
    EXPECT_EQ(blanksBefore("item id=1100 "), cMenu + 2);
}

TEST_F(MenuTest, KeyboardChoosesAnItemAfterTheMenuClosed) {
    // F10 enters the bar at 1001, Right moves to 1100, Down opens its pull-down and Enter takes
    // 1101. The table wants both WM_MENUEND messages, inner menu first, before the command, which
    // is posted to the frame and then sent on to the client.
    RunSteps("key F10\nkey Right\nkey Down\nkey Enter\n");
    EXPECT_SUBSEQUENCE({
        {"client", WM_INITMENU, kMp1Low | kOptional, FID_MENU},
        {"client", WM_INITMENU, kMp1Low, 1100},
        {"client", WM_MENUEND, kMp1Low, 1100},
        {"client", WM_MENUEND, kMp1Low, FID_MENU},
        {"frame", WM_COMMAND, kPosted | kMp1Low | kMp2Low, 1101, CMDSRC_MENU},
        {"client", WM_COMMAND, kSent | kDefProc | kMp1Low | kMp2Low, 1101, CMDSRC_MENU},
    });
}

TEST_F(MenuTest, LoneAltEntersTheTextMenuBarNotTheToolbar) {
    RunSteps("key Alt\n");
    ASSERT_FALSE(Log().empty());
    // A reference into the recorder's vector, so it is used only before the next RunSteps, which
    // can add records and move them.
    const Rec& first = Log().front();
    EXPECT_EQ(first.msg, ULONG(WM_INITMENU));
    EXPECT_EQ(HWNDFROMMP(first.mp2), tf.hwndMenu) << "the bar with texts, though the toolbar was loaded last";
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), tf.hwndMenu);
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(tf.hwndMenu, MM_QUERYSELITEMID, MPVOID, MPVOID)), 1001);
    // Down opens the pull-down of 1001 and the second Alt leaves the menu altogether. The record
    // was not cleared, so the table covers both scripts.
    RunSteps("key Down\nkey Alt\n");
    EXPECT_SUBSEQUENCE({
        {"client", WM_INITMENU, kMp1Low, FID_MENU},
        {"client", WM_INITMENU, kMp1Low, 1001},
        {"client", WM_MENUEND, kMp1Low, 1001},
        {"client", WM_MENUEND, kMp1Low, FID_MENU},
    });
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), tf.hwndClient) << "the focus goes back";
}

TEST_F(MenuTest, InitMenuComesWithTheSubmenuWindow) {
    HWND hwndSub = SubmenuOf(1100);
    RunSteps("key alt+b\n");
    // Without this flag the loop would pass if the message never came, since the check inside it
    // would not run.
    bool seen = false;
    for (const Rec& r : Log())
        if (r.window == "client" && r.msg == WM_INITMENU && SHORT1FROMMP(r.mp1) == 1100) {
            seen = true;
            EXPECT_EQ(HWNDFROMMP(r.mp2), hwndSub) << "mp2 is the submenu window";
        }
    EXPECT_TRUE(seen);
    EXPECT_TRUE(WinIsWindowVisible(hwndSub));
    EXPECT_EQ(WinQueryWindow(hwndSub, QW_PARENT), HWND_DESKTOP) << "an open pull-down is a top-level window";
    RunSteps("key Escape\nkey Escape\n");
    EXPECT_FALSE(WinIsWindowVisible(hwndSub));
}

TEST_F(MenuTest, DisabledItemIsNotChosen) {
    // Down from "Kopieren" lands on the disabled "Löschen"; Enter and its
    // mnemonic do nothing; Escape twice leaves the menu.
    RunSteps("key alt+b\nkey Down\nkey Enter\nkey l\nkey Escape\nkey Escape\n");
    EXPECT_SUBSEQUENCE({
        {"client", WM_INITMENU, kMp1Low | kOptional, FID_MENU},
        {"client", WM_INITMENU, kMp1Low, 1100},
        {"client", WM_MENUEND, kMp1Low, 1100},
        {"client", WM_MENUEND, kMp1Low, FID_MENU},
    });
    // The table names no WM_COMMAND, so the comparison leaves such records out; a command sent by
    // mistake is found only by this loop.
    for (const Rec& r : Log()) EXPECT_NE(r.msg, ULONG(WM_COMMAND));
}

TEST_F(MenuTest, DoubleTildeIsNoMnemonicTheMarkAfterItIs) {
    HWND hwndSub = SubmenuOf(1001);
    ASSERT_NE(hwndSub, NULLHANDLE);
    MENUITEM mi{};
    mi.iPosition = 0;
    mi.afStyle = MIS_TEXT;
    mi.id = 1050;
    // A tilde pair stands for one plain tilde, so the mark before W is the mnemonic. Taking the
    // first tilde as the mark would leave w without effect.
    ASSERT_EQ(SHORT1FROMMR(WinSendMsg(hwndSub, MM_INSERTITEM, MPFROMP(&mi), MPFROMP("A~~b ~Wert"))), 0);
    RunSteps("key alt+d\nkey w\n");
    bool chosen = false;
    for (const Rec& r : Log())
        if (r.window == "frame" && r.msg == WM_COMMAND && SHORT1FROMMP(r.mp1) == 1050) chosen = true;
    EXPECT_TRUE(chosen) << "\"w\" chooses the item whose mnemonic follows a tilde pair";
}

TEST_F(MenuTest, AcceleratorWinsOverTheMnemonic) {
    // Alt+D (shifted) is in the table, Alt+d is not: it opens "~Datei".
    RunSteps("key shift+alt+d\nkey alt+d\nkey Escape\nkey Escape\n");
    EXPECT_SUBSEQUENCE({
        {"frame", WM_COMMAND, kMp1Low | kMp2Low, 1303, CMDSRC_ACCELERATOR},
        {"client", WM_INITMENU, kMp1Low | kOptional, FID_MENU},
        {"client", WM_INITMENU, kMp1Low, 1001},
        {"client", WM_MENUEND, kMp1Low, 1001},
        {"client", WM_MENUEND, kMp1Low, FID_MENU},
    });
}

TEST_F(MenuTest, MouseOpensCascadesAndChooses) {
    RunSteps("click-item 1300\nclick-item 1310\nclick-item 1311\n");
    // Submenus open from the outside in and end from the inside out; the command comes after the
    // last WM_MENUEND.
    EXPECT_SUBSEQUENCE({
        {"client", WM_INITMENU, kMp1Low | kOptional, FID_MENU},
        {"client", WM_INITMENU, kMp1Low, 1300},
        {"client", WM_INITMENU, kMp1Low, 1310},
        {"client", WM_MENUEND, kMp1Low, 1310},
        {"client", WM_MENUEND, kMp1Low, 1300},
        {"client", WM_MENUEND, kMp1Low, FID_MENU},
        {"client", WM_COMMAND, kSent | kDefProc | kMp1Low | kMp2Low, 1311, CMDSRC_MENU},
    });
}

TEST_F(MenuTest, ClickOutsideDismissesWithoutCommand) {
    // The frame covers 100 to 600 across and 100 to 450 upwards, so 1000,700 lies outside it.
    RunSteps("click-item 1001\nmouse click 1 1000 700\n");
    EXPECT_SUBSEQUENCE({
        {"client", WM_INITMENU, kMp1Low | kOptional, FID_MENU},
        {"client", WM_INITMENU, kMp1Low, 1001},
        {"client", WM_MENUEND, kMp1Low, 1001},
        {"client", WM_MENUEND, kMp1Low, FID_MENU},
    });
    for (const Rec& r : Log()) EXPECT_NE(r.msg, ULONG(WM_COMMAND));
    EXPECT_FALSE(WinIsWindowVisible(SubmenuOf(1001)));
}

TEST_F(MenuTest, DisabledItemShowsInTheDisabledColour) {
    RunSteps("click-item 1100\n");
    const pm::Surface& scr = pm::test::Screen();
    uint32_t disabled = pm::gpi::ColorToRgb(SYSCLR_MENUDISABLEDTEXT);
    uint32_t normal = pm::gpi::ColorToRgb(SYSCLR_MENUTEXT);
    ASSERT_NE(disabled, normal);
    HWND hwndSub = SubmenuOf(1100);
    // Counts the pixels of exactly this colour in the item's rectangle; right and top edges are
    // excluded, and points off the screen are skipped.
    auto count = [&](USHORT id, uint32_t rgb) {
        RECTL r = ItemOnScreen(hwndSub, id);
        int n = 0;
        for (LONG y = r.yBottom; y < r.yTop; y++)
            for (LONG x = r.xLeft; x < r.xRight; x++)
                if (scr.Contains(x, y) && scr.Get(x, y) == rgb) n++;
        return n;
    };
    EXPECT_GT(count(1104, disabled), 0);
    EXPECT_EQ(count(1104, normal), 0);
    EXPECT_GT(count(1101, normal), 0);
    EXPECT_EQ(count(1101, disabled), 0);
    std::string dump = pm::test::Dump();
    EXPECT_NE(DumpLineOf(dump, "item id=1104 ").find("disabled=1"), std::string::npos) << dump;
    EXPECT_NE(DumpLineOf(dump, "item id=1101 ").find("disabled=0"), std::string::npos);
}

TEST_F(MenuTest, HighlightedDisabledItemKeepsItsTextReadable) {
    // Down from "Kopieren" highlights the disabled "Löschen": its text must
    // differ from the highlight behind it.
    RunSteps("key alt+b\nkey Down\n");
    HWND hwndSub = SubmenuOf(1100);
    ASSERT_EQ(SHORT1FROMMR(WinSendMsg(hwndSub, MM_QUERYSELITEMID, MPVOID, MPVOID)), 1104);
    const pm::Surface& scr = pm::test::Screen();
    uint32_t hilite = pm::gpi::ColorToRgb(SYSCLR_MENUHILITEBGND);
    uint32_t normal = pm::gpi::ColorToRgb(SYSCLR_MENUTEXT);
    RECTL r = ItemOnScreen(hwndSub, 1104);
    // Each pixel is highlight, enabled text colour or something else. The last group counts as
    // ink, so the test needs no fixed colour for the disabled text, only one that differs from the
    // other two.
    int cHilite = 0, cInk = 0, cNormal = 0;
    for (LONG y = r.yBottom; y < r.yTop; y++)
        for (LONG x = r.xLeft; x < r.xRight; x++) {
            if (!scr.Contains(x, y)) continue;
            uint32_t c = scr.Get(x, y);
            if (c == hilite)
                cHilite++;
            else if (c == normal)
                cNormal++;
            else
                cInk++;
        }
    EXPECT_GT(cHilite, 0) << "the item is highlighted";
    EXPECT_GT(cInk, 0) << "its text shows on the highlight";
    EXPECT_EQ(cNormal, 0) << "in a colour other than an enabled item's";
}

TEST(Popup, TheFrameStaysActiveWhileItsPopupIsOpen) {
    TestFrame tf = CreateTestFrame(kFcf, false);
    HWND hwndPopup = WinLoadMenu(HWND_OBJECT, 0, 2101);
    ASSERT_NE(hwndPopup, NULLHANDLE);
    WinSetFocus(HWND_DESKTOP, tf.hwndClient);
    ASSERT_EQ(WinQueryActiveWindow(HWND_DESKTOP), tf.hwndFrame);
    HWND hwndTitle = WinWindowFromID(tf.hwndFrame, FID_TITLEBAR);
    ASSERT_NE(hwndTitle, NULLHANDLE);
    ASSERT_TRUE(WinPopupMenu(tf.hwndFrame, tf.hwndClient, hwndPopup, 100, 100, 2103,
                             PU_POSITIONONITEM | PU_MOUSEBUTTON1 | PU_MOUSEBUTTON2));
    // WinPopupMenu returns while the pop-up is open; messages still queued are handled before
    // focus and activation are read.
    pm::test::RunUntilIdle(g_hab);
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), hwndPopup) << "the keys go to the open pop-up";
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), tf.hwndFrame);
    EXPECT_TRUE(WinSendMsg(hwndTitle, TBM_QUERYHILITE, MPVOID, MPVOID)) << "the title bar stays lit";
    RunSteps("key Escape\n");
    EXPECT_FALSE(WinIsWindowVisible(hwndPopup));
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), tf.hwndClient);
    EXPECT_TRUE(WinSendMsg(hwndTitle, TBM_QUERYHILITE, MPVOID, MPVOID));
    WinDestroyWindow(hwndPopup);
    DestroyTestFrame(tf);
}

TEST(Popup, OpensWithTheItemUnderThePointAndKeepsAttributes) {
    TestFrame tf = CreateTestFrame(kFcf, false);
    HWND hwndPopup = WinLoadMenu(HWND_OBJECT, 0, 2101);
    ASSERT_NE(hwndPopup, NULLHANDLE);
    LONG cxScreen = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN), cyScreen = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
    const ULONG fs = PU_POSITIONONITEM | PU_HCONSTRAIN | PU_VCONSTRAIN | PU_MOUSEBUTTON1 | PU_MOUSEBUTTON2;
    struct {
        LONG x, y;
        bool fInside;  // the item can be centred on the point without leaving the screen
    } cases[] = {{300, 300, true}, {cxScreen - 2, 300, false}, {300, cyScreen - 2, false}, {1, 1, false}};
    // All points use one pop-up window, so each pass also checks that it can open again after
    // MM_ENDMENUMODE. The constrain flags must keep it on the screen at the right, top and lower
    // left edges.
    for (auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        ASSERT_TRUE(WinPopupMenu(HWND_DESKTOP, tf.hwndClient, hwndPopup, c.x, c.y, 2103, fs));
        EXPECT_TRUE(WinIsWindowVisible(hwndPopup));
        SWP swp = ScreenPos(hwndPopup);
        EXPECT_GE(swp.x, 0);
        EXPECT_GE(swp.y, 0);
        EXPECT_LE(swp.x + swp.cx, cxScreen);
        EXPECT_LE(swp.y + swp.cy, cyScreen);
        // Near an edge the constraint may push the item away from the point, so this is checked
        // only for 300,300. Left and bottom belong to the item, right and top do not.
        if (c.fInside) {
            RECTL r{};
            WinSendMsg(hwndPopup, MM_QUERYITEMRECT, MPFROM2SHORT(2103, FALSE), MPFROMP(&r));
            EXPECT_LE(swp.x + r.xLeft, c.x);
            EXPECT_GT(swp.x + r.xRight, c.x);
            EXPECT_LE(swp.y + r.yBottom, c.y);
            EXPECT_GT(swp.y + r.yTop, c.y);
        }
        WinSendMsg(hwndPopup, MM_ENDMENUMODE, MPFROMSHORT(TRUE), MPVOID);
        EXPECT_FALSE(WinIsWindowVisible(hwndPopup));
    }
    // An attribute set while shown is still there the next time.
    ASSERT_TRUE(WinPopupMenu(HWND_DESKTOP, tf.hwndClient, hwndPopup, 300, 300, 2103, fs));
    WinSendMsg(hwndPopup, MM_SETITEMATTR, MPFROM2SHORT(2104, TRUE), MPFROM2SHORT(MIA_DISABLED, MIA_DISABLED));
    HWND hwndFocusBefore = tf.hwndClient;
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), hwndPopup) << "the keys go to the open pop-up";
    RunSteps("key Escape\n");
    EXPECT_FALSE(WinIsWindowVisible(hwndPopup));
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), hwndFocusBefore) << "and the focus comes back";
    ASSERT_TRUE(WinPopupMenu(HWND_DESKTOP, tf.hwndClient, hwndPopup, 300, 300, 2103, fs));
    std::string dump = pm::test::Dump();
    EXPECT_NE(DumpLineOf(dump, "item id=2104 ").find("disabled=1"), std::string::npos) << dump;
    // Button 2 chooses too; the command goes to the owner given.
    Log().clear();
    RECTL r = {};
    WinSendMsg(hwndPopup, MM_QUERYITEMRECT, MPFROM2SHORT(2105, FALSE), MPFROMP(&r));
    SWP swp = ScreenPos(hwndPopup);
    // The item's centre on the screen: a pop-up at x 300 with an item from 2 to 82 is clicked at
    // 342.
    RunSteps("mouse click 2 " + std::to_string(swp.x + (r.xLeft + r.xRight) / 2) + " " +
             std::to_string(swp.y + (r.yBottom + r.yTop) / 2) + "\n");
    EXPECT_SUBSEQUENCE({{"client", WM_COMMAND, kMp1Low | kMp2Low, 2105, CMDSRC_MENU}});
    EXPECT_FALSE(WinIsWindowVisible(hwndPopup));
    EXPECT_FALSE(WinPopupMenu(HWND_DESKTOP, tf.hwndClient, tf.hwndClient, 0, 0, 0, fs)) << "not a menu";
    WinDestroyWindow(hwndPopup);
    DestroyTestFrame(tf);
}
