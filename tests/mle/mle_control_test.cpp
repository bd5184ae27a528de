// The WC_MLE window: the messages the editor relies on, import and export
// through the transfer buffer, typing and editing keys through the scripted
// input path, the mouse, search and change-all with undo, the clipboard,
// notifications to the owner, and what it draws.
#include <cstring>
#include <functional>
#include <strings.h>
#include <string>
#include <vector>

#include "backend.h"
#include "core.h"
#include "controls/mle_text.h"
#include "gpi.h"
#include "harness.h"
#include "mle_ref.h"
#include "pm/pmmle.h"
#include "testing.h"

namespace ctltest {
namespace {

constexpr USHORT kId = 3000;
constexpr size_t kBlock = 57344;

class MleTest : public ControlTest {
protected:
    HWND Mle(ULONG style = MLS_BORDER | MLS_VSCROLL | MLS_HSCROLL, LONG cx = 400, LONG cy = 200) {
        HWND h = Create(WC_MLE, "", style, 10, 10, cx, cy, kId);
        WinSendMsg(h, MLM_FORMAT, MPFROMLONG(MLFIE_CFTEXT), 0);
        Log().clear();
        return h;
    }
    // Loads bytes as the editor does: blocks of at most 57,344 bytes through
    // one transfer buffer, the position -1 at first.
    static void Import(HWND h, const std::string& s, size_t block = kBlock) {
        std::vector<char> buf(61440);
        WinSendMsg(h, MLM_SETIMPORTEXPORT, MPFROMP(buf.data()), MPFROMLONG(61440));
        IPT ipt = -1;
        for (size_t i = 0; i < s.size(); i += block) {
            size_t n = std::min(block, s.size() - i);
            std::memcpy(buf.data(), s.data() + i, n);
            WinSendMsg(h, MLM_IMPORT, MPFROMP(&ipt), MPFROMLONG(n));
        }
    }
    static std::string Export(HWND h) {
        std::vector<char> buf(61440);
        WinSendMsg(h, MLM_SETIMPORTEXPORT, MPFROMP(buf.data()), MPFROMLONG(61440));
        IPT ipt = 0;
        std::string out;
        for (;;) {
            ULONG cb = kBlock;
            LONG n = LONG(LONGFROMMR(WinSendMsg(h, MLM_EXPORT, MPFROMP(&ipt), MPFROMP(&cb))));
            if (n <= 0) break;
            out.append(buf.data(), size_t(n));
        }
        return out;
    }
    static LONG Q(HWND h, ULONG msg, LONG mp1 = 0, LONG mp2 = 0) {
        return LONG(LONGFROMMR(WinSendMsg(h, msg, MPFROMLONG(mp1), MPFROMLONG(mp2))));
    }
    static void SetClipboardUtf8(const char* psz) { PutClipboard(psz, CF_UTF8TEXT); }
    static std::string Clipboard(ULONG fmt) { return ClipboardText(fmt); }
    static size_t Count(USHORT code) { return CountNotes(kId, code); }
    void Focus(HWND h) {
        WinSetFocus(HWND_DESKTOP, h);
        Idle();
    }
    // The dump line of a window.
    static std::string DumpLine(HWND h) {
        std::string d = pm::test::Dump();
        std::string key = "hwnd=" + std::to_string(h) + " ";
        size_t at = d.find(key);
        if (at == std::string::npos) return "";
        return d.substr(at, d.find('\n', at) - at);
    }
};

// ---- Import and export -------------------------------------------------

TEST_F(MleTest, ImportAndExportKeepEveryByte) {
    const std::string cases[] = {
        std::string(kBlock - 1, 'a') + "\r\nzweite Zeile\r\n",
        std::string(kBlock - 1, 'b') +
            "\xC3\xA4"
            "c",
        std::string("NUL\0und\0\0", 10) + "\x84\xFF\r",
        "gemischt\r\nLF\nCR\rohne Ende",
        std::string(kBlock, 'x'),
        "",
    };
    for (const auto& s : cases) {
        HWND h = Mle();
        Import(h, s);
        EXPECT_TRUE(Export(h) == s) << "size " << s.size();
        // An edit elsewhere leaves the rest exact.
        WinSendMsg(h, MLM_SETSEL, MPFROMLONG(0), MPFROMLONG(0));
        WinSendMsg(h, MLM_INSERT, MPFROMP("X"), 0);
        EXPECT_TRUE(Export(h) == "X" + s);
        WinDestroyWindow(h);
    }
}

TEST_F(MleTest, ImportAdvancesThePositionAndMarksChanged) {
    HWND h = Mle();
    std::vector<char> buf(61440);
    WinSendMsg(h, MLM_SETIMPORTEXPORT, MPFROMP(buf.data()), MPFROMLONG(61440));
    IPT ipt = -1;
    std::memcpy(buf.data(), "ab\r", 3);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(h, MLM_IMPORT, MPFROMP(&ipt), MPFROMLONG(3))), 3u);
    EXPECT_EQ(ipt, 3);
    std::memcpy(buf.data(), "\ncd", 3);
    WinSendMsg(h, MLM_IMPORT, MPFROMP(&ipt), MPFROMLONG(3));
    EXPECT_EQ(ipt, 5) << "CR LF joined across the blocks is one character";
    EXPECT_EQ(Q(h, MLM_QUERYTEXTLENGTH), 5);
    EXPECT_NE(Q(h, MLM_QUERYCHANGED), 0);
    WinSendMsg(h, MLM_SETCHANGED, MPFROMLONG(FALSE), 0);
    EXPECT_EQ(Q(h, MLM_QUERYCHANGED), 0);
    EXPECT_EQ(Export(h), "ab\r\ncd");
}

// ---- Positions, lines and the selection ------------------------------------

TEST_F(MleTest, PositionAndLineQueries) {
    HWND h = Mle();
    Import(h, "a\r\nbc\ndef\rg");
    EXPECT_EQ(Q(h, MLM_QUERYLINECOUNT), 4);
    EXPECT_EQ(Q(h, MLM_QUERYTEXTLENGTH), 10);
    const struct { LONG line, start; } lines[] = {{0, 0}, {1, 2}, {2, 5}, {3, 9}};
    for (auto l : lines) {
        EXPECT_EQ(Q(h, MLM_CHARFROMLINE, l.line), l.start) << l.line;
        EXPECT_EQ(Q(h, MLM_LINEFROMCHAR, l.start), l.line) << l.line;
    }
    WinSendMsg(h, MLM_SETSEL, MPFROMLONG(7), MPFROMLONG(3));
    EXPECT_EQ(Q(h, MLM_QUERYSEL, MLFQS_MINSEL), 3);
    EXPECT_EQ(Q(h, MLM_QUERYSEL, MLFQS_MAXSEL), 7);
    EXPECT_EQ(Q(h, MLM_QUERYSEL, MLFQS_CURSORSEL), 3);
    EXPECT_EQ(Q(h, MLM_QUERYSEL, MLFQS_ANCHORSEL), 7);
    EXPECT_EQ(Q(h, MLM_LINEFROMCHAR, -1), 1) << "-1 is the cursor";
}

TEST_F(MleTest, OnlyTextChangesMarkTheTextChanged) {
    HWND h = Mle();
    Import(h, "Zeile eins\r\nZeile zwei\r\n");
    FATTRS fat{};
    WinSendMsg(h, MLM_QUERYFONT, MPFROMP(&fat), 0);
    const struct {
        const char* what;
        ULONG msg;
        MPARAM mp1, mp2;
    } quiet[] = {
        {"text colour", MLM_SETTEXTCOLOR, MPFROMLONG(CLR_BLUE), 0},
        {"back colour", MLM_SETBACKCOLOR, MPFROMLONG(CLR_PALEGRAY), 0},
        {"font", MLM_SETFONT, MPFROMP(&fat), 0},
        {"wrap", MLM_SETWRAP, MPFROMLONG(TRUE), 0},
        {"format", MLM_FORMAT, MPFROMLONG(MLFIE_CFTEXT), 0},
        {"selection", MLM_SETSEL, MPFROMLONG(1), MPFROMLONG(4)},
        {"first line", MLM_SETFIRSTCHAR, MPFROMLONG(12), 0},
        {"copy", MLM_COPY, 0, 0},
    };
    for (auto& c : quiet) {
        WinSendMsg(h, MLM_SETCHANGED, MPFROMLONG(FALSE), 0);
        WinSendMsg(h, c.msg, c.mp1, c.mp2);
        EXPECT_EQ(Q(h, MLM_QUERYCHANGED), 0) << c.what;
    }
    WinSendMsg(h, MLM_INSERT, MPFROMP("neu"), 0);
    EXPECT_NE(Q(h, MLM_QUERYCHANGED), 0);
}

// Deleting text marks the text changed, the whole text included; a key that
// deletes nothing leaves the mark as it was.
TEST_F(MleTest, DeletingTheWholeTextMarksItChanged) {
    const struct {
        const char* name;
        const char* steps;  // empty: MLM_CLEAR over a selection of everything
        bool changed;
        const char* expect;
    } cases[] = {
        {"ctrl+a and Delete", "key ctrl+a\nkey Delete\n", true, ""},
        {"ctrl+a and Backspace", "key ctrl+a\nkey Backspace\n", true, ""},
        {"ctrl+a and ctrl+x", "key ctrl+a\nkey ctrl+x\n", true, ""},
        {"ctrl+a and shift+Delete", "key ctrl+a\nkey shift+Delete\n", true, ""},
        {"MLM_CLEAR over everything", "", true, ""},
        {"ctrl+a alone", "key ctrl+a\n", false, "Zeile eins\r\nZeile zwei"},
        {"Delete at the end", "key ctrl+End\nkey Delete\n", false, "Zeile eins\r\nZeile zwei"},
        {"Backspace at the start", "key ctrl+Home\nkey Backspace\n", false, "Zeile eins\r\nZeile zwei"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        HWND h = Mle();
        Import(h, "Zeile eins\r\nZeile zwei");
        WinSendMsg(h, MLM_SETCHANGED, MPFROMLONG(FALSE), 0);
        Focus(h);
        if (*c.steps) {
            Run(c.steps);
        } else {
            WinSendMsg(h, MLM_SETSEL, MPFROMLONG(0), MPFROMLONG(Q(h, MLM_QUERYTEXTLENGTH)));
            WinSendMsg(h, MLM_CLEAR, 0, 0);
        }
        EXPECT_EQ(Export(h), c.expect);
        EXPECT_EQ(Q(h, MLM_QUERYCHANGED) != 0, c.changed);
        WinDestroyWindow(h);
    }
}

TEST_F(MleTest, FontAndColoursComeBackAsSet) {
    HWND h = Mle();
    FATTRS fat{};
    ASSERT_TRUE(LONGFROMMR(WinSendMsg(h, MLM_QUERYFONT, MPFROMP(&fat), 0)));
    EXPECT_EQ(fat.usRecordLength, sizeof(FATTRS));
    EXPECT_GT(fat.lMaxBaselineExt, 0);
    std::strcpy(fat.szFacename, "Courier");
    fat.lMaxBaselineExt = 20;
    ASSERT_TRUE(LONGFROMMR(WinSendMsg(h, MLM_SETFONT, MPFROMP(&fat), 0)));
    FATTRS back{};
    WinSendMsg(h, MLM_QUERYFONT, MPFROMP(&back), 0);
    EXPECT_EQ(std::memcmp(&back, &fat, sizeof fat), 0);
    EXPECT_EQ(Q(h, MLM_QUERYTEXTCOLOR), CLR_BLACK) << "default text colour";
    EXPECT_EQ(Q(h, MLM_QUERYBACKCOLOR), CLR_WHITE) << "default background";
    WinSendMsg(h, MLM_SETTEXTCOLOR, MPFROMLONG(CLR_RED), 0);
    EXPECT_EQ(Q(h, MLM_QUERYTEXTCOLOR), CLR_RED);
}

// ---- Typing and editing keys ---------------------------------------------

TEST_F(MleTest, TypedLineBreaksTakeTheTextsForm) {
    const struct {
        const char* text;
        const char* expect;
    } cases[] = {
        {"", "eins\nzwei"},
        {"x\r\n", "eins\r\nzweix\r\n"},
        {"x\ry", "eins\rzweix\ry"},
    };
    for (auto& c : cases) {
        HWND h = Mle();
        Import(h, c.text);
        WinSendMsg(h, MLM_SETSEL, 0, 0);
        Focus(h);
        Run("type eins\nkey Enter\ntype zwei\n");
        EXPECT_EQ(Export(h), c.expect);
        WinDestroyWindow(h);
    }
}

// A Ctrl chord reaches the control as its letter, as the capital (Shift
// held as well) or as the letter's control code; each form does the same.
// Before the chord "Welt" is selected, for undo it was typed over by "X".
TEST_F(MleTest, CtrlChordsInEveryForm) {
    struct Case {
        USHORT ch;
        bool typeFirst;
        const char* wantText;
        const char* wantClip;
        LONG wantMin, wantMax;
    } cases[] = {
        {'c', false, "Hallo Welt", "Welt", 6, 10},  {'C', false, "Hallo Welt", "Welt", 6, 10},
        {0x03, false, "Hallo Welt", "Welt", 6, 10}, {'x', false, "Hallo ", "Welt", 6, 6},
        {'X', false, "Hallo ", "Welt", 6, 6},       {0x18, false, "Hallo ", "Welt", 6, 6},
        {'v', false, "Hallo neu", "neu", 9, 9},     {'V', false, "Hallo neu", "neu", 9, 9},
        {0x16, false, "Hallo neu", "neu", 9, 9},    {'a', false, "Hallo Welt", "neu", 0, 10},
        {'A', false, "Hallo Welt", "neu", 0, 10},   {0x01, false, "Hallo Welt", "neu", 0, 10},
        {'z', true, "Hallo Welt", "neu", 6, 10},    {'Z', true, "Hallo Welt", "neu", 6, 10},
        {0x1a, true, "Hallo Welt", "neu", 6, 10},   {'b', true, "Hallo X", "neu", 7, 7},
        {'@', true, "Hallo X", "neu", 7, 7},        {'`', true, "Hallo X", "neu", 7, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ch);
        SetClipboardUtf8("neu");
        HWND h = Mle();
        Import(h, "Hallo Welt");
        WinSendMsg(h, MLM_SETSEL, MPFROMLONG(6), MPFROMLONG(10));
        if (c.typeFirst) WinSendMsg(h, WM_CHAR, MPFROMSH2CH(KC_CHAR, 1, 0), MPFROM2SHORT('X', 0));
        USHORT fs = KC_CHAR | KC_CTRL | ((c.ch >= 'A' && c.ch <= 'Z') ? KC_SHIFT : 0);
        WinSendMsg(h, WM_CHAR, MPFROMSH2CH(fs, 1, 0), MPFROM2SHORT(c.ch, 0));
        EXPECT_EQ(Export(h), c.wantText);
        EXPECT_EQ(Clipboard(CF_UTF8TEXT), c.wantClip);
        EXPECT_EQ(Q(h, MLM_QUERYSEL, MLFQS_MINSEL), c.wantMin);
        EXPECT_EQ(Q(h, MLM_QUERYSEL, MLFQS_MAXSEL), c.wantMax);
        WinDestroyWindow(h);
    }
}

TEST_F(MleTest, EditingKeys) {
    const struct {
        const char* name;
        const char* steps;
        const char* expect;
    } cases[] = {
        {"backspace", "type abc\nkey Backspace\n", "ab"},
        {"delete after home", "type abc\nkey Home\nkey Delete\n", "bc"},
        {"shift selects, typing replaces", "type Hallo\nkey shift+Left\nkey shift+Left\ntype X\n", "HalX"},
        {"ctrl+a and delete", "type abc\nkey ctrl+a\nkey Delete\n", ""},
        {"words", "type eins zwei\nkey ctrl+Left\nkey Backspace\n", "einszwei"},
        {"up keeps the column", "type abc\nkey Enter\ntype de\nkey Up\ntype X\n", "abXc\nde"},
        {"ctrl+home and ctrl+end", "type ab\nkey Enter\ntype cd\nkey ctrl+Home\ntype 1\nkey ctrl+End\ntype 2\n",
         "1ab\ncd2"},
        {"undo takes back a typing run", "type abc\nkey Enter\ntype def\nkey ctrl+z\n", "abc\n"},
        {"undo takes back an overwriting run and puts the cursor at its start",
         "type abcdef\nkey Home\nkey Insert\ntype XYZ\nkey ctrl+z\nkey Insert\ntype !\n", "!abcdef"},
        {"typing over a selection is one step that gives the selection back",
         "type Hallo Welt\nkey shift+ctrl+Left\ntype Erde\nkey ctrl+z\ntype !\n", "Hallo !"},
        {"undo of Backspace leaves nothing selected", "type abc\nkey Backspace\nkey ctrl+z\ntype X\n", "abcX"},
        {"undo of Delete leaves nothing selected", "type abc\nkey Home\nkey Delete\nkey ctrl+z\ntype X\n", "Xabc"},
        {"an overwriting run past the line's end is one step too",
         "type ab\nkey Enter\ntype cd\nkey ctrl+Home\nkey Insert\ntype XYZ\nkey ctrl+z\n", "ab\ncd"},
        {"cut and paste", "type abc\nkey shift+Home\nkey ctrl+x\ntype X\nkey ctrl+v\n", "Xabc"},
        {"PM clipboard keys", "type abc\nkey shift+Home\nkey ctrl+Insert\nkey End\nkey shift+Insert\n", "abcabc"},
    };
    for (auto& c : cases) {
        HWND h = Mle();
        Focus(h);
        Run(c.steps);
        EXPECT_EQ(Export(h), c.expect) << c.name;
        WinDestroyWindow(h);
    }
}

TEST_F(MleTest, UnicodeTypedIntoUtf8AndCp850Texts) {
    HWND h = Mle();
    Import(h, "gr\xC3\xBC\xC3\x9F");  // a UTF-8 text
    WinSendMsg(h, MLM_SETSEL, MPFROMLONG(4), MPFROMLONG(4));
    Focus(h);
    int alarms = pm::core::AlarmCount();
    Run("type \xC3\xA4\xE2\x82\xAC\n");  // ä (code page 850) and € (outside it)
    EXPECT_EQ(Export(h), "gr\xC3\xBC\xC3\x9F\xC3\xA4\xE2\x82\xAC");
    EXPECT_EQ(pm::core::AlarmCount(), alarms);
    WinDestroyWindow(h);

    h = Mle();
    Import(h, "gr\x81\xE1");  // code page 850 bytes: not UTF-8
    WinSendMsg(h, MLM_SETSEL, MPFROMLONG(4), MPFROMLONG(4));
    Focus(h);
    Run("type \xC3\xA4\xE2\x82\xAC\n");
    EXPECT_EQ(Export(h), "gr\x81\xE1\x84") << "ä as its byte; € refused";
    EXPECT_EQ(pm::core::AlarmCount(), alarms + 1);
}

TEST_F(MleTest, TabAndUnusedKeysGoToTheOwner) {
    HWND h = Mle(MLS_BORDER | MLS_IGNORETAB);
    Focus(h);
    Log().clear();
    Run("key Tab\nkey F5\n");
    EXPECT_EQ(Export(h), "");
    EXPECT_EQ(Recorded(WM_CHAR).size(), 2u) << "Tab and F5 reach the owner";
    WinDestroyWindow(h);
    h = Mle(MLS_BORDER);
    Focus(h);
    Run("key Tab\n");
    EXPECT_EQ(Export(h), "\t");
}

TEST_F(MleTest, ReadOnlyRefusesEdits) {
    HWND h = Mle(MLS_BORDER | MLS_READONLY);
    Import(h, "fest");
    Focus(h);
    Run("type x\nkey Backspace\nkey End\n");
    WinSendMsg(h, MLM_INSERT, MPFROMP("y"), 0);
    EXPECT_EQ(Export(h), "fest");
    EXPECT_EQ(Q(h, MLM_QUERYSEL, MLFQS_CURSORSEL), 4) << "the cursor still moves";
}

// ---- MLM_CLEAR, MLM_INSERT, undo -----------------------------------------

TEST_F(MleTest, ClearInsertAndUndo) {
    HWND h = Mle();
    Import(h, "abcdef");
    WinSendMsg(h, MLM_SETSEL, MPFROMLONG(2), MPFROMLONG(2));
    WinSendMsg(h, MLM_CLEAR, 0, 0);
    EXPECT_EQ(Export(h), "abdef") << "nothing selected: the character after the cursor";
    WinSendMsg(h, MLM_SETSEL, MPFROMLONG(0), MPFROMLONG(2));
    WinSendMsg(h, MLM_INSERT, MPFROMP("\x84"), 0);  // code page 850 ä into a UTF-8 text
    EXPECT_EQ(Export(h),
              "\xC3\xA4"
              "def");
    EXPECT_NE(SHORT1FROMMR(WinSendMsg(h, MLM_QUERYUNDO, 0, 0)), 0);
    WinSendMsg(h, MLM_UNDO, 0, 0);
    EXPECT_EQ(Export(h), "abdef");
    WinSendMsg(h, MLM_UNDO, 0, 0);
    EXPECT_EQ(Export(h), "abcdef");
    WinSendMsg(h, MLM_RESETUNDO, 0, 0);
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(h, MLM_QUERYUNDO, 0, 0)), 0);
}

// Large removals move the text's chunks into the undo log: undo gives back
// the exact bytes of a whole text or a long range, whatever was typed in.
TEST_F(MleTest, LargeRemovalsUndoToTheExactBytes) {
    std::string big;
    for (int i = 0; big.size() < 300000; ++i)
        big += "Zeile " + std::to_string(i) + (i % 3 == 0 ? "\r\n" : i % 3 == 1 ? " \xC3\xA4\n" : "\r");
    const LONG chars = [&] {
        HWND h = Mle();
        Import(h, big);
        LONG n = Q(h, MLM_QUERYTEXTLENGTH);
        WinDestroyWindow(h);
        return n;
    }();
    const struct {
        const char* name;
        LONG from, to;  // selection (to < 0: the end)
        const char* steps;  // empty: MLM_CLEAR
        const char* typed;  // what stands in the removed range's place
    } cases[] = {
        {"everything, Delete", 0, -1, "key Delete\n", ""},
        {"everything, a typed letter", 0, -1, "type x\n", "x"},
        {"everything, MLM_CLEAR", 0, -1, "", ""},
        {"a long middle range, MLM_CLEAR", 1001, 200001, "", ""},
        {"the tail, Backspace", 77777, -1, "key Backspace\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HWND h = Mle();
        Import(h, big);
        Focus(h);
        LONG to = c.to < 0 ? chars : c.to;
        WinSendMsg(h, MLM_SETSEL, MPFROMLONG(c.from), MPFROMLONG(to));
        if (*c.steps)
            Run(c.steps);
        else
            WinSendMsg(h, MLM_CLEAR, 0, 0);
        EXPECT_EQ(Q(h, MLM_QUERYTEXTLENGTH), chars - (to - c.from) + LONG(std::strlen(c.typed)));
        ASSERT_NE(SHORT1FROMMR(WinSendMsg(h, MLM_QUERYUNDO, 0, 0)), 0);
        WinSendMsg(h, MLM_UNDO, 0, 0);
        EXPECT_TRUE(Export(h) == big);
        WinDestroyWindow(h);
    }
    // Without undo the range is simply gone.
    HWND h = Mle(MLS_BORDER | MLS_DISABLEUNDO);
    Import(h, big);
    WinSendMsg(h, MLM_SETSEL, MPFROMLONG(0), MPFROMLONG(chars));
    WinSendMsg(h, MLM_CLEAR, 0, 0);
    EXPECT_EQ(Export(h), "");
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(h, MLM_QUERYUNDO, 0, 0)), 0);
}

// ---- Search and change-all --------------------------------------------------

TEST_F(MleTest, SearchSelectsTheMatch) {
    HWND h = Mle();
    Import(h, "\xC3\x84pfel und \xC3\xA4pfel");
    const struct {
        ULONG fl;
        IPT start;
        const char* find;  // code page 850
        bool found;
        IPT lo, hi;
    } cases[] = {
        {MLFSEARCH_SELECTMATCH, 0, "\x84pfel", true, 0, 5},
        {MLFSEARCH_SELECTMATCH | MLFSEARCH_CASESENSITIVE, 0, "\x84pfel", true, 10, 15},
        {MLFSEARCH_SELECTMATCH, 1, "\x8Epfel", true, 10, 15},
        {MLFSEARCH_SELECTMATCH, 11, "pfel", true, 11, 15},
        {MLFSEARCH_SELECTMATCH, 0, "Birne", false, 0, 0},
    };
    for (auto& c : cases) {
        WinSendMsg(h, MLM_SETSEL, 0, 0);
        MLE_SEARCHDATA sd{};
        sd.cb = sizeof sd;
        sd.pchFind = c.find;
        sd.cchFind = SHORT(std::strlen(c.find));
        sd.iptStart = c.start;
        sd.iptStop = -1;
        bool f = SHORT1FROMMR(WinSendMsg(h, MLM_SEARCH, MPFROMLONG(c.fl), MPFROMP(&sd))) != 0;
        EXPECT_EQ(f, c.found) << c.find;
        if (f) {
            EXPECT_EQ(Q(h, MLM_QUERYSEL, MLFQS_MINSEL), c.lo);
            EXPECT_EQ(Q(h, MLM_QUERYSEL, MLFQS_MAXSEL), c.hi);
            EXPECT_EQ(sd.cchFound, c.hi - c.lo);
        }
    }
    // -1 starts at the cursor: a second search finds the next match.
    WinSendMsg(h, MLM_SETSEL, 0, 0);
    MLE_SEARCHDATA sd{};
    sd.cb = sizeof sd;
    sd.pchFind = "pfel";
    sd.cchFind = 4;
    sd.iptStart = -1;
    sd.iptStop = -1;
    WinSendMsg(h, MLM_SEARCH, MPFROMLONG(MLFSEARCH_SELECTMATCH), MPFROMP(&sd));
    WinSendMsg(h, MLM_SEARCH, MPFROMLONG(MLFSEARCH_SELECTMATCH), MPFROMP(&sd));
    EXPECT_EQ(Q(h, MLM_QUERYSEL, MLFQS_MINSEL), 11);
}

TEST_F(MleTest, ChangeAllIgnoresCaseAndUndoesWhole) {
    HWND h = Mle();
    std::string s;
    for (int i = 0; i < 500; ++i) s += i % 2 ? "Wort wort\r\n" : "WORT\r\n";
    Import(h, s);
    WinSendMsg(h, MLM_SETSEL, 0, 0);
    WinSendMsg(h, MLM_SETCHANGED, MPFROMLONG(FALSE), 0);
    MLE_SEARCHDATA sd{};
    sd.cb = sizeof sd;
    sd.pchFind = "wort";
    sd.cchFind = 4;
    sd.pchReplace = "Satz";
    sd.cchReplace = 4;
    sd.iptStart = -1;
    sd.iptStop = -1;
    WinSendMsg(h, MLM_SEARCH, MPFROMLONG(MLFSEARCH_CHANGEALL), MPFROMP(&sd));
    std::string expect;
    for (int i = 0; i < 500; ++i) expect += i % 2 ? "Satz Satz\r\n" : "Satz\r\n";
    EXPECT_TRUE(Export(h) == expect);
    EXPECT_NE(Q(h, MLM_QUERYCHANGED), 0);
    WinSendMsg(h, MLM_UNDO, 0, 0);
    EXPECT_TRUE(Export(h) == s) << "one undo takes back every replacement";
}

// A change-all that comes straight after an MLM_INSERT (the find dialog's
// "Alle ersetzen": the selected match first, then every occurrence after
// it) is one undo step with the insert; anything done between the two
// keeps them two steps.
TEST_F(MleTest, ChangeAllRightAfterAnInsertUndoesWithIt) {
    const struct {
        const char* name;
        std::function<void(HWND)> between;
        bool oneStep;
    } cases[] = {
        {"nothing between", [](HWND) {}, true},
        {"the cursor moved", [](HWND h) { WinSendMsg(h, MLM_SETSEL, MPFROMLONG(5), MPFROMLONG(5)); }, false},
        {"a character typed",
         [this](HWND h) {
             Focus(h);
             Run("type -\n");
         },
         false},
        {"the insert undone and done again",
         [](HWND h) {
             WinSendMsg(h, MLM_UNDO, 0, 0);
             WinSendMsg(h, MLM_SETSEL, MPFROMLONG(0), MPFROMLONG(4));
             WinSendMsg(h, MLM_INSERT, MPFROMP("Satz"), 0);
         },
         true},
    };
    std::string s;
    for (int i = 0; i < 300; ++i) s += i % 2 ? "Wort wort\r\n" : "WORT\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HWND h = Mle();
        Import(h, s);
        WinSendMsg(h, MLM_SETSEL, MPFROMLONG(0), MPFROMLONG(4));  // the first match, as "Suchen" selects it
        WinSendMsg(h, MLM_INSERT, MPFROMP("Satz"), 0);
        c.between(h);
        std::string before = Export(h);
        MLE_SEARCHDATA sd{};
        sd.cb = sizeof sd;
        sd.pchFind = "wort";
        sd.cchFind = 4;
        sd.pchReplace = "Satz";
        sd.cchReplace = 4;
        sd.iptStart = -1;
        sd.iptStop = -1;
        EXPECT_NE(LONGFROMMR(WinSendMsg(h, MLM_SEARCH, MPFROMLONG(MLFSEARCH_CHANGEALL), MPFROMP(&sd))), 0);
        EXPECT_EQ(Export(h).find("ort"), std::string::npos) << "every occurrence after the cursor replaced";
        WinSendMsg(h, MLM_UNDO, 0, 0);
        if (c.oneStep) {
            EXPECT_TRUE(Export(h) == s) << "one undo gives back the text before the insert";
            EXPECT_EQ(Q(h, MLM_QUERYSEL, MLFQS_MINSEL), 0);
            EXPECT_EQ(Q(h, MLM_QUERYSEL, MLFQS_MAXSEL), 4) << "with the match selected again";
        } else {
            EXPECT_TRUE(Export(h) == before) << "the undo takes back the change-all alone";
            EXPECT_FALSE(Export(h) == s);
        }
        WinDestroyWindow(h);
    }
}

// A text that shrinks under the view (the undo of a paste at its end, a
// removed tail) leaves no window of empty rows: the cursor scrolled back
// into view stands in a full last page, with and without word wrap.
TEST_F(MleTest, TheViewOfAShrunkTextIsAFullLastPage) {
    std::string s;
    for (int i = 0; i < 100; ++i) s += "Zeile " + std::to_string(i) + "\n";
    auto undoPasteAtEnd = [&](HWND h) {
        WinSendMsg(h, MLM_SETSEL, MPFROMLONG(LONG(s.size())), MPFROMLONG(LONG(s.size())));
        SetClipboardUtf8(s.c_str());
        WinSendMsg(h, MLM_PASTE, 0, 0);
        WinSendMsg(h, MLM_UNDO, 0, 0);
    };
    const struct {
        const char* name;
        bool wrap;
        std::function<void(HWND)> shrink;
        const char* lastLine;  // the last line with text, at the bottom above the empty one
    } cases[] = {
        {"undo of a paste at the end", false, undoPasteAtEnd, "Zeile 99"},
        {"undo of a paste at the end, wrapped", true, undoPasteAtEnd, "Zeile 99"},
        {"a tail removed", false,
         [&](HWND h) {
             WinSendMsg(h, MLM_SETFIRSTCHAR, MPFROMLONG(LONG(s.size())), 0);
             WinSendMsg(h, MLM_SETSEL, MPFROMLONG(Q(h, MLM_CHARFROMLINE, 50)), MPFROMLONG(LONG(s.size())));
             WinSendMsg(h, MLM_CLEAR, 0, 0);
         },
         "Zeile 49"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HWND h = Mle(MLS_BORDER | MLS_VSCROLL, 300, 120);
        Import(h, s);
        if (c.wrap) WinSendMsg(h, MLM_SETWRAP, MPFROMLONG(TRUE), 0);
        c.shrink(h);
        std::vector<std::string> rows = Drawn(h);
        // The last line (empty, after the last line end) at the bottom, the
        // lines before it above, up to the top row.
        EXPECT_GE(rows.size(), 3u);
        if (rows.size() >= 3) {
            EXPECT_EQ(rows[rows.size() - 2], c.lastLine);
            EXPECT_NE(rows[0], "") << "the top row holds text";
        }
        WinDestroyWindow(h);
    }
}

// An edit of many megabytes (a paste, a cut, the undo of a replace-all)
// takes long enough to be felt: it runs under the wait pointer, seen by the
// owner when the control tells it of the change, and the pointer is as it
// was afterwards. A small edit leaves the pointer alone.
TEST_F(MleTest, LongEditsShowTheWaitPointer) {
    std::string big;
    while (big.size() < (20u << 20)) big += "Ein Wort und noch ein Wort\n";
    auto replaceAll = [](HWND h) {
        MLE_SEARCHDATA sd{};
        sd.cb = sizeof sd;
        sd.pchFind = "wort";
        sd.cchFind = 4;
        sd.pchReplace = "Satz";
        sd.cchReplace = 4;
        sd.iptStart = -1;
        sd.iptStop = -1;
        WinSendMsg(h, MLM_SEARCH, MPFROMLONG(MLFSEARCH_CHANGEALL), MPFROMP(&sd));
    };
    const struct {
        const char* name;
        const std::string* text;
        std::function<void(HWND)> before, edit;
        bool wait;
    } cases[] = {
        {"a big paste", nullptr, [&](HWND) { SetClipboardUtf8(big.c_str()); },
         [](HWND h) { WinSendMsg(h, MLM_PASTE, 0, 0); }, true},
        {"a big cut", &big, [&](HWND h) { WinSendMsg(h, MLM_SETSEL, MPFROMLONG(0), MPFROMLONG(LONG(big.size()))); },
         [](HWND h) { WinSendMsg(h, MLM_CUT, 0, 0); }, true},
        {"the undo of a replace-all in a big text", &big, replaceAll, [](HWND h) { WinSendMsg(h, MLM_UNDO, 0, 0); },
         true},
        {"a small paste", nullptr, [](HWND) { SetClipboardUtf8("ein paar Worte"); },
         [](HWND h) { WinSendMsg(h, MLM_PASTE, 0, 0); }, false},
    };
    HPOINTER wait = WinQuerySysPointer(HWND_DESKTOP, SPTR_WAIT, FALSE);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HWND h = Mle();
        if (c.text) Import(h, *c.text);
        c.before(h);
        HPOINTER before = WinQueryPointer(HWND_DESKTOP);
        ASSERT_NE(before, wait);
        std::vector<HPOINTER> seen;
        g_onNote = [&](const Rec& n) {
            if (n.msg == WM_CONTROL && SHORT2FROMMP(MPARAM(n.mp1)) == MLN_CHANGE)
                seen.push_back(WinQueryPointer(HWND_DESKTOP));
        };
        c.edit(h);
        g_onNote = nullptr;
        ASSERT_FALSE(seen.empty()) << "the text changed";
        EXPECT_EQ(seen.back() == wait, c.wait);
        EXPECT_EQ(WinQueryPointer(HWND_DESKTOP), before) << "the pointer as it was";
        WinDestroyWindow(h);
    }
}

// A long change-all tells its owner how far it has got: MLN_SEARCHPAUSE
// with the character position reached, rising from the start to the end.
// Meanwhile the control does not paint (its text is being rewritten), and
// the outcome is the same as ever.
TEST_F(MleTest, ChangeAllTellsItsOwnerHowFarItHasGot) {
    HWND h = Mle();
    std::string s;
    for (int i = 0; s.size() < 1500000; ++i)
        s += "Zeile " + std::to_string(i) + (i % 3 ? " Wort\r\n" : " \xC3\xA4 wORT\n");
    Import(h, s);
    const std::string repl[] = {"Satz", "ein Satz"};  // the same size (in place), longer (rebuilt)
    for (const std::string& r : repl) {
        SCOPED_TRACE(r);
        WinSendMsg(h, MLM_SETSEL, MPFROMLONG(40), MPFROMLONG(40));
        Idle();
        std::vector<std::string> before = Drawn(h);
        ASSERT_FALSE(before.empty());
        LONG all = Q(h, MLM_QUERYTEXTLENGTH);
        std::vector<LONG> at;
        bool drawnSame = true;
        g_onNote = [&](const Rec& n) {
            if (n.msg != WM_CONTROL || SHORT2FROMMP(MPARAM(n.mp1)) != MLN_SEARCHPAUSE) return;
            at.push_back(LONG(n.mp2));
            // An owner that paints meanwhile gets nothing new from the control.
            WinInvalidateRect(h, nullptr, FALSE);
            drawnSame = drawnSame && Drawn(h) == before;
        };
        MLE_SEARCHDATA sd{};
        sd.cb = sizeof sd;
        sd.pchFind = "wort";
        sd.cchFind = 4;
        sd.pchReplace = r.c_str();
        sd.cchReplace = SHORT(r.size());
        sd.iptStart = -1;
        sd.iptStop = -1;
        EXPECT_NE(LONGFROMMR(WinSendMsg(h, MLM_SEARCH, MPFROMLONG(MLFSEARCH_CHANGEALL), MPFROMP(&sd))), 0);
        g_onNote = nullptr;
        ASSERT_GE(at.size(), 8u);
        EXPECT_GE(at.front(), 40);
        EXPECT_LE(at.back(), all);
        EXPECT_GT(at.back(), all / 2);
        for (size_t i = 1; i < at.size(); ++i) EXPECT_GT(at[i], at[i - 1]);
        EXPECT_TRUE(drawnSame) << "painted while the text was being rewritten";
        std::string expect = s.substr(0, 40);
        for (size_t k = 40; k < s.size();) {
            if (k + 4 <= s.size() && strncasecmp(s.c_str() + k, "wort", 4) == 0) {
                expect += r;
                k += 4;
            } else {
                expect += s[k++];
            }
        }
        EXPECT_TRUE(Export(h) == expect);
        // Afterwards the control paints the new text.
        Idle();
        EXPECT_NE(Drawn(h), before);
        WinSendMsg(h, MLM_UNDO, 0, 0);
        ASSERT_TRUE(Export(h) == s) << "one undo takes back every replacement";
    }
}

// ---- Clipboard ------------------------------------------------------------

TEST_F(MleTest, CopyKeepsUtf8AndPasteConverts) {
    HWND h = Mle();
    Import(h,
           "Gr\xC3\xBC\xC3\x9F"
           "e \xE2\x82\xAC");
    WinSendMsg(h, MLM_SETSEL, MPFROMLONG(0), MPFROMLONG(8));
    WinSendMsg(h, MLM_COPY, 0, 0);
    EXPECT_EQ(Clipboard(CF_UTF8TEXT),
              "Gr\xC3\xBC\xC3\x9F"
              "e \xE2\x82\xAC");
    EXPECT_EQ(Clipboard(CF_TEXT),
              "Gr\x81\xE1"
              "e ?")
        << "the code page 850 view";
    ULONG info = 0;
    EXPECT_TRUE(WinQueryClipbrdFmtInfo(g_hab, CF_TEXT, &info));
    WinDestroyWindow(h);

    // Pasting UTF-8 from another program into a code page 850 text: the
    // character without a byte is refused with the alarm, the rest goes in.
    h = Mle();
    Import(h, "alt\x84");
    WinSendMsg(h, MLM_SETSEL, MPFROMLONG(4), MPFROMLONG(4));
    Focus(h);
    int alarms = pm::core::AlarmCount();
    Run("clip \xC3\xBC\xE2\x82\xAC!\nkey shift+Insert\n");
    EXPECT_EQ(Export(h), "alt\x84\x81!");
    EXPECT_EQ(pm::core::AlarmCount(), alarms + 1);
}

// Another program's line breaks take the text's form when pasted, as typed
// ones do; a text without a line end yet takes them as they come.
TEST_F(MleTest, PastedLineBreaksTakeTheTextsForm) {
    const struct {
        const char* text;
        const char* expect;
    } cases[] = {
        {"x\r\n", "a\r\nb\r\nc\r\ndx\r\n"},
        {"x\n", "a\nb\nc\ndx\n"},
        {"x\ry", "a\rb\rc\rdx\ry"},
        {"\x84\r\n", "a\r\nb\r\nc\r\nd\x84\r\n"},  // a code page 850 text
        {"", "a\nb\r\nc\rd"},
        {"x", "a\nb\r\nc\rdx"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.text);
        HWND h = Mle();
        Import(h, c.text);
        WinSendMsg(h, MLM_SETSEL, 0, 0);
        SetClipboardUtf8("a\nb\r\nc\rd");
        WinSendMsg(h, MLM_PASTE, 0, 0);
        EXPECT_EQ(Export(h), c.expect);
        WinSendMsg(h, MLM_UNDO, 0, 0);
        EXPECT_EQ(Export(h), c.text);
        WinDestroyWindow(h);
    }
    // A single break of another form anywhere (first, last, beside ones of
    // the text's form) is found; a text all of the form stays as it is.
    const struct {
        const char* text;
        const char* pasted;
        const char* expect;
    } kForms[] = {
        {"x\r\n", "a\r\nb\r\n", "a\r\nb\r\nx\r\n"},
        {"x\r\n", "\nb", "\r\nbx\r\n"},
        {"x\r\n", "a\r", "a\r\nx\r\n"},
        {"x\r\n", "a\r\nb\rc", "a\r\nb\r\ncx\r\n"},
        {"x\r\n", "a\r\r\n", "a\r\n\r\nx\r\n"},
        {"x\r\n", "a\r\nb\nc", "a\r\nb\r\ncx\r\n"},
        {"x\n", "a\nb\n", "a\nb\nx\n"},
        {"x\n", "a\nb\r", "a\nb\nx\n"},
        {"x\n", "\r\n", "\nx\n"},
        {"x\ry", "a\rb", "a\rbx\ry"},
        {"x\ry", "a\rb\n", "a\rb\rx\ry"},
    };
    for (const auto& c : kForms) {
        SCOPED_TRACE(std::string(c.text) + " taking " + c.pasted);
        HWND h = Mle();
        Import(h, c.text);
        WinSendMsg(h, MLM_SETSEL, 0, 0);
        SetClipboardUtf8(c.pasted);
        WinSendMsg(h, MLM_PASTE, 0, 0);
        EXPECT_EQ(Export(h), c.expect);
        WinDestroyWindow(h);
    }
}

TEST_F(MleTest, ClipboardFormats) {
    SetClipboardUtf8("\xC3\xA4\nb");
    EXPECT_EQ(Clipboard(CF_TEXT), "\x84\r\nb") << "CF_TEXT: code page 850, CR LF";
    EXPECT_EQ(Clipboard(CF_UTF8TEXT), "\xC3\xA4\nb");
    std::vector<ULONG> fmts;
    for (ULONG f = WinEnumClipbrdFmts(g_hab, 0); f; f = WinEnumClipbrdFmts(g_hab, f)) fmts.push_back(f);
    EXPECT_EQ(fmts, (std::vector<ULONG>{CF_TEXT, CF_UTF8TEXT}));
    ASSERT_TRUE(WinOpenClipbrd(g_hab));
    EXPECT_TRUE(WinEmptyClipbrd(g_hab));
    WinCloseClipbrd(g_hab);
    ULONG info;
    EXPECT_FALSE(WinQueryClipbrdFmtInfo(g_hab, CF_TEXT, &info));
    EXPECT_FALSE(WinEmptyClipbrd(g_hab)) << "the clipboard is closed";
    // Data given by pointer is copied at once.
    char buf[] = "kopie";
    ASSERT_TRUE(WinOpenClipbrd(g_hab));
    WinSetClipbrdData(g_hab, reinterpret_cast<uintptr_t>(buf), CF_TEXT, CFI_POINTER);
    WinCloseClipbrd(g_hab);
    buf[0] = 'X';
    EXPECT_EQ(Clipboard(CF_TEXT), "kopie");
    // A text set as CF_TEXT reads back as it was set, its line ends and
    // control bytes too, and its UTF-8 view is the same text.
    struct Set {
        const char* cp850;
        const char* utf8;
    } sets[] = {
        {"a\nb\rc\r\n", "a\nb\rc\r\n"},
        {"\x84\x01\x7f\xff", "\xC3\xA4\x01\x7f\xC2\xA0"},
    };
    for (const Set& t : sets) {
        ASSERT_TRUE(WinOpenClipbrd(g_hab));
        WinEmptyClipbrd(g_hab);
        WinSetClipbrdData(g_hab, reinterpret_cast<uintptr_t>(t.cp850), CF_TEXT, CFI_POINTER);
        WinCloseClipbrd(g_hab);
        EXPECT_EQ(Clipboard(CF_UTF8TEXT), t.utf8) << t.cp850;
        EXPECT_EQ(Clipboard(CF_TEXT), t.cp850) << t.utf8;
    }
}

// ---- Mouse, pointer, focus notifications --------------------------------------

TEST_F(MleTest, ClickMovesTheCursorAndMoveSetsTheTextPointer) {
    HWND h = Mle();
    Import(h, "erste Zeile\nzweite Zeile\ndritte Zeile\n");
    RECTL r;
    WinQueryWindowRect(h, &r);
    // The synthetic click of go-to-line: left edge, one status height
    // (20) below the top: the first visible line.
    WinSendMsg(h, MLM_SETFIRSTCHAR, MPFROMLONG(12), 0);
    WinSendMsg(h, WM_BUTTON1DOWN, MPFROM2SHORT(0, SHORT(r.yTop - 20)), 0);
    WinSendMsg(h, WM_BUTTON1UP, MPFROM2SHORT(0, SHORT(r.yTop - 20)), 0);
    EXPECT_EQ(Q(h, MLM_QUERYSEL, MLFQS_MINSEL), 12);
    // A real click on the third row's start.
    WinSendMsg(h, MLM_SETFIRSTCHAR, MPFROMLONG(0), 0);
    Idle();
    Run(Mouse("click", h, 4, r.yTop - 2 - 2 * 20 - 5));
    EXPECT_EQ(Q(h, MLM_LINEFROMCHAR, -1), 2);
    WinSendMsg(h, WM_MOUSEMOVE, 0, 0);
    EXPECT_EQ(pm::test::Dump().rfind("pointer=SPTR_TEXT", 0), 0u);
}

// The host's selection (PRIMARY): a selection the user makes owns it, in
// UTF-8 whatever the text's encoding; one set by message does not; a
// middle click pastes it at the pointer and leaves it and the clipboard as
// they were.
TEST_F(MleTest, UserSelectionOwnsThePrimarySelectionAndTheMiddleButtonPastesIt) {
    struct Case {
        const char* text;  // imported bytes
        const char* primary;  // what the selection gives the host (UTF-8)
        const char* pasted;  // the host's selection pasted at line 2's start
        const char* result;
    } cases[] = {
        {"Grüße Welt\nzweite\n", "Grüße Welt", "Ωmega ", "Grüße Welt\nΩmega zweite\n"},
        // Code page 850 bytes (not UTF-8): the selection goes out as UTF-8,
        // a pasted character without a code page 850 byte is dropped.
        {"Gr\x81\xe1"
         "e\r\nzweite\r\n",
         "Grüße", "äΩ ",
         "Gr\x81\xe1"
         "e\r\n\x84 zweite\r\n"},
    };
    pm::BackendFuncs* b = pm::Backend();
    ASSERT_TRUE(b->ownPrimary && b->getPrimary);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        HWND h = Mle();
        Import(h, c.text);
        Focus(h);
        SetClipboardUtf8("Zwischenablage");
        pm::headless::TakePrimary("vorher");
        // Selected by message: the host's selection stays.
        WinSendMsg(h, MLM_SETSEL, MPFROMLONG(0), MPFROMLONG(3));
        Run("key ctrl+Home\n");
        std::string got;
        ASSERT_TRUE(pm::core::QueryPrimary(&got));
        EXPECT_EQ(got, "vorher");
        // Selected by the user: the host's selection is the selected text.
        Run("key shift+End\n");
        ASSERT_TRUE(pm::core::QueryPrimary(&got));
        EXPECT_EQ(got, c.primary);
        // Another program selects; the middle button pastes that at the
        // start of the second row.
        RECTL r;
        WinQueryWindowRect(h, &r);
        POINTL pt = ToScreen(h, 4, r.yTop - 2 - 20 - 5);
        // (Past the double-click time: each case's click is one of its own.)
        Run(std::string("wait 600\nprimary ") + c.pasted + "\nmouse click 3 " + std::to_string(pt.x) + " " +
            std::to_string(pt.y) + "\n");
        EXPECT_EQ(Export(h), c.result);
        ASSERT_TRUE(pm::core::QueryPrimary(&got));
        EXPECT_EQ(got, c.pasted);
        EXPECT_EQ(Clipboard(CF_UTF8TEXT), "Zwischenablage");
        WinDestroyWindow(h);
    }
}

// The host's selection is made into text only when it is read: owning it
// costs nothing, a drag does not make the text on every mouse move, and a
// read gives the selection as it is at that moment (UTF-8 from code page
// 850). A selection that goes away gives the host's selection up, but never
// takes it back from another program that selected since.
TEST_F(MleTest, PrimarySelectionIsMadeIntoTextOnlyWhenRead) {
    HWND h = Mle();
    Import(h,
           "Gr\x81\xe1"
           "e Welt\r\nzweite Zeile\r\n");
    Focus(h);
    RECTL r;
    WinQueryWindowRect(h, &r);
    // The first row, from its start to about the sixth character.
    std::string drag = Mouse("down", h, 4, r.yTop - 12) + Move(h, 14, r.yTop - 12) + Move(h, 24, r.yTop - 12) +
                       Move(h, 34, r.yTop - 12) + Move(h, 44, r.yTop - 12) + Mouse("up", h, 44, r.yTop - 12);
    auto selectBy = [h](LONG a, LONG b) { WinSendMsg(h, MLM_SETSEL, MPFROMLONG(a), MPFROMLONG(b)); };
    struct Step {
        std::string script;  // what the user (or another program) does
        std::function<void()> message;  // then a message to the control, if any
        bool read;  // then another program reads the host's selection
        const char* text;  // what it gets (nullptr: there is none)
    } steps[] = {
        {"primary vorher\nkey ctrl+a\n", nullptr, false, nullptr},
        {"", nullptr, true,
         "Grüße Welt\r\n"
         "zweite Zeile\r\n"},
        // Changed by message after the user's selection owns the host's:
        // what is read is the selection now.
        {"", [&] { selectBy(6, 10); }, true, "Welt"},
        {"", [&] { selectBy(0, 3); }, true, "Grü"},
        // Collapsed: the host has no selection any more.
        {"key ctrl+End\n", nullptr, true, nullptr},
        {"wait 600\n" + drag, nullptr, false, nullptr},
        {"", nullptr, true, "Grüße"},
        // Another program selects; the control's selection going away
        // leaves that program's as it is.
        {"primary anders\nkey ctrl+Home\n", nullptr, true, "anders"},
        {"key shift+Down\n", nullptr, true, "Grüße Welt\r\n"},
        // A window that is gone gives nothing.
        {"", [&] { WinDestroyWindow(h); }, true, nullptr},
    };
    int made = pm::core::PrimaryTexts();
    for (const Step& st : steps) {
        SCOPED_TRACE(st.script);
        if (!st.script.empty()) Run(st.script);
        if (st.message) st.message();
        Idle();
        pm::core::FlushPrimary();
        EXPECT_EQ(pm::core::PrimaryTexts(), made) << "made into text before anyone read it";
        if (!st.read) continue;
        std::string got;
        bool have = pm::headless::ReadPrimary(&got);
        if (!st.text) {
            EXPECT_FALSE(have) << got;
        } else {
            EXPECT_TRUE(have);
            EXPECT_EQ(got, st.text);
        }
        made = pm::core::PrimaryTexts();
    }
}

TEST_F(MleTest, FocusNotificationsEachTime) {
    HWND h = Mle();
    HWND other = Create(WC_MLE, "", MLS_BORDER, 10, 250, 100, 50, 3001);
    Log().clear();
    for (int i = 0; i < 2; ++i) {
        Focus(h);
        Focus(other);
    }
    EXPECT_EQ(Count(MLN_SETFOCUS), 2u);
    EXPECT_EQ(Count(MLN_KILLFOCUS), 2u);
    Log().clear();
    Focus(h);
    Run("type ab\n");
    EXPECT_EQ(Count(MLN_CHANGE), 2u);
    auto ctl = Recorded(WM_CONTROL);
    ASSERT_FALSE(ctl.empty());
    EXPECT_EQ(ctl.back().mp2, ULONG(h)) << "mp2 is the control";
}

// ---- Drawing -----------------------------------------------------------------

TEST_F(MleTest, DumpEscapesItsTextAsEveryDumpText) {
    static const struct {
        const char* text;
        const char* dumped;
    } cases[] = {
        {"Zitat \"a\" \\ b", "Zitat \\\"a\\\" \\\\ b"},
        {"Tab\tEnde\r\nLF\nCR\r", "Tab\\tEnde\\r\\nLF\\nCR\\r"},
        {"\x01\x1f\x7f", "\\x01\\x1F\\x7F"},
        {"Gr\xC3\xBC\xC3\x9F"
         "e",
         "Grüße"},  // UTF-8 as it is
        {"Gr\x81\xe1"
         "e",
         "Grüße"},  // not UTF-8: code page 850
    };
    for (const auto& c : cases) {
        HWND h = Mle();
        Import(h, c.text);
        std::string line = DumpLine(h);
        EXPECT_NE(line.find(std::string("text=\"") + c.dumped + "\" len="), std::string::npos) << line;
        WinDestroyWindow(h);
    }
}

TEST_F(MleTest, DrawsTheVisibleRowsAndDumpsItsText) {
    HWND h = Mle(MLS_BORDER, 300, 100);
    std::string s;
    for (int i = 0; i < 100000; ++i) s += "Zeile " + std::to_string(i) + "\r\n";
    Import(h, s);
    WinSendMsg(h, MLM_SETFIRSTCHAR, MPFROMLONG(Q(h, MLM_CHARFROMLINE, 500)), 0);
    auto drawn = Drawn(h);
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn[0], "Zeile 500");
    EXPECT_LE(drawn.size(), 100u / 17 + 2) << "only the rows in view";
    std::string line = DumpLine(h);
    EXPECT_NE(line.find("text=\"Zeile 0\\r\\nZeile 1\\r\\n"), std::string::npos) << line;
    EXPECT_NE(line.find(" len=" + std::to_string(s.size() - 100000) + " "), std::string::npos) << line;
}

// Paging and typing in a long wrapped line use the rows the control kept;
// they must be the rows laid out afresh. The same steps run in two
// controls, one of which forgets its rows before every step (setting the
// tab stops again does that); cursor, top row and screen agree throughout.
TEST_F(MleTest, KeptRowsOfAWrappedLineAreTheRowsLaidOutAfresh) {
    std::string text = "kurz\r\n";
    for (int i = 0; text.size() < 15000; ++i) text += (i % 7 ? "Wort " : "l\xC3\xA4ngeresWort\t");
    text += "\r\nnoch eine Zeile\r\nEnde";
    const char* const steps[] = {
        "key Down\n",
        "key PageDown\n",
        "key PageDown\n",
        "key Down\n",
        "type neu und noch mehr Text \n",
        "key PageDown\n",
        "key Backspace\nkey Backspace\nkey Backspace\n",
        "key PageUp\n",
        "key ctrl+Delete\n",
        "type X\n",
        "key Delete\nkey Delete\n",
        "key PageDown\nkey PageDown\n",
        "key End\n",
        "type am Ende \n",
        "key ctrl+z\n",
        "key PageUp\nkey PageUp\n",
        "key Up\n",
        "key Enter\n",
        "key PageDown\n",
        "key ctrl+End\n",
        "key PageUp\n",
    };
    HWND kept = Mle(MLS_BORDER | MLS_WORDWRAP, 300, 160);
    HWND fresh = Mle(MLS_BORDER | MLS_WORDWRAP, 300, 160);
    for (HWND h : {kept, fresh}) {
        Import(h, text);
        WinSendMsg(h, MLM_SETSEL, 0, 0);
    }
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(std::to_string(i) + ": " + steps[i]);
        Focus(kept);
        Run(steps[i]);
        Focus(fresh);
        WinSendMsg(fresh, MLM_SETTABSTOP, MPFROMLONG(0), 0);
        Run(steps[i]);
        ASSERT_EQ(Q(kept, MLM_QUERYSEL, MLFQS_CURSORSEL), Q(fresh, MLM_QUERYSEL, MLFQS_CURSORSEL));
        ASSERT_EQ(Q(kept, MLM_QUERYFIRSTCHAR), Q(fresh, MLM_QUERYFIRSTCHAR));
        ASSERT_EQ(Drawn(kept), Drawn(fresh));
    }
    EXPECT_GT(Q(kept, MLM_QUERYFIRSTCHAR), 0) << "the steps have moved through the text";
}

TEST_F(MleTest, WordWrapBreaksAtBlanksButLinesStayHard) {
    HWND h = Mle(MLS_BORDER, 200, 200);
    Import(h, "eins zwei drei vier fuenf sechs sieben acht neun zehn\nende");
    auto before = Drawn(h);
    ASSERT_EQ(before.size(), 2u);
    WinSendMsg(h, MLM_SETWRAP, MPFROMLONG(TRUE), 0);
    EXPECT_NE(Q(h, MLM_QUERYWRAP), 0);
    auto rows = Drawn(h);
    ASSERT_GT(rows.size(), 2u);
    EXPECT_EQ(rows.back(), "ende");
    // The wrapped rows end at blanks and together give the line again.
    std::string joined;
    for (size_t i = 0; i + 1 < rows.size(); ++i) {
        if (i + 2 < rows.size()) {
            EXPECT_EQ(rows[i].back(), ' ') << rows[i];
        }
        joined += rows[i];
    }
    EXPECT_EQ(joined, "eins zwei drei vier fuenf sechs sieben acht neun zehn");
    EXPECT_EQ(before[0].rfind("eins zwei", 0), 0u) << "without wrap the row is cut at the edge";
    EXPECT_EQ(Q(h, MLM_QUERYLINECOUNT), 2) << "lines are the text's hard lines";
}

// With word wrap, Home and End go to the start and end of the row the
// cursor is on, as drawn; a row that goes on in the next one ends before
// its last character, so that the cursor stays on that row. Ctrl+Home and
// Ctrl+End still go to the text's ends. Rows break at blanks and, in a
// word wider than the window, inside it.
TEST_F(MleTest, HomeAndEndGoByRowsInWrappedText) {
    const char* const texts[] = {
        "eins zwei drei vier fuenf sechs sieben acht neun zehn\nende",
        "Donaudampfschifffahrtsgesellschaftskapitaensmuetzenabzeichen\nende",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        HWND h = Mle(MLS_BORDER | MLS_WORDWRAP, 200, 200);
        Import(h, text);
        Focus(h);
        auto rows = Drawn(h);
        ASSERT_GT(rows.size(), 3u) << "the first line takes several rows";
        ASSERT_EQ(rows.back(), "ende");
        LONG start = 0;
        for (size_t i = 0; i < rows.size(); ++i) {
            SCOPED_TRACE(rows[i]);
            LONG len = LONG(rows[i].size());
            bool goesOn = i + 2 < rows.size();  // the line's last row ends at its break
            LONG end = goesOn ? start + len - 1 : start + len;
            for (LONG at : {start, start + len / 2, end}) {
                WinSendMsg(h, MLM_SETSEL, MPFROMLONG(at), MPFROMLONG(at));
                Run("key Home\n");
                EXPECT_EQ(Q(h, MLM_QUERYSEL, MLFQS_CURSORSEL), start) << "Home from " << at;
                WinSendMsg(h, MLM_SETSEL, MPFROMLONG(at), MPFROMLONG(at));
                Run("key shift+End\n");
                EXPECT_EQ(Q(h, MLM_QUERYSEL, MLFQS_ANCHORSEL), at);
                EXPECT_EQ(Q(h, MLM_QUERYSEL, MLFQS_CURSORSEL), end) << "End from " << at;
            }
            start += len + (i + 2 == rows.size() ? 1 : 0);
        }
        WinSendMsg(h, MLM_SETSEL, MPFROMLONG(20), MPFROMLONG(20));
        Run("key ctrl+End\n");
        EXPECT_EQ(Q(h, MLM_QUERYSEL, MLFQS_CURSORSEL), LONG(strlen(text)));
        Run("key ctrl+Home\n");
        EXPECT_EQ(Q(h, MLM_QUERYSEL, MLFQS_CURSORSEL), 0);
        WinDestroyWindow(h);
    }
}

// PageDown and PageUp scroll the view a page (all rows but one) and move
// the cursor as many rows, so that it keeps its row in the window, also in
// a read-only control whose cursor is not seen; the view stops where the
// text's last line is at the bottom, and the cursor goes on to it.
TEST_F(MleTest, PageKeysScrollAPageAndTheCursorKeepsItsRow) {
    std::string s;
    for (int i = 0; i < 100; ++i) s += "Zeile " + std::to_string(i) + "\n";
    s += "Ende";
    for (ULONG extra : {ULONG(0), ULONG(MLS_READONLY), ULONG(MLS_WORDWRAP)}) {
        SCOPED_TRACE(extra);
        HWND h = Mle(MLS_BORDER | MLS_VSCROLL | extra, 300, 200);
        Import(h, s);
        Focus(h);
        auto topLine = [&] { return Q(h, MLM_LINEFROMCHAR, Q(h, MLM_QUERYFIRSTCHAR)); };
        auto cursorLine = [&] { return Q(h, MLM_LINEFROMCHAR, Q(h, MLM_QUERYSEL, MLFQS_CURSORSEL)); };
        LONG drawn = LONG(Drawn(h).size());  // the whole rows and one cut at the bottom
        ASSERT_GT(drawn, 3);
        LONG at = Q(h, MLM_CHARFROMLINE, 2);
        WinSendMsg(h, MLM_SETSEL, MPFROMLONG(at), MPFROMLONG(at));
        Run("key PageDown\n");
        LONG page = topLine();
        EXPECT_EQ(page, drawn - 2) << "all whole rows but one";
        EXPECT_EQ(cursorLine(), page + 2);
        for (int i = 2; i <= 3; ++i) {
            Run("key PageDown\n");
            EXPECT_EQ(topLine(), i * page) << "PageDown " << i;
            EXPECT_EQ(cursorLine(), topLine() + 2) << "PageDown " << i;
        }
        Run("key PageUp\n");
        EXPECT_EQ(topLine(), 2 * page);
        EXPECT_EQ(cursorLine(), topLine() + 2);
        for (int i = 0; i < 100 / page + 2; ++i) Run("key PageDown\n");
        EXPECT_EQ(topLine(), 100 - page) << "the last line in the bottom whole row";
        EXPECT_EQ(cursorLine(), 100);
        for (int i = 0; i < 100 / page + 2; ++i) Run("key PageUp\n");
        EXPECT_EQ(topLine(), 0);
        EXPECT_EQ(cursorLine(), 0);
        WinDestroyWindow(h);
    }
}

// Word wrap on and off keeps the view where it is: the top line is the
// one the wrapped view showed at its top, and the selection stays.
TEST_F(MleTest, WordWrapOnAndOffKeepsTheTopLineAndTheSelection) {
    HWND h = Mle(MLS_BORDER | MLS_VSCROLL, 300, 200);
    std::string s;
    for (int i = 1; i <= 100; ++i) s += "Zeile " + std::to_string(i) + "\n";
    Import(h, s);
    Focus(h);
    WinSendMsg(h, MLM_SETWRAP, MPFROMLONG(TRUE), 0);
    Run("key ctrl+End\nkey PageUp\nkey PageUp\nkey shift+Down\nkey shift+Right\n");
    LONG top = Q(h, MLM_QUERYFIRSTCHAR);
    LONG anchor = Q(h, MLM_QUERYSEL, MLFQS_ANCHORSEL), cursor = Q(h, MLM_QUERYSEL, MLFQS_CURSORSEL);
    ASSERT_GT(top, 0) << "the wrapped view has scrolled down";
    ASSERT_NE(anchor, cursor);
    WinSendMsg(h, MLM_SETWRAP, MPFROMLONG(FALSE), 0);
    EXPECT_EQ(Q(h, MLM_QUERYFIRSTCHAR), top) << "wrap off";
    EXPECT_EQ(Q(h, MLM_QUERYSEL, MLFQS_ANCHORSEL), anchor);
    EXPECT_EQ(Q(h, MLM_QUERYSEL, MLFQS_CURSORSEL), cursor);
    WinSendMsg(h, MLM_SETWRAP, MPFROMLONG(TRUE), 0);
    EXPECT_EQ(Q(h, MLM_QUERYFIRSTCHAR), top) << "wrap on again";
    EXPECT_EQ(Q(h, MLM_QUERYSEL, MLFQS_ANCHORSEL), anchor);
    EXPECT_EQ(Q(h, MLM_QUERYSEL, MLFQS_CURSORSEL), cursor);
}

TEST_F(MleTest, TextAfterATabStandsAtTheTabStop) {
    // A tab reaches the next tab stop (eight average widths): "\tX" looks
    // like eight blanks and an X, in the monospaced default font.
    struct Case {
        const char* text;
    } const cases[] = {{"\tX"}, {"        X"}, {"ab\tX"}};
    LONG firstInk[3];
    for (int i = 0; i < 3; ++i) {
        HWND h = Mle(0, 300, 40);
        Import(h, cases[i].text);
        Idle();
        firstInk[i] = -1;
        const pm::Surface& screen = pm::test::Screen();
        const POINTL origin = ToScreen(h, 0, 0);
        // The X: the first ink right of where "ab" ends.
        const LONG xFrom = i == 2 ? 3 * Q(h, MLM_QUERYTABSTOP) / 8 : 0;
        for (LONG x = xFrom; x < 300 && firstInk[i] < 0; ++x)
            for (LONG y = 0; y < 40; ++y)
                if (screen.Get(int(origin.x + x), int(origin.y + y)) == 0x000000) {
                    firstInk[i] = x;
                    break;
                }
        WinDestroyWindow(h);
    }
    ASSERT_GT(firstInk[1], 0);
    EXPECT_EQ(firstInk[0], firstInk[1]);
    EXPECT_EQ(firstInk[2], firstInk[1]) << "a tab after two characters still reaches the same stop";
}

// Scrolled sideways, text after a tab keeps its tab stop: while the tabs
// are in view, every row moves left by the columns scrolled, so that rows
// whose tabs come after different characters stay in line.
TEST_F(MleTest, ScrolledSidewaysTextAfterATabKeepsItsStop) {
    HWND h = Mle(MLS_BORDER | MLS_HSCROLL, 300, 80);
    Import(h, "ab\tX\r\nabcde\tX\r\n" + std::string(100, '.') + "\r\n");  // room to scroll
    Idle();
    const LONG avg = Q(h, MLM_QUERYTABSTOP) / 8;
    RECTL r;
    WinQueryWindowRect(h, &r);
    // The rightmost ink of each of the first two rows: the X.
    auto lastInk = [&](int row) {
        const pm::Surface& screen = pm::test::Screen();
        const POINTL origin = ToScreen(h, 0, 0);
        LONG found = -1;
        for (LONG y = r.yTop - 2 - 17 * (row + 1); y < r.yTop - 2 - 17 * row; ++y)
            for (LONG x = 0; x < r.xRight - 20; ++x)
                if (screen.Get(int(origin.x + x), int(origin.y + y)) == 0x000000) found = std::max(found, x);
        return found;
    };
    const LONG x0 = lastInk(0);
    ASSERT_GT(x0, 4 * avg);
    EXPECT_EQ(lastInk(1), x0);
    for (int cols = 1; cols <= 2; ++cols) {
        SCOPED_TRACE(cols);
        WinSendMsg(h, WM_HSCROLL, 0, MPFROM2SHORT(0, SB_LINERIGHT));
        Idle();
        EXPECT_EQ(lastInk(0), x0 - cols * avg);
        EXPECT_EQ(lastInk(1), x0 - cols * avg);
    }
}

// Insert toggles overwrite mode, and the caret shows it: a block over the
// character that the next key replaces instead of the bar; at a line's end
// (nothing to replace) the bar stays.
TEST_F(MleTest, OverwriteModeShowsTheCaretAsABlock) {
    HWND h = Mle(MLS_BORDER, 300, 80);
    Import(h, "abc\r\nd");
    Focus(h);
    const LONG avg = Q(h, MLM_QUERYTABSTOP) / 8;
    RECTL r;
    WinQueryWindowRect(h, &r);
    // Ink in the cell of the row's first character.
    auto ink = [&](int row) {
        Idle();
        const pm::Surface& screen = pm::test::Screen();
        const POINTL origin = ToScreen(h, 0, 0);
        int n = 0;
        for (LONG y = r.yTop - 2 - 17 * (row + 1); y < r.yTop - 2 - 17 * row; ++y)
            for (LONG x = 3; x < 3 + avg; ++x)
                if (screen.Get(int(origin.x + x), int(origin.y + y)) == 0x000000) ++n;
        return n;
    };
    const struct {
        const char* keys;
        int row;  // of the cursor
        bool block;
    } steps[] = {
        {"key ctrl+Home\n", 0, false},     {"key Insert\n", 0, true},  {"key End\n", 0, false},
        {"key Down\nkey Home\n", 1, true}, {"key Insert\n", 1, false},
    };
    for (const auto& st : steps) {
        SCOPED_TRACE(st.keys);
        Run(st.keys);
        int n = ink(st.row);
        if (st.block)
            EXPECT_GT(n, avg * 17 / 2) << "most of the cell inverted";
        else
            EXPECT_LT(n, avg * 17 / 2);
    }
}

TEST_F(MleTest, SelectionIsShownInverted) {
    HWND h = Mle(MLS_BORDER, 300, 100);
    Import(h, "MMMMMMMMMM");
    Focus(h);
    RECTL r;
    WinQueryWindowRect(h, &r);
    LONG y = r.yTop - 10;
    uint32_t white = 0xFFFFFF;
    WinSendMsg(h, MLM_SETSEL, MPFROMLONG(0), MPFROMLONG(0));
    int plain = CountColor(h, {0, y - 5, 300, y + 5}, white ^ 0xFFFFFF);
    WinSendMsg(h, MLM_SETSEL, MPFROMLONG(0), MPFROMLONG(10));
    int inverted = CountColor(h, {0, y - 5, 300, y + 5}, white ^ 0xFFFFFF);
    EXPECT_GT(inverted, plain + 100) << "the selected cells turn dark";
}

TEST_F(MleTest, ScrollBarsFollowTheText) {
    HWND h = Mle(MLS_BORDER | MLS_VSCROLL | MLS_HSCROLL, 300, 120);
    std::string s;
    for (int i = 0; i < 1000; ++i) s += "Zeile " + std::to_string(i) + "\n";
    Import(h, s);
    HWND v = WinWindowFromID(h, 1);
    ASSERT_NE(v, NULLHANDLE);
    MRESULT range = WinSendMsg(v, SBM_QUERYRANGE, 0, 0);
    EXPECT_EQ(SHORT1FROMMR(range), 0);
    EXPECT_EQ(SHORT2FROMMR(range), Q(h, MLM_QUERYLINECOUNT) - 1) << "one position a line";
    EXPECT_EQ(Q(h, MLM_QUERYLINECOUNT), 1001) << "the empty line after the last line end counts";
    WinSendMsg(h, MLM_SETFIRSTCHAR, MPFROMLONG(Q(h, MLM_CHARFROMLINE, 400)), 0);
    Idle();
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(v, SBM_QUERYPOS, 0, 0)), 400);
    // The bar's own messages scroll the text.
    WinSendMsg(h, WM_VSCROLL, MPFROMSHORT(1), MPFROM2SHORT(0, SB_LINEDOWN));
    EXPECT_EQ(Drawn(h).at(0), "Zeile 401");
    WinSendMsg(h, WM_VSCROLL, MPFROMSHORT(1), MPFROM2SHORT(10, SB_SLIDERPOSITION));
    EXPECT_EQ(Drawn(h).at(0), "Zeile 10");
}

// With word wrap the vertical bar counts characters, so that a text of a
// few long lines (one line of megabytes) still has a bar to drag: the
// slider brings the row that holds the character there to the top, and it
// follows the view.
TEST_F(MleTest, WrappedScrollBarReachesIntoALongLine) {
    HWND h = Mle(MLS_BORDER | MLS_VSCROLL, 300, 120);
    std::string s;
    for (int i = 0; i < 20000; ++i)
        s.append("w").append(std::to_string(100000 + i)).append(" ");  // one line of 160,000 characters
    s += "\nEnde";
    Import(h, s);
    WinSendMsg(h, MLM_SETWRAP, MPFROMLONG(TRUE), 0);
    HWND v = WinWindowFromID(h, 1);
    ASSERT_NE(v, NULLHANDLE);
    int last = SHORT2FROMMR(WinSendMsg(v, SBM_QUERYRANGE, 0, 0));
    ASSERT_GT(last, 1000) << "positions within the long line";
    // The number of the first word a row shows, from 0 to 19999.
    auto firstWord = [&] {
        std::string row = Drawn(h).at(0);
        size_t w = row.find('w');
        return w == std::string::npos ? -1 : std::stoi(row.substr(w + 1, 6)) - 100000;
    };
    const struct {
        int pos;
        int word;  // about where the row at the top begins
    } kSlider[] = {{last / 4, 5000}, {last / 2, 10000}, {last * 3 / 4, 15000}, {0, 0}};
    for (const auto& c : kSlider) {
        SCOPED_TRACE(c.pos);
        WinSendMsg(h, WM_VSCROLL, MPFROMSHORT(1), MPFROM2SHORT(c.pos, SB_SLIDERPOSITION));
        EXPECT_NEAR(firstWord(), c.word, 40);
        EXPECT_NEAR(SHORT1FROMMR(WinSendMsg(v, SBM_QUERYPOS, 0, 0)), c.pos, last / 100) << "the slider stays there";
    }
    WinSendMsg(h, WM_VSCROLL, MPFROMSHORT(1), MPFROM2SHORT(last, SB_SLIDERPOSITION));
    EXPECT_EQ(Drawn(h).at(0), "Ende") << "the end of the bar is the last row";
    // Moved by the keyboard, the view takes the slider along.
    Focus(h);
    Run("key ctrl+Home\n");
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(v, SBM_QUERYPOS, 0, 0)), 0);
    Run("key Down\nkey Down\nkey Down\nkey Down\nkey Down\nkey Down\nkey Down\nkey Down\nkey Down\nkey Down\n");
    EXPECT_GT(firstWord(), 0) << "scrolled down by rows";
    EXPECT_GT(SHORT1FROMMR(WinSendMsg(v, SBM_QUERYPOS, 0, 0)), 0);
    Run("key ctrl+End\n");
    EXPECT_NEAR(SHORT1FROMMR(WinSendMsg(v, SBM_QUERYPOS, 0, 0)), last, last / 100);
    WinDestroyWindow(h);
}

TEST_F(MleTest, DragSelectsAndDoubleClickTakesAWord) {
    HWND h = Mle(MLS_BORDER, 300, 100);
    Import(h, "eins zwei drei");
    RECTL r;
    WinQueryWindowRect(h, &r);
    LONG y = r.yTop - 10;
    Run(Mouse("down", h, 4, y) + Move(h, 60, y) + Mouse("up", h, 60, y));
    EXPECT_EQ(Q(h, MLM_QUERYSEL, MLFQS_MINSEL), 0);
    EXPECT_GT(Q(h, MLM_QUERYSEL, MLFQS_MAXSEL), 3) << "the drag selected from the first character on";
    WinSendMsg(h, WM_BUTTON1DBLCLK, MPFROM2SHORT(SHORT(4 + 8 * 6), SHORT(y)), 0);
    char buf[64] = {0};
    WinSendMsg(h, MLM_QUERYSELTEXT, MPFROMP(buf), 0);
    EXPECT_STREQ(buf, "zwei");
}

// Held outside the control, a drag goes on scrolling and selecting while
// the pointer stays put: below the bottom edge down the text, above the top
// edge back up, to the left back to the lines' starts; it stops at the
// release.
TEST_F(MleTest, DragHeldOutsideGoesOnScrollingAndSelecting) {
    HWND h = Mle(MLS_BORDER | MLS_VSCROLL | MLS_HSCROLL, 300, 100);
    std::string s;
    for (int i = 0; i < 200; ++i) s += "Zeile " + std::to_string(i) + " " + std::string(60, 'x') + "\r\n";
    Import(h, s);
    RECTL r;
    WinQueryWindowRect(h, &r);
    LONG y = r.yTop - 10;
    Run("wait 600\n" + Mouse("down", h, 20, y) + Move(h, 40, -30) + "wait 1000\n");
    LONG line = Q(h, MLM_LINEFROMCHAR, Q(h, MLM_QUERYSEL, MLFQS_CURSORSEL));
    EXPECT_GT(line, 10) << "a second below the bottom edge";
    EXPECT_EQ(Q(h, MLM_QUERYSEL, MLFQS_MINSEL), 2) << "from where the drag began";
    Run(Move(h, 40, r.yTop + 30) + "wait 300\n");
    LONG back = Q(h, MLM_LINEFROMCHAR, Q(h, MLM_QUERYSEL, MLFQS_CURSORSEL));
    EXPECT_LT(back, line) << "above the top edge it scrolls back up";
    EXPECT_NE(Drawn(h).at(0).substr(0, 7), "Zeile 0");
    // To the right the rows scroll sideways, to the left they come back.
    Run(Move(h, r.xRight + 30, y) + "wait 300\n");
    EXPECT_NE(Drawn(h).at(0).substr(0, 5), "Zeile");
    Run(Move(h, -30, y) + "wait 1000\n");
    EXPECT_EQ(Drawn(h).at(0).substr(0, 5), "Zeile");
    Run(Mouse("up", h, -30, y));
    LONG cursor = Q(h, MLM_QUERYSEL, MLFQS_CURSORSEL);
    Run("wait 1000\n");
    EXPECT_EQ(Q(h, MLM_QUERYSEL, MLFQS_CURSORSEL), cursor) << "nothing moves after the release";
}

TEST_F(MleTest, ColoursShowOnScreen) {
    HWND h = Mle(MLS_BORDER, 300, 100);
    Import(h, "MMMMMMMM");
    WinSendMsg(h, MLM_SETTEXTCOLOR, MPFROMLONG(CLR_BLUE), 0);
    WinSendMsg(h, MLM_SETBACKCOLOR, MPFROMLONG(CLR_PALEGRAY), 0);
    RECTL r;
    WinQueryWindowRect(h, &r);
    uint32_t blue = pm::gpi::ColorToRgb(CLR_BLUE), gray = pm::gpi::ColorToRgb(CLR_PALEGRAY);
    EXPECT_GT(CountColor(h, {0, r.yTop - 22, 100, r.yTop - 1}, blue), 40) << "the text in blue";
    EXPECT_EQ(Pixel(h, 200, 50), gray) << "the background";
}

TEST_F(MleTest, ALongLineWithoutBreaksDrawsOnlyWhatIsVisible) {
    HWND h = Mle(MLS_BORDER | MLS_HSCROLL, 300, 100);
    std::string s(3u << 20, 'x');
    s += "ENDE";
    Import(h, s);
    auto drawn = Drawn(h);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_LT(drawn[0].size(), 100u);
    Focus(h);
    Run("key ctrl+End\n");
    drawn = Drawn(h);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_NE(drawn[0].find("ENDE"), std::string::npos) << "the end of the line scrolled into view";
    EXPECT_EQ(Q(h, MLM_QUERYTEXTLENGTH), LONG(s.size()));
    // Down on the last line goes to its end, Up on the first to its start.
    Run("key Down\n");
    EXPECT_EQ(Q(h, MLM_QUERYSEL, MLFQS_CURSORSEL), LONG(s.size()));
    Run("key Up\n");
    EXPECT_EQ(Q(h, MLM_QUERYSEL, MLFQS_CURSORSEL), 0);
    Run("key ctrl+End\n");
    Run("key Home\n");
    EXPECT_EQ(Q(h, MLM_QUERYSEL, MLFQS_CURSORSEL), 0);
    EXPECT_EQ(Drawn(h).at(0).substr(0, 5), "xxxxx");
}

// Scrolled sideways, every row shows the same columns of its line (a line
// shorter than that shows nothing), and a click on the left edge of any row
// finds the character shown there.
TEST_F(MleTest, ScrolledSidewaysEveryRowStartsAtTheSameColumn) {
    HWND h = Mle(MLS_BORDER | MLS_HSCROLL, 300, 100);
    std::string digits;
    for (int i = 0; i < 20; ++i) digits += "0123456789";
    Import(h, "A:" + digits + "\r\nB:" + digits + "\r\nkurz\r\n");
    Focus(h);
    for (const char* keys : {"key End\n", "key Down\nkey End\n"}) {
        SCOPED_TRACE(keys);
        Run(keys);
        auto drawn = Drawn(h);
        ASSERT_GE(drawn.size(), 3u);
        EXPECT_NE(drawn[0].substr(0, 2), "A:") << "scrolled";
        EXPECT_EQ(drawn[0], drawn[1]);
        EXPECT_EQ(drawn[2], "");
        RECTL r;
        WinQueryWindowRect(h, &r);
        LONG yRow1 = r.yTop - 10, yRow2 = yRow1 - 17;
        // Apart by more than the double-click time, so that no click makes
        // a double click of one before it.
        Run("wait 600\n" + Mouse("click", h, 4, yRow1));
        LONG c1 = Q(h, MLM_QUERYSEL, MLFQS_CURSORSEL);
        Run("wait 600\n" + Mouse("click", h, 4, yRow2));
        LONG c2 = Q(h, MLM_QUERYSEL, MLFQS_CURSORSEL);
        EXPECT_GT(c1, 2);
        EXPECT_EQ(c2 - Q(h, MLM_CHARFROMLINE, 1), c1);
        Run("key ctrl+Home\n");
    }
}

// The horizontal scroll bar's arrow and page steps stop where the widest
// line in view ends at the right edge: the text never scrolls away into
// emptiness.
TEST_F(MleTest, ScrollingSidewaysStopsAtTheWidestLineInView) {
    // In the default font and in a proportional one whose W is wider than
    // the average width.
    for (const char* face : {"", "Helv"}) {
        SCOPED_TRACE(face);
        HWND h = Mle(MLS_BORDER | MLS_HSCROLL, 300, 100);
        if (*face) {
            FATTRS fat{};
            WinSendMsg(h, MLM_QUERYFONT, MPFROMP(&fat), 0);
            std::strcpy(fat.szFacename, face);
            ASSERT_TRUE(LONGFROMMR(WinSendMsg(h, MLM_SETFONT, MPFROMP(&fat), 0)));
        }
        Import(h, "kurz\r\n" + std::string(100, 'W') + "ENDE\r\n");
        // The arrow clicked as the user does (the bar itself must not stop
        // short either), then page steps.
        HWND hwndBar = WinWindowFromID(h, 2);
        ASSERT_NE(hwndBar, 0u);
        SWP swp;
        WinQueryWindowPos(hwndBar, &swp);
        for (int step = 0; step < 2; ++step) {
            SCOPED_TRACE(step);
            if (step == 0) {
                std::string clicks;
                for (int i = 0; i < 120; ++i) clicks += "wait 600\n" + Mouse("click", hwndBar, swp.cx - 4, swp.cy / 2);
                Run(clicks);
            } else {
                for (int i = 0; i < 200; ++i) WinSendMsg(h, WM_HSCROLL, 0, MPFROM2SHORT(0, SB_PAGERIGHT));
            }
            auto drawn = Drawn(h);
            ASSERT_GE(drawn.size(), 2u);
            ASSERT_GT(drawn[1].size(), 4u) << "the long line is still in view";
            EXPECT_EQ(drawn[1].substr(drawn[1].size() - 4), "ENDE") << "its end in view";
            for (int i = 0; i < 200; ++i) WinSendMsg(h, WM_HSCROLL, 0, MPFROM2SHORT(0, SB_PAGELEFT));
            EXPECT_EQ(Drawn(h)[0], "kurz");
        }
        WinDestroyWindow(h);
    }
}

// The horizontal bar's slider reaches every column of a line longer than
// the bar has positions (a line of megabytes): its end brings the line's
// end into view, its middle the line's middle.
TEST_F(MleTest, SidewaysSliderReachesTheEndOfALongLine) {
    HWND h = Mle(MLS_BORDER | MLS_HSCROLL, 300, 100);
    std::string line;
    char word[16];
    for (int i = 0; i < 20000; ++i) {
        std::snprintf(word, sizeof word, "%09d ", i * 10);  // each word names its column
        line.append(word);
    }
    line.append("ENDE");
    Import(h, line);
    HWND bar = WinWindowFromID(h, 2);
    ASSERT_NE(bar, NULLHANDLE);
    int last = SHORT2FROMMR(WinSendMsg(bar, SBM_QUERYRANGE, 0, 0));
    ASSERT_GT(last, 0);
    // The column at which the row in view begins, from the first whole word.
    auto firstColumn = [&] {
        std::string row = Drawn(h).at(0);
        size_t blank = row.find(' ');
        if (blank == std::string::npos || blank + 10 > row.size()) return -1L;
        return std::stol(row.substr(blank + 1, 9)) - long(blank) - 1;
    };
    WinSendMsg(h, WM_HSCROLL, MPFROMSHORT(2), MPFROM2SHORT(last / 2, SB_SLIDERPOSITION));
    EXPECT_NEAR(firstColumn(), 100000, 1000) << "the middle of the bar, the middle of the line";
    EXPECT_NEAR(SHORT1FROMMR(WinSendMsg(bar, SBM_QUERYPOS, 0, 0)), last / 2, 1) << "the slider stays there";
    WinSendMsg(h, WM_HSCROLL, MPFROMSHORT(2), MPFROM2SHORT(last, SB_SLIDERPOSITION));
    std::string row = Drawn(h).at(0);
    ASSERT_GE(row.size(), 4u);
    EXPECT_EQ(row.substr(row.size() - 4), "ENDE") << "the end of the bar, the end of the line";
    WinDestroyWindow(h);
}

// In a proportional font the cursor scrolled to stays in view whatever the
// width of the letters before it: wide ones (W) and narrow ones (i), at the
// line's end and while typing on past the right edge.
TEST_F(MleTest, ScrollingSidewaysKeepsTheCursorInViewInAProportionalFont) {
    for (char letter : {'W', 'i', 'M'}) {
        SCOPED_TRACE(letter);
        HWND h = Mle(MLS_BORDER | MLS_HSCROLL, 300, 100);
        FATTRS fat{};
        WinSendMsg(h, MLM_QUERYFONT, MPFROMP(&fat), 0);
        std::strcpy(fat.szFacename, "Helv");
        ASSERT_TRUE(LONGFROMMR(WinSendMsg(h, MLM_SETFONT, MPFROMP(&fat), 0)));
        Import(h, std::string(300, letter) + "ENDE\r\n" + std::string(10, letter));
        Focus(h);
        Run("key End\n");
        auto drawn = Drawn(h);
        ASSERT_FALSE(drawn.empty());
        EXPECT_EQ(drawn[0].substr(drawn[0].size() - 4), "ENDE") << drawn[0];
        // Typing on at the end of the second line, past the right edge.
        Run("key Down\nkey End\ntype " + std::string(80, letter) + "X\n");
        drawn = Drawn(h);
        ASSERT_GE(drawn.size(), 2u);
        EXPECT_EQ(drawn[1].back(), 'X') << drawn[1];
        WinDestroyWindow(h);
    }
}

TEST_F(MleTest, ImportThatRunsOutOfMemoryKeepsWhatCameIn) {
#ifndef PM_TEST_SEAMS
    GTEST_SKIP() << "needs the test seams (PM_TEST_SEAMS)";
#else
    HWND h = Mle();
    Import(h, "Anfang\r\n");
    std::string block;
    while (block.size() < 50000) block += "Zeile mit \xC3\xA4\r\n";
    std::vector<char> buf(61440);
    std::memcpy(buf.data(), block.data(), block.size());
    WinSendMsg(h, MLM_SETIMPORTEXPORT, MPFROMP(buf.data()), MPFROMLONG(61440));
    IPT ipt = Q(h, MLM_QUERYTEXTLENGTH);
    Log().clear();
    pm::mle::FailAllocationsAfter(3);
    LONG n = LONG(LONGFROMMR(WinSendMsg(h, MLM_IMPORT, MPFROMP(&ipt), MPFROMLONG(block.size()))));
    pm::mle::FailAllocationsAfter(-1);
    EXPECT_EQ(n, 0) << "the import reports the failure";
    EXPECT_EQ(Count(MLN_MEMERROR), 1u);
    std::string got = Export(h);
    std::string full = "Anfang\r\n" + block;
    ASSERT_LT(got.size(), full.size());
    EXPECT_TRUE(got == full.substr(0, got.size())) << "what was imported so far, in order";
    mletest::Ref ref(got);
    EXPECT_EQ(Q(h, MLM_QUERYTEXTLENGTH), LONG(ref.chars())) << "the length counts what the text holds";
    EXPECT_EQ(Q(h, MLM_QUERYLINECOUNT), LONG(ref.lines.size()));
#endif
}

}  // namespace
}  // namespace ctltest
