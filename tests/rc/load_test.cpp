// Loads the resources of tests/data/rc/basic.rc, which pmrc compiled into
// this program, through the pm::res parsers and WinLoadString.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "basic_ids.h"
#include "pm/pmgpi.h"
#include "pm/pmwin.h"
#include "resources.h"

using namespace pm::res;

namespace {

// Takes a braced list so that a whole byte string can stand inside an EXPECT_EQ. The preprocessor
// does not treat braces as grouping, so a bare {1, 0} would split at its comma into two macro
// arguments; the parentheses of Bytes({1, 0}) keep it as one.
std::vector<uint8_t> Bytes(std::initializer_list<uint8_t> l) { return std::vector<uint8_t>(l); }

TEST(Menus, MenuBarWithSubmenuAndBitmapItem) {
    MenuTemplate m;
    ASSERT_TRUE(LoadMenuTemplate(0, ID_MENU, &m));
    EXPECT_EQ(m.style, 0u);
    // Asserted, not merely expected, because items[0] and items[1] are read below and a shorter
    // menu would be indexed out of range.
    ASSERT_EQ(m.items.size(), 2u);

    const MenuItemTemplate& file = m.items[0];
    EXPECT_EQ(file.style, MIS_TEXT | MIS_SUBMENU);
    EXPECT_EQ(file.id, ID_FILE);
    EXPECT_EQ(file.text, "~Datei");

    struct Row {
        uint16_t style, attribute, id;
        const char* text;  // code page 850
    } const rows[] = {
        {MIS_TEXT, 0, ID_NEW, "~Neu\tStrg+N"},
        {MIS_TEXT, MIA_DISABLED, ID_OPEN, "\x99~ffnen..."},
        {MIS_SEPARATOR, 0, 0xFFFF, ""},  // separators carry MIT_NONE
        {MIS_TEXT, MIA_CHECKED | MIA_DISABLED, ID_WRAP, "~Umbruch"},
    };
    // Both arrays are walked with one index, so the counts must agree before the loop starts.
    ASSERT_EQ(file.submenu.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(file.submenu[i].style, rows[i].style);
        EXPECT_EQ(file.submenu[i].attribute, rows[i].attribute);
        EXPECT_EQ(file.submenu[i].id, rows[i].id);
        EXPECT_EQ(file.submenu[i].text, rows[i].text);
        EXPECT_TRUE(file.submenu[i].submenu.empty());
    }

    const MenuItemTemplate& tool = m.items[1];
    EXPECT_EQ(tool.style, MIS_BITMAP);
    EXPECT_EQ(tool.id, ID_TOOLS);
    // The item's id is the command and bitmapId the image resource it shows. 2501 is the same
    // bitmap whose pixels are checked in the Images test.
    EXPECT_EQ(tool.bitmapId, 2501u);
}

// Success does not imply items: a menu that exists but is empty loads with true, so a caller has
// to look at items before taking the first one.
TEST(Menus, StyleAndEmptyMenu) {
    MenuTemplate m;
    ASSERT_TRUE(LoadMenuTemplate(0, 101, &m));
    EXPECT_EQ(m.style, static_cast<uint32_t>(MS_ACTIONBAR));
    EXPECT_TRUE(m.items.empty());
}

TEST(Dialogs, FrameWithPresParamsAndCreationFlags) {
    DialogTemplate t;
    ASSERT_TRUE(LoadDialogTemplate(0, ID_DLG, &t));
    const DialogItemTemplate& f = t.frame;
    // Numbered system classes arrive as the text "#n", while a class with its own name, such as
    // "MyClass" in the next test, arrives as that name.
    EXPECT_EQ(f.className, "#1");
    EXPECT_EQ(f.id, static_cast<uint32_t>(ID_DLG));
    EXPECT_EQ(f.x, 10);
    // The negative value shows that positions are signed; read as unsigned, -20 would come out as
    // 4294967276.
    EXPECT_EQ(f.y, -20);
    EXPECT_EQ(f.cx, 150);
    EXPECT_EQ(f.cy, 60);
    EXPECT_EQ(f.style, static_cast<uint32_t>(WS_VISIBLE | FS_DLGBORDER));
    EXPECT_EQ(f.text, "Gehe \"zu\"");
    EXPECT_EQ(t.flCreateFlags, static_cast<uint32_t>(FCF_TITLEBAR | FCF_SYSMENU));
    ASSERT_EQ(f.presParams.size(), 1u);
    EXPECT_EQ(f.presParams[0].id, static_cast<uint32_t>(PP_FONTNAMESIZE));
    // The value keeps its terminating zero: six characters and the zero make seven bytes.
    EXPECT_EQ(f.presParams[0].value, Bytes({'8', '.', 'H', 'e', 'l', 'v', 0}));
    // The frame creation record: cb, flags, module, resource id.
    uint32_t fcf = FCF_TITLEBAR | FCF_SYSMENU;
    // The creation flags appear twice, in flCreateFlags and again in the frame's control data. The
    // record is packed: 2 bytes of size, 4 of flags with the low byte first, 2 of module and 2 of
    // resource id, together the 10 stored in its first word.
    EXPECT_EQ(f.ctlData,
              Bytes({10, 0, uint8_t(fcf), uint8_t(fcf >> 8), uint8_t(fcf >> 16), uint8_t(fcf >> 24), 0, 0, 0, 0}));
}

TEST(Dialogs, ControlsInOrder) {
    DialogTemplate t;
    ASSERT_TRUE(LoadDialogTemplate(0, ID_DLG, &t));
    // Control data is compared as raw bytes, low byte first. The value set's eight bytes are a
    // 32-bit size of 8, then 2 rows and 5 columns as words; the data of "MyClass" is the long
    // 0x12345678 followed by "ab" and its zero. Controls without such data must give an empty
    // vector.
    struct Row {
        const char* cls;
        uint32_t id;
        int32_t x, y, cx, cy;
        uint32_t style;
        const char* text;
        std::vector<uint8_t> ctlData;
    } const rows[] = {
        {"#5", ID_TEXT, 5, 40, 40, 8, SS_TEXT | WS_VISIBLE, "Zeile:", {}},
        {"#6", ID_ENTRY, 50, 40, 60, 8, WS_VISIBLE | WS_TABSTOP, "", {}},
        {"#39", ID_VSET, 5, 5, 100, 30, WS_VISIBLE, "x", {8, 0, 0, 0, 2, 0, 5, 0}},
        {"MyClass", 204, 0, 0, 10, 10, 0x80000000u, "own", {0x78, 0x56, 0x34, 0x12, 'a', 'b', 0}},
    };
    ASSERT_EQ(t.frame.children.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        const DialogItemTemplate& c = t.frame.children[i];
        EXPECT_EQ(c.className, rows[i].cls);
        EXPECT_EQ(c.id, rows[i].id);
        EXPECT_EQ(c.x, rows[i].x);
        EXPECT_EQ(c.y, rows[i].y);
        EXPECT_EQ(c.cx, rows[i].cx);
        EXPECT_EQ(c.cy, rows[i].cy);
        EXPECT_EQ(c.style, rows[i].style);
        EXPECT_EQ(c.text, rows[i].text);
        EXPECT_EQ(c.ctlData, rows[i].ctlData);
        EXPECT_TRUE(c.children.empty());
    }
    // The entry field's two presentation parameters, a colour and a font.
    const auto& pp = t.frame.children[1].presParams;
    ASSERT_EQ(pp.size(), 2u);
    EXPECT_EQ(pp[0].id, static_cast<uint32_t>(PP_FOREGROUNDCOLOR));
    // A colour is held as a four-byte long, so 128, 0, 0, 0 reads as 0x00000080.
    EXPECT_EQ(pp[0].value, Bytes({128, 0, 0, 0}));
    EXPECT_EQ(pp[1].id, static_cast<uint32_t>(PP_FONTNAMESIZE));
    // The length 11 takes in the terminating zero after the ten characters. Built from the literal
    // alone, the expected string would stop before it and the comparison would fail.
    EXPECT_EQ(std::string(pp[1].value.begin(), pp[1].value.end()), std::string("10.Courier", 11));
}

TEST(Strings, TextsAndEscapes) {
    // The literal for 301 is in two pieces because a hex escape takes in as many hex digits as
    // follow: in "\x99ffnen" the two f's would become part of the number. In the menu test the
    // tilde after \x99 ends the escape by itself.
    struct Row {
        uint32_t id;
        const char* text;
    } const rows[] = {
        {ID_STR_A, "*.*"},
        {301,
         "\x99"
         "ffnen"},
        {302, "tab\there \\ \"q\""},
        {303, ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.id);
        // The string starts out non-empty so that resource 303, whose text is empty, passes only
        // if the loader really assigns to it.
        std::string s = "unchanged";
        ASSERT_TRUE(LoadStringRes(0, r.id, &s));
        EXPECT_EQ(s, r.text);
    }
}

// cchMax counts the terminating zero and the return value does not. For "*.*" a size of 4 gives 3,
// a size of 3 cuts the text to "*." and gives 2, and a size of 1 leaves just the zero and gives 0.
// A result of 0 therefore does not tell an empty string from a missing one: 303 and 999 look the
// same to the caller.
TEST(Strings, WinLoadStringBufferSizes) {
    struct Row {
        ULONG id;
        LONG cchMax;
        LONG ret;
        const char* buffer;  // what the buffer holds afterwards
    } const rows[] = {
        {ID_STR_A, 15, 3, "*.*"}, {ID_STR_A, 4, 3, "*.*"},  // exact fit: three bytes and the zero
        {ID_STR_A, 3, 2, "*."},  // one short
        {ID_STR_A, 1, 0, ""},  // room for the zero only
        {303, 10, 0, ""},  // an empty string
        {999, 10, 0, ""},  // not in the resources
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.id << " cchMax " << r.cchMax);
        // One byte longer than the largest cchMax in the table, so at least the last byte lies
        // outside what the call may use.
        char buf[16];
        std::memset(buf, 'X', sizeof buf);
        EXPECT_EQ(WinLoadString(0, 0, r.id, r.cchMax, buf), r.ret);
        EXPECT_STREQ(buf, r.buffer);
        // Starts at the first byte after the zero. With cchMax 15 the text ends at index 3 and
        // bytes 4 to 15 must still be 'X', so the call must not pad the rest of the buffer either,
        // even where cchMax would allow it.
        for (size_t k = std::strlen(buf) + 1; k < sizeof buf; ++k)
            EXPECT_EQ(buf[k], 'X') << "wrote past the zero at " << k;
    }
}

TEST(Strings, WinLoadStringRefusesBadArguments) {
    char buf[4] = {'X', 'X', 'X', 'X'};
    EXPECT_EQ(WinLoadString(0, 0, ID_STR_A, 0, buf), 0);
    EXPECT_EQ(buf[0], 'X');
    // A negative size has to be caught while it is still signed; converted to unsigned, -5 would
    // look like an enormous buffer.
    EXPECT_EQ(WinLoadString(0, 0, ID_STR_A, -5, buf), 0);
    EXPECT_EQ(buf[0], 'X');
    EXPECT_EQ(WinLoadString(0, 0, ID_STR_A, 10, nullptr), 0);
    EXPECT_EQ(WinLoadString(0, 77, ID_STR_A, 4, buf), 0);  // no module 77
}

TEST(AccelTables, EntriesInOrder) {
    std::vector<AccelEntry> v;
    ASSERT_TRUE(LoadAccelTable(0, 400, &v));
    // What key means depends on fs: a character code with AF_CHAR, a virtual key number with
    // AF_VIRTUALKEY. Entries are matched by position, so reordering the table in the .rc file
    // means reordering these rows.
    struct Row {
        uint16_t fs, key, cmd;
    } const rows[] = {
        {AF_VIRTUALKEY, VK_F3, 1008},
        {AF_CHAR | AF_ALT, 's', 1107},
        {AF_VIRTUALKEY | AF_SHIFT, VK_DELETE, 1104},
        {AF_CHAR | AF_CONTROL | AF_SHIFT, 0x84, 0x1234},  // "ä" is 0x84 in code page 850
    };
    ASSERT_EQ(v.size(), std::size(rows));
    for (size_t i = 0; i < v.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(v[i].fs, rows[i].fs);
        EXPECT_EQ(v[i].key, rows[i].key);
        EXPECT_EQ(v[i].cmd, rows[i].cmd);
    }
}

TEST(Images, PixelsPaletteAndHotSpots) {
    // Pixels are 32-bit words with alpha in the top byte, then red, green and blue. A fully
    // transparent pixel is 0 as a whole, with no leftover colour.
    const uint32_t R = 0xFFFF0000u, B = 0xFF0000FFu, T = 0;
    // yHot counts from the bottom row while argb starts with the top row. A hot spot in row 1 from
    // the top of a picture 2 high becomes 2 - 1 - 1 = 0. The centre used for the icon is an
    // integer half: 17 / 2 = 8 and 1 / 2 = 0.
    struct Row {
        uint32_t type, id;
        int cx, cy, bitCount, xHot, yHot;
    } const rows[] = {
        {kBitmap, 2501, 3, 2, 4, 0, 0},
        {kPointer, 102, 3, 2, 4, 2, 0},  // XPM hot spot (2, 1 from the top) -> (2, 0 from the bottom)
        {kBitmap, 2502, 17, 1, 8, 0, 0},  // 17 colours need 8 bits
        {kIcon, 20, 17, 1, 8, 8, 0},  // no hot spot: the centre
        {kBitmap, 2503, 3, 2, 4, 0, 0},  // PNG with five colours
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.id);
        Image img;
        ASSERT_TRUE(LoadImage(0, r.type, r.id, &img));
        EXPECT_EQ(img.cx, r.cx);
        EXPECT_EQ(img.cy, r.cy);
        EXPECT_EQ(img.bitCount, r.bitCount);
        EXPECT_EQ(img.xHot, r.xHot);
        EXPECT_EQ(img.yHot, r.yHot);
        // One word for each pixel with no padding at the row ends, so pixel (x, row) is at row *
        // cx + x.
        EXPECT_EQ(img.argb.size(), static_cast<size_t>(r.cx * r.cy));
    }
    Image four;
    ASSERT_TRUE(LoadImage(0, kBitmap, 2501, &four));
    EXPECT_EQ(four.argb, (std::vector<uint32_t>{R, T, B, B, B, R}));  // top row first
    Image png;  // from a PNG: straight alpha kept, fully transparent pixels 0
    ASSERT_TRUE(LoadImage(0, kBitmap, 2503, &png));
    // The five colours are red, transparent, half-transparent blue, green and white. Transparent
    // takes a palette place like the others, and 0x80 in the third pixel shows that alpha is not
    // reduced to on or off.
    EXPECT_EQ(png.argb, (std::vector<uint32_t>{R, T, 0x800000FFu, 0xFF00FF00u, 0xFF00FF00u, 0xFFFFFFFFu}));
    Image gray;
    ASSERT_TRUE(LoadImage(0, kBitmap, 2502, &gray));
    // The product is formed before the OR, giving the greys 0x000000, 0x101010 up to 0xF0F0F0.
    // Sixteen steps stop short of white, which makes the last pixel the seventeenth distinct
    // colour and forces 8 bits.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(gray.argb[i], 0xFF000000u | 0x101010u * i) << i;
    EXPECT_EQ(gray.argb[16], 0xFFFFFFFFu);
}

TEST(HelpTables, ItemsAndSubitems) {
    std::vector<HelpItem> items;
    ASSERT_TRUE(LoadHelpTable(0, 30001, &items));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].idAppWindow, 20);
    EXPECT_EQ(items[0].idSubTable, 30002);
    EXPECT_EQ(items[0].idExtPanel, 100);
    EXPECT_EQ(items[1].idAppWindow, 21);
    EXPECT_EQ(items[1].idSubTable, 30003);
    EXPECT_EQ(items[1].idExtPanel, 101);
    std::vector<uint16_t> words;
    ASSERT_TRUE(LoadHelpSubTable(0, 30002, &words));
    // The words are pairs of a window or item id and its help panel: 1002 leads to panel 1002 and
    // 1003 to panel 2003.
    EXPECT_EQ(words, (std::vector<uint16_t>{1002, 1002, 1003, 2003}));
}

TEST(RcData, WordsLongsAndStrings) {
    const RawResource* r = Find(0, kRcData, 7);
    ASSERT_NE(r, nullptr);
    // In order: the word 1, the word 0xFFFE (-2), "t" with its zero, and four bytes that read as
    // 0x00010000. Those four begin at offset 6, so nothing is padded to a multiple of four.
    EXPECT_EQ(std::vector<uint8_t>(r->data, r->data + r->size), Bytes({1, 0, 0xFE, 0xFF, 't', 0, 0, 0, 1, 0}));
}

// The compiler's reading of the PM headers' constants and of expressions
// must give what the C++ compiler gives for the same text.
TEST(Expressions, MatchTheCppCompiler) {
    // Each value takes a full 32 bits, however small it is. Worked by hand, (1 + 2) | 8 is 11,
    // -(3) & 0xFF is 253 and 0x10 - 0x20 wraps to 0xFFFFFFF0.
    const uint32_t expected[] = {
        static_cast<uint32_t>(WS_VISIBLE),
        static_cast<uint32_t>(PP_FONTNAMESIZE),
        static_cast<uint32_t>(CLR_BLACK),
        static_cast<uint32_t>(reinterpret_cast<uintptr_t>(WC_STATIC)),
        static_cast<uint32_t>(HWND_DESKTOP),
        0x010203u,
        (1 + 2) | 8,
        -(3) & 0xFF,
        static_cast<uint32_t>(~0),
        1 << 4,
        ID_FILE,
        static_cast<uint32_t>(SS_TEXT | DT_CENTER | WS_VISIBLE),
        static_cast<uint32_t>(0x10 - 0x20),
        ((ULONG)7) + 1,
    };
    const RawResource* r = Find(0, kRcData, 8);
    ASSERT_NE(r, nullptr);
    // Fourteen values of 4 bytes make 56. A value emitted as a 16-bit word would shorten the block
    // and shift what follows, so the size is settled before the values are read.
    ASSERT_EQ(r->size, sizeof expected);
    for (size_t i = 0; i < std::size(expected); ++i) {
        uint32_t v;
        // Copied out, not read through a cast pointer, because the block is a byte array with no
        // promise of 4-byte alignment.
        std::memcpy(&v, r->data + 4 * i, 4);  // little-endian host
        EXPECT_EQ(v, expected[i]) << "value " << i;
    }
}

TEST(Missing, EveryLoaderFailsCleanly) {
    MenuTemplate m;
    DialogTemplate d;
    Image img;
    std::string s;
    std::vector<AccelEntry> a;
    std::vector<HelpItem> h;
    std::vector<uint16_t> w;
    EXPECT_FALSE(LoadMenuTemplate(0, 999, &m));
    EXPECT_FALSE(LoadMenuTemplate(5, ID_MENU, &m));  // no module 5
    // The id does exist, but as a menu: a resource is found by type and id together. The two help
    // lookups below swap 30001 and 30002 for the same reason.
    EXPECT_FALSE(LoadDialogTemplate(0, ID_MENU, &d));
    EXPECT_FALSE(LoadImage(0, kBitmap, 102, &img));  // 102 is a pointer
    EXPECT_FALSE(LoadImage(0, kMenu, ID_MENU, &img));  // not an image type
    EXPECT_FALSE(LoadStringRes(0, 999, &s));
    EXPECT_FALSE(LoadAccelTable(0, 401, &a));
    EXPECT_FALSE(LoadHelpTable(0, 30002, &h));
    EXPECT_FALSE(LoadHelpSubTable(0, 30001, &w));
    // The menu exists, so here it is the null output pointer that makes the call fail.
    EXPECT_FALSE(LoadMenuTemplate(0, ID_MENU, nullptr));
    EXPECT_EQ(Find(0, kString, 999), nullptr);
}

// Every shorter prefix of a valid block is refused, never read past.
TEST(Damaged, TruncatedBlocksAreRefused) {
    struct Row {
        uint32_t type, id;
    } const rows[] = {{kMenu, ID_MENU},   {kDialog, ID_DLG},   {kBitmap, 2502},
                      {kAccelTable, 400}, {kHelpTable, 30001}, {kHelpSubTable, 30002}};
    // A module number of its own keeps the damaged blocks apart from module 0, whose intact
    // resources are the source of the copies.
    const HMODULE kScratch = 9;
    for (const auto& r : rows) {
        const RawResource* good = Find(0, r.type, r.id);
        ASSERT_NE(good, nullptr);
        // Runs from an empty block up to one byte short of the full size. That the last length
        // fails too means these blocks end exactly where their parsers stop, with no spare bytes.
        for (uint32_t n = 0; n < good->size; ++n) {
            SCOPED_TRACE(testing::Message() << "type " << r.type << " length " << n);
            std::vector<uint8_t> copy(good->data, good->data + n);  // exact size: ASan sees overreads
            // The entry points into copy, so copy has to stay alive until the loader below has
            // run. The id is 1 whatever the original id was, and registering the same type and id
            // again replaces the previous length.
            RawResource part{r.type, 1, copy.data(), n};
            RegisterModule(kScratch, &part, 1);
            MenuTemplate m;
            DialogTemplate d;
            Image img;
            std::vector<AccelEntry> a;
            std::vector<HelpItem> h;
            std::vector<uint16_t> w;
            // Only the loader for the row's type runs. Types not named here fall through to
            // LoadHelpSubTable, so a new type in the table needs its own branch.
            bool ok = r.type == kMenu         ? LoadMenuTemplate(kScratch, 1, &m)
                      : r.type == kDialog     ? LoadDialogTemplate(kScratch, 1, &d)
                      : r.type == kBitmap     ? LoadImage(kScratch, kBitmap, 1, &img)
                      : r.type == kAccelTable ? LoadAccelTable(kScratch, 1, &a)
                      : r.type == kHelpTable  ? LoadHelpTable(kScratch, 1, &h)
                                              : LoadHelpSubTable(kScratch, 1, &w);
            EXPECT_FALSE(ok);
        }
    }
}

// Hand-made blocks whose counts or values do not fit: refused, no crash,
// no allocation for the claimed count.
TEST(Damaged, ImpossibleCountsAndValuesAreRefused) {
    struct Row {
        const char* what;
        uint32_t type;
        // Counts are words, low byte first. The help table says 4 but holds one item of three
        // words, and the subtable says 3 but holds one pair. In the image with a pixel beyond the
        // palette there is one colour, so 0 is the only valid index and the pixel is 1.
        std::vector<uint8_t> block;
    } const rows[] = {
        {"menu claiming 65535 items", kMenu, {0, 0, 0, 0, 0xFF, 0xFF, 1, 0}},
        {"accelerator table claiming 65535 entries", kAccelTable, {0xFF, 0xFF, 0x52, 0x03, 1, 0, 2, 0, 3, 0}},
        {"help table claiming 4 items", kHelpTable, {4, 0, 1, 0, 2, 0, 3, 0}},
        {"help subtable claiming 3 items", kHelpSubTable, {2, 0, 3, 0, 1, 0, 2, 0}},
        {"image with bit count 5", kBitmap, {1, 0, 1, 0, 0, 0, 0, 0, 5, 0, 1, 0, 0, 0, 0, 0, 0}},
        {"image with 17 colours at 4 bits", kBitmap,
         [] {
             std::vector<uint8_t> b = {1, 0, 1, 0, 0, 0, 0, 0, 4, 0, 17, 0};
             // Room for all 17 palette entries of 4 bytes and the one pixel, 81 bytes with the
             // 12-byte header. The block is long enough, so it is the colour count that must get
             // it refused: 4 bits can number only 16.
             b.resize(b.size() + 17 * 4 + 1, 0);
             return b;
         }()},
        {"image pixel beyond the palette", kBitmap, {1, 0, 1, 0, 0, 0, 0, 0, 4, 0, 1, 0, 0, 0, 0, 0, 1}},
        {"image with no palette", kBitmap, {1, 0, 1, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0}},
        {"dialog claiming 65535 controls", kDialog,
         [] {
             std::vector<uint8_t> b(4, 0);  // flCreateFlags
             b.insert(b.end(), {2, 0, '#', '1'});  // class
             b.resize(b.size() + 4 + 16 + 4, 0);  // id, position, style
             b.insert(b.end(), {0, 0, 0, 0, 0, 0, 0xFF, 0xFF});  // text, presparams, ctldata, children
             return b;
         }()},
    };
    const HMODULE kScratch = 10;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        // Points straight into the row's vector, which outlives the loop, so nothing is copied
        // here.
        RawResource raw{r.type, 1, r.block.data(), static_cast<uint32_t>(r.block.size())};
        RegisterModule(kScratch, &raw, 1);
        MenuTemplate m;
        DialogTemplate d;
        Image img;
        std::vector<AccelEntry> a;
        std::vector<HelpItem> h;
        std::vector<uint16_t> w;
        bool ok = r.type == kMenu         ? LoadMenuTemplate(kScratch, 1, &m)
                  : r.type == kDialog     ? LoadDialogTemplate(kScratch, 1, &d)
                  : r.type == kBitmap     ? LoadImage(kScratch, kBitmap, 1, &img)
                  : r.type == kAccelTable ? LoadAccelTable(kScratch, 1, &a)
                  : r.type == kHelpTable  ? LoadHelpTable(kScratch, 1, &h)
                                          : LoadHelpSubTable(kScratch, 1, &w);
        EXPECT_FALSE(ok);
    }
}

// Registration works entry by entry: the second call names only string 5, and string 6 from the
// first call stays reachable.
TEST(Registry, LaterRegistrationReplacesEarlier) {
    // These bytes have no terminating zero, so the length of the text comes from the size in the
    // RawResource entry.
    static const uint8_t a[] = {'a'};
    static const uint8_t b[] = {'b', 'b'};
    const RawResource first[] = {{kString, 5, a, 1}, {kString, 6, a, 1}};
    const RawResource second[] = {{kString, 5, b, 2}};
    RegisterModule(8, first, 2);
    RegisterModule(8, second, 1);
    std::string s;
    ASSERT_TRUE(LoadStringRes(8, 5, &s));
    EXPECT_EQ(s, "bb");
    ASSERT_TRUE(LoadStringRes(8, 6, &s));
    EXPECT_EQ(s, "a");
    EXPECT_FALSE(LoadStringRes(0, 5, &s));  // other modules unaffected
}

}  // namespace
