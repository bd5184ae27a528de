// The menu control (WC_MENU): menu bars, pull-downs, pop-up menus, and the
// layout, painting and running of the frame's system menu and
// minimise/maximise buttons (made in framectls.cpp). Items live in a plain
// record per menu window (menu_record.h); submenus are menu windows of their own, parked
// under the object window while closed and shown as top-level windows of
// the desktop while open. Menu mode (one per process) tracks the open
// chain of menus and is driven by the mouse messages of the menu windows
// (the root menu holds the capture) and the keys of the root (it holds the
// focus). A chosen item closes every menu first; its WM_COMMAND is posted
// afterwards.
//
// Sections: records and lookup - layout - painting - item messages -
// menu mode - mouse and keys - public calls - dump and script hooks.
#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "codepage.h"
#include "controls/menu.h"
#include "controls/menu_record.h"
#include "core.h"
#include "gpi.h"
#include "helpmgr.h"
#include "look.h"
#include "pm/pmwin.h"
#include "resources.h"

namespace pm::menu::rec {

std::unordered_map<HWND, Menu>& Menus() {
    static std::unordered_map<HWND, Menu> m;
    return m;
}
const pm::core::LiveCount kMenus("menu-records", [] { return Menus().size(); });

Menu* Get(HWND hwnd) {
    auto it = Menus().find(hwnd);
    return it == Menus().end() ? nullptr : &it->second;
}

void Repaint(HWND hwnd) { WinInvalidateRect(hwnd, nullptr, FALSE); }

HWND CreateMenuWindow(HWND hwndParent, HWND hwndOwner, ULONG id, Kind kind, ULONG flStyle) {
    // A menu parked under the object window opens later as a top-level
    // window of the desktop; created there first (hidden), it is known to
    // the host as a pop-up surface from the start.
    bool fPark = hwndParent == HWND_OBJECT;
    HWND hwnd =
        WinCreateWindow(fPark ? HWND_DESKTOP : hwndParent, WC_MENU, "", fPark ? (flStyle & ~WS_VISIBLE) : flStyle, 0, 0,
                        0, 0, hwndOwner, HWND_TOP, id, nullptr, nullptr);
    if (!hwnd) return NULLHANDLE;
    if (fPark) WinSetParent(hwnd, HWND_OBJECT, FALSE);
    if (Menu* m = Get(hwnd)) m->kind = kind;
    return hwnd;
}

}  // namespace pm::menu::rec

namespace {

using namespace pm::menu::rec;

// ==== records and lookup ===============================================

// Finds an item by id in the menu, and in its submenus when fSearch.
bool FindItem(HWND hwnd, USHORT id, bool fSearch, HWND* phwndIn, int* pi, int depth = 0) {
    Menu* m = Get(hwnd);
    if (!m || depth > 16) return false;
    for (size_t i = 0; i < m->items.size(); i++) {
        if (m->items[i].id == id && !(m->items[i].style & MIS_SEPARATOR && id == 0xffff)) {
            *phwndIn = hwnd;
            *pi = int(i);
            return true;
        }
    }
    if (!fSearch) return false;
    for (auto& it : m->items)
        if (it.hwndSub && FindItem(it.hwndSub, id, true, phwndIn, pi, depth + 1)) return true;
    return false;
}

// Text without "~", the text before "\t" and the accelerator text after it.
struct ItemText {
    std::string label;
    std::string accel;
    int iMnemonic = -1;  // index in label of the underlined character
};

ItemText SplitText(const std::string& s) {
    ItemText t;
    std::string left = s, right;
    size_t tab = s.find('\t');
    if (tab != std::string::npos) {
        left = s.substr(0, tab);
        right = s.substr(tab + 1);
    }
    for (size_t i = 0; i < left.size(); i++) {
        if (left[i] == '~' && i + 1 < left.size()) {
            // "~~" is a tilde of its own, not a mnemonic.
            if (left[i + 1] != '~' && t.iMnemonic < 0) t.iMnemonic = int(t.label.size());
            i++;
        }
        t.label += left[i];
    }
    for (char c : right)
        if (c != '~') t.accel += c;
    return t;
}

char LowerCp850(unsigned char c) {
    char32_t u = pm::cp850::ToUnicode(c);
    if (u >= 'A' && u <= 'Z') return char(c + 32);
    // The German capitals of code page 850 and their small letters.
    switch (c) {
        case 0x8E: return char(0x84);  // Ä ä
        case 0x99: return char(0x94);  // Ö ö
        case 0x9A: return char(0x81);  // Ü ü
        default: return char(c);
    }
}

// The mnemonic character of an item (lower case), or 0.
char MnemonicOf(const Item& it) {
    if (!(it.style & MIS_TEXT) || (it.style & (MIS_BITMAP | MIS_SEPARATOR))) return 0;
    ItemText t = SplitText(it.text);
    if (t.iMnemonic < 0) return 0;
    return LowerCp850((unsigned char)t.label[size_t(t.iMnemonic)]);
}

bool IsSeparator(const Item& it) { return (it.style & MIS_SEPARATOR) != 0; }
bool IsBitmap(const Item& it) { return (it.style & MIS_BITMAP) != 0; }
bool Selectable(const Item& it) { return !IsSeparator(it) && !(it.style & MIS_STATIC); }

// ==== layout ===========================================================

LONG SysValue(LONG sv) { return WinQuerySysValue(HWND_DESKTOP, sv); }

// A presentation space for measuring text outside painting.
struct MeasurePS {
    pm::Surface surf;
    HPS hps = NULLHANDLE;
    explicit MeasurePS(HWND hwnd) {
        surf.Resize(1, 1);
        hps = pm::gpi::CreatePS(NULLHANDLE, &surf, POINTL{0, 0}, {});
        if (hps) pm::gpi::SelectWindowFont(hps, hwnd);
    }
    ~MeasurePS() {
        if (hps) pm::gpi::DestroyPS(hps);
    }
    int Width(const std::string& s) const {
        return hps && !s.empty() ? pm::gpi::TextWidth(hps, s.data(), int(s.size())) : 0;
    }
};

constexpr int kBarPadX = 6;  // blank left and right of a bar item's text
constexpr int kBmpPad = 2;  // around a bitmap item
constexpr int kCheckColumn = 16;  // left of a pull-down's texts: the check mark
constexpr int kArrowColumn = 14;  // right of them: the submenu arrow
constexpr int kAccelGap = 16;  // between an item's text and its accelerator text
constexpr int kSeparatorCy = 6;

int ItemHeightVertical(const Item& it, int cyText) {
    if (IsSeparator(it)) return kSeparatorCy;
    if (IsBitmap(it)) return std::max(it.cyBmp + 2 * kBmpPad, cyText);
    return cyText;
}

// Lays out a bar (items in rows, wrapped at cx) for a window cx wide and
// cy high; returns the height the rows need.
int LayoutBar(HWND hwnd, Menu& m, int cx, int cy) {
    MeasurePS mps(hwnd);
    int cyRow = SysValue(SV_CYMENU);
    struct Placed {
        int x, w, h, row;
    };
    std::vector<Placed> placed;
    std::vector<int> rowH;
    int x = 0, row = 0;
    rowH.push_back(cyRow);
    for (auto& it : m.items) {
        int w, h = cyRow;
        if (IsSeparator(it)) {
            w = 2 * kBarPadX;
        } else if (IsBitmap(it)) {
            w = it.cxBmp + 2 * kBmpPad;
            h = std::max(cyRow, it.cyBmp + 2 * kBmpPad);
        } else {
            w = mps.Width(SplitText(it.text).label) + 2 * kBarPadX;
        }
        if (((it.style & MIS_BREAK) || x + w > cx) && x > 0) {
            row++;
            x = 0;
            rowH.push_back(cyRow);
        }
        rowH[size_t(row)] = std::max(rowH[size_t(row)], h);
        placed.push_back({x, w, h, row});
        x += w;
    }
    int total = 0;
    std::vector<int> rowTop;
    for (int h : rowH) {
        rowTop.push_back(total);
        total += h;
    }
    for (size_t i = 0; i < m.items.size(); i++) {
        const Placed& p = placed[i];
        int top = cy - rowTop[size_t(p.row)];
        m.items[i].rcl = RECTL{p.x, top - rowH[size_t(p.row)], p.x + p.w, top};
    }
    return total;
}

// The size a pull-down or pop-up needs, laying its items out for it.
SIZEL LayoutVertical(HWND hwnd, Menu& m) {
    MeasurePS mps(hwnd);
    int cyText = SysValue(SV_CYMENU);
    int wLabel = 0, wAccel = 0, wBmp = 0, total = 0;
    for (auto& it : m.items) {
        total += ItemHeightVertical(it, cyText);
        if (IsBitmap(it)) {
            wBmp = std::max(wBmp, it.cxBmp + 2 * kBmpPad);
        } else if (!IsSeparator(it)) {
            ItemText t = SplitText(it.text);
            wLabel = std::max(wLabel, mps.Width(t.label));
            wAccel = std::max(wAccel, mps.Width(t.accel));
        }
    }
    // The texts are drawn between the check-mark column and the arrow
    // column, so both are kept free in every menu.
    int cx = kCheckColumn + wLabel + (wAccel ? kAccelGap + wAccel : 0) + kArrowColumn;
    cx = std::max(cx, wBmp);
    cx = std::max(cx, 40);
    int cy = std::max(total, 4) + 4;  // 2 pixels of border above and below
    int y = cy - 2;
    for (auto& it : m.items) {
        int h = ItemHeightVertical(it, cyText);
        it.rcl = RECTL{2, y - h, cx + 2, y};
        y -= h;
    }
    return SIZEL{cx + 4, cy};
}

void Layout(HWND hwnd, Menu& m) {
    RECTL rcl{};
    WinQueryWindowRect(hwnd, &rcl);
    int cx = rcl.xRight - rcl.xLeft, cy = rcl.yTop - rcl.yBottom;
    switch (m.kind) {
        case Kind::Bar: LayoutBar(hwnd, m, cx, cy); break;
        case Kind::Vertical: LayoutVertical(hwnd, m); break;
        case Kind::SysMenu:
        case Kind::MinMax: {
            // Square buttons side by side, as wide as the control allows.
            int n = int(m.items.size());
            int w = n ? cx / n : 0;
            for (int i = 0; i < n; i++) m.items[size_t(i)].rcl = RECTL{i * w, 0, (i + 1) * w, cy};
            break;
        }
    }
}

// ==== painting =========================================================

uint32_t Rgb(LONG clr) { return pm::gpi::ColorToRgb(clr); }

void Fill(HPS hps, LONG x0, LONG y0, LONG x1, LONG y1, uint32_t rgb) {
    if (x1 > x0 && y1 > y0) pm::gpi::FillRgb(hps, RECTL{x0, y0, x1, y1}, rgb);
}

// A raised (or, pressed, sunken) edge one pixel wide around rcl.
void Edge(HPS hps, const RECTL& r, bool fSunken) {
    uint32_t lt = fSunken ? Rgb(CLR_DARKGRAY) : Rgb(CLR_WHITE);
    uint32_t rb = fSunken ? Rgb(CLR_WHITE) : Rgb(CLR_DARKGRAY);
    Fill(hps, r.xLeft, r.yTop - 1, r.xRight, r.yTop, lt);
    Fill(hps, r.xLeft, r.yBottom, r.xLeft + 1, r.yTop, lt);
    Fill(hps, r.xLeft, r.yBottom, r.xRight, r.yBottom + 1, rb);
    Fill(hps, r.xRight - 1, r.yBottom, r.xRight, r.yTop, rb);
}

// The glyphs of the frame's own buttons.
void DrawSysGlyph(HPS hps, USHORT id, const RECTL& r, bool fPressed, bool fDisabled) {
    unsigned fl = (fPressed ? pm::look::kPressed : 0) | (fDisabled ? pm::look::kDisabled : 0);
    switch (id) {
        case SC_SYSMENU: pm::look::SysMenuButton(hps, r, fl); break;
        case SC_MINIMIZE: pm::look::FrameCtlButton(hps, r, pm::look::FrameButton::Minimize, fl); break;
        case SC_MAXIMIZE: pm::look::FrameCtlButton(hps, r, pm::look::FrameButton::Maximize, fl); break;
        case SC_RESTORE: pm::look::FrameCtlButton(hps, r, pm::look::FrameButton::Restore, fl); break;
        case SC_CLOSE: pm::look::FrameCtlButton(hps, r, pm::look::FrameButton::Close, fl); break;
        default: pm::look::FrameCtlButton(hps, r, pm::look::FrameButton::Hide, fl); break;
    }
}

// Draws a text left- or right-aligned and centred vertically in rcl; "~"
// underlines the character after it.
void DrawItemText(HPS hps, const std::string& s, RECTL rcl, uint32_t ink, uint32_t bg, ULONG flAlign) {
    if (s.empty()) return;
    pm::gpi::DrawTextRgb(hps, LONG(s.size()), s.data(), &rcl, ink, bg, flAlign | DT_VCENTER | DT_MNEMONIC);
}

void PaintItem(HWND hwnd, HPS hps, const Menu& m, const Item& it, bool fSel) {
    const RECTL& r = it.rcl;
    uint32_t bg = pm::gpi::WindowColor(hwnd, PP_MENUBACKGROUNDCOLOR, PP_MENUBACKGROUNDCOLORINDEX, Rgb(SYSCLR_MENU));
    uint32_t fg = pm::gpi::WindowColor(hwnd, PP_MENUFOREGROUNDCOLOR, PP_MENUFOREGROUNDCOLORINDEX, Rgb(SYSCLR_MENUTEXT));
    uint32_t hiBg =
        pm::gpi::WindowColor(hwnd, PP_MENUHILITEBGNDCOLOR, PP_MENUHILITEBGNDCOLORINDEX, Rgb(SYSCLR_MENUHILITEBGND));
    uint32_t hiFg =
        pm::gpi::WindowColor(hwnd, PP_MENUHILITEFGNDCOLOR, PP_MENUHILITEFGNDCOLORINDEX, Rgb(SYSCLR_MENUHILITE));
    uint32_t disFg = pm::gpi::WindowColor(hwnd, PP_MENUDISABLEDFGNDCOLOR, PP_MENUDISABLEDFGNDCOLORINDEX,
                                          Rgb(SYSCLR_MENUDISABLEDTEXT));
    bool fDisabled = (it.attr & MIA_DISABLED) != 0;
    if (m.kind == Kind::SysMenu || m.kind == Kind::MinMax) {
        DrawSysGlyph(hps, it.id, r, fSel, fDisabled);
        return;
    }
    if (IsSeparator(it)) {
        Fill(hps, r.xLeft, r.yBottom, r.xRight, r.yTop, bg);
        if (m.kind == Kind::Vertical) pm::look::Separator(hps, RECTL{r.xLeft + 2, r.yBottom, r.xRight - 2, r.yTop});
        return;
    }
    bool fHilite = fSel || (it.attr & MIA_HILITED);
    uint32_t back = fHilite ? hiBg : bg;
    Fill(hps, r.xLeft, r.yBottom, r.xRight, r.yTop, back);
    // A highlighted disabled item is greyed in the menu's face colour: the
    // disabled text colour is the highlight's own grey and would vanish.
    uint32_t ink = fDisabled ? (fHilite ? bg : disFg) : (fHilite ? hiFg : fg);
    int cy = r.yTop - r.yBottom;
    if (IsBitmap(it)) {
        int x = r.xLeft + (m.kind == Kind::Bar ? kBmpPad : std::max(kBmpPad, (r.xRight - r.xLeft - it.cxBmp) / 2));
        int y = r.yBottom + (cy - it.cyBmp) / 2;
        if (it.hbm) pm::gpi::DrawImage(hps, it.hbm, x, y, it.cxBmp, it.cyBmp);
        if (fDisabled) {
            // Grey a disabled picture over with every other pixel.
            for (int yy = y; yy < y + it.cyBmp; yy++)
                for (int xx = x + ((yy - y) & 1); xx < x + it.cxBmp; xx += 2) Fill(hps, xx, yy, xx + 1, yy + 1, bg);
        }
        if (it.attr & MIA_CHECKED) Edge(hps, r, true);
        return;
    }
    std::string left = it.text, accel;
    size_t tab = it.text.find('\t');
    if (tab != std::string::npos) {
        left = it.text.substr(0, tab);
        accel = it.text.substr(tab + 1);
    }
    if (m.kind == Kind::Bar) {
        DrawItemText(hps, left, RECTL{r.xLeft + kBarPadX, r.yBottom, r.xRight, r.yTop}, ink, back, DT_LEFT);
        if (it.attr & MIA_CHECKED) Edge(hps, r, true);
        return;
    }
    DrawItemText(hps, left, RECTL{r.xLeft + kCheckColumn, r.yBottom, r.xRight - kArrowColumn, r.yTop}, ink, back,
                 DT_LEFT);
    // The accelerator text is right-aligned against the arrow column.
    DrawItemText(hps, accel, RECTL{r.xLeft + kCheckColumn, r.yBottom, r.xRight - kArrowColumn, r.yTop}, ink, back,
                 DT_RIGHT);
    // The mark keeps clear of the text: a few blank pixels before it.
    if (it.attr & MIA_CHECKED)
        pm::look::MenuCheckMark(hps, RECTL{r.xLeft + 2, r.yBottom, r.xLeft + kCheckColumn - 3, r.yTop}, ink);
    if (it.hwndSub) pm::look::SubmenuArrow(hps, RECTL{r.xRight - kArrowColumn, r.yBottom, r.xRight, r.yTop}, ink);
}

void Paint(HWND hwnd) {
    Menu* m = Get(hwnd);
    RECTL rclUpd{};
    HPS hps = WinBeginPaint(hwnd, NULLHANDLE, &rclUpd);
    if (!hps) return;
    if (m) {
        Layout(hwnd, *m);
        pm::gpi::SelectWindowFont(hps, hwnd);
        RECTL rcl{};
        WinQueryWindowRect(hwnd, &rcl);
        uint32_t bg = pm::gpi::WindowColor(hwnd, PP_MENUBACKGROUNDCOLOR, PP_MENUBACKGROUNDCOLORINDEX, Rgb(SYSCLR_MENU));
        Fill(hps, rcl.xLeft, rcl.yBottom, rcl.xRight, rcl.yTop, bg);
        for (size_t i = 0; i < m->items.size(); i++) PaintItem(hwnd, hps, *m, m->items[i], int(i) == m->iSel);
        if (m->kind == Kind::Vertical) {
            Edge(hps, rcl, false);
        } else if (m->kind == Kind::Bar) {
            Fill(hps, rcl.xLeft, rcl.yBottom, rcl.xRight, rcl.yBottom + 1, Rgb(CLR_DARKGRAY));
        }
    }
    WinEndPaint(hps);
}

// ==== item messages ====================================================

void LoadItemBitmap(Item& it, HMODULE hmod, ULONG idBmp) {
    pm::res::Image img;
    if (!pm::res::LoadImage(hmod, pm::res::kBitmap, idBmp, &img)) return;
    it.hbm = pm::gpi::CreateBitmapFromImage(img.cx, img.cy, img.argb);
    it.fOwnBitmap = it.hbm != NULLHANDLE;
    it.cxBmp = img.cx;
    it.cyBmp = img.cy;
}

void FreeItem(Item& it, bool fDestroySub) {
    if (it.fOwnBitmap && it.hbm) GpiDeleteBitmap(it.hbm);
    it.hbm = NULLHANDLE;
    if (fDestroySub && it.hwndSub) WinDestroyWindow(it.hwndSub);
    it.hwndSub = NULLHANDLE;
}

void AddTemplateItems(HWND hwnd, HMODULE hmod, const std::vector<pm::res::MenuItemTemplate>& items, int depth) {
    Menu* m = Get(hwnd);
    if (!m || depth > 16) return;
    for (const auto& t : items) {
        Item it;
        it.style = t.style ? t.style : USHORT(MIS_TEXT);
        it.attr = t.attribute;
        it.id = t.id;
        it.text = t.text;
        if (it.style & MIS_BITMAP) {
            ULONG idBmp = t.bitmapId;
            if (!idBmp && t.text.size() > 1 && t.text[0] == '#')
                idBmp = ULONG(std::strtoul(t.text.c_str() + 1, nullptr, 10));
            LoadItemBitmap(it, hmod, idBmp);
            it.text.clear();
        }
        if ((it.style & MIS_SUBMENU) || !t.submenu.empty()) {
            it.style |= MIS_SUBMENU;
            it.hwndSub = CreateMenuWindow(HWND_OBJECT, hwnd, t.id, Kind::Vertical, 0);
            AddTemplateItems(it.hwndSub, hmod, t.submenu, depth + 1);
            m = Get(hwnd);  // the map may have grown
        }
        m->items.push_back(std::move(it));
    }
}

void FillMenuItem(const Item& it, int pos, PMENUITEM pmi) {
    pmi->iPosition = SHORT(pos);
    pmi->afStyle = it.style;
    pmi->afAttribute = it.attr;
    pmi->id = it.id;
    pmi->hwndSubMenu = it.hwndSub;
    pmi->hItem = it.hbm ? it.hbm : it.hItem;
}

MRESULT InsertItem(HWND hwnd, Menu& m, PMENUITEM pmi, PCSZ pszText) {
    if (!pmi) return MRFROMSHORT(USHORT(MIT_ERROR));
    Item it;
    it.style = pmi->afStyle;
    it.attr = pmi->afAttribute;
    it.id = pmi->id;
    it.hItem = pmi->hItem;
    if (it.style & MIS_BITMAP) {
        it.hbm = pmi->hItem;
        BITMAPINFOHEADER2 bih{};
        bih.cbFix = sizeof(bih);
        if (it.hbm && GpiQueryBitmapInfoHeader(it.hbm, &bih)) {
            it.cxBmp = LONG(bih.cx);
            it.cyBmp = LONG(bih.cy);
        }
    } else if (pszText) {
        it.text = pszText;
    }
    if (pmi->hwndSubMenu && WinIsWindow(0, pmi->hwndSubMenu) && Get(pmi->hwndSubMenu)) {
        it.hwndSub = pmi->hwndSubMenu;
        it.style |= MIS_SUBMENU;
        WinSetOwner(it.hwndSub, hwnd);
    }
    int n = int(m.items.size());
    int pos = pmi->iPosition;
    if (pos < 0 || pos > n) pos = n;
    m.items.insert(m.items.begin() + pos, std::move(it));
    if (m.iSel >= pos) m.iSel++;
    Repaint(hwnd);
    return MRFROMSHORT(USHORT(pos));
}

// MM_DELETEITEM and MM_REMOVEITEM: returns the items left in the menu.
MRESULT RemoveItem(HWND hwnd, MPARAM mp1, bool fDestroy) {
    HWND hwndIn;
    int i;
    if (!FindItem(hwnd, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1) != 0, &hwndIn, &i)) {
        Menu* m = Get(hwnd);
        return MRFROMSHORT(m ? USHORT(m->items.size()) : 0);
    }
    Menu* m = Get(hwndIn);
    FreeItem(m->items[size_t(i)], fDestroy);
    m = Get(hwndIn);
    m->items.erase(m->items.begin() + i);
    if (m->iSel == i)
        m->iSel = -1;
    else if (m->iSel > i)
        m->iSel--;
    Repaint(hwndIn);
    return MRFROMSHORT(USHORT(m->items.size()));
}

// ==== menu mode ========================================================

struct Mode {
    bool fActive = false;
    HWND hwndRoot = NULLHANDLE;  // the menu bar or pop-up that menu mode runs on
    bool fPopup = false;
    std::vector<HWND> open;  // opened submenus, outermost first
    HWND hwndFocusSave = NULLHANDLE;
    ULONG fsPopup = 0;
    bool fButtonDown = false;
    bool fKeyboard = false;
};

Mode g_mode;

HWND NotifyTarget() {
    HWND h = WinQueryWindow(g_mode.hwndRoot, QW_OWNER);
    return h ? h : WinQueryWindow(g_mode.hwndRoot, QW_PARENT);
}

USHORT MenuId(HWND hwnd) { return WinQueryWindowUShort(hwnd, QWS_ID); }

// The chain of menus in mode: root, then the open submenus.
std::vector<HWND> Chain() {
    std::vector<HWND> c;
    if (!g_mode.fActive) return c;
    c.push_back(g_mode.hwndRoot);
    c.insert(c.end(), g_mode.open.begin(), g_mode.open.end());
    return c;
}

HWND Deepest() {
    if (!g_mode.open.empty()) return g_mode.open.back();
    return g_mode.hwndRoot;
}

void Select(HWND hwnd, int i) {
    Menu* m = Get(hwnd);
    if (!m || m->iSel == i) return;
    m->iSel = i;
    Repaint(hwnd);
    if (i >= 0 && i < int(m->items.size()))
        WinSendMsg(NotifyTarget(), WM_MENUSELECT, MPFROM2SHORT(m->items[size_t(i)].id, FALSE), MPFROMHWND(hwnd));
}

void HideMenuWindow(HWND hwnd) {
    WinShowWindow(hwnd, FALSE);
    WinSetParent(hwnd, HWND_OBJECT, FALSE);
}

// Closes the open submenus after (and not including) hwndKeep; 0 closes all.
void CloseAfter(HWND hwndKeep) {
    HWND hwndNotify = NotifyTarget();
    while (!g_mode.open.empty() && g_mode.open.back() != hwndKeep) {
        HWND h = g_mode.open.back();
        g_mode.open.pop_back();
        if (Menu* m = Get(h)) m->iSel = -1;
        HideMenuWindow(h);
        WinSendMsg(hwndNotify, WM_MENUEND, MPFROMSHORT(MenuId(h)), MPFROMHWND(h));
    }
}

SIZEL ScreenSize() { return SIZEL{SysValue(SV_CXSCREEN), SysValue(SV_CYSCREEN)}; }

// Shows the submenu of item i of menu hwnd, beside or below the item.
void OpenSub(HWND hwnd, int i) {
    Menu* m = Get(hwnd);
    if (!m || i < 0 || i >= int(m->items.size())) return;
    Item& it = m->items[size_t(i)];
    HWND hwndSub = it.hwndSub;
    if (!hwndSub || (it.attr & MIA_DISABLED)) return;
    if (!g_mode.open.empty() && g_mode.open.back() == hwndSub) return;
    RECTL rcl = it.rcl;
    bool fBelow = m->kind != Kind::Vertical;
    WinSendMsg(NotifyTarget(), WM_INITMENU, MPFROMSHORT(it.id), MPFROMHWND(hwndSub));
    Menu* ms = Get(hwndSub);
    if (!ms) return;
    ms->iSel = -1;
    SIZEL sz = LayoutVertical(hwndSub, *ms);
    POINTL pt[2] = {{rcl.xLeft, rcl.yBottom}, {rcl.xRight, rcl.yTop}};
    WinMapWindowPoints(hwnd, HWND_DESKTOP, pt, 2);
    SIZEL scr = ScreenSize();
    LONG x, y;
    if (fBelow) {
        x = pt[0].x;
        y = pt[0].y - sz.cy;
        if (y < 0) y = std::max<LONG>(0, pt[1].y);
    } else {
        x = pt[1].x - 2;
        y = pt[1].y - sz.cy + 2;
        if (x + sz.cx > scr.cx) x = std::max<LONG>(0, pt[0].x - sz.cx + 2);
        if (y < 0) y = 0;
    }
    if (x + sz.cx > scr.cx) x = std::max<LONG>(0, scr.cx - sz.cx);
    if (y + sz.cy > scr.cy) y = std::max<LONG>(0, scr.cy - sz.cy);
    g_mode.open.push_back(hwndSub);
    WinSetParent(hwndSub, HWND_DESKTOP, FALSE);
    WinSetWindowPos(hwndSub, HWND_TOP, x, y, sz.cx, sz.cy, SWP_SIZE | SWP_MOVE | SWP_SHOW | SWP_ZORDER);
    if (g_mode.fKeyboard) {
        for (size_t k = 0; k < ms->items.size(); k++)
            if (Selectable(ms->items[k])) {
                Select(hwndSub, int(k));
                break;
            }
    }
}

// Enters menu mode on hwndRoot. The owner hears WM_INITMENU for the root
// first (a pop-up is not shown yet then); the root takes capture and focus.
void TakeInput() {
    WinSetCapture(HWND_DESKTOP, g_mode.hwndRoot);
    WinSetFocus(HWND_DESKTOP, g_mode.hwndRoot);
}

void StartMode(HWND hwndRoot, bool fPopup, bool fKeyboard, bool fTakeInput = true) {
    g_mode = Mode{};
    g_mode.fActive = true;
    g_mode.hwndRoot = hwndRoot;
    g_mode.fPopup = fPopup;
    g_mode.fKeyboard = fKeyboard;
    g_mode.hwndFocusSave = WinQueryFocus(HWND_DESKTOP);
    WinSendMsg(NotifyTarget(), WM_INITMENU, MPFROMSHORT(MenuId(hwndRoot)), MPFROMHWND(hwndRoot));
    if (fTakeInput) TakeInput();
}

// Leaves menu mode: every menu closes, capture and focus go back. Then,
// when an item was chosen, its command is posted to the owner.
void EndMode(const Item* pChosen, HWND hwndChosenIn, bool fMouse) {
    if (!g_mode.fActive) return;
    HWND hwndNotify = NotifyTarget();
    USHORT idChosen = pChosen ? pChosen->id : 0;
    USHORT fsChosen = pChosen ? pChosen->style : 0;
    if (pChosen) WinSendMsg(hwndNotify, WM_MENUSELECT, MPFROM2SHORT(idChosen, TRUE), MPFROMHWND(hwndChosenIn));
    CloseAfter(NULLHANDLE);
    HWND hwndRoot = g_mode.hwndRoot;
    if (Menu* m = Get(hwndRoot)) m->iSel = -1;
    Repaint(hwndRoot);
    HWND hwndFocus = g_mode.hwndFocusSave;
    bool fPopup = g_mode.fPopup;
    g_mode.fActive = false;
    if (WinQueryCapture(HWND_DESKTOP) == hwndRoot) WinSetCapture(HWND_DESKTOP, NULLHANDLE);
    // The focus goes back before a pop-up disappears, so it never falls
    // to whatever window would inherit it from the hidden menu.
    HWND hwndNow = WinQueryFocus(HWND_DESKTOP);
    if (!hwndFocus || hwndFocus == hwndRoot || !WinIsWindow(0, hwndFocus)) {
        // Nobody had the focus before: it goes to the frame the menu
        // belongs to (which hands it on), or the pop-up's owner.
        hwndFocus = fPopup ? hwndNotify : WinQueryWindow(hwndRoot, QW_PARENT);
        if (hwndFocus == HWND_DESKTOP || hwndFocus == HWND_OBJECT) hwndFocus = NULLHANDLE;
    }
    if (hwndFocus && WinIsWindow(0, hwndFocus) && (hwndNow == hwndRoot || hwndNow == NULLHANDLE))
        WinSetFocus(HWND_DESKTOP, hwndFocus);
    if (fPopup) HideMenuWindow(hwndRoot);
    g_mode = Mode{};
    WinSendMsg(hwndNotify, WM_MENUEND, MPFROMSHORT(MenuId(hwndRoot)), MPFROMHWND(hwndRoot));
    if (!pChosen) return;
    ULONG msg = WM_COMMAND;
    if (fsChosen & MIS_SYSCOMMAND)
        msg = WM_SYSCOMMAND;
    else if (fsChosen & MIS_HELP)
        msg = WM_HELP;
    WinPostMsg(hwndNotify, msg, MPFROMSHORT(idChosen), MPFROM2SHORT(CMDSRC_MENU, fMouse ? TRUE : FALSE));
}

// Chooses item i of menu hwnd: opens its submenu, or ends menu mode with
// its command. Disabled items and separators are not chosen.
void Choose(HWND hwnd, int i, bool fMouse) {
    Menu* m = Get(hwnd);
    if (!m || i < 0 || i >= int(m->items.size())) return;
    Item it = m->items[size_t(i)];
    if (!Selectable(it) || (it.attr & MIA_DISABLED)) return;
    if (it.hwndSub) {
        Select(hwnd, i);
        OpenSub(hwnd, i);
        return;
    }
    it.hwndSub = NULLHANDLE;
    it.hbm = NULLHANDLE;
    EndMode(&it, hwnd, fMouse);
}

// ==== mouse and keys ===================================================

int ItemAt(HWND hwnd, POINTL ptScreen) {
    Menu* m = Get(hwnd);
    if (!m || !WinIsWindowVisible(hwnd)) return -1;
    POINTL pt = ptScreen;
    WinMapWindowPoints(HWND_DESKTOP, hwnd, &pt, 1);
    RECTL rcl{};
    WinQueryWindowRect(hwnd, &rcl);
    if (pt.x < rcl.xLeft || pt.x >= rcl.xRight || pt.y < rcl.yBottom || pt.y >= rcl.yTop) return -2;
    Layout(hwnd, *m);
    for (size_t i = 0; i < m->items.size(); i++) {
        const RECTL& r = m->items[i].rcl;
        if (pt.x >= r.xLeft && pt.x < r.xRight && pt.y >= r.yBottom && pt.y < r.yTop) return int(i);
    }
    return -1;  // inside the menu, on no item
}

// Which menu of the chain is under the point (deepest first), and its item.
HWND HitChain(POINTL pt, int* pi) {
    std::vector<HWND> c = Chain();
    for (auto it = c.rbegin(); it != c.rend(); ++it) {
        int i = ItemAt(*it, pt);
        if (i != -2) {
            *pi = i;
            return *it;
        }
    }
    *pi = -1;
    return NULLHANDLE;
}

bool ButtonAllowed(int button) {
    if (!g_mode.fPopup) return button == 1;
    ULONG fs = g_mode.fsPopup;
    if (!(fs & (PU_MOUSEBUTTON1 | PU_MOUSEBUTTON2 | PU_MOUSEBUTTON3))) return button == 1;
    return (button == 1 && (fs & PU_MOUSEBUTTON1)) || (button == 2 && (fs & PU_MOUSEBUTTON2)) ||
           (button == 3 && (fs & PU_MOUSEBUTTON3));
}

// Pointing at item i of menu hwnd: select it; on a bar, or with a submenu
// under a pull-down, its submenu opens.
void Hover(HWND hwnd, int i, bool fOpen) {
    Menu* m = Get(hwnd);
    if (!m) return;
    if (i >= 0 && i == m->iSel) {
        // Its submenu is open already: keep it, close only what lies deeper.
        HWND hwndSub = m->items[size_t(i)].hwndSub;
        if (hwndSub && std::find(g_mode.open.begin(), g_mode.open.end(), hwndSub) != g_mode.open.end()) {
            CloseAfter(hwndSub);
            return;
        }
    }
    CloseAfter(hwnd == g_mode.hwndRoot ? NULLHANDLE : hwnd);
    if (hwnd == g_mode.hwndRoot && !g_mode.fPopup) {
        bool fWasOpen = !g_mode.open.empty() || fOpen;
        if (i < 0) return;
        Select(hwnd, i);
        if (fWasOpen && !(m->items[size_t(i)].attr & MIA_DISABLED)) OpenSub(hwnd, i);
        return;
    }
    Select(hwnd, i);
    if (i >= 0 && m->items[size_t(i)].hwndSub && fOpen) OpenSub(hwnd, i);
}

MRESULT MouseDown(HWND hwnd, MPARAM mp1, int button) {
    POINTL pt{SHORT(SHORT1FROMMP(mp1)), SHORT(SHORT2FROMMP(mp1))};
    WinMapWindowPoints(hwnd, HWND_DESKTOP, &pt, 1);
    if (!g_mode.fActive) {
        if (button != 1) return MRFROMLONG(FALSE);
        int i = ItemAt(hwnd, pt);
        Menu* m = Get(hwnd);
        if (!m || i < 0 || !Selectable(m->items[size_t(i)])) return MRFROMLONG(TRUE);
        // A press on a frame's menu activates the frame first (which may
        // move the focus), so menu mode gives the focus back to the right
        // window afterwards.
        HWND hwndTop = hwnd;
        while (hwndTop && WinQueryWindow(hwndTop, QW_PARENT) != HWND_DESKTOP)
            hwndTop = WinQueryWindow(hwndTop, QW_PARENT);
        if (hwndTop && hwndTop != WinQueryActiveWindow(HWND_DESKTOP)) WinSetActiveWindow(HWND_DESKTOP, hwndTop);
        if (!Get(hwnd)) return MRFROMLONG(TRUE);
        StartMode(hwnd, false, false);
        g_mode.fButtonDown = true;
        Hover(hwnd, i, true);
        return MRFROMLONG(TRUE);
    }
    int i;
    HWND hwndHit = HitChain(pt, &i);
    if (!hwndHit) {
        EndMode(nullptr, NULLHANDLE, true);  // a press outside every menu dismisses
        return MRFROMLONG(TRUE);
    }
    if (!ButtonAllowed(button)) return MRFROMLONG(TRUE);
    g_mode.fKeyboard = false;
    if (hwndHit == g_mode.hwndRoot && !g_mode.fPopup && i >= 0) {
        Menu* m = Get(hwndHit);
        if (m && m->iSel == i && !g_mode.open.empty()) {
            EndMode(nullptr, NULLHANDLE, true);  // a second press on the open title closes
            return MRFROMLONG(TRUE);
        }
    }
    g_mode.fButtonDown = true;
    if (i >= 0) Hover(hwndHit, i, true);
    return MRFROMLONG(TRUE);
}

MRESULT MouseUp(HWND hwnd, MPARAM mp1, int button) {
    if (!g_mode.fActive) return MRFROMLONG(FALSE);
    POINTL pt{SHORT(SHORT1FROMMP(mp1)), SHORT(SHORT2FROMMP(mp1))};
    WinMapWindowPoints(hwnd, HWND_DESKTOP, &pt, 1);
    bool fWasDown = g_mode.fButtonDown;
    g_mode.fButtonDown = false;
    if (!ButtonAllowed(button)) return MRFROMLONG(TRUE);
    int i;
    HWND hwndHit = HitChain(pt, &i);
    if (!hwndHit) {
        if (fWasDown && !g_mode.fPopup) EndMode(nullptr, NULLHANDLE, true);
        return MRFROMLONG(TRUE);
    }
    if (i < 0) return MRFROMLONG(TRUE);
    Menu* m = Get(hwndHit);
    if (!m) return MRFROMLONG(TRUE);
    if (m->items[size_t(i)].hwndSub) return MRFROMLONG(TRUE);  // stays open
    Choose(hwndHit, i, true);
    return MRFROMLONG(TRUE);
}

MRESULT MouseMove(HWND hwnd, MPARAM mp1) {
    if (!g_mode.fActive) return WinDefWindowProc(hwnd, WM_MOUSEMOVE, mp1, MPVOID);
    POINTL pt{SHORT(SHORT1FROMMP(mp1)), SHORT(SHORT2FROMMP(mp1))};
    WinMapWindowPoints(hwnd, HWND_DESKTOP, &pt, 1);
    int i;
    HWND hwndHit = HitChain(pt, &i);
    if (hwndHit && i >= 0) {
        Menu* m = Get(hwndHit);
        if (m && (m->iSel != i || (hwndHit != Deepest() && hwndHit != g_mode.hwndRoot))) {
            g_mode.fKeyboard = false;
            Hover(hwndHit, i, hwndHit != g_mode.hwndRoot || g_mode.fPopup || !g_mode.open.empty());
        }
    }
    WinSetPointer(HWND_DESKTOP, WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW, FALSE));
    return MRFROMLONG(TRUE);
}

int NextSelectable(const Menu& m, int from, int dir) {
    int n = int(m.items.size());
    if (n == 0) return -1;
    int i = from;
    for (int k = 0; k < n; k++) {
        i = (i + dir + n) % n;
        if (from < 0 && k == 0 && dir > 0) i = 0;
        if (Selectable(m.items[size_t(i)])) return i;
    }
    return -1;
}

// Keys in menu mode; they arrive at the root, which has the focus.
MRESULT MenuKey(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    USHORT fs = SHORT1FROMMP(mp1);
    USHORT vk = SHORT2FROMMP(mp2);
    USHORT ch = SHORT1FROMMP(mp2);
    if (!g_mode.fActive) return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
    if (fs & KC_KEYUP) {
        // A lone Alt or F10 again leaves menu mode.
        if ((fs & KC_LONEKEY) && (fs & KC_VIRTUALKEY) && vk == VK_ALT) EndMode(nullptr, NULLHANDLE, false);
        return MRFROMLONG(TRUE);
    }
    g_mode.fKeyboard = true;
    HWND hwndCur = Deepest();
    Menu* cur = Get(hwndCur);
    Menu* root = Get(g_mode.hwndRoot);
    if (!cur || !root) return MRFROMLONG(TRUE);
    bool fBarRoot = !g_mode.fPopup && root->kind != Kind::Vertical;
    if (fs & KC_VIRTUALKEY) {
        switch (vk) {
            case VK_ESC:
                if (g_mode.open.size() == 1 && (root->kind == Kind::SysMenu || root->kind == Kind::MinMax)) {
                    // The system menu is its button's only submenu.
                    EndMode(nullptr, NULLHANDLE, false);
                } else if (!g_mode.open.empty()) {
                    HWND h = g_mode.open.size() > 1 ? g_mode.open[g_mode.open.size() - 2] : NULLHANDLE;
                    CloseAfter(h);
                } else {
                    EndMode(nullptr, NULLHANDLE, false);
                }
                return MRFROMLONG(TRUE);
            case VK_F10: EndMode(nullptr, NULLHANDLE, false); return MRFROMLONG(TRUE);
            case VK_UP:
            case VK_DOWN: {
                if (hwndCur == g_mode.hwndRoot && fBarRoot) {
                    if (root->iSel >= 0) OpenSub(g_mode.hwndRoot, root->iSel);
                    return MRFROMLONG(TRUE);
                }
                int i = NextSelectable(*cur, cur->iSel, vk == VK_DOWN ? 1 : -1);
                if (i >= 0) {
                    CloseAfter(hwndCur);
                    Select(hwndCur, i);
                }
                return MRFROMLONG(TRUE);
            }
            case VK_LEFT:
            case VK_RIGHT: {
                int dir = vk == VK_RIGHT ? 1 : -1;
                if (hwndCur != g_mode.hwndRoot && dir > 0 && cur->iSel >= 0 && cur->items[size_t(cur->iSel)].hwndSub) {
                    OpenSub(hwndCur, cur->iSel);
                    return MRFROMLONG(TRUE);
                }
                if (g_mode.open.size() > 1 && dir < 0) {
                    CloseAfter(g_mode.open[g_mode.open.size() - 2]);
                    return MRFROMLONG(TRUE);
                }
                if (fBarRoot) {
                    bool fWasOpen = !g_mode.open.empty();
                    int i = NextSelectable(*root, root->iSel, dir);
                    if (i >= 0) {
                        CloseAfter(NULLHANDLE);
                        Select(g_mode.hwndRoot, i);
                        if (fWasOpen) OpenSub(g_mode.hwndRoot, i);
                    }
                }
                return MRFROMLONG(TRUE);
            }
            case VK_ENTER:
            case VK_NEWLINE:
                if (cur->iSel >= 0) Choose(hwndCur, cur->iSel, false);
                return MRFROMLONG(TRUE);
            case VK_F1: {
                // Help for the highlighted item, from the help instance of
                // the window the menu works for; menu mode ends first.
                if (cur->iSel < 0) return MRFROMLONG(TRUE);
                USHORT idItem = cur->items[size_t(cur->iSel)].id;
                HWND hwndNotify = NotifyTarget();
                EndMode(nullptr, NULLHANDLE, false);
                pm::help::MenuItemHelp(hwndNotify, idItem);
                return MRFROMLONG(TRUE);
            }
            default: break;
        }
    }
    if (ch) {
        char c = LowerCp850((unsigned char)ch);
        for (size_t i = 0; i < cur->items.size(); i++) {
            if (MnemonicOf(cur->items[i]) == c) {
                CloseAfter(hwndCur == g_mode.hwndRoot ? NULLHANDLE : hwndCur);
                Select(hwndCur, int(i));
                Choose(hwndCur, int(i), false);
                return MRFROMLONG(TRUE);
            }
        }
    }
    return MRFROMLONG(TRUE);
}

// ==== the window procedure =============================================

MRESULT AdjustWindowPos(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    Menu* m = Get(hwnd);
    PSWP pswp = (PSWP)PVOIDFROMMP(mp1);
    if (m && pswp && m->kind == Kind::Bar && (pswp->fl & SWP_SIZE)) pswp->cy = LayoutBar(hwnd, *m, pswp->cx, pswp->cy);
    return WinDefWindowProc(hwnd, WM_ADJUSTWINDOWPOS, mp1, mp2);
}

void OnDestroy(HWND hwnd) {
    if (g_mode.fActive &&
        (g_mode.hwndRoot == hwnd || std::find(g_mode.open.begin(), g_mode.open.end(), hwnd) != g_mode.open.end()))
        EndMode(nullptr, NULLHANDLE, false);
    auto it = Menus().find(hwnd);
    if (it != Menus().end()) {
        std::vector<Item> items = std::move(it->second.items);
        Menus().erase(it);
        for (auto& item : items) FreeItem(item, true);
    }
}

// Mouse messages. Button 2 works the menu only in menu mode.
MRESULT OnMouse(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_BUTTON1DOWN:
        case WM_BUTTON1DBLCLK: return MouseDown(hwnd, mp1, 1);
        case WM_BUTTON1UP: return MouseUp(hwnd, mp1, 1);
        case WM_BUTTON2DOWN:
        case WM_BUTTON2DBLCLK:
            if (!g_mode.fActive) return WinDefWindowProc(hwnd, msg, mp1, mp2);
            return MouseDown(hwnd, mp1, 2);
        case WM_BUTTON2UP:
            if (!g_mode.fActive) return WinDefWindowProc(hwnd, msg, mp1, mp2);
            return MouseUp(hwnd, mp1, 2);
        case WM_MOUSEMOVE: return MouseMove(hwnd, mp1);
        default: return MRFROMLONG(TRUE);  // the clicks: taken
    }
}

// Keyboard messages and the dialog manager's questions.
MRESULT OnKeyboard(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_CHAR: return MenuKey(hwnd, mp1, mp2);
        case WM_TRANSLATEACCEL:
            // No accelerators while a menu is being used.
            if (g_mode.fActive) return MRFROMLONG(FALSE);
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
        case WM_QUERYDLGCODE: return MRFROMLONG(DLGC_MENU);
        default: {  // WM_MATCHMNEMONIC
            Menu* m = Get(hwnd);
            char c = LowerCp850((unsigned char)SHORT1FROMMP(mp1));
            if (m)
                for (auto& it : m->items)
                    if (MnemonicOf(it) == c) return MRFROMLONG(TRUE);
            return MRFROMLONG(FALSE);
        }
    }
}

// Messages about the list of items as a whole.
MRESULT OnItemList(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Menu* m = Get(hwnd);
    switch (msg) {
        case MM_INSERTITEM:
            if (!m) return MRFROMSHORT(USHORT(MIT_ERROR));
            return InsertItem(hwnd, *m, (PMENUITEM)PVOIDFROMMP(mp1), (PCSZ)PVOIDFROMMP(mp2));
        case MM_DELETEITEM: return RemoveItem(hwnd, mp1, true);
        case MM_REMOVEITEM: return RemoveItem(hwnd, mp1, false);
        case MM_QUERYITEMCOUNT: return MRFROMSHORT(m ? USHORT(m->items.size()) : 0);
        default: {  // MM_ITEMIDFROMPOSITION
            SHORT pos = SHORT(SHORT1FROMMP(mp1));
            if (!m || pos < 0 || pos >= SHORT(m->items.size())) return MRFROMSHORT(USHORT(MIT_ERROR));
            return MRFROMSHORT(m->items[size_t(pos)].id);
        }
    }
}

// Answers of the messages about one item when the item is not there.
MRESULT NoItem(ULONG msg) {
    switch (msg) {
        case MM_ITEMPOSITIONFROMID: return MRFROMSHORT(USHORT(MIT_NONE));
        case MM_QUERYITEMATTR:
        case MM_QUERYITEMTEXT:
        case MM_QUERYITEMTEXTLENGTH: return MRFROMSHORT(0);
        default: return MRFROMLONG(FALSE);
    }
}

MRESULT SetItem(HWND hwndIn, Item& it, const MENUITEM& mi) {
    it.style = mi.afStyle;
    it.attr = mi.afAttribute;
    if (mi.hwndSubMenu != it.hwndSub && Get(mi.hwndSubMenu)) it.hwndSub = mi.hwndSubMenu;
    if (it.style & MIS_BITMAP) {
        if (mi.hItem != it.hbm) {
            if (it.fOwnBitmap) GpiDeleteBitmap(it.hbm);
            it.fOwnBitmap = false;
            it.hbm = mi.hItem;
        }
    } else {
        it.hItem = mi.hItem;
    }
    Repaint(hwndIn);
    return MRFROMLONG(TRUE);
}

MRESULT SetItemHandle(HWND hwndIn, Item& it, ULONG hItem) {
    it.hItem = hItem;
    if (it.style & MIS_BITMAP) {
        if (it.fOwnBitmap) GpiDeleteBitmap(it.hbm);
        it.fOwnBitmap = false;
        it.hbm = it.hItem;
    }
    Repaint(hwndIn);
    return MRFROMLONG(TRUE);
}

MRESULT QueryItemText(const Item& it, MPARAM mp1, MPARAM mp2) {
    USHORT cchMax = SHORT2FROMMP(mp1);
    char* buf = (char*)PVOIDFROMMP(mp2);
    if (!buf || cchMax == 0) return MRFROMSHORT(0);
    size_t n = std::min<size_t>(it.text.size(), cchMax - 1u);
    std::memcpy(buf, it.text.data(), n);
    buf[n] = 0;
    return MRFROMSHORT(USHORT(n));
}

MRESULT SetItemAttr(HWND hwndIn, Item& it, MPARAM mp2) {
    USHORT mask = SHORT1FROMMP(mp2), data = SHORT2FROMMP(mp2);
    USHORT old = it.attr;
    it.attr = USHORT((it.attr & ~mask) | (data & mask));
    if (it.attr != old) Repaint(hwndIn);
    return MRFROMLONG(TRUE);
}

// Messages about one item, named by its id: the item is looked up once,
// in this menu or (where the message asks for it) its submenus too.
MRESULT OnItemById(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    PMENUITEM pmi = (PMENUITEM)PVOIDFROMMP(mp2);
    USHORT id = SHORT1FROMMP(mp1);
    bool fSearch = SHORT2FROMMP(mp1) != 0;
    switch (msg) {
        case MM_SETITEM:
            if (!pmi) return NoItem(msg);
            id = pmi->id;
            break;
        case MM_QUERYITEM:
        case MM_SETITEMTEXT:
        case MM_QUERYITEMRECT:
            if (!mp2) return NoItem(msg);
            break;
        default: break;
    }
    // These look in the submenus always; mp1's high word is another field.
    if (msg == MM_SETITEMTEXT || msg == MM_SETITEMHANDLE || msg == MM_QUERYITEMTEXT || msg == MM_QUERYITEMTEXTLENGTH)
        fSearch = true;
    HWND hwndIn;
    int i;
    if (!FindItem(hwnd, id, fSearch, &hwndIn, &i)) return NoItem(msg);
    Menu* m = Get(hwndIn);
    Item& it = m->items[size_t(i)];
    switch (msg) {
        case MM_QUERYITEM: FillMenuItem(it, i, pmi); return MRFROMLONG(TRUE);
        case MM_SETITEM: return SetItem(hwndIn, it, *pmi);
        case MM_QUERYITEMTEXT: return QueryItemText(it, mp1, mp2);
        case MM_QUERYITEMTEXTLENGTH: return MRFROMSHORT(USHORT(it.text.size()));
        case MM_SETITEMTEXT:
            it.text = (PCSZ)PVOIDFROMMP(mp2);
            Repaint(hwndIn);
            return MRFROMLONG(TRUE);
        case MM_SETITEMHANDLE: return SetItemHandle(hwndIn, it, LONGFROMMP(mp2));
        case MM_ITEMPOSITIONFROMID: return MRFROMSHORT(USHORT(i));
        case MM_QUERYITEMATTR: return MRFROMSHORT(USHORT(it.attr & SHORT1FROMMP(mp2)));
        case MM_SETITEMATTR: return SetItemAttr(hwndIn, it, mp2);
        case MM_ISITEMVALID: return MRFROMLONG(Selectable(it) && !(it.attr & MIA_DISABLED));
        default: {  // MM_QUERYITEMRECT
            Layout(hwndIn, *m);
            *(PRECTL)PVOIDFROMMP(mp2) = m->items[size_t(i)].rcl;
            return MRFROMLONG(TRUE);
        }
    }
}

MRESULT SelectItem(HWND hwnd, Menu& m, MPARAM mp1) {
    SHORT id = SHORT(SHORT1FROMMP(mp1));
    if (id == MIT_NONE) {
        if (g_mode.fActive && g_mode.hwndRoot == hwnd) CloseAfter(NULLHANDLE);
        m.iSel = -1;
        Repaint(hwnd);
        return MRFROMLONG(TRUE);
    }
    HWND hwndIn;
    int i;
    if (!FindItem(hwnd, USHORT(id), SHORT2FROMMP(mp1) != 0, &hwndIn, &i)) return MRFROMLONG(FALSE);
    if (g_mode.fActive && g_mode.hwndRoot == hwnd && hwndIn == hwnd) {
        Hover(hwnd, i, true);
    } else {
        Select(hwndIn, i);
    }
    return MRFROMLONG(TRUE);
}

MRESULT StartMenuMode(HWND hwnd, Menu& m, MPARAM mp1) {
    if (g_mode.fActive) EndMode(nullptr, NULLHANDLE, false);
    StartMode(hwnd, m.kind == Kind::Vertical, true);
    int i = NextSelectable(*Get(hwnd), -1, 1);
    if (i >= 0) {
        Select(hwnd, i);
        if (SHORT1FROMMP(mp1)) OpenSub(hwnd, i);
    }
    return MRFROMLONG(TRUE);
}

// The selection, menu mode and the default item.
MRESULT OnSelection(HWND hwnd, ULONG msg, MPARAM mp1) {
    if (msg == MM_ENDMENUMODE) {
        if (g_mode.fActive) EndMode(nullptr, NULLHANDLE, false);
        return MRFROMLONG(TRUE);
    }
    Menu* m = Get(hwnd);
    switch (msg) {
        case MM_SELECTITEM: return m ? SelectItem(hwnd, *m, mp1) : MRFROMLONG(FALSE);
        case MM_QUERYSELITEMID:
            if (!m || m->iSel < 0) return MRFROMSHORT(USHORT(MIT_NONE));
            return MRFROMSHORT(m->items[size_t(m->iSel)].id);
        case MM_STARTMENUMODE: return m ? StartMenuMode(hwnd, *m, mp1) : MRFROMLONG(FALSE);
        case MM_QUERYDEFAULTITEMID: return MRFROMSHORT(m ? m->idDefault : 0);
        default:  // MM_SETDEFAULTITEMID
            if (!m) return MRFROMLONG(FALSE);
            m->idDefault = SHORT1FROMMP(mp1);
            return MRFROMLONG(TRUE);
    }
}

MRESULT EXPENTRY MenuWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_CREATE: Menus()[hwnd] = Menu{}; return MRFROMLONG(FALSE);
        case WM_DESTROY: OnDestroy(hwnd); return WinDefWindowProc(hwnd, msg, mp1, mp2);
        case WM_PAINT: Paint(hwnd); return MRFROMLONG(0);
        case WM_ADJUSTWINDOWPOS: return AdjustWindowPos(hwnd, mp1, mp2);
        case WM_SIZE:
            if (Menu* m = Get(hwnd)) Layout(hwnd, *m);
            Repaint(hwnd);
            return MRFROMLONG(0);
        case WM_BUTTON1DOWN:
        case WM_BUTTON1DBLCLK:
        case WM_BUTTON1UP:
        case WM_BUTTON2DOWN:
        case WM_BUTTON2DBLCLK:
        case WM_BUTTON2UP:
        case WM_BUTTON1CLICK:
        case WM_BUTTON2CLICK:
        case WM_MOUSEMOVE: return OnMouse(hwnd, msg, mp1, mp2);
        case WM_CHAR:
        case WM_TRANSLATEACCEL:
        case WM_QUERYDLGCODE:
        case WM_MATCHMNEMONIC: return OnKeyboard(hwnd, msg, mp1, mp2);
        case MM_INSERTITEM:
        case MM_DELETEITEM:
        case MM_REMOVEITEM:
        case MM_QUERYITEMCOUNT:
        case MM_ITEMIDFROMPOSITION: return OnItemList(hwnd, msg, mp1, mp2);
        case MM_QUERYITEM:
        case MM_SETITEM:
        case MM_QUERYITEMTEXT:
        case MM_QUERYITEMTEXTLENGTH:
        case MM_SETITEMTEXT:
        case MM_SETITEMHANDLE:
        case MM_ITEMPOSITIONFROMID:
        case MM_QUERYITEMATTR:
        case MM_SETITEMATTR:
        case MM_ISITEMVALID:
        case MM_QUERYITEMRECT: return OnItemById(hwnd, msg, mp1, mp2);
        case MM_SELECTITEM:
        case MM_QUERYSELITEMID:
        case MM_STARTMENUMODE:
        case MM_ENDMENUMODE:
        case MM_QUERYDEFAULTITEMID:
        case MM_SETDEFAULTITEMID: return OnSelection(hwnd, msg, mp1);
        default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

pm::core::ClassRegistrar g_menuClass(WC_MENU, MenuWndProc, CS_SYNCPAINT, 0);

// ==== dump and script hooks ============================================

// The items of a menu for the dump, with their places on the screen.
std::vector<pm::core::DumpItem> DumpItems(HWND hwnd) {
    Menu* m = Get(hwnd);
    if (!m) return {};
    Layout(hwnd, *m);
    std::vector<pm::core::DumpItem> out;
    for (auto& it : m->items) {
        POINTL pt[2] = {{it.rcl.xLeft, it.rcl.yBottom}, {it.rcl.xRight, it.rcl.yTop}};
        WinMapWindowPoints(hwnd, HWND_DESKTOP, pt, 2);
        pm::core::DumpItem d;
        d.id = it.id;
        if (!IsBitmap(it)) d.text = it.text;
        d.rclScreen = RECTL{pt[0].x, pt[0].y, pt[1].x, pt[1].y};
        d.checked = (it.attr & MIA_CHECKED) != 0;
        d.disabled = (it.attr & MIA_DISABLED) != 0;
        out.push_back(std::move(d));
    }
    return out;
}

// Visible means shown on the screen: the window and its parents visible,
// down to the desktop.
bool OnScreen(HWND hwnd) {
    for (HWND h = hwnd; h && h != HWND_DESKTOP; h = WinQueryWindow(h, QW_PARENT)) {
        if (h == HWND_OBJECT || !WinIsWindowVisible(h)) return false;
        if (WinQueryWindow(h, QW_PARENT) == NULLHANDLE) return false;
    }
    return true;
}

bool FindVisibleItem(ULONG id, RECTL* prcl) {
    // Open pull-downs and pop-ups first (they lie on top), then bars.
    std::vector<HWND> order;
    for (auto it = g_mode.open.rbegin(); it != g_mode.open.rend(); ++it) order.push_back(*it);
    if (g_mode.fActive) order.push_back(g_mode.hwndRoot);
    for (auto& [hwnd, m] : Menus())
        if (m.kind == Kind::Vertical) order.push_back(hwnd);
    for (auto& [hwnd, m] : Menus())
        if (m.kind != Kind::Vertical) order.push_back(hwnd);
    for (HWND hwnd : order) {
        Menu* m = Get(hwnd);
        if (!m || !OnScreen(hwnd)) continue;
        Layout(hwnd, *m);
        for (auto& it : m->items) {
            if (it.id != id || IsSeparator(it)) continue;
            POINTL pt[2] = {{it.rcl.xLeft, it.rcl.yBottom}, {it.rcl.xRight, it.rcl.yTop}};
            WinMapWindowPoints(hwnd, HWND_DESKTOP, pt, 2);
            *prcl = RECTL{pt[0].x, pt[0].y, pt[1].x, pt[1].y};
            return true;
        }
    }
    return false;
}

struct HookRegistrar {
    HookRegistrar() {
        pm::core::RegisterDumpItemsHook(WC_MENU, DumpItems);
        pm::core::RegisterItemFinder(FindVisibleItem);
    }
};
HookRegistrar g_hooks;

}  // namespace

namespace pm::menu {

bool HasTextItems(HWND hwndMenu) {
    Menu* m = Get(hwndMenu);
    if (!m) return false;
    for (auto& it : m->items)
        if (!IsBitmap(it) && !IsSeparator(it) && !it.text.empty()) return true;
    return false;
}

bool InMenuMode() { return g_mode.fActive; }

}  // namespace pm::menu

extern "C" {

HWND WinLoadMenu(HWND hwndFrame, HMODULE hmod, ULONG idMenu) {
    pm::res::MenuTemplate tmpl;
    if (!pm::res::LoadMenuTemplate(hmod, idMenu, &tmpl)) return NULLHANDLE;
    HWND hwnd;
    if (hwndFrame == HWND_OBJECT || hwndFrame == NULLHANDLE) {
        hwnd = CreateMenuWindow(HWND_OBJECT, HWND_OBJECT, idMenu, Kind::Vertical, 0);
    } else {
        if (!WinIsWindow(0, hwndFrame) || hwndFrame == HWND_DESKTOP) return NULLHANDLE;
        hwnd = CreateMenuWindow(hwndFrame, hwndFrame, FID_MENU, Kind::Bar, WS_VISIBLE);
    }
    if (!hwnd) return NULLHANDLE;
    AddTemplateItems(hwnd, hmod, tmpl.items, 0);
    if (hwndFrame != HWND_OBJECT && hwndFrame != NULLHANDLE) {
        // The frame lays itself out again with the new menu as its menu window.
        pm::frame::NoteMenuLoaded(hwndFrame, hwnd);
        WinSendMsg(hwndFrame, WM_UPDATEFRAME, MPFROMLONG(FCF_MENU), MPVOID);
    }
    return hwnd;
}

HWND WinCreateMenu(HWND hwndParent, PVOID) {
    // An empty menu; items are added with MM_INSERTITEM.
    if (hwndParent != HWND_OBJECT && hwndParent != HWND_DESKTOP && !WinIsWindow(0, hwndParent)) return NULLHANDLE;
    bool fBar = hwndParent != HWND_OBJECT && hwndParent != HWND_DESKTOP;
    return CreateMenuWindow(hwndParent, hwndParent, fBar ? FID_MENU : 0, fBar ? Kind::Bar : Kind::Vertical,
                            fBar ? WS_VISIBLE : 0);
}

// Shows hwndMenu as a pop-up menu at (x, y) of hwndParent and starts menu
// mode on it; returns at once (TRUE), the menu then runs in the program's
// message loop until an item is chosen or the menu is dismissed.
BOOL WinPopupMenu(HWND hwndParent, HWND hwndOwner, HWND hwndMenu, LONG x, LONG y, LONG idItem, ULONG fs) {
    Menu* m = Get(hwndMenu);
    if (!m || !WinIsWindow(0, hwndMenu)) return FALSE;
    if (hwndParent != HWND_DESKTOP && !WinIsWindow(0, hwndParent)) return FALSE;
    if (g_mode.fActive) EndMode(nullptr, NULLHANDLE, false);
    m = Get(hwndMenu);
    m->kind = Kind::Vertical;
    m->iSel = -1;
    POINTL pt{x, y};
    WinMapWindowPoints(hwndParent, HWND_DESKTOP, &pt, 1);
    if (hwndOwner && WinIsWindow(0, hwndOwner)) WinSetOwner(hwndMenu, hwndOwner);
    SIZEL sz = LayoutVertical(hwndMenu, *m);
    LONG xMenu = pt.x, yMenu = pt.y;
    int iItem = -1;
    for (size_t i = 0; i < m->items.size(); i++)
        if (m->items[i].id == USHORT(idItem)) iItem = int(i);
    if ((fs & PU_POSITIONONITEM) && iItem >= 0) {
        // The item's middle under the point.
        const RECTL& r = m->items[size_t(iItem)].rcl;
        xMenu = pt.x - (r.xLeft + r.xRight) / 2;
        yMenu = pt.y - (r.yBottom + r.yTop) / 2;
    }
    SIZEL scr = ScreenSize();
    if (fs & PU_HCONSTRAIN) xMenu = std::max<LONG>(0, std::min<LONG>(xMenu, scr.cx - sz.cx));
    if (fs & PU_VCONSTRAIN) yMenu = std::max<LONG>(0, std::min<LONG>(yMenu, scr.cy - sz.cy));
    StartMode(hwndMenu, true, (fs & PU_KEYBOARD) != 0, false);
    g_mode.fsPopup = fs;
    g_mode.fButtonDown = (fs & (PU_MOUSEBUTTON1DOWN | PU_MOUSEBUTTON2DOWN | PU_MOUSEBUTTON3DOWN)) != 0;
    WinSetParent(hwndMenu, HWND_DESKTOP, FALSE);
    WinSetWindowPos(hwndMenu, HWND_TOP, xMenu, yMenu, sz.cx, sz.cy, SWP_SIZE | SWP_MOVE | SWP_SHOW | SWP_ZORDER);
    TakeInput();
    if (iItem >= 0 && (fs & (PU_SELECTITEM | PU_KEYBOARD)))
        Select(hwndMenu, iItem);
    else if (fs & PU_KEYBOARD)
        Select(hwndMenu, NextSelectable(*Get(hwndMenu), -1, 1));
    return TRUE;
}

}  // extern "C"
