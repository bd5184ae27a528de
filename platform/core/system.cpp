// System values, the alarm, the choice of backend at start-up and the
// sanitizers' exit statuses of test builds.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "gpi.h"
#include "modules.h"
#include "wm.h"

namespace pm::core {
namespace {

LONG g_sys[SV_CSYSVALUES];
int g_alarms = 0;
BackendFuncs* g_backend = nullptr;
BackendFuncs g_null;

}  // namespace

void SetScreenSize(int cxScreen, int cyScreen) {
    LONG dy = cyScreen - g_sys[SV_CYSCREEN];
    g_sys[SV_CXSCREEN] = g_sys[SV_CXFULLSCREEN] = cxScreen;
    g_sys[SV_CYSCREEN] = g_sys[SV_CYFULLSCREEN] = cyScreen;
    Window* d = Win(HWND_DESKTOP);
    if (!d) return;
    d->cx = cxScreen;
    d->cy = cyScreen;
    // Screen coordinates count from the bottom edge, the host's from the
    // top: a minimised or maximised frame's restore place moves with the
    // top edge, as the windows on the screen do, so that it comes back
    // where it was and not with its title bar off a smaller screen.
    for (HWND h : d->children) {
        Window* w = Win(h);
        if (!w || !(w->style & (WS_MINIMIZED | WS_MAXIMIZED))) continue;
        LONG y = SHORT(WinQueryWindowUShort(h, QWS_YRESTORE));
        WinSetWindowUShort(h, QWS_YRESTORE, USHORT(SHORT(y + dy)));
    }
}

void ResetSysValues(int cxScreen, int cyScreen) {
    memset(g_sys, 0, sizeof g_sys);
    // Fixed values, the same on every backend, so that runs are
    // deterministic; platform/README.md lists them.
    g_sys[SV_SWAPBUTTON] = 0;
    g_sys[SV_DBLCLKTIME] = 500;
    g_sys[SV_CXDBLCLK] = 4;
    g_sys[SV_CYDBLCLK] = 4;
    g_sys[SV_CXSIZEBORDER] = 4;
    g_sys[SV_CYSIZEBORDER] = 4;
    g_sys[SV_ALARM] = 1;
    g_sys[SV_CURSORRATE] = 500;
    g_sys[SV_FIRSTSCROLLRATE] = 200;
    g_sys[SV_SCROLLRATE] = 50;
    g_sys[SV_WARNINGFREQ] = 1000;
    g_sys[SV_NOTEFREQ] = 2000;
    g_sys[SV_ERRORFREQ] = 300;
    g_sys[SV_WARNINGDURATION] = 100;
    g_sys[SV_NOTEDURATION] = 100;
    g_sys[SV_ERRORDURATION] = 100;
    g_sys[SV_CXSCREEN] = cxScreen;
    g_sys[SV_CYSCREEN] = cyScreen;
    g_sys[SV_CXVSCROLL] = 16;
    g_sys[SV_CYHSCROLL] = 16;
    g_sys[SV_CYVSCROLLARROW] = 16;
    g_sys[SV_CXHSCROLLARROW] = 16;
    g_sys[SV_CXBORDER] = 1;
    g_sys[SV_CYBORDER] = 1;
    g_sys[SV_CXDLGFRAME] = 3;
    g_sys[SV_CYDLGFRAME] = 3;
    g_sys[SV_CYTITLEBAR] = 20;
    g_sys[SV_CYVSLIDER] = 16;
    g_sys[SV_CXHSLIDER] = 16;
    g_sys[SV_CXMINMAXBUTTON] = 20;
    g_sys[SV_CYMINMAXBUTTON] = 20;
    g_sys[SV_CYMENU] = 20;
    g_sys[SV_CXFULLSCREEN] = cxScreen;
    g_sys[SV_CYFULLSCREEN] = cyScreen;
    g_sys[SV_CXICON] = 32;
    g_sys[SV_CYICON] = 32;
    g_sys[SV_CXPOINTER] = 32;
    g_sys[SV_CYPOINTER] = 32;
    g_sys[SV_DEBUG] = 0;
    g_sys[SV_CMOUSEBUTTONS] = 3;
    g_sys[SV_POINTERLEVEL] = 0;
    g_sys[SV_CURSORLEVEL] = 0;
    g_sys[SV_TRACKRECTLEVEL] = 0;
    g_sys[SV_CTIMERS] = 1000;
    g_sys[SV_MOUSEPRESENT] = 1;
    g_sys[SV_CXBYTEALIGN] = 1;
    g_sys[SV_CYBYTEALIGN] = 1;
    g_sys[SV_CXMINMAXICONS] = 0;
    g_sys[SV_CYMINMAXICONS] = 0;
    g_alarms = 0;
}

int AlarmCount() { return g_alarms; }

BackendFuncs* CurrentBackend() { return g_backend ? g_backend : &g_null; }

static BackendFuncs* g_testBackend = nullptr;
void UseBackendForTesting(BackendFuncs* backend) { g_testBackend = backend; }

namespace {

void ChooseBackend() {
    if (g_testBackend) {
        g_backend = g_testBackend;
        return;
    }
    const char* script = getenv("PM_SCRIPT");
    const char* be = getenv("PM_BACKEND");
    if ((script && *script) || (be && strcmp(be, "headless") == 0)) {
        g_backend = HeadlessBackend();
        return;
    }
    const char* display = getenv("DISPLAY");
    const char* wayland = getenv("WAYLAND_DISPLAY");
    bool haveDisplay = (display && *display) || (wayland && *wayland);
    if (haveDisplay) {
        g_backend = NativeBackend();
        if (g_backend) return;
        fprintf(stderr, "%s: cannot use the display without its backend (or PM_BACKEND=headless)\n",
                program_invocation_short_name);
    } else {
        fprintf(stderr, "%s: needs a display (or PM_BACKEND=headless)\n", program_invocation_short_name);
    }
    fflush(stderr);
    _exit(1);
}

}  // namespace

void SelectBackend() {
    ChooseBackend();
    // Text is smoothed where the backend prefers it (the desktop), crisp
    // elsewhere (the headless screen, whose pictures must not change);
    // PM_SMOOTH_TEXT=0 or 1 chooses either way.
    bool smooth = g_backend && g_backend->smoothText;
    if (const char* v = getenv("PM_SMOOTH_TEXT"); v && *v) smooth = strcmp(v, "0") != 0;
    gpi::SetSmoothText(smooth);
}

}  // namespace pm::core

namespace pm {

BackendFuncs* Backend() { return core::CurrentBackend(); }

// The desktop backend is a module of its own (libpm_native.so, with SDL2
// and X11), loaded only when a program starts on a display; built without
// SDL2 there is none.
BackendFuncs* NativeBackend() {
#ifdef PM_HAVE_SDL2
    auto entry = reinterpret_cast<BackendFuncs* (*)()>(ModuleEntry("native", "PmNativeBackend"));
    return entry ? entry() : nullptr;
#else
    return nullptr;
#endif
}

}  // namespace pm

using namespace pm::core;
using pm::BackendFuncs;
using pm::Event;
using pm::EventType;
using pm::HostWindow;
using pm::Surface;

extern "C" {

LONG WinQuerySysValue(HWND, LONG iSysValue) {
    if (iSysValue < 0 || iSysValue >= SV_CSYSVALUES) return 0;
    if (!g_initialized && (iSysValue == SV_CXSCREEN || iSysValue == SV_CYSCREEN) && g_sys[iSysValue] == 0)
        return iSysValue == SV_CXSCREEN ? 1024 : 768;
    return g_sys[iSysValue];
}

BOOL WinSetSysValue(HWND, LONG iSysValue, LONG lValue) {
    if (iSysValue < 0 || iSysValue >= SV_CSYSVALUES) return FALSE;
    // The screen size is the backend's; it cannot be set.
    if (iSysValue == SV_CXSCREEN || iSysValue == SV_CYSCREEN) return FALSE;
    g_sys[iSysValue] = lValue;
    return TRUE;
}

BOOL WinAlarm(HWND, ULONG rgfType) {
    if (rgfType > WA_ERROR) return FALSE;
    ++g_alarms;
    BackendFuncs* b = CurrentBackend();
    if (g_sys[SV_ALARM]) b->alarm(rgfType);
    return TRUE;
}

#ifdef PM_SANITIZE
}  // extern "C"

#include <sanitizer/common_interface_defs.h>

namespace {
// The options above are only read from the program itself by some
// sanitizer runtimes; a death callback gives every finding (address,
// leak or undefined behaviour) the status 86 however the program is linked.
void SanitizerDied() { _exit(86); }
__attribute__((constructor)) void InstallSanitizerExit() { __sanitizer_set_death_callback(SanitizerDied); }
}  // namespace

extern "C" {
// Test builds: a sanitizer's finding ends the program with a status of its
// own (86 for AddressSanitizer, 87 for UndefinedBehaviorSanitizer), never
// one a test could take for the program's.
__attribute__((visibility("default"), used)) const char* __asan_default_options() { return "exitcode=86"; }
__attribute__((visibility("default"), used)) const char* __ubsan_default_options() {
    return "halt_on_error=1:print_stacktrace=1:exitcode=87";
}
// Fontconfig keeps what it parsed from its configuration files for the
// life of the process; that is the library's cache, not a leak of ours.
__attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
#endif

}  // extern "C"
