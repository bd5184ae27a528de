// The list box: inserting (at an index, at the end, sorted), querying and
// deleting items, searching, selection by message, mouse and keyboard with
// the owner's notifications, and scrolling through a long list.
#include <cstring>

#include "gpi.h"
#include "harness.h"

namespace ctltest {
namespace {

// Each test builds a list, drives it by LM_ messages or scripted input, and then checks three
// kinds of result: the answers to messages, the pixels painted, and the WM_CONTROL messages the
// owner recorded. The fixture's helpers unpack the message results, so that the tests compare
// plain numbers and strings. The record is shared, so a test that reads it clears it after filling
// its list and before the step under test. The lists share this one id, so only the window handle
// in mp2 tells two of them apart.
constexpr USHORT kId = 300;

class ListBoxTest : public ControlTest {
protected:
    HWND List(ULONG style = 0) { return Create(WC_LISTBOX, "", style, 20, 20, 200, 150, kId); }
    // Gives the index the new item landed on, or LIT_ERROR. LONGFROMMR yields an unsigned value,
    // and without the cast to LONG the negative LIT_ codes would compare as huge numbers.
    static LONG Insert(HWND h, SHORT where, const char* psz) {
        return LONG(LONGFROMMR(WinSendMsg(h, LM_INSERTITEM, MPFROMSHORT(where), MPFROMP(psz))));
    }
    static std::string Item(HWND h, SHORT i) {
        // The zeroed buffer makes the result an empty string if the list writes nothing. Texts
        // longer than 255 characters would come back cut.
        char buf[256] = {0};
        WinSendMsg(h, LM_QUERYITEMTEXT, MPFROM2SHORT(i, sizeof buf), MPFROMP(buf));
        return buf;
    }
    static std::vector<std::string> Items(HWND h) {
        std::vector<std::string> out;
        LONG n = LONG(LONGFROMMR(WinSendMsg(h, LM_QUERYITEMCOUNT, 0, 0)));
        for (LONG i = 0; i < n; i++) out.push_back(Item(h, SHORT(i)));
        return out;
    }
    static LONG Selection(HWND h) {
        // LIT_FIRST asks for the lowest selected index. In a multiple selection list the others
        // have to be fetched by passing each answer back in.
        return LONG(LONGFROMMR(WinSendMsg(h, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), 0)));
    }
    static LONG Top(HWND h) { return LONG(LONGFROMMR(WinSendMsg(h, LM_QUERYTOPINDEX, 0, 0))); }
    // Height of one item: the list is 150 high and shows as many as fit.
    LONG ItemHeight(HWND h) {
        // The height is not asked of the list but taken from its font, so the positions worked out
        // in these tests rest on a row being exactly one font line high.
        HPS hps = WinGetPS(h);
        // This has to come before Metrics, which would otherwise measure whatever font the
        // presentation space started with.
        pm::gpi::SelectWindowFont(hps, h);
        LONG cy = pm::gpi::Metrics(hps).height;
        WinReleasePS(hps);
        return cy;
    }
    // The middle of item i while the top item is 0 (one pixel inside the border).
    LONG ItemY(HWND h, LONG i) { return 150 - 1 - ItemHeight(h) * i - ItemHeight(h) / 2; }
};

// A list whose height holds three and a half items shows three whole ones
// and leaves the rest blank rather than half an item; scrolled to its end
// it shows the last item whole.
TEST_F(ListBoxTest, ShowsOnlyWholeItems) {
    // The height of the real list depends on the item height, and that can only be measured on an
    // existing window, so a throwaway list supplies it.
    HWND probe = List();
    const LONG cy = ItemHeight(probe);
    WinDestroyWindow(probe);
    // One border pixel at each end plus three and a half rows. With 16 pixel rows that is 2 + 48 +
    // 8 = 58.
    const LONG cyList = 2 + 3 * cy + cy / 2;
    HWND h = Create(WC_LISTBOX, "", 0, 20, 20, 200, cyList, kId);
    // The text has tall letters and descenders, so that ink reaches towards both the top and the
    // bottom of a row.
    for (int i = 0; i < 10; i++) Insert(h, LIT_END, "MWgjy");
    Idle();
    // Window coordinates count upwards from the bottom edge, so the blank half row has the low y
    // values. With 16 pixel rows the rest covers y 1 to 9 and the whole rows 9 to 57.
    const RECTL rows{1, 1 + cy / 2, 150, cyList - 1};  // the three whole rows
    const RECTL rest{1, 1, 150, 1 + cy / 2};  // the half row below them
    EXPECT_GT(CountColor(h, rows, 0x000000), 30);
    EXPECT_EQ(CountColor(h, rest, 0x000000), 0) << "half an item drawn";
    // Item 9 cannot become the top one without leaving blank rows, so the list stops where its
    // last page is full: 10 items less 3 visible gives 7.
    WinSendMsg(h, LM_SETTOPINDEX, MPFROMSHORT(9), 0);
    Idle();
    EXPECT_EQ(Top(h), 7);
    EXPECT_EQ(CountColor(h, rest, 0x000000), 0);
    // The lowest whole row, directly above the blank strip. With 16 pixel rows it spans y 9 to 25.
    const RECTL last{1, 1 + cy / 2, 150, 1 + cy / 2 + cy};
    EXPECT_GT(CountColor(h, last, 0x000000), 10) << "the last item is shown whole";
}

TEST_F(ListBoxTest, InsertsAtIndexAtEndAndSorted) {
    // The steps build on each other and must stay in this order. Mango at 2, for example, pushes
    // Apfel and Kiwi to 3 and 4, and index 99 then lands on 5 because five items are present.
    struct Step {
        SHORT where;
        const char* text;
        LONG wantIndex;
    } steps[] = {
        {LIT_END, "Birne", 0}, {LIT_END, "Apfel", 1}, {0, "Zitrone", 0},
        {LIT_END, "Kiwi", 3},  {2, "Mango", 2},       {99, "Feige", 5},  // past the end: appended
    };
    HWND h = List();
    for (const Step& s : steps) EXPECT_EQ(Insert(h, s.where, s.text), s.wantIndex) << s.text;
    EXPECT_EQ(Items(h), (std::vector<std::string>{"Zitrone", "Birne", "Mango", "Apfel", "Kiwi", "Feige"}));
    // A null text is refused, and so is a negative index that is none of the LIT_ codes. Neither
    // may add an item.
    EXPECT_EQ(Insert(h, LIT_END, nullptr), LIT_ERROR);
    EXPECT_EQ(Insert(h, -9, "x"), LIT_ERROR);

    HWND s = List();
    // Each text is placed among the items already there, so a list is in order only if its items
    // all go in with the same sort code.
    for (const char* t : {"birne", "Apfel", "Zitrone", "apfel", "Mango"}) Insert(s, LIT_SORTASCENDING, t);
    std::vector<std::string> sorted = Items(s);
    // Letter case does not count; equal texts keep their insertion order.
    EXPECT_EQ(sorted, (std::vector<std::string>{"Apfel", "apfel", "birne", "Mango", "Zitrone"}));
    HWND d = List();
    for (const char* t : {"b", "c", "a"}) Insert(d, LIT_SORTDESCENDING, t);
    EXPECT_EQ(Items(d), (std::vector<std::string>{"c", "b", "a"}));
}

TEST_F(ListBoxTest, ItemTextIsCutToTheBuffer) {
    // The buffer size includes the terminating zero, so 6 bytes hold five letters. The returned
    // length is that of the copied part, not of the whole item.
    struct Case {
        USHORT cchBuf;
        LONG wantLen;
        const char* want;
    } cases[] = {
        {7, 6, "Ordner"},  // exact fit with its zero
        {6, 5, "Ordne"},  // one short
        {1, 0, ""},
        {100, 6, "Ordner"},
    };
    HWND h = List();
    Insert(h, LIT_END, "Ordner");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cchBuf);
        char buf[128];
        // The filler makes untouched bytes recognisable. The byte just behind the stated size is
        // checked below, and the largest size, 100, keeps that index inside the 128 byte array.
        std::memset(buf, 'x', sizeof buf);
        LONG n = LONG(LONGFROMMR(WinSendMsg(h, LM_QUERYITEMTEXT, MPFROM2SHORT(0, c.cchBuf), MPFROMP(buf))));
        EXPECT_EQ(n, c.wantLen);
        EXPECT_STREQ(buf, c.want);
        EXPECT_EQ(buf[c.cchBuf], 'x') << "nothing written past the buffer";
    }
    EXPECT_EQ(LONG(LONGFROMMR(WinSendMsg(h, LM_QUERYITEMTEXTLENGTH, MPFROMSHORT(0), 0))), 6);
    // With one item in the list, index 1 is the first invalid one.
    EXPECT_EQ(LONG(LONGFROMMR(WinSendMsg(h, LM_QUERYITEMTEXTLENGTH, MPFROMSHORT(1), 0))), LIT_ERROR);
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(h, LM_SETITEMTEXT, MPFROMSHORT(0), MPFROMP("Datei"))));
    EXPECT_EQ(Item(h, 0), "Datei");
    EXPECT_FALSE(LONGFROMMR(WinSendMsg(h, LM_SETITEMTEXT, MPFROMSHORT(3), MPFROMP("x"))));
}

TEST_F(ListBoxTest, DeletesItemsAndKeepsHandles) {
    HWND h = List();
    for (const char* t : {"a", "b", "c", "d"}) Insert(h, LIT_END, t);
    // Each handle encodes the item's original index, so after a deletion it shows which item it
    // belongs to.
    for (SHORT i = 0; i < 4; i++) WinSendMsg(h, LM_SETITEMHANDLE, MPFROMSHORT(i), MPFROMLONG(1000 + i));
    // A successful deletion answers with the number of items left, here 4 - 1 = 3.
    EXPECT_EQ(LONG(LONGFROMMR(WinSendMsg(h, LM_DELETEITEM, MPFROMSHORT(1), 0))), 3);
    EXPECT_EQ(Items(h), (std::vector<std::string>{"a", "c", "d"}));
    // Index 1 now holds "c", which was at index 2 when it was given 1002.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(h, LM_QUERYITEMHANDLE, MPFROMSHORT(1), 0)), 1002u)
        << "the handle moves with its item";
    EXPECT_EQ(LONG(LONGFROMMR(WinSendMsg(h, LM_DELETEITEM, MPFROMSHORT(7), 0))), LIT_ERROR);
    EXPECT_FALSE(LONGFROMMR(WinSendMsg(h, LM_SETITEMHANDLE, MPFROMSHORT(9), MPFROMLONG(1))));
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(h, LM_DELETEALL, 0, 0)));
    EXPECT_EQ(LONGFROMMR(WinSendMsg(h, LM_QUERYITEMCOUNT, 0, 0)), 0u);
    // An emptied list answers LIT_NONE to both queries, not index 0, which would name an item that
    // no longer exists.
    EXPECT_EQ(Top(h), LIT_NONE);
    EXPECT_EQ(Selection(h), LIT_NONE);
}

TEST_F(ListBoxTest, SearchesByRule) {
    // The start item itself is examined last or not at all: "wex" from 0 skips WEXA.EXE and finds
    // item 3, while from 3 it wraps to item 0. LIT_FIRST begins with item 0. Without LSS_PREFIX or
    // LSS_SUBSTRING the whole text has to match.
    struct Case {
        USHORT fl;
        SHORT start;
        const char* text;
        LONG want;
    } cases[] = {
        {0, LIT_FIRST, "readme.txt", 1},  // whole text, any letter case
        {0, LIT_FIRST, "README", LIT_NONE},  // whole text only
        {LSS_CASESENSITIVE, LIT_FIRST, "readme.txt", LIT_NONE},
        {LSS_CASESENSITIVE, LIT_FIRST, "README.TXT", 1},
        {LSS_PREFIX, LIT_FIRST, "wex", 0},
        {LSS_PREFIX, 0, "wex", 3},  // after the start item
        {LSS_PREFIX, 3, "wex", 0},  // wraps round
        {LSS_SUBSTRING, LIT_FIRST, ".ini", 2},
        {LSS_SUBSTRING, LIT_FIRST, "xyz", LIT_NONE},
    };
    HWND h = List();
    for (const char* t : {"WEXA.EXE", "README.TXT", "system.ini", "wexa.hlp"}) Insert(h, LIT_END, t);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " flags " << c.fl << " from " << c.start);
        EXPECT_EQ(LONG(LONGFROMMR(WinSendMsg(h, LM_SEARCHSTRING, MPFROM2SHORT(c.fl, c.start), MPFROMP(c.text)))),
                  c.want);
    }
    // A null search text is an error, which is kept apart from LIT_NONE for a text that was not
    // found.
    EXPECT_EQ(LONG(LONGFROMMR(WinSendMsg(h, LM_SEARCHSTRING, MPFROM2SHORT(0, LIT_FIRST), 0))), LIT_ERROR);
}

TEST_F(ListBoxTest, SelectingByMessageNotifiesTheOwner) {
    HWND h = List();
    for (const char* t : {"a", "b", "c"}) Insert(h, LIT_END, t);
    Log().clear();
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(h, LM_SELECTITEM, MPFROMSHORT(2), MPFROMLONG(TRUE))));
    EXPECT_EQ(Selection(h), 2);
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(h, LM_SELECTITEM, MPFROMSHORT(0), MPFROMLONG(TRUE))));
    EXPECT_EQ(Selection(h), 0) << "a single selection list keeps one";
    // Passing an index asks for the next selected item after it. A single selection list has none
    // to offer.
    EXPECT_EQ(LONG(LONGFROMMR(WinSendMsg(h, LM_QUERYSELECTION, MPFROMSHORT(0), 0))), LIT_NONE);
    // Selecting the selected item again changes nothing and tells nothing.
    WinSendMsg(h, LM_SELECTITEM, MPFROMSHORT(0), MPFROMLONG(TRUE));
    EXPECT_FALSE(LONGFROMMR(WinSendMsg(h, LM_SELECTITEM, MPFROMSHORT(5), MPFROMLONG(TRUE))));
    // LIT_NONE as the index takes the selection away altogether.
    WinSendMsg(h, LM_SELECTITEM, MPFROMSHORT(LIT_NONE), MPFROMLONG(FALSE));
    EXPECT_EQ(Selection(h), LIT_NONE);
    // Five select messages leave only two notes, for items 2 and 0. Selecting item 0 again, the
    // invalid index 5 and the deselection must add no further WM_CONTROL.
    EXPECT_SUBSEQUENCE({{"owner", WM_CONTROL, kParams, Pack(kId, LN_SELECT), h},
                        {"owner", WM_CONTROL, kParams, Pack(kId, LN_SELECT), h}});
}

TEST_F(ListBoxTest, MultipleSelectionKeepsEachItemsState) {
    HWND h = List(LS_MULTIPLESEL);
    for (const char* t : {"a", "b", "c", "d"}) Insert(h, LIT_END, t);
    WinSendMsg(h, LM_SELECTITEM, MPFROMSHORT(1), MPFROMLONG(TRUE));
    WinSendMsg(h, LM_SELECTITEM, MPFROMSHORT(3), MPFROMLONG(TRUE));
    std::vector<LONG> sel;
    // Each answer is the starting point of the next query: LIT_FIRST gives 1, 1 gives 3, and 3
    // gives LIT_NONE. The end has to be tested before the answer is passed back, because LIT_NONE
    // and LIT_FIRST have the same value and the walk would start over.
    for (LONG i = LIT_FIRST;;) {
        i = LONG(LONGFROMMR(WinSendMsg(h, LM_QUERYSELECTION, MPFROMSHORT(i), 0)));
        if (i == LIT_NONE) break;
        sel.push_back(i);
    }
    EXPECT_EQ(sel, (std::vector<LONG>{1, 3}));
    WinSendMsg(h, LM_SELECTITEM, MPFROMSHORT(1), MPFROMLONG(FALSE));
    EXPECT_EQ(Selection(h), 3);
}

TEST_F(ListBoxTest, ClickSelectsAndDoubleClickEnters) {
    HWND h = List();
    for (const char* t : {"eins", "zwei", "drei"}) Insert(h, LIT_END, t);
    Log().clear();
    // ItemY holds only while item 0 is at the top, which is so here because three items need no
    // scrolling.
    Run(Mouse("click", h, 50, ItemY(h, 1)));
    EXPECT_EQ(Selection(h), 1);
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), h) << "a click takes the focus";
    Run(Mouse("dblclick", h, 50, ItemY(h, 2)));
    EXPECT_EQ(Selection(h), 2);
    // The focus note comes before the first selection. The double click yields one LN_SELECT for
    // its new item and then LN_ENTER, not a second LN_SELECT.
    EXPECT_SUBSEQUENCE({{"owner", WM_CONTROL, kParams, Pack(kId, LN_SETFOCUS), h},
                        {"owner", WM_CONTROL, kParams, Pack(kId, LN_SELECT), h},
                        {"owner", WM_CONTROL, kParams, Pack(kId, LN_SELECT), h},
                        {"owner", WM_CONTROL, kParams, Pack(kId, LN_ENTER), h}});
    // Below the last item: nothing to select.
    Log().clear();
    Run(Mouse("click", h, 50, 10));
    EXPECT_EQ(Selection(h), 2);
    // The list already has the focus, so this click does not even cause a focus note.
    EXPECT_TRUE(Recorded(WM_CONTROL).empty());
}

TEST_F(ListBoxTest, TheSelectedItemIsShownHilited) {
    HWND h = List();
    for (const char* t : {"eins", "zwei"}) Insert(h, LIT_END, t);
    // Far right of the item row, where no text is drawn.
    uint32_t before = Pixel(h, 150, ItemY(h, 1));
    WinSendMsg(h, LM_SELECTITEM, MPFROMSHORT(1), MPFROMLONG(TRUE));
    uint32_t after = Pixel(h, 150, ItemY(h, 1));
    EXPECT_NE(before, after);
    EXPECT_EQ(after, uint32_t(WinQuerySysColor(HWND_DESKTOP, SYSCLR_HILITEBACKGROUND, 0)));
    EXPECT_EQ(Pixel(h, 150, ItemY(h, 0)), before) << "the other item is not hilited";
}

TEST_F(ListBoxTest, KeyboardMovesTheSelection) {
    // The selection is put back to item 0 before each row, so the rows do not depend on each
    // other. A want of -1 stands for the page result, which depends on the font and is worked out
    // at run time.
    struct Case {
        const char* keys;
        LONG want;
    } cases[] = {
        {"key Down\n", 1},       {"key Down\nkey Down\nkey Up\n", 1},
        {"key End\n", 29},       {"key End\nkey Home\n", 0},
        {"key Up\n", 0},  // stays at the first
        {"type o\n", 5},  // first letter: the next item starting with it
        {"type o\ntype o\n", 6}, {"key PageDown\n", -1},  // a page further (checked below)
    };
    HWND h = List();
    const char* names[] = {"Apfel", "Birne", "Clementine", "Dattel", "Erdbeere", "Olive", "Orange"};
    for (int i = 0; i < 30; i++) {
        // The filler items are named Z7 to Z29, so that Olive (5) and Orange (6) are the only ones
        // beginning with O.
        std::string item = i < 7 ? names[i] : "Z";
        if (i >= 7) item += std::to_string(i);
        Insert(h, LIT_END, item.c_str());
    }
    LONG page = (150 - 2) / ItemHeight(h);
    WinSetFocus(HWND_DESKTOP, h);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        WinSendMsg(h, LM_SELECTITEM, MPFROMSHORT(0), MPFROMLONG(TRUE));
        Run(c.keys);
        // PageDown from item 0 goes to the last item visible on the page. With 16 pixel rows 148 /
        // 16 gives 9 whole rows, hence index 8.
        EXPECT_EQ(Selection(h), c.want >= 0 ? c.want : page - 1);
    }
}

TEST_F(ListBoxTest, ScrollsToShowTheSelectionAndByWheelAndBar) {
    HWND h = List();
    for (int i = 0; i < 40; i++) Insert(h, LIT_END, ("Eintrag " + std::to_string(i)).c_str());
    LONG page = (150 - 2) / ItemHeight(h);
    // If all the items fitted on one page, nothing could scroll and the checks below would mean
    // nothing.
    ASSERT_LT(page, 40);
    EXPECT_EQ(Top(h), 0);
    WinSendMsg(h, LM_SELECTITEM, MPFROMSHORT(39), MPFROMLONG(TRUE));
    // With a page of 9 rows the top becomes 31, which puts item 39 in the bottom row.
    EXPECT_EQ(Top(h), 40 - page) << "the last item is brought into view at the bottom";
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(h, LM_SETTOPINDEX, MPFROMSHORT(3), 0)));
    EXPECT_EQ(Top(h), 3);
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(h, LM_SETTOPINDEX, MPFROMSHORT(39), 0)));
    EXPECT_EQ(Top(h), 40 - page) << "never scrolled past a full last page";
    // Index 39 is valid and merely limited to the last full page, but 40 names no item and is
    // refused.
    EXPECT_FALSE(LONGFROMMR(WinSendMsg(h, LM_SETTOPINDEX, MPFROMSHORT(40), 0)));
    WinSendMsg(h, LM_SETTOPINDEX, MPFROMSHORT(10), 0);
    // The wheel: lines away from the user scroll towards the top.
    WinSendMsg(h, WM_MOUSEWHEEL, MPFROM2SHORT(50, 50), MPFROMSHORT(3));
    EXPECT_EQ(Top(h), 7);
    // The cast carries the negative count through the 16-bit parameter. Five lines towards the
    // user take the top from 7 to 12.
    WinSendMsg(h, WM_MOUSEWHEEL, MPFROM2SHORT(50, 50), MPFROMSHORT(USHORT(-5)));
    EXPECT_EQ(Top(h), 12);
    // The scroll bar child: a click on its down arrow scrolls one item.
    HWND bar = WinWindowFromID(h, FID_VERTSCROLL);
    ASSERT_NE(bar, NULLHANDLE);
    // The bar's position is the index of the top item, so it must follow scrolling that did not
    // start at the bar.
    EXPECT_EQ(SHORT(SHORT1FROMMR(WinSendMsg(bar, SBM_QUERYPOS, 0, 0))), 12);
    SWP swp;
    WinQueryWindowPos(bar, &swp);
    // The bar's y counts from its bottom edge, so 2 lies in the down arrow. Half the queried width
    // puts the click in the middle.
    Run(Mouse("click", bar, swp.cx / 2, 2));
    EXPECT_EQ(Top(h), 13);
    EXPECT_EQ(SHORT(SHORT1FROMMR(WinSendMsg(bar, SBM_QUERYPOS, 0, 0))), 13);
}

TEST_F(ListBoxTest, FocusChangesAreNotified) {
    HWND h = List();
    HWND other = List();
    Log().clear();
    WinSetFocus(HWND_DESKTOP, h);
    WinSetFocus(HWND_DESKTOP, other);
    // The old list reports its loss before the new one reports its gain. Both have the same id, so
    // the handles in mp2 are what proves who sent which note.
    EXPECT_SUBSEQUENCE({{"owner", WM_CONTROL, kParams, Pack(kId, LN_SETFOCUS), h},
                        {"owner", WM_CONTROL, kParams, Pack(kId, LN_KILLFOCUS), h},
                        {"owner", WM_CONTROL, kParams, Pack(kId, LN_SETFOCUS), other}});
}

TEST_F(ListBoxTest, EnterNotifiesAndStillReachesTheOwner) {
    HWND h = List();
    Insert(h, LIT_END, "a");
    WinSetFocus(HWND_DESKTOP, h);
    Log().clear();
    Run("key Enter\n");
    std::vector<Rec> ctl = Recorded(WM_CONTROL);
    // Exactly one note is allowed: Enter must not select the item as well. The LN_SETFOCUS from
    // before was cleared from the record.
    ASSERT_EQ(ctl.size(), 1u);
    EXPECT_EQ(ctl[0].mp1, Pack(kId, LN_ENTER));
    EXPECT_FALSE(Recorded(WM_CHAR).empty()) << "the dialog manager still sees Enter";
}

}  // namespace
}  // namespace ctltest
