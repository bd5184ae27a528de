// The desktop backend's pure translations: screen orientation, keys,
// hit areas of undecorated windows, and the file lists of drags.
#include <SDL2/SDL_keyboard.h>
#include <SDL2/SDL_keycode.h>
#include <SDL2/SDL_mouse.h>
#include <gtest/gtest.h>

#include <vector>

#include "backend/native/hostmap.h"
#include "pm/pmwin.h"

namespace pm::native {
namespace {

TEST(Orientation, RectanglesAndPointsFlipBothWays) {
    struct Case {
        int y, cy, cyScreen, hostY;
    } cases[] = {
        {0, 768, 768, 0},  // the whole screen
        {200, 150, 768, 418},  // a window in the middle
        {0, 10, 768, 758},  // at the bottom edge
        {700, 100, 768, -32},  // reaching above the top of the screen
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FlipRectY(c.y, c.cy, c.cyScreen), c.hostY) << c.y << "," << c.cy;
        EXPECT_EQ(FlipRectY(c.hostY, c.cy, c.cyScreen), c.y) << "back " << c.y;
    }
    EXPECT_EQ(FlipPointY(0, 768), 767);
    EXPECT_EQ(FlipPointY(767, 768), 0);
}

TEST(Keys, VirtualAndCharacterKeys) {
    struct Case {
        int32_t sdl;
        uint16_t mod;
        bool raltIsAltGr;
        unsigned vk;
        char32_t ch;
        bool shift, ctrl, alt;
    } cases[] = {
        {SDLK_F1, 0, false, VK_F1, 0, false, false, false},
        {SDLK_F12, KMOD_LSHIFT, false, VK_F12, 0, true, false, false},
        {SDLK_RETURN, 0, false, VK_NEWLINE, '\r', false, false, false},
        {SDLK_KP_ENTER, 0, false, VK_ENTER, '\r', false, false, false},
        {SDLK_ESCAPE, 0, false, VK_ESC, 0, false, false, false},
        {SDLK_TAB, KMOD_RSHIFT, false, VK_TAB, 0, true, false, false},
        {SDLK_BACKSPACE, 0, false, VK_BACKSPACE, 0, false, false, false},
        {SDLK_DELETE, KMOD_LCTRL, false, VK_DELETE, 0, false, true, false},
        {SDLK_INSERT, 0, false, VK_INSERT, 0, false, false, false},
        {SDLK_PAGEDOWN, 0, false, VK_PAGEDOWN, 0, false, false, false},
        {SDLK_HOME, 0, false, VK_HOME, 0, false, false, false},
        {SDLK_SPACE, 0, false, VK_SPACE, ' ', false, false, false},
        {SDLK_LSHIFT, KMOD_LSHIFT, false, VK_SHIFT, 0, true, false, false},
        {SDLK_RCTRL, KMOD_RCTRL, false, VK_CTRL, 0, false, true, false},
        {SDLK_LALT, KMOD_LALT, false, VK_ALT, 0, false, false, true},
        // Right Alt is Alt on a layout without a third level, AltGr on one with it.
        {SDLK_RALT, KMOD_RALT, false, VK_ALT, 0, false, false, true},
        {SDLK_RALT, KMOD_RALT, true, VK_ALTGRAF, 0, false, false, false},
        {SDLK_MODE, KMOD_MODE, false, VK_ALTGRAF, 0, false, false, false},
        // Character keys carry the layout's unshifted character.
        {'a', 0, false, 0, 'a', false, false, false},
        {'a', KMOD_LSHIFT, false, 0, 'a', true, false, false},
        {'s', KMOD_LALT, true, 0, 's', false, false, true},
        {'c', KMOD_LCTRL, false, 0, 'c', false, true, false},
        {0xE4, 0, true, 0, 0xE4, false, false, false},  // the German layout's ä key
        // AltGr+q is '@': neither an Alt nor a Ctrl chord.
        {'q', KMOD_RALT, true, 0, 'q', false, false, false},
        {'q', KMOD_RALT, false, 0, 'q', false, false, true},
        // The keypad follows Num Lock.
        {SDLK_KP_7, KMOD_NUM, false, 0, '7', false, false, false},
        {SDLK_KP_7, 0, false, VK_HOME, 0, false, false, false},
        {SDLK_KP_PERIOD, 0, false, VK_DELETE, 0, false, false, false},
        {SDLK_KP_PLUS, 0, false, 0, '+', false, false, false},
        // Shift without Num Lock selects with the cursor block's keys; with
        // Num Lock it gives them back (the desktop's keypad then sends the
        // cursor key, Shift taken by it): the cursor moves.
        {SDLK_KP_1, KMOD_LSHIFT, false, VK_END, 0, true, false, false},
        {SDLK_KP_4, KMOD_NUM | KMOD_LSHIFT, false, VK_LEFT, 0, false, false, false},
        {SDLK_KP_0, KMOD_NUM | KMOD_RSHIFT, false, VK_INSERT, 0, false, false, false},
        {SDLK_KP_PERIOD, KMOD_NUM | KMOD_LSHIFT, false, VK_DELETE, 0, false, false, false},
        {SDLK_KP_MINUS, KMOD_NUM | KMOD_LSHIFT, false, 0, '-', true, false, false},
    };
    int line = 0;
    for (const Case& c : cases) {
        ++line;
        KeyInfo k;
        ASSERT_TRUE(TranslateKey(c.sdl, c.mod, c.raltIsAltGr, &k)) << "case " << line;
        EXPECT_EQ(k.vk, c.vk) << "case " << line;
        EXPECT_EQ(k.ch, c.ch) << "case " << line;
        EXPECT_EQ(k.shift, c.shift) << "case " << line;
        EXPECT_EQ(k.ctrl, c.ctrl) << "case " << line;
        EXPECT_EQ(k.alt, c.alt) << "case " << line;
    }
}

TEST(Keys, UnknownKeysAreRefusedAndLeaveTheResult) {
    for (int32_t sdl : {int32_t(SDLK_AUDIONEXT), int32_t(SDLK_VOLUMEUP), int32_t(SDLK_KP_5), int32_t(0x1F), 0}) {
        KeyInfo k;
        k.vk = 99;
        EXPECT_FALSE(TranslateKey(sdl, 0, false, &k)) << sdl;
        EXPECT_EQ(k.vk, 99u) << sdl;
    }
}

TEST(Keys, TextOnlyWithoutCommandChords) {
    struct Case {
        uint16_t mod;
        bool raltIsAltGr;
        bool text;
    } cases[] = {
        {0, false, true},
        {KMOD_LSHIFT, false, true},
        {KMOD_CAPS | KMOD_NUM, false, true},
        {KMOD_LCTRL, false, false},
        {KMOD_LALT, false, false},
        {KMOD_RALT, false, false},
        {KMOD_RALT, true, true},
        {KMOD_RALT | KMOD_LSHIFT, true, true},
        {KMOD_MODE, false, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ModifiersGiveText(c.mod, c.raltIsAltGr), c.text) << c.mod << " " << c.raltIsAltGr;
}

TEST(Pointers, SystemPointersHaveHostCursors) {
    struct Case {
        int sptr;
        int cursor;
    } cases[] = {
        {SPTR_ARROW, SDL_SYSTEM_CURSOR_ARROW},       {SPTR_TEXT, SDL_SYSTEM_CURSOR_IBEAM},
        {SPTR_WAIT, SDL_SYSTEM_CURSOR_WAIT},         {SPTR_SIZENWSE, SDL_SYSTEM_CURSOR_SIZENWSE},
        {SPTR_SIZENESW, SDL_SYSTEM_CURSOR_SIZENESW}, {SPTR_SIZEWE, SDL_SYSTEM_CURSOR_SIZEWE},
        {SPTR_SIZENS, SDL_SYSTEM_CURSOR_SIZENS},     {SPTR_MOVE, SDL_SYSTEM_CURSOR_SIZEALL},
        {SPTR_ILLEGAL, SDL_SYSTEM_CURSOR_NO},        {9999, SDL_SYSTEM_CURSOR_ARROW},
    };
    for (const Case& c : cases) EXPECT_EQ(SystemCursorFor(c.sptr), c.cursor) << c.sptr;
}

// Runs of presses of one button, by the display's times (500 ms and 32
// pixels as SDL counts by default): each press's count in the run.
TEST(Clicks, PressesCountOnWithinTheTimeAndTheRadius) {
    struct Press {
        unsigned long time;
        int x, y;
    };
    struct Case {
        const char* what;
        std::vector<Press> presses;
        std::vector<int> counts;
    } cases[] = {
        {"one press", {{1000, 10, 10}}, {1}},
        {"a double click", {{1000, 10, 10}, {1300, 12, 9}}, {1, 2}},
        {"three in a row", {{1000, 10, 10}, {1200, 10, 10}, {1400, 10, 10}}, {1, 2, 3}},
        {"at the double-click time still counts", {{1000, 10, 10}, {1500, 10, 10}}, {1, 2}},
        {"after it starts again", {{1000, 10, 10}, {1501, 10, 10}}, {1, 1}},
        {"at the radius still counts", {{1000, 10, 10}, {1100, 42, 42}}, {1, 2}},
        {"beyond it sideways", {{1000, 10, 10}, {1100, 43, 10}}, {1, 1}},
        {"beyond it up", {{1000, 10, 10}, {1100, 10, -23}}, {1, 1}},
        {"across the wrap of the display's clock", {{0xFFFFFF00ul, 5, 5}, {0x40ul, 5, 5}}, {1, 2}},
        {"a late run: far apart in time, read at once", {{1000, 10, 10}, {2000, 10, 10}, {2100, 10, 10}}, {1, 1, 2}},
    };
    for (const Case& c : cases) {
        ClickRun run;
        std::vector<int> counts;
        for (const Press& p : c.presses) counts.push_back(NextClick(&run, p.time, p.x, p.y, 500, 32));
        EXPECT_EQ(counts, c.counts) << c.what;
    }
}

TEST(HitAreas, TitleAndSizingBorder) {
    // A window of 300 x 200 with a 4-pixel border and a title bar of 20
    // pixels just inside the top border (given bottom-up: y = 200-4-20).
    HitAreas a{4, 176, 292, 20, 4};
    struct Case {
        int x, y;  // host orientation, y from the top
        Hit hit;
    } cases[] = {
        {150, 100, Hit::Normal},
        {150, 10, Hit::Drag},
        {150, 23, Hit::Drag},
        {150, 24, Hit::Normal},
        {0, 100, Hit::Left},
        {299, 100, Hit::Right},
        {150, 0, Hit::Top},
        {150, 199, Hit::Bottom},
        {0, 0, Hit::TopLeft},
        {299, 0, Hit::TopRight},
        {0, 199, Hit::BottomLeft},
        {299, 199, Hit::BottomRight},
        // A corner reaches along its edges further than the border is thick.
        {kCornerLength - 1, 0, Hit::TopLeft},
        {kCornerLength, 0, Hit::Top},
        {299, kCornerLength - 1, Hit::TopRight},
        {299, kCornerLength, Hit::Right},
        {-1, 100, Hit::Normal},
        {300, 100, Hit::Normal},
    };
    for (const Case& c : cases) EXPECT_EQ(ClassifyHit(a, 300, 200, c.x, c.y), c.hit) << c.x << "," << c.y;
}

TEST(HitAreas, NoBorderAndNoTitleMeansNormalEverywhere) {
    HitAreas none;
    for (int x : {0, 5, 299})
        for (int y : {0, 5, 199}) EXPECT_EQ(ClassifyHit(none, 300, 200, x, y), Hit::Normal) << x << "," << y;
}

TEST(UriList, LocalFilesInTheirOrder) {
    using Files = std::vector<std::string>;
    struct Case {
        const char* list;
        Files files;
    } cases[] = {
        {"file:///home/anna/brief.txt\r\n", {"/home/anna/brief.txt"}},
        {"file:///home/anna/brief.txt", {"/home/anna/brief.txt"}},
        {"file:///tmp/a%20b%C3%A4.txt\r\nfile:///tmp/second\r\n", {"/tmp/a b\xC3\xA4.txt", "/tmp/second"}},
        {"file:///tmp/100%25%20sicher.txt\r\n", {"/tmp/100% sicher.txt"}},
        {"file:///tmp/folder/\r\n", {"/tmp/folder/"}},
        {"# a comment\r\nfile:///tmp/x\r\n", {"/tmp/x"}},
        {"http://example.org/x\r\nfile:///tmp/y\r\n", {"/tmp/y"}},
        {"http://example.org/x\r\n", {}},
        {"file://localhost/tmp/z\n", {"/tmp/z"}},
        {"file://thishost/tmp/own\n", {"/tmp/own"}},
        {"file://otherhost/tmp/far\nfile:///tmp/near\n", {"/tmp/near"}},
        {"FILE:///tmp/upper\n", {"/tmp/upper"}},
        {"file:///tmp/bad%zzescape%4\n", {"/tmp/bad%zzescape%4"}},
        {"file:///tmp/nul%00byte\nfile:///tmp/after\n", {"/tmp/after"}},
        {"", {}},
        {"file://", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(LocalFilesOfUriList(c.list, "thishost"), c.files) << c.list;
}

// Text another program offers as UTF-8 reaches the PM layer as valid
// UTF-8: its valid characters as they are, every other byte as the
// character it stands for in the single-byte code pages such texts come
// in (a Latin-1 or Windows file copied by a tool that labels any bytes as
// UTF-8).
TEST(ForeignText, OfferedAsUtf8ItIsValidUtf8) {
    struct Case {
        const char* offered;
        const char* utf8;
    } cases[] = {
        {"Gr\xC3\xBC\xC3\x9F"
         "e \xE2\x82\xAC \xF0\x9F\x98\x80",
         "Gr\xC3\xBC\xC3\x9F"
         "e \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"Stra\xDF"
         "e \xE4\xF6\xFC",
         "Stra\xC3\x9F"
         "e \xC3\xA4\xC3\xB6\xC3\xBC"},
        // Windows quotes, dash and euro sign; the five bytes it leaves
        // undefined stay the control characters of Latin-1.
        {"\x84Zitat\x93 \x96 \x80 \x81", "\xE2\x80\x9EZitat\xE2\x80\x9C \xE2\x80\x93 \xE2\x82\xAC \xC2\x81"},
        // Valid and stray bytes mixed: each keeps its own meaning.
        {"\xC3\xBC \xFC", "\xC3\xBC \xC3\xBC"},
        // A sequence cut off at the end, an overlong form, a surrogate and
        // a value past U+10FFFF are no characters.
        {"ab\xC3", "ab\xC3\x83"},
        {"\xC0\xAF", "\xC3\x80\xC2\xAF"},
        {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},
        {"\xF4\x90\x80\x80", "\xC3\xB4\xC2\x90\xE2\x82\xAC\xE2\x82\xAC"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Utf8OfForeignText(c.offered), c.utf8) << c.offered;
    // Zero bytes and line ends pass as they are.
    EXPECT_EQ(Utf8OfForeignText(std::string("a\0\xE4\r\n", 5)), std::string("a\0\xC3\xA4\r\n", 6));
}

}  // namespace
}  // namespace pm::native
