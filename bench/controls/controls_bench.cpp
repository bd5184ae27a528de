// Benchmarks of the standard controls.
//   ListBoxFill/N: N names inserted into a list box, at the end or sorted,
//   then painted once; items per second = names per second.
//   EntryFieldTyping: a 32-character text typed into an entry field and
//   taken away again, character by character, with a paint after each key.
//   MlePageDown/N/W: PageDown with a paint in an editing control holding a
//   line of N bytes of words, word wrap on (W 1) or off (W 0).
//   MleTypeAtEndOfWrappedLine/N: a character typed at the end of a wrapped
//   line of N bytes, with a paint.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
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
        hwndOwner = WinCreateWindow(HWND_DESKTOP, "BenchOwner", "", WS_VISIBLE, 0, 0, 800, 600, NULLHANDLE, HWND_TOP, 1,
                                    nullptr, nullptr);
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

// An editing control holding one line of `bytes` bytes of words and a short
// line after it, loaded as the editor loads a file.
HWND LongLineMle(Session& s, size_t bytes, bool wrap) {
    HWND h = WinCreateWindow(s.hwndOwner, WC_MLE, "", WS_VISIBLE | MLS_BORDER | MLS_VSCROLL | (wrap ? MLS_WORDWRAP : 0),
                             10, 10, 600, 400, s.hwndOwner, HWND_TOP, 9, nullptr, nullptr);
    std::string text;
    text.reserve(bytes + 16);
    for (int i = 0; text.size() < bytes; ++i) text += (i % 5 ? "Wort " : "Zeichen ");
    text += "\r\nEnde";
    std::vector<char> buf(61440);
    WinSendMsg(h, MLM_SETIMPORTEXPORT, MPFROMP(buf.data()), MPFROMLONG(61440));
    IPT ipt = -1;
    for (size_t i = 0; i < text.size(); i += 57344) {
        size_t n = std::min<size_t>(57344, text.size() - i);
        std::memcpy(buf.data(), text.data() + i, n);
        WinSendMsg(h, MLM_IMPORT, MPFROMP(&ipt), MPFROMLONG(n));
    }
    WinSendMsg(h, MLM_SETIMPORTEXPORT, 0, 0);
    WinSetFocus(HWND_DESKTOP, h);
    return h;
}

void Key(HWND h, USHORT vk) { WinSendMsg(h, WM_CHAR, MPFROMSH2CH(KC_VIRTUALKEY, 1, 0), MPFROM2SHORT(0, vk)); }

void BM_MlePageDown(benchmark::State& state) {
    Session& s = S();
    HWND h = LongLineMle(s, size_t(state.range(0)), state.range(1) != 0);
    // From a point well into the line, so that a page means rows of it.
    WinSendMsg(h, MLM_SETSEL, MPFROMLONG(LONG(state.range(0) / 2)), MPFROMLONG(LONG(state.range(0) / 2)));
    pm::test::RunUntilIdle(s.hab);
    int n = 0;
    for (auto _ : state) {
        Key(h, ++n % 40 < 20 ? VK_PAGEDOWN : VK_PAGEUP);
        pm::test::RunUntilIdle(s.hab);
    }
    WinDestroyWindow(h);
}
BENCHMARK(BM_MlePageDown)
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Args({10000000, 0})
    ->Args({10000000, 1})
    ->Unit(benchmark::kMicrosecond);

void BM_MleTypeAtEndOfWrappedLine(benchmark::State& state) {
    Session& s = S();
    HWND h = LongLineMle(s, size_t(state.range(0)), true);
    LONG end = LONG(LONGFROMMR(WinSendMsg(h, MLM_QUERYTEXTLENGTH, 0, 0))) - 6;
    WinSendMsg(h, MLM_SETSEL, MPFROMLONG(end), MPFROMLONG(end));
    pm::test::RunUntilIdle(s.hab);
    for (auto _ : state) {
        WinSendMsg(h, WM_CHAR, MPFROMSH2CH(KC_CHAR, 1, 0), MPFROM2SHORT('a', 0));
        pm::test::RunUntilIdle(s.hab);
    }
    WinDestroyWindow(h);
}
BENCHMARK(BM_MleTypeAtEndOfWrappedLine)->Arg(100000)->Arg(10000000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
