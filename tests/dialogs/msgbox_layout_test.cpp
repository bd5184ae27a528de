// The message box's layout rules: buttons per style, word wrap, placement.
#include <gtest/gtest.h>

#include "dialogs/msgbox_layout.h"

namespace {

using pm::dlg::ButtonsForStyle;
using pm::dlg::LayoutMessageBox;
using pm::dlg::WrapText;

// A font of fixed 6-pixel characters.
int Width6(const std::string& s) { return int(s.size()) * 6; }

// Ids, texts and their order are all checked. The row that adds an icon, MB_MOVEABLE and
// MB_DEFBUTTON2 expects the same two buttons as plain MB_YESNO, so those bits must not disturb the
// choice, while MB_HELP adds one more button at the end.
TEST(MessageBoxLayout, ButtonsOfEachStyle) {
    struct Case {
        ULONG fl;
        std::vector<USHORT> ids;
        std::vector<std::string> texts;
    } cases[] = {
        {MB_OK, {MBID_OK}, {"OK"}},
        {MB_OKCANCEL, {MBID_OK, MBID_CANCEL}, {"OK", "Abbruch"}},
        {MB_RETRYCANCEL, {MBID_RETRY, MBID_CANCEL}, {"Wiederholen", "Abbruch"}},
        {MB_ABORTRETRYIGNORE, {MBID_ABORT, MBID_RETRY, MBID_IGNORE}, {"Abbruch", "Wiederholen", "Ignorieren"}},
        {MB_YESNO, {MBID_YES, MBID_NO}, {"~Ja", "~Nein"}},
        {MB_YESNOCANCEL, {MBID_YES, MBID_NO, MBID_CANCEL}, {"~Ja", "~Nein", "Abbruch"}},
        {MB_CANCEL, {MBID_CANCEL}, {"Abbruch"}},
        {MB_ENTER, {MBID_ENTER}, {"Eingabe"}},
        {MB_ENTERCANCEL, {MBID_ENTER, MBID_CANCEL}, {"Eingabe", "Abbruch"}},
        {MB_OK | MB_HELP, {MBID_OK, MBID_HELP}, {"OK", "Hilfe"}},
        {MB_YESNO | MB_ICONQUESTION | MB_MOVEABLE | MB_DEFBUTTON2, {MBID_YES, MBID_NO}, {"~Ja", "~Nein"}},
        {0x000f, {MBID_OK}, {"OK"}},  // an unknown button style gets OK
    };
    for (const Case& c : cases) {
        auto b = ButtonsForStyle(c.fl);
        // The sizes must agree before the loop starts, because it runs over b but also indexes
        // c.ids and c.texts; going on after a mismatch could read past their ends.
        ASSERT_EQ(b.size(), c.ids.size()) << std::hex << c.fl;
        for (size_t i = 0; i < b.size(); i++) {
            EXPECT_EQ(b[i].id, c.ids[i]) << std::hex << c.fl;
            EXPECT_EQ(b[i].text, c.texts[i]) << std::hex << c.fl;
        }
    }
}

// Width6 makes the limits easy to count: "eins zwei drei" is 14 characters or 84 pixels, so a
// limit of 84 keeps it whole and 83 pushes "drei" down. The space at a break is dropped, CR LF
// counts as one break, and an empty text still gives one empty line.
TEST(MessageBoxLayout, WrapBreaksBetweenWordsAndAtLineFeeds) {
    struct Case {
        const char* text;
        int cxMax;
        std::vector<std::string> lines;
    } cases[] = {
        {"", 60, {""}},
        {"kurz", 60, {"kurz"}},
        {"eins zwei drei", 84, {"eins zwei drei"}},  // exactly 14 characters fit
        {"eins zwei drei", 83, {"eins zwei", "drei"}},  // one pixel short
        {"eins zwei drei", 24, {"eins", "zwei", "drei"}},
        {"Donaudampfschiff a", 30, {"Donaudampfschiff", "a"}},  // an over-wide word keeps its own line
        {"a\nb", 60, {"a", "b"}},
        {"a\r\nb", 60, {"a", "b"}},
        {"a\n\nb", 60, {"a", "", "b"}},
    };
    for (const Case& c : cases) EXPECT_EQ(WrapText(c.text, c.cxMax, Width6), c.lines) << c.text << " / " << c.cxMax;
}

TEST(MessageBoxLayout, EverythingFitsInsideACentredBox) {
    struct Case {
        const char* text;
        const char* caption;
        ULONG fl;
        size_t lines;
    } cases[] = {
        {"Kurz", "Titel", MB_OK, 1},
        {"Kurz", "Ein sehr langer Titel, der breiter ist als der Text", MB_OK, 1},
        {"Gegenwärtige Datei speichern", "Neu", MB_YESNOCANCEL | MB_ICONQUESTION, 1},
        {"Zeile eins\nZeile zwei\nZeile drei", "T", MB_ABORTRETRYIGNORE | MB_ERROR, 3},
    };
    for (const Case& c : cases) {
        // The same numbers return in the checks below: 14 as the height of a line, 4 as the
        // border, 20 as the strip kept free above the text for the title. y grows upwards, so
        // "below the text" means a smaller y.
        auto L = LayoutMessageBox(c.text, c.caption, c.fl, 1024, 768, Width6, 14, 4, 4, 20);
        EXPECT_EQ(L.lines.size(), c.lines) << c.text;
        EXPECT_EQ(L.x, (1024 - L.cx) / 2);
        EXPECT_EQ(L.y, (768 - L.cy) / 2);
        // The second row puts this to the test: its caption of 51 characters needs 306 pixels
        // while "Kurz" needs 24, so the box has to widen for the caption alone.
        EXPECT_GE(L.cx, Width6(c.caption)) << c.caption;
        // The text: wide and tall enough, inside the border, above the buttons.
        for (const auto& ln : L.lines) EXPECT_LE(Width6(ln), L.cxText);
        EXPECT_EQ(L.cyText, int(c.lines) * 14);
        EXPECT_GE(L.xText, 4);
        EXPECT_LE(L.xText + L.cxText, L.cx - 4);
        EXPECT_LE(L.yText + L.cyText, L.cy - 4 - 20);
        // The icon, when there is one, stands left of the text.
        if (c.fl & 0xf0) {
            EXPECT_GT(L.cxIcon, 0);
            EXPECT_LE(L.xIcon + L.cxIcon, L.xText);
            // cxIcon stands in for the height as well, since the icon is square.
            EXPECT_LE(L.yIcon + L.cxIcon, L.cy - 4 - 20);
        } else {
            EXPECT_EQ(L.cxIcon, 0);
        }
        // Buttons in a row below the text, inside the box, not overlapping.
        ASSERT_EQ(L.buttons.size(), ButtonsForStyle(c.fl).size());
        for (size_t i = 0; i < L.buttons.size(); i++) {
            const auto& b = L.buttons[i];
            EXPECT_GE(b.x, 4);
            EXPECT_LE(b.x + b.cx, L.cx - 4);
            EXPECT_GE(b.y, 4);
            EXPECT_LE(b.y + b.cy, L.yText);
            EXPECT_GE(b.cx, Width6(b.text));
            // Neighbours may touch but not overlap; the first button has no left neighbour to
            // compare with.
            if (i > 0) {
                EXPECT_GE(b.x, L.buttons[i - 1].x + L.buttons[i - 1].cx);
            }
        }
    }
}

}  // namespace
