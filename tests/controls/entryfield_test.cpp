// The entry field: typing up to its text limit (32 unless set), the
// editing keys, selection by keys, mouse and message, the clipboard, the
// window text, read-only and unreadable fields, the margin, scrolling, the
// owner's notifications and the keys it hands on to the owner.
#include <cstdlib>
#include <cstring>

#include "backend.h"
#include "core.h"
#include "gpi.h"
#include "harness.h"

namespace ctltest {
namespace {

// Drives entry fields with scripted keys and mouse or with direct messages, then compares text,
// selection, clipboard, notifications and pixels with what is expected. Scripted keys go to the
// window with the focus, so tests set it first, while messages reach a field without it. Gaining
// the focus by WinSetFocus selects the whole text, so a test that wants another selection sets it
// afterwards. The clipboard outlives a field and a test, which is why tests that expect it
// unchanged fill it themselves beforehand.
constexpr USHORT kId = 901;

class EntryFieldTest : public ControlTest {
protected:
    // The log is emptied after creation, so that a test sees only what it provokes itself. All
    // these fields lie at the same place; Create puts a new one at the bottom of the z-order, so a
    // second field lies beneath the first and clicks and pixels still meet the first.
    HWND Field(ULONG style = 0, LONG cx = 200, PCSZ text = "") {
        HWND h = Create(WC_ENTRYFIELD, text, style, 20, 300, cx, 20, kId);
        Log().clear();
        return h;
    }
    // Offsets count characters from 0 and the end is exclusive: all of "Hallo Welt" is 0,10. Two
    // equal values mean a cursor without a selection.
    static std::pair<USHORT, USHORT> Sel(HWND h) {
        MRESULT mr = WinSendMsg(h, EM_QUERYSEL, 0, 0);
        return {SHORT1FROMMR(mr), SHORT2FROMMR(mr)};
    }
    static void SetClipboard(const char* psz) { PutClipboard(psz, CF_TEXT); }
    static std::string Clipboard() { return ClipboardText(CF_TEXT); }
    // Counts by id and not by window, so two fields made by Field are counted together.
    static size_t Count(USHORT code) { return CountNotes(kId, code); }
};

TEST_F(EntryFieldTest, TypingStopsAtTheTextLimit) {
    struct Case {
        SHORT limit;  // 0: the default
        int typed;
        size_t wantLen;
        int wantAlarms;
    } cases[] = {
        {0, 32, 32, 0},  // the default limit, exactly
        {0, 33, 32, 1},  // one over: refused with an alarm
        {5, 5, 5, 0},   {5, 7, 5, 2}, {100, 60, 60, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "limit " << c.limit << ", " << c.typed << " typed");
        HWND h = Field();
        if (c.limit) WinSendMsg(h, EM_SETTEXTLIMIT, MPFROMSHORT(c.limit), 0);
        WinSetFocus(HWND_DESKTOP, h);
        std::string typed;
        // The letters run from a to z and start again, so a wrong cut shows in the text. Seven
        // typed at limit 5 give "abcdefg", of which "abcde" stays.
        for (int i = 0; i < c.typed; i++) typed.push_back(char('a' + i % 26));
        // The alarm counter is not reset between cases, so only the difference is compared.
        int alarms = pm::core::AlarmCount();
        Run("type " + typed + "\n");
        EXPECT_EQ(Text(h), typed.substr(0, c.wantLen));
        EXPECT_EQ(pm::core::AlarmCount() - alarms, c.wantAlarms);
        // Each refused character brings one alarm and one EN_OVERFLOW but no EN_CHANGE: seven
        // typed at limit 5 make two overflows and five changes.
        EXPECT_EQ(Count(EN_OVERFLOW), size_t(c.wantAlarms));
        EXPECT_EQ(Count(EN_CHANGE), c.wantLen);
        WinDestroyWindow(h);
        Log().clear();
    }
}

TEST_F(EntryFieldTest, EditingKeys) {
    // The overwrite row, traced: Home and Right put the cursor at 1, Insert switches the mode, and
    // ZZ then takes the place of "al", giving "HZZlo Welt".
    struct Case {
        const char* keys;
        const char* want;
    } cases[] = {
        {"key Home\nkey Delete\n", "allo Welt"},
        {"key End\nkey Backspace\n", "Hallo Wel"},
        {"key End\nkey shift+Left\nkey shift+Left\ntype X\n", "Hallo WeX"},
        {"key Home\nkey shift+End\nkey Delete\n", ""},
        {"key Home\nkey ctrl+Right\ntype X\n", "Hallo XWelt"},
        {"key End\nkey ctrl+Left\nkey shift+End\ntype Y\n", "Hallo Y"},
        {"key Home\nkey Right\nkey Insert\ntype ZZ\n", "HZZlo Welt"},  // overwrite mode
        {"key Home\nkey Backspace\n", "Hallo Welt"},  // nothing before the cursor
        {"key End\nkey Delete\n", "Hallo Welt"},
        {"key End\nkey shift+Home\nkey Right\ntype !\n", "Hallo Welt!"},  // Right ends the selection at its end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        HWND h = Field(0, 200, "Hallo Welt");
        // The focus selects the whole text, so each row begins with Home or End to drop that
        // selection; a Delete straight away would empty the field.
        WinSetFocus(HWND_DESKTOP, h);
        Run(c.keys);
        EXPECT_EQ(Text(h), c.want);
        WinDestroyWindow(h);
    }
}

TEST_F(EntryFieldTest, SelectionByMessage) {
    struct Case {
        // The two ends may come in either order and may lie past the text: 8,3 is answered as 3,8,
        // and 4,99 as 4,10 because the text has ten characters.
        USHORT a, b;
        USHORT wantMin, wantMax;
    } cases[] = {{2, 5, 2, 5}, {8, 3, 3, 8}, {0, 0, 0, 0}, {4, 99, 4, 10}, {0, 10, 0, 10}};
    HWND h = Field(0, 200, "Hallo Welt");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << "," << c.b);
        // The answer is TRUE even where an end had to be cut to the text length.
        EXPECT_TRUE(LONGFROMMR(WinSendMsg(h, EM_SETSEL, MPFROM2SHORT(c.a, c.b), 0)));
        EXPECT_EQ(Sel(h), std::make_pair(c.wantMin, c.wantMax));
    }
}

TEST_F(EntryFieldTest, TheFocusSelectsTheWholeText) {
    HWND h = Field(0, 200, "C:\\WEXA");
    HWND other = Field();
    // The focus goes elsewhere first, so that h really gains it with the next call. The doubled
    // backslash is one character, which makes the text seven long.
    WinSetFocus(HWND_DESKTOP, other);
    WinSetFocus(HWND_DESKTOP, h);
    EXPECT_EQ(Sel(h), std::make_pair(USHORT(0), USHORT(7)));
    // Typing then replaces it.
    Run("type D:\\X\n");
    EXPECT_EQ(Text(h), "D:\\X");
}

TEST_F(EntryFieldTest, MouseSetsTheCursorAndDragsASelection) {
    HWND h = Field(0, 200, "Hallo Welt");
    // The mouse takes its Shift state from the last key event; a plain key
    // first, so that an earlier test's shift+ chord does not extend.
    WinSetFocus(HWND_DESKTOP, Field(0, 50));
    Run("key Home\n" + Mouse("click", h, 190, 10));
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), h);
    // A click that brings the focus places the cursor, unlike WinSetFocus, which would leave 0,10
    // here.
    EXPECT_EQ(Sel(h), std::make_pair(USHORT(10), USHORT(10))) << "right of the text: the end";
    Run(Mouse("down", h, 1, 10) + Move(h, 100, 10) + Move(h, 195, 10) + Mouse("up", h, 195, 10));
    // The drag starts before the first letter and ends beyond the last one, so it covers all ten
    // characters.
    EXPECT_EQ(Sel(h), std::make_pair(USHORT(0), USHORT(10)));
    // Past the double-click time, so that the next press is a click of its own.
    Run("wait 600\n" + Mouse("click", h, 1, 10) + "type >\n");
    // The click has dropped the dragged selection; otherwise the typed character would have
    // replaced the whole text.
    EXPECT_EQ(Text(h), ">Hallo Welt");
    // A double click selects the word under the pointer.
    Run("wait 600\n" + Mouse("dblclick", h, 190, 10) + "type !\n");
    // Right of the text the last word counts as the one under the pointer: "Welt" is replaced and
    // the blank before it stays.
    EXPECT_EQ(Text(h), ">Hallo !");
}

// The host's selection (PRIMARY): a selection made with the mouse or the
// keys owns it (converted to UTF-8), a hidden text's never; the middle
// button pastes the host's selection at the pointer.
TEST_F(EntryFieldTest, UserSelectionOwnsThePrimarySelectionAndTheMiddleButtonPastesIt) {
    pm::BackendFuncs* b = pm::Backend();
    // These two backend functions are pointers that may be null, so the test stops here if either
    // is absent.
    ASSERT_TRUE(b->ownPrimary && b->getPrimary);
    struct Case {
        ULONG style;
        const char* steps;  // after the field has the focus, with the cursor at its start
        const char* primary;  // the host's selection afterwards
    } cases[] = {
        {0, "key shift+End\n",
         "Gr\xc3\xbc\xc3\x9f"
         "e Welt"},
        {0, "key shift+Right\nkey shift+Right\n", "Gr"},
        {ES_UNREADABLE, "key shift+End\n", "vorher"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steps);
        // The text is in code page 850, one byte for each umlaut. The literal is split because an
        // e directly after \xe1 would be read as another hex digit.
        HWND h = Field(c.style, 200,
                       "Gr\x81\xe1"
                       "e Welt");
        WinSetFocus(HWND_DESKTOP, h);
        // Taken after the focus is set, so that whatever the focus did to the host's selection is
        // overwritten and only the keys that follow can change it.
        pm::headless::TakePrimary("vorher");
        Run(std::string("key Home\n") + c.steps);
        std::string got;
        ASSERT_TRUE(pm::core::QueryPrimary(&got));
        EXPECT_EQ(got, c.primary);
        WinDestroyWindow(h);
    }
    // A drag with the mouse selects, and owns the host's selection.
    HWND h = Field(0, 200, "Hallo Welt");
    // The narrow field takes the focus so that Home goes there and h is still without focus when
    // the drag begins.
    WinSetFocus(HWND_DESKTOP, Field(0, 50));
    Run("key Home\n" + Mouse("down", h, 1, 10) + Move(h, 195, 10) + Mouse("up", h, 195, 10));
    std::string got;
    ASSERT_TRUE(pm::core::QueryPrimary(&got));
    EXPECT_EQ(got, "Hallo Welt");
    // Another program's selection, pasted where the middle button clicks
    // (right of the text: at its end).
    POINTL pt = ToScreen(h, 190, 10);
    // The first blank after "primary" ends the word, the second belongs to the text, hence the gap
    // before "und" in the result. The left click beforehand drops the dragged selection, which the
    // paste could otherwise replace.
    Run("wait 600\n" + Mouse("click", h, 190, 10) + "primary  und Ä\nmouse click 3 " + std::to_string(pt.x) + " " +
        std::to_string(pt.y) + "\n");
    EXPECT_EQ(Text(h), "Hallo Welt und \x8e");
}

// A Ctrl chord reaches the field as its letter, as the capital (Shift held
// as well) or as the letter's control code; each form does the same. The
// field keeps no undo, and the letters beside the chords do nothing.
TEST_F(EntryFieldTest, CtrlChordsInEveryForm) {
    // Every case starts with "Welt" selected, 6 to 10. A cut leaves the cursor at 6; pasting the
    // three letters of "neu" leaves it at 9. The characters @ and ` come directly before A and a
    // in ASCII, so they would catch a range that begins one too early.
    struct Case {
        USHORT ch;
        const char* wantText;
        const char* wantClip;
        USHORT wantFrom, wantTo;
    } cases[] = {
        {'c', "Hallo Welt", "Welt", 6, 10}, {'C', "Hallo Welt", "Welt", 6, 10}, {0x03, "Hallo Welt", "Welt", 6, 10},
        {'x', "Hallo ", "Welt", 6, 6},      {'X', "Hallo ", "Welt", 6, 6},      {0x18, "Hallo ", "Welt", 6, 6},
        {'v', "Hallo neu", "neu", 9, 9},    {'V', "Hallo neu", "neu", 9, 9},    {0x16, "Hallo neu", "neu", 9, 9},
        {'a', "Hallo Welt", "neu", 0, 10},  {'A', "Hallo Welt", "neu", 0, 10},  {0x01, "Hallo Welt", "neu", 0, 10},
        {'z', "Hallo Welt", "neu", 6, 10},  {0x1a, "Hallo Welt", "neu", 6, 10}, {'b', "Hallo Welt", "neu", 6, 10},
        {'@', "Hallo Welt", "neu", 6, 10},  {'`', "Hallo Welt", "neu", 6, 10},  {'w', "Hallo Welt", "neu", 6, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ch);
        SetClipboard("neu");
        HWND h = Field(0, 200, "Hallo Welt");
        WinSendMsg(h, EM_SETSEL, MPFROM2SHORT(6, 10), 0);
        // Shift is set only for the capitals, as a real keyboard would report them.
        USHORT fs = KC_CHAR | KC_CTRL | ((c.ch >= 'A' && c.ch <= 'Z') ? KC_SHIFT : 0);
        // Sent directly, because the test needs to choose the form of the character itself. The
        // virtual key is 0, so the field has just the character and the Ctrl flag to go by.
        WinSendMsg(h, WM_CHAR, MPFROMSH2CH(fs, 1, 0), MPFROM2SHORT(c.ch, 0));
        EXPECT_EQ(Text(h), c.wantText);
        EXPECT_EQ(Clipboard(), c.wantClip);
        EXPECT_EQ(Sel(h), std::make_pair(c.wantFrom, c.wantTo));
        WinDestroyWindow(h);
    }
}

TEST_F(EntryFieldTest, ClipboardKeysAndMessages) {
    struct Case {
        const char* keys;
        const char* wantText;
        const char* wantClip;
    } cases[] = {
        {"key ctrl+c\nkey End\nkey ctrl+v\n", "Hallo WeltWelt", "Welt"},
        {"key ctrl+Insert\nkey Home\nkey shift+Insert\n", "WeltHallo Welt", "Welt"},
        {"key shift+Delete\n", "Hallo ", "Welt"},
        {"key ctrl+x\nkey Home\nkey ctrl+v\n", "WeltHallo ", "Welt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        // A known text that no case expects, so a copy that did nothing cannot pass by finding the
        // right word left over.
        SetClipboard("vorher");
        HWND h = Field(0, 200, "Hallo Welt");
        WinSetFocus(HWND_DESKTOP, h);
        // Must follow WinSetFocus, which selects everything; the other way round the copy would
        // take "Hallo Welt".
        WinSendMsg(h, EM_SETSEL, MPFROM2SHORT(6, 10), 0);
        Run(c.keys);
        EXPECT_EQ(Text(h), c.wantText);
        EXPECT_EQ(Clipboard(), c.wantClip);
        WinDestroyWindow(h);
    }
    HWND h = Field(0, 200, "abcdef");
    WinSendMsg(h, EM_SETSEL, MPFROM2SHORT(1, 3), 0);
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(h, EM_COPY, 0, 0)));
    EXPECT_EQ(Clipboard(), "bc");
    // Offsets 1 to 3 are "bc", so "adef" is left, and the next selection, 0 to 1, is the "a".
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(h, EM_CUT, 0, 0)));
    EXPECT_EQ(Text(h), "adef");
    WinSendMsg(h, EM_SETSEL, MPFROM2SHORT(0, 1), 0);
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(h, EM_CLEAR, 0, 0)));
    EXPECT_EQ(Text(h), "def");
    EXPECT_EQ(Clipboard(), "bc") << "clearing leaves the clipboard alone";
    // Clearing left the cursor at the start, so "bc" goes in before "def".
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(h, EM_PASTE, 0, 0)));
    EXPECT_EQ(Text(h), "bcdef");
}

TEST_F(EntryFieldTest, PasteTakesTheFirstLineWithinTheLimit) {
    struct Case {
        // Either kind of line end closes the first line. An overlong paste alarms once as a whole
        // and not once for each lost character: nine digits at limit 5 leave "12345" and one
        // alarm.
        const char* clip;
        SHORT limit;
        const char* want;
        int wantAlarms;
    } cases[] = {
        {"eins\r\nzwei", 32, "eins", 0},
        {"eins\nzwei", 32, "eins", 0},
        {"123456789", 5, "12345", 1},
        {"", 32, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clip);
        SetClipboard(c.clip);
        HWND h = Field();
        WinSendMsg(h, EM_SETTEXTLIMIT, MPFROMSHORT(c.limit), 0);
        int alarms = pm::core::AlarmCount();
        WinSendMsg(h, EM_PASTE, 0, 0);
        EXPECT_EQ(Text(h), c.want);
        EXPECT_EQ(pm::core::AlarmCount() - alarms, c.wantAlarms);
        WinDestroyWindow(h);
    }
}

TEST_F(EntryFieldTest, TextFromAnotherProgramArrivesInCodePage850) {
    HWND h = Field();
    WinSetFocus(HWND_DESKTOP, h);
    Run("clip Grüße\nkey ctrl+v\n");
    // The field holds one byte per character, here 0x81 for ü and 0xe1 for ß, whatever encoding
    // the other program supplied.
    EXPECT_EQ(Text(h),
              "Gr\x81\xe1"
              "e");
}

TEST_F(EntryFieldTest, TypedUmlautsAreKeptInCodePage850) {
    HWND h = Field();
    WinSetFocus(HWND_DESKTOP, h);
    Run("type Größe ÄÖÜ\n");
    EXPECT_EQ(Text(h),
              "Gr\x94\xe1"
              "e \x8e\x99\x9a");
    // Drawn returns UTF-8, so the same nine characters compare differently here than in the
    // field's own text.
    EXPECT_EQ(Drawn(h), (std::vector<std::string>{"Größe ÄÖÜ"})) << "and shown as such";
}

TEST_F(EntryFieldTest, WindowTextIsKeptWithinTheLimit) {
    HWND h = Field();
    EXPECT_TRUE(WinSetWindowText(h, "C:\\WEXA"));
    EXPECT_EQ(Text(h), "C:\\WEXA");
    EXPECT_EQ(WinQueryWindowTextLength(h), 7);
    // Five bytes leave room for four characters and the terminating zero.
    char buf[5];
    EXPECT_EQ(WinQueryWindowText(h, sizeof buf, buf), 4) << "cut to the buffer";
    EXPECT_STREQ(buf, "C:\\W");
    // Eight more than the default limit of 32; setting the window text keeps the first 32.
    std::string longText(40, 'x');
    WinSetWindowText(h, longText.c_str());
    EXPECT_EQ(Text(h), std::string(32, 'x'));
    WinSendMsg(h, EM_SETTEXTLIMIT, MPFROMSHORT(10), 0);
    EXPECT_EQ(Text(h), std::string(10, 'x')) << "a lower limit cuts the text";
}

TEST_F(EntryFieldTest, ChangesAndFocusAreNotified) {
    HWND h = Field();
    HWND other = Field();
    Log().clear();
    WinSetFocus(HWND_DESKTOP, h);
    Run("type ab\n");
    WinSetFocus(HWND_DESKTOP, other);
    // Both fields have the same id, so the window in mp2 tells the two EN_SETFOCUS apart. Other
    // messages may lie between the listed ones, but the order must hold.
    EXPECT_SUBSEQUENCE({{"owner", WM_CONTROL, kParams, Pack(kId, EN_SETFOCUS), h},
                        {"owner", WM_CONTROL, kParams, Pack(kId, EN_CHANGE), h},
                        {"owner", WM_CONTROL, kParams, Pack(kId, EN_CHANGE), h},
                        {"owner", WM_CONTROL, kParams, Pack(kId, EN_KILLFOCUS), h},
                        {"owner", WM_CONTROL, kParams, Pack(kId, EN_SETFOCUS), other}});
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(h, EM_QUERYCHANGED, 0, 0)));
    EXPECT_FALSE(LONGFROMMR(WinSendMsg(h, EM_QUERYCHANGED, 0, 0))) << "asking resets the flag";
    WinSendMsg(h, EM_SETSEL, MPFROM2SHORT(0, 1), 0);
    EXPECT_FALSE(LONGFROMMR(WinSendMsg(h, EM_QUERYCHANGED, 0, 0))) << "a selection is no change";
}

TEST_F(EntryFieldTest, KeysItDoesNotUseGoToTheOwner) {
    HWND h = Field(0, 200, "abc");
    WinSetFocus(HWND_DESKTOP, h);
    Run("key Enter\nkey Escape\nkey Tab\nkey F1\ntype x\nkey Left\n");
    // What the owner received, reduced to virtual keys; the recorder has already dropped the
    // key-up halves, so each key counts once.
    std::vector<USHORT> vks;
    for (const Rec& r : Recorded(WM_CHAR))
        if (LOUSHORT(r.mp1) & KC_VIRTUALKEY) vks.push_back(HIUSHORT(r.mp2));
    ASSERT_EQ(vks.size(), 4u) << "the letter and the arrow stay with the field";
    // The main Enter key and the one on the number pad have different virtual keys, and either is
    // accepted.
    EXPECT_TRUE(vks[0] == VK_ENTER || vks[0] == VK_NEWLINE);
    EXPECT_EQ(vks[1], VK_ESC);
    EXPECT_EQ(vks[2], VK_TAB);
    EXPECT_EQ(vks[3], VK_F1);
}

TEST_F(EntryFieldTest, ReadOnlyRefusesEditingButCopies) {
    HWND h = Field(ES_READONLY, 200, "fest");
    WinSetFocus(HWND_DESKTOP, h);
    // Each way of editing is tried in turn: typing, Backspace and cut. Only Ctrl+C has an effect
    // beyond the cursor and selection.
    Run("type x\nkey End\nkey Backspace\nkey Home\nkey shift+End\nkey ctrl+c\nkey ctrl+x\n");
    EXPECT_EQ(Text(h), "fest");
    EXPECT_EQ(Clipboard(), "fest");
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(h, EM_QUERYREADONLY, 0, 0)));
    WinSendMsg(h, EM_SETREADONLY, MPFROMLONG(FALSE), 0);
    Run("type y\n");
    // The selection made by Shift+End is still there, so once editing is allowed y replaces all of
    // "fest".
    EXPECT_EQ(Text(h), "y");
}

TEST_F(EntryFieldTest, UnreadableShowsStarsAndKeepsTheTextOffTheClipboard) {
    SetClipboard("vorher");
    HWND h = Field(ES_UNREADABLE);
    WinSetFocus(HWND_DESKTOP, h);
    Run("type geheim\nkey Home\nkey shift+End\nkey ctrl+c\n");
    // The stars are only drawn; the window text still answers with the real letters.
    EXPECT_EQ(Text(h), "geheim");
    EXPECT_EQ(Drawn(h), (std::vector<std::string>{"******"}));
    EXPECT_EQ(Clipboard(), "vorher");
}

TEST_F(EntryFieldTest, TheMarginIsDrawnOutsideTheGivenRectangle) {
    // Created without Field, because the two need places of their own to be compared on the
    // screen.
    HWND plain = Create(WC_ENTRYFIELD, "", 0, 20, 300, 100, 20, 1);
    HWND margin = Create(WC_ENTRYFIELD, "", ES_MARGIN, 200, 300, 100, 20, 2);
    SWP sp, sm;
    WinQueryWindowPos(plain, &sp);
    WinQueryWindowPos(margin, &sm);
    EXPECT_EQ(sp.cx, 100);
    EXPECT_GT(sm.cx, 100);
    EXPECT_EQ(sm.cx - 100, sm.cy - 20) << "the same margin on every side";
    // The field grows to all sides, so its left edge moves out by half of the added width: with a
    // margin of 3, cx would be 106 and x 197.
    EXPECT_EQ(200 - sm.x, (sm.cx - 100) / 2);
    // The outermost pixels: a dark border with the margin, the field's own white without.
    EXPECT_EQ(Pixel(margin, 0, sm.cy / 2), uint32_t(WinQuerySysColor(HWND_DESKTOP, SYSCLR_BUTTONDARK, 0)));
    EXPECT_EQ(Pixel(plain, 0, 10), uint32_t(WinQuerySysColor(HWND_DESKTOP, SYSCLR_ENTRYFIELD, 0)));
}

TEST_F(EntryFieldTest, TheTextScrollsWithTheCursor) {
    HWND h = Field(ES_AUTOSCROLL, 40);
    WinSetFocus(HWND_DESKTOP, h);
    // Twenty wide letters cannot fit into 40 pixels, whatever the font.
    Run("type WWWWWWWWWWWWWWWWWWWW\n");
    LONG first = SHORT(SHORT1FROMMR(WinSendMsg(h, EM_QUERYFIRSTCHAR, 0, 0)));
    EXPECT_GT(first, 0) << "the start has scrolled out on the left";
    Run("key Home\n");
    EXPECT_EQ(SHORT(SHORT1FROMMR(WinSendMsg(h, EM_QUERYFIRSTCHAR, 0, 0))), 0);
}

TEST_F(EntryFieldTest, TheSelectionIsShownInverted) {
    // Blanks draw no ink, so a pixel in the text shows the background alone, inverted or not.
    HWND h = Field(0, 200, "    ");
    HPS hps = WinGetPS(h);
    // The blank must be measured in the font the field draws with, or x would miss the selection.
    pm::gpi::SelectWindowFont(hps, h);
    LONG cxBlank = pm::gpi::TextWidth(hps, " ", 1);
    WinReleasePS(hps);
    ASSERT_GT(cxBlank, 0);
    // Blanks only: in the middle of the second and third blank.
    LONG x = 1 + 2 * cxBlank;
    WinSetFocus(HWND_DESKTOP, h);
    // Selects the blanks at offsets 1 and 2. If a blank were 4 wide, they would cover about 4 to
    // 12 and x would be 9. The focus has to be set first, as it selects all four.
    WinSendMsg(h, EM_SETSEL, MPFROM2SHORT(1, 3), 0);
    EXPECT_EQ(Pixel(h, x, 10), 0x000000u) << "white inverted";
    EXPECT_EQ(Pixel(h, 150, 10), 0xFFFFFFu) << "the field around the selection stays white";
    WinSendMsg(h, EM_SETSEL, MPFROM2SHORT(0, 0), 0);
    EXPECT_EQ(Pixel(h, x, 10), 0xFFFFFFu);
}

TEST_F(EntryFieldTest, ATextThatFitsIsAlignedAsTheStyleSays) {
    struct Case {
        const char* name;
        ULONG style;
        int where;  // -1 left, 0 centre, 1 right
    } cases[] = {{"left", ES_LEFT, -1}, {"centre", ES_CENTER, 0}, {"right", ES_RIGHT, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND h = Field(c.style, 200, "Wexa");
        RECTL box = InkBox(h, {0, 0, 200, 20}, SysRgb(SYSCLR_WINDOWTEXT));
        // Without any pixel in the text colour InkBox returns its left edge beyond its right one,
        // which ends the test here.
        ASSERT_LE(box.xLeft, box.xRight);
        // Column 199 is the last of the 200, so both values count the empty columns beside the
        // ink: ink from 80 to 119 gives 80 on each side.
        LONG left = box.xLeft, right = 199 - box.xRight;
        if (c.where < 0) {
            EXPECT_LT(left, 5);
        } else if (c.where > 0) {
            EXPECT_LT(right, 5);
        } else {
            // A few pixels of difference are allowed, since the spare width may be odd and letters
            // need not fill their cells.
            EXPECT_LE(std::abs(left - right), 3);
        }
        WinDestroyWindow(h);
    }
}

TEST_F(EntryFieldTest, BadArgumentsAreRefused) {
    HWND h = Field(0, 200, "abc");
    EXPECT_FALSE(LONGFROMMR(WinSendMsg(h, WM_SETWINDOWPARAMS, 0, 0)));
    EXPECT_FALSE(LONGFROMMR(WinSendMsg(h, WM_QUERYWINDOWPARAMS, 0, 0)));
    EXPECT_FALSE(LONGFROMMR(WinSendMsg(h, EM_SETTEXTLIMIT, MPFROMSHORT(USHORT(-1)), 0)));
    // Offset 9 lies past the three characters of the text.
    EXPECT_FALSE(LONGFROMMR(WinSendMsg(h, EM_SETFIRSTCHAR, MPFROMSHORT(9), 0)));
    EXPECT_FALSE(LONGFROMMR(WinSendMsg(h, EM_CUT, 0, 0))) << "nothing selected";
    EXPECT_EQ(Text(h), "abc");
    WNDPARAMS wp{};
    // The block is zeroed, so its text pointer is null. The query still succeeds and reports a
    // length of 0.
    wp.fsStatus = WPM_TEXT;  // no buffer
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(h, WM_QUERYWINDOWPARAMS, MPFROMP(&wp), 0)));
    EXPECT_EQ(wp.cchText, 0u);
}

TEST_F(EntryFieldTest, AnswersTheDialogManagerAsAnEntryField) {
    HWND h = Field();
    EXPECT_EQ(LONGFROMMR(WinSendMsg(h, WM_QUERYDLGCODE, 0, 0)), ULONG(DLGC_ENTRYFIELD));
}

}  // namespace
}  // namespace ctltest
