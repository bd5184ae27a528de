// Private state of the graphics: the presentation-space record, the pixel
// primitives every drawing call ends in, and the font instances. Only the
// files of platform/gpi include this header.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gpi.h"

namespace pm::gpi {

struct FontInstance;  // a face at one pixel size with its glyph cache (font.cpp)

// One logical font as a presentation space holds it: the instance it draws
// with and the names and size the caller asked for (FONTMETRICS reports
// these back).
struct LogFont {
    FontInstance* inst = nullptr;
    std::string family;  // "Helv", as the caller named the family
    std::string face;  // "Helv Bold", family plus style words
    int pointSize = 0;  // nominal size in whole points
    bool underscore = false;
    bool strikeout = false;
};

struct PresSpace {
    HWND hwnd = 0;
    Surface* surf = nullptr;
    DeviceSink* sink = nullptr;  // a device drawn to instead of pixels (a printer); surf is then null
    POINTL origin{0, 0};  // window origin in the surface
    std::vector<RECTL> clip;  // visible parts, surface coordinates, disjoint
    // Attributes.
    LONG color = CLR_DEFAULT;
    LONG backColor = CLR_DEFAULT;
    LONG mix = FM_OVERPAINT;
    LONG backMix = BM_LEAVEALONE;
    LONG lineType = LINETYPE_SOLID;
    unsigned linePhase = 0;  // position within the dash pattern of a polyline
    bool rgbMode = false;
    std::map<LONG, uint32_t> colorTable;  // indexes redefined by GpiCreateLogColorTable
    POINTL pos{0, 0};
    // Fonts: lcid 0 is the default font; others were created by GpiCreateLogFont.
    LONG lcid = 0;
    LogFont defaultFont;
    std::map<LONG, LogFont> logFonts;
    SIZEF charBox{0, 0};
    USHORT codePage = 850;  // how GpiCharStringAt and GpiQueryTextBox read their bytes (850 or 1208)
    // Bounding box of what was drawn, in surface coordinates (empty: nothing).
    RECTL damage{0, 0, 0, 0};
};

// The record of a valid handle, or nullptr.
PresSpace* Lookup(HPS hps);

// RGB of a colour as this presentation space understands it: an index
// through its colour table, or in RGB mode a plain 0xRRGGBB value.
// `background` chooses what CLR_DEFAULT and CLR_BACKGROUND mean.
uint32_t ResolveColor(const PresSpace& ps, LONG lColor, bool background = false);
// True when lColor names something this presentation space can draw with.
bool IsValidColor(const PresSpace& ps, LONG lColor);

// ---- Pixel primitives (window coordinates, right/top exclusive) -----
// Coordinates are held within ±kCoordLimit before any arithmetic, so that
// nothing a caller passes can overflow; no surface comes near that size.
constexpr LONG kCoordLimit = 1 << 24;
inline LONG ClampCoord(int64_t v) { return LONG(v < -kCoordLimit ? -kCoordLimit : v > kCoordLimit ? kCoordLimit : v); }
inline RECTL ClampRect(const RECTL& r) {
    return RECTL{ClampCoord(r.xLeft), ClampCoord(r.yBottom), ClampCoord(r.xRight), ClampCoord(r.yTop)};
}
inline POINTL ClampPoint(const POINTL& p) { return POINTL{ClampCoord(p.x), ClampCoord(p.y)}; }
// A window rectangle in surface coordinates (clamped first).
RECTL ToSurface(const PresSpace& ps, const RECTL& rclWindow);
// Bounding box of the visible area in window coordinates; false if nothing
// is visible.
bool VisibleBox(const PresSpace& ps, RECTL* prclWindow);
enum class Mix { Overpaint, Xor, Or, Invert, LeaveAlone };
Mix MixOf(LONG fm);
// Fills the rectangle through the clip list.
void FillRectPx(PresSpace& ps, RECTL rcl, uint32_t rgb, Mix mix = Mix::Overpaint);
// One pixel through the clip list.
void SetPx(PresSpace& ps, int x, int y, uint32_t rgb, Mix mix = Mix::Overpaint);
// A border of widths cx (left, right) and cy (top, bottom) along the
// inside of r, each edge in its own colour; where a top or bottom edge
// meets a side edge of another colour the corner is split on the diagonal.
void DrawEdgesPx(PresSpace& ps, const RECTL& r, long cx, long cy, uint32_t cTop, uint32_t cLeft, uint32_t cBottom,
                 uint32_t cRight, Mix mix = Mix::Overpaint);
// Whether a window pixel is visible (inside the clip list).
bool Visible(const PresSpace& ps, int x, int y);
// Notes a drawn rectangle (window or surface coordinates) in the damage box;
// callers note only what the clip let through.
void NoteDamage(PresSpace& ps, const RECTL& rclWindow);
void NoteDamageSurface(PresSpace& ps, const RECTL& rclSurface);

// ---- Fonts (font.cpp) -----------------------------------------------
struct Glyph {
    int left = 0, top = 0;  // bitmap offset from the pen (top: above the baseline)
    int width = 0, rows = 0;
    int advance = 0;  // pixels
    std::vector<uint8_t> bits;  // width*rows, ink coverage 0..255 (crisp: 0 or 255), top row first
};
const Glyph& GlyphFor(FontInstance* inst, char32_t cp);
// The instance that draws character cp: inst itself, or its fallback where
// inst's face lacks the character (control characters are inst's).
const FontInstance* FaceFor(FontInstance* inst, char32_t cp);
// The font file of an instance, the face's index in it and its pixel size.
const char* FontFileOf(const FontInstance* inst, int* faceIndex, int* px);
// Metrics of an instance in pixels.
TextMetrics InstanceMetrics(const FontInstance* inst);
bool InstanceIsFixed(const FontInstance* inst);
int InstanceWeight(const FontInstance* inst);  // 1..9 weight class
int InstanceUnderlinePos(const FontInstance* inst);  // pixels below the baseline, at least 1
// The font the presentation space draws with now.
const LogFont& CurrentFont(PresSpace& ps);
// Fills a FONTMETRICS for a logical font.
void FillMetrics(const LogFont& lf, FONTMETRICS* pfm);
// Builds a logical font from a family or face name ("Helv", "Helv Bold"),
// style flags and a size in pixels. Never fails: unknown names fall back to
// the default family.
LogFont MakeLogFont(const std::string& faceName, USHORT fsSelection, int pixelSize, int pointSize);
// Pixel size for a point size at 96 dpi.
int PixelsForPoints(int points);
// Parses "8.Helv" into 8 and "Helv"; false if the form is wrong.
bool ParseNameSize(const char* psz, int* points, std::string* face);

// ---- Text (text.cpp) ------------------------------------------------
// Draws Unicode text with its baseline starting at (x, y) in window
// coordinates; returns the advance in pixels. Background, when bg is set,
// fills the text's cell box first. underline draws a line below the glyphs
// of the characters whose flag is set (nullptr: none). halftone draws only
// every other pixel.
struct TextStyle {
    uint32_t fg = 0;
    Mix mix = Mix::Overpaint;
    bool fillBg = false;
    uint32_t bg = 0xFFFFFF;
    bool halftone = false;
    bool underscore = false;
    bool strikeout = false;
};
int DrawRun(PresSpace& ps, const LogFont& lf, int x, int y, const char32_t* pch, int cch, const TextStyle& st,
            const std::vector<bool>* underline = nullptr);
int RunWidth(const LogFont& lf, const char32_t* pch, int cch);
std::u32string FromCp850(const char* pch, int cch);
// The characters of a string in the presentation space's code page: code
// page 850, or UTF-8 (1208), where a byte that starts no valid sequence is
// read as its code page 850 glyph.
std::u32string DecodeText(const PresSpace& ps, const char* pch, int cch);

}  // namespace pm::gpi
