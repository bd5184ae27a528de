// The backend: the only code that talks to the host window system. It is one
// table of functions; every entry starts as the null backend's function
// (nulldrv below: does nothing, has nothing, starts without a screen of its
// own), so a backend fills in only what it supports and the core calls
// every entry without asking first. The headless backend is the null
// backend plus a queue of input events, a virtual clock and a clipboard in
// memory; the scripted run lives beside it (backend/headless/script.cpp)
// and feeds its steps through the headless wait. The core never includes a
// backend's own headers; it calls through this table.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "surface.h"

namespace pm {

// Host-side handle of a top-level surface (a window on the desktop).
using HostWindow = uintptr_t;

// Gives the text of this program's selection (UTF-8) when another program
// or the program itself reads it; false: there is none any more.
using PrimaryText = std::function<bool(std::string* utf8)>;

// A text handed to the host's clipboard: shared between the PM clipboard
// and the backend, so that a copied text is held once; null is no text.
using SharedText = std::shared_ptr<const std::string>;

enum class EventType {
    None,
    Key,  // a key went down or up
    Text,  // text typed (after the host's keyboard layout, dead keys, compose)
    MouseMove,
    MouseButton,  // down or up
    Wheel,
    Close,  // the host asks a top-level window to close (window manager)
    Moved,  // the host moved or resized a top-level window
    FocusIn,  // the host activated a top-level window
    FocusOut,
    Expose,  // the host lost a window's pixels; present it again
    DragOver,  // files from outside are dragged over (x, y)
    DragLeave,  // they were taken away again
    Drop,  // they are dropped at (x, y)
    Quit,  // the host display is gone: end the program
    StateChanged,  // the window manager minimised, maximised or restored a
    // top-level window (`state`: kHostRestored, …)
    ScreenChanged,  // the host screen has a new size (cx, cy); Moved events
    // of the windows whose screen coordinates changed with it follow
};

// Event::state of StateChanged.
enum : int {
    kHostRestored = 0,
    kHostMinimized = 1,
    kHostMaximized = 2,
};

// The operation a drag from outside asks for (Event::dropOp) and the one
// a window chose (dropAnswer).
enum : unsigned {
    kDropDefault = 0,  // the source left the choice to the target
    kDropCopy = 1,
    kDropMove = 2,
    kDropLink = 3,
    kDropCreate = 4,  // only the scripted run asks for these two
    kDropUnknown = 5,
};

// Keys are PM virtual keys (VK_*) or 0 for a character key; `ch` is the
// key's character (lower case letter, digit, punctuation) without shift.
struct Event {
    EventType type = EventType::None;
    HostWindow window = 0;  // the top-level surface concerned, 0 if unknown
    int x = 0, y = 0;  // screen coordinates, PM orientation (origin bottom left)
    int cx = 0, cy = 0;  // Moved: new size
    int button = 0;  // MouseButton: 1 or 2 (3 middle)
    bool down = false;  // Key, MouseButton
    int clicks = 1;  // MouseButton: 2 for the second press of a double click
    unsigned vk = 0;  // Key: VK_* or 0
    unsigned scancode = 0;  // Key
    char32_t ch = 0;  // Key: the unshifted character of a character key
    bool shift = false, ctrl = false, alt = false;  // modifiers at the time of the event
    int wheel = 0;  // Wheel: lines, positive away from the user
    std::string text;  // Text: UTF-8
    std::vector<std::string> files;  // DragOver/Drop: host paths of the dragged files
    unsigned dropOp = kDropDefault;  // DragOver/Drop: kDrop*
    int state = 0;  // StateChanged: kHostRestored, kHostMinimized, kHostMaximized
};

// Flags of a top-level surface.
enum : unsigned {
    kSurfacePopup = 1,  // a menu: override-redirect, no decoration, no focus
    kSurfaceDialog = 2,  // dialog or message box: modal for its owner
};

// The null backend: what a backend does where it leaves an entry out.
namespace nulldrv {
inline bool Init(int*, int*) { return true; }  // keeps the screen size given
inline void Shutdown() {}
inline HostWindow CreateWindow(int, int, int, int, unsigned, HostWindow) { return 0; }
inline void DestroyWindow(HostWindow) {}
inline void SetWindowPos(HostWindow, int, int, int, int) {}
inline void ShowWindow(HostWindow, bool) {}
inline void RaiseWindow(HostWindow) {}
inline void SetOwner(HostWindow, HostWindow) {}
inline void SetTitle(HostWindow, const std::string&) {}
inline void SetWindowState(HostWindow, int) {}
inline void SetHitAreas(HostWindow, int, int, int, int, int) {}
inline void Present(HostWindow, const Surface&, int, int, int, int) {}
inline bool WaitEvent(Event*, long) { return false; }  // nothing ever comes
inline uint64_t Now() { return 0; }
inline void SetPointer(const uint32_t*, int, int, int, int, int) {}
inline void Alarm(unsigned) {}
inline void SetClipboard(SharedText) {}
inline bool GetClipboard(std::string*) { return false; }
inline bool HasClipboardText() { return false; }
inline const std::string* OwnClipboardText() { return nullptr; }
inline void OwnPrimary(PrimaryText) {}
inline bool GetPrimary(std::string*) { return false; }
inline void DropAnswer(bool, unsigned) {}
}  // namespace nulldrv

struct BackendFuncs {
    const char* name = "null";
    // Whether text is drawn smoothed (grayscale anti-aliased) by default on
    // this backend's screen; PM_SMOOTH_TEXT overrides it.
    bool smoothText = false;
    // Starts the backend; fills the screen size. False: cannot start.
    bool (*init)(int* cxScreen, int* cyScreen) = nulldrv::Init;
    void (*shutdown)() = nulldrv::Shutdown;

    // Top-level surfaces. Rectangles are screen coordinates (PM orientation).
    HostWindow (*createWindow)(int x, int y, int cx, int cy, unsigned flags, HostWindow owner) = nulldrv::CreateWindow;
    void (*destroyWindow)(HostWindow w) = nulldrv::DestroyWindow;
    void (*setWindowPos)(HostWindow w, int x, int y, int cx, int cy) = nulldrv::SetWindowPos;
    void (*showWindow)(HostWindow w, bool show) = nulldrv::ShowWindow;
    void (*raiseWindow)(HostWindow w) = nulldrv::RaiseWindow;  // to the top of the z-order, and activate
    // The window is owned by `owner` (0: by none): the window manager keeps
    // it above that window. createWindow's owner is the first such call.
    void (*setOwner)(HostWindow w, HostWindow owner) = nulldrv::SetOwner;
    void (*setTitle)(HostWindow w, const std::string& utf8) = nulldrv::SetTitle;
    // The window became minimised, maximised or normal again
    // (kHostMinimized, …): the host's window manager is told, so that it
    // iconifies, maximises or restores the window itself. While the host
    // has a window minimised or maximised, it keeps the window's place
    // (setWindowPos only notes the core's rectangle); Moved events tell
    // the core where the manager put the window.
    void (*setWindowState)(HostWindow w, int state) = nulldrv::SetWindowState;
    // Where the window manager may move or size a window: the title bar and
    // the sizing border, in window coordinates (PM orientation).
    void (*setHitAreas)(HostWindow w, int titleX, int titleY, int titleCx, int titleCy,
                        int border) = nulldrv::SetHitAreas;
    // Pixels of a surface changed inside the given rectangle (surface
    // coordinates, PM orientation); the backend copies them out now.
    void (*present)(HostWindow w, const Surface& s, int x, int y, int cx, int cy) = nulldrv::Present;

    // Waits for the next input event, at most timeoutMs (negative: without
    // limit); a timeout of 0 only takes an event already waiting (the core
    // polls so, also from WinPeekMsg). Returns false when no event came; the
    // core then looks at its queue and timers again before it waits anew.
    // The headless wait runs the next step of the scripted run (or one
    // slice of its `wait`) and returns the first event the step queued; with
    // nothing left to run it ends the scripted run itself.
    bool (*waitEvent)(Event* ev, long timeoutMs) = nulldrv::WaitEvent;
    // Milliseconds since the start (the headless clock is virtual).
    uint64_t (*now)() = nulldrv::Now;

    // Pointer shape: ARGB pixels (top row first) and hot spot, or a system
    // pointer id (SPTR_*) when pixels is null.
    void (*setPointer)(const uint32_t* argb, int cx, int cy, int xHot, int yHot, int sptr) = nulldrv::SetPointer;
    void (*alarm)(unsigned type) = nulldrv::Alarm;

    // Clipboard text, UTF-8. setClipboard keeps the shared text as it is
    // (null or empty: the clipboard holds no text); getClipboard returns
    // false when it holds no text.
    void (*setClipboard)(SharedText utf8) = nulldrv::SetClipboard;
    bool (*getClipboard)(std::string* utf8) = nulldrv::GetClipboard;
    // Whether the clipboard holds a text, asked without fetching it (on the
    // desktop: the formats its owner offers).
    bool (*hasClipboardText)() = nulldrv::HasClipboardText;
    // The text this program last gave setClipboard, while the host's
    // clipboard still holds it (the same object), else null: a paste of
    // the program's own text needs no fetch.
    const std::string* (*ownClipboardText)() = nulldrv::OwnClipboardText;
    // The host's selection of the moment (X's PRIMARY): what the user
    // selected last, in this program or another, UTF-8.
    // ownPrimary: this program owns it from now on (again), and `text`
    // gives the text only when it is read; an empty function gives the
    // ownership up (only if it is still this program's). The backend calls
    // `text` while it waits for input or inside getPrimary, never earlier,
    // and forgets it when another program takes the selection.
    void (*ownPrimary)(PrimaryText text) = nulldrv::OwnPrimary;
    // The text of the selection (this program's own through `text`, or
    // another program's); false when there is none.
    bool (*getPrimary)(std::string* utf8) = nulldrv::GetPrimary;

    // The answer to the last DragOver event: whether the window under the
    // pointer takes the files, and with which operation (kDropCopy,
    // kDropMove, kDropLink). Called while that event is handled; the
    // backend tells the dragging program before it waits again (without an
    // answer the files are taken as a copy).
    void (*dropAnswer)(bool accept, unsigned op) = nulldrv::DropAnswer;
};

// ---- Controls of the headless backend --------------------------------
// Used by the scripted run beside it and by tests: input is queued as if
// the host had sent it (waitEvent returns it in order, also with a timeout
// of 0), and the virtual clock moves only when told.
namespace headless {
void PushEvent(const Event& ev);
bool HasPendingEvents();
void AdvanceClock(uint64_t ms);
// Puts a text on the headless clipboard without copying it (a script's
// clip step of a hundred megabytes).
void TakeClipboard(std::string utf8);
// Another program selects a text: it owns the host's selection from now on.
void TakePrimary(std::string utf8);
// Reads the host's selection as another program would: this program's own
// text is made now. False when there is none.
bool ReadPrimary(std::string* utf8);
// From now on every wait reports that the display is gone, as the desktop
// backend does after its connection broke.
void LoseDisplay();
// Writes a surface as a PNG file (8-bit RGB); false with *error on failure.
bool WritePng(const Surface& s, const std::string& path, std::string* error);
}  // namespace headless

// The backend in use; chosen by the core at WinInitialize from PM_BACKEND,
// PM_SCRIPT and DISPLAY. Never null after WinInitialize.
BackendFuncs* Backend();

// Backends known to the core.
BackendFuncs* HeadlessBackend();
BackendFuncs* NativeBackend();  // null when built without SDL2

}  // namespace pm
