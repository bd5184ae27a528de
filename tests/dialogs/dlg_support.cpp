// Support for the dialog tests (see dlg_support.h).
#include "dlg_support.h"

#include <sstream>
#include <vector>

#include "testing.h"

namespace dlgtest {
namespace {

// Runs a modal call from inside the owner client's window procedure while a script supplies the
// input, and reads focus and dump text for the checks. RunModal stores the call and the probe in
// the globals below, starts a timer and posts WM_RUNCALL; ClientProc takes them up as messages are
// dispatched and leaves the value in g_result. Each global holds one entry, so one RunModal must
// end before the next begins. The session and the owner window are made on first use.
std::function<ULONG()> g_call;
std::function<void()> g_probe;
ULONG g_result = 0;
HWND g_frame = 0, g_client = 0;
int g_cOwnerChars = 0;

constexpr ULONG WM_RUNCALL = WM_USER + 7;
constexpr ULONG kProbeTimer = 17;

MRESULT EXPENTRY ClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_RUNCALL:
            if (g_call) g_result = g_call();
            // Cleared only after the call has returned, so a g_call still set tells RunModal that
            // it has no result.
            g_call = nullptr;
            return 0;
        case WM_TIMER:
            if (SHORT1FROMMP(mp1) == kProbeTimer) {
                WinStopTimer(Hab(), hwnd, kProbeTimer);
                // The timer is stopped and g_probe emptied before the probe runs, so messages
                // dispatched inside it cannot start it a second time.
                auto probe = g_probe;
                g_probe = nullptr;
                if (probe) probe();
                return 0;
            }
            break;
        case WM_CHAR: g_cOwnerChars++; return (MRESULT)TRUE;
        case WM_PAINT: {
            RECTL r;
            HPS hps = WinBeginPaint(hwnd, 0, &r);
            WinFillRect(hps, &r, CLR_WHITE);
            WinEndPaint(hps);
            return 0;
        }
        default: break;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace

HAB Hab() {
    static HAB hab = 0;
    if (!hab) {
        hab = WinInitialize(0);
        WinCreateMsgQueue(hab, 0);
        WinRegisterClass(hab, "DlgTestClient", ClientProc, CS_SIZEREDRAW, 0);
    }
    return hab;
}

HWND OwnerFrame() {
    Hab();
    if (!g_frame || !WinIsWindow(Hab(), g_frame)) {
        ULONG fcf = FCF_TITLEBAR | FCF_SIZEBORDER;
        g_frame = WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, "DlgTestClient", "Besitzer", 0, 0, 0, &g_client);
        WinSetWindowPos(g_frame, HWND_TOP, 40, 40, 400, 300, SWP_MOVE | SWP_SIZE | SWP_SHOW | SWP_ACTIVATE);
        pm::test::RunUntilIdle(Hab());
    }
    return g_frame;
}

HWND OwnerClient() {
    OwnerFrame();
    return g_client;
}

ModalRun RunModal(const std::function<ULONG()>& call, const std::string& steps, const std::function<void()>& probe) {
    ModalRun run;
    HWND client = OwnerClient();
    g_call = call;
    g_probe = probe;
    g_result = 0xdeadbeef;
    // The 50 ms period is shorter than the scripts' "wait 100", so a tick falls due while the
    // dialog waits.
    if (probe) WinStartTimer(Hab(), client, kProbeTimer, 50);
    WinPostMsg(client, WM_RUNCALL, 0, 0);
    run.scriptStatus = pm::test::RunScript(Hab(), steps, &run.error);
    pm::test::RunUntilIdle(Hab());
    WinStopTimer(Hab(), client, kProbeTimer);
    g_probe = nullptr;
    run.result = g_call ? 0xdeadbeef : g_result;
    g_call = nullptr;
    return run;
}

int Steps(const std::string& steps, std::string* error) {
    Hab();
    int st = pm::test::RunScript(Hab(), steps, error);
    pm::test::RunUntilIdle(Hab());
    return st;
}

std::string DumpLineOf(const std::string& dump, const std::initializer_list<std::string>& fragments) {
    std::istringstream in(dump);
    std::string line;
    while (std::getline(in, line)) {
        bool all = true;
        for (const auto& f : fragments)
            if (line.find(f) == std::string::npos) all = false;
        if (all) return line;
    }
    // An empty string means that no line matched; DumpHas relies on this.
    return std::string();
}

bool DumpHas(const std::string& dump, const std::initializer_list<std::string>& fragments) {
    return !DumpLineOf(dump, fragments).empty();
}

int OwnerCharCount() { return g_cOwnerChars; }

long FocusId() {
    HWND f = WinQueryFocus(HWND_DESKTOP);
    if (!f) return -1;
    return long(WinQueryWindowUShort(f, QWS_ID));
}

}  // namespace dlgtest
