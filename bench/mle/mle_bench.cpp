// Google Benchmark programs for the editing control's text engine. The text
// size comes from MLE_BENCH_MB (default 10: the fast mode); the gigabyte
// figures come from compare.sh.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <random>

#include "mle_corpus.h"
#include "mle_text.h"

namespace {

// Times the text engine on a generated corpus: import, counting, export, single edits, position
// lookups, search and replace-all. The corpus is built once, on first use, and shared by the
// benchmarks, which must not change it. Those that need a loaded text get their own from
// Imported() before timing starts, or with the timer paused, so that loading stays out of their
// figures. Random positions come from fixed seeds, so runs on the same corpus ask for the same
// sequence.
constexpr size_t kBlock = 57344;

size_t Size() {
    const char* e = std::getenv("MLE_BENCH_MB");
    size_t mb = e ? std::strtoul(e, nullptr, 10) : 10;
    // A value of 0, or one that does not start with a number, parses as 0 and falls back to 10, so
    // the corpus is not empty by default; 10 << 20 is 10485760 bytes.
    return (mb ? mb : 10) << 20;
}

const std::string& Corpus() {
    static std::string s = mlebench::Corpus(Size());
    return s;
}

std::unique_ptr<pm::mle::Text> Imported() {
    auto t = std::make_unique<pm::mle::Text>();
    const std::string& s = Corpus();
    // substr shortens the last block to what is left: 10 MB makes 182 full blocks and one of 49152
    // bytes.
    for (size_t i = 0; i < s.size(); i += kBlock) t->Append(std::string_view(s).substr(i, kBlock));
    return t;
}

void BM_Import(benchmark::State& st) {
    const std::string& s = Corpus();
    for (auto _ : st) {
        // A new text for each round, so its construction and destruction are timed along with the
        // appends.
        pm::mle::Text t;
        for (size_t i = 0; i < s.size(); i += kBlock) t.Append(std::string_view(s).substr(i, kBlock));
        benchmark::DoNotOptimize(t.Lines());
    }
    st.SetBytesProcessed(int64_t(st.iterations() * s.size()));
}
BENCHMARK(BM_Import)->Unit(benchmark::kMillisecond);

// Counting characters and lines of a text piece by piece, as an import
// does for every chunk.
void BM_Count(benchmark::State& st) {
    const std::string& s = Corpus();
    const size_t piece = size_t(st.range(0));
    for (auto _ : st) {
        uint64_t lines = 0;
        for (size_t i = 0; i + piece <= s.size(); i += piece) lines += pm::mle::CountRange(s, i, i + piece).breaks;
        benchmark::DoNotOptimize(lines);
    }
    st.SetBytesProcessed(int64_t(st.iterations() * s.size()));
}
// Pieces of a chunk's size and of a block's.
BENCHMARK(BM_Count)->Arg(1960)->Arg(57344)->Unit(benchmark::kMillisecond);

void BM_Export(benchmark::State& st) {
    auto t = Imported();
    std::string buf(kBlock, '\0');
    for (auto _ : st) {
        uint64_t off = 0;
        size_t n;
        while ((n = t->Read(off, buf.data(), kBlock)) > 0) off += n;
        benchmark::DoNotOptimize(off);
    }
    st.SetBytesProcessed(int64_t(st.iterations() * t->Bytes()));
}
BENCHMARK(BM_Export)->Unit(benchmark::kMillisecond);

void BM_InsertDeleteOneChar(benchmark::State& st) {
    auto t = Imported();
    std::mt19937_64 rng(1);
    for (auto _ : st) {
        uint64_t c = rng() % t->Chars();
        // Insert and Erase take byte offsets, and the corpus holds two-byte letters, so a
        // character index cannot be used directly. The lookup is part of the measured time.
        uint64_t b = t->ByteOfChar(c);
        t->Insert(b, "x");
        // Takes out the same byte again, so the text keeps its size however many rounds are run.
        t->Erase(b, 1);
    }
}
BENCHMARK(BM_InsertDeleteOneChar);

void BM_LineOfChar(benchmark::State& st) {
    auto t = Imported();
    std::mt19937_64 rng(2);
    for (auto _ : st) benchmark::DoNotOptimize(t->LineOfChar(rng() % t->Chars()));
}
BENCHMARK(BM_LineOfChar);

void BM_CharOfLine(benchmark::State& st) {
    auto t = Imported();
    std::mt19937_64 rng(3);
    for (auto _ : st) benchmark::DoNotOptimize(t->CharOfLine(rng() % t->Lines()));
}
BENCHMARK(BM_CharOfLine);

// The status line's poll: cursor line, the line's start, the line count.
void BM_StatusPoll(benchmark::State& st) {
    auto t = Imported();
    uint64_t pos = t->Chars() / 2;
    for (auto _ : st) {
        uint64_t line = t->LineOfChar(pos);
        benchmark::DoNotOptimize(pos - t->CharOfLine(line));
        benchmark::DoNotOptimize(t->Lines());
    }
}
BENCHMARK(BM_StatusPoll);

void BM_SearchWord(benchmark::State& st) {
    auto t = Imported();
    bool cs = st.range(0) != 0;
    for (auto _ : st) {
        // Built inside the loop, so preparing the pattern counts towards the search time.
        pm::mle::Searcher s(*t, cs ? "Zorquel" : "zorquel", cs);
        pm::mle::Searcher::Cursor c(s, 0, t->Bytes());
        pm::mle::Match m;
        size_t n = 0;
        while (c.Next(&m)) ++n;
        benchmark::DoNotOptimize(n);
    }
    st.SetBytesProcessed(int64_t(st.iterations() * t->Bytes()));
}
BENCHMARK(BM_SearchWord)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_ReplaceAll(benchmark::State& st) {
    const char* pat = st.range(0) ? "Zorquel" : "e";
    const char* repl = st.range(0) ? "Wexapad" : "E";
    for (auto _ : st) {
        st.PauseTiming();
        // Replacing alters the text, so each round needs a freshly loaded one; otherwise later
        // rounds would find no "Zorquel" left. Loading and freeing happen with the timer paused,
        // while filling the undo record is timed.
        auto t = Imported();
        st.ResumeTiming();
        pm::mle::Searcher s(*t, pat, false);
        pm::mle::BatchUndo u;
        bool ok;
        benchmark::DoNotOptimize(pm::mle::ReplaceAll(*t, s, 0, t->Bytes(), repl, &u, &ok));
        st.PauseTiming();
        t.reset();
        st.ResumeTiming();
    }
    st.SetBytesProcessed(int64_t(st.iterations() * Corpus().size()));
}
BENCHMARK(BM_ReplaceAll)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
