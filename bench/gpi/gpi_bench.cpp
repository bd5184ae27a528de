// Drawing speed of the graphics: a full repaint of a 1024x768 window with
// 50 child windows (each filled, bordered and given a line of text through
// its own presentation space, as the window core sets them up), and text
// drawing throughput.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "gpi.h"
#include "look.h"
#include "surface.h"

namespace {

// Measures how fast the graphics draw into an in-memory surface, with no window created and no
// message queue. Each benchmark sizes a surface, opens a presentation space on it, draws or
// measures text through that handle and destroys the space while the surface still exists. The
// repaint benchmark opens its spaces inside the timed loop, so their setup counts as part of a
// frame. The others open one space and select the font beforehand, which leaves only the drawing
// or measuring calls in the time.
constexpr int kCx = 1024, kCy = 768;

struct Child {
    POINTL origin;
    int cx, cy;
    std::string text;
};

std::vector<Child> Layout() {
    // 10 columns by 5 rows of children with a gap between them.
    std::vector<Child> v;
    // Integer division gives cells of 102 by 153, so a child is 98 by 149 with 4 pixels to its
    // neighbour. The last column ends at 9 * 102 + 2 + 98 = 1018 and the last row at 4 * 153 + 2 +
    // 149 = 763, both inside the surface.
    const int cw = kCx / 10, ch = kCy / 5;
    for (int row = 0; row < 5; ++row)
        for (int col = 0; col < 10; ++col)
            v.push_back(Child{POINTL{col * cw + 2, row * ch + 2}, cw - 4, ch - 4,
                              "Zeile " + std::to_string(row * 10 + col) + " Ge\x84ndert"});
    return v;
}

void BM_FullRepaint50Children(benchmark::State& state) {
    pm::Surface surf;
    surf.Resize(kCx, kCy);
    const std::vector<Child> kids = Layout();
    for (auto _ : state) {
        HPS hps = pm::gpi::CreatePS(0, &surf, POINTL{0, 0}, {RECTL{0, 0, kCx, kCy}});
        RECTL all{0, 0, kCx, kCy};
        WinFillRect(hps, &all, CLR_PALEGRAY);
        pm::gpi::DestroyPS(hps);
        for (const Child& c : kids) {
            // The clip is in surface coordinates, while the drawing below starts at 0,0 because
            // the space carries the child's origin. Row 1, column 2 has its origin at 206,155 and
            // the clip 206,155 to 304,304.
            RECTL clip{c.origin.x, c.origin.y, c.origin.x + c.cx, c.origin.y + c.cy};
            HPS h = pm::gpi::CreatePS(0, &surf, c.origin, {clip});
            pm::gpi::SelectFontByName(h, "8.Helv");
            RECTL r{0, 0, c.cx, c.cy};
            WinFillRect(h, &r, CLR_WHITE);
            WinDrawBorder(h, &r, 2, 2, CLR_DARKGRAY, CLR_WHITE, DB_RAISED);
            WinDrawText(h, -1, c.text.c_str(), &r, CLR_NEUTRAL, CLR_WHITE, DT_LEFT | DT_VCENTER);
            pm::gpi::DestroyPS(h);
        }
        benchmark::DoNotOptimize(surf.px.data());
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FullRepaint50Children)->Unit(benchmark::kMillisecond);

void BM_LookRoutinesPanel(benchmark::State& state) {
    // A dialog's worth of controls: 20 push buttons, 20 check boxes, a title.
    pm::Surface surf;
    surf.Resize(kCx, kCy);
    HPS hps = pm::gpi::CreatePS(0, &surf, POINTL{0, 0}, {RECTL{0, 0, kCx, kCy}});
    pm::gpi::SelectFontByName(hps, "8.Helv");
    for (auto _ : state) {
        pm::look::TitleBar(hps, RECTL{0, kCy - 20, kCx, kCy}, "Text suchen und ersetzen", pm::look::kActive);
        for (int i = 0; i < 20; ++i) {
            // Rows are 30 apart and buttons 24 high; the last one spans 580 to 604, well clear of
            // the title bar that starts at 748.
            pm::look::PushButton(hps, RECTL{10, 10 + i * 30, 110, 34 + i * 30}, "~Abbruch",
                                 i == 0 ? pm::look::kDefault : 0);
            pm::look::CheckBox(hps, RECTL{130, 10 + i * 30, 143, 23 + i * 30}, i % 2 ? pm::look::kChecked : 0);
        }
        benchmark::DoNotOptimize(surf.px.data());
    }
    pm::gpi::DestroyPS(hps);
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LookRoutinesPanel)->Unit(benchmark::kMicrosecond);

void BM_TextThroughput(benchmark::State& state) {
    // A full screen of editor text: lines of 100 characters in the given
    // font, one below the other.
    pm::Surface surf;
    surf.Resize(kCx, kCy);
    HPS hps = pm::gpi::CreatePS(0, &surf, POINTL{0, 0}, {RECTL{0, 0, kCx, kCy}});
    const char* font = state.range(0) ? "10.System Monospaced" : "8.Helv";
    pm::gpi::SelectFontByName(hps, font);
    const std::string line =
        "Abschlu\xE1 der Arbeiten: die Datei wurde ge\x84ndert und muss gespeichert werden, bevor sie schlie\xE1t.";
    // Read after the font is selected, since the height depends on it and is the step of the loop
    // below.
    const int lh = pm::gpi::Metrics(hps).height;
    int64_t chars = 0;
    for (auto _ : state) {
        // Only whole lines are drawn: a height of 16 would give 48 lines, from y 752 down to 0.
        for (int y = kCy - lh; y >= 0; y -= lh) {
            POINTL at{0, y};
            GpiCharStringAt(hps, &at, LONG(line.size()), line.c_str());
            chars += int64_t(line.size());
        }
        benchmark::DoNotOptimize(surf.px.data());
    }
    pm::gpi::DestroyPS(hps);
    state.SetLabel(font);
    state.counters["chars/s"] = benchmark::Counter(double(chars), benchmark::Counter::kIsRate);
    state.counters["screens/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TextThroughput)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_TextWidth(benchmark::State& state) {
    pm::Surface surf;
    // A tiny surface is enough, as the loop measures text and draws none.
    surf.Resize(16, 16);
    HPS hps = pm::gpi::CreatePS(0, &surf, POINTL{0, 0}, {RECTL{0, 0, 16, 16}});
    pm::gpi::SelectFontByName(hps, "8.Helv");
    const std::string line(200, 'x');
    for (auto _ : state) benchmark::DoNotOptimize(pm::gpi::TextWidth(hps, line.data(), int(line.size())));
    pm::gpi::DestroyPS(hps);
    state.SetItemsProcessed(state.iterations() * int64_t(line.size()));
}
BENCHMARK(BM_TextWidth);

}  // namespace

BENCHMARK_MAIN();
