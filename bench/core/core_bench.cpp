// Benchmarks of the window core.
//   SendChain / DirectChain: WinSendMsg through three subclass procedures to
//   the window's own procedure, against calling the same procedures
//   directly; the ratio of the two is the cost of the message machinery.
//   FullRepaint: a 1024x768 top-level window with 50 child windows,
//   invalidated whole and painted again; items per second = frames per second.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "pm/pm.h"
#include "testing.h"

namespace {

PFNWP g_prev[3];
volatile ULONG g_sink = 0;

MRESULT EXPENTRY Base(HWND, ULONG msg, MPARAM mp1, MPARAM) {
    if (msg != WM_USER) return 0;  // WM_CREATE and the rest: nothing to refuse
    g_sink = g_sink + LONGFROMMP(mp1);
    return (MRESULT)1;
}
MRESULT EXPENTRY Sub1(HWND h, ULONG m, MPARAM a, MPARAM b) { return g_prev[0](h, m, a, b); }
MRESULT EXPENTRY Sub2(HWND h, ULONG m, MPARAM a, MPARAM b) { return g_prev[1](h, m, a, b); }
MRESULT EXPENTRY Sub3(HWND h, ULONG m, MPARAM a, MPARAM b) { return g_prev[2](h, m, a, b); }

struct Session {
    HAB hab;
    HMQ hmq;
    Session() {
        setenv("PM_BACKEND", "headless", 1);
        hab = WinInitialize(0);
        hmq = WinCreateMsgQueue(hab, 0);
    }
    ~Session() {
        WinDestroyMsgQueue(hmq);
        WinTerminate(hab);
    }
};

HWND MakeChain(HAB hab) {
    WinRegisterClass(hab, "BenchBase", Base, 0, 0);
    HWND h = WinCreateWindow(HWND_OBJECT, "BenchBase", "", 0, 0, 0, 0, 0, 0, HWND_TOP, 1, nullptr, nullptr);
    g_prev[2] = WinSubclassWindow(h, Sub3);
    g_prev[1] = WinSubclassWindow(h, Sub2);
    g_prev[0] = WinSubclassWindow(h, Sub1);
    if (!h || !g_prev[0]) abort();
    return h;
}

void SendChain(benchmark::State& state) {
    Session s;
    HWND h = MakeChain(s.hab);
    ULONG i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(WinSendMsg(h, WM_USER, MPFROMLONG(++i), 0));
}
BENCHMARK(SendChain);

void DirectChain(benchmark::State& state) {
    Session s;
    HWND h = MakeChain(s.hab);
    PFNWP volatile top = Sub1;  // called through a pointer, as a window procedure is
    ULONG i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(top(h, WM_USER, MPFROMLONG(++i), 0));
}
BENCHMARK(DirectChain);

MRESULT EXPENTRY PaintProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_PAINT) {
        RECTL rcl;
        HPS hps = WinBeginPaint(hwnd, NULLHANDLE, nullptr);
        WinQueryWindowRect(hwnd, &rcl);
        WinFillRect(hps, &rcl, LONG(WinQueryWindowULong(hwnd, 0)));
        WinDrawText(hps, -1, "Fenster", &rcl, CLR_BLACK, CLR_WHITE, DT_LEFT | DT_TOP);
        WinEndPaint(hps);
        return 0;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

void FullRepaint(benchmark::State& state) {
    Session s;
    WinRegisterClass(s.hab, "BenchPaint", PaintProc, 0, 4);
    HWND top =
        WinCreateWindow(HWND_DESKTOP, "BenchPaint", "", WS_VISIBLE, 0, 0, 1024, 768, 0, HWND_TOP, 1, nullptr, nullptr);
    WinSetWindowULong(top, 0, ULONG(CLR_PALEGRAY));
    for (int i = 0; i < 50; ++i) {
        // A grid of 10 x 5 children, 100 x 150 each.
        HWND c = WinCreateWindow(top, "BenchPaint", "", WS_VISIBLE, 2 + (i % 10) * 102, 2 + (i / 10) * 152, 100, 150,
                                 top, HWND_TOP, ULONG(100 + i), nullptr, nullptr);
        WinSetWindowULong(c, 0, ULONG(i % 2 ? CLR_WHITE : CLR_BLUE));
    }
    pm::test::RunUntilIdle(s.hab);
    for (auto _ : state) {
        WinInvalidateRect(top, nullptr, TRUE);
        pm::test::RunUntilIdle(s.hab);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(FullRepaint)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
