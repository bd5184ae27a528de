// Pure translations between the desktop's terms and the PM layer's: screen
// orientation, SDL keys to PM virtual keys, hit-test areas, and the
// text/uri-list of file drags. No display is needed for any of them, so
// they are tested on their own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>
#include <string_view>

namespace pm::native {

// ---- Screen orientation ---------------------------------------------
// The host counts y from the top edge of the screen, the PM layer from the
// bottom. A rectangle's lower-left corner (PM) and upper-left corner (host)
// map into each other for a screen of height cyScreen; the same formula
// works both ways.
inline int FlipRectY(int y, int cy, int cyScreen) { return cyScreen - (y + cy); }
// A single pixel row.
inline int FlipPointY(int y, int cyScreen) { return cyScreen - 1 - y; }

// ---- Keys ------------------------------------------------------------
// Result of translating one SDL key: a PM virtual key (VK_*) or 0, the
// key's unshifted character (0 for a virtual key that has none), and the
// modifier state as the PM layer sees it.
struct KeyInfo {
    unsigned vk = 0;
    char32_t ch = 0;
    bool shift = false, ctrl = false, alt = false;
    bool altGr = false;  // AltGr held: a third-level character, not an Alt chord
};

// Translates an SDL keycode (SDL_Keycode) and modifier mask (SDL_Keymod).
// raltIsAltGr: the layout's right Alt key is AltGr (the third-level
// shift of German and most European layouts; SDL names it right Alt).
// Returns false for keys the PM layer does not know (multimedia keys …).
bool TranslateKey(int32_t sdlKey, uint16_t sdlMod, bool raltIsAltGr, KeyInfo* out);

// True when SDL's text event for a key with these modifiers is typed text:
// Ctrl and Alt chords are commands (the Key event carries them), while
// AltGr gives characters (@, {, €).
bool ModifiersGiveText(uint16_t sdlMod, bool raltIsAltGr);

// ---- Pointers --------------------------------------------------------
// The SDL system cursor (SDL_SystemCursor) that shows a PM system pointer
// (SPTR_*); unknown ids show the arrow.
int SystemCursorFor(int sptr);

// ---- Clicks ----------------------------------------------------------
// The presses of one mouse button in a row: a press within the
// double-click time of the one before and within the radius of it (either
// way, in pixels) counts on, any other starts again at 1. Times are the
// display's own (milliseconds, wrapping), so presses that a program reads
// late still count as they were made.
struct ClickRun {
    bool any = false;
    unsigned long time = 0;
    int x = 0, y = 0;
    int count = 0;
};
int NextClick(ClickRun* run, unsigned long time, int x, int y, unsigned long doubleClickMs, int radius);

// ---- Hit areas -------------------------------------------------------
// Where the window manager may move or size a window, in window
// coordinates with the PM orientation, as the frame reports them.
struct HitAreas {
    int titleX = 0, titleY = 0, titleCx = 0, titleCy = 0;
    int border = 0;
};

enum class Hit { Normal, Drag, Left, Right, Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight };

// Classifies point (x, y) of a window cx by cy; the point has the host's
// orientation (y from the top), as the hit-test callback receives it.
// Corners reach kCornerLength pixels along each edge, so a thin border is
// still easy to catch at its corner; as far as the frame's own sizing
// corners (a title bar's height), so the sizing pointer it shows there is
// the way the window manager sizes.
constexpr int kCornerLength = 20;
Hit ClassifyHit(const HitAreas& areas, int cx, int cy, int x, int y);

// ---- File drags ------------------------------------------------------
// The local files of a text/uri-list in their order ("file:///home/a%20b.txt"
// → "/home/a b.txt"); comments, other schemes, other hosts and names with a
// NUL byte are skipped. Empty when the list names no local file.
std::vector<std::string> LocalFilesOfUriList(std::string_view list, std::string_view localHost);

// ---- Texts of other programs ----------------------------------------
// A text another program offers as UTF-8, made valid UTF-8: its valid
// characters are kept, and every byte that is part of none is read as the
// character it stands for in Windows-1252 (Latin-1 with printable
// characters for 0x80 to 0x9F), the code page that texts labelled wrongly
// mostly come in. The PM layer counts a text with a stray byte as a code
// page 850 text, so one such byte would change how the whole text is read.
std::string Utf8OfForeignText(std::string text);

}  // namespace pm::native
