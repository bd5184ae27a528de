// The message queue: start-up and shut-down of the window system, sent and
// posted messages, WinGetMsg and WinPeekMsg with their priorities (posted
// messages, then input, then painting, then timers), timers on the
// backend's clock and the nested loops of modal windows.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "wm.h"

namespace pm::core {
namespace {

std::deque<QMSG> g_posted;
HMQ g_hmq = 0;
int g_sendDepth = 0;
constexpr int kMaxSendDepth = 1500;
ULONG g_msgTime = 0;
POINTL g_msgPos{0, 0};

struct Timer {
    HWND hwnd;
    ULONG id;
    ULONG interval;
    uint64_t due;
};
std::vector<Timer> g_timers;
ULONG g_nextSystemTimerId = 0x8000;

std::vector<HWND> g_modal;
std::vector<PFNINPUTHOOK> g_inputHooks;  // the last set is called first
const LiveCount kTimers("timers", [] { return g_timers.size(); });
const LiveCount kPosted("posted", [] { return g_posted.size(); });
const LiveCount kModal("modal", [] { return g_modal.size(); });
const LiveCount kHooks("input-hooks", [] { return g_inputHooks.size(); });

ULONG g_forcedEnd = FORCEDEND_NONE;
volatile sig_atomic_t g_endSignal = 0;

// The handler only notes the signal; the queue turns it into WM_QUIT the
// next time it is asked for a message (a wait in progress ends early, as
// the signal interrupts it). The handler is reset by its first call, so a
// second signal ends a program that no longer takes messages.
void OnEndSignal(int signo) { g_endSignal = signo; }

void CatchEndSignals() {
    struct sigaction sa {};
    sa.sa_handler = OnEndSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESETHAND;
    for (int signo : {SIGTERM, SIGHUP, SIGINT}) {
        struct sigaction old {};
        // A signal the starting process told us to ignore stays ignored.
        if (sigaction(signo, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        sigaction(signo, &sa, nullptr);
    }
}

void NoteEndSignal() {
    if (g_endSignal && g_forcedEnd == FORCEDEND_NONE) ForceEnd(FORCEDEND_SIGNAL);
}

constexpr HAB kHab = 1;

bool Matches(const QMSG& q, HWND hwndFilter, ULONG first, ULONG last) {
    if (hwndFilter && q.hwnd != hwndFilter && !IsDescendant(q.hwnd, hwndFilter)) return false;
    if (first == 0 && last == 0) return true;
    if (first <= last) return q.msg >= first && q.msg <= last;
    // A reversed range excludes the messages between last and first.
    return q.msg >= first || q.msg <= last;
}

void Stamp(QMSG* q) {
    q->time = ULONG(Now());
    q->ptl = PointerPos();
}

bool TakePosted(QMSG* q, bool fRemove, HWND hwndFilter, ULONG first, ULONG last) {
    for (auto it = g_posted.begin(); it != g_posted.end(); ++it) {
        // WM_QUIT is always taken, whatever the filter says.
        if (it->msg == WM_QUIT || Matches(*it, hwndFilter, first, last)) {
            *q = *it;
            if (fRemove) g_posted.erase(it);
            return true;
        }
    }
    return false;
}

bool TakePaint(QMSG* q, HWND hwndFilter, ULONG first, ULONG last) {
    HWND h = NextWindowToPaint();
    if (!h) return false;
    QMSG m{};
    m.hwnd = h;
    m.msg = WM_PAINT;
    Stamp(&m);
    if (!Matches(m, hwndFilter, first, last)) return false;
    *q = m;
    return true;
}

bool TakeTimer(QMSG* q, bool fRemove, HWND hwndFilter, ULONG first, ULONG last) {
    uint64_t now = Now();
    Timer* best = nullptr;
    for (auto& t : g_timers) {
        if (t.due > now) continue;
        QMSG m{};
        m.hwnd = t.hwnd;
        m.msg = WM_TIMER;
        if (!Matches(m, hwndFilter, first, last)) continue;
        if (!best || t.due < best->due) best = &t;
    }
    if (!best) return false;
    QMSG m{};
    m.hwnd = best->hwnd;
    m.msg = WM_TIMER;
    m.mp1 = MPFROMSHORT(best->id);
    Stamp(&m);
    *q = m;
    if (fRemove) {
        // The next tick counts from this one when the clock is on time
        // (the virtual clock stops at each due tick), else from now.
        uint64_t next = best->due + best->interval;
        best->due = next > now ? next : now + best->interval;
    }
    return true;
}

// Polls the backend for events without waiting and turns them into input.
void PollBackend() {
    BackendFuncs* b = CurrentBackend();
    Event ev;
    for (int i = 0; i < 64 && b->waitEvent(&ev, 0); ++i) HandleEvent(ev);
}

bool TakeAny(QMSG* q, bool fRemove, HWND hwndFilter, ULONG first, ULONG last) {
    NoteEndSignal();
    if (TakePosted(q, fRemove, hwndFilter, first, last)) return true;
    if (TakeInput(q, fRemove, hwndFilter, first, last)) return true;
    PollBackend();
    if (TakePosted(q, fRemove, hwndFilter, first, last)) return true;
    if (TakeInput(q, fRemove, hwndFilter, first, last)) return true;
    if (TakePaint(q, hwndFilter, first, last)) return true;
    if (TakeTimer(q, fRemove, hwndFilter, first, last)) return true;
    FlushDamage();
    return false;
}

thread_local ERRORID g_lastError = 0;

// Offers a message about to be handed out to the input hooks; true when one
// of them swallows it.
bool Swallowed(QMSG* q) {
    for (size_t i = g_inputHooks.size(); i-- > 0;)
        if (g_inputHooks[i](kHab, q, PM_REMOVE)) return true;
    return false;
}

}  // namespace

void SetLastError(ERRORID err) { g_lastError = err; }

uint64_t Now() {
    BackendFuncs* b = CurrentBackend();
    return b->now();
}

long MsUntilNextTimer() {
    if (g_timers.empty()) return -1;
    uint64_t now = Now();
    uint64_t best = UINT64_MAX;
    for (auto& t : g_timers) best = std::min(best, t.due);
    return best <= now ? 0 : long(std::min<uint64_t>(best - now, 0x7fffffff));
}

void DropTimersOf(HWND hwnd) {
    g_timers.erase(std::remove_if(g_timers.begin(), g_timers.end(), [&](const Timer& t) { return t.hwnd == hwnd; }),
                   g_timers.end());
    g_posted.erase(std::remove_if(g_posted.begin(), g_posted.end(), [&](const QMSG& q) { return q.hwnd == hwnd; }),
                   g_posted.end());
}

void ResetQueue() {
    g_posted.clear();
    g_timers.clear();
    g_modal.clear();
    g_inputHooks.clear();
    g_hmq = 0;
    g_sendDepth = 0;
}

MRESULT Send(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Window* w = Win(hwnd);
    if (!w || !w->pfn) return 0;
    PFNWP pfn = w->pfn;
    // Procedures that send each other messages without end would overflow
    // the stack; past this depth a send is refused with 0.
    if (g_sendDepth >= kMaxSendDepth) return 0;
    ++g_sendDepth;
    MRESULT r = pfn(hwnd, msg, mp1, mp2);
    --g_sendDepth;
    return r;
}

void PostQuit() {
    QMSG q{};
    q.msg = WM_QUIT;
    Stamp(&q);
    g_posted.push_back(q);
}

void ForceEnd(ULONG reason) {
    if (g_forcedEnd != FORCEDEND_NONE) return;
    g_forcedEnd = reason;
    PostQuit();
}

ULONG ForcedEnd() {
    NoteEndSignal();
    return g_forcedEnd;
}

bool EndSignalPending() { return g_endSignal != 0 && g_forcedEnd == FORCEDEND_NONE; }

void WaitForInput(long timeoutMs) {
    FlushDamage();
    FlushPrimary();
    // An ending signal that came before the wait ends it at once: the queue
    // turns it into WM_QUIT the next time it is asked for a message.
    if (EndSignalPending()) return;
    // A wait of 0 would only poll: a loop waiting for a timer its filter
    // leaves out still gives the backend (and a script) its turn.
    if (timeoutMs == 0) timeoutMs = 1;
    BackendFuncs* b = CurrentBackend();
    Event ev;
    if (!b->waitEvent(&ev, timeoutMs)) return;
    // What came together (the events of one step of a scripted run, a burst
    // from the host) becomes input together, before any of it is dispatched
    // and moves the focus.
    HandleEvent(ev);
    PollBackend();
}

// ---- Modal loops ----------------------------------------------------------

void RunModalLoop(HWND hwndModal, const bool* pfDone) {
    QMSG q;
    while (!*pfDone) {
        if (!WinGetMsg(kHab, &q, 0, 0, 0)) {
            // WM_QUIT ends the nested loop and is kept for the outer one.
            PostQuit();
            break;
        }
        WinDispatchMsg(kHab, &q);
        if (hwndModal && !Win(hwndModal)) break;
    }
}

void PushModal(HWND hwnd) { g_modal.push_back(hwnd); }

void PopModal(HWND hwnd) {
    auto it = std::find(g_modal.rbegin(), g_modal.rend(), hwnd);
    if (it != g_modal.rend()) g_modal.erase(std::next(it).base());
}

HWND CurrentModal() {
    while (!g_modal.empty() && !Win(g_modal.back())) g_modal.pop_back();
    return g_modal.empty() ? 0 : g_modal.back();
}

}  // namespace pm::core

using namespace pm::core;
using pm::BackendFuncs;
using pm::Event;
using pm::EventType;
using pm::HostWindow;
using pm::Surface;

extern "C" {

HAB WinInitialize(ULONG) {
    if (g_initialized) return kHab;
    SelectBackend();
    int cx = 1024, cy = 768;
    BackendFuncs* b = CurrentBackend();
    if (!b->init(&cx, &cy)) {
        fprintf(stderr, "%s: the %s backend cannot start\n", program_invocation_short_name, b->name);
        _exit(1);
    }
    ResetSysValues(cx, cy);
    ResetQueue();
    ResetInput();
    ResetPointers();
    CatchEndSignals();
    g_initialized = true;
    CreateRootWindows();
    RegisterCollectedClasses();
    return kHab;
}

HAB WinQueryAnchorBlock(HWND hwnd) { return g_initialized && Win(hwnd) ? kHab : NULLHANDLE; }

BOOL WinTerminate(HAB hab) {
    if (!g_initialized || hab != kHab) return FALSE;
    RunTerminateHooks();
    for (HWND h : std::vector<HWND>(Desktop()->children)) WinDestroyWindow(h);
    for (HWND h : std::vector<HWND>(ObjectWin()->children)) WinDestroyWindow(h);
    ResetQueue();
    ResetInput();
    ResetPresParams();
    ResetWindows();
    g_initialized = false;
    BackendFuncs* b = CurrentBackend();
    b->shutdown();
    return TRUE;
}

HMQ WinCreateMsgQueue(HAB hab, LONG) {
    if (!g_initialized || hab != kHab) return NULLHANDLE;
    if (!g_hmq) g_hmq = 0x30000001;
    return g_hmq;
}

BOOL WinDestroyMsgQueue(HMQ hmq) {
    if (!g_initialized || hmq == 0 || hmq != g_hmq) return FALSE;
    g_hmq = 0;
    return TRUE;
}

BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (!g_initialized) return FALSE;
    if (hwnd && !Win(hwnd)) return FALSE;
    QMSG q{};
    q.hwnd = hwnd;
    q.msg = msg;
    q.mp1 = mp1;
    q.mp2 = mp2;
    Stamp(&q);
    g_posted.push_back(q);
    return TRUE;
}

BOOL WinPostQueueMsg(HMQ hmq, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (!g_initialized || hmq == 0 || hmq != g_hmq) return FALSE;
    return WinPostMsg(0, msg, mp1, mp2);
}

MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) { return Send(hwnd, msg, mp1, mp2); }

ULONG WinQueryForcedEnd(HAB hab) {
    if (!g_initialized || hab != kHab) return FORCEDEND_NONE;
    return ForcedEnd();
}

BOOL WinGetMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG first, ULONG last) {
    if (!g_initialized || hab != kHab || !pqmsg) return FALSE;
    for (;;) {
        if (TakeAny(pqmsg, true, hwndFilter, first, last)) {
            if (Swallowed(pqmsg)) continue;
            g_msgTime = pqmsg->time;
            g_msgPos = pqmsg->ptl;
            return pqmsg->msg != WM_QUIT;
        }
        WaitForInput(MsUntilNextTimer());
    }
}

BOOL WinPeekMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG first, ULONG last, ULONG fl) {
    if (!g_initialized || hab != kHab || !pqmsg) return FALSE;
    for (;;) {
        if (!TakeAny(pqmsg, (fl & PM_REMOVE) != 0, hwndFilter, first, last)) return FALSE;
        if (!(fl & PM_REMOVE) || !Swallowed(pqmsg)) break;
    }
    if (fl & PM_REMOVE) {
        g_msgTime = pqmsg->time;
        g_msgPos = pqmsg->ptl;
    }
    return TRUE;
}

MRESULT WinDispatchMsg(HAB, PQMSG pqmsg) {
    if (!g_initialized || !pqmsg) return 0;
    Window* w = Win(pqmsg->hwnd);
    if (!w) return 0;
    if (pqmsg->msg == WM_PAINT) {
        unsigned serial = w->paintSerial;
        MRESULT r = Send(pqmsg->hwnd, WM_PAINT, pqmsg->mp1, pqmsg->mp2);
        // A procedure that takes WM_PAINT without painting would get it
        // again at once; its update region is given up instead.
        Window* after = Win(pqmsg->hwnd);
        if (after && after->paintSerial == serial) after->update.clear();
        return r;
    }
    if (pqmsg->msg == WM_CHAR) {
        ULONG saved = CurrentCharUnicode();
        SetCurrentCharUnicode(pqmsg->reserved);
        MRESULT r = Send(pqmsg->hwnd, pqmsg->msg, pqmsg->mp1, pqmsg->mp2);
        SetCurrentCharUnicode(saved);
        return r;
    }
    return Send(pqmsg->hwnd, pqmsg->msg, pqmsg->mp1, pqmsg->mp2);
}

ULONG WinQueryMsgTime(HAB) { return g_msgTime; }

BOOL WinQueryMsgPos(HAB, PPOINTL pptl) {
    if (!g_initialized || !pptl) return FALSE;
    *pptl = g_msgPos;
    return TRUE;
}

BOOL WinInSendMsg(HAB) { return FALSE; }

BOOL WinSetHook(HAB hab, HMQ, LONG iHook, PFN pfnHook, HMODULE) {
    if (!g_initialized || hab != kHab || !pfnHook || iHook != HK_INPUT) return FALSE;
    g_inputHooks.push_back(reinterpret_cast<PFNINPUTHOOK>(pfnHook));
    return TRUE;
}

BOOL WinReleaseHook(HAB hab, HMQ, LONG iHook, PFN pfnHook, HMODULE) {
    if (!g_initialized || hab != kHab || iHook != HK_INPUT) return FALSE;
    auto it = std::find(g_inputHooks.rbegin(), g_inputHooks.rend(), reinterpret_cast<PFNINPUTHOOK>(pfnHook));
    if (it == g_inputHooks.rend()) return FALSE;
    g_inputHooks.erase(std::next(it).base());
    return TRUE;
}

ULONG WinStartTimer(HAB, HWND hwnd, ULONG idTimer, ULONG dtTimeout) {
    if (!g_initialized) return 0;
    if (hwnd && !Win(hwnd)) return 0;
    if (!hwnd) idTimer = g_nextSystemTimerId++;
    if (dtTimeout == 0) dtTimeout = 1;
    uint64_t due = Now() + dtTimeout;
    for (auto& t : g_timers) {
        if (t.hwnd == hwnd && t.id == idTimer) {
            // Starting a running timer again restarts it with the new rate.
            t.interval = dtTimeout;
            t.due = due;
            return idTimer ? idTimer : TRUE;
        }
    }
    g_timers.push_back({hwnd, idTimer, dtTimeout, due});
    return idTimer ? idTimer : TRUE;
}

BOOL WinStopTimer(HAB, HWND hwnd, ULONG idTimer) {
    if (!g_initialized) return FALSE;
    for (auto it = g_timers.begin(); it != g_timers.end(); ++it) {
        if (it->hwnd == hwnd && it->id == idTimer) {
            g_timers.erase(it);
            return TRUE;
        }
    }
    return FALSE;
}

ULONG WinGetCurrentTime(HAB) { return ULONG(Now()); }

// The error is the calling thread's, as each thread has its own anchor
// block; reading it clears it.
ERRORID WinGetLastError(HAB) {
    ERRORID err = g_lastError;
    g_lastError = 0;
    return err;
}

}  // extern "C"
