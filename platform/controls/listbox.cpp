// WC_LISTBOX: a list of text items, one line each, with a vertical scroll
// bar child on the right. Items are inserted at an index, at the end or in
// sorted order; one item (or, with LS_MULTIPLESEL, any number) is
// selected. The owner hears of selections, Enter / double clicks and focus
// changes through WM_CONTROL (id, LN_*) with the list box in mp2.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core.h"
#include "gpi.h"
#include "look.h"
#include "pm/pmgpi.h"
#include "pm/pmwin.h"

namespace {

// One line of the list. Its position in the vector is the index that the LM_ messages use, so
// inserting or deleting an item renumbers those behind it.
struct Item {
    std::string text;  // code page 850
    // Stored for the application and handed back on request; the list box itself does not act on
    // it. It stays 0 until LM_SETITEMHANDLE sets it.
    ULONG handle = 0;
    bool fSelected = false;
};

// The state of one list box window. OnCreate allocates it and keeps it in the window word,
// OnDestroy frees it. An owner may destroy the window while it handles a notification, so a
// pointer to this record can be dead after Notify or Choose.
struct ListBox {
    HWND hwnd = 0;
    HWND hwndScroll = 0;
    std::vector<Item> items;
    // Kept between 0 and MaxTop when it is scrolled, when items are deleted and when the window
    // changes size.
    LONG iTop = 0;  // first visible item
    // Stays 0 when the list is empty, so check it with Valid before using it as an index.
    LONG iCursor = 0;  // the item with the keyboard cursor
    LONG cyItem = 0;  // item height in pixels (0: not measured yet)
    LONG cyDescent = 0;
    bool fMulti = false;
    bool fFocus = false;
    bool fTracking = false;  // button 1 held: the selection follows the pointer
};

// The class must be registered with room for two pointers, as the registrar at the end does, or
// this offset lies outside the window's words.
constexpr LONG kSlot = sizeof(void*);  // the first window word is the application's
constexpr USHORT kidScroll = FID_VERTSCROLL;
constexpr LONG kBorder = 1;

// Null before OnCreate has stored the record and again once OnDestroy has cleared it; ListBoxProc
// and Notify both rely on that.
ListBox* Data(HWND hwnd) { return static_cast<ListBox*>(WinQueryWindowPtr(hwnd, kSlot)); }

LONG Count(const ListBox* p) { return LONG(p->items.size()); }
bool Valid(const ListBox* p, LONG i) { return i >= 0 && i < Count(p); }

// ---- Geometry --------------------------------------------------------

LONG ScrollWidth() {
    LONG cx = WinQuerySysValue(HWND_DESKTOP, SV_CXVSCROLL);
    // Falls back to a fixed width when the system value is missing, so the item area and the bar
    // still agree on a usable strip.
    return cx > 0 ? cx : 16;
}

// The rectangle the items are drawn in (inside the border, left of the bar).
RECTL ItemArea(const ListBox* p) {
    RECTL rcl;
    WinQueryWindowRect(p->hwnd, &rcl);
    rcl.xLeft += kBorder;
    rcl.yBottom += kBorder;
    rcl.yTop -= kBorder;
    rcl.xRight -= kBorder + ScrollWidth();
    // A window smaller than its border and bar would give an inverted rectangle; it becomes an
    // empty one instead.
    if (rcl.xRight < rcl.xLeft) rcl.xRight = rcl.xLeft;
    if (rcl.yTop < rcl.yBottom) rcl.yTop = rcl.yBottom;
    return rcl;
}

// Fills in the item height and the descent from the window's current font. Without a presentation
// space both stay as they were, so a height of 0 is measured again on the next call.
void MeasureFont(ListBox* p) {
    HPS hps = WinGetPS(p->hwnd);
    if (!hps) return;
    pm::gpi::SelectWindowFont(hps, p->hwnd);
    pm::gpi::TextMetrics tm = pm::gpi::Metrics(hps);
    WinReleasePS(hps);
    p->cyItem = std::max(tm.height, 1);
    p->cyDescent = tm.descent;
}

// Measures on first use. The answer is at least 1 because callers divide by it.
LONG ItemHeight(ListBox* p) {
    if (p->cyItem <= 0) MeasureFont(p);
    return p->cyItem > 0 ? p->cyItem : 1;
}

// How many items fit fully (at least one).
LONG PageSize(ListBox* p) {
    RECTL rcl = ItemArea(p);
    // An area 105 high with items of 20 gives 5; an area lower than one item still counts as a
    // page of 1.
    return std::max<LONG>(1, (rcl.yTop - rcl.yBottom) / ItemHeight(p));
}

// The highest top index that still fills the page: 100 items with a page of 10 give 90, and a list
// that fits gives 0.
LONG MaxTop(ListBox* p) { return std::max<LONG>(0, Count(p) - PageSize(p)); }

RECTL ItemRect(ListBox* p, LONG i) {
    RECTL area = ItemArea(p);
    LONG cy = ItemHeight(p);
    // Window coordinates grow upwards, so later items lie lower. With the area's top at 101, a
    // height of 20 and iTop 3, item 5 spans 41 to 61. The index is not checked, and items outside
    // the page get rectangles outside the area.
    LONG top = area.yTop - (i - p->iTop) * cy;
    return {area.xLeft, top - cy, area.xRight, top};
}

// Turns a point into an item index, or LIT_NONE when it lies beside the items or no item has that
// index.
LONG ItemAt(ListBox* p, POINTL ptl) {
    RECTL area = ItemArea(p);
    if (ptl.x < area.xLeft || ptl.x >= area.xRight) return LIT_NONE;
    LONG i = p->iTop + (area.yTop - 1 - ptl.y) / ItemHeight(p);
    // Integer division rounds towards zero, so a point just above the area would otherwise count
    // as the top item.
    if (ptl.y >= area.yTop) i = p->iTop - 1;
    return Valid(p, i) ? i : LIT_NONE;
}

// ---- Looks -----------------------------------------------------------

void SetRgb(HPS hps, uint32_t rgb) {
    // Switches the presentation space to RGB mode, so that GpiSetColor takes the value as a colour
    // and not as an index into the colour table.
    GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
    GpiSetColor(hps, LONG(rgb));
}

void PaintItems(ListBox* p, HPS hps) {
    RECTL rclWin;
    WinQueryWindowRect(p->hwnd, &rclWin);
    bool fEnabled = WinIsWindowEnabled(p->hwnd);
    uint32_t back = pm::gpi::WindowColor(p->hwnd, PP_BACKGROUNDCOLOR, PP_BACKGROUNDCOLORINDEX,
                                         pm::gpi::ColorToRgb(SYSCLR_ENTRYFIELD));
    uint32_t fore = fEnabled
                        ? pm::gpi::WindowColor(p->hwnd, PP_FOREGROUNDCOLOR, PP_FOREGROUNDCOLORINDEX,
                                               pm::gpi::ColorToRgb(SYSCLR_WINDOWTEXT))
                        : pm::gpi::WindowColor(p->hwnd, PP_DISABLEDFOREGROUNDCOLOR, PP_DISABLEDFOREGROUNDCOLORINDEX,
                                               pm::gpi::ColorToRgb(SYSCLR_MENUDISABLEDTEXT));
    uint32_t hiBack = pm::gpi::WindowColor(p->hwnd, PP_HILITEBACKGROUNDCOLOR, PP_HILITEBACKGROUNDCOLORINDEX,
                                           pm::gpi::ColorToRgb(SYSCLR_HILITEBACKGROUND));
    uint32_t hiFore = pm::gpi::WindowColor(p->hwnd, PP_HILITEFOREGROUNDCOLOR, PP_HILITEFOREGROUNDCOLORINDEX,
                                           pm::gpi::ColorToRgb(SYSCLR_HILITEFOREGROUND));
    // The outline surrounds the text part only; the strip of the scroll bar is left to the child.
    pm::look::Outline(hps, {rclWin.xLeft, rclWin.yBottom, rclWin.xRight - ScrollWidth(), rclWin.yTop},
                      pm::look::DarkColor());
    RECTL area = ItemArea(p);
    // Redraw asks for no erasing, so the whole area is filled here, including the blank strip
    // below the last whole item. With an area 45 high and items of 20, two are drawn and 5 pixels
    // stay blank.
    pm::gpi::FillRgb(hps, area, back);
    // Texts are drawn at full length; the clipping keeps long ones off the border and the scroll
    // bar.
    GpiIntersectClipRectangle(hps, &area);
    pm::gpi::SelectWindowFont(hps, p->hwnd);
    for (LONG i = p->iTop; i < Count(p); ++i) {
        RECTL rcl = ItemRect(p, i);
        if (rcl.yBottom < area.yBottom) break;  // only whole items, never half of one
        const Item& it = p->items[size_t(i)];
        if (it.fSelected) pm::gpi::FillRgb(hps, rcl, hiBack);
        SetRgb(hps, it.fSelected ? hiFore : fore);
        // Text is placed by its baseline, which lies the font's descent above the bottom of the
        // line.
        POINTL ptl = {rcl.xLeft + 2, rcl.yBottom + p->cyDescent};
        if (!it.text.empty()) GpiCharStringAt(hps, &ptl, LONG(it.text.size()), it.text.c_str());
        if (p->fFocus && i == p->iCursor) pm::look::FocusRect(hps, rcl);
    }
}

// ---- Behaviour -------------------------------------------------------

// Tells the owner; answers whether the list box still exists afterwards
// (an owner may destroy it in answer).
bool Notify(ListBox* p, USHORT code) {
    // The handle is saved before sending because p may be freed by the time the owner answers. The
    // check afterwards compares p with the stored pointer without reading through it.
    HWND hwnd = p->hwnd;
    HWND hwndOwner = WinQueryWindow(hwnd, QW_OWNER);
    if (hwndOwner)
        WinSendMsg(hwndOwner, WM_CONTROL, MPFROM2SHORT(WinQueryWindowUShort(hwnd, QWS_ID), code), MPFROMHWND(hwnd));
    return WinIsWindow(0, hwnd) && Data(hwnd) == p;
}

void Redraw(ListBox* p) { WinInvalidateRect(p->hwnd, nullptr, FALSE); }

// Passes page size, item count, position and range to the bar. Call it after any change to the
// count, the top index, the item height or the window size.
void UpdateScrollBar(ListBox* p) {
    if (!p->hwndScroll) return;
    LONG page = PageSize(p);
    // The message fields are 16 bits wide, so larger values are capped: 40000 items are reported
    // as 32767.
    WinSendMsg(p->hwndScroll, SBM_SETTHUMBSIZE,
               MPFROM2SHORT(USHORT(std::min<LONG>(page, 0x7fff)), USHORT(std::min<LONG>(Count(p), 0x7fff))), 0);
    WinSendMsg(p->hwndScroll, SBM_SETSCROLLBAR, MPFROMSHORT(SHORT(std::min<LONG>(p->iTop, 0x7fff))),
               MPFROM2SHORT(0, SHORT(std::min<LONG>(MaxTop(p), 0x7fff))));
}

void PlaceScrollBar(ListBox* p) {
    if (!p->hwndScroll) return;
    RECTL rcl;
    WinQueryWindowRect(p->hwnd, &rcl);
    LONG cx = ScrollWidth();
    WinSetWindowPos(p->hwndScroll, HWND_TOP, rcl.xRight - cx, 0, cx, rcl.yTop, SWP_MOVE | SWP_SIZE | SWP_SHOW);
}

// Scrolls so that iTop is the first visible item, limited to what MaxTop allows. Nothing is
// redrawn when the position stays the same, so callers that changed something else must call
// Redraw themselves.
void SetTop(ListBox* p, LONG iTop) {
    iTop = std::clamp<LONG>(iTop, 0, MaxTop(p));
    if (iTop == p->iTop) return;
    p->iTop = iTop;
    UpdateScrollBar(p);
    Redraw(p);
}

// Scrolls by the least amount that brings item i into the page. With a page of 10 and iTop 0,
// showing item 12 sets iTop to 3, so that items 3 to 12 are visible.
void ShowItem(ListBox* p, LONG i) {
    if (!Valid(p, i)) return;
    if (i < p->iTop)
        SetTop(p, i);
    else if (i >= p->iTop + PageSize(p))
        SetTop(p, i - PageSize(p) + 1);
}

// Selects or deselects one item; in a single-selection list selecting one
// deselects the rest. Returns true when anything changed.
bool Select(ListBox* p, LONG i, bool fSelect) {
    // The caller must have checked i, as it is used as an index unchecked. This neither redraws
    // nor notifies; callers do both when the answer is true.
    bool fChanged = false;
    if (!p->fMulti && fSelect) {
        for (LONG j = 0; j < Count(p); ++j)
            if (j != i && p->items[size_t(j)].fSelected) {
                p->items[size_t(j)].fSelected = false;
                fChanged = true;
            }
    }
    if (p->items[size_t(i)].fSelected != fSelect) {
        p->items[size_t(i)].fSelected = fSelect;
        fChanged = true;
    }
    // Selecting takes the cursor along, deselecting leaves it where it is.
    if (fSelect) p->iCursor = i;
    return fChanged;
}

// A user's choice of item i: moves the cursor there, selects it and tells
// the owner.
bool Choose(ListBox* p, LONG i) {
    // True means that the list box still exists, not that something was chosen, so an invalid
    // index also gives true. After false, p must not be touched.
    if (!Valid(p, i)) return true;
    bool fChanged = Select(p, i, true);
    bool fMoved = p->iCursor != i;
    p->iCursor = i;
    ShowItem(p, i);
    if (fChanged || fMoved) Redraw(p);
    // Notifying comes last because the owner may destroy the list box. Choosing an item that is
    // already selected sends nothing.
    return !fChanged || Notify(p, LN_SELECT);
}

// Compares one item with the search text: anywhere in it with LSS_SUBSTRING, at its start with
// LSS_PREFIX, otherwise as a whole. LSS_SUBSTRING wins when both are given.
bool Matches(const std::string& item, const char* psz, USHORT fl) {
    size_t n = std::strlen(psz);
    auto eq = [fl](char a, char b) {
        if (fl & LSS_CASESENSITIVE) return a == b;
        // The casts are needed because tolower is undefined for negative values, which characters
        // above 127 can have as plain char.
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    };
    if (fl & LSS_SUBSTRING) {
        return std::search(item.begin(), item.end(), psz, psz + n, eq) != item.end();
    }
    // The length test must come first, since std::equal reads n characters of the item.
    if (fl & LSS_PREFIX) return item.size() >= n && std::equal(psz, psz + n, item.begin(), eq);
    return item.size() == n && std::equal(psz, psz + n, item.begin(), eq);
}

// Searches from the item after `iStart` (LIT_FIRST: from the first), wrapping
// round once.
LONG Search(const ListBox* p, const char* psz, USHORT fl, LONG iStart) {
    LONG n = Count(p);
    if (n == 0) return LIT_NONE;
    // An invalid start also means from the first item. Starting after the last item gives i0 equal
    // to n, which the modulo below turns into 0. The start item itself is tried last, so a sole
    // match is found again.
    LONG i0 = iStart == LIT_FIRST || !Valid(p, iStart) ? 0 : iStart + 1;
    for (LONG k = 0; k < n; ++k) {
        LONG i = (i0 + k) % n;
        if (Matches(p->items[size_t(i)].text, psz, fl)) return i;
    }
    return LIT_NONE;
}

// ---- Messages of the list ---------------------------------------------

int CompareNoCase(const std::string& a, const std::string& b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        int ca = std::tolower(static_cast<unsigned char>(a[i])), cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca - cb;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// Inserts a copy of the text and returns the index it got. A position beyond the end appends;
// negative values other than the LIT_ codes handled here give LIT_ERROR.
MRESULT OnInsertItem(ListBox* p, MPARAM mp1, MPARAM mp2) {
    const char* psz = static_cast<const char*>(PVOIDFROMMP(mp2));
    if (!psz) return MRFROMLONG(ULONG(LIT_ERROR));
    SHORT sWhere = SHORT(SHORT1FROMMP(mp1));
    LONG i;
    std::string text(psz);
    if (sWhere == LIT_SORTASCENDING || sWhere == LIT_SORTDESCENDING) {
        // After the last item that does not sort behind the new one, so
        // that equal texts keep the order they came in (a sorted list stays
        // sorted; a binary search keeps filling a large folder fast).
        bool fAsc = sWhere == LIT_SORTASCENDING;
        // Relies on the list being sorted already in the same direction. Adding "b" ascending to
        // "a", "B", "c" passes "B" as equal, stops at "c" and gives index 2.
        auto it = std::upper_bound(p->items.begin(), p->items.end(), text, [fAsc](const std::string& t, const Item& e) {
            int c = CompareNoCase(t, e.text);
            return fAsc ? c < 0 : c > 0;
        });
        i = LONG(it - p->items.begin());
    } else if (sWhere == LIT_END || sWhere > Count(p)) {
        i = Count(p);
    } else if (sWhere >= 0) {
        i = sWhere;
    } else {
        return MRFROMLONG(ULONG(LIT_ERROR));
    }
    try {
        p->items.insert(p->items.begin() + i, Item{std::move(text), 0, false});
    } catch (const std::bad_alloc&) {
        return MRFROMLONG(ULONG(LIT_MEMERROR));
    }
    // Keeps the cursor on the item it was on, which has moved down by one. The first item of an
    // empty list has nothing to shift, so the cursor stays 0.
    if (p->iCursor >= i && Count(p) > 1) ++p->iCursor;
    UpdateScrollBar(p);
    Redraw(p);
    return MRFROMLONG(ULONG(i));
}

// Returns the number of items left, or LIT_ERROR for an invalid index. The owner is not notified,
// even when the deleted item was selected.
MRESULT OnDeleteItem(ListBox* p, MPARAM mp1) {
    LONG i = SHORT(SHORT1FROMMP(mp1));
    if (!Valid(p, i)) return MRFROMLONG(ULONG(LIT_ERROR));
    p->items.erase(p->items.begin() + i);
    // The cursor follows its item when an earlier one goes, and steps back when the last item
    // under it goes: with five items and the cursor on 4, deleting 4 leaves it on 3. Otherwise it
    // lands on the item that moved up into its place.
    if (p->iCursor > i || p->iCursor >= Count(p)) p->iCursor = std::max<LONG>(0, p->iCursor - 1);
    p->iTop = std::clamp<LONG>(p->iTop, 0, MaxTop(p));
    UpdateScrollBar(p);
    Redraw(p);
    return MRFROMLONG(ULONG(Count(p)));
}

MRESULT OnDeleteAll(ListBox* p) {
    p->items.clear();
    p->iTop = 0;
    p->iCursor = 0;
    UpdateScrollBar(p);
    Redraw(p);
    return MRFROMLONG(TRUE);
}

// Selects or deselects by program. A change to a single item sends LN_SELECT just as a user's
// choice does, so an owner that sends this message from its LN_SELECT handler is called again if
// the selection changes.
MRESULT OnSelectItem(ListBox* p, MPARAM mp1, MPARAM mp2) {
    LONG i = SHORT(SHORT1FROMMP(mp1));
    bool fSelect = LONGFROMMP(mp2) != 0;
    // LIT_NONE clears the whole selection, and does so without notifying the owner.
    if (i == LIT_NONE) {
        bool fChanged = false;
        for (Item& it : p->items) {
            fChanged = fChanged || it.fSelected;
            it.fSelected = false;
        }
        if (fChanged) Redraw(p);
        return MRFROMLONG(TRUE);
    }
    if (!Valid(p, i)) return MRFROMLONG(FALSE);
    bool fChanged = Select(p, i, fSelect);
    if (fSelect) ShowItem(p, i);
    if (fChanged) {
        Redraw(p);
        Notify(p, LN_SELECT);
    }
    return MRFROMLONG(TRUE);
}

MRESULT OnQuerySelection(ListBox* p, MPARAM mp1) {
    LONG iStart = SHORT(SHORT1FROMMP(mp1));
    // The search begins after iStart, so a caller can walk a multiple selection by passing back
    // the last answer. With 2 and 5 selected, LIT_FIRST gives 2, then 2 gives 5, then 5 gives
    // LIT_NONE.
    LONG i = iStart == LIT_FIRST ? 0 : iStart + 1;
    for (; i >= 0 && i < Count(p); ++i)
        if (p->items[size_t(i)].fSelected) return MRFROMLONG(ULONG(i));
    return MRFROMLONG(ULONG(LIT_NONE));
}

MRESULT OnQueryItemText(ListBox* p, MPARAM mp1, MPARAM mp2) {
    LONG i = SHORT(SHORT1FROMMP(mp1));
    LONG cchMax = SHORT2FROMMP(mp1);
    char* pch = static_cast<char*>(PVOIDFROMMP(mp2));
    if (!Valid(p, i) || !pch || cchMax <= 0) return 0;
    const std::string& s = p->items[size_t(i)].text;
    // The buffer size includes the terminating zero: "Hello" with room for 4 is copied as "Hel"
    // and returns 3.
    LONG n = std::min<LONG>(LONG(s.size()), cchMax - 1);
    std::memcpy(pch, s.data(), size_t(n));
    pch[n] = 0;
    return MRFROMLONG(ULONG(n));
}

MRESULT OnSetItemText(ListBox* p, MPARAM mp1, MPARAM mp2) {
    LONG i = SHORT(SHORT1FROMMP(mp1));
    const char* psz = static_cast<const char*>(PVOIDFROMMP(mp2));
    if (!Valid(p, i) || !psz) return MRFROMLONG(FALSE);
    // The item keeps its index; a sorted list is not sorted again, so later sorted insertions need
    // the new text to fit its place.
    p->items[size_t(i)].text = psz;
    Redraw(p);
    return MRFROMLONG(TRUE);
}

MRESULT OnSearchString(ListBox* p, MPARAM mp1, MPARAM mp2) {
    const char* psz = static_cast<const char*>(PVOIDFROMMP(mp2));
    if (!psz) return MRFROMLONG(ULONG(LIT_ERROR));
    // The low half of mp1 holds the LSS_ flags, the high half the item to start after.
    return MRFROMLONG(ULONG(Search(p, psz, SHORT1FROMMP(mp1), SHORT(SHORT2FROMMP(mp1)))));
}

// ---- Input -----------------------------------------------------------

// First-letter search: the next item after the cursor whose text starts
// with the typed character.
void SearchLetter(ListBox* p, char ch) {
    char sz[2] = {ch, 0};
    LONG i = Search(p, sz, LSS_PREFIX, Valid(p, p->iCursor) ? p->iCursor : LIT_FIRST);
    if (i != LIT_NONE) Choose(p, i);
}

// Moves the cursor to i, stopping at either end of the list. In a multiple-selection list the
// selection stays as it is; in a single one the item is chosen too, which may end in p being
// freed.
void MoveCursor(ListBox* p, LONG i) {
    if (Count(p) == 0) return;
    i = std::clamp<LONG>(i, 0, Count(p) - 1);
    if (p->fMulti) {
        p->iCursor = i;
        ShowItem(p, i);
        Redraw(p);
    } else {
        Choose(p, i);
    }
}

MRESULT OnChar(ListBox* p, HWND hwnd, MPARAM mp1, MPARAM mp2) {
    USHORT fs = SHORT1FROMMP(mp1);
    if (fs & KC_KEYUP) return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
    if (fs & KC_VIRTUALKEY) {
        LONG page = PageSize(p);
        switch (SHORT2FROMMP(mp2)) {
            case VK_UP: MoveCursor(p, p->iCursor - 1); return MRFROMLONG(TRUE);
            case VK_DOWN: MoveCursor(p, p->iCursor + 1); return MRFROMLONG(TRUE);
            case VK_PAGEUP: MoveCursor(p, p->iCursor - page + 1); return MRFROMLONG(TRUE);
            // One less than a page: with a page of 10 the cursor goes from item 0 to 9, the last
            // visible one, and then to 18.
            case VK_PAGEDOWN: MoveCursor(p, p->iCursor + page - 1); return MRFROMLONG(TRUE);
            case VK_HOME: MoveCursor(p, 0); return MRFROMLONG(TRUE);
            case VK_END: MoveCursor(p, Count(p) - 1); return MRFROMLONG(TRUE);
            case VK_SPACE:
                // Space toggles the item under the cursor in a multiple-selection list; in a
                // single one the key is taken without effect.
                if (p->fMulti && Valid(p, p->iCursor)) {
                    Select(p, p->iCursor, !p->items[size_t(p->iCursor)].fSelected);
                    Redraw(p);
                    Notify(p, LN_SELECT);
                }
                return MRFROMLONG(TRUE);
            case VK_ENTER:
            case VK_NEWLINE:
                // The owner hears of Enter; the dialog manager still gets the key.
                Notify(p, LN_ENTER);
                // Uses the hwnd parameter because p may be gone after the notification.
                return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
            default: break;
        }
    }
    // Characters typed with Ctrl or Alt are no letter search and go to the default procedure.
    if ((fs & KC_CHAR) && !(fs & (KC_CTRL | KC_ALT))) {
        char ch = char(SHORT1FROMMP(mp2) & 0xff);
        // Compared as unsigned, so that code page characters above 127 are not taken for negative
        // values and refused. Control characters and the space do not search.
        if (static_cast<unsigned char>(ch) > ' ') {
            SearchLetter(p, ch);
            return MRFROMLONG(TRUE);
        }
    }
    return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
}

// The halves are cast to signed values because the pointer can be left of or below the window
// during capture: 0xfffb means -5.
POINTL PointOf(MPARAM mp1) { return {SHORT(SHORT1FROMMP(mp1)), SHORT(SHORT2FROMMP(mp1))}; }

MRESULT OnButton1Down(ListBox* p, MPARAM mp1) {
    if (!WinIsWindowEnabled(p->hwnd)) return MRFROMLONG(TRUE);
    if (WinQueryFocus(HWND_DESKTOP) != p->hwnd) WinSetFocus(HWND_DESKTOP, p->hwnd);
    LONG i = ItemAt(p, PointOf(mp1));
    // A press on the blank space below the items takes the focus but leaves the selection alone.
    if (i == LIT_NONE) return MRFROMLONG(TRUE);
    if (p->fMulti) {
        p->iCursor = i;
        Select(p, i, !p->items[size_t(i)].fSelected);
        Redraw(p);
        Notify(p, LN_SELECT);
    } else {
        // Tracking and capture are set before Choose, after which p may no longer exist; OnDestroy
        // gives the capture back in that case.
        p->fTracking = true;
        WinSetCapture(HWND_DESKTOP, p->hwnd);
        Choose(p, i);
    }
    return MRFROMLONG(TRUE);
}

MRESULT OnMouseMove(ListBox* p, HWND hwnd, MPARAM mp1, MPARAM mp2) {
    if (!p->fTracking) return WinDefWindowProc(hwnd, WM_MOUSEMOVE, mp1, mp2);
    POINTL ptl = PointOf(mp1);
    RECTL area = ItemArea(p);
    LONG i;
    // Outside the area the target is the item just before or after the page, which Choose then
    // scrolls into view: with iTop 5 and a page of 10 that is item 4 or 15. The horizontal
    // position does not matter while tracking.
    if (ptl.y >= area.yTop)
        i = p->iTop - 1;
    else if (ptl.y < area.yBottom)
        i = p->iTop + PageSize(p);
    else
        i = p->iTop + (area.yTop - 1 - ptl.y) / ItemHeight(p);
    // The inner max keeps the upper limit from falling below the lower one for an empty list,
    // which std::clamp does not allow.
    i = std::clamp<LONG>(i, 0, std::max<LONG>(0, Count(p) - 1));
    // Small movements within the same item are ignored, so the owner hears only of real changes.
    if (Count(p) > 0 && i != p->iCursor) Choose(p, i);
    return MRFROMLONG(TRUE);
}

MRESULT OnButton1Up(ListBox* p) {
    if (p->fTracking) {
        p->fTracking = false;
        // Released only if still held here, so that another window's capture is not taken away.
        if (WinQueryCapture(HWND_DESKTOP) == p->hwnd) WinSetCapture(HWND_DESKTOP, NULLHANDLE);
    }
    return MRFROMLONG(TRUE);
}

MRESULT OnButton1DblClk(ListBox* p, MPARAM mp1) {
    LONG i = ItemAt(p, PointOf(mp1));
    if (i == LIT_NONE) return MRFROMLONG(TRUE);
    // In a single-selection list the item is chosen before LN_ENTER, so that the owner finds it
    // selected. If it destroys the list box on LN_SELECT, p is gone and nothing more may be sent.
    if (!p->fMulti && !Choose(p, i)) return MRFROMLONG(TRUE);
    Notify(p, LN_ENTER);
    return MRFROMLONG(TRUE);
}

MRESULT OnWheel(ListBox* p, MPARAM mp2) {
    SHORT lines = SHORT(SHORT1FROMMP(mp2));
    // Positive counts scroll towards the start of the list; selection and cursor stay as they are.
    SetTop(p, p->iTop - lines);
    Notify(p, LN_SCROLL);
    return MRFROMLONG(TRUE);
}

MRESULT OnVScroll(ListBox* p, MPARAM mp2) {
    // The low half is the slider position, the high half the scroll command. Commands not listed
    // below neither scroll nor notify.
    SHORT sPos = SHORT(SHORT1FROMMP(mp2));
    LONG page = PageSize(p);
    switch (SHORT2FROMMP(mp2)) {
        case SB_LINEUP: SetTop(p, p->iTop - 1); break;
        case SB_LINEDOWN: SetTop(p, p->iTop + 1); break;
        case SB_PAGEUP: SetTop(p, p->iTop - page); break;
        case SB_PAGEDOWN: SetTop(p, p->iTop + page); break;
        case SB_SLIDERTRACK:
        case SB_SLIDERPOSITION: SetTop(p, sPos); break;
        default: return 0;
    }
    Notify(p, LN_SCROLL);
    return 0;
}

MRESULT OnSetFocus(ListBox* p, MPARAM mp2) {
    p->fFocus = LONGFROMMP(mp2) != 0;
    // The focus rectangle is drawn only while fFocus is set, so both gaining and losing the focus
    // need a repaint.
    Redraw(p);
    Notify(p, p->fFocus ? LN_SETFOCUS : LN_KILLFOCUS);
    return 0;
}

MRESULT OnCreate(HWND hwnd) {
    auto* p = new (std::nothrow) ListBox;
    // TRUE in answer to WM_CREATE makes the creation of the window fail.
    if (!p) return MRFROMLONG(TRUE);
    p->hwnd = hwnd;
    // Both styles lead to the same behaviour: each click or Space toggles one item.
    p->fMulti = (WinQueryWindowULong(hwnd, QWL_STYLE) & (LS_MULTIPLESEL | LS_EXTENDEDSEL)) != 0;
    // Stored before the child is created, so that messages arriving meanwhile already find the
    // record.
    WinSetWindowPtr(hwnd, kSlot, p);
    RECTL rcl;
    WinQueryWindowRect(hwnd, &rcl);
    LONG cx = ScrollWidth();
    // The list box is both parent and owner of the bar; as owner it receives the WM_VSCROLL
    // messages. If creation fails, hwndScroll is null and the helpers skip it.
    p->hwndScroll = WinCreateWindow(hwnd, WC_SCROLLBAR, "", WS_VISIBLE | SBS_VERT, rcl.xRight - cx, 0, cx, rcl.yTop,
                                    hwnd, HWND_TOP, kidScroll, nullptr, nullptr);
    UpdateScrollBar(p);
    return MRFROMLONG(FALSE);
}

void OnDestroy(HWND hwnd) {
    ListBox* p = Data(hwnd);
    if (!p) return;
    if (WinQueryCapture(HWND_DESKTOP) == hwnd) WinSetCapture(HWND_DESKTOP, NULLHANDLE);
    // Cleared before the record is freed, so that later messages go to the default procedure and a
    // Notify still under way sees that p is gone.
    WinSetWindowPtr(hwnd, kSlot, nullptr);
    delete p;
}

void OnPaint(HWND hwnd, ListBox* p) {
    HPS hps = WinBeginPaint(hwnd, NULLHANDLE, nullptr);
    PaintItems(p, hps);
    WinEndPaint(hps);
}

MRESULT EXPENTRY ListBoxProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // Handled before the lookup because no record exists yet; every other message needs one.
    if (msg == WM_CREATE) return OnCreate(hwnd);
    ListBox* p = Data(hwnd);
    if (!p) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    switch (msg) {
        case WM_DESTROY: OnDestroy(hwnd); return 0;
        case WM_PAINT: OnPaint(hwnd, p); return 0;
        case WM_SIZE:
            PlaceScrollBar(p);
            // A taller window can leave the top index too high: with 20 items and iTop 15, growing
            // to a page of 10 brings it back to 10.
            p->iTop = std::clamp<LONG>(p->iTop, 0, MaxTop(p));
            UpdateScrollBar(p);
            Redraw(p);
            return 0;
        case WM_PRESPARAMCHANGED:
            // Forces a new measurement with the changed font. A height set by LM_SETITEMHEIGHT is
            // replaced as well.
            p->cyItem = 0;
            UpdateScrollBar(p);
            Redraw(p);
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
        case WM_ENABLE: Redraw(p); return WinDefWindowProc(hwnd, msg, mp1, mp2);
        case WM_SETFOCUS: return OnSetFocus(p, mp2);
        case WM_CHAR: return OnChar(p, hwnd, mp1, mp2);
        case WM_BUTTON1DOWN: return OnButton1Down(p, mp1);
        case WM_BUTTON1UP: return OnButton1Up(p);
        case WM_BUTTON1DBLCLK: return OnButton1DblClk(p, mp1);
        case WM_MOUSEMOVE: return OnMouseMove(p, hwnd, mp1, mp2);
        case WM_MOUSEWHEEL: return OnWheel(p, mp2);
        case WM_VSCROLL: return OnVScroll(p, mp2);
        case WM_QUERYDLGCODE: return 0;
        case LM_QUERYITEMCOUNT: return MRFROMLONG(ULONG(Count(p)));
        case LM_INSERTITEM: return OnInsertItem(p, mp1, mp2);
        case LM_DELETEITEM: return OnDeleteItem(p, mp1);
        case LM_DELETEALL: return OnDeleteAll(p);
        case LM_SELECTITEM: return OnSelectItem(p, mp1, mp2);
        case LM_QUERYSELECTION: return OnQuerySelection(p, mp1);
        case LM_QUERYITEMTEXT: return OnQueryItemText(p, mp1, mp2);
        case LM_QUERYITEMTEXTLENGTH: {
            LONG i = SHORT(SHORT1FROMMP(mp1));
            return MRFROMLONG(ULONG(Valid(p, i) ? LONG(p->items[size_t(i)].text.size()) : LIT_ERROR));
        }
        case LM_SETITEMTEXT: return OnSetItemText(p, mp1, mp2);
        case LM_SEARCHSTRING: return OnSearchString(p, mp1, mp2);
        case LM_SETTOPINDEX: {
            LONG i = SHORT(SHORT1FROMMP(mp1));
            if (!Valid(p, i)) return MRFROMLONG(FALSE);
            SetTop(p, i);
            return MRFROMLONG(TRUE);
        }
        // LIT_NONE tells an empty list apart from one that is scrolled to item 0.
        case LM_QUERYTOPINDEX: return MRFROMLONG(ULONG(Count(p) ? p->iTop : LIT_NONE));
        case LM_SETITEMHANDLE: {
            LONG i = SHORT(SHORT1FROMMP(mp1));
            if (!Valid(p, i)) return MRFROMLONG(FALSE);
            p->items[size_t(i)].handle = LONGFROMMP(mp2);
            return MRFROMLONG(TRUE);
        }
        case LM_QUERYITEMHANDLE: {
            LONG i = SHORT(SHORT1FROMMP(mp1));
            // An invalid index and a handle that was never set both give 0.
            return MRFROMLONG(Valid(p, i) ? p->items[size_t(i)].handle : 0);
        }
        case LM_SETITEMHEIGHT: {
            LONG cy = LONG(LONGFROMMP(mp1));
            if (cy <= 0) return MRFROMLONG(FALSE);
            // Replaces the measured height until the next presentation parameter change; the page
            // size changes with it, so the bar is updated.
            p->cyItem = cy;
            UpdateScrollBar(p);
            Redraw(p);
            return MRFROMLONG(TRUE);
        }
        default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

// Its scroll bar is a child that paints itself: its own painting keeps out
// of it.
pm::core::ClassRegistrar registrar(WC_LISTBOX, ListBoxProc, CS_SIZEREDRAW | CS_CLIPCHILDREN, 2 * sizeof(void*));

}  // namespace
