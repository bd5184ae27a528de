// Shared fixture of the control tests: one PM session for the test
// program, a plain top-level owner window that the controls are children
// of, a recorder subclassing that owner for the notifications the controls
// send it, and helpers to point at a control's pixels on the screen.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "pm/pm.h"
#include "sequence.h"

namespace ctltest {

extern HAB g_hab;

// What the owner (named "owner") receives of interest to the controls'
// tests (commands, notifications, scroll messages, WM_HELP, WM_SYSCOMMAND,
// key presses but not releases, WM_BUTTON1DOWN) is noted in the shared
// message-sequence recorder. EXPECT_SUBSEQUENCE compares the record,
// reduced to the windows and messages a table names, with the table.
using seq::Expect;
using seq::kMp1;
using seq::kMp2;
using seq::kPosted;
using seq::kSent;
using seq::Rec;
using seq::Recorded;
inline std::vector<Rec>& Log() { return seq::Records(); }
// Both parameters must match, as most of the controls' tables ask.
constexpr unsigned kParams = seq::kMp1 | seq::kMp2;

// Called for every notification the owner records (after recording), so
// that a test can answer as an application would; empty by default and
// reset after each test.
extern std::function<void(const Rec&)> g_onNote;

// Packs two 16-bit halves as MPFROM2SHORT does, for expectation tables.
constexpr ULONG Pack(USHORT lo, USHORT hi) { return ULONG(lo) | (ULONG(hi) << 16); }

// How many WM_CONTROL notifications `code` the control `id` sent its owner.
size_t CountNotes(USHORT id, USHORT code);

// Puts a zero-terminated text on the clipboard in a format (CF_TEXT, CF_UTF8TEXT).
void PutClipboard(const char* psz, ULONG fmt);
// The clipboard's text in a format, empty when there is none.
std::string ClipboardText(ULONG fmt);

class ControlTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A child control of the owner window (owner = that window), visible.
    HWND Create(PCSZ pszClass, PCSZ pszText, ULONG flStyle, LONG x, LONG y, LONG cx, LONG cy, ULONG id,
                PVOID pCtlData = nullptr);
    // Screen position of a point given in a window's coordinates.
    POINTL ToScreen(HWND hwnd, LONG x, LONG y) const;
    // "mouse ACTION 1 X Y" for a point of a window.
    std::string Mouse(const char* action, HWND hwnd, LONG x, LONG y) const;
    std::string Move(HWND hwnd, LONG x, LONG y) const;
    // Runs script steps in process; fails the test on a non-zero status.
    void Run(const std::string& steps);
    // The screen pixel under a point of a window (painting done first).
    uint32_t Pixel(HWND hwnd, LONG x, LONG y) const;
    // How many pixels of a window's rectangle have the colour, and how many
    // of its rows hold at least one such pixel.
    int CountColor(HWND hwnd, const RECTL& rcl, uint32_t rgb) const;
    int RowsWithColor(HWND hwnd, const RECTL& rcl, uint32_t rgb) const;
    // The smallest rectangle holding every pixel of the colour within rcl
    // (xLeft > xRight when there is none).
    RECTL InkBox(HWND hwnd, const RECTL& rcl, uint32_t rgb) const;
    static uint32_t SysRgb(LONG clr) { return uint32_t(WinQuerySysColor(HWND_DESKTOP, clr, 0)); }
    // The text of a window.
    static std::string Text(HWND hwnd);
    // The `drawn "…"` lines the dump lists for a window, in order.
    static std::vector<std::string> Drawn(HWND hwnd);
    static void Idle();

    HWND hwndOwner = NULLHANDLE;
};

}  // namespace ctltest
