// Input: backend events turned into WM_CHAR and mouse messages (hit test,
// capture, clicks and double clicks), the key state, focus and activation.
#include <algorithm>
#include <cstdlib>

#include "codepage.h"
#include "wm.h"

namespace pm::core {
namespace {

std::deque<QMSG> g_input;  // input messages waiting, already addressed
HWND g_focus = 0;
HWND g_active = 0;
HWND g_capture = 0;
POINTL g_pointer{0, 0};
ULONG g_charUnicode = 0;
unsigned char g_keyDown[256];
unsigned char g_keyToggle[256];
unsigned g_lastKeyDownVk = 0;  // for the lone Alt

struct ButtonState {
    HWND downWindow = 0;  // the window that got the press (gets the release)
    POINTL downPos{0, 0};
    uint64_t downTime = 0;
    bool moved = false;  // moved beyond the double-click box since the press
    bool haveLast = false;
    HWND lastWindow = 0;  // the window of the last press: a double click stays in one
    POINTL lastPos{0, 0};
    uint64_t lastTime = 0;
    bool lastWasDbl = false;
};
ButtonState g_buttons[4];

void PostInput(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2, ULONG unicode = 0) {
    QMSG q{};
    q.hwnd = hwnd;
    q.msg = msg;
    q.mp1 = mp1;
    q.mp2 = mp2;
    q.time = ULONG(Now());
    q.ptl = g_pointer;
    q.reserved = unicode;
    g_input.push_back(q);
}

USHORT Modifiers() {
    USHORT fs = 0;
    if (g_keyDown[VK_SHIFT]) fs |= KC_SHIFT;
    if (g_keyDown[VK_CTRL]) fs |= KC_CTRL;
    if (g_keyDown[VK_ALT]) fs |= KC_ALT;
    return fs;
}

HWND KeyTarget() {
    if (Win(g_focus)) return g_focus;
    if (Win(g_active)) return g_active;
    return 0;
}

void KeyEvent(const Event& ev) {
    // The modifier state comes with the event, so a lost release cannot
    // leave a key stuck.
    g_keyDown[VK_SHIFT] = ev.shift || (ev.vk == VK_SHIFT && ev.down);
    g_keyDown[VK_CTRL] = ev.ctrl || (ev.vk == VK_CTRL && ev.down);
    g_keyDown[VK_ALT] = ev.alt || (ev.vk == VK_ALT && ev.down);
    if (ev.vk == VK_SHIFT || ev.vk == VK_CTRL || ev.vk == VK_ALT) g_keyDown[ev.vk] = ev.down;
    HWND target = KeyTarget();
    if (ev.vk) {
        unsigned vk = ev.vk;
        if (vk == VK_TAB && ev.shift) vk = VK_BACKTAB;
        bool wasDown = g_keyDown[vk & 0xff];
        if (vk != VK_SHIFT && vk != VK_CTRL && vk != VK_ALT) g_keyDown[vk & 0xff] = ev.down;
        if (ev.down && (vk == VK_CAPSLOCK || vk == VK_NUMLOCK || vk == VK_SCRLLOCK)) g_keyToggle[vk] ^= 1;
        bool lone = !ev.down && vk == VK_ALT && g_lastKeyDownVk == VK_ALT;
        if (ev.down) g_lastKeyDownVk = vk;
        if (!target) return;
        USHORT fs = KC_VIRTUALKEY | KC_SCANCODE | Modifiers();
        if (!ev.down) fs |= KC_KEYUP;
        if (ev.down && wasDown) fs |= KC_PREVDOWN;
        if (lone) fs |= KC_LONEKEY;
        USHORT ch = 0;
        switch (vk) {
            case VK_SPACE: ch = ' '; break;
            case VK_TAB:
            case VK_BACKTAB: ch = 9; break;
            case VK_BACKSPACE: ch = 8; break;
            case VK_NEWLINE:
            case VK_ENTER: ch = '\r'; break;
            case VK_ESC: ch = 0x1b; break;
        }
        if (ch && ev.down) fs |= KC_CHAR;
        PostInput(target, WM_CHAR, MPFROMSH2CH(fs, 1, ev.scancode), MPFROM2SHORT(ch, vk));
        return;
    }
    if (ev.down) g_lastKeyDownVk = 0x100;  // any other key breaks a lone Alt
    if (!target || !(ev.ctrl || ev.alt) || !ev.ch) return;
    // Ctrl and Alt chords carry the key's character, so that character
    // accelerators match; plain character keys type through Text events.
    char32_t c = ev.ch;
    if (ev.shift && c < 0x80) c = char32_t(toupper(int(c)));
    int b = cp850::FromUnicode(c);
    USHORT usch = b < 0 ? 0 : USHORT(b);
    USHORT fs = KC_SCANCODE | Modifiers();
    if (ev.down)
        fs |= KC_CHAR;
    else
        fs |= KC_KEYUP;
    PostInput(target, WM_CHAR, MPFROMSH2CH(fs, 1, ev.scancode), MPFROM2SHORT(usch, 0), ULONG(c));
}

void TextEvent(const Event& ev) {
    HWND target = KeyTarget();
    if (!target) return;
    size_t i = 0;
    while (i < ev.text.size()) {
        char32_t cp = 0;
        int n = cp850::DecodeUtf8(ev.text, i, &cp);
        if (n <= 0) {
            ++i;
            continue;
        }
        i += size_t(n);
        int b = cp850::FromUnicode(cp);
        USHORT usch = b < 0 ? 0 : USHORT(b);
        USHORT fs = KC_CHAR | (Modifiers() & KC_SHIFT);
        PostInput(target, WM_CHAR, MPFROMSH2CH(fs, 1, 0), MPFROM2SHORT(usch, 0), ULONG(cp));
    }
}

// The window under a screen point: the topmost visible window, then its
// topmost visible child, down to the deepest; WM_HITTEST may make a window
// transparent (the search goes on below it).
HWND HitTest(LONG sx, LONG sy, LONG* pHit) {
    std::vector<HWND> candidates;
    std::function<void(HWND, LONG, LONG)> walk = [&](HWND h, LONG ox, LONG oy) {
        Window* w = Win(h);
        if (!w) return;
        for (HWND c : w->children) {
            Window* cw = Win(c);
            if (!cw || !(cw->style & WS_VISIBLE)) continue;
            LONG x = ox + cw->x, y = oy + cw->y;
            if (sx >= x && sy >= y && sx < x + cw->cx && sy < y + cw->cy) {
                walk(c, x, y);
                candidates.push_back(c);
            }
        }
    };
    walk(HWND_DESKTOP, 0, 0);
    // `candidates` lists the deepest windows first, for every overlapping branch.
    for (HWND h : candidates) {
        Window* w = Win(h);
        if (!w) continue;
        LONG ox, oy;
        ScreenOrigin(w, &ox, &oy);
        MRESULT r = Send(h, WM_HITTEST, MPFROM2SHORT(sx - ox, sy - oy), 0);
        LONG hit = LONG(intptr_t(r));
        if (hit == HT_TRANSPARENT) continue;
        *pHit = hit;
        return h;
    }
    *pHit = HT_NORMAL;
    return 0;
}

MPARAM WindowPoint(HWND hwnd) {
    Window* w = Win(hwnd);
    LONG ox = 0, oy = 0;
    if (w) ScreenOrigin(w, &ox, &oy);
    return MPFROM2SHORT(SHORT(g_pointer.x - ox), SHORT(g_pointer.y - oy));
}

bool InDblBox(const POINTL& a, const POINTL& b) {
    LONG cx = WinQuerySysValue(HWND_DESKTOP, SV_CXDBLCLK), cy = WinQuerySysValue(HWND_DESKTOP, SV_CYDBLCLK);
    return std::labs(a.x - b.x) <= cx && std::labs(a.y - b.y) <= cy;
}

void MouseEvent(const Event& ev) {
    bool moveOnly = ev.type == EventType::MouseMove;
    POINTL old = g_pointer;
    g_pointer = POINTL{ev.x, ev.y};
    if (moveOnly && old.x == g_pointer.x && old.y == g_pointer.y) return;
    for (auto& b : g_buttons)
        if (b.downWindow && !InDblBox(b.downPos, g_pointer)) b.moved = true;

    LONG hit = HT_NORMAL;
    HWND target = 0;
    int button = ev.button >= 1 && ev.button <= 3 ? ev.button : 1;
    ButtonState& bs = g_buttons[button];
    if (Win(g_capture)) {
        target = g_capture;
    } else if (!moveOnly && !ev.down && Win(bs.downWindow)) {
        target = bs.downWindow;
    } else {
        target = HitTest(ev.x, ev.y, &hit);
    }
    if (!target) return;
    if (hit == HT_DISCARD) return;
    if (hit == HT_ERROR) {
        if (!moveOnly && ev.down) WinAlarm(HWND_DESKTOP, WA_WARNING);
        return;
    }
    USHORT kc = Modifiers();
    MPARAM mp2 = MPFROM2SHORT(USHORT(SHORT(hit)), kc);
    if (moveOnly) {
        PostInput(target, WM_MOUSEMOVE, WindowPoint(target), mp2);
        return;
    }
    // While a modal window runs, presses outside it are refused.
    if (ev.down && !Win(g_capture) && CurrentModal() && !InsideModal(target)) {
        WinAlarm(HWND_DESKTOP, WA_WARNING);
        return;
    }
    static const ULONG kDown[4] = {0, WM_BUTTON1DOWN, WM_BUTTON2DOWN, WM_BUTTON3DOWN};
    static const ULONG kUp[4] = {0, WM_BUTTON1UP, WM_BUTTON2UP, WM_BUTTON3UP};
    static const ULONG kDbl[4] = {0, WM_BUTTON1DBLCLK, WM_BUTTON2DBLCLK, WM_BUTTON3DBLCLK};
    static const ULONG kClick[4] = {0, WM_BUTTON1CLICK, WM_BUTTON2CLICK, 0};
    uint64_t now = Now();
    if (ev.down && !Win(g_capture)) {
        // A press in a window of another top-level window activates that one
        // first, whether or not the control pressed passes the press on.
        HWND top = TopLevelOf(target);
        Window* tw = Win(top);
        if (tw && top != g_active && !(tw->hostFlags & kSurfacePopup)) WinSetActiveWindow(HWND_DESKTOP, top);
        if (!Win(target)) return;
    }
    if (ev.down) {
        bool dbl = bs.haveLast && !bs.lastWasDbl && bs.lastWindow == target &&
                   now - bs.lastTime <= uint64_t(WinQuerySysValue(HWND_DESKTOP, SV_DBLCLKTIME)) &&
                   InDblBox(bs.lastPos, g_pointer);
        bs.downWindow = target;
        bs.downPos = g_pointer;
        bs.downTime = now;
        bs.moved = false;
        bs.lastWasDbl = dbl;
        bs.haveLast = true;
        // A press of this button breaks the others' double clicks: a click of
        // another button after it starts anew.
        for (ButtonState& other : g_buttons)
            if (&other != &bs) other.haveLast = false;
        bs.lastWindow = target;
        bs.lastPos = g_pointer;
        bs.lastTime = now;
        PostInput(target, dbl ? kDbl[button] : kDown[button], WindowPoint(target), mp2);
    } else {
        HWND downWin = bs.downWindow;
        bool click = downWin == target && !bs.moved && !bs.lastWasDbl;
        bs.downWindow = 0;
        PostInput(target, kUp[button], WindowPoint(target), mp2);
        if (click && kClick[button]) PostInput(target, kClick[button], WindowPoint(target), mp2);
    }
}

void WheelEvent(const Event& ev) {
    g_pointer = POINTL{ev.x, ev.y};
    LONG hit = HT_NORMAL;
    HWND target = Win(g_capture) ? g_capture : HitTest(ev.x, ev.y, &hit);
    if (!target || hit == HT_DISCARD || hit == HT_ERROR) return;
    PostInput(target, WM_MOUSEWHEEL, WindowPoint(target), MPFROM2SHORT(SHORT(ev.wheel), Modifiers()));
}

HWND WindowOfHost(HostWindow h) {
    Window* d = Desktop();
    if (!d || !h) return 0;
    for (HWND c : d->children) {
        Window* w = Win(c);
        if (w && w->host == h) return c;
    }
    return 0;
}

void SendActivate(HWND hwnd, bool fActive) {
    if (Win(hwnd)) Send(hwnd, WM_ACTIVATE, (MPARAM)(uintptr_t)(fActive ? TRUE : FALSE), MPFROMHWND(hwnd));
}

// Makes `top` the active window; `fTakeFocus`: the window takes the focus
// itself when the focus is not inside it (its procedure hands it on).
// `hwndNewFocus`: the focus moves there between the two WM_ACTIVATE
// messages, so that the window losing the activation still sees the focus
// inside it (a frame remembers it) and the one gaining it already does.
// `fRaiseHost`: the host is asked to raise (and focus) the window; not
// when the host has just given it the keyboard itself, because asking
// again would answer the host's focus change with a request of our own.
// With two windows changing hands (a frame restored from the task bar
// while its dialog is mapped again), each request's reply would then
// activate the other window, and the two would pass the focus back and
// forth with every round trip, leaving no idle moment to paint in.
void Activate(HWND top, bool fTakeFocus, HWND hwndNewFocus = 0, bool fRaiseHost = true) {
    if (top == g_active) return;
    HWND old = g_active;
    g_active = top;
    SendActivate(old, false);
    if (hwndNewFocus && Win(hwndNewFocus)) g_focus = hwndNewFocus;
    if (!Win(top)) {
        g_active = 0;
        return;
    }
    SendActivate(top, true);
    if (g_active != top) return;
    Window* w = Win(top);
    if (fRaiseHost && w && w->host && (w->style & WS_VISIBLE)) CurrentBackend()->raiseWindow(w->host);
    if (w) {
        // The activated window comes to the top, below pop-up menus that
        // are open (they stay over everything).
        Window* d = Desktop();
        auto& v = d->children;
        v.erase(std::remove(v.begin(), v.end(), top), v.end());
        auto at = v.begin();
        if (!(w->hostFlags & kSurfacePopup))
            while (at != v.end() && Win(*at) && (Win(*at)->hostFlags & kSurfacePopup) && (Win(*at)->style & WS_VISIBLE))
                ++at;
        v.insert(at, top);
        // Its owned windows (a modeless dialog) stay above it.
        RaiseOwnedAbove(top);
    }
    if (fTakeFocus && !(g_focus && IsDescendant(g_focus, top))) WinSetFocus(HWND_DESKTOP, top);
}

}  // namespace

namespace {
// Top-level windows that stay usable while a modal window runs.
std::vector<HWND> g_usableDuringModal;
const LiveCount kUsable("usable-in-modal", [] { return g_usableDuringModal.size(); });
}  // namespace

void KeepUsableDuringModal(HWND hwndTop) {
    if (std::find(g_usableDuringModal.begin(), g_usableDuringModal.end(), hwndTop) == g_usableDuringModal.end())
        g_usableDuringModal.push_back(hwndTop);
}

bool InsideModal(HWND hwnd) {
    HWND modal = CurrentModal();
    if (!modal) return true;
    if (!g_usableDuringModal.empty()) {
        g_usableDuringModal.erase(
            std::remove_if(g_usableDuringModal.begin(), g_usableDuringModal.end(), [](HWND h) { return !Win(h); }),
            g_usableDuringModal.end());
        HWND top = TopLevelOf(hwnd);
        if (top && std::find(g_usableDuringModal.begin(), g_usableDuringModal.end(), top) != g_usableDuringModal.end())
            return true;
    }
    for (Window* w = Win(hwnd); w; w = Win(w->owner ? w->owner : w->parent)) {
        if (w->hwnd == modal) return true;
        if (w->hwnd == HWND_DESKTOP || w->hwnd == HWND_OBJECT) break;
        // A window's parent chain and its owner chain both lead to the
        // modal window when it belongs to it (a pop-up menu owned by a
        // control of the dialog).
        if (IsDescendant(w->hwnd, modal)) return true;
    }
    return false;
}

HWND FocusWindow() { return Win(g_focus) ? g_focus : 0; }
POINTL PointerPos() { return g_pointer; }
ULONG CurrentCharUnicode() { return g_charUnicode; }
void SetCurrentCharUnicode(ULONG u) { g_charUnicode = u; }

void ResetInput() {
    g_input.clear();
    g_focus = g_active = g_capture = 0;
    g_pointer = POINTL{0, 0};
    g_charUnicode = 0;
    std::fill(std::begin(g_keyDown), std::end(g_keyDown), 0);
    std::fill(std::begin(g_keyToggle), std::end(g_keyToggle), 0);
    for (auto& b : g_buttons) b = ButtonState{};
    g_lastKeyDownVk = 0;
    g_usableDuringModal.clear();
}

void HandleEvent(const Event& ev) {
    switch (ev.type) {
        case EventType::Key: KeyEvent(ev); break;
        case EventType::Text: TextEvent(ev); break;
        case EventType::MouseMove:
        case EventType::MouseButton: MouseEvent(ev); break;
        case EventType::Wheel: WheelEvent(ev); break;
        case EventType::Close: {
            HWND h = WindowOfHost(ev.window);
            if (h) WinPostMsg(h, WM_CLOSE, 0, 0);
            break;
        }
        case EventType::Moved: {
            HWND h = WindowOfHost(ev.window);
            if (h) WinSetWindowPos(h, 0, ev.x, ev.y, ev.cx, ev.cy, SWP_MOVE | SWP_SIZE);
            break;
        }
        case EventType::FocusIn: {
            // A pop-up menu never becomes the active window. While a modal
            // window runs, the keyboard coming back to the program brings the
            // activation back to that window.
            HWND h = WindowOfHost(ev.window);
            Window* w = Win(h);
            if (!w || (w->hostFlags & kSurfacePopup)) break;
            HWND hFocused = h;
            if (CurrentModal() && !InsideModal(h)) h = TopLevelOf(CurrentModal());
            // The window the host focused is active there already; only a
            // modal window taking the activation back is raised on the host.
            if (h && h != g_active) Activate(h, true, 0, h != hFocused);
            break;
        }
        case EventType::FocusOut: {
            // The host gave the keyboard to another program: the active window
            // shows that it is inactive, and the focus window loses the focus
            // (a frame remembers it and hands it on when it is activated again).
            HWND h = WindowOfHost(ev.window);
            if (!h || h != g_active) break;
            g_active = 0;
            SendActivate(h, false);
            HWND f = FocusWindow();
            if (f && !g_active) {
                g_focus = 0;
                Send(f, WM_SETFOCUS, 0, (MPARAM)(uintptr_t)FALSE);
            }
            break;
        }
        case EventType::Expose: {
            HWND h = WindowOfHost(ev.window);
            Window* w = Win(h);
            if (w) Damage(h, RECTL{0, 0, w->cx, w->cy});
            break;
        }
        case EventType::DragOver:
        case EventType::DragLeave:
        case EventType::Drop: DeliverDrop(ev); break;
        case EventType::StateChanged: {
            // The window manager minimised, maximised or restored a window: the
            // window takes the state as if its own controls had asked for it
            // (a frame places itself through WM_ADJUSTWINDOWPOS).
            HWND h = WindowOfHost(ev.window);
            Window* w = Win(h);
            if (!w) break;
            bool isMin = w->style & WS_MINIMIZED, isMax = w->style & WS_MAXIMIZED;
            ULONG fl = 0;
            if (ev.state == kHostMinimized && !isMin) fl = SWP_MINIMIZE;
            if (ev.state == kHostMaximized && !isMax) fl = SWP_MAXIMIZE;
            if (ev.state == kHostRestored && (isMin || isMax)) fl = SWP_RESTORE;
            if (fl) WinSetWindowPos(h, 0, 0, 0, 0, 0, fl);
            break;
        }
        case EventType::ScreenChanged:
            if (ev.cx > 0 && ev.cy > 0) SetScreenSize(ev.cx, ev.cy);
            break;
        case EventType::Quit:
            // The backend's Quit means the display is gone.
            ForceEnd(FORCEDEND_DISPLAY);
            PostQuit();
            break;
        default: break;
    }
}

bool TakeInput(QMSG* q, bool fRemove, HWND hwndFilter, ULONG first, ULONG last) {
    // Input for windows destroyed since it was queued is dropped.
    for (auto it = g_input.begin(); it != g_input.end();) it = Win(it->hwnd) ? it + 1 : g_input.erase(it);
    for (auto it = g_input.begin(); it != g_input.end(); ++it) {
        bool ok = !hwndFilter || it->hwnd == hwndFilter || IsDescendant(it->hwnd, hwndFilter);
        if (ok && !(first == 0 && last == 0)) ok = it->msg >= first && it->msg <= last;
        if (!ok) continue;
        *q = *it;
        if (!fRemove) return true;
        g_input.erase(it);
        if (q->msg == WM_CHAR) {
            // The accelerator table of the frame sees a key before the
            // window does, and may turn it into a command.
            ULONG saved = g_charUnicode;
            g_charUnicode = q->reserved;
            Send(q->hwnd, WM_TRANSLATEACCEL, q, 0);
            g_charUnicode = saved;
        }
        return true;
    }
    return false;
}

void WindowGoing(Window* w) {
    if (g_capture == w->hwnd) g_capture = 0;
    if (g_active == w->hwnd) g_active = 0;
    if (g_focus == w->hwnd) g_focus = 0;
    for (auto& b : g_buttons)
        if (b.downWindow == w->hwnd) b.downWindow = 0;
}

void FocusAfterDestroy(HWND hwndParent, HWND hwndOldFocus, bool fTopLevelGone, HWND hwndOwner) {
    if (fTopLevelGone) {
        if (g_active && Win(g_active)) return;
        g_active = 0;
        // The owner's window takes over, or else the topmost visible window.
        HWND next = TopLevelOf(hwndOwner);
        Window* nw = Win(next);
        if (!nw || !(nw->style & WS_VISIBLE)) {
            next = 0;
            for (HWND c : Desktop()->children) {
                Window* cw = Win(c);
                if (cw && (cw->style & WS_VISIBLE) && !(cw->hostFlags & kSurfacePopup)) {
                    next = c;
                    break;
                }
            }
        }
        if (next) {
            g_focus = 0;
            Activate(next, true);
        } else if (hwndOldFocus) {
            g_focus = 0;
        }
        return;
    }
    if (!hwndOldFocus) return;
    Window* p = Win(hwndParent);
    if (!p || hwndParent == HWND_DESKTOP || hwndParent == HWND_OBJECT) {
        g_focus = 0;
        return;
    }
    g_focus = hwndParent;
    Send(hwndParent, WM_SETFOCUS, MPFROMHWND(hwndOldFocus), (MPARAM)(uintptr_t)TRUE);
}

}  // namespace pm::core

using namespace pm::core;
using pm::BackendFuncs;
using pm::Event;
using pm::EventType;
using pm::HostWindow;
using pm::Surface;

extern "C" {

BOOL WinSetFocus(HWND, HWND hwndFocus) {
    if (!g_initialized) return FALSE;
    if (hwndFocus == 0 || hwndFocus == HWND_DESKTOP) {
        HWND old = FocusWindow();
        if (CurrentModal() && old) return FALSE;
        g_focus = 0;
        if (old) Send(old, WM_SETFOCUS, 0, (MPARAM)(uintptr_t)FALSE);
        return TRUE;
    }
    Window* w = Win(hwndFocus);
    if (!w || w->destroying) return FALSE;
    if (IsDescendant(hwndFocus, HWND_OBJECT)) return FALSE;
    if (!InsideModal(hwndFocus)) return FALSE;
    HWND old = FocusWindow();
    if (old == hwndFocus) return TRUE;
    HWND top = TopLevelOf(hwndFocus);
    // A pop-up menu takes the focus for its keys, never the activation: the
    // window it was opened over stays active and keeps its title bar lit.
    Window* tw = Win(top);
    bool activating = top && top != g_active && !(tw && (tw->hostFlags & pm::kSurfacePopup));
    if (!activating) g_focus = hwndFocus;
    if (old) Send(old, WM_SETFOCUS, MPFROMHWND(hwndFocus), (MPARAM)(uintptr_t)FALSE);
    if (!Win(hwndFocus)) return FALSE;
    if (activating) {
        Activate(top, false, hwndFocus);
        g_focus = hwndFocus;
    }
    if (g_focus != hwndFocus || !Win(hwndFocus)) return TRUE;  // a handler moved it on
    Send(hwndFocus, WM_SETFOCUS, MPFROMHWND(old), (MPARAM)(uintptr_t)TRUE);
    return TRUE;
}

HWND WinQueryFocus(HWND) { return FocusWindow(); }

BOOL WinFocusChange(HWND hwndDesktop, HWND hwndFocus, ULONG) { return WinSetFocus(hwndDesktop, hwndFocus); }

BOOL WinSetActiveWindow(HWND, HWND hwnd) {
    if (!g_initialized) return FALSE;
    if (hwnd == 0 || hwnd == HWND_DESKTOP) {
        if (CurrentModal()) return FALSE;
        HWND old = g_active;
        g_active = 0;
        SendActivate(old, false);
        return TRUE;
    }
    HWND top = TopLevelOf(hwnd);
    if (!top) return FALSE;
    if (!InsideModal(top)) return FALSE;
    Activate(top, true);
    return TRUE;
}

HWND WinQueryActiveWindow(HWND) { return Win(g_active) ? g_active : 0; }

BOOL WinSetCapture(HWND, HWND hwnd) {
    if (!g_initialized) return FALSE;
    if (hwnd == 0 || hwnd == HWND_DESKTOP) {
        g_capture = 0;
        return TRUE;
    }
    if (!Win(hwnd)) return FALSE;
    g_capture = hwnd;
    return TRUE;
}

HWND WinQueryCapture(HWND) { return Win(g_capture) ? g_capture : 0; }

BOOL WinQueryPointerPos(HWND, PPOINTL pptl) {
    if (!g_initialized || !pptl) return FALSE;
    *pptl = g_pointer;
    return TRUE;
}

BOOL WinSetPointerPos(HWND, LONG x, LONG y) {
    if (!g_initialized) return FALSE;
    Event ev;
    ev.type = EventType::MouseMove;
    ev.x = x;
    ev.y = y;
    HandleEvent(ev);
    return TRUE;
}

LONG WinGetKeyState(HWND, LONG vkey) {
    if (vkey < 0 || vkey > 255) return 0;
    LONG r = 0;
    if (g_keyDown[vkey]) r |= 0x8000;
    if (g_keyToggle[vkey]) r |= 1;
    return r;
}

LONG WinGetPhysKeyState(HWND, LONG) { return 0; }

ULONG WinQueryCharUnicode(void) { return g_charUnicode; }

}  // extern "C"
