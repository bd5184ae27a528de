// Windows and classes: the handle table, class registration, creation and
// destruction, relationships, window text and window words, enumeration.
#include <algorithm>
#include <cstring>

#include "codepage.h"
#include "wm.h"

namespace pm::core {

// Handle lookup, class registration and the queries for the root windows all test this flag. While
// it is false Win() finds nothing, so every call that starts from a window handle fails early.
bool g_initialized = false;

namespace {

// A window handle is (generation << 16) | slot. Slots 1 and 2 are the
// desktop and the object window with generation 0, so that HWND_DESKTOP
// and HWND_OBJECT are real windows; every other window has a generation of
// 1..0x0fff, which keeps the top nibble free for the other handle kinds
// (pointers, enumerations) and makes a stale handle fail the lookup.
struct Slot {
    // Counts how often the slot has been given out. It stays when the window is freed, which is
    // how the next window in the same slot gets a different handle.
    uint16_t gen = 0;
    // The slot owns the window through a pointer, so a Window keeps its address when g_slots
    // grows. WinCreateWindow relies on this: it uses the parent pointer it looked up before
    // NewHandle added a slot.
    std::unique_ptr<Window> w;
};
std::vector<Slot> g_slots;
std::vector<uint16_t> g_freeSlots;
// Counts only slots that hold a window, the desktop and the object window included; free and
// retired slots stay in the vector with an empty pointer.
const LiveCount kWindows("windows", [] {
    return size_t(std::count_if(g_slots.begin(), g_slots.end(), [](const Slot& s) { return s.w != nullptr; }));
});

// Windows keep plain pointers to these classes. The map therefore holds each class by pointer, and
// registering a name again changes the object in place instead of replacing it.
std::map<std::string, std::unique_ptr<WindowClass>> g_classes;

struct PendingClass {
    std::string key;
    PFNWP pfn;
    ULONG style;
    ULONG cb;
};
// A static inside the function is built on first use, so a ClassRegistrar that runs during static
// initialisation in another source file finds the list ready. The list also survives ResetWindows.
std::vector<PendingClass>& Collected() {
    static std::vector<PendingClass> v;
    return v;
}

const char* PredefinedName(unsigned n) {
    switch (n) {
        case 1: return "WC_FRAME";
        case 2: return "WC_COMBOBOX";
        case 3: return "WC_BUTTON";
        case 4: return "WC_MENU";
        case 5: return "WC_STATIC";
        case 6: return "WC_ENTRYFIELD";
        case 7: return "WC_LISTBOX";
        case 8: return "WC_SCROLLBAR";
        case 9: return "WC_TITLEBAR";
        case 10: return "WC_MLE";
        case 0x20: return "WC_SPINBUTTON";
        case 0x25: return "WC_CONTAINER";
        case 0x26: return "WC_SLIDER";
        case 0x27: return "WC_VALUESET";
        case 0x28: return "WC_NOTEBOOK";
    }
    return nullptr;
}

MRESULT EXPENTRY RootWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// Adds a class, or overwrites the one already under this key while keeping its address. A numbered
// key gets a readable display name, so "#1" shows as WC_FRAME; a number without a known name shows
// as the key itself.
WindowClass* AddClass(const std::string& key, PFNWP pfn, ULONG style, ULONG cb) {
    auto& slot = g_classes[key];
    if (!slot) slot = std::make_unique<WindowClass>();
    slot->key = key;
    if (key.size() > 1 && key[0] == '#') {
        unsigned n = unsigned(strtoul(key.c_str() + 1, nullptr, 10));
        const char* name = PredefinedName(n);
        slot->display = name ? name : key;
    } else {
        slot->display = key;
    }
    slot->pfn = pfn;
    slot->style = style;
    slot->cbWindowData = cb;
    return slot.get();
}

// Takes ownership of the window and gives it a handle. A fixedSlot above 0 names a root window's
// slot and leaves its generation at 0. Otherwise the last freed slot is used first, then a new
// one. With only the roots present, the first ordinary window gets slot 8 and generation 1, so its
// handle is 0x00010008. The result is 0 when the 16 bits of the slot number are used up, and the
// window is then discarded.
HWND NewHandle(std::unique_ptr<Window> w, int fixedSlot) {
    size_t idx;
    if (fixedSlot > 0) {
        idx = size_t(fixedSlot);
        if (g_slots.size() <= idx) g_slots.resize(idx + 1);
        g_slots[idx].gen = 0;
    } else if (!g_freeSlots.empty()) {
        idx = g_freeSlots.back();
        g_freeSlots.pop_back();
    } else {
        if (g_slots.size() < 8) g_slots.resize(8);  // slots 3..7 stay unused (HWND_TOP …)
        idx = g_slots.size();
        if (idx > 0xffff) return 0;
        g_slots.emplace_back();
    }
    Slot& s = g_slots[idx];
    if (fixedSlot <= 0) {
        s.gen = uint16_t(s.gen + 1);  // a slot at 0x0fff is never given out again
    }
    HWND h = (HWND(s.gen) << 16) | HWND(idx);
    w->hwnd = h;
    s.w = std::move(w);
    return h;
}

// Deletes the window but leaves the generation alone. Until the slot is reused, old handles fail
// on the empty pointer; after that they fail on the changed generation. The caller must unlink the
// window from its parent first.
void FreeHandle(HWND hwnd) {
    size_t idx = hwnd & 0xffff;
    if (idx >= g_slots.size()) return;
    g_slots[idx].w.reset();
    // A slot whose generations are used up is retired: giving it out again
    // would start the generations anew, and a stale handle of its first
    // window would name the new one.
    if (idx > 2 && g_slots[idx].gen < 0x0fff) g_freeSlots.push_back(uint16_t(idx));
}

// Takes the window out of its parent's list only. w->parent keeps its value, so a caller that
// moves the window must set the new parent itself.
void Unlink(Window* w) {
    Window* p = Win(w->parent);
    if (!p) return;
    auto& v = p->children;
    v.erase(std::remove(v.begin(), v.end(), w->hwnd), v.end());
}

// A children list runs from the topmost window at the front to the bottommost at the back. With
// children A, B, inserting behind A gives A, new, B. A handle that is not among the children
// counts as HWND_TOP, so the window is linked in either way.
void LinkBehind(Window* parent, HWND hwnd, HWND hwndBehind) {
    auto& v = parent->children;
    if (hwndBehind == HWND_BOTTOM) {
        v.push_back(hwnd);
        return;
    }
    auto it = std::find(v.begin(), v.end(), hwndBehind);
    if (hwndBehind != HWND_TOP && it != v.end()) {
        v.insert(it + 1, hwnd);
        return;
    }
    v.insert(v.begin(), hwnd);
}

// Decides from the class key, not from the window procedure, so subclassing makes no difference.
// For a frame the dialog border may come from the window style or from the creation flags in its
// control data; either is enough.
unsigned SurfaceFlagsFor(const Window* w, PVOID pCtlData) {
    unsigned fl = 0;
    if (w->cls && w->cls->key == "#4") fl |= kSurfacePopup;
    if (w->cls && w->cls->key == "#1") {
        if (w->style & FS_DLGBORDER) fl |= kSurfaceDialog;
        if (pCtlData) {
            const FRAMECDATA* fcd = static_cast<const FRAMECDATA*>(pCtlData);
            if (fcd->flCreateFlags & FCF_DLGBORDER) fl |= kSurfaceDialog;
        }
    }
    return fl;
}

// Copies a packed run of entries, each a 4-byte id, a 4-byte length and that many data bytes. With
// 20 bytes left, an entry with 4 data bytes takes 12 and leaves 8, just enough for another header.
// A later entry with the same id replaces the earlier one.
void ApplyPresParamBlock(HWND hwnd, PVOID pPresParams) {
    if (!pPresParams) return;
    const PRESPARAMS* pp = static_cast<const PRESPARAMS*>(pPresParams);
    const uint8_t* p = reinterpret_cast<const uint8_t*>(pp->aparam);
    ULONG left = pp->cb;
    while (left >= 8) {
        ULONG id, cb;
        memcpy(&id, p, 4);
        memcpy(&cb, p + 4, 4);
        // The length comes from the caller's block. One that reaches past the end stops the loop,
        // and the entries before it stay applied. The test subtracts from left, which is at least
        // 8 here, so it cannot wrap around as adding 8 to a huge cb could.
        if (cb > left - 8) break;
        Window* w = Win(hwnd);
        if (w) w->presParams[id].assign(p + 8, p + 8 + cb);
        ULONG step = 8 + cb;
        p += step;
        left -= step;
    }
}

}  // namespace

// ---- Lookups ---------------------------------------------------------------

Window* Win(HWND hwnd) {
    // The pointer returned here is good only until the window is freed. Code that sends a message
    // must look the handle up again afterwards, because the receiver may have destroyed the
    // window.
    if (!g_initialized) return nullptr;
    size_t idx = hwnd & 0xffff;
    if (idx == 0 || idx >= g_slots.size()) return nullptr;
    const Slot& s = g_slots[idx];
    // The upper half must equal the generation exactly. Generations stay at or below 0x0fff, so a
    // handle of another kind, with a bit set in its top nibble, fails here as well.
    if (!s.w || (hwnd >> 16) != s.gen) return nullptr;
    return s.w.get();
}

Window* Desktop() { return Win(HWND_DESKTOP); }
Window* ObjectWin() { return Win(HWND_OBJECT); }

bool IsTopLevel(const Window* w) { return w && w->parent == HWND_DESKTOP; }

// Climbs to the ancestor whose parent is the desktop; a top-level window gives itself. A chain
// that reaches parent 0 without meeting the desktop, as one below the object window does, gives 0.
HWND TopLevelOf(HWND hwnd) {
    Window* w = Win(hwnd);
    while (w && w->parent != HWND_DESKTOP) {
        if (w->parent == 0) return 0;
        w = Win(w->parent);
    }
    return w ? w->hwnd : 0;
}

// A window counts as its own descendant. WinSetParent depends on this to refuse a window as its
// own parent, and WinIsChild returns TRUE for a window asked about itself.
bool IsDescendant(HWND hwnd, HWND hwndAncestor) {
    for (Window* w = Win(hwnd); w; w = Win(w->parent))
        if (w->hwnd == hwndAncestor) return true;
    return false;
}

// The window and every ancestor below the desktop must have WS_VISIBLE, and the chain must end at
// the desktop. Windows below the object window are therefore not visible, whatever their style.
bool IsVisibleOnScreen(const Window* w) {
    while (w) {
        if (w->hwnd == HWND_DESKTOP) return true;
        if (!(w->style & WS_VISIBLE)) return false;
        w = Win(w->parent);
    }
    return false;
}

// Each position is relative to the parent, so the screen position is the sum up the chain: a child
// at (5, 7) in a frame at (100, 50) lies at (105, 57).
void ScreenOrigin(const Window* w, LONG* px, LONG* py) {
    LONG x = 0, y = 0;
    while (w && w->hwnd != HWND_DESKTOP && w->hwnd != HWND_OBJECT) {
        x += w->x;
        y += w->y;
        w = Win(w->parent);
    }
    *px = x;
    *py = y;
}

// Lists a window before its children, and siblings from top to bottom.
static void Collect(HWND h, std::vector<HWND>* out) {
    Window* w = Win(h);
    if (!w) return;
    out->push_back(h);
    for (HWND c : std::vector<HWND>(w->children)) Collect(c, out);
}

std::vector<HWND> AllWindows() {
    std::vector<HWND> v;
    Collect(HWND_DESKTOP, &v);
    Collect(HWND_OBJECT, &v);
    return v;
}

static std::string PredefinedKey(unsigned n) {
    std::string key(1, '#');
    key += std::to_string(n);
    return key;
}

// Brings the ways of naming a class to one key. A pointer value from 0xffff0000 to 0xffffffff is a
// number and not an address: 0xffff0003 becomes "#3". That test must come before the pointer is
// read as a string. A name such as "#3x", with more than digits after the sign, stays an ordinary
// name.
std::string ClassKey(PCSZ pszClass) {
    uintptr_t v = reinterpret_cast<uintptr_t>(pszClass);
    if (!pszClass) return std::string();
    if ((v >> 16) == 0xffff) return PredefinedKey(unsigned(v & 0xffff));
    std::string s = pszClass;
    if (s.size() > 1 && s[0] == '#') {
        // "#3" and "#0003" name the same predefined class.
        char* end = nullptr;
        unsigned long n = strtoul(s.c_str() + 1, &end, 10);
        if (end && *end == 0) return PredefinedKey(unsigned(n));
    }
    return s;
}

WindowClass* FindClass(const std::string& key) {
    auto it = g_classes.find(key);
    return it == g_classes.end() ? nullptr : it->second.get();
}

ClassRegistrar::ClassRegistrar(PCSZ pszClass, PFNWP pfn, ULONG flStyle, ULONG cbWindowData) {
    Collected().push_back({ClassKey(pszClass), pfn, flStyle, cbWindowData});
    // Before initialisation the class is only collected, and RegisterCollectedClasses adds it
    // later. g_classes may not be constructed yet at that point, so it must not be touched.
    if (g_initialized) AddClass(Collected().back().key, pfn, flStyle, cbWindowData);
}

// The collected list is read and not emptied, so this can fill the class table again after
// ResetWindows. Where two entries share a key, the later one wins.
void RegisterCollectedClasses() {
    for (const auto& c : Collected()) AddClass(c.key, c.pfn, c.style, c.cb);
}

std::string ClassDisplayName(HWND hwnd) {
    Window* w = Win(hwnd);
    if (!w || !w->cls) return std::string();
    return w->cls->display;
}

// Compares class keys, so a subclassed window still belongs to its class, and "#3" and its numeric
// form both match.
bool IsClass(HWND hwnd, PCSZ pszClass) {
    Window* w = Win(hwnd);
    return w && w->cls && w->cls->key == ClassKey(pszClass);
}

// The two handles are fixed by the slots 1 and 2. The desktop takes its size from the system
// values at this moment, so a screen size must be set before this call to count here.
void CreateRootWindows() {
    WindowClass* d = AddClass("DESKTOP", RootWndProc, 0, 0);
    WindowClass* o = AddClass("OBJECT", RootWndProc, 0, 0);
    auto dw = std::make_unique<Window>();
    dw->cls = d;
    dw->pfn = RootWndProc;
    dw->style = WS_VISIBLE;
    dw->cx = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN);
    dw->cy = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
    NewHandle(std::move(dw), 1);
    auto ow = std::make_unique<Window>();
    ow->cls = o;
    ow->pfn = RootWndProc;
    NewHandle(std::move(ow), 2);
}

void ResetWindows() {
    // Windows point to their classes, so they go before the classes do. This drops the objects
    // directly and sends no WM_DESTROY.
    g_slots.clear();
    g_freeSlots.clear();
    g_classes.clear();
}

// ---- Destruction ----------------------------------------------------------

static void SendDestroy(HWND hwnd) {
    Window* w = Win(hwnd);
    if (!w) return;
    w->destroying = true;
    Send(hwnd, WM_DESTROY, 0, 0);
    // The handler of WM_DESTROY may have changed the tree, so the earlier pointer is not used
    // again.
    w = Win(hwnd);
    if (!w) return;
    for (HWND c : std::vector<HWND>(w->children)) SendDestroy(c);
}

// Second half of a destruction: frees children before their parent. Each child unlinks itself from
// the parent's list, hence the copy. The other modules drop their cursor, timer and paint state
// while the handle is still valid, and FreeHandle must come last because the lines before it use
// the window.
static void FreeTree(HWND hwnd) {
    Window* w = Win(hwnd);
    if (!w) return;
    for (HWND c : std::vector<HWND>(w->children)) FreeTree(c);
    WindowGoing(w);
    CursorWindowGoing(hwnd);
    DropTimersOf(hwnd);
    ForgetPaintState(hwnd);
    if (w->host) CurrentBackend()->destroyWindow(w->host);
    Unlink(w);
    FreeHandle(hwnd);
}

}  // namespace pm::core

using namespace pm::core;
using pm::BackendFuncs;
using pm::Event;
using pm::EventType;
using pm::HostWindow;
using pm::Surface;

extern "C" {

// ---- Classes ----------------------------------------------------------------

BOOL WinRegisterClass(HAB, PCSZ pszClassName, PFNWP pfnWndProc, ULONG flStyle, ULONG cbWindowData) {
    if (!g_initialized || !pszClassName || !pfnWndProc) return FALSE;
    std::string key = ClassKey(pszClassName);
    // The root classes have plain names in the same table; a program may not take them over, nor
    // create windows of them.
    if (key.empty() || key == "DESKTOP" || key == "OBJECT") return FALSE;
    pm::core::WindowClass* c = FindClass(key);
    if (c) {
        // Registering an existing name again replaces its procedure and styles
        // for windows created from now on.
        c->pfn = pfnWndProc;
        c->style = flStyle;
        c->cbWindowData = cbWindowData;
        return TRUE;
    }
    return AddClass(key, pfnWndProc, flStyle, cbWindowData) ? TRUE : FALSE;
}

ULONG WinQueryClassName(HWND hwnd, LONG cchMax, PCH pch) {
    Window* w = Win(hwnd);
    if (!w || !w->cls || !pch || cchMax <= 0) return 0;
    std::string name = w->cls->key;
    // One byte is kept for the terminator. With cchMax 4 a seven-letter name is cut to three
    // letters, and 3 is returned. The name given is the key, so a predefined class reads "#1" and
    // not WC_FRAME.
    size_t n = std::min(name.size(), size_t(cchMax - 1));
    memcpy(pch, name.data(), n);
    pch[n] = 0;
    return ULONG(n);
}

BOOL WinQueryClassInfo(HAB, PCSZ pszClassName, PCLASSINFO pClassInfo) {
    if (!g_initialized || !pClassInfo) return FALSE;
    pm::core::WindowClass* c = FindClass(ClassKey(pszClassName));
    if (!c) return FALSE;
    pClassInfo->flClassStyle = c->style;
    pClassInfo->pfnWindowProc = c->pfn;
    pClassInfo->cbWindowData = c->cbWindowData;
    return TRUE;
}

// ---- Creation ----------------------------------------------------------------

HWND WinCreateWindow(HWND hwndParent, PCSZ pszClass, PCSZ pszName, ULONG flStyle, LONG x, LONG y, LONG cx, LONG cy,
                     HWND hwndOwner, HWND hwndInsertBehind, ULONG id, PVOID pCtlData, PVOID pPresParams) {
    Window* parent = Win(hwndParent);
    if (!parent) return NULLHANDLE;
    pm::core::WindowClass* cls = FindClass(ClassKey(pszClass));
    if (!cls || cls->key == "DESKTOP" || cls->key == "OBJECT") return NULLHANDLE;
    if (hwndOwner && !Win(hwndOwner)) return NULLHANDLE;

    // The window gets its own copy of the procedure, so subclassing it or registering the class
    // again does not affect other windows that exist already.
    auto nw = std::make_unique<Window>();
    nw->cls = cls;
    nw->pfn = cls->pfn;
    // Class styles in the upper half (clip children, clip siblings, save bits)
    // apply to every window of the class.
    nw->style = (flStyle | (cls->style & 0xff000000UL)) & ~WS_VISIBLE;
    nw->id = id;
    nw->text = pszName ? pszName : "";
    nw->parent = hwndParent;
    nw->owner = hwndOwner;
    nw->x = ClampPos(x);
    nw->y = ClampPos(y);
    nw->cx = ClampSize(cx);
    nw->cy = ClampSize(cy);
    // The window words start as zeros, and their number is fixed here; a later change of the
    // class's cbWindowData does not resize them.
    nw->words.assign(cls->cbWindowData, 0);
    HWND hwnd = NewHandle(std::move(nw), 0);
    if (!hwnd) return NULLHANDLE;
    Window* w = Win(hwnd);
    LinkBehind(parent, hwnd, hwndInsertBehind);
    ApplyPresParamBlock(hwnd, pPresParams);

    // How the host shows the window when it is (or becomes) a top-level one.
    w->hostFlags = SurfaceFlagsFor(w, pCtlData);
    // Only children of the desktop have a surface and a host window of their own. This happens
    // before WM_CREATE, so the handler finds both in place.
    if (IsTopLevel(w)) {
        w->surface = std::make_unique<pm::Surface>();
        SurfaceResized(w);
        HostWindow owner = 0;
        // The owner may be a control deep inside a frame; the host knows only top-level windows,
        // so the owner's frame is passed. Without an owner both lookups fail and 0 is passed.
        if (Window* ow = Win(TopLevelOf(hwndOwner))) owner = ow->host;
        w->host = CurrentBackend()->createWindow(x, y, cx, cy, w->hostFlags, owner);
        // The desktop knows the window by its title from the start.
        if (w->host && !w->text.empty()) CurrentBackend()->setTitle(w->host, pm::cp850::ToUtf8(w->text));
    }

    // The handler sees the caller's values, not the stored ones: flStyle still has WS_VISIBLE, and
    // the position and size are those from before clamping. The structure lives on the stack and
    // ends with this call.
    CREATESTRUCT cs{};
    cs.pPresParams = pPresParams;
    cs.pCtlData = pCtlData;
    cs.id = id;
    cs.hwndInsertBehind = hwndInsertBehind;
    cs.hwndOwner = hwndOwner;
    cs.cy = cy;
    cs.cx = cx;
    cs.y = y;
    cs.x = x;
    cs.flStyle = flStyle;
    cs.pszText = const_cast<PSZ>(pszName);
    cs.pszClass = const_cast<PSZ>(pszClass);
    cs.hwndParent = hwndParent;
    MRESULT mr = Send(hwnd, WM_CREATE, pCtlData, &cs);
    // Each message below can end with the window destroyed, so the handle is tested after each one
    // and a dead handle is not returned.
    if (!Win(hwnd)) return NULLHANDLE;
    if (mr) {
        // The window refused its creation.
        WinDestroyWindow(hwnd);
        return NULLHANDLE;
    }
    if (cx || cy) Send(hwnd, WM_SIZE, MPFROM2SHORT(0, 0), MPFROM2SHORT(cx, cy));
    if (!Win(hwnd)) return NULLHANDLE;
    // WS_VISIBLE was held back from the stored style, so WM_CREATE and WM_SIZE run while the
    // window is hidden and it is shown with its children and layout in place.
    if (flStyle & WS_VISIBLE) WinShowWindow(hwnd, TRUE);
    return Win(hwnd) ? hwnd : NULLHANDLE;
}

BOOL WinDestroyWindow(HWND hwnd) {
    Window* w = Win(hwnd);
    if (!w || hwnd == HWND_DESKTOP || hwnd == HWND_OBJECT) return FALSE;
    // A handler of WM_DESTROY may call this again for the same window. The outer call finishes the
    // work, so the inner one only reports success.
    if (w->destroying) return TRUE;
    // Everything needed after the window is gone is read now, because w must not be used once
    // SendDestroy has run handlers.
    HWND parent = w->parent;
    HWND owner = w->owner;
    bool topLevel = IsTopLevel(w);
    HWND oldFocus = FocusWindow();
    bool focusInside = oldFocus && IsDescendant(oldFocus, hwnd);
    bool wasVisible = IsVisibleOnScreen(w);
    RECTL rcl{w->x, w->y, w->x + w->cx, w->y + w->cy};

    SendDestroy(hwnd);
    // Windows owned by this one that are top-level windows of their own
    // (dialogs, message boxes) go with it.
    for (HWND h : std::vector<HWND>(Desktop() ? Desktop()->children : std::vector<HWND>{})) {
        Window* o = Win(h);
        // Windows inside the tree are left out, since FreeTree frees them with it. The list is a
        // copy, and each handle is looked up anew because destroying one owned window can take
        // others along.
        if (o && o->owner == hwnd && !o->destroying && !IsDescendant(h, hwnd)) WinDestroyWindow(h);
    }
    // What is still owned by this window, such as a child in another frame, lives on without an
    // owner, so that no owner field keeps a dead handle.
    for (HWND h : AllWindows()) {
        Window* o = Win(h);
        if (o && o->owner == hwnd && !IsDescendant(h, hwnd)) o->owner = 0;
    }
    FreeTree(hwnd);
    // A child leaves a gap in its parent's surface that must be painted again. A top-level window
    // has no such gap, as its host window went in FreeTree.
    if (wasVisible && !topLevel) {
        if (Window* p = Win(parent)) InvalidateScreenArea(p, rcl);
    }
    FocusAfterDestroy(parent, focusInside ? oldFocus : 0, topLevel, owner);
    return TRUE;
}

// A window being destroyed is reported as gone, although Win() still finds it and messages can
// still reach it.
BOOL WinIsWindow(HAB, HWND hwnd) { return Win(hwnd) && !Win(hwnd)->destroying ? TRUE : FALSE; }

// Returns the previous procedure so that the new one can pass messages on to it. Only this window
// changes, not its class.
PFNWP WinSubclassWindow(HWND hwnd, PFNWP pfnwp) {
    Window* w = Win(hwnd);
    if (!w || !pfnwp) return nullptr;
    PFNWP old = w->pfn;
    w->pfn = pfnwp;
    return old;
}

// ---- Relationships -------------------------------------------------------------

HWND WinQueryWindow(HWND hwnd, LONG cmd) {
    Window* w = Win(hwnd);
    if (!w) return NULLHANDLE;
    Window* p = Win(w->parent);
    // Moves along the parent's list, which runs from top to bottom: +1 gives the window just
    // behind this one, -1 the one just in front. Past either end the result is NULLHANDLE.
    auto sibling = [&](int delta) -> HWND {
        if (!p) return NULLHANDLE;
        auto& v = p->children;
        auto it = std::find(v.begin(), v.end(), hwnd);
        if (it == v.end()) return NULLHANDLE;
        long i = long(it - v.begin()) + delta;
        if (i < 0 || i >= long(v.size())) return NULLHANDLE;
        return v[size_t(i)];
    };
    switch (cmd) {
        case QW_NEXT:
        case QW_NEXTTOP: return sibling(+1);
        case QW_PREV:
        case QW_PREVTOP: return sibling(-1);
        case QW_TOP: return w->children.empty() ? NULLHANDLE : w->children.front();
        case QW_BOTTOM: return w->children.empty() ? NULLHANDLE : w->children.back();
        case QW_OWNER:
        case QW_FRAMEOWNER: return Win(w->owner) ? w->owner : NULLHANDLE;
        case QW_PARENT: return w->parent;
    }
    return NULLHANDLE;
}

// Looks at direct children only, from the top down, so the topmost wins where two share an id. A
// child already being destroyed is passed over.
HWND WinWindowFromID(HWND hwndParent, ULONG id) {
    Window* p = Win(hwndParent);
    if (!p) return NULLHANDLE;
    for (HWND c : p->children) {
        Window* w = Win(c);
        if (w && w->id == id && !w->destroying) return c;
    }
    return NULLHANDLE;
}

BOOL WinIsChild(HWND hwnd, HWND hwndParent) {
    if (!Win(hwnd) || !Win(hwndParent)) return FALSE;
    return IsDescendant(hwnd, hwndParent) ? TRUE : FALSE;
}

HWND WinQueryDesktopWindow(HAB, HDC) { return g_initialized ? HWND_DESKTOP : NULLHANDLE; }
HWND WinQueryObjectWindow(HWND) { return g_initialized ? HWND_OBJECT : NULLHANDLE; }

BOOL WinSetOwner(HWND hwnd, HWND hwndNewOwner) {
    Window* w = Win(hwnd);
    if (!w || hwnd == HWND_DESKTOP || hwnd == HWND_OBJECT) return FALSE;
    if (hwndNewOwner && !Win(hwndNewOwner)) return FALSE;
    // An owner chain must not come back to the window itself.
    for (Window* o = Win(hwndNewOwner); o; o = Win(o->owner))
        if (o->hwnd == hwnd) return FALSE;
    w->owner = hwndNewOwner;
    if (IsTopLevel(w) && w->host) {
        Window* ow = Win(TopLevelOf(hwndNewOwner));
        CurrentBackend()->setOwner(w->host, ow && ow != w ? ow->host : 0);
    }
    return TRUE;
}

BOOL WinSetParent(HWND hwnd, HWND hwndNewParent, BOOL fRedraw) {
    Window* w = Win(hwnd);
    Window* np = Win(hwndNewParent);
    if (!w || !np || hwnd == HWND_DESKTOP || hwnd == HWND_OBJECT) return FALSE;
    // Moving a window below itself or one of its descendants would close the parent chain into a
    // ring, and the loops that climb it would not end.
    if (IsDescendant(hwndNewParent, hwnd)) return FALSE;
    if (w->parent == hwndNewParent) return TRUE;
    bool wasVisible = IsVisibleOnScreen(w);
    RECTL rcl{w->x, w->y, w->x + w->cx, w->y + w->cy};
    Window* op = Win(w->parent);
    HWND oldFocus = FocusWindow();
    bool focusInside = oldFocus && IsDescendant(oldFocus, hwnd);
    Unlink(w);
    // The old parent repaints the uncovered area. Visibility and rectangle were taken before the
    // unlinking, while the window still had its old place.
    if (wasVisible && fRedraw && op) InvalidateScreenArea(op, rcl);
    bool wasTop = op && op->hwnd == HWND_DESKTOP;
    w->parent = hwndNewParent;
    LinkBehind(np, hwnd, HWND_TOP);
    bool nowTop = hwndNewParent == HWND_DESKTOP;
    // Presentation spaces of the subtree draw into the surface it leaves.
    std::vector<HWND> subtree;
    Collect(hwnd, &subtree);
    for (HWND h : subtree) ForgetPaintState(h);
    // Leaving the desktop gives up the host window and the surface; arriving there creates both
    // from the stored flags, size and title. A move between two ordinary parents needs neither.
    if (wasTop && !nowTop) {
        if (w->host) CurrentBackend()->destroyWindow(w->host);
        w->host = 0;
        w->surface.reset();
    } else if (!wasTop && nowTop) {
        w->surface = std::make_unique<pm::Surface>();
        SurfaceResized(w);
        HostWindow owner = 0;
        if (Window* ow = Win(TopLevelOf(w->owner))) owner = ow->host;
        w->host = CurrentBackend()->createWindow(w->x, w->y, w->cx, w->cy, w->hostFlags, owner);
        if (w->host && !w->text.empty()) CurrentBackend()->setTitle(w->host, pm::cp850::ToUtf8(w->text));
        if (w->style & WS_VISIBLE) CurrentBackend()->showWindow(w->host, true);
    }
    if (IsVisibleOnScreen(w)) WinInvalidateRect(hwnd, nullptr, TRUE);
    // Focus may not stay in a subtree that can no longer be seen, so it is handed on from the old
    // parent as after a destruction.
    if (focusInside && !IsVisibleOnScreen(w)) FocusAfterDestroy(op ? op->hwnd : 0, oldFocus, wasTop, 0);
    return TRUE;
}

// ---- Text --------------------------------------------------------------------

BOOL WinSetWindowText(HWND hwnd, PCSZ pszText) {
    Window* w = Win(hwnd);
    if (!w) return FALSE;
    // The copy keeps the text for the title after the message has run, even if the handler changes
    // the caller's buffer.
    std::string s = pszText ? pszText : "";
    WNDPARAMS wp{};
    wp.fsStatus = WPM_TEXT;
    wp.cchText = ULONG(s.size());
    wp.pszText = s.data();
    // The text travels as a message, so a window class or a subclass can store it in its own way;
    // w->text is not written here.
    MRESULT r = Send(hwnd, WM_SETWINDOWPARAMS, &wp, 0);
    Window* after = Win(hwnd);
    if (after && IsTopLevel(after) && after->host) CurrentBackend()->setTitle(after->host, pm::cp850::ToUtf8(s));
    return r ? TRUE : FALSE;
}

LONG WinQueryWindowTextLength(HWND hwnd) {
    if (!Win(hwnd)) return 0;
    WNDPARAMS wp{};
    wp.fsStatus = WPM_CCHTEXT;
    Send(hwnd, WM_QUERYWINDOWPARAMS, &wp, 0);
    return LONG(wp.cchText);
}

LONG WinQueryWindowText(HWND hwnd, LONG cchBufferMax, PCH pchBuffer) {
    if (!Win(hwnd) || !pchBuffer || cchBufferMax <= 0) return 0;
    // An empty string stands ready in case the window does not answer, and the last byte is set
    // afterwards so that strlen stays within the buffer.
    pchBuffer[0] = 0;
    WNDPARAMS wp{};
    wp.fsStatus = WPM_TEXT;
    wp.cchText = ULONG(cchBufferMax);
    wp.pszText = pchBuffer;
    Send(hwnd, WM_QUERYWINDOWPARAMS, &wp, 0);
    pchBuffer[cchBufferMax - 1] = 0;
    return LONG(strlen(pchBuffer));
}

// ---- Window words ----------------------------------------------------------------

static bool WordRange(Window* w, LONG index, size_t cb) { return index >= 0 && size_t(index) + cb <= w->words.size(); }

// Negative indexes name system words. A few map to fields of the window; the others down to
// QWL_HWNDFOCUSSAVE live in a map and read as 0 until set. A false result means there is no such
// word.
static bool SysWordGet(Window* w, LONG index, uintptr_t* out) {
    switch (index) {
        case QWS_ID: *out = w->id; return true;
        case QWL_STYLE: *out = w->style; return true;
        case QWP_PFNWP: *out = reinterpret_cast<uintptr_t>(w->pfn); return true;
        case QWL_HMQ: *out = 1; return true;
    }
    if (index < 0 && index >= QWL_HWNDFOCUSSAVE) {
        auto it = w->sysWords.find(index);
        *out = it == w->sysWords.end() ? 0 : it->second;
        return true;
    }
    return false;
}

static bool SysWordSet(Window* w, LONG index, uintptr_t v) {
    switch (index) {
        case QWS_ID: w->id = ULONG(v); return true;
        // Stores the style bits and nothing more: no message is sent, and nothing is shown, hidden
        // or repainted.
        case QWL_STYLE: w->style = ULONG(v); return true;
        case QWP_PFNWP: w->pfn = reinterpret_cast<PFNWP>(v); return v != 0;
        case QWL_HMQ: return false;
    }
    if (index < 0 && index >= QWL_HWNDFOCUSSAVE) {
        w->sysWords[index] = v;
        return true;
    }
    return false;
}

ULONG WinQueryWindowULong(HWND hwnd, LONG index) {
    Window* w = Win(hwnd);
    if (!w) return 0;
    uintptr_t v;
    if (index < 0) return SysWordGet(w, index, &v) ? ULONG(v) : 0;
    if (!WordRange(w, index, 4)) return 0;
    ULONG u;
    // Window words are raw bytes at any index, so the value is copied and not read through a cast
    // pointer, which would need alignment.
    memcpy(&u, &w->words[size_t(index)], 4);
    return u;
}

BOOL WinSetWindowULong(HWND hwnd, LONG index, ULONG ul) {
    Window* w = Win(hwnd);
    if (!w) return FALSE;
    if (index < 0) return SysWordSet(w, index, ul) ? TRUE : FALSE;
    if (!WordRange(w, index, 4)) return FALSE;
    memcpy(&w->words[size_t(index)], &ul, 4);
    return TRUE;
}

USHORT WinQueryWindowUShort(HWND hwnd, LONG index) {
    Window* w = Win(hwnd);
    if (!w) return 0;
    uintptr_t v;
    if (index < 0) return SysWordGet(w, index, &v) ? USHORT(v) : 0;
    if (!WordRange(w, index, 2)) return 0;
    USHORT u;
    memcpy(&u, &w->words[size_t(index)], 2);
    return u;
}

BOOL WinSetWindowUShort(HWND hwnd, LONG index, USHORT us) {
    Window* w = Win(hwnd);
    if (!w) return FALSE;
    if (index < 0) return SysWordSet(w, index, us) ? TRUE : FALSE;
    if (!WordRange(w, index, 2)) return FALSE;
    memcpy(&w->words[size_t(index)], &us, 2);
    return TRUE;
}

PVOID WinQueryWindowPtr(HWND hwnd, LONG index) {
    Window* w = Win(hwnd);
    if (!w) return nullptr;
    uintptr_t v;
    if (index < 0) return SysWordGet(w, index, &v) ? reinterpret_cast<PVOID>(v) : nullptr;
    if (!WordRange(w, index, sizeof(PVOID))) return nullptr;
    PVOID p;
    memcpy(&p, &w->words[size_t(index)], sizeof p);
    return p;
}

BOOL WinSetWindowPtr(HWND hwnd, LONG index, PVOID p) {
    Window* w = Win(hwnd);
    if (!w) return FALSE;
    if (index < 0) return SysWordSet(w, index, reinterpret_cast<uintptr_t>(p)) ? TRUE : FALSE;
    if (!WordRange(w, index, sizeof(PVOID))) return FALSE;
    memcpy(&w->words[size_t(index)], &p, sizeof p);
    return TRUE;
}

BOOL WinSetWindowBits(HWND hwnd, LONG index, ULONG flData, ULONG flMask) {
    if (!Win(hwnd)) return FALSE;
    ULONG v = WinQueryWindowULong(hwnd, index);
    // Bits in flMask come from flData and the rest stay: 0xF0 with mask 0x3C and data 0x0F gives
    // 0xC0 | 0x0C = 0xCC.
    v = (v & ~flMask) | (flData & flMask);
    return WinSetWindowULong(hwnd, index, v);
}

// ---- Enumeration ------------------------------------------------------------------
// An enumeration is a snapshot of the children at WinBeginEnumWindows;
// windows destroyed since are skipped.

}  // extern "C"

namespace {
struct Enum {
    std::vector<HWND> list;
    size_t next = 0;
    // 0 marks a free entry, so a running enumeration has a generation from 1 to 0x0fff.
    uint16_t gen = 0;
};
// Entry 0 exists from the start and is never handed out, so an enumeration handle has a nonzero
// slot number.
std::vector<Enum> g_enums(1);
const pm::core::LiveCount kEnums("enumerations", [] {
    return size_t(std::count_if(g_enums.begin(), g_enums.end(), [](const Enum& e) { return e.gen != 0; }));
});
constexpr HENUM kEnumTag = 0x20000000;
// Checks tag, slot and generation, so a window handle or one whose enumeration has ended is
// refused. The pointer is good only until WinBeginEnumWindows adds an entry, which may move the
// vector.
Enum* FindEnum(HENUM h) {
    if ((h & 0xf0000000) != kEnumTag) return nullptr;
    size_t idx = h & 0xffff;
    uint16_t gen = uint16_t((h >> 16) & 0x0fff);
    if (idx == 0 || idx >= g_enums.size() || g_enums[idx].gen != gen || gen == 0) return nullptr;
    return &g_enums[idx];
}
}  // namespace

extern "C" {

HENUM WinBeginEnumWindows(HWND hwnd) {
    Window* w = Win(hwnd);
    if (!w) return NULLHANDLE;
    size_t idx = 1;
    while (idx < g_enums.size() && g_enums[idx].gen != 0) ++idx;
    if (idx == g_enums.size()) g_enums.emplace_back();
    if (idx > 0xffff) return NULLHANDLE;
    static uint16_t s_gen = 0;
    // One counter serves all entries and skips 0: after 0x0fff the remainder is 0 and the next
    // value is 1. Generation 5 in slot 1 gives the handle 0x20050001.
    s_gen = uint16_t((s_gen % 0x0fff) + 1);
    g_enums[idx].list = w->children;
    g_enums[idx].next = 0;
    g_enums[idx].gen = s_gen;
    return kEnumTag | (HENUM(s_gen) << 16) | HENUM(idx);
}

HWND WinGetNextWindow(HENUM henum) {
    Enum* e = FindEnum(henum);
    if (!e) return NULLHANDLE;
    while (e->next < e->list.size()) {
        // The position moves on before the test, so a destroyed window is stepped over once and
        // not seen again.
        HWND h = e->list[e->next++];
        if (Win(h)) return h;
    }
    return NULLHANDLE;
}

BOOL WinEndEnumWindows(HENUM henum) {
    Enum* e = FindEnum(henum);
    if (!e) return FALSE;
    e->list.clear();
    // Frees the entry for the next enumeration and makes this handle invalid, so ending it twice
    // returns FALSE.
    e->gen = 0;
    return TRUE;
}

}  // extern "C"
