// The menu control's records, shared by the menu control (menu.cpp) and
// the frame's own menus, the system menu and the minimise/maximise
// buttons (framectls.cpp): one record per menu window with its items.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "pm/pmwin.h"

namespace pm::menu::rec {

struct Item {
    USHORT style = MIS_TEXT;
    USHORT attr = 0;
    USHORT id = 0;
    std::string text;  // code page 850, "~" and "\t" kept
    HWND hwndSub = NULLHANDLE;
    HBITMAP hbm = NULLHANDLE;
    bool fOwnBitmap = false;  // created from a resource here: deleted with the item
    int cxBmp = 0, cyBmp = 0;
    ULONG hItem = 0;
    RECTL rcl{};  // window coordinates, from the last layout
};

// Bar: a menu bar laid out in rows; Vertical: a pull-down or pop-up menu;
// SysMenu and MinMax: the frame's own buttons side by side.
enum class Kind { Bar, Vertical, SysMenu, MinMax };

struct Menu {
    Kind kind = Kind::Vertical;
    std::vector<Item> items;
    int iSel = -1;
    USHORT idDefault = 0;
};

// Every menu window's record, and one window's (nullptr: not a menu).
std::unordered_map<HWND, Menu>& Menus();
Menu* Get(HWND hwnd);
// A menu window of the kind; parked under the object window (hidden) when
// hwndParent is HWND_OBJECT. NULLHANDLE on failure.
HWND CreateMenuWindow(HWND hwndParent, HWND hwndOwner, ULONG id, Kind kind, ULONG flStyle);
// Paints the menu window again.
void Repaint(HWND hwnd);

}  // namespace pm::menu::rec
