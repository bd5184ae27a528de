// What the menu control offers the frame: the frame's system menu and
// minimise/maximise control (both are menus), and keyboard entry into the
// menu bar. Implemented in menu.cpp.
#pragma once

#include "pm/pmwin.h"

namespace pm::menu {

// The system-menu control of a frame (id FID_SYSMENU): one button whose
// submenu holds the window commands (WM_SYSCOMMAND to the frame).
HWND CreateSysMenu(HWND hwndFrame);
// The minimise/maximise control (id FID_MINMAX) with the buttons asked for.
HWND CreateMinMax(HWND hwndFrame, bool fMin, bool fMax);
// Shows the maximise button as restore button while maximised (and the
// minimise button as restore while minimised), and enables the system
// menu's commands to match the state.
void SetFrameState(HWND hwndFrame, bool fMinimized, bool fMaximized);
// True when the menu has at least one text item (a menu bar, not a bitmap
// toolbar).
bool HasTextItems(HWND hwndMenu);
// True while a menu of this process is in menu mode.
bool InMenuMode();
// Opens the system menu of the frame from the keyboard (Alt+Space).
bool OpenSysMenu(HWND hwndFrame);

}  // namespace pm::menu

namespace pm::frame {

// Called by WinLoadMenu: the menu just loaded onto the frame is its menu
// window for the standard layout (implemented in frame.cpp).
void NoteMenuLoaded(HWND hwndFrame, HWND hwndMenu);

}  // namespace pm::frame
