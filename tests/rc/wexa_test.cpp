// resources/wexa.rc compiled into this program: the entries the editor
// relies on are there with their ids, texts (code page 850), order, styles
// and positions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codepage.h"
#include "pm/pmgpi.h"
#include "pm/pmwin.h"
#include "resources.h"
#include "wexa_res.h"

using namespace pm::res;

namespace {

// Lets the tables below be written in UTF-8 while the resources hold code page 850. The check is
// an EXPECT because a failing ASSERT returns without a value, which does not compile in a function
// returning a string.
std::string Cp850(const char* utf8) {
    std::string out;
    EXPECT_TRUE(pm::cp850::FromUtf8(utf8, &out)) << utf8;
    return out;
}

// A separator row gives its id as 0, but that number is not compared; ExpectItems wants 65535
// there instead.
struct ItemRow {
    uint16_t id;
    const char* text;  // UTF-8; nullptr for a separator
};

// Compares one menu level with its rows by position. The ASSERT on the count leaves only this
// helper, not the calling test, so after a mismatch the test goes on with its next menu.
void ExpectItems(const std::vector<MenuItemTemplate>& items, const std::vector<ItemRow>& rows) {
    ASSERT_EQ(items.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "item " << i << " id " << rows[i].id);
        if (!rows[i].text) {
            EXPECT_EQ(items[i].style, MIS_SEPARATOR);
            EXPECT_EQ(items[i].id, 65535);
            // A separator has no text or command to compare, and Cp850 must not be handed the null
            // pointer.
            continue;
        }
        EXPECT_EQ(items[i].id, rows[i].id);
        // Only the bits for the kind of item are compared: it must be text and neither bitmap nor
        // separator, while other style bits such as MIS_SUBMENU are let through. Callers that care
        // about those compare the whole style themselves.
        EXPECT_EQ(items[i].style & (MIS_TEXT | MIS_BITMAP | MIS_SEPARATOR), MIS_TEXT);
        EXPECT_EQ(items[i].text, Cp850(rows[i].text));
    }
}

TEST(WexaMenus, MenuBarSubmenusAndItems) {
    MenuTemplate m;
    ASSERT_TRUE(LoadMenuTemplate(0, ID_MENUBAR, &m));
    ASSERT_EQ(m.items.size(), 4u);
    const ItemRow bar[] = {{1001, "~Datei"}, {1100, "~Bearbeiten"}, {1300, "~Einstellungen"}, {30005, "~Hilfe"}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(m.items[i].id, bar[i].id);
        EXPECT_EQ(m.items[i].text, Cp850(bar[i].text));
        // Compared whole, unlike in ExpectItems, because each entry of the bar has to open a
        // submenu.
        EXPECT_EQ(m.items[i].style, MIS_TEXT | MIS_SUBMENU);
    }
    // The part after the tab is display text only. The key itself works through the accelerator
    // table, which repeats the command id: "F2" is shown beside 1004 here and VK_F2 maps to 1004
    // there. Changing a shortcut means changing both.
    ExpectItems(m.items[0].submenu, {{1002, "~Neu"},
                                     {1003, "~Öffnen ..."},
                                     {0, nullptr},
                                     {1004, "~Sichern\tF2"},
                                     {1005, "Sichern ~unter"},
                                     {1006, "Sichern und Verlassen\tF4"},
                                     {1009, "Verlassen\tF3"},
                                     {0, nullptr},
                                     {1303, "Druckerunterstützung ...\tAlt+D"},
                                     {0, nullptr},
                                     {1008, "~Beenden\tAlt+F4"}});
    // Commands are listed in the order shown on screen, which is not numerical: 1105 comes first
    // and 1102 stands before 1101.
    ExpectItems(m.items[1].submenu, {{1105, "~Widerrufen\tAlt + Rückstelltaste"},
                                     {0, nullptr},
                                     {1102, "~Ausschneiden\tUmschalt + Entf"},
                                     {1101, "~Kopieren\tStrg + Einfg"},
                                     {1103, "~Einfügen\tUmschalt + Einfg"},
                                     {1104, "~Löschen\tEntf"},
                                     {0, nullptr},
                                     {1107, "~Suchen und Ersetzen ...\tAlt + S"},
                                     {0, nullptr},
                                     {1108, "~In eine Zeile springen ...\tAlt + I"}});
    ExpectItems(m.items[2].submenu, {{1301, "~Schriftarten ..."},
                                     {10002, "~Farben ändern ..."},
                                     {1302, "~Tabstops ..."},
                                     {1007, "~Zeilenumbruch"}});
    ExpectItems(
        m.items[3].submenu,
        {{30006, "Er~weiterte Hilfe ..."}, {30007, "H~ilfe für Hilfefunktion ..."}, {0, nullptr}, {1109, "~Über ..."}});
    // The umlauts are single code page 850 bytes.
    EXPECT_EQ(m.items[0].submenu[1].text,
              "~\x99"
              "ffnen ...");
}

// Besides comparing the item, this loads the bitmap it refers to, so an item naming an image that
// is absent or cannot be parsed fails here and not first on screen.
void ExpectBitmapItem(const MenuItemTemplate& it, uint16_t id, uint32_t bitmap) {
    EXPECT_EQ(it.style, MIS_BITMAP) << id;
    EXPECT_EQ(it.id, id);
    EXPECT_EQ(it.bitmapId, bitmap) << id;
    Image img;
    EXPECT_TRUE(LoadImage(0, kBitmap, bitmap, &img)) << "bitmap " << bitmap << " of item " << id;
}

TEST(WexaMenus, ToolbarShowsTenBitmaps) {
    MenuTemplate m;
    ASSERT_TRUE(LoadMenuTemplate(0, ID_TOOLBAR, &m));
    const uint16_t ids[] = {2001, 2002, 2003, 2004, 2005, 2006, 2007, 2008, 2009, 2100};
    ASSERT_EQ(m.items.size(), std::size(ids));
    // Bitmap numbers run on without a gap although the command ids jump from 2009 to 2100: item 0
    // shows 2501 and item 9, command 2100, shows 2510.
    for (size_t i = 0; i < std::size(ids); ++i) ExpectBitmapItem(m.items[i], ids[i], 2501 + static_cast<uint32_t>(i));
}

TEST(WexaMenus, ContextMenus) {
    MenuTemplate edit, full, bar;
    ASSERT_TRUE(LoadMenuTemplate(0, ID_POPUP_EDIT, &edit));
    ASSERT_TRUE(LoadMenuTemplate(0, ID_POPUP_FULL, &full));
    ASSERT_TRUE(LoadMenuTemplate(0, ID_MENUBAR, &bar));
    ASSERT_EQ(edit.items.size(), 6u);
    ExpectBitmapItem(edit.items[0], 2108, 2511);
    // The first entry is the bitmap checked just above, so the text rows are compared with a copy
    // that starts at the second. The count of 6 asserted before makes begin() + 1 valid.
    ExpectItems(
        std::vector<MenuItemTemplate>(edit.items.begin() + 1, edit.items.end()),
        {{2104, "Ausschneiden"}, {2103, "Kopieren"}, {2105, "Einfügen"}, {2106, "Löschen"}, {2107, "Suchen ..."}});

    // 2102: the four submenus of the menu bar, item for item, then the six.
    ASSERT_EQ(full.items.size(), 10u);
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const auto& a = full.items[i];
        // Compared with the loaded menu bar, not with a second list of texts. An edit to a menu
        // bar submenu therefore has to be repeated in the full context menu, or this loop fails.
        const auto& b = bar.items[i];
        EXPECT_EQ(a.id, b.id);
        EXPECT_EQ(a.text, b.text);
        EXPECT_EQ(a.style, b.style);
        // Asserted because the inner loop indexes both submenus by the length of the first.
        ASSERT_EQ(a.submenu.size(), b.submenu.size());
        for (size_t k = 0; k < a.submenu.size(); ++k) {
            EXPECT_EQ(a.submenu[k].id, b.submenu[k].id);
            EXPECT_EQ(a.submenu[k].text, b.submenu[k].text);
            EXPECT_EQ(a.submenu[k].style, b.submenu[k].style);
            EXPECT_EQ(a.submenu[k].attribute, b.submenu[k].attribute);
        }
    }
    for (size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        // The edit entries follow the four submenus, so edit item 0 is full item 4 and edit item 5
        // is full item 9. Comparing bitmapId as well covers the leading bitmap entry.
        EXPECT_EQ(full.items[4 + i].id, edit.items[i].id);
        EXPECT_EQ(full.items[4 + i].text, edit.items[i].text);
        EXPECT_EQ(full.items[4 + i].style, edit.items[i].style);
        EXPECT_EQ(full.items[4 + i].bitmapId, edit.items[i].bitmapId);
    }
}

TEST(WexaAccelerators, SixteenEntriesInOrder) {
    std::vector<AccelEntry> v;
    ASSERT_TRUE(LoadAccelTable(0, ID_WEXA, &v));
    // Letters are listed in both cases because an AF_CHAR entry holds one character code, and 's'
    // and 'S' are different codes for the same command. Virtual keys are told apart by their
    // modifiers: F4 alone is 1006 and Alt+F4 is 1008, Delete alone is 1104 and Shift+Delete is
    // 1102.
    struct Row {
        uint16_t fs, key, cmd;
    } const rows[] = {
        {AF_VIRTUALKEY, VK_F1, 1010},
        {AF_VIRTUALKEY, VK_F2, 1004},
        {AF_VIRTUALKEY | AF_ALT, VK_F4, 1008},
        {AF_VIRTUALKEY | AF_ALT, VK_BACKSPACE, 1105},
        {AF_VIRTUALKEY | AF_SHIFT, VK_DELETE, 1102},
        {AF_VIRTUALKEY | AF_CONTROL, VK_INSERT, 1101},
        {AF_VIRTUALKEY | AF_SHIFT, VK_INSERT, 1103},
        {AF_VIRTUALKEY, VK_DELETE, 1104},
        {AF_VIRTUALKEY, VK_F4, 1006},
        {AF_VIRTUALKEY, VK_F3, 1009},
        {AF_CHAR | AF_ALT, 's', 1107},
        {AF_CHAR | AF_ALT, 'S', 1107},
        {AF_CHAR | AF_ALT, 'i', 1108},
        {AF_CHAR | AF_ALT, 'I', 1108},
        {AF_CHAR | AF_ALT, 'D', 1303},
        {AF_CHAR | AF_ALT, 'd', 1303},
    };
    ASSERT_EQ(v.size(), std::size(rows));
    for (size_t i = 0; i < v.size(); ++i) {
        SCOPED_TRACE(i);
        // The flags must match exactly, so a modifier added to an entry shows up just as a missing
        // one does.
        EXPECT_EQ(v[i].fs, rows[i].fs);
        EXPECT_EQ(v[i].key, rows[i].key);
        EXPECT_EQ(v[i].cmd, rows[i].cmd);
    }
}

TEST(WexaStrings, FileDialogTexts) {
    struct Row {
        ULONG id;
        const char* text;
    } const rows[] = {{20001, "*.*"}, {20002, "Öffnen"}, {20003, "~Öffnen"}, {20010, "Sichern"}, {20011, "Sichern"}};
    for (const auto& r : rows) {
        char buf[100];
        std::string want = Cp850(r.text);
        // The return value counts code page 850 bytes, which is why it is compared with the
        // converted text: "Öffnen" is 6 bytes there but 7 in UTF-8.
        EXPECT_EQ(WinLoadString(0, 0, r.id, sizeof buf, buf), static_cast<LONG>(want.size())) << r.id;
        EXPECT_EQ(std::string(buf), want) << r.id;
    }
}

TEST(WexaDialogs, FramesOfAllFive) {
    // Window style and frame creation flags are separate fields, compared separately. Dialog 4000
    // is the odd one out, with no title and FCF_NOBYTEALIGN in place of FCF_TITLEBAR. The last
    // column counts the frame's direct children.
    struct Row {
        uint32_t id;
        const char* title;
        int32_t x, y, cx, cy;
        uint32_t style, fcf;
        size_t controls;
    } const rows[] = {
        {900, "Text suchen und ersetzen", 35, 16, 185, 74, WS_VISIBLE | WS_CLIPSIBLINGS | WS_SAVEBITS | FS_NOBYTEALIGN,
         FCF_TITLEBAR, 10},
        {910, "In eine Zeile ...", 60, 62, 77, 27,
         WS_VISIBLE | WS_CLIPSIBLINGS | WS_SAVEBITS | FS_NOBYTEALIGN | FS_DLGBORDER, FCF_TITLEBAR, 4},
        {10000, "Farben", 91, 28, 65, 103, WS_VISIBLE | WS_CLIPSIBLINGS | WS_SAVEBITS, FCF_TITLEBAR, 6},
        {10100, "Tabstops", 149, 80, 48, 29, WS_VISIBLE | WS_CLIPSIBLINGS | WS_SAVEBITS | FS_DLGBORDER, FCF_TITLEBAR,
         2},
        {4000, "", 72, 34, 190, 91, WS_VISIBLE | WS_CLIPSIBLINGS | FS_BORDER, FCF_NOBYTEALIGN, 10},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.id);
        DialogTemplate t;
        ASSERT_TRUE(LoadDialogTemplate(0, r.id, &t));
        EXPECT_EQ(t.frame.className, "#1");
        EXPECT_EQ(t.frame.id, r.id);
        // Compared without Cp850, which works because these titles are plain ASCII; one with an
        // umlaut would have to be converted first.
        EXPECT_EQ(t.frame.text, r.title);
        EXPECT_EQ(t.frame.x, r.x);
        EXPECT_EQ(t.frame.y, r.y);
        EXPECT_EQ(t.frame.cx, r.cx);
        EXPECT_EQ(t.frame.cy, r.cy);
        EXPECT_EQ(t.frame.style, r.style);
        EXPECT_EQ(t.flCreateFlags, r.fcf);
        EXPECT_EQ(t.frame.children.size(), r.controls);
        ASSERT_EQ(t.frame.presParams.size(), 1u);
        EXPECT_EQ(t.frame.presParams[0].id, static_cast<uint32_t>(PP_FONTNAMESIZE));
        // The explicit length 7 counts the zero that ends "8.Helv", since the parameter value
        // includes it.
        EXPECT_EQ(std::string(t.frame.presParams[0].value.begin(), t.frame.presParams[0].value.end()),
                  std::string("8.Helv", 7));
    }
}

TEST(WexaDialogs, FindDialogControls) {
    DialogTemplate t;
    ASSERT_TRUE(LoadDialogTemplate(0, IDD_FIND, &t));
    // The two labels share the id 65535, so an id does not single out a control here and the rows
    // are matched by position. The style column leaves out WS_VISIBLE, which is added in the
    // comparison for all rows.
    struct Row {
        uint32_t id;
        const char* cls;
        const char* text;
        uint32_t style;
        int32_t x, y, cx, cy;
    } const rows[] = {
        {65535, "#5", "Ziel:", SS_TEXT | WS_GROUP, 5, 57, 19, 8},
        {901, "#6", "", WS_TABSTOP | ES_MARGIN | ES_AUTOSCROLL, 30, 58, 145, 8},
        {65535, "#5", "Ersatz:", SS_TEXT | WS_GROUP, 5, 41, 22, 8},
        {902, "#6", "", WS_TABSTOP | ES_MARGIN | ES_AUTOSCROLL, 30, 41, 145, 8},
        {DID_OK, "#3", "Suchen", WS_TABSTOP | BS_DEFAULT, 4, 6, 35, 9},
        {903, "#3", "Ersetzen", WS_TABSTOP, 42, 6, 48, 9},
        {904, "#3", "Alle ersetzen", WS_TABSTOP, 92, 6, 48, 9},
        {DID_CANCEL, "#3", "Abbruch", WS_TABSTOP, 143, 6, 35, 9},
        {906, "#3", " Groß- und Kleinschreibung beachten", WS_TABSTOP | BS_AUTOCHECKBOX | BS_NOPOINTERFOCUS, 37, 24,
         120, 9},
        {907, "#5", "", SS_FGNDFRAME | WS_GROUP, 31, 20, 135, 17},
    };
    ASSERT_EQ(t.frame.children.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        const auto& c = t.frame.children[i];
        EXPECT_EQ(c.id, rows[i].id);
        EXPECT_EQ(c.className, rows[i].cls);
        EXPECT_EQ(c.text, Cp850(rows[i].text));
        EXPECT_EQ(c.style, rows[i].style | WS_VISIBLE);
        EXPECT_EQ(c.x, rows[i].x);
        EXPECT_EQ(c.y, rows[i].y);
        EXPECT_EQ(c.cx, rows[i].cx);
        EXPECT_EQ(c.cy, rows[i].cy);
    }
}

TEST(WexaDialogs, ValueSetDataAndAboutBoxParameters) {
    DialogTemplate colours;
    ASSERT_TRUE(LoadDialogTemplate(0, IDD_COLORS, &colours));
    const auto& vs = colours.frame.children[0];
    EXPECT_EQ(vs.id, static_cast<uint32_t>(IDD_COLORS_SET));
    EXPECT_EQ(vs.className, "#39");  // WC_VALUESET
    // VSCDATA: cbSize 8 (32 bits), usRowCount 3, usColumnCount 4.
    EXPECT_EQ(vs.ctlData, (std::vector<uint8_t>{8, 0, 0, 0, 3, 0, 4, 0}));

    DialogTemplate about;
    ASSERT_TRUE(LoadDialogTemplate(0, IDD_ABOUT, &about));
    const DialogItemTemplate* title = nullptr;
    const DialogItemTemplate* icon = nullptr;
    // The two controls are looked up by id, so their place among the ten does not matter. The
    // pointers lead into about.frame.children and hold as long as about is neither reloaded nor
    // destroyed.
    for (const auto& c : about.frame.children) {
        if (c.id == IDD_ABOUT_TITLE) title = &c;
        if (c.id == ID_WEXA) icon = &c;
    }
    // Null means that no control had the id; stop here, since both pointers are dereferenced
    // below.
    ASSERT_NE(title, nullptr);
    ASSERT_NE(icon, nullptr);
    // An icon control does not show its text: "#20" names the icon resource to draw.
    EXPECT_EQ(icon->text, "#20");
    // Masked and compared with the whole of SS_ICON, because the type may span several bits and a
    // plain non-zero test would accept a style sharing just one of them.
    EXPECT_EQ(icon->style & SS_ICON, static_cast<uint32_t>(SS_ICON));
    ASSERT_EQ(title->presParams.size(), 2u);
    EXPECT_EQ(title->presParams[0].id, static_cast<uint32_t>(PP_FOREGROUNDCOLOR));
    // Low byte first, this is the colour 0x00800080, with the two 0x80 bytes in the red and blue
    // places.
    EXPECT_EQ(title->presParams[0].value, (std::vector<uint8_t>{0x80, 0x00, 0x80, 0x00}));
    EXPECT_EQ(title->presParams[1].id, static_cast<uint32_t>(PP_FONTNAMESIZE));
    EXPECT_EQ(std::string(title->presParams[1].value.begin(), title->presParams[1].value.end()),
              std::string("20.Helv", 8));
}

TEST(WexaImages, SizesDepthsAndHotSpots) {
    struct Row {
        uint32_t type, id;
        int cx, cy, bitCount;
    } rows[] = {
        {kBitmap, 2511, 110, 20, 8},
        {kPointer, IDP_DROP, 32, 32, 4},
        {kPointer, IDP_TOOLBAR, 32, 32, 4},
        {kIcon, ID_WEXA, 32, 32, 4},
    };
    std::vector<Row> all(std::begin(rows), std::end(rows));
    // Adds the ten toolbar pictures, 2501 to 2510, which share one size and depth. 2511, the wide
    // picture in the context menus, has its own row above.
    for (uint32_t id = 2501; id <= 2510; ++id) all.push_back({kBitmap, id, 32, 32, 4});
    for (const auto& r : all) {
        SCOPED_TRACE(r.id);
        Image img;
        ASSERT_TRUE(LoadImage(0, r.type, r.id, &img));
        EXPECT_EQ(img.cx, r.cx);
        EXPECT_EQ(img.cy, r.cy);
        EXPECT_EQ(img.bitCount, r.bitCount);
        // The hot spot must lie inside the picture for every type. The pointer check further down
        // relies on this range when it turns the hot spot into an index.
        EXPECT_GE(img.xHot, 0);
        EXPECT_LT(img.xHot, img.cx);
        EXPECT_GE(img.yHot, 0);
        EXPECT_LT(img.yHot, img.cy);
        // A picture, not a blank: more than one colour.
        size_t differing = 0;
        // Each comparison adds 0 or 1, so this counts the pixels that differ from the top left
        // one. More than one row's worth is required: in a picture 32 wide, 32 differing pixels
        // still fail and 33 pass.
        for (uint32_t p : img.argb) differing += p != img.argb[0];
        EXPECT_GT(differing, static_cast<size_t>(img.cx));
    }
    // Pointers: the hot spot is on a drawn (opaque) pixel, at the tip.
    for (uint32_t id : {IDP_DROP, IDP_TOOLBAR}) {
        Image p;
        ASSERT_TRUE(LoadImage(0, kPointer, id, &p));
        // Turns the bottom-based hot spot into a row counted from the top: in a pointer 32 high,
        // yHot 0 is row 31 and yHot 31 is row 0.
        size_t row = static_cast<size_t>(p.cy - 1 - p.yHot);  // argb is top row first
        // Shifting by 24 leaves the alpha byte, which is 0 for a transparent pixel.
        EXPECT_NE(p.argb[row * p.cx + p.xHot] >> 24, 0u) << id;
    }
}

TEST(WexaHelp, TableAndSubtable) {
    std::vector<HelpItem> items;
    ASSERT_TRUE(LoadHelpTable(0, ID_HELPTABLE, &items));
    // The main window, then each dialog with its own panel.
    const uint16_t expected[][3] = {{20, 30002, 259},      {900, 30003, 900},     {910, 30003, 910},
                                    {10000, 30003, 10000}, {10100, 30003, 10100}, {4000, 30003, 4000},
                                    {5000, 30003, 5000},   {5100, 30003, 5100}};
    ASSERT_EQ(items.size(), std::size(expected));
    for (size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(items[i].idAppWindow, expected[i][0]);
        EXPECT_EQ(items[i].idSubTable, expected[i][1]);
        EXPECT_EQ(items[i].idExtPanel, expected[i][2]);
    }
    std::vector<uint16_t> words;
    ASSERT_TRUE(LoadHelpSubTable(0, ID_HELPSUBTABLE, &words));
    // Two pairs, each leading from a help menu command, 30006 or 30007, to the panel of the same
    // number.
    EXPECT_EQ(words, (std::vector<uint16_t>{30006, 30006, 30007, 30007}));
    // The dialogs' subtable is empty: one panel for the whole dialog.
    ASSERT_TRUE(LoadHelpSubTable(0, ID_DLGHELPSUBTABLE, &words));
    EXPECT_TRUE(words.empty());
}

}  // namespace
