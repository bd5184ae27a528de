// What the scripted run and the in-process tests ask of the window system:
// windows found by id or text, the focus window's class, the screen, a
// wait as an idle message loop waits; and the pm::test helpers that need no
// script.
#include <map>
#include <vector>

#include "codepage.h"
#include "testing.h"
#include "wm.h"

namespace pm::core {
namespace {

HWND FindVisibleById(HWND h, ULONG id) {
    Window* w = Win(h);
    if (!w) return 0;
    for (HWND c : w->children) {
        Window* cw = Win(c);
        if (!cw || !(cw->style & WS_VISIBLE)) continue;
        if (cw->id == id) return c;
        if (HWND f = FindVisibleById(c, id)) return f;
    }
    return 0;
}

}  // namespace

bool TopmostVisibleWindowRect(ULONG id, RECTL* rclScreen) {
    Window* w = Win(FindVisibleById(HWND_DESKTOP, id));
    if (!w) return false;
    LONG x, y;
    ScreenOrigin(w, &x, &y);
    *rclScreen = RECTL{x, y, x + w->cx, y + w->cy};
    return true;
}

bool VisibleWindowWithText(const std::string& utf8) {
    for (HWND h : AllWindows()) {
        Window* w = Win(h);
        if (!w || h == HWND_DESKTOP || h == HWND_OBJECT || !IsVisibleOnScreen(w)) continue;
        if (cp850::ToUtf8(WindowTextOf(h)) == utf8) return true;
    }
    return false;
}

std::string FocusClassName() {
    HWND f = FocusWindow();
    return f ? ClassDisplayName(f) : std::string("(none)");
}

void ScreenShot(Surface* out) {
    PaintAll();
    ComposeScreen(out);
}

void WaitAsIdle() { WaitForInput(MsUntilNextTimer()); }

void PresentDamage() { FlushDamage(); }

namespace {
std::map<std::string, std::function<size_t()>>& Counters() {
    static std::map<std::string, std::function<size_t()>> m;
    return m;
}
}  // namespace

LiveCount::LiveCount(const char* pszKind, std::function<size_t()> count) { Counters()[pszKind] = std::move(count); }

std::string LiveCounts() {
    std::string out;
    for (const auto& [kind, count] : Counters()) {
        if (!out.empty()) out += ' ';
        out += kind;
        out += '=';
        out += std::to_string(count());
    }
    return out;
}

}  // namespace pm::core

namespace pm::test {

void RunUntilIdle(HAB hab) {
    QMSG q;
    while (WinPeekMsg(hab, &q, 0, 0, 0, PM_REMOVE)) {
        if (q.msg == WM_QUIT) {
            core::PostQuit();
            break;
        }
        WinDispatchMsg(hab, &q);
    }
    core::FlushDamage();
}

const Surface& Screen() {
    static Surface s;
    core::ScreenShot(&s);
    return s;
}

std::string Dump() { return core::DumpText(); }

unsigned long Now() { return (unsigned long)core::Now(); }

}  // namespace pm::test
