// WC_VALUESET: a grid of rows × columns (VSCDATA at creation) of items to
// choose from: colours (VS_COLORINDEX, VS_RGB), texts, icons or bitmaps.
// Rows and columns count from 1, row 1 at the top. One item is selected and
// framed; choosing one with the mouse or the arrows sends WM_CONTROL
// (id, VN_SELECT) with mp2 = MPFROM2SHORT(row, column), a double click or
// Enter VN_ENTER.
#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "core.h"
#include "gpi.h"
#include "look.h"
#include "pm/pmgpi.h"
#include "pm/pmwin.h"

namespace {

// One item of the grid. The kind bits in attr decide whether value or text is shown. Pointer and
// bitmap handles stay the application's: nothing here destroys them.
struct Cell {
    ULONG value = 0;  // colour index, RGB, pointer or bitmap handle
    std::string text;  // VIA_TEXT
    USHORT attr = 0;  // VIA_*
};

// The state of one control, made in OnCreate, reached through the window word at kSlot and freed
// in OnDestroy. The grid's size is fixed at creation, so cells holds exactly cRows * cCols items.
// rowSel and colSel are either both 0 or name a valid cell, because Select is the one place that
// sets them.
struct ValueSet {
    HWND hwnd = 0;
    USHORT cRows = 1, cCols = 1;
    std::vector<Cell> cells;  // row by row
    USHORT rowSel = 0, colSel = 0;  // 0: nothing selected
    bool fFocus = false;
};

constexpr LONG kSlot = sizeof(void*);  // the first window word is the application's

// Null until OnCreate has stored the record and again once OnDestroy has cleared it; ValueSetProc
// then leaves the message to the default procedure.
ValueSet* Data(HWND hwnd) { return static_cast<ValueSet*>(WinQueryWindowPtr(hwnd, kSlot)); }

// Row or column 0 fails the test, so the "nothing selected" state needs no check of its own.
bool ValidCell(const ValueSet* p, USHORT row, USHORT col) {
    return row >= 1 && row <= p->cRows && col >= 1 && col <= p->cCols;
}
// Does no range check, so ValidCell must have passed first: row 0 would wrap to a huge index. With
// 3 columns, row 2, column 3 is index 1 * 3 + 2 = 5.
Cell& At(ValueSet* p, USHORT row, USHORT col) { return p->cells[size_t(row - 1) * p->cCols + (col - 1)]; }

// The attribute an item starts with, from the control's style.
USHORT DefaultAttr(HWND hwnd) {
    // If several style bits are set, the first test that matches wins; with none of them the items
    // are colour indexes.
    ULONG style = WinQueryWindowULong(hwnd, QWL_STYLE);
    if (style & VS_COLORINDEX) return VIA_COLORINDEX;
    if (style & VS_RGB) return VIA_RGB;
    if (style & VS_TEXT) return VIA_TEXT;
    if (style & VS_ICON) return VIA_ICON;
    if (style & VS_BITMAP) return VIA_BITMAP;
    return VIA_COLORINDEX;
}

// ---- Geometry --------------------------------------------------------

LONG Border(const ValueSet* p) { return (WinQueryWindowULong(p->hwnd, QWL_STYLE) & VS_BORDER) ? 2 : 0; }

// Window coordinates grow upwards, so row 1 is measured down from yTop. Multiplying before
// dividing spreads the leftover pixels and makes neighbours share an edge: a width of 100 without
// border in 3 columns has edges at 0, 33, 66 and 100, so the cells are 33, 33 and 34 wide with no
// gap.
RECTL CellRect(const ValueSet* p, USHORT row, USHORT col) {
    RECTL rcl;
    WinQueryWindowRect(p->hwnd, &rcl);
    LONG b = Border(p);
    LONG cx = rcl.xRight - rcl.xLeft - 2 * b, cy = rcl.yTop - rcl.yBottom - 2 * b;
    LONG x0 = b + cx * (col - 1) / p->cCols, x1 = b + cx * col / p->cCols;
    LONG yTop = rcl.yTop - b - cy * (row - 1) / p->cRows, yBottom = rcl.yTop - b - cy * row / p->cRows;
    return {x0, yBottom, x1, yTop};
}

// The left and bottom edges belong to a cell, the right and top ones do not, so a point on a
// shared edge hits one cell only. A point on the border hits none; row and column are then left
// unset and the caller must not read them.
bool CellAt(const ValueSet* p, LONG x, LONG y, USHORT* prow, USHORT* pcol) {
    for (USHORT r = 1; r <= p->cRows; ++r)
        for (USHORT c = 1; c <= p->cCols; ++c) {
            RECTL rc = CellRect(p, r, c);
            if (x >= rc.xLeft && x < rc.xRight && y >= rc.yBottom && y < rc.yTop) {
                *prow = r;
                *pcol = c;
                return true;
            }
        }
    return false;
}

// ---- Looks -----------------------------------------------------------

// An item inside its cell, two pixels in from the cell's edge: the ring
// between is where the selection frame goes.
void PaintCell(ValueSet* p, HPS hps, USHORT row, USHORT col) {
    const Cell& c = At(p, row, col);
    RECTL rc = CellRect(p, row, col);
    RECTL in = {rc.xLeft + 2, rc.yBottom + 2, rc.xRight - 2, rc.yTop - 2};
    // A cell of four pixels or less in width or height has no room inside the ring and shows no
    // item.
    if (in.xRight <= in.xLeft || in.yTop <= in.yBottom) return;
    // The first kind that matches is drawn. An empty text or a zero handle draws nothing, and the
    // background that PaintSet filled stays visible.
    if (c.attr & (VIA_COLORINDEX | VIA_RGB)) {
        // A colour item has a thin dark frame, so that one in the colour of
        // the background (pale gray) still shows where it is.
        uint32_t rgb = (c.attr & VIA_RGB) ? (c.value & 0xffffff) : pm::gpi::ColorToRgb(LONG(c.value));
        pm::gpi::FillRgb(hps, in, rgb);
        pm::look::Outline(hps, in, pm::look::DarkColor());
    } else if ((c.attr & VIA_TEXT) && !c.text.empty()) {
        pm::gpi::SelectWindowFont(hps, p->hwnd);
        pm::gpi::TextMetrics tm = pm::gpi::Metrics(hps);
        LONG cx = pm::gpi::TextWidth(hps, c.text.data(), int(c.text.size()));
        // Puts the presentation space into RGB mode; without it GpiSetColor would take the RGB
        // value below for a colour index.
        GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
        GpiSetColor(hps, LONG(pm::gpi::WindowColor(p->hwnd, PP_FOREGROUNDCOLOR, PP_FOREGROUNDCOLORINDEX,
                                                   pm::gpi::ColorToRgb(SYSCLR_WINDOWTEXT))));
        // The y coordinate is that of the baseline, hence the added descent: with 20 pixels
        // inside, a font height of 14 and a descent of 3, the text starts (20 - 14) / 2 + 3 = 6
        // pixels above the bottom edge.
        POINTL ptl = {in.xLeft + (in.xRight - in.xLeft - cx) / 2,
                      in.yBottom + (in.yTop - in.yBottom - tm.height) / 2 + tm.descent};
        GpiCharStringAt(hps, &ptl, LONG(c.text.size()), c.text.c_str());
    } else if ((c.attr & VIA_ICON) && c.value) {
        LONG cx = WinQuerySysValue(HWND_DESKTOP, SV_CXICON), cy = WinQuerySysValue(HWND_DESKTOP, SV_CYICON);
        WinDrawPointer(hps, in.xLeft + (in.xRight - in.xLeft - cx) / 2, in.yBottom + (in.yTop - in.yBottom - cy) / 2,
                       HPOINTER(c.value), DP_NORMAL);
    } else if ((c.attr & VIA_BITMAP) && c.value) {
        // Unlike texts and icons, a bitmap is not centred: it is drawn from the lower left corner
        // of the item.
        POINTL ptl = {in.xLeft, in.yBottom};
        WinDrawBitmap(hps, HBITMAP(c.value), nullptr, &ptl, 0, 0, DBM_NORMAL);
    }
}

// Paints from back to front: background, border, items, then the selection. The fill covers the
// whole window, which is why Redraw can invalidate it without asking for an erase.
void PaintSet(ValueSet* p, HPS hps) {
    RECTL rcl;
    WinQueryWindowRect(p->hwnd, &rcl);
    uint32_t back = pm::gpi::WindowColor(p->hwnd, PP_BACKGROUNDCOLOR, PP_BACKGROUNDCOLORINDEX,
                                         pm::gpi::ColorToRgb(SYSCLR_DIALOGBACKGROUND));
    pm::gpi::FillRgb(hps, rcl, back);
    if (Border(p)) {
        pm::look::SunkenEdge(hps, rcl, 2, 2);
    }
    for (USHORT r = 1; r <= p->cRows; ++r)
        for (USHORT c = 1; c <= p->cCols; ++c) PaintCell(p, hps, r, c);
    if (ValidCell(p, p->rowSel, p->colSel)) {
        // The selection: a two-pixel frame in the text colour round the item.
        RECTL rc = CellRect(p, p->rowSel, p->colSel);
        uint32_t mark = pm::gpi::WindowColor(p->hwnd, PP_FOREGROUNDCOLOR, PP_FOREGROUNDCOLORINDEX,
                                             pm::gpi::ColorToRgb(SYSCLR_WINDOWTEXT));
        pm::look::Outline(hps, rc, mark);
        // The second outline lies one pixel further in, and together they fill the two-pixel ring
        // PaintCell keeps free. The focus rectangle, three pixels in, falls inside the item
        // itself.
        pm::look::Outline(hps, pm::look::Inside(rc, 1, 1), mark);
        if (p->fFocus) pm::look::FocusRect(hps, pm::look::Inside(rc, 3, 3));
    }
}

// ---- Behaviour -------------------------------------------------------

void Notify(ValueSet* p, USHORT code, MPARAM mp2) {
    // WinSendMsg runs the owner's handler before it returns. The callers change the state first
    // and do not touch p after notifying; keep that order, as the owner may query the control or
    // even destroy it from its handler.
    HWND hwndOwner = WinQueryWindow(p->hwnd, QW_OWNER);
    if (hwndOwner) WinSendMsg(hwndOwner, WM_CONTROL, MPFROM2SHORT(WinQueryWindowUShort(p->hwnd, QWS_ID), code), mp2);
}

void Redraw(ValueSet* p) { WinInvalidateRect(p->hwnd, nullptr, FALSE); }

// Refuses a cell outside the grid or a disabled one and leaves the old selection as it was. It
// sends no notification, so VM_SELECTITEM from the application does not come back to it as
// VN_SELECT.
bool Select(ValueSet* p, USHORT row, USHORT col) {
    if (!ValidCell(p, row, col) || (At(p, row, col).attr & VIA_DISABLED)) return false;
    p->rowSel = row;
    p->colSel = col;
    Redraw(p);
    return true;
}

// A user's choice: select and tell the owner.
void Choose(ValueSet* p, USHORT row, USHORT col) {
    if (Select(p, row, col)) Notify(p, VN_SELECT, MPFROM2SHORT(row, col));
}

MRESULT OnCreate(HWND hwnd, MPARAM mp1) {
    auto* p = new (std::nothrow) ValueSet;
    // TRUE as the answer to WM_CREATE makes the window's creation fail.
    if (!p) return MRFROMLONG(TRUE);
    p->hwnd = hwnd;
    if (auto* pvs = static_cast<const VSCDATA*>(PVOIDFROMMP(mp1))) {
        // Missing, too short or zero creation data leaves the grid at 1 × 1. The counts are
        // therefore never 0, which CellRect relies on when it divides by them.
        if (pvs->cbSize >= sizeof(VSCDATA) && pvs->usRowCount > 0 && pvs->usColumnCount > 0) {
            p->cRows = pvs->usRowCount;
            p->cCols = pvs->usColumnCount;
        }
    }
    // The allocation may throw, and the exception must not leave the window procedure. The record
    // goes into the window word only once it is complete, so a failure here just deletes it.
    try {
        p->cells.assign(size_t(p->cRows) * p->cCols, Cell{0, std::string(), DefaultAttr(hwnd)});
    } catch (const std::bad_alloc&) {
        delete p;
        return MRFROMLONG(TRUE);
    }
    WinSetWindowPtr(hwnd, kSlot, p);
    return MRFROMLONG(FALSE);
}

void OnDestroy(HWND hwnd, ValueSet* p) {
    // The word is cleared before the delete, so a later message finds null and not a freed record.
    WinSetWindowPtr(hwnd, kSlot, nullptr);
    delete p;
}

void OnPaint(HWND hwnd, ValueSet* p) {
    HPS hps = WinBeginPaint(hwnd, NULLHANDLE, nullptr);
    PaintSet(p, hps);
    WinEndPaint(hps);
}

MRESULT OnButton1Down(ValueSet* p, MPARAM mp1) {
    if (!WinIsWindowEnabled(p->hwnd)) return MRFROMLONG(TRUE);
    // The focus is taken before the choice, so the owner gets VN_SETFOCUS ahead of VN_SELECT.
    if (WinQueryFocus(HWND_DESKTOP) != p->hwnd) WinSetFocus(HWND_DESKTOP, p->hwnd);
    USHORT row, col;
    // The casts to SHORT restore the sign: a coordinate of -1 arrives as 65535.
    if (CellAt(p, SHORT(SHORT1FROMMP(mp1)), SHORT(SHORT2FROMMP(mp1)), &row, &col)) Choose(p, row, col);
    return MRFROMLONG(TRUE);
}

MRESULT OnButton1DblClk(ValueSet* p, MPARAM mp1) {
    USHORT row, col;
    // Uses Select and not Choose, so the double click itself reports VN_ENTER alone. On a disabled
    // item it reports nothing.
    if (CellAt(p, SHORT(SHORT1FROMMP(mp1)), SHORT(SHORT2FROMMP(mp1)), &row, &col) && Select(p, row, col))
        Notify(p, VN_ENTER, MPFROM2SHORT(row, col));
    return MRFROMLONG(TRUE);
}

MRESULT OnChar(ValueSet* p, HWND hwnd, MPARAM mp1, MPARAM mp2) {
    USHORT fs = SHORT1FROMMP(mp1);
    // Only presses of virtual keys without Ctrl or Alt are handled here; the rest goes to the
    // default procedure.
    if ((fs & KC_KEYUP) || !(fs & KC_VIRTUALKEY) || (fs & (KC_CTRL | KC_ALT)))
        return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
    // With nothing selected the keys start from row 1, column 1: Right then chooses (1, 2), while
    // Left, Up or Home choose (1, 1) itself.
    USHORT row = p->rowSel ? p->rowSel : 1, col = p->colSel ? p->colSel : 1;
    switch (SHORT2FROMMP(mp2)) {
        case VK_LEFT: col = col > 1 ? col - 1 : col; break;
        case VK_RIGHT: col = col < p->cCols ? col + 1 : col; break;
        case VK_UP: row = row > 1 ? row - 1 : row; break;
        case VK_DOWN: row = row < p->cRows ? row + 1 : row; break;
        case VK_HOME: col = 1; break;
        case VK_END: col = p->cCols; break;
        case VK_ENTER:
        case VK_NEWLINE:
            if (ValidCell(p, p->rowSel, p->colSel)) Notify(p, VN_ENTER, MPFROM2SHORT(p->rowSel, p->colSel));
            // Enter is passed on even after VN_ENTER was sent, so the default handling of the key
            // still takes place.
            return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
        default: return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
    }
    // At the edge of the grid nothing moves and the owner hears nothing. A disabled neighbour is
    // not skipped: Choose refuses it and the selection stays.
    if (row != p->rowSel || col != p->colSel) Choose(p, row, col);
    return MRFROMLONG(TRUE);
}

MRESULT OnSetItem(ValueSet* p, MPARAM mp1, MPARAM mp2) {
    USHORT row = SHORT1FROMMP(mp1), col = SHORT2FROMMP(mp1);
    if (!ValidCell(p, row, col)) return MRFROMLONG(FALSE);
    Cell& c = At(p, row, col);
    // The item's present kind decides how mp2 is read, so VIA_TEXT must be set before a text is
    // passed. The text is copied, so the caller keeps its own buffer; a null pointer empties the
    // item.
    if (c.attr & VIA_TEXT) {
        const char* psz = static_cast<const char*>(PVOIDFROMMP(mp2));
        c.text = psz ? psz : "";
    }
    c.value = LONGFROMMP(mp2);
    Redraw(p);
    return MRFROMLONG(TRUE);
}

// A colour, icon or bitmap item answers its value; a text item the length
// of its text.
MRESULT OnQueryItem(ValueSet* p, MPARAM mp1) {
    USHORT row = SHORT1FROMMP(mp1), col = SHORT2FROMMP(mp1);
    // The answer 0 is ambiguous: it also stands for an empty text or a value of 0.
    if (!ValidCell(p, row, col)) return 0;
    const Cell& c = At(p, row, col);
    return MRFROMLONG((c.attr & VIA_TEXT) ? ULONG(c.text.size()) : c.value);
}

MRESULT OnSetItemAttr(ValueSet* p, MPARAM mp1, MPARAM mp2) {
    USHORT row = SHORT1FROMMP(mp1), col = SHORT2FROMMP(mp1);
    if (!ValidCell(p, row, col)) return MRFROMLONG(FALSE);
    USHORT attr = SHORT1FROMMP(mp2);
    bool fSet = SHORT2FROMMP(mp2) != 0;
    Cell& c = At(p, row, col);
    // The kinds of item exclude each other: setting one replaces the other.
    const USHORT kinds = VIA_BITMAP | VIA_ICON | VIA_TEXT | VIA_RGB | VIA_COLORINDEX | VIA_OWNERDRAW;
    // Only the kind bits are cleared, so other attributes survive: an item with VIA_RGB and
    // VIA_DISABLED that is given VIA_TEXT ends up with VIA_TEXT and VIA_DISABLED. Clearing an
    // attribute removes just the bits named and puts no other kind in their place.
    if (fSet && (attr & kinds)) c.attr &= USHORT(~kinds);
    c.attr = fSet ? USHORT(c.attr | attr) : USHORT(c.attr & ~attr);
    Redraw(p);
    return MRFROMLONG(TRUE);
}

MRESULT EXPENTRY ValueSetProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_CREATE) return OnCreate(hwnd, mp1);
    ValueSet* p = Data(hwnd);
    if (!p) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    switch (msg) {
        case WM_DESTROY: OnDestroy(hwnd, p); return 0;
        case WM_PAINT: OnPaint(hwnd, p); return 0;
        case WM_BUTTON1DOWN: return OnButton1Down(p, mp1);
        case WM_BUTTON1DBLCLK: return OnButton1DblClk(p, mp1);
        case WM_CHAR: return OnChar(p, hwnd, mp1, mp2);
        case WM_SETFOCUS:
            // A nonzero mp2 means the focus is being gained. The repaint adds or removes the focus
            // rectangle.
            p->fFocus = LONGFROMMP(mp2) != 0;
            Redraw(p);
            Notify(p, p->fFocus ? VN_SETFOCUS : VN_KILLFOCUS, MPFROMHWND(hwnd));
            return 0;
        case WM_ENABLE:
        case WM_SIZE:
        case WM_PRESPARAMCHANGED: Redraw(p); return WinDefWindowProc(hwnd, msg, mp1, mp2);
        case WM_QUERYDLGCODE: return 0;
        case VM_SETITEM: return OnSetItem(p, mp1, mp2);
        case VM_QUERYITEM: return OnQueryItem(p, mp1);
        case VM_SELECTITEM: return MRFROMLONG(Select(p, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1)));
        case VM_QUERYSELECTEDITEM: return MRFROM2SHORT(p->rowSel, p->colSel);
        case VM_SETITEMATTR: return OnSetItemAttr(p, mp1, mp2);
        case VM_QUERYITEMATTR: {
            USHORT row = SHORT1FROMMP(mp1), col = SHORT2FROMMP(mp1);
            return MRFROMSHORT(ValidCell(p, row, col) ? At(p, row, col).attr : 0);
        }
        default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

// Reserves two pointer-sized window words: the application's and, at kSlot, the control's own.
pm::core::ClassRegistrar registrar(WC_VALUESET, ValueSetProc, 0, 2 * sizeof(void*));

}  // namespace
