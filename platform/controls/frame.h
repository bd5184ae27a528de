// What the frame offers the dialogs beside its messages. Implemented in
// frame.cpp.
#pragma once

#include "pm/pmwin.h"

namespace pm::frame {

// Whether the frame's title bar moves it. A message box without
// MB_MOVEABLE refuses the move itself (WM_TRACKFRAME, SC_MOVE); this tells
// the host too, so that the window manager is not offered the title bar as
// a place to drag the window by.
void SetTitleMoves(HWND hwndFrame, bool fMoves);

}  // namespace pm::frame
