// The look of the desktop: paint routines for edges, buttons, check boxes,
// radio buttons, title bars and frame buttons, scroll bar parts, menu marks
// and borders. Controls decide the state and call these; all colours come
// from the system colour scheme.
#include "look.h"

#include <algorithm>
#include <cstring>

#include "gpi/gpi_impl.h"

namespace pm::look {

using pm::gpi::Lookup;
using pm::gpi::PresSpace;

namespace {

// The index is resolved on each call, so the painters below hold no colours between calls.
uint32_t Sys(LONG clr) { return pm::gpi::ColorToRgb(clr); }

void Fill(PresSpace& ps, const RECTL& r, uint32_t rgb) { pm::gpi::FillRectPx(ps, r, rgb); }

// Only two colours are taken: one for one pair of sides, one for the opposite pair. Light then
// dark looks raised, dark then light looks sunken, and the same colour twice gives a plain frame.
void Edge(PresSpace& ps, const RECTL& r, int cx, int cy, uint32_t topLeft, uint32_t bottomRight) {
    pm::gpi::DrawEdgesPx(ps, r, cx, cy, topLeft, topLeft, bottomRight, bottomRight);
}

void Frame1(PresSpace& ps, const RECTL& r, uint32_t rgb) { Edge(ps, r, 1, 1, rgb, rgb); }

// A filled triangle: rows (or columns) of decreasing length from the base.
void Triangle(PresSpace& ps, const RECTL& rclIn, Arrow dir, uint32_t rgb) {
    // Clamped first because everything below subtracts and offsets these coordinates as ints.
    const RECTL rcl = pm::gpi::ClampRect(rclIn);

    const int w = rcl.xRight - rcl.xLeft, h = rcl.yTop - rcl.yBottom;
    // An empty rectangle draws nothing, although the base computed below would still be at least
    // one pel.
    if (w <= 0 || h <= 0) return;
    const bool vertical = dir == Arrow::Up || dir == Arrow::Down;
    // The base spans about half of the smaller side, an odd number of pels.
    int base = std::max(1, (std::min({w, h, 512}) / 2) | 1);
    // Each row loses one pel at both ends, so an odd base shrinks to a single pel at the tip. For
    // a 16 by 16 rectangle the base is 8 | 1 = 9 and the depth 5, giving rows of 9, 7, 5, 3 and 1
    // pels. The cap of 512 keeps the base at 257 or less, which bounds the loop for huge
    // rectangles.
    int depth = (base + 1) / 2;
    const int cxm = rcl.xLeft + w / 2, cym = rcl.yBottom + h / 2;
    for (int i = 0; i < depth; ++i) {
        const int half = depth - 1 - i;  // half length of row i, from the base
        if (vertical) {
            // Row 0 is the widest and y grows upwards, so an up arrow starts low and climbs while
            // a down arrow starts high and descends. With depth 5 and cym 8, up covers rows 6 to
            // 10 and down covers 10 to 6.
            const int y = dir == Arrow::Up ? cym - depth / 2 + i : cym + depth / 2 - i;
            Fill(ps, RECTL{cxm - half, y, cxm + half + 1, y + 1}, rgb);
        } else {
            // The same scheme turned on its side: the widest column comes first, on the left for a
            // right arrow and on the right for a left arrow.
            const int x = dir == Arrow::Right ? cxm - depth / 2 + i : cxm + depth / 2 - i;
            Fill(ps, RECTL{x, cym - half, x + 1, cym + half + 1}, rgb);
        }
    }
}

// A button face: raised, or sunken when pressed.
void Face(PresSpace& ps, const RECTL& r, bool pressed, uint32_t face) {
    // The fill covers the whole rectangle, so the edges must be drawn after it.
    Fill(ps, r, face);
    // The pressed edge is one pel wide and the raised one two, so the flat area grows by a pel on
    // each side when the button goes down.
    if (pressed)
        Edge(ps, r, 1, 1, DarkColor(), LightColor());
    else
        Edge(ps, Inside(r, 0, 0), 2, 2, LightColor(), DarkColor());
}

}  // namespace

uint32_t FaceColor() { return Sys(SYSCLR_BUTTONMIDDLE); }
uint32_t LightColor() { return Sys(SYSCLR_BUTTONLIGHT); }
uint32_t DarkColor() { return Sys(SYSCLR_BUTTONDARK); }
uint32_t TextColor() { return Sys(SYSCLR_WINDOWTEXT); }
uint32_t DisabledColor() { return Sys(SYSCLR_MENUDISABLEDTEXT); }

// Shrinks a rectangle by cx and cy on each side. When too little is left the result collapses to
// an empty rectangle instead of an inverted one: a span of 0 to 3 with cx 2 would become 2 to 1,
// and is returned as 2 to 2.
RECTL Inside(const RECTL& r, int cx, int cy) {
    RECTL in{r.xLeft + cx, r.yBottom + cy, r.xRight - cx, r.yTop - cy};
    if (in.xRight < in.xLeft) in.xRight = in.xLeft;
    if (in.yTop < in.yBottom) in.yTop = in.yBottom;
    return in;
}

// Like the other entry points that take a handle, this draws nothing when Lookup rejects the
// handle, and the caller is not told.
void RaisedEdge(HPS hps, const RECTL& rclIn, int cx, int cy) {
    const RECTL rcl = pm::gpi::ClampRect(rclIn);

    if (PresSpace* ps = Lookup(hps)) Edge(*ps, rcl, cx, cy, LightColor(), DarkColor());
}

// The colours of RaisedEdge exchanged, which reverses the apparent direction of the light.
void SunkenEdge(HPS hps, const RECTL& rclIn, int cx, int cy) {
    const RECTL rcl = pm::gpi::ClampRect(rclIn);

    if (PresSpace* ps = Lookup(hps)) Edge(*ps, rcl, cx, cy, DarkColor(), LightColor());
}

// Two nested rings of one pel each. Only the rings are drawn; the inside keeps what was there, so
// the caller fills it.
void SunkenWell(HPS hps, const RECTL& rclIn) {
    const RECTL rcl = pm::gpi::ClampRect(rclIn);

    PresSpace* ps = Lookup(hps);
    if (!ps) return;
    Edge(*ps, rcl, 1, 1, DarkColor(), LightColor());
    // The second ring lies one pel further in, so it does not cover the first. CheckBox draws the
    // same pair around its box.
    Edge(*ps, Inside(rcl, 1, 1), 1, 1, 0x000000, FaceColor());
}

void Outline(HPS hps, const RECTL& rclIn, uint32_t rgb) {
    const RECTL rcl = pm::gpi::ClampRect(rclIn);

    // Only the low 24 bits carry the colour, so a caller's top byte is dropped before it can reach
    // the surface.
    if (PresSpace* ps = Lookup(hps)) Frame1(*ps, rcl, rgb & 0xFFFFFF);
}

// Because the pels are inverted, a second call with the same rectangle and clipping restores the
// colours on a surface. Controls can therefore remove the focus mark without repainting, but an
// unbalanced extra call leaves it showing.
void FocusRect(HPS hps, const RECTL& rclIn) {
    const RECTL rcl = pm::gpi::ClampRect(rclIn);

    PresSpace* ps = Lookup(hps);
    const RECTL r = pm::gpi::ClampRect(rcl);
    RECTL vis;
    // The visible box is fetched in window coordinates, like r, and limits the loops below, so a
    // huge rectangle costs no more than its visible part.
    if (!ps || r.xLeft >= r.xRight || r.yBottom >= r.yTop || !pm::gpi::VisibleBox(*ps, &vis)) return;
    // Every other pel of the outline, counted from the lower left corner
    // around the rectangle, inverted.
    const int x0 = r.xLeft, y0 = r.yBottom, x1 = r.xRight - 1, y1 = r.yTop - 1;
    // Parity is counted from the rectangle's own corner, not from the visible part, so the dots
    // stay in place however the drawing is clipped. For a rectangle 5 wide and 4 high at the
    // origin, the bottom row gets x = 0, 2 and 4 and the top row x = 1 and 3.
    auto pel = [&](int x, int y) {
        if (((x - x0) + (y - y0)) % 2 == 0) pm::gpi::SetPx(*ps, x, y, 0, pm::gpi::Mix::Invert);
    };
    for (int x = std::max<int>(x0, vis.xLeft); x <= std::min<int>(x1, vis.xRight - 1); ++x) {
        pel(x, y0);
        // In a rectangle one pel high both rows are the same row, and inverting it twice would
        // erase the mark. The columns have the same guard for a width of one.
        if (y1 != y0) pel(x, y1);
    }
    // The columns start above the bottom row and stop below the top one, since the rows have
    // already handled the corners and a second inversion would undo them.
    for (int y = std::max<int>(y0 + 1, vis.yBottom); y < std::min<int>(y1, vis.yTop); ++y) {
        pel(x0, y);
        if (x1 != x0) pel(x1, y);
    }
}

// Paints from the outside in: optional default outline, face, two edge rings, text and finally the
// focus mark. The caller picks the text and face colours, including the text colour of a disabled
// button.
void PushButton(HPS hps, const RECTL& rclIn, const char* pszText, unsigned fl, uint32_t rgbText, uint32_t rgbFace) {
    const RECTL rcl = pm::gpi::ClampRect(rclIn);

    PresSpace* ps = Lookup(hps);
    if (!ps) return;
    RECTL r = rcl;
    if (fl & kDefault) {
        // The default button carries a dark outline around its face.
        Frame1(*ps, r, Sys(SYSCLR_BUTTONDEFAULT));
        // Everything after this works on the smaller rectangle; otherwise the face fill would
        // cover the outline just drawn.
        r = Inside(r, 1, 1);
    }
    const bool pressed = fl & kPressed;
    Fill(*ps, r, rgbFace & 0xFFFFFF);
    if (pressed) {
        // Pressed, the outer ring is dark all round and the inner one dark on one pair of sides
        // only, with the face colour on the other. No light edge remains, so the button looks
        // pushed in.
        Edge(*ps, r, 1, 1, DarkColor(), DarkColor());
        Edge(*ps, Inside(r, 1, 1), 1, 1, DarkColor(), rgbFace & 0xFFFFFF);
    } else {
        Edge(*ps, r, 1, 1, LightColor(), 0x000000);
        Edge(*ps, Inside(r, 1, 1), 1, 1, LightColor(), DarkColor());
    }
    // Leaves out the two edge rings. DrawTextRgb clips to this rectangle, so a long caption cannot
    // run over the edges.
    RECTL text = Inside(r, 2, 2);
    // The caption moves one pel right and one down with the pressed face; y grows upwards, so down
    // means subtracting.
    if (pressed) {
        text.xLeft += 1;
        text.xRight += 1;
        text.yBottom -= 1;
        text.yTop -= 1;
    }
    if (pszText && *pszText) {
        // A disabled button's text is whole, in the colour the control
        // chose for it (the disabled text colour), as a disabled menu item's.
        ULONG flText = DT_CENTER | DT_VCENTER | DT_MNEMONIC;
        // The length of -1 makes DrawTextRgb measure the string itself. The face colour is passed
        // as background but is painted only if the presentation space's back mix is BM_OVERPAINT.
        pm::gpi::DrawTextRgb(hps, -1, pszText, &text, rgbText & 0xFFFFFF, rgbFace & 0xFFFFFF, flText);
    }
    // Drawn last because it inverts the finished face and text. It is placed from r, not from the
    // shifted text rectangle, so it stays put while the button is pressed.
    if (fl & kFocus) FocusRect(hps, Inside(r, 3, 3));
}

void CheckBox(HPS hps, const RECTL& rclBoxIn, unsigned fl) {
    const RECTL rclBox = pm::gpi::ClampRect(rclBoxIn);

    PresSpace* ps = Lookup(hps);
    if (!ps) return;
    // Only the lower left corner of the given rectangle counts; the box has a fixed size whatever
    // the rectangle's extent.
    const RECTL box{rclBox.xLeft, rclBox.yBottom, rclBox.xLeft + kCheckBoxSize, rclBox.yBottom + kCheckBoxSize};
    Fill(*ps, box, (fl & kIndeterminate) ? FaceColor() : 0xFFFFFF);
    Edge(*ps, box, 1, 1, DarkColor(), LightColor());
    Edge(*ps, Inside(box, 1, 1), 1, 1, 0x000000, FaceColor());
    // The indeterminate state also shows a tick, but in the dark colour on a face-coloured ground,
    // which sets it apart from a normal checked box.
    if (fl & (kChecked | kIndeterminate)) {
        const uint32_t ink = (fl & (kDisabled | kIndeterminate)) ? DarkColor() : 0x000000;
        // The inset of two keeps the tick's area within the two rings drawn above.
        MenuCheckMark(hps, Inside(box, 2, 2), ink);
    }
}

void RadioButton(HPS hps, const RECTL& rclBoxIn, unsigned fl) {
    const RECTL rclBox = pm::gpi::ClampRect(rclBoxIn);

    PresSpace* ps = Lookup(hps);
    if (!ps) return;
    // A circle of diameter kCheckBoxSize: white inside, dark upper left
    // half of the rim, white lower right half, and a dot when selected.
    const int d = kCheckBoxSize;
    // The centre is kept in doubles because an odd diameter puts it in the middle of a pel.
    const double rOut = d / 2.0, cx = rclBox.xLeft + rOut, cy = rclBox.yBottom + rOut;
    for (int y = 0; y < d; ++y) {
        for (int x = 0; x < d; ++x) {
            // Each pel is judged by its midpoint, hence the 0.5; squared distances avoid a square
            // root.
            const double px = rclBox.xLeft + x + 0.5 - cx, py = rclBox.yBottom + y + 0.5 - cy;
            const double dist2 = px * px + py * py;
            // Pels outside the circle are left alone, so the background must already be painted.
            if (dist2 > rOut * rOut) continue;
            uint32_t c = 0xFFFFFF;
            // The rim is the outer 1.5 pels. px < py holds above the diagonal from lower left to
            // upper right, which is the dark half; pels exactly on the diagonal take the light
            // colour.
            if (dist2 > (rOut - 1.5) * (rOut - 1.5)) c = (px - py) < 0 ? DarkColor() : LightColor();
            // The dot ends 4 pels inside the circle while the rim begins at 1.5, so white remains
            // between them.
            if ((fl & kChecked) && dist2 <= (rOut - 4.0) * (rOut - 4.0)) c = (fl & kDisabled) ? DarkColor() : 0x000000;
            pm::gpi::SetPx(*ps, rclBox.xLeft + x, rclBox.yBottom + y, c);
        }
    }
}

void TitleBar(HPS hps, const RECTL& rclIn, const char* pszText, unsigned fl) {
    const RECTL rcl = pm::gpi::ClampRect(rclIn);

    PresSpace* ps = Lookup(hps);
    if (!ps) return;
    const bool active = fl & kActive;
    const uint32_t bg = Sys(active ? SYSCLR_ACTIVETITLE : SYSCLR_INACTIVETITLE);
    const uint32_t fg = Sys(active ? SYSCLR_ACTIVETITLETEXT : SYSCLR_INACTIVETITLETEXT);
    Fill(*ps, rcl, bg);
    Edge(*ps, rcl, 1, 1, LightColor(), DarkColor());
    if (pszText && *pszText) {
        // The text area stops short of the edge ring. A title wider than it is centred all the
        // same and loses both its ends to the clipping in DrawTextRgb.
        RECTL text = Inside(rcl, 2, 1);
        pm::gpi::DrawTextRgb(hps, -1, pszText, &text, fg, bg, DT_CENTER | DT_VCENTER);
    }
}

void SysMenuButton(HPS hps, const RECTL& rclIn, unsigned fl) {
    const RECTL rcl = pm::gpi::ClampRect(rclIn);

    PresSpace* ps = Lookup(hps);
    if (!ps) return;
    // Only the face reacts to kPressed; the bar below keeps its position, unlike the marks in
    // FrameCtlButton.
    Face(*ps, rcl, fl & kPressed, FaceColor());
    const int w = rcl.xRight - rcl.xLeft, h = rcl.yTop - rcl.yBottom;
    // A horizontal bar across the middle, the classic system-menu mark.
    const int bw = std::max(2, w / 2), bh = std::max(2, h / 6);
    // Centres the bar. On a 20 by 20 button it is 10 by 3 pels, from x 5 to 15 and y 8 to 11,
    // right and top exclusive.
    const int x = rcl.xLeft + (w - bw) / 2, y = rcl.yBottom + (h - bh) / 2;
    Fill(*ps, RECTL{x, y, x + bw, y + bh}, 0x000000);
    // A dark row directly above the bar, shifted one pel right; in the same example it is row 11
    // from x 6 to 16.
    Fill(*ps, RECTL{x + 1, y + bh, x + bw + 1, y + bh + 1}, DarkColor());
}

void FrameCtlButton(HPS hps, const RECTL& rclIn, FrameButton kind, unsigned fl) {
    const RECTL rcl = pm::gpi::ClampRect(rclIn);

    PresSpace* ps = Lookup(hps);
    if (!ps) return;
    const bool pressed = fl & kPressed;
    Face(*ps, rcl, pressed, FaceColor());
    const int off = pressed ? 1 : 0;
    const int w = rcl.xRight - rcl.xLeft, h = rcl.yTop - rcl.yBottom;
    // The mark's centre moves one pel right and down when pressed, and every mark below is placed
    // from it, so no case needs its own handling of the pressed state.
    const int cxm = rcl.xLeft + w / 2 + off, cym = rcl.yBottom + h / 2 - off;
    const uint32_t ink = (fl & kDisabled) ? DarkColor() : 0x000000;
    // Half of the smaller side, held between 2 and 256. The examples below take a 20 by 20 button,
    // not pressed: s is 10 and the centre is (10, 10).
    const int s = std::max(2, std::min({w, h, 512}) / 2);  // size of the mark
    switch (kind) {
        case FrameButton::Minimize:
        case FrameButton::Hide: {
            // A small square (minimise) or a bar (hide) near the bottom.
            const int side = kind == FrameButton::Minimize ? std::max(2, s / 2) : s;
            // In the example the minimise square is 5 by 5 and the hide bar 10 by 2, both resting
            // on y = 5.
            const int hh = kind == FrameButton::Minimize ? side : 2;
            Fill(*ps, RECTL{cxm - side / 2, cym - s / 2, cxm - side / 2 + side, cym - s / 2 + hh}, ink);
            break;
        }
        case FrameButton::Maximize: {
            RECTL box{cxm - s / 2, cym - s / 2, cxm - s / 2 + s, cym - s / 2 + s};
            Frame1(*ps, box, ink);
            // Thickens the top of the frame to two pels, like the title bar of a small window.
            Fill(*ps, RECTL{box.xLeft, box.yTop - 2, box.xRight, box.yTop}, ink);
            break;
        }
        case FrameButton::Restore: {
            // Two overlapping windows.
            const int t = std::max(2, s * 2 / 3);
            // Both windows are t pels wide and lie in opposite corners of the mark. With s = 10, t
            // is 6: the back one spans 9 to 15 and the front one 5 to 11 in both directions.
            RECTL back{cxm - s / 2 + (s - t), cym - s / 2 + (s - t), cxm - s / 2 + s, cym - s / 2 + s};
            RECTL front{cxm - s / 2, cym - s / 2, cxm - s / 2 + t, cym - s / 2 + t};
            Frame1(*ps, back, ink);
            // Wipes the part of the back frame that lies behind the front window, so it must come
            // between the two frames.
            Fill(*ps, Inside(front, 0, 0), FaceColor());
            Frame1(*ps, front, ink);
            break;
        }
        case FrameButton::Close: {
            // One step per row draws both diagonals of the cross, each two pels wide. The extra -1
            // in the falling stroke makes both cover the same rows, 5 to 14 in the example.
            for (int i = -s / 2; i < s / 2; ++i) {
                Fill(*ps, RECTL{cxm + i, cym + i, cxm + i + 2, cym + i + 1}, ink);
                Fill(*ps, RECTL{cxm + i, cym - i - 1, cxm + i + 2, cym - i}, ink);
            }
            break;
        }
    }
}

void SizingBorder(HPS hps, const RECTL& rclFrameIn, int cx, int cy, unsigned fl) {
    const RECTL rclFrame = pm::gpi::ClampRect(rclFrameIn);

    PresSpace* ps = Lookup(hps);
    if (!ps || cx <= 0 || cy <= 0) return;
    const uint32_t face = Sys((fl & kActive) ? SYSCLR_ACTIVEBORDER : SYSCLR_INACTIVEBORDER);
    // Lays the full thickness in the border colour first; the thin rings that follow are drawn
    // over it.
    Edge(*ps, rclFrame, cx, cy, face, face);
    // Raised on the outside, sunken towards the window inside.
    Edge(*ps, rclFrame, 1, 1, LightColor(), Sys(SYSCLR_WINDOWFRAME));
    // The inner ring sits on the innermost pel of the border, for example pel 3 of 0 to 3 when cx
    // is 4. Thinner borders skip it, as it would touch or cover the outer ring.
    if (cx > 2 && cy > 2) Edge(*ps, Inside(rclFrame, cx - 1, cy - 1), 1, 1, DarkColor(), LightColor());
}

void DialogBorder(HPS hps, const RECTL& rclFrameIn, int cx, int cy, unsigned fl) {
    const RECTL rclFrame = pm::gpi::ClampRect(rclFrameIn);

    PresSpace* ps = Lookup(hps);
    if (!ps || cx <= 0 || cy <= 0) return;
    const uint32_t face = Sys((fl & kActive) ? SYSCLR_ACTIVEBORDER : SYSCLR_INACTIVEBORDER);
    Edge(*ps, rclFrame, cx, cy, face, face);
    Edge(*ps, rclFrame, 1, 1, Sys(SYSCLR_WINDOWFRAME), Sys(SYSCLR_WINDOWFRAME));
    // From outside to inside the border has a frame line, a raised ring, the plain border colour
    // and a sunken ring. A thickness of 2 stops after the raised ring, and at 3 the rings leave no
    // plain colour between them.
    if (cx > 1 && cy > 1) Edge(*ps, Inside(rclFrame, 1, 1), 1, 1, LightColor(), DarkColor());
    if (cx > 2 && cy > 2) Edge(*ps, Inside(rclFrame, cx - 1, cy - 1), 1, 1, DarkColor(), LightColor());
}

void ThinBorder(HPS hps, const RECTL& rclFrameIn) {
    const RECTL rclFrame = pm::gpi::ClampRect(rclFrameIn);

    if (PresSpace* ps = Lookup(hps)) Frame1(*ps, rclFrame, Sys(SYSCLR_WINDOWFRAME));
}

void ArrowGlyph(HPS hps, const RECTL& rclIn, Arrow dir, uint32_t rgb) {
    const RECTL rcl = pm::gpi::ClampRect(rclIn);

    if (PresSpace* ps = Lookup(hps)) Triangle(*ps, rcl, dir, rgb & 0xFFFFFF);
}

// Face and triangle together, for a complete scroll bar button; ArrowGlyph draws the bare triangle
// on whatever is there.
void ScrollArrow(HPS hps, const RECTL& rclIn, Arrow dir, unsigned fl) {
    const RECTL rcl = pm::gpi::ClampRect(rclIn);

    PresSpace* ps = Lookup(hps);
    if (!ps) return;
    const bool pressed = fl & kPressed;
    Face(*ps, rcl, pressed, FaceColor());
    RECTL g = rcl;
    // The triangle follows the pressed face one pel right and down, as the caption does in
    // PushButton.
    if (pressed) {
        g.xLeft += 1;
        g.xRight += 1;
        g.yBottom -= 1;
        g.yTop -= 1;
    }
    Triangle(*ps, g, dir, (fl & kDisabled) ? DarkColor() : 0x000000);
}

// The flags are ignored, so a thumb being dragged looks the same as one at rest.
void ScrollThumb(HPS hps, const RECTL& rclIn, unsigned /*fl*/) {
    const RECTL rcl = pm::gpi::ClampRect(rclIn);

    if (PresSpace* ps = Lookup(hps)) Face(*ps, rcl, false, FaceColor());
}

void ScrollTrack(HPS hps, const RECTL& rclIn, unsigned fl) {
    const RECTL rcl = pm::gpi::ClampRect(rclIn);

    if (PresSpace* ps = Lookup(hps)) Fill(*ps, rcl, (fl & kHilite) ? DarkColor() : Sys(SYSCLR_SCROLLBAR));
}

void MenuCheckMark(HPS hps, const RECTL& rclIn, uint32_t rgb) {
    const RECTL rcl = pm::gpi::ClampRect(rclIn);

    PresSpace* ps = Lookup(hps);
    if (!ps) return;
    // A tick two pels thick: a short stroke down to the right, then a long
    // one up to the right.
    const int w = rcl.xRight - rcl.xLeft, h = rcl.yTop - rcl.yBottom;
    // The tick fills a square of side s, kept between 3 and 254. A 16 by 16 rectangle gives s = 14
    // starting at (1, 1), with a short stroke of 4 steps.
    const int s = std::max(3, std::min({w, h, 256}) - 2);
    const int x0 = rcl.xLeft + (w - s) / 2, y0 = rcl.yBottom + (h - s) / 2;
    const int shortLen = s / 3;
    rgb &= 0xFFFFFF;
    // In that example the short stroke falls from y 6 to y 2 over columns 1 to 5.
    for (int i = 0; i <= shortLen; ++i)
        Fill(*ps, RECTL{x0 + i, y0 + shortLen - i + 1, x0 + i + 1, y0 + shortLen - i + 3}, rgb);
    // The long stroke starts in the column where the short one ended, so the two join without a
    // gap, and climbs to column 14.
    for (int i = 0; i < s - shortLen; ++i)
        Fill(*ps, RECTL{x0 + shortLen + i, y0 + i + 1, x0 + shortLen + i + 1, y0 + i + 3}, rgb);
}

void SubmenuArrow(HPS hps, const RECTL& rclIn, uint32_t rgb) {
    const RECTL rcl = pm::gpi::ClampRect(rclIn);

    if (PresSpace* ps = Lookup(hps)) Triangle(*ps, rcl, Arrow::Right, rgb & 0xFFFFFF);
}

void Separator(HPS hps, const RECTL& rclIn, bool fVertical) {
    const RECTL rcl = pm::gpi::ClampRect(rclIn);

    PresSpace* ps = Lookup(hps);
    if (!ps) return;
    if (fVertical) {
        // A groove two pels wide around the middle, dark on the left and light on the right: a
        // width of 10 gives columns 4 and 5.
        const int x = rcl.xLeft + (rcl.xRight - rcl.xLeft) / 2 - 1;
        Fill(*ps, RECTL{x, rcl.yBottom, x + 1, rcl.yTop}, DarkColor());
        Fill(*ps, RECTL{x + 1, rcl.yBottom, x + 2, rcl.yTop}, LightColor());
    } else {
        // The dark row lies above the light one, at 5 and 4 for a height of 10, so the light seems
        // to come from the upper left as in the other edges.
        const int y = rcl.yBottom + (rcl.yTop - rcl.yBottom) / 2;
        Fill(*ps, RECTL{rcl.xLeft, y, rcl.xRight, y + 1}, DarkColor());
        Fill(*ps, RECTL{rcl.xLeft, y - 1, rcl.xRight, y}, LightColor());
    }
}

}  // namespace pm::look
