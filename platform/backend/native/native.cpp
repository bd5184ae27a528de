// The desktop backend: one undecorated SDL window (X11 driver) per
// top-level PM window, input translated into the PM layer's events, the
// pointer, the alarm and the desktop's clipboard. Sections:
//   state and helpers · init and shutdown · windows · present ·
//   events and waiting · pointers, alarm, clipboard · the table
#include "backend/native/native.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/keysym.h>
#include <dlfcn.h>
#undef None
#undef FocusIn
#undef FocusOut
#undef Expose
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <unordered_map>

#include "backend/native/hostmap.h"

namespace pm::native {

namespace {

// ---- State and helpers ------------------------------------------------

struct HostWin {
    SDL_Window* sdl = nullptr;
    uint32_t id = 0;
    unsigned flags = 0;
    ::Window xwin = 0;
    int x = 0, y = 0, cx = 0, cy = 0;  // PM screen rectangle as the core knows it
    // Where the X server has the window now: its upper-left corner in root
    // coordinates and its size, kept from the server's configure events.
    // Pointer positions and the rectangles reported to the core both come
    // from here, so the two never disagree.
    int rootX = 0, rootY = 0, rootCx = 0, rootCy = 0;
    HitAreas hit;
    bool presented = false;  // the window surface holds the core's pixels
    SDL_Surface* lastWs = nullptr;
    // After the core moved the window, the window manager's replies to
    // earlier requests still arrive for a moment; they are checked once
    // things have settled instead of being reported one by one.
    uint64_t quietUntil = 0;
    bool checkPending = false;
    // kHostRestored, kHostMinimized or kHostMaximized, as the window
    // manager has (or was asked to give) the window.
    int state = kHostRestored;
    bool shown = false;
    // A press on the title area or the sizing border was handed to the
    // window manager (SDL's hit test) and no press of the program's has
    // come since: a release seen now came before the manager held the
    // pointer.
    bool wmDragAsked = false;
};

constexpr uint64_t kSettleMs = 250;

std::map<uint32_t, std::unique_ptr<HostWin>> g_windows;
std::deque<Event> g_queue;
Display* g_dpy = nullptr;
SDL_Window* g_helper = nullptr;  // hidden window that gives access to SDL's X display
bool g_started = false;
bool g_dead = false;  // the display went away
bool g_quitSent = false;
bool g_raltIsAltGr = false;  // the layout's right Alt is the third-level shift
// The space bar is a virtual key whose WM_CHAR carries the blank already;
// the text event SDL adds for it would type a second one.
bool g_spaceTextDue = false;
// A window gained the keyboard and no key has been pressed since: a key
// that SDL then reports down without its X press is one that was already
// held when the focus came (SDL reconciles its key state), not a press.
bool g_focusCameHeld = false;
bool g_xKeyPressDue = false;  // an X key press whose SDL key event is still to come
// An input method on the session bus (IBus, Fcitx) answers a key on its
// own connection, which the wait below does not watch; for a moment after
// each key SDL is asked again in short steps, so its text is not held back
// until the next X event.
uint64_t g_lastKeyMs = 0;
constexpr uint64_t kImeWindowMs = 500, kImeStepMs = 10;
// The modifier keys as they were at the latest key event taken from SDL's
// queue. SDL's own modifier state is that after every event it has read
// from the display so far: a program that lags behind the keyboard would
// see Alt+X's text after Alt went up again, and a Shift+click without its
// Shift.
uint16_t g_keyMod = 0;
// The presses of each mouse button (1 to 3, left, middle, right) counted
// by the display's own times, which SDL's count (taken when it reads the
// events) is not: two clicks read late together are no double click. A
// count is due for the SDL press that follows the X press it was made of.
ClickRun g_clickRuns[4];
int g_clickDue[4] = {0, 0, 0, 0};
int g_cxScreen = 0, g_cyScreen = 0, g_xOrigin = 0, g_yOrigin = 0;
// The screen is the whole root window (one monitor): its size follows the
// root's when the display changes it (xrandr).
bool g_screenIsRoot = false;
std::chrono::steady_clock::time_point g_t0;

std::unordered_map<int, SDL_Cursor*> g_systemCursors;
struct ColorCursor {
    uint64_t key;
    SDL_Cursor* cursor;
};
std::deque<ColorCursor> g_colorCursors;  // most recently used first
constexpr size_t kMaxColorCursors = 16;
SDL_Cursor* g_currentCursor = nullptr;

uint64_t NowMs() {
    return uint64_t(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - g_t0).count());
}

HostWin* Find(HostWindow w) {
    if (w == 0 || w > 0xFFFFFFFFu) return nullptr;
    auto it = g_windows.find(uint32_t(w));
    return it == g_windows.end() ? nullptr : it->second.get();
}

// Host position of a PM rectangle's upper-left corner.
void ToHost(int x, int y, int cy, int* hx, int* hy) {
    *hx = g_xOrigin + x;
    *hy = g_yOrigin + FlipRectY(y, cy, g_cyScreen);
}

const char* ProgramName() { return program_invocation_short_name ? program_invocation_short_name : "pm"; }

// Xlib calls this when the connection breaks inside any call. The program
// must not be torn down from inside Xlib: the handler notes the loss, the
// exit handler returns, Xlib's later calls on the dead display return at
// once, and the next wait hands the core a Quit event so that the program
// ends through its normal path.
//
// Only where the loss comes inside a wait that can never end does the exit
// handler leave by a jump: SDL waits for a window it shows or hides to be
// mapped or unmapped with a blocking XIfEvent, which on a dead connection
// loops for ever (the program would hang at full load after the session
// ended). Those calls run under SdlMayWait, and the handler jumps back to
// it; nothing talks to the display after that.
std::jmp_buf* g_sdlWait = nullptr;

int OnXIoError(Display*) {
    ReportDisplayGone();
    return 0;
}
void OnXIoErrorExit(Display*, void*) {
    if (g_sdlWait) std::longjmp(*g_sdlWait, 1);
}

// Runs an SDL call that may wait for the X server's answer; it returns
// early where the display is lost meanwhile. `call` keeps no object that
// needs destroying.
template <class Call>
void SdlMayWait(Call call) {
    std::jmp_buf here;
    std::jmp_buf* outer = g_sdlWait;
    if (setjmp(here) == 0) {
        g_sdlWait = &here;
        call();
    }
    g_sdlWait = outer;
}

::Window XWindowOf(SDL_Window* w) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(w, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
    return info.info.x11.window;
}

// Whether the key SDL calls right Alt is AltGr in the current layout: its
// first keysym is the third-level shift (evdev keycode 108, or 113 on
// servers with the older keycodes).
bool RaltIsAltGr() {
    if (!g_dpy) return false;
    int minCode = 0, maxCode = 0;
    XDisplayKeycodes(g_dpy, &minCode, &maxCode);
    for (int kc : {108, 113}) {
        if (kc < minCode || kc > maxCode) continue;
        int per = 0;
        KeySym* syms = XGetKeyboardMapping(g_dpy, KeyCode(kc), 1, &per);
        bool level3 = syms && per > 0 && (syms[0] == XK_ISO_Level3_Shift || syms[0] == XK_Mode_switch);
        if (syms) XFree(syms);
        if (level3) return true;
    }
    return false;
}

// ---- Init and shutdown ------------------------------------------------

void WatchRoot();

bool Init(int* cxScreen, int* cyScreen) {
    if (g_started) {
        *cxScreen = g_cxScreen;
        *cyScreen = g_cyScreen;
        return true;
    }
    // The PM layer places windows by screen position, which only X11
    // allows; on a Wayland desktop this goes through XWayland.
    // Above SDL_VIDEODRIVER from the environment as well.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_OVERRIDE);
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // The window surface is copied to the window with XPutImage / shared
    // memory; no GPU context is needed for a text editor.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // SDL's own message for a display it cannot reach says only that X11
    // is not available; the name of the display is what the user needs.
    if (Display* d = XOpenDisplay(nullptr)) {
        XCloseDisplay(d);
    } else {
        const char* name = std::getenv("DISPLAY");
        std::fprintf(stderr, "%s: cannot open the X display \"%s\"%s\n", ProgramName(), name ? name : "",
                     name && *name ? "" : " (on a Wayland desktop, XWayland provides one)");
        return false;
    }
    // Without a session bus, libdbus would try to start one for SDL's
    // input-method support (and leaves memory behind on the way); with no
    // bus there is no input method to reach, so SDL is told there is none.
    bool noBus = std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr;
    if (noBus) setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    int initResult = SDL_Init(SDL_INIT_VIDEO);
    if (noBus) unsetenv("DBUS_SESSION_BUS_ADDRESS");
    if (initResult != 0) {
        std::fprintf(stderr, "%s: cannot open the X display: %s\n", ProgramName(), SDL_GetError());
        return false;
    }
    g_t0 = std::chrono::steady_clock::now();
    SDL_Rect r;
    if (SDL_GetDisplayBounds(0, &r) != 0 || r.w <= 0 || r.h <= 0) {
        std::fprintf(stderr, "%s: the X display reports no screen: %s\n", ProgramName(), SDL_GetError());
        SDL_Quit();
        return false;
    }
    g_xOrigin = r.x;
    g_yOrigin = r.y;
    g_cxScreen = r.w;
    g_cyScreen = r.h;

    g_helper = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!g_helper || !SDL_GetWindowWMInfo(g_helper, &info) || info.subsystem != SDL_SYSWM_X11) {
        std::fprintf(stderr, "%s: the display is not an X display\n", ProgramName());
        if (g_helper) SDL_DestroyWindow(g_helper);
        g_helper = nullptr;
        SDL_Quit();
        return false;
    }
    g_dpy = info.info.x11.display;
    XWindowAttributes root;
    if (XGetWindowAttributes(g_dpy, DefaultRootWindow(g_dpy), &root))
        g_screenIsRoot = r.x == 0 && r.y == 0 && r.w == root.width && r.h == root.height;
    WatchRoot();
    XSetIOErrorHandler(OnXIoError);
    XSetIOErrorExitHandler(g_dpy, OnXIoErrorExit, nullptr);

    // File drags are answered here, not by SDL (which gives no answer
    // while the file moves): SDL's own drop handling stays off and the X
    // events reach this backend.
    SDL_EventState(SDL_DROPFILE, SDL_DISABLE);
    SDL_EventState(SDL_DROPTEXT, SDL_DISABLE);
    SDL_EventState(SDL_DROPBEGIN, SDL_DISABLE);
    SDL_EventState(SDL_DROPCOMPLETE, SDL_DISABLE);
    // The X server's configure events keep the record of each window's
    // place (HostWin::rootX …).
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    XdndInit(DisplayString(g_dpy));
    g_raltIsAltGr = RaltIsAltGr();
    g_keyMod = uint16_t(SDL_GetModState());
    SDL_StartTextInput();

    g_started = true;
    g_dead = false;
    g_quitSent = false;
    *cxScreen = g_cxScreen;
    *cyScreen = g_cyScreen;
    return true;
}

void FreeCursors() {
    if (!g_dead) SDL_SetCursor(SDL_GetDefaultCursor());
    g_currentCursor = nullptr;
    for (auto& [id, c] : g_systemCursors) SDL_FreeCursor(c);
    g_systemCursors.clear();
    for (auto& c : g_colorCursors) SDL_FreeCursor(c.cursor);
    g_colorCursors.clear();
}

// SDL gives every window it makes a colormap of its own and leaves it in
// the server when it destroys the window, so that each dialog, message box
// and menu ever shown would keep one there for the rest of the session. The
// window's colormap is freed after the window; a library that frees it
// itself makes that call fail, which is caught and ignored here.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

void DestroySdlWindow(SDL_Window* sdl, ::Window xwin) {
    Colormap cmap = 0;
    XWindowAttributes wa;
    if (xwin && XGetWindowAttributes(g_dpy, xwin, &wa)) cmap = wa.colormap;
    SdlMayWait([sdl] { SDL_DestroyWindow(sdl); });
    if (g_dead || cmap == 0 || cmap == DefaultColormap(g_dpy, DefaultScreen(g_dpy))) return;
    XSync(g_dpy, False);
    XErrorHandler old = XSetErrorHandler(IgnoreXError);
    XFreeColormap(g_dpy, cmap);
    XSync(g_dpy, False);
    XSetErrorHandler(old);
}

void Shutdown() {
    if (!g_started) return;
    g_queue.clear();
    if (g_dead) {
        // Nothing may talk to a display that is gone; the process ends
        // right after this and takes the host resources with it.
        g_windows.clear();
        g_started = false;
        g_dpy = nullptr;
        return;
    }
    FreeCursors();
    XdndShutdown();
    // (The display may be lost on the way: then nothing more is said to it.)
    for (auto& [id, hw] : g_windows)
        if (!g_dead) DestroySdlWindow(hw->sdl, hw->xwin);
    g_windows.clear();
    if (g_helper && !g_dead) SdlMayWait([] { SDL_DestroyWindow(g_helper); });
    g_helper = nullptr;
    if (g_dead) {
        g_started = false;
        g_dpy = nullptr;
        return;
    }
    // SDL talks to the session bus (input methods) through libdbus, which
    // keeps memory until it is shut down; nothing else of the process uses
    // it, so it is shut down with SDL and leaves nothing behind.
    void* dbus = dlopen("libdbus-1.so.3", RTLD_NOW | RTLD_NOLOAD);
    SDL_Quit();
    if (dbus) {
        if (auto shut = reinterpret_cast<void (*)()>(dlsym(dbus, "dbus_shutdown"))) shut();
        dlclose(dbus);
    }
    g_dpy = nullptr;
    g_started = false;
}

// ---- Windows ----------------------------------------------------------

// Marks a dialog modal for the window manager (SDL sets only the owner):
// as a state the manager reads when it maps the window, and as a request
// once it is mapped.
void MarkModal(HostWin* hw, bool mapped) {
    if (!hw->xwin || !g_dpy) return;
    Atom state = XInternAtom(g_dpy, "_NET_WM_STATE", False);
    Atom modal = XInternAtom(g_dpy, "_NET_WM_STATE_MODAL", False);
    if (!mapped) {
        XChangeProperty(g_dpy, hw->xwin, state, XA_ATOM, 32, PropModeAppend, reinterpret_cast<unsigned char*>(&modal),
                        1);
    } else {
        XEvent ev;
        std::memset(&ev, 0, sizeof ev);
        ev.xclient.type = ClientMessage;
        ev.xclient.window = hw->xwin;
        ev.xclient.message_type = state;
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = 1;  // add
        ev.xclient.data.l[1] = long(modal);
        ev.xclient.data.l[3] = 1;  // from an application
        XSendEvent(g_dpy, DefaultRootWindow(g_dpy), False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
    }
    XFlush(g_dpy);
}

// Asks the window manager to end a move or size that SDL's hit test asked
// it to start (_NET_WM_MOVERESIZE_CANCEL).
void CancelWmDrag(HostWin* hw) {
    if (!hw->xwin || !g_dpy) return;
    XEvent ev;
    std::memset(&ev, 0, sizeof ev);
    ev.xclient.type = ClientMessage;
    ev.xclient.window = hw->xwin;
    ev.xclient.message_type = XInternAtom(g_dpy, "_NET_WM_MOVERESIZE", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[2] = 11;  // _NET_WM_MOVERESIZE_CANCEL
    ev.xclient.data.l[3] = 1;  // button 1
    ev.xclient.data.l[4] = 1;  // from an application
    XSendEvent(g_dpy, DefaultRootWindow(g_dpy), False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
    XFlush(g_dpy);
}

SDL_HitTestResult HitTest(SDL_Window* win, const SDL_Point* p, void* data) {
    auto* hw = static_cast<HostWin*>(data);
    int w = 0, h = 0;
    SDL_GetWindowSize(win, &w, &h);
    switch (ClassifyHit(hw->hit, w, h, p->x, p->y)) {
        case Hit::Normal: return SDL_HITTEST_NORMAL;
        case Hit::Drag: return SDL_HITTEST_DRAGGABLE;
        case Hit::Left: return SDL_HITTEST_RESIZE_LEFT;
        case Hit::Right: return SDL_HITTEST_RESIZE_RIGHT;
        case Hit::Top: return SDL_HITTEST_RESIZE_TOP;
        case Hit::Bottom: return SDL_HITTEST_RESIZE_BOTTOM;
        case Hit::TopLeft: return SDL_HITTEST_RESIZE_TOPLEFT;
        case Hit::TopRight: return SDL_HITTEST_RESIZE_TOPRIGHT;
        case Hit::BottomLeft: return SDL_HITTEST_RESIZE_BOTTOMLEFT;
        case Hit::BottomRight: return SDL_HITTEST_RESIZE_BOTTOMRIGHT;
    }
    return SDL_HITTEST_NORMAL;
}

// Asks for the root window's configure events (its size), beside what SDL
// selected there, which it sets anew as it creates windows.
void WatchRoot() {
    XWindowAttributes root;
    if (!g_screenIsRoot || !XGetWindowAttributes(g_dpy, DefaultRootWindow(g_dpy), &root)) return;
    if (!(root.your_event_mask & StructureNotifyMask))
        XSelectInput(g_dpy, DefaultRootWindow(g_dpy), root.your_event_mask | StructureNotifyMask);
}

HostWindow CreateWindow(int x, int y, int cx, int cy, unsigned flags, HostWindow owner) {
    if (!g_started || g_dead) return 0;
    if (cx < 1) cx = 1;
    if (cy < 1) cy = 1;
    int hx, hy;
    ToHost(x, y, cy, &hx, &hy);
    Uint32 sdlFlags = SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS;
    if (flags & kSurfacePopup)
        sdlFlags |= SDL_WINDOW_POPUP_MENU | SDL_WINDOW_SKIP_TASKBAR;
    else
        sdlFlags |= SDL_WINDOW_RESIZABLE;
    SDL_Window* win = SDL_CreateWindow("", hx, hy, cx, cy, sdlFlags);
    if (!win) {
        std::fprintf(stderr, "%s: cannot create a window: %s\n", ProgramName(), SDL_GetError());
        return 0;
    }
    WatchRoot();
    auto hw = std::make_unique<HostWin>();
    hw->sdl = win;
    hw->id = SDL_GetWindowID(win);
    hw->flags = flags;
    hw->xwin = XWindowOf(win);
    hw->x = x;
    hw->y = y;
    hw->cx = cx;
    hw->cy = cy;
    hw->rootX = hx;
    hw->rootY = hy;
    hw->rootCx = cx;
    hw->rootCy = cy;
    hw->quietUntil = NowMs() + kSettleMs;
    if (hw->xwin) {
        // When the window grows or shrinks, the server keeps the picture
        // it has at the upper-left corner and clears nothing, so that a
        // resize shows the old picture until the new one is presented.
        XSetWindowAttributes xa;
        xa.bit_gravity = NorthWestGravity;
        xa.background_pixmap = 0;  // None: the server paints no background
        XChangeWindowAttributes(g_dpy, hw->xwin, CWBitGravity | CWBackPixmap, &xa);
    }
    if (!(flags & kSurfacePopup)) {
        SDL_SetWindowMinimumSize(win, 1, 1);
        SDL_SetWindowHitTest(win, HitTest, hw.get());
        if (hw->xwin) XdndAttach(hw->xwin);
    }
    if (!(flags & kSurfacePopup) && owner) {
        // Every owned window (a modeless dialog as well as a modal one) is
        // transient for its owner, so the window manager keeps it above.
        if (HostWin* o = Find(owner)) {
            if (flags & kSurfaceDialog) {
                SDL_SetWindowModalFor(win, o->sdl);
                MarkModal(hw.get(), false);
            } else if (hw->xwin && o->xwin) {
                XSetTransientForHint(g_dpy, hw->xwin, o->xwin);
            }
        }
    }
    uint32_t id = hw->id;
    g_windows[id] = std::move(hw);
    return id;
}

void DestroyWindow(HostWindow w) {
    HostWin* hw = Find(w);
    if (!hw) return;
    if (!g_dead) DestroySdlWindow(hw->sdl, hw->xwin);
    // Events still queued for the window name a handle that is gone; the
    // core refuses those, but they are dropped here already.
    for (auto it = g_queue.begin(); it != g_queue.end();) {
        if (it->window == w && it->type != EventType::Quit)
            it = g_queue.erase(it);
        else
            ++it;
    }
    g_windows.erase(uint32_t(w));
}

void SetWindowPos(HostWindow w, int x, int y, int cx, int cy) {
    HostWin* hw = Find(w);
    if (!hw || g_dead) return;
    if (cx < 1) cx = 1;
    if (cy < 1) cy = 1;
    // The core taking the rectangle that the window manager just gave
    // (a Moved event) asks for nothing: a request of the same place would
    // only hold back the manager's next notices (see quietUntil) while the
    // user is still sizing the window.
    if (x == hw->x && y == hw->y && cx == hw->cx && cy == hw->cy) return;
    bool sizeChanged = cx != hw->cx || cy != hw->cy;
    hw->x = x;
    hw->y = y;
    hw->cx = cx;
    hw->cy = cy;
    // A minimised or maximised window is where the window manager put it;
    // the core hears of that place through a Moved event.
    if (hw->state != kHostRestored) return;
    hw->quietUntil = NowMs() + kSettleMs;
    int hx, hy;
    ToHost(x, y, cy, &hx, &hy);
    if (sizeChanged) {
        SDL_SetWindowSize(hw->sdl, cx, cy);
        hw->presented = false;
    }
    SDL_SetWindowPosition(hw->sdl, hx, hy);
}

void ShowWindow(HostWindow w, bool show) {
    HostWin* hw = Find(w);
    if (!hw || g_dead) return;
    hw->shown = show;
    if (show) {
        hw->quietUntil = NowMs() + kSettleMs;
        SdlMayWait([hw] { SDL_ShowWindow(hw->sdl); });
        if (g_dead) return;
        if (hw->flags & kSurfaceDialog) MarkModal(hw, true);
        if (hw->state == kHostMinimized) SDL_MinimizeWindow(hw->sdl);
        if (hw->state == kHostMaximized) SDL_MaximizeWindow(hw->sdl);
    } else {
        SdlMayWait([hw] { SDL_HideWindow(hw->sdl); });
    }
}

void SetWindowState(HostWindow w, int state) {
    HostWin* hw = Find(w);
    if (!hw || g_dead || (hw->flags & kSurfacePopup) || state == hw->state) return;
    int was = hw->state;
    hw->state = state;
    hw->quietUntil = NowMs() + kSettleMs;
    if (!hw->shown) return;  // applied when the window is shown
    if (state == kHostMinimized) {
        SDL_MinimizeWindow(hw->sdl);
    } else if (state == kHostMaximized) {
        if (was == kHostMinimized) SDL_RestoreWindow(hw->sdl);
        SDL_MaximizeWindow(hw->sdl);
    } else {
        // Back to normal: the core's rectangle (the restore position) is
        // asked for once the manager has let go of the window.
        SDL_RestoreWindow(hw->sdl);
        int hx, hy;
        ToHost(hw->x, hw->y, hw->cy, &hx, &hy);
        SDL_SetWindowSize(hw->sdl, hw->cx, hw->cy);
        SDL_SetWindowPosition(hw->sdl, hx, hy);
        hw->presented = false;
    }
}

void RaiseWindow(HostWindow w) {
    HostWin* hw = Find(w);
    if (!hw || g_dead) return;
    if (hw->flags & kSurfacePopup) {
        // A menu never takes the focus from its frame.
        if (hw->xwin) XRaiseWindow(g_dpy, hw->xwin);
    } else {
        SDL_RaiseWindow(hw->sdl);
    }
}

void SetOwner(HostWindow w, HostWindow owner) {
    HostWin* hw = Find(w);
    if (!hw || g_dead || !hw->xwin || (hw->flags & kSurfacePopup)) return;
    HostWin* o = owner ? Find(owner) : nullptr;
    if (o && o->xwin)
        XSetTransientForHint(g_dpy, hw->xwin, o->xwin);
    else
        XDeleteProperty(g_dpy, hw->xwin, XA_WM_TRANSIENT_FOR);
    XFlush(g_dpy);
}

// The title goes to the window manager as UTF-8 (_NET_WM_NAME) and, for
// managers that read only the old property, as Latin-1 with '?' for what
// Latin-1 lacks. Written here rather than through SDL, which converts
// through the program's locale and leaves a non-ASCII title out in the
// C locale.
void SetTitle(HostWindow w, const std::string& utf8) {
    HostWin* hw = Find(w);
    if (!hw || g_dead || !hw->xwin) return;
    Atom utf8String = XInternAtom(g_dpy, "UTF8_STRING", False);
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
    for (const char* name : {"_NET_WM_NAME", "_NET_WM_ICON_NAME"})
        XChangeProperty(g_dpy, hw->xwin, XInternAtom(g_dpy, name, False), utf8String, 8, PropModeReplace, bytes,
                        int(utf8.size()));
    std::string latin1;
    for (size_t i = 0; i < utf8.size(); ++i) {
        auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            latin1 += char(c);
        } else if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size() && (utf8[i + 1] & 0xC0) == 0x80) {
            latin1 += char(((c & 0x03) << 6) | (utf8[++i] & 0x3F));  // U+0080..U+00FF
        } else if ((c & 0xC0) != 0x80) {
            latin1 += '?';  // the first byte of a character Latin-1 lacks
        }
    }
    const auto* lbytes = reinterpret_cast<const unsigned char*>(latin1.data());
    XChangeProperty(g_dpy, hw->xwin, XA_WM_NAME, XA_STRING, 8, PropModeReplace, lbytes, int(latin1.size()));
    XChangeProperty(g_dpy, hw->xwin, XA_WM_ICON_NAME, XA_STRING, 8, PropModeReplace, lbytes, int(latin1.size()));
    XFlush(g_dpy);
}

void SetHitAreas(HostWindow w, int titleX, int titleY, int titleCx, int titleCy, int border) {
    HostWin* hw = Find(w);
    if (!hw) return;
    hw->hit.titleX = titleX;
    hw->hit.titleY = titleY;
    hw->hit.titleCx = titleCx;
    hw->hit.titleCy = titleCy;
    hw->hit.border = border < 0 ? 0 : border;
}

// ---- Present ----------------------------------------------------------

void Present(HostWindow w, const Surface& s, int x, int y, int cx, int cy) {
    HostWin* hw = Find(w);
    if (!hw || g_dead || s.cx <= 0 || s.cy <= 0 || s.px.size() < size_t(s.cx) * size_t(s.cy)) return;
    // An iconified window keeps the picture it had; the core's pixels of
    // the minimised state are never shown on the desktop.
    if (hw->state == kHostMinimized) return;
    SDL_Surface* ws = SDL_GetWindowSurface(hw->sdl);
    if (!ws) return;
    // A new window surface (after a resize) holds nothing yet: it gets
    // all of the core's pixels, not just the damaged part.
    if (ws != hw->lastWs || !hw->presented) {
        x = 0;
        y = 0;
        cx = s.cx;
        cy = s.cy;
    }
    // Damaged rectangle in the host's orientation, clipped to both.
    int left = x < 0 ? 0 : x;
    int right = x + cx;
    int top = s.cy - (y + cy);
    int bottom = s.cy - y;
    if (top < 0) top = 0;
    int maxW = s.cx < ws->w ? s.cx : ws->w;
    int maxH = s.cy < ws->h ? s.cy : ws->h;
    if (right > maxW) right = maxW;
    if (bottom > maxH) bottom = maxH;
    if (left >= right || top >= bottom) return;

    if (SDL_MUSTLOCK(ws)) SDL_LockSurface(ws);
    const uint32_t* src = s.px.data() + size_t(top) * size_t(s.cx) + size_t(left);
    auto* dst = static_cast<uint8_t*>(ws->pixels) + size_t(top) * size_t(ws->pitch) + size_t(left) * 4;
    int rw = right - left, rh = bottom - top;
    Uint32 fmt = ws->format->format;
    if (fmt == SDL_PIXELFORMAT_RGB888 || fmt == SDL_PIXELFORMAT_ARGB8888) {
        for (int row = 0; row < rh; ++row)
            std::memcpy(dst + size_t(row) * size_t(ws->pitch), src + size_t(row) * size_t(s.cx), size_t(rw) * 4);
    } else {
        dst = static_cast<uint8_t*>(ws->pixels) + size_t(top) * size_t(ws->pitch) +
              size_t(left) * ws->format->BytesPerPixel;
        SDL_ConvertPixels(rw, rh, SDL_PIXELFORMAT_RGB888, src, s.cx * 4, fmt, dst, ws->pitch);
    }
    if (SDL_MUSTLOCK(ws)) SDL_UnlockSurface(ws);
    SDL_Rect r{left, top, rw, rh};
    SDL_UpdateWindowSurfaceRects(hw->sdl, &r, 1);
    hw->lastWs = ws;
    hw->presented = true;
}

// ---- Events and waiting -----------------------------------------------

// A position inside a window (host orientation) in PM screen coordinates,
// through the window's place as the X server last reported it. Without a
// window the position is taken as a root position.
void ToScreen(const HostWin* hw, int wx, int wy, Event* ev) {
    int rx = hw ? hw->rootX + wx : wx, ry = hw ? hw->rootY + wy : wy;
    ev->x = rx - g_xOrigin;
    ev->y = FlipPointY(ry - g_yOrigin, g_cyScreen);
}

// Asks the X server where a window's upper-left corner is on the root
// window. A window inside the window manager's frame reports its place
// relative to that frame in its own configure events, so the answer is
// asked for instead.
void RefreshRootPlace(HostWin* hw) {
    ::Window child = 0;
    int rx = 0, ry = 0;
    if (g_dpy && hw->xwin && XTranslateCoordinates(g_dpy, hw->xwin, DefaultRootWindow(g_dpy), 0, 0, &rx, &ry, &child)) {
        hw->rootX = rx;
        hw->rootY = ry;
    }
}

// The host rectangle of a window now, in PM screen coordinates.
void CurrentRect(const HostWin* hw, int* x, int* y, int* cx, int* cy) {
    *cx = hw->rootCx;
    *cy = hw->rootCy;
    *x = hw->rootX - g_xOrigin;
    *y = FlipRectY(hw->rootY - g_yOrigin, *cy, g_cyScreen);
}

// Reports the window manager's move or resize, unless the core asked for
// exactly this rectangle.
void CheckMoved(HostWin* hw) {
    hw->checkPending = false;
    // An iconified window keeps its size on the server; the core's frame
    // has the minimised state's own rectangle meanwhile.
    if (hw->state == kHostMinimized) return;
    int x, y, cx, cy;
    CurrentRect(hw, &x, &y, &cx, &cy);
    if (x == hw->x && y == hw->y && cx == hw->cx && cy == hw->cy) return;
    if (cx != hw->cx || cy != hw->cy) hw->presented = false;
    hw->x = x;
    hw->y = y;
    hw->cx = cx;
    hw->cy = cy;
    Event ev;
    ev.type = EventType::Moved;
    ev.window = hw->id;
    ev.x = x;
    ev.y = y;
    ev.cx = cx;
    ev.cy = cy;
    g_queue.push_back(ev);
}

// Notes a change of the window manager's or the core's making once the
// window has settled; see HostWin::quietUntil.
void PlaceChanged(HostWin* hw) {
    if (NowMs() < hw->quietUntil)
        hw->checkPending = true;
    else
        CheckMoved(hw);
}

// The X events behind SDL's window events: the server's word on where a
// window is (HostWin::rootX …).
void ModifierState(Event* ev);

constexpr int kXFocusIn = 9;  // FocusIn of X.h, a name that the PM layer's events use
constexpr int kXFocusOut = 10;  // FocusOut of X.h

// The root window took a new size: the core hears of the screen's, and
// every window's screen coordinates, which count from the bottom edge, are
// reported anew.
void ScreenResized(int cx, int cy) {
    if (!g_screenIsRoot || cx <= 0 || cy <= 0 || (cx == g_cxScreen && cy == g_cyScreen)) return;
    g_cxScreen = cx;
    g_cyScreen = cy;
    Event ev;
    ev.type = EventType::ScreenChanged;
    ev.cx = cx;
    ev.cy = cy;
    g_queue.push_back(ev);
    for (auto& [id, w] : g_windows) CheckMoved(w.get());
}

void XEventSeen(const XEvent& xe) {
    if (xe.type == KeyPress) {
        g_xKeyPressDue = true;
        g_focusCameHeld = false;
    }
    if (xe.type == kXFocusIn) g_focusCameHeld = true;
    if (xe.type == ConfigureNotify && g_dpy && xe.xconfigure.window == DefaultRootWindow(g_dpy)) {
        ScreenResized(xe.xconfigure.width, xe.xconfigure.height);
        return;
    }
    HostWin* hw = nullptr;
    for (auto& [id, w] : g_windows)
        if (w->xwin && w->xwin == xe.xany.window) hw = w.get();
    if (!hw) return;
    switch (xe.type) {
        case ButtonPress: {
            unsigned b = xe.xbutton.button;
            if (b < 1 || b > 3) break;
            hw->wmDragAsked = false;  // SDL's hit test may ask again for this press
            const char* ms = SDL_GetHint(SDL_HINT_MOUSE_DOUBLE_CLICK_TIME);
            const char* radius = SDL_GetHint(SDL_HINT_MOUSE_DOUBLE_CLICK_RADIUS);
            g_clickDue[b] = NextClick(&g_clickRuns[b], xe.xbutton.time, xe.xbutton.x_root, xe.xbutton.y_root,
                                      ms ? std::strtoul(ms, nullptr, 10) : 500, radius ? std::atoi(radius) : 32);
            break;
        }
        case ButtonRelease:
            if (xe.xbutton.button == 1 && hw->wmDragAsked) {
                // A click quicker than the window manager (a touchpad's
                // tap): the release came before it held the pointer, and it
                // would wait for one and move or size the window with the
                // pointer until the next click. SDL drops this release, as
                // it never passed the press on.
                hw->wmDragAsked = false;
                CancelWmDrag(hw);
            }
            break;
        case kXFocusOut:
            if (xe.xfocus.mode == NotifyGrab) {
                // The window manager took the keyboard for a chord of its
                // own (Alt+Tab): a key went to it, so the Alt held here is
                // no lone Alt when it comes up, even if the program only
                // sees its release (SDL's reset when the focus leaves). A
                // press of no key of the program's says so to the core.
                Event ev;
                ev.type = EventType::Key;
                ev.window = hw->id;
                ev.down = true;
                ModifierState(&ev);
                g_queue.push_back(ev);
            }
            break;
        case ConfigureNotify:
            hw->rootCx = xe.xconfigure.width;
            hw->rootCy = xe.xconfigure.height;
            // The window manager's own notice gives root coordinates; the
            // server's gives them relative to the parent, which is the
            // manager's frame once the window is framed.
            if (xe.xconfigure.send_event) {
                hw->rootX = xe.xconfigure.x;
                hw->rootY = xe.xconfigure.y;
            } else {
                RefreshRootPlace(hw);
            }
            PlaceChanged(hw);
            break;
        case ReparentNotify:
        case MapNotify:
            RefreshRootPlace(hw);
            PlaceChanged(hw);
            break;
        default: break;
    }
}

void ModifierState(Event* ev) {
    KeyInfo k;
    // Any character key gives the modifier flags as the PM layer sees them.
    TranslateKey('a', g_keyMod, g_raltIsAltGr, &k);
    ev->shift = k.shift;
    ev->ctrl = k.ctrl;
    ev->alt = k.alt;
}

// Whether the display's keyboard focus is now on one of the program's own
// windows (or inside one): then a window losing it only handed it on.
bool FocusStaysWithProgram() {
    if (!g_dpy) return false;
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(g_dpy, &focus, &revert);
    for (int guard = 0; focus > PointerRoot && guard < 64; ++guard) {
        for (const auto& [id, hw] : g_windows)
            if (hw->xwin && hw->xwin == focus) return true;
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned n = 0;
        if (!XQueryTree(g_dpy, focus, &root, &parent, &children, &n)) break;
        if (children) XFree(children);
        if (!parent || parent == root) break;
        focus = parent;
    }
    return false;
}

void TranslateWindowEvent(const SDL_WindowEvent& we) {
    HostWin* hw = Find(we.windowID);
    if (!hw) return;
    Event ev;
    ev.window = hw->id;
    switch (we.event) {
        case SDL_WINDOWEVENT_CLOSE:
            ev.type = EventType::Close;
            g_queue.push_back(ev);
            break;
        case SDL_WINDOWEVENT_MOVED:
        case SDL_WINDOWEVENT_SIZE_CHANGED: PlaceChanged(hw); break;
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESTORED:
            ev.type = EventType::StateChanged;
            ev.state = we.event == SDL_WINDOWEVENT_MINIMIZED   ? kHostMinimized
                       : we.event == SDL_WINDOWEVENT_MAXIMIZED ? kHostMaximized
                                                               : kHostRestored;
            hw->state = ev.state;
            g_queue.push_back(ev);
            // The window is back from the task bar or left the maximised
            // state: its place is checked again.
            if (ev.state != kHostMinimized) PlaceChanged(hw);
            break;
        case SDL_WINDOWEVENT_HIT_TEST: hw->wmDragAsked = true; break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            ev.type = EventType::FocusIn;
            g_queue.push_back(ev);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // Only the keyboard going to another program is reported; between
            // the program's own windows the core moves the activation itself.
            if (FocusStaysWithProgram()) break;
            ev.type = EventType::FocusOut;
            g_queue.push_back(ev);
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            // The window surface keeps the pixels last presented, so the
            // backend repaints by itself; only a window that has none asks.
            if (hw->presented && SDL_GetWindowSurface(hw->sdl) == hw->lastWs) {
                SDL_UpdateWindowSurface(hw->sdl);
            } else {
                ev.type = EventType::Expose;
                g_queue.push_back(ev);
            }
            break;
        default: break;
    }
}

void Translate(const SDL_Event& e) {
    Event ev;
    switch (e.type) {
        case SDL_QUIT:
            ev.type = EventType::Quit;
            g_queue.push_back(ev);
            break;
        case SDL_WINDOWEVENT: TranslateWindowEvent(e.window); break;
        case SDL_SYSWMEVENT:
            if (e.syswm.msg && e.syswm.msg->subsystem == SDL_SYSWM_X11) XEventSeen(e.syswm.msg->msg.x11.event);
            break;
        case SDL_KEYMAPCHANGED: g_raltIsAltGr = RaltIsAltGr(); break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            KeyInfo k;
            const bool fXPressed = g_xKeyPressDue;
            if (e.type == SDL_KEYDOWN) g_xKeyPressDue = false;
            g_keyMod = e.key.keysym.mod;
            if (!TranslateKey(e.key.keysym.sym, e.key.keysym.mod, g_raltIsAltGr, &k)) break;
            ev.type = EventType::Key;
            ev.window = Find(e.key.windowID) ? e.key.windowID : 0;
            ev.down = e.key.state == SDL_PRESSED;
            if (ev.down) g_spaceTextDue = e.key.keysym.sym == SDLK_SPACE;
            g_lastKeyMs = NowMs();
            ev.vk = k.vk;
            ev.ch = k.ch;
            ev.scancode = unsigned(e.key.keysym.scancode);
            ev.shift = k.shift;
            ev.ctrl = k.ctrl;
            ev.alt = k.alt;
            g_queue.push_back(ev);
            if (ev.down && !fXPressed && g_focusCameHeld) {
                // A key held when the window gained the keyboard (the Alt of
                // the window manager's Alt+F4 that closed a dialog above):
                // the program never saw it pressed, so its release is no
                // lone Alt. A press of no key after it says so to the core.
                Event none;
                none.type = EventType::Key;
                none.window = ev.window;
                none.down = true;
                ModifierState(&none);
                g_queue.push_back(none);
            }
            break;
        }
        case SDL_TEXTINPUT: {
            if (!ModifiersGiveText(g_keyMod, g_raltIsAltGr)) break;
            if (e.text.text[0] == 0) break;
            if (g_spaceTextDue) {
                g_spaceTextDue = false;
                if (std::strcmp(e.text.text, " ") == 0) break;
                // The space bar ended a dead key's sequence (^ then space
                // gives "^"): the text is what the key typed, and its press,
                // still queued, loses its blank.
                for (auto it = g_queue.rbegin(); it != g_queue.rend(); ++it) {
                    if (it->type != EventType::Key) continue;
                    if (it->down && it->ch == U' ') {
                        it->vk = 0;
                        it->ch = 0;
                    }
                    break;
                }
            }
            ev.type = EventType::Text;
            ev.window = Find(e.text.windowID) ? e.text.windowID : 0;
            ev.text = e.text.text;
            ModifierState(&ev);
            g_queue.push_back(ev);
            break;
        }
        case SDL_MOUSEMOTION: {
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            HostWin* hw = Find(e.motion.windowID);
            ev.type = EventType::MouseMove;
            ev.window = hw ? hw->id : 0;
            ToScreen(hw, e.motion.x, e.motion.y, &ev);
            ModifierState(&ev);
            // Only the latest position of a run of moves matters.
            if (!g_queue.empty() && g_queue.back().type == EventType::MouseMove && g_queue.back().window == ev.window)
                g_queue.back() = ev;
            else
                g_queue.push_back(ev);
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID) break;
            int b = e.button.button == SDL_BUTTON_LEFT     ? 1
                    : e.button.button == SDL_BUTTON_RIGHT  ? 2
                    : e.button.button == SDL_BUTTON_MIDDLE ? 3
                                                           : 0;
            if (b == 0) break;
            HostWin* hw = Find(e.button.windowID);
            ev.type = EventType::MouseButton;
            ev.window = hw ? hw->id : 0;
            ev.button = b;
            ev.down = e.button.state == SDL_PRESSED;
            int clicks = e.button.clicks;
            if (ev.down && g_clickDue[e.button.button] > 0) {
                clicks = g_clickDue[e.button.button];
                g_clickDue[e.button.button] = 0;
            }
            // A third press within the double-click time starts the next pair.
            ev.clicks = (clicks >= 2 && clicks % 2 == 0) ? 2 : 1;
            ToScreen(hw, e.button.x, e.button.y, &ev);
            ModifierState(&ev);
            g_queue.push_back(ev);
            break;
        }
        case SDL_MOUSEWHEEL: {
            if (e.wheel.which == SDL_TOUCH_MOUSEID || e.wheel.y == 0) break;
            HostWin* hw = Find(e.wheel.windowID);
            ev.type = EventType::Wheel;
            ev.window = hw ? hw->id : 0;
            ev.wheel = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
            // Where the pointer was when the wheel turned, not where it is now.
            if (hw) {
                ToScreen(hw, e.wheel.mouseX, e.wheel.mouseY, &ev);
            } else {
                int gx = 0, gy = 0;
                SDL_GetGlobalMouseState(&gx, &gy);
                ToScreen(nullptr, gx, gy, &ev);
            }
            ModifierState(&ev);
            g_queue.push_back(ev);
            break;
        }
        default: break;
    }
}

bool PopEvent(Event* ev) {
    if (g_queue.empty()) return false;
    *ev = std::move(g_queue.front());
    g_queue.pop_front();
    return true;
}

// Checks whether the X connection reached its end; a connection that is
// closed reads as readable with nothing to read.
bool ConnectionClosed(int fd) {
    char c;
    ssize_t n = recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT);
    return n == 0;
}

bool QuitEvent(Event* ev) {
    g_queue.clear();
    *ev = Event{};
    ev->type = EventType::Quit;
    g_quitSent = true;
    return true;
}

bool WaitEvent(Event* ev, long timeoutMs) {
    if (!g_started) return false;
    if (g_dead) return QuitEvent(ev);
    // The core has handled the last drag position by now.
    XdndFlushAnswer();
    if (PopEvent(ev)) return true;
    uint64_t start = NowMs();
    for (;;) {
        SDL_Event e;
        while (!g_dead && SDL_PollEvent(&e)) Translate(e);
        if (!g_dead) XdndPump();
        if (g_dead) return QuitEvent(ev);
        uint64_t now = NowMs();
        long settle = -1;  // time until the next settle check is due
        for (auto& [id, hw] : g_windows) {
            if (!hw->checkPending) continue;
            if (now >= hw->quietUntil)
                CheckMoved(hw.get());
            else if (settle < 0 || long(hw->quietUntil - now) < settle)
                settle = long(hw->quietUntil - now);
        }
        if (PopEvent(ev)) return true;
        long wait = -1;
        if (timeoutMs >= 0) {
            long elapsed = long(now - start);
            if (elapsed >= timeoutMs) return false;
            wait = timeoutMs - elapsed;
        }
        if (settle >= 0 && (wait < 0 || settle < wait)) wait = settle + 1;
        if (now - g_lastKeyMs < kImeWindowMs && (wait < 0 || wait > long(kImeStepMs))) wait = long(kImeStepMs);
        XFlush(g_dpy);
        if (g_dead) return QuitEvent(ev);
        int fd = ConnectionNumber(g_dpy);
        pollfd p[2] = {{fd, POLLIN, 0}, {XdndFd(), POLLIN, 0}};
        int r = poll(p, p[1].fd >= 0 ? 2 : 1, int(wait > 0x7FFFFFFF ? 0x7FFFFFFF : wait));
        if (r < 0 && errno == EINTR) {
            // A signal: the core looks whether it ends the program.
            *ev = Event{};
            return true;
        }
        if (r > 0 && (p[0].revents & (POLLIN | POLLHUP | POLLERR)) &&
            ((p[0].revents & (POLLHUP | POLLERR)) || ConnectionClosed(fd))) {
            ReportDisplayGone();
            return QuitEvent(ev);
        }
    }
}

uint64_t Now() { return g_started ? NowMs() : 0; }

// ---- Pointers, alarm, clipboard ---------------------------------------

void UseCursor(SDL_Cursor* c) {
    if (c && c != g_currentCursor) {
        SDL_SetCursor(c);
        g_currentCursor = c;
    }
}

uint64_t CursorKey(const uint32_t* argb, int cx, int cy, int xHot, int yHot) {
    // FNV-1a over size, hot spot and pixels; programs set the same pointer
    // on every mouse move, which must not create a host cursor each time.
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            h ^= (v >> (8 * i)) & 0xFF;
            h *= 1099511628211ull;
        }
    };
    mix(uint32_t(cx));
    mix(uint32_t(cy));
    mix(uint32_t(xHot));
    mix(uint32_t(yHot));
    for (size_t i = 0, n = size_t(cx) * size_t(cy); i < n; ++i) mix(argb[i]);
    return h;
}

void SetPointer(const uint32_t* argb, int cx, int cy, int xHot, int yHot, int sptr) {
    if (!g_started || g_dead) return;
    if (!argb || cx <= 0 || cy <= 0 || cx > 256 || cy > 256) {
        int id = SystemCursorFor(sptr);
        auto it = g_systemCursors.find(id);
        if (it == g_systemCursors.end()) {
            SDL_Cursor* c = SDL_CreateSystemCursor(SDL_SystemCursor(id));
            if (!c) return;
            it = g_systemCursors.emplace(id, c).first;
        }
        UseCursor(it->second);
        return;
    }
    // The hot spot is given in PM orientation (from the bottom row).
    int hx = xHot < 0 ? 0 : xHot >= cx ? cx - 1 : xHot;
    int hy = FlipPointY(yHot < 0 ? 0 : yHot >= cy ? cy - 1 : yHot, cy);
    uint64_t key = CursorKey(argb, cx, cy, hx, hy);
    for (auto it = g_colorCursors.begin(); it != g_colorCursors.end(); ++it) {
        if (it->key == key) {
            ColorCursor c = *it;
            g_colorCursors.erase(it);
            g_colorCursors.push_front(c);
            UseCursor(c.cursor);
            return;
        }
    }
    SDL_Surface* img =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(argb), cx, cy, 32, cx * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!img) return;
    SDL_Cursor* c = SDL_CreateColorCursor(img, hx, hy);
    SDL_FreeSurface(img);
    if (!c) return;
    g_colorCursors.push_front({key, c});
    UseCursor(c);
    while (g_colorCursors.size() > kMaxColorCursors) {
        if (g_colorCursors.back().cursor != g_currentCursor) SDL_FreeCursor(g_colorCursors.back().cursor);
        g_colorCursors.pop_back();
    }
}

void Alarm(unsigned) {
    if (!g_started || g_dead || !g_dpy) return;
    XBell(g_dpy, 0);
    XFlush(g_dpy);
}

// The clipboard: a copy here is owned and answered by selection.cpp,
// which holds the text; while the clipboard is ours it is read back from
// there without a round trip through the X server.
void SetClipboard(SharedText utf8) {
    if (!g_started || g_dead) return;
    ClipboardOwn(std::move(utf8));
}

bool GetClipboard(std::string* utf8) {
    if (!g_started || g_dead) return false;
    if (const std::string* own = ClipboardOwnText()) {
        if (own->empty()) return false;
        *utf8 = *own;
        return true;
    }
    return ReadForeignSelection("CLIPBOARD", utf8);
}

const std::string* OwnClipboard() { return g_started && !g_dead ? ClipboardOwnText() : nullptr; }

bool HasClipboardText() {
    if (!g_started || g_dead) return false;
    if (const std::string* own = ClipboardOwnText()) return !own->empty();
    return ForeignSelectionHasText("CLIPBOARD");
}

// The selection of the moment (PRIMARY): this program's own is answered
// by selection.cpp, whose text is made only when someone reads it.
void OwnPrimary(PrimaryText text) {
    if (!g_started || g_dead) return;
    PrimaryOwn(std::move(text));
}

bool GetPrimary(std::string* utf8) {
    if (!g_started || g_dead) return false;
    if (PrimaryOwned()) return PrimaryOwnText(utf8);
    return ReadForeignSelection("PRIMARY", utf8);
}

void DropAnswer(bool accept, unsigned op) { XdndSetAnswer(accept, op); }

}  // namespace

// ---- Shared state for the other files of the backend ------------------

void ReportDisplayGone() {
    if (g_dead) return;
    g_dead = true;
    const char* d = std::getenv("DISPLAY");
    std::fprintf(stderr, "%s: the connection to the X display %s is lost; the program ends.\n", ProgramName(),
                 d ? d : "");
}

Display* XDisplay() { return g_dead ? nullptr : g_dpy; }

HostWindow HostOfXWindow(::Window xwin) {
    for (auto& [id, hw] : g_windows)
        if (hw->xwin == xwin) return id;
    return 0;
}

void QueueEvent(const Event& ev) { g_queue.push_back(ev); }

int ScreenHeight() { return g_cyScreen; }

void RootToScreen(int rx, int ry, int* x, int* y) {
    *x = rx - g_xOrigin;
    *y = FlipPointY(ry - g_yOrigin, g_cyScreen);
}

}  // namespace pm::native

// ---- The table --------------------------------------------------------

namespace pm {

BackendFuncs* NativeBackend() {
    static BackendFuncs funcs = [] {
        BackendFuncs f;
        f.name = "native";
        f.smoothText = true;
        f.init = native::Init;
        f.shutdown = native::Shutdown;
        f.createWindow = native::CreateWindow;
        f.destroyWindow = native::DestroyWindow;
        f.setWindowPos = native::SetWindowPos;
        f.showWindow = native::ShowWindow;
        f.raiseWindow = native::RaiseWindow;
        f.setTitle = native::SetTitle;
        f.setWindowState = native::SetWindowState;
        f.setOwner = native::SetOwner;
        f.setHitAreas = native::SetHitAreas;
        f.present = native::Present;
        f.waitEvent = native::WaitEvent;
        f.now = native::Now;
        f.setPointer = native::SetPointer;
        f.alarm = native::Alarm;
        f.setClipboard = native::SetClipboard;
        f.getClipboard = native::GetClipboard;
        f.hasClipboardText = native::HasClipboardText;
        f.ownClipboardText = native::OwnClipboard;
        f.ownPrimary = native::OwnPrimary;
        f.getPrimary = native::GetPrimary;
        f.dropAnswer = native::DropAnswer;
        return f;
    }();
    return &funcs;
}

}  // namespace pm

// The entry of the desktop backend's module (libpm_native.so), which the
// core loads when a program starts on a display.
extern "C" __attribute__((visibility("default"))) pm::BackendFuncs* PmNativeBackend() { return pm::NativeBackend(); }
