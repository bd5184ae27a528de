// What the graphics offer the window core and the controls beyond the
// public interface. Implemented in platform/gpi.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pm/pmgpi.h"
#include "pm/pmwin.h"
#include "surface.h"

namespace pm::gpi {

// ---- Devices other than the screen ----------------------------------
// A presentation space made by CreateDevicePS hands what it draws to a sink
// instead of writing pixels: the printer device renders it as vector
// graphics. Coordinates are the device's, origin bottom left, right and top
// exclusive; colours 0xRRGGBB.
struct DeviceSink {
    virtual ~DeviceSink() = default;
    virtual void FillRect(const RECTL& rcl, uint32_t rgb) = 0;
    // A one-unit wide line from a to b, both ends included.
    virtual void Line(POINTL a, POINTL b, uint32_t rgb) = 0;
    // Characters drawn with their baseline at y, each at its own x, with
    // the font file and face index that draw it at a size of px units.
    // Control characters arrive as the symbols the screen shows for them.
    struct Glyph {
        char32_t cp;
        const char* file;
        int faceIndex;
        int px;
        int x;
    };
    virtual void Text(const Glyph* glyphs, int count, int y, uint32_t rgb) = 0;
};
// A presentation space of cx by cy device units drawing to `sink` (which
// outlives it). Fonts are sized in device units (GpiSetCharBox).
HPS CreateDevicePS(DeviceSink* sink, LONG cx, LONG cy);
// The sink of a device presentation space, or nullptr.
DeviceSink* SinkOfPS(HPS hps);

// ---- Presentation spaces for the core -------------------------------
// A presentation space drawing into `surf` with PM coordinates of the window
// whose lower left corner is `origin` in the surface, clipped to `clip`
// (rectangles in surface coordinates; empty = nothing visible). `hwnd` is
// the window texts are noted for (0 for none).
HPS CreatePS(HWND hwnd, Surface* surf, POINTL origin, const std::vector<RECTL>& clip);
void DestroyPS(HPS hps);
bool IsPS(HPS hps);
HWND WindowOfPS(HPS hps);
// Bounding box (surface coordinates) of everything drawn through hps since
// it was created or last reset; false when nothing was drawn. The core
// presents this rectangle at WinEndPaint/WinReleasePS.
bool DamageOfPS(HPS hps, RECTL* prclSurface);
void ResetDamageOfPS(HPS hps);

// ---- Colours --------------------------------------------------------
// RGB (0x00RRGGBB) of a colour index (CLR_*, SYSCLR_*) or, when fRgb, of
// an RGB value as given.
uint32_t ColorToRgb(LONG lColor, bool fRgb = false);

// ---- Fonts for the controls -----------------------------------------
// Text drawn from now on is smoothed (grayscale coverage blended with what
// lies below) or crisp (every pixel ink or not). Glyph shapes and advances
// are the same either way, so a layout never changes with it.
void SetSmoothText(bool smooth);
bool SmoothText();
#ifdef PM_TEST_SEAMS
// Fonts asked for from now on are made anew, each file opened again as
// though no font had been used yet; those made before stay valid.
void ForgetFontInstances();
#endif
// Selects the font named "8.Helv" style (point size, dot, face) into hps.
bool SelectFontByName(HPS hps, const char* pszNameSize);
// Selects the window's PP_FONTNAMESIZE (inherited through the owner chain)
// or the system default font.
void SelectWindowFont(HPS hps, HWND hwnd);
// Colour of a presentation parameter of the window (PP_xxx and its INDEX
// form, inherited), or `dflt` when none is set.
uint32_t WindowColor(HWND hwnd, ULONG ppRgb, ULONG ppIndex, uint32_t dflt);
// Metrics of the font now selected in hps.
struct TextMetrics {
    int ascent, descent, height, avgWidth, maxWidth;
};
TextMetrics Metrics(HPS hps);
// Width in pixels of a code page 850 text in the selected font.
int TextWidth(HPS hps, const char* pch, int cch);
// The same for UTF-32 text (the editing control draws Unicode).
int TextWidthU(HPS hps, const char32_t* pch, int cch);
void DrawTextU(HPS hps, int x, int yBaseline, const char32_t* pch, int cch, uint32_t rgb);
// The pixel column for a one-pixel text caret at the boundary xBoundary
// between the characters `before` and `after` (0 for none) drawn in the
// selected font: the boundary itself when it lies between their ink, else
// the nearest column of the gap between them, so that the caret never
// covers the letter before it.
int CaretColumn(HPS hps, char32_t before, char32_t after, int xBoundary);
// The system's default font name ("10.System Proportional" style) and the
// default monospaced one.
const char* DefaultFontName();
const char* MonoFontName();

// Bitmaps for resources: an ARGB image registered as an HBITMAP.
HBITMAP CreateBitmapFromImage(int cx, int cy, const std::vector<uint32_t>& argb);
bool DrawImage(HPS hps, HBITMAP hbm, int x, int y, int cx, int cy);
// Pointers and icons: the core registers the image of each pointer it
// loads (ARGB, top row first) so that WinDrawPointer can draw it, and
// forgets it when the pointer is destroyed.
void RegisterPointerImage(HPOINTER hptr, int cx, int cy, const std::vector<uint32_t>& argb);
void ForgetPointerImage(HPOINTER hptr);

// WinDrawText with RGB colours (0xRRGGBB), whatever the colour mode of hps;
// same flags, same result.
LONG DrawTextRgb(HPS hps, LONG cchText, const char* pchText, RECTL* prcl, uint32_t rgbFore, uint32_t rgbBack,
                 ULONG flCmd);
// Fills a rectangle with an RGB colour, clipped like every drawing.
void FillRgb(HPS hps, const RECTL& rcl, uint32_t rgb);
// Inverts a rectangle (selection, caret).
void InvertRect(HPS hps, const RECTL& rcl);

}  // namespace pm::gpi
