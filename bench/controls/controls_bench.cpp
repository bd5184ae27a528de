// Benchmarks of the standard controls.
//   ListBoxFill/N: N names inserted into a list box, at the end or sorted,
//   then painted once; items per second = names per second.
//   EntryFieldTyping: a 32-character text typed into an entry field and
//   taken away again, character by character, with a paint after each key.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "pm/pm.h"
#include "testing.h"

namespace {

struct Session {
    HAB hab;
    HMQ hmq;
    HWND hwndOwner;
    Session() {
        setenv("PM_BACKEND", "headless", 1);
        hab = WinInitialize(0);
        hmq = WinCreateMsgQueue(hab, 0);
        WinRegisterClass(hab, "BenchOwner", WinDefWindowProc, 0, 0);
        hwndOwner = WinCreateWindow(HWND_DESKTOP, "BenchOwner", "", WS_VISIBLE, 0, 0, 800, 600, NULLHANDLE, HWND_TOP,
                                    1, nullptr, nullptr);
    }
    ~Session() {
        WinDestroyWindow(hwndOwner);
        WinDestroyMsgQueue(hmq);
        WinTerminate(hab);
    }
};

Session& S() {
    static Session s;
    return s;
}

// Names in no particular order, as a folder listing gives them.
std::vector<std::string> Names(int n) {
    std::vector<std::string> v;
    unsigned x = 12345;
    for (int i = 0; i < n; i++) {
        x = x * 1103515245u + 12345u;
        v.push_back("Datei" + std::to_string(x % 100000) + ".txt");
    }
    return v;
}

void ListBoxFill(benchmark::State& state, SHORT where) {
    Session& s = S();
    std::vector<std::string> names = Names(int(state.range(0)));
    for (auto _ : state) {
        HWND h = WinCreateWindow(s.hwndOwner, WC_LISTBOX, "", WS_VISIBLE, 10, 10, 300, 400, s.hwndOwner, HWND_TOP, 7,
                                 nullptr, nullptr);
        for (const std::string& n : names) WinSendMsg(h, LM_INSERTITEM, MPFROMSHORT(where), MPFROMP(n.c_str()));
        pm::test::RunUntilIdle(s.hab);
        WinDestroyWindow(h);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ListBoxFillEnd(benchmark::State& state) { ListBoxFill(state, LIT_END); }
void BM_ListBoxFillSorted(benchmark::State& state) { ListBoxFill(state, LIT_SORTASCENDING); }
BENCHMARK(BM_ListBoxFillEnd)->Arg(100)->Arg(5000);
BENCHMARK(BM_ListBoxFillSorted)->Arg(100)->Arg(5000);

void BM_EntryFieldTyping(benchmark::State& state) {
    Session& s = S();
    HWND h = WinCreateWindow(s.hwndOwner, WC_ENTRYFIELD, "", WS_VISIBLE | ES_MARGIN | ES_AUTOSCROLL, 10, 450, 120, 20,
                             s.hwndOwner, HWND_TOP, 8, nullptr, nullptr);
    WinSetFocus(HWND_DESKTOP, h);
    for (auto _ : state) {
        for (int i = 0; i < 32; i++) {
            WinSendMsg(h, WM_CHAR, MPFROMSH2CH(KC_CHAR, 1, 0), MPFROM2SHORT('a' + i % 26, 0));
            pm::test::RunUntilIdle(s.hab);
        }
        for (int i = 0; i < 32; i++) {
            WinSendMsg(h, WM_CHAR, MPFROMSH2CH(KC_VIRTUALKEY, 1, 0), MPFROM2SHORT(0, VK_BACKSPACE));
            pm::test::RunUntilIdle(s.hab);
        }
    }
    state.SetItemsProcessed(state.iterations() * 64);
    WinDestroyWindow(h);
}
BENCHMARK(BM_EntryFieldTyping);

}  // namespace

BENCHMARK_MAIN();
