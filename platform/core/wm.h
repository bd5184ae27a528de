// The window manager's own state, shared by the files of platform/core:
// the handle table of windows, the class table, the message queue, timers,
// focus and the input state. Nothing outside platform/core includes this.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "backend.h"
#include "core.h"
#include "pm/pmwin.h"
#include "surface.h"

namespace pm::core {

// ---- Classes ---------------------------------------------------------
struct WindowClass {
    std::string key;  // "#N" for a predefined class (N its number), else the name
    std::string display;  // "WC_FRAME", "DESKTOP" or the registered name
    PFNWP pfn = nullptr;
    ULONG style = 0;
    ULONG cbWindowData = 0;
};

// The key of a class argument: "#N" for a WC_* id or a "#N" string, the
// name otherwise; empty when the argument names nothing (null).
std::string ClassKey(PCSZ pszClass);
WindowClass* FindClass(const std::string& key);

// ---- Windows ---------------------------------------------------------
struct Window {
    HWND hwnd = 0;
    WindowClass* cls = nullptr;
    PFNWP pfn = nullptr;
    ULONG style = 0;
    ULONG id = 0;
    std::string text;  // code page 850, kept by WinDefWindowProc
    HWND parent = 0;
    HWND owner = 0;
    std::vector<HWND> children;  // z-order, topmost first
    LONG x = 0, y = 0, cx = 0, cy = 0;  // relative to the parent
    std::vector<uint8_t> words;  // the class's window words
    std::map<LONG, uintptr_t> sysWords;  // QWS_FLAGS, QWS_RESULT, QWL_DEFBUTTON …
    std::vector<RECTL> update;  // update region, window coordinates
    std::vector<std::string> drawn;  // texts drawn at the last paint (cp850)
    std::map<ULONG, std::vector<uint8_t>> presParams;
    // Top-level windows (children of the desktop) own their pixels.
    std::unique_ptr<Surface> surface;
    HostWindow host = 0;
    unsigned hostFlags = 0;
    bool destroying = false;
    bool hiddenWithOwner = false;  // hidden because its owner was minimised
    unsigned paintSerial = 0;  // counts WinBeginPaint calls
};

// Positions and sizes are kept in a range where sums over any nesting of
// windows stay far from overflowing.
inline LONG ClampPos(LONG v) { return v < -1000000 ? -1000000 : v > 1000000 ? 1000000 : v; }
inline LONG ClampSize(LONG v) { return v < 0 ? 0 : v > 1000000 ? 1000000 : v; }

Window* Win(HWND hwnd);  // null when the handle names no (living) window
Window* Desktop();
Window* ObjectWin();
bool IsTopLevel(const Window* w);  // a child of the desktop
HWND TopLevelOf(HWND hwnd);  // the ancestor that is a child of the desktop, or 0
bool IsDescendant(HWND hwnd, HWND hwndAncestor);  // hwnd == ancestor counts
bool IsVisibleOnScreen(const Window* w);  // it and every ancestor up to the desktop visible
void ScreenOrigin(const Window* w, LONG* px, LONG* py);  // lower left corner on the screen
std::vector<HWND> AllWindows();  // depth-first from the desktop, then the object window

// Owned top-level windows: those whose owner lies inside the top-level
// window `top` (directly, or through a window owned by one of them).
std::vector<HWND> OwnedTopLevels(HWND top);
// Moves the owned top-level windows of `top` directly above it, keeping
// their order among themselves (a window owned by an owned one stays above
// that one).
void RaiseOwnedAbove(HWND top);

void ResetWindows();  // WinTerminate: every window gone
void CreateRootWindows();
void RegisterCollectedClasses();

// ---- Messages ----------------------------------------------------------
MRESULT Send(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
void PostQuit();
// An end forced from outside (FORCEDEND_*): noted once, and WM_QUIT posted.
void ForceEnd(ULONG reason);
// A signal that ends the program arrived and is not yet turned into an end.
bool EndSignalPending();

// ---- Painting ------------------------------------------------------------
void AddUpdate(Window* w, const RECTL& rcl);  // window coordinates
bool NeedsPaint(const Window* w);
HWND NextWindowToPaint();  // parents before children; 0 when nothing waits
void PaintAll();  // sends WM_PAINT until nothing waits (dump, shot)
void FlushDamage();  // presents what changed to the backend
void InvalidateScreenArea(Window* parent, const RECTL& rclInParent);
void ComposeScreen(Surface* out);
void SurfaceResized(Window* w);
// A top-level surface keeps at most twice the screen (at least 2048, at
// most 8192 pixels) each way.
constexpr LONG kMaxSurface = 8192;
void ForgetPaintState(HWND hwnd);

// ---- The cursor (caret) -----------------------------------------------------
void CursorPaintBegin(HWND hwnd);
void CursorPaintEnd(HWND hwnd);
void CursorWindowGoing(HWND hwnd);

// ---- Input, focus, activation -------------------------------------------------
void HandleEvent(const Event& ev);  // translates a backend event into input messages
bool TakeInput(QMSG* q, bool fRemove, HWND hwndFilter, ULONG first, ULONG last);
void WindowGoing(Window* w);  // focus, capture, active window leave a dying window
void FocusAfterDestroy(HWND hwndParent, HWND hwndOldFocus, bool fTopLevelGone, HWND hwndOwner);
void ResetInput();
ULONG CurrentCharUnicode();
void SetCurrentCharUnicode(ULONG u);
bool InsideModal(HWND hwnd);
HWND FocusWindow();
POINTL PointerPos();

// ---- Pointers, system values -----------------------------------------------
void ResetPointers();
std::string PointerName();
void ResetSysValues(int cxScreen, int cyScreen);
// The screen took a new size: its system values and the desktop window.
void SetScreenSize(int cxScreen, int cyScreen);
void ResetPresParams();

// ---- The queue and the clock ---------------------------------------------
uint64_t Now();
void ResetQueue();
// Waits for input once: the backend's wait, at most until the next timer.
void WaitForInput(long timeoutMs);
long MsUntilNextTimer();  // -1: no timer
void DropTimersOf(HWND hwnd);

// ---- Hooks of the scripted run and the drag --------------------------------
bool DeliverDrop(const Event& ev);  // false: no handler
void RunTerminateHooks();

// Backend selection at WinInitialize.
void SelectBackend();
BackendFuncs* CurrentBackend();

extern bool g_initialized;

}  // namespace pm::core
