// The recovery copy's cost on the thread that edits the text, as the user
// feels it while typing in a big text: the whole write there (the text
// exported block by block, written and synced, the way the copy was written
// before), against a snapshot taken there and the same write done on
// another thread (the way it is written now). The size comes from
// MLE_BENCH_MB (default 10); the copies go to MLE_BENCH_DIR (default the
// working folder; a disk, not a memory file system, so that the sync costs
// what it costs).
//
//   MLE_BENCH_MB=1000 recovery_bench --benchmark_repetitions=5
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "mle_corpus.h"
#include "mle_text.h"

namespace {

constexpr size_t kBlock = 57344;
constexpr char kHead[] = "WEXA-WIEDERHERSTELLUNG 2\nname 0\n\nloaded -\ntext 00000000000000000000\n";

size_t Size() {
    const char* e = std::getenv("MLE_BENCH_MB");
    size_t mb = e ? std::strtoul(e, nullptr, 10) : 10;
    return (mb ? mb : 10) << 20;
}

std::string Folder() {
    const char* e = std::getenv("MLE_BENCH_DIR");
    return e && *e ? e : ".";
}

pm::mle::Text& TheText() {
    static std::unique_ptr<pm::mle::Text> t = [] {
        auto p = std::make_unique<pm::mle::Text>();
        std::string s = mlebench::Corpus(Size());
        for (size_t i = 0; i < s.size(); i += kBlock) p->Append(std::string_view(s).substr(i, kBlock));
        return p;
    }();
    return *t;
}

bool WriteAll(int fd, const char* p, size_t n) {
    while (n) {
        ssize_t k = write(fd, p, n);
        if (k <= 0) return false;
        p += k;
        n -= size_t(k);
    }
    return true;
}

// Writes a copy as the editor does: head, text in blocks, length, sync,
// rename over the last copy. `next` gives the text's next block.
template <class Next>
bool WriteCopy(Next&& next) {
    const std::string copy = Folder() + "/recovery_bench.wiederherstellung";
    const std::string temp = copy + ".neu";
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    std::vector<char> buf(kBlock);
    bool ok = WriteAll(fd, kHead, sizeof kHead - 1);
    size_t n;
    while (ok && (n = next(buf.data(), buf.size())) > 0) ok = WriteAll(fd, buf.data(), n);
    ok = ok && fdatasync(fd) == 0;
    ok = close(fd) == 0 && ok;
    return ok && rename(temp.c_str(), copy.c_str()) == 0;
}

// Before: everything on the editing thread.
void BM_CopyWrittenOnTheEditingThread(benchmark::State& st) {
    pm::mle::Text& t = TheText();
    for (auto _ : st) {
        uint64_t off = 0;
        bool ok = WriteCopy([&](char* p, size_t n) {
            size_t k = t.Read(off, p, n);
            off += k;
            return k;
        });
        if (!ok) st.SkipWithError("cannot write the copy");
    }
    st.SetBytesProcessed(int64_t(st.iterations() * t.Bytes()));
}
BENCHMARK(BM_CopyWrittenOnTheEditingThread)->Unit(benchmark::kMillisecond)->UseRealTime();

// Now: the editing thread takes the snapshot and later lets it go; the
// write runs on another thread meanwhile (its time is the counter
// "writer_ms", not the benchmark's time).
void BM_CopyFromASnapshot(benchmark::State& st) {
    pm::mle::Text& t = TheText();
    double writerMs = 0;
    for (auto _ : st) {
        auto a = std::chrono::steady_clock::now();
        std::unique_ptr<pm::mle::Snapshot> s = pm::mle::Snapshot::Take(t);
        auto b = std::chrono::steady_clock::now();
        bool ok = false;
        std::thread writer([&] { ok = WriteCopy([&](char* p, size_t n) { return s->Read(p, n); }); });
        writer.join();
        auto c = std::chrono::steady_clock::now();
        s.reset();
        auto d = std::chrono::steady_clock::now();
        if (!ok) st.SkipWithError("cannot write the copy");
        st.SetIterationTime(std::chrono::duration<double>((b - a) + (d - c)).count());
        writerMs += std::chrono::duration<double, std::milli>(c - b).count();
    }
    st.counters["writer_ms"] = benchmark::Counter(writerMs / double(st.iterations()));
}
// A few iterations: each one writes the whole copy, which the manual time leaves out.
BENCHMARK(BM_CopyFromASnapshot)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(4);

// A character typed and deleted again, without (0) and while (1) a copy
// is written: the first edit of a chunk then copies it, and here every
// edit meets a chunk not edited yet (until each was copied once).
void BM_TypingWhileACopyIsWritten(benchmark::State& st) {
    pm::mle::Text& t = TheText();
    std::unique_ptr<pm::mle::Snapshot> s;
    if (st.range(0)) s = pm::mle::Snapshot::Take(t);
    uint64_t at = 1000;
    const uint64_t step = 4099;
    for (auto _ : st) {
        t.Insert(at, "x");
        t.Erase(at, 1);
        at += step;
        if (at >= t.Bytes()) at = 1000;
    }
    if (s) s->EndRead();
}
BENCHMARK(BM_TypingWhileACopyIsWritten)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
