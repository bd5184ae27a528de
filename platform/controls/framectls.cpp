// The frame's own menus: the system menu (one button whose submenu holds
// the window commands, WM_SYSCOMMAND to the frame) and the minimise and
// maximise buttons, which change to restore buttons with the frame's
// state. Both are menu windows (WC_MENU) of their own kinds; the menu
// control lays them out, paints and runs them.
#include "controls/menu.h"
#include "controls/menu_record.h"

using namespace pm::menu::rec;

namespace {

// The texts of the system menu (code page 850).
struct SysItem {
    USHORT id;
    const char* text;
};
const SysItem kSysItems[] = {
    {SC_RESTORE, "~Wiederherstellen"},
    {SC_MOVE, "~Verschieben"},
    {SC_SIZE,
     "~Gr\x94\xe1"
     "e \x84ndern"},
    {SC_MINIMIZE, "Mi~nimieren"},
    {SC_MAXIMIZE, "Ma~ximieren"},
    {0xffff, ""},
    {SC_CLOSE,
     "~Schlie\xe1"
     "en\tAlt+F4"},
};

}  // namespace

namespace pm::menu {

HWND CreateSysMenu(HWND hwndFrame) {
    HWND hwnd = CreateMenuWindow(hwndFrame, hwndFrame, FID_SYSMENU, Kind::SysMenu, WS_VISIBLE);
    Menu* m = Get(hwnd);
    if (!m) return NULLHANDLE;
    Item button;
    button.style = MIS_BITMAP | MIS_SUBMENU | MIS_SYSCOMMAND;
    button.id = SC_SYSMENU;
    button.hwndSub = CreateMenuWindow(HWND_OBJECT, hwnd, SC_SYSMENU, Kind::Vertical, 0);
    if (Menu* sub = Get(button.hwndSub)) {
        for (const SysItem& s : kSysItems) {
            Item it;
            it.id = s.id;
            if (s.id == 0xffff) {
                it.style = MIS_SEPARATOR;
            } else {
                it.style = MIS_TEXT | MIS_SYSCOMMAND;
                it.text = s.text;
            }
            sub->items.push_back(std::move(it));
        }
    }
    Get(hwnd)->items.push_back(std::move(button));
    return hwnd;
}

HWND CreateMinMax(HWND hwndFrame, bool fMin, bool fMax) {
    HWND hwnd = CreateMenuWindow(hwndFrame, hwndFrame, FID_MINMAX, Kind::MinMax, WS_VISIBLE);
    Menu* m = Get(hwnd);
    if (!m) return NULLHANDLE;
    for (USHORT id : {USHORT(SC_MINIMIZE), USHORT(SC_MAXIMIZE)}) {
        if ((id == SC_MINIMIZE && !fMin) || (id == SC_MAXIMIZE && !fMax)) continue;
        Item it;
        it.style = MIS_BITMAP | MIS_SYSCOMMAND;
        it.id = id;
        m->items.push_back(std::move(it));
    }
    return hwnd;
}

void SetFrameState(HWND hwndFrame, bool fMinimized, bool fMaximized) {
    // The frame's own controls, wherever they are parked at the moment.
    for (auto& [hwnd, m] : Menus()) {
        if (m.kind == Kind::MinMax && WinQueryWindow(hwnd, QW_OWNER) == hwndFrame) {
            bool fMinSeen = false;
            for (auto& it : m.items) {
                bool fFirst = !fMinSeen && (it.id == SC_MINIMIZE ||
                                            (it.id == SC_RESTORE && m.items.size() > 1 && &it == &m.items[0]));
                if (fFirst) {
                    fMinSeen = true;
                    it.id = fMinimized ? SC_RESTORE : SC_MINIMIZE;
                } else {
                    it.id = fMaximized ? SC_RESTORE : SC_MAXIMIZE;
                }
            }
            // One button only: it is the minimise button when that was asked for.
            if (m.items.size() == 1 && !fMinimized && !fMaximized) {
                Item& it = m.items[0];
                if (it.id == SC_RESTORE) it.id = SC_MAXIMIZE;
            }
            Repaint(hwnd);
        }
        if (m.kind == Kind::SysMenu && WinQueryWindow(hwnd, QW_OWNER) == hwndFrame && !m.items.empty()) {
            HWND hwndSub = m.items[0].hwndSub;
            auto set = [&](USHORT id, bool fDisabled) {
                WinSendMsg(hwndSub, MM_SETITEMATTR, MPFROM2SHORT(id, FALSE),
                           MPFROM2SHORT(MIA_DISABLED, fDisabled ? MIA_DISABLED : 0));
            };
            bool fNormal = !fMinimized && !fMaximized;
            set(SC_RESTORE, fNormal);
            set(SC_SIZE, !fNormal);
            set(SC_MOVE, fMaximized);
            set(SC_MINIMIZE, fMinimized);
            set(SC_MAXIMIZE, fMaximized);
        }
    }
}

bool OpenSysMenu(HWND hwndFrame) {
    HWND hwnd = WinWindowFromID(hwndFrame, FID_SYSMENU);
    if (!hwnd || !Get(hwnd)) return false;
    WinSendMsg(hwnd, MM_STARTMENUMODE, MPFROM2SHORT(TRUE, FALSE), MPVOID);
    return true;
}

}  // namespace pm::menu
