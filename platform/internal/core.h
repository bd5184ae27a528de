// What the window core offers the other parts of the PM layer (graphics,
// controls, dialogs, the script runner) beyond the public interface.
// Implemented in platform/core.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "pm/pmwin.h"
#include "surface.h"

namespace pm {
struct BackendFuncs;
struct Event;
}  // namespace pm

namespace pm::core {

// ---- Errors -----------------------------------------------------------
// Sets what the calling thread's next WinGetLastError reports (and then
// clears): the services that answer FALSE with a reason record it here.
void SetLastError(ERRORID err);

// ---- Painting support for the graphics ------------------------------
// The top-level surface a window draws into and the window's origin in it.
Surface* SurfaceOf(HWND hwnd, POINTL* originInSurface);
// Pixels of a top-level surface changed (surface coordinates).
void Damage(HWND hwndTopLevel, const RECTL& rclSurface);
// A text the window drew (code page 850); the dump lists these as `drawn`
// lines until the window's next WinBeginPaint.
void NoteDrawnText(HWND hwnd, std::string_view cp850);

// ---- Predefined classes ---------------------------------------------
// Each standard control registers its class through a static object of
// this type in its own file; WinInitialize registers every class so
// collected (WC_FRAME, WC_BUTTON, … and their window procedures).
struct ClassRegistrar {
    ClassRegistrar(PCSZ pszClass, PFNWP pfn, ULONG flStyle, ULONG cbWindowData);
};

// ---- Class names ----------------------------------------------------
// The display name of a class: "WC_FRAME" … for the predefined classes,
// the registered name otherwise.
std::string ClassDisplayName(HWND hwnd);
// True when the window is of the given class (a WC_* constant or a name).
bool IsClass(HWND hwnd, PCSZ pszClass);

// ---- Hooks for the dump and the script -------------------------------
// The dump writer alone writes the dump's lines and escapes their texts; a
// control hands it fields.
// A menu's items, each written on a line of its own under the menu's:
// `item id=N text="…" x=N y=N cx=N cy=N checked=0|1 disabled=0|1`, with the
// rectangle in screen coordinates and the text in code page 850 (empty for a
// bitmap item). A control registers one for its class at start-up.
struct DumpItem {
    ULONG id = 0;
    std::string text;
    RECTL rclScreen{0, 0, 0, 0};
    bool checked = false, disabled = false;
};
using DumpItemsHook = std::function<std::vector<DumpItem>(HWND hwnd)>;
void RegisterDumpItemsHook(PCSZ pszClass, DumpItemsHook hook);
// The text field of a class whose text is not its window text (the editing
// control's first 200 characters, with its length in characters written
// as ` len=N`). The text is UTF-8 and not yet escaped.
struct DumpTextField {
    std::string utf8;
    bool withLength = false;
    uint64_t length = 0;
};
using DumpTextHook = std::function<DumpTextField(HWND hwnd)>;
void RegisterDumpTextHook(PCSZ pszClass, DumpTextHook hook);
// Finds the screen rectangle of a visible menu item with the given id
// (menu bar, toolbar, open pull-down or pop-up); registered by the menu
// control for the script's click-item.
using ItemFinder = std::function<bool(ULONG id, RECTL* rclScreen)>;
void RegisterItemFinder(ItemFinder finder);

// ---- What the scripted run asks of the window system -----------------
// The scripted run (beside the headless backend) feeds its input through
// the backend's wait; for its other steps it asks these.
// The rectangle of the topmost visible window with the id: top-level
// windows from the top of the z-order, each depth-first with its children
// from the top.
bool TopmostVisibleWindowRect(ULONG id, RECTL* rclScreen);
// The screen rectangle of a visible menu item (through the finder above).
bool FindMenuItem(ULONG id, RECTL* rclScreen);
// Whether a window shown on the screen has the text (UTF-8).
bool VisibleWindowWithText(const std::string& utf8);
// The dump name of the focus window's class, "(none)" without a focus.
std::string FocusClassName();
// The dump text and the whole screen, each after painting what waits.
std::string DumpText();
void ScreenShot(Surface* out);
// Waits once as a message loop with nothing to do waits: for input, or
// until the next timer falls due. For the in-process scripted run's loop.
void WaitAsIdle();
// Hands what changed on the surfaces to the backend.
void PresentDamage();

// ---- Work of other threads -------------------------------------------
// Work that a program does on a thread of its own on behalf of a window
// (a snapshot of a text being written out), counted while it runs. The
// headless backend's clock stands still meanwhile, as on a machine fast
// enough to finish it at once, so that a script's wait means what it means
// on the desktop. Callable from any thread.
void BeginThreadWork();
void EndThreadWork();
// Waits until no such work runs.
void WaitForThreadWork();

// ---- Modal loops ----------------------------------------------------
// Runs a nested message loop until *pfDone becomes true or WM_QUIT arrives
// (which is then posted again for the outer loop). Used by WinDlgBox,
// WinMessageBox, menus and the file dialog.
void RunModalLoop(HWND hwndModal, const bool* pfDone);
// While a modal window runs, focus and activation cannot leave it.
void PushModal(HWND hwnd);
// A top-level window (the help window) that stays usable while a modal
// window runs, as if it belonged to it; forgotten when it is destroyed.
void KeepUsableDuringModal(HWND hwndTop);
// FORCEDEND_* once the display is gone or an ending signal arrived.
ULONG ForcedEnd();
void PopModal(HWND hwnd);
HWND CurrentModal();

// ---- Drag and drop from outside --------------------------------------
// Called by the input path for DragOver, DragLeave and Drop events; set by
// platform/drag.
using DropHandler = std::function<void(const pm::Event& ev)>;
void SetDropHandler(DropHandler h);
// Called by WinTerminate before the windows go, for parts that keep state
// about windows beyond a message (a drag from outside in progress).
void RegisterTerminateHook(std::function<void()> hook);
// The last answer of a window to a drag, for the script's expect-drag:
// "drop copy", "drop move", "drop link", "nodrop", "nodropop", "neverdrop",
// or "none" when no window was asked since the program started.
std::string LastDragAnswer();

// ---- Alarms counted for the dump ------------------------------------
int AlarmCount();
// How often the clipboard's text was fetched from the host (the dump's
// last line): asking whether there is one must not fetch it.
int ClipboardReads();

// ---- Objects alive, for the scripted run's `counts` step ----------------
// Each part that keeps objects on the program's behalf (windows,
// presentation spaces, bitmaps, timers, string handles, per-window records
// of a control …) registers a count of those alive now, through a static
// object in its own file. A long run whose counts grow from one cycle of
// the same actions to the next leaks them.
struct LiveCount {
    LiveCount(const char* pszKind, std::function<size_t()> count);
};
// "kind=N" for every registered kind, sorted by kind, separated by blanks.
std::string LiveCounts();

// ---- Tests ------------------------------------------------------------
// The backend the next WinInitialize uses instead of choosing one (null:
// choose as usual). Tests use it to see what the core tells a backend.
void UseBackendForTesting(pm::BackendFuncs* backend);

// ---- The host's window manager --------------------------------------
// The title bar (frame coordinates) and the width of the sizing border of a
// top-level frame, for the host's window manager to move and size it by.
void SetHitAreas(HWND hwndTopLevel, const RECTL& rclTitle, int cxBorder);

// ---- The clipboard ------------------------------------------------------
// Empties the clipboard and sets this UTF-8 text on it (up to a zero
// byte), taken over rather than copied, as WinSetClipbrdData with
// CF_UTF8TEXT would, or with CF_TEXT for its code page 850 bytes when
// fFromCfText (whose CF_TEXT view is then those bytes again). A control
// copying a large text hands it over without a second copy.
bool SetClipboardText(std::string utf8, bool fFromCfText);

// ---- The host's selection (PRIMARY) -----------------------------------
// What the user selected in a control owns the host's selection of the
// moment. `text` gives the selected text as UTF-8 as it is when the
// selection is read (by another program, or by a middle click here), and
// is never called before: owning a selection of a hundred megabytes costs
// nothing until someone pastes it. A later call (any window) replaces the
// owner; nothing is asked of a window that is gone.
void OwnPrimary(HWND hwnd, std::function<std::string()> text);
// The window's selection is gone: if it owns the host's selection, it
// gives it up (the host then has none).
void DisownPrimary(HWND hwnd);
// The host's selection as UTF-8 (this program's own or another's); false
// when there is none.
bool QueryPrimary(std::string* utf8);
// Tells the host of a new owner (or of none); the queue calls it before
// waiting.
void FlushPrimary();
// How often an owner's text was made (the dump's last line).
int PrimaryTexts();

// ---- Small helpers for the controls ---------------------------------
// A window's whole text (code page 850), empty for no window.
std::string WindowTextOf(HWND hwnd);
// The resource id a "#20" text names, or 0 for any other text.
ULONG ResourceIdOfText(const std::string& text);

}  // namespace pm::core
