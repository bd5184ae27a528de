// Shared fixture of the frame and menu tests: one PM session for the test
// program, a client class that records what reaches it, and a frame
// subclass that stacks the first loaded menu under the second (toolbar)
// through WM_FORMATFRAME, as an application with a toolbar does.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pm/pm.h"
#include "sequence.h"

namespace frametest {

extern HAB g_hab;

// What reaches the frame (its subclass, named "frame") and the client
// ("client") is noted in the shared message-sequence recorder: commands,
// menu and min/max messages, WM_CLOSE, WM_HELP, WM_SETFOCUS and WM_USER and
// above. EXPECT_SUBSEQUENCE compares the record, reduced to the windows and
// messages a table names, with the table.
using namespace seq;
inline std::vector<Rec>& Log() { return Records(); }

struct TestFrame {
    HWND hwndFrame = NULLHANDLE;
    HWND hwndClient = NULLHANDLE;
    HWND hwndMenu = NULLHANDLE;  // menu 1000, loaded first
    HWND hwndToolbar = NULLHANDLE;  // menu 2000, loaded last
};

// The frame with FCF flags, placed at x, y, cx, cy and shown; with the two
// menus loaded when fMenus. The subclass hides both menus while
// g_fMenuHidden is set.
TestFrame CreateTestFrame(ULONG fcf, bool fMenus, LONG x = 100, LONG y = 100, LONG cx = 500, LONG cy = 350);
// The same as an application without a stored position does it: the
// frame keeps the shell's position and is only shown.
TestFrame CreateShownOnly(ULONG fcf);
void DestroyTestFrame(TestFrame& tf);
extern bool g_fMenuHidden;
// The frame's position when the client heard WM_MINMAXFRAME, and the new
// position that message announced.
extern SWP g_swpAtMinMax;
extern SWP g_swpMinMaxNew;
// Position of a window in screen coordinates.
SWP ScreenPos(HWND hwnd);

// Runs script steps in process; fails the test on a non-zero status.
void RunSteps(const std::string& steps);

}  // namespace frametest
