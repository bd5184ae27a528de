// The look of the desktop: one module of paint routines that the controls
// and the frame call with a presentation space, a rectangle (window
// coordinates, right and top exclusive) and state flags. The controls decide
// the state; these routines only draw it, in the pale grey 3D scheme of the
// system colours. Implemented in platform/gpi/look.cpp.
#pragma once

#include <cstdint>

#include "pm/pmgpi.h"
#include "pm/pmwin.h"

namespace pm::look {

// ---- State flags (combine with |) -------------------------------------
constexpr unsigned kPressed = 0x0001;  // button held down, arrow pressed
constexpr unsigned kDefault = 0x0002;  // the default push button (dark outline)
constexpr unsigned kDisabled = 0x0004;  // halftoned text, grey marks
constexpr unsigned kChecked = 0x0008;  // check box checked, radio button selected
constexpr unsigned kIndeterminate = 0x0010;  // three-state check box in its third state
constexpr unsigned kFocus = 0x0020;  // draws the dotted focus rectangle too
constexpr unsigned kActive = 0x0040;  // active title bar or frame
constexpr unsigned kHilite = 0x0080;  // highlighted (menu item, selected page area)

// ---- Colours of the scheme (RGB), from the system colours ----------------
uint32_t FaceColor();  // SYSCLR_BUTTONMIDDLE, pale grey
uint32_t LightColor();  // SYSCLR_BUTTONLIGHT, white
uint32_t DarkColor();  // SYSCLR_BUTTONDARK, dark grey
uint32_t TextColor();  // SYSCLR_WINDOWTEXT, black
uint32_t DisabledColor();  // SYSCLR_MENUDISABLEDTEXT, dark grey

// ---- Sizes --------------------------------------------------------------
constexpr int kCheckBoxSize = 13;  // side of a check box or radio button in pixels
constexpr int kMenuMarkWidth = 12;  // room left of a menu text for its check mark
constexpr int kSubmenuArrowWidth = 10;

// ---- Edges ----------------------------------------------------------------
// A raised edge: light top and left, dark bottom and right, cx pixels wide
// on the sides and cy high at top and bottom, along the inside of rcl.
void RaisedEdge(HPS hps, const RECTL& rcl, int cx = 2, int cy = 2);
// A sunken edge: dark top and left, light bottom and right.
void SunkenEdge(HPS hps, const RECTL& rcl, int cx = 2, int cy = 2);
// The classic 2-tone sunken well of entry fields and list boxes: an outer
// dark-grey/white ring and an inner black/pale-grey ring (2 pixels).
void SunkenWell(HPS hps, const RECTL& rcl);
// A one-pixel outline in an RGB colour.
void Outline(HPS hps, const RECTL& rcl, uint32_t rgb);
// The rectangle inside an edge of widths cx, cy.
RECTL Inside(const RECTL& rcl, int cx, int cy);

// ---- Buttons --------------------------------------------------------------
// A push button face with its text centred (code page 850, "~" marks the
// mnemonic): kPressed sinks it and moves the text one pixel down and right,
// kDefault adds the dark outline, kFocus adds the focus rectangle; a
// disabled button (kDisabled) draws its text whole in rgbText, which the
// control sets to the disabled text colour. Uses the font selected in hps. rgbText/rgbFace are
// the colours (presentation parameters decide them in the control).
void PushButton(HPS hps, const RECTL& rcl, const char* pszText, unsigned fl, uint32_t rgbText = 0x000000,
                uint32_t rgbFace = 0xCCCCCC);
// The box of a check box (kCheckBoxSize square at rclBox's lower left):
// white well, check mark when kChecked, grey fill when kIndeterminate.
void CheckBox(HPS hps, const RECTL& rclBox, unsigned fl);
// The circle of a radio button, with its dot when kChecked.
void RadioButton(HPS hps, const RECTL& rclBox, unsigned fl);
// The dotted focus rectangle, drawn by inverting every other pixel of the
// outline, so that drawing it twice takes it away again.
void FocusRect(HPS hps, const RECTL& rcl);

// ---- Frame ----------------------------------------------------------------
// A title bar with its text centred: kActive dark blue with white text,
// inactive pale grey with black text.
void TitleBar(HPS hps, const RECTL& rcl, const char* pszText, unsigned fl);
// The system-menu button: a raised square with a bar.
void SysMenuButton(HPS hps, const RECTL& rcl, unsigned fl);
enum class FrameButton { Minimize, Maximize, Restore, Hide, Close };
// Minimise, maximise, restore, hide and close buttons of the title bar.
void FrameCtlButton(HPS hps, const RECTL& rcl, FrameButton kind, unsigned fl);
// A sizing border of widths cx, cy along the inside of the frame rectangle.
void SizingBorder(HPS hps, const RECTL& rclFrame, int cx, int cy, unsigned fl);
// A dialog border (FS_DLGBORDER) of widths cx, cy.
void DialogBorder(HPS hps, const RECTL& rclFrame, int cx, int cy, unsigned fl);
// A one-pixel border (FS_BORDER) in the frame colour.
void ThinBorder(HPS hps, const RECTL& rclFrame);

// ---- Scroll bars ----------------------------------------------------------
enum class Arrow { Up, Down, Left, Right };
// An arrow button: raised (sunken when kPressed), a black triangle (grey
// when kDisabled).
void ScrollArrow(HPS hps, const RECTL& rcl, Arrow dir, unsigned fl);
// The thumb: a raised face.
void ScrollThumb(HPS hps, const RECTL& rcl, unsigned fl);
// The page area between arrows and thumb; kHilite while it is held.
void ScrollTrack(HPS hps, const RECTL& rcl, unsigned fl);
// A filled triangle pointing in `dir`, centred in rcl.
void ArrowGlyph(HPS hps, const RECTL& rcl, Arrow dir, uint32_t rgb);

// ---- Menus ----------------------------------------------------------------
// The check mark of a checked menu item, centred in rcl.
void MenuCheckMark(HPS hps, const RECTL& rcl, uint32_t rgb);
// The arrow of an item with a submenu, centred in rcl.
void SubmenuArrow(HPS hps, const RECTL& rcl, uint32_t rgb);
// A separator: a dark line over a light one, centred across rcl
// (vertical for a separator between items of a menu bar).
void Separator(HPS hps, const RECTL& rcl, bool fVertical = false);

}  // namespace pm::look
