// The editing control's text engine against a plain byte string: the input
// is a program of imports in blocks, inserts, deletes, undos, searches and
// replace-alls (some of them with the engine's allocations failing part
// way, each step counting with vectors of a width it picks), and after
// every step the engine's bytes, counts, positions and tree must agree
// with the string and its naive decomposition.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "mle_pool.h"
#include "mle_ref_find.h"
#include "mle_text.h"

using pm::mle::Text;

namespace {

// Largest text a run builds: big enough for a tree of several levels of
// chunks, small enough for many runs a second.
constexpr size_t kMaxText = 160 * 1024;
constexpr int kMaxSteps = 48;

[[noreturn]] void Mismatch(const char* what, uint64_t got, uint64_t want, uint64_t at) {
    fprintf(stderr, "text engine disagrees with the model: %s at %llu: %llu, want %llu\n", what, (unsigned long long)at,
            (unsigned long long)got, (unsigned long long)want);
    abort();
}

void Expect(bool ok, const char* what) {
    if (!ok) {
        fprintf(stderr, "text engine disagrees with the model: %s\n", what);
        abort();
    }
}

// Every query the control makes, at the characters around the last edit,
// at both ends and at positions spread over the text (each query scans
// within a chunk, so all positions would make a run far too slow).
void Compare(const Text& t, const std::string& m, const mletest::Ref& r, size_t focus) {
    std::string why = t.Check();
    if (!why.empty()) {
        fprintf(stderr, "text engine's structure is broken: %s\n", why.c_str());
        abort();
    }
    if (t.Bytes() != m.size()) Mismatch("bytes", t.Bytes(), m.size(), 0);
    if (t.Chars() != r.chars()) Mismatch("characters", t.Chars(), r.chars(), 0);
    if (t.Lines() != r.lines.size()) Mismatch("lines", t.Lines(), r.lines.size(), 0);
    Expect(t.IsUtf8() == (r.bad == 0), "UTF-8 or not");
    Expect(t.Substr(0, t.Bytes()) == m, "the bytes");
    std::vector<size_t> at = {0, r.chars()};
    for (size_t d = 0; d < 3; ++d)
        if (focus + d >= 1) at.push_back(std::min(r.chars(), focus + d - 1));
    size_t nearEdit = at.size();
    for (size_t k = 1; k < 6; ++k) at.push_back(r.chars() * k / 6);
    for (size_t i = 0; i < at.size(); ++i) {
        size_t c = at[i];
        if (t.ByteOfChar(c) != r.ByteOfChar(c)) Mismatch("ByteOfChar", t.ByteOfChar(c), r.ByteOfChar(c), c);
        if (t.LineOfChar(c) != r.LineOfChar(c)) Mismatch("LineOfChar", t.LineOfChar(c), r.LineOfChar(c), c);
        size_t b = r.ByteOfChar(c);
        if (c < r.chars() && t.NextCharByte(b) != r.starts[c + 1])
            Mismatch("NextCharByte", t.NextCharByte(b), r.starts[c + 1], b);
        if (c > 0 && t.PrevCharByte(b) != r.starts[c - 1])
            Mismatch("PrevCharByte", t.PrevCharByte(b), r.starts[c - 1], b);
        // Bytes inside and just past the character, too.
        for (size_t x = b; x <= std::min(m.size(), b + (i < nearEdit ? 4 : 0)); ++x)
            if (t.CharOfByte(x) != r.CharOfByte(x)) Mismatch("CharOfByte", t.CharOfByte(x), r.CharOfByte(x), x);
        size_t l = r.LineOfChar(c);
        if (t.CharOfLine(l) != r.lines[l]) Mismatch("CharOfLine", t.CharOfLine(l), r.lines[l], l);
    }
}

// FUZZ_TRACE=1 in the environment lists the steps of an input on stderr.
const bool g_trace = getenv("FUZZ_TRACE") != nullptr;

enum Op { kImport, kInsert, kDelete, kUndo, kSeal, kFind, kReplaceAll, kOps };

}  // namespace

namespace {

// Runs the input's program on a text of its own.
void RunProgram(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    Text t;
    pm::mle::UndoLog log;
    std::string m;
    std::vector<std::string> snapshots;  // the model before each undo step
    mletest::Ref r(m);
    for (int step = 0; step < kMaxSteps && in.remaining_bytes() > 0; ++step) {
        int op = in.ConsumeIntegralInRange<int>(0, kOps - 1);
        // Now and then the engine's allocations fail part way: the edit is
        // then refused and the text stays as it was. The byte's high bits
        // (which the choice never read) pick the width of vectors the
        // counting may use in this step, so that the chunks counted one
        // way are checked and queried another.
        const uint8_t sel = in.ConsumeIntegral<uint8_t>();
        long failAfter = -1;
        if (sel % 16 == 0) failAfter = in.ConsumeIntegralInRange<long>(0, 8);
        const int bits = pm::mle::LimitCountingWidth(sel >> 4 >= 13 ? 128 : sel >> 4 >= 10 ? 256 : 512);
        std::string before = m;
        size_t stepsBefore = log.Steps();
        bool recorded = false;
        size_t focus = 0;  // character position of the edit
        switch (op) {
            case kImport: {
                // A block of the file, perhaps repeated, appended as a load
                // does; a load starts a new undo history.
                std::string block = in.ConsumeRandomLengthString(512);
                int times = in.ConsumeIntegralInRange<int>(1, 64);
                std::string all;
                for (int k = 0; k < times && m.size() + all.size() + block.size() <= kMaxText; ++k) all += block;
                pm::mle::FailAllocationsAfter(failAfter);
                bool ok = t.Append(all);
                pm::mle::FailAllocationsAfter(-1);
                focus = r.chars();
                if (ok) {
                    m += all;
                } else {
                    // What fitted stays, cut where a character starts.
                    Expect(failAfter >= 0, "an import failed with memory to spare");
                    if (g_trace)
                        fprintf(stderr, "import of %zu bytes to %zu failed: %llu bytes now\n", all.size(), m.size(),
                                (unsigned long long)t.Bytes());
                    Expect(t.Bytes() >= m.size() && t.Bytes() <= m.size() + all.size(), "the part of a failed import");
                    size_t kept = size_t(t.Bytes() - m.size());
                    m += all.substr(0, kept);
                    Expect(mletest::Ref(m).IsStart(m.size()), "a failed import cut in a character");
                }
                log.Reset();
                snapshots.clear();
                break;
            }
            case kInsert: {
                size_t c = in.ConsumeIntegralInRange<size_t>(0, r.chars());
                std::string ins = in.ConsumeRandomLengthString(64);
                if (m.size() + ins.size() > kMaxText) break;
                size_t b = r.ByteOfChar(c);
                focus = c;
                pm::mle::FailAllocationsAfter(failAfter);
                bool ok = t.Insert(b, ins);
                pm::mle::FailAllocationsAfter(-1);
                if (!ok) {
                    Expect(failAfter >= 0, "an insert failed with memory to spare");
                    break;
                }
                m.insert(b, ins);
                log.Record(ins.size() == 1 ? pm::mle::UndoLog::kTyping : pm::mle::UndoLog::kOther, b, "", ins, c, c);
                recorded = true;
                break;
            }
            case kDelete: {
                if (r.chars() == 0) break;
                size_t c = in.ConsumeIntegralInRange<size_t>(0, r.chars() - 1);
                size_t e = std::min(r.chars(), c + in.ConsumeIntegralInRange<size_t>(1, 5000));
                size_t b = r.ByteOfChar(c), be = r.ByteOfChar(e);
                focus = c;
                std::string removed = m.substr(b, be - b);
                t.Erase(b, be - b);
                m.erase(b, be - b);
                log.Record(pm::mle::UndoLog::kDeleting, b, removed, "", c, c);
                recorded = true;
                break;
            }
            case kUndo: {
                Expect(log.CanUndo() == !snapshots.empty(), "whether there is a step to undo");
                if (!log.CanUndo()) break;
                pm::mle::SetInPlaceLimit(in.ConsumeBool() ? 0 : size_t(1) << 20);
                uint64_t a, cur;
                bool partly = false;
                pm::mle::FailAllocationsAfter(failAfter);
                bool ok = log.Undo(t, &a, &cur, &partly);
                pm::mle::FailAllocationsAfter(-1);
                if (!ok) {
                    // The text as it was, or a replace-all taken back in
                    // part; the step is still there, and taking it back
                    // later must give the text before it.
                    Expect(failAfter >= 0, "an undo failed with memory to spare");
                    Expect(log.CanUndo(), "a failed undo kept its step");
                    if (partly) m = t.Substr(0, t.Bytes());
                    break;
                }
                focus = size_t(cur);
                m = snapshots.back();
                snapshots.pop_back();
                break;
            }
            case kSeal: log.Seal(); break;
            case kFind: {
                std::string pat = in.ConsumeRandomLengthString(8);
                bool cs = in.ConsumeBool();
                pm::mle::Searcher s(t, pat, cs);
                auto want = mletest::RefFind(m, pat, cs);
                auto got = s.FindAll(0, t.Bytes());
                if (got.size() != want.size()) Mismatch("number of matches", got.size(), want.size(), 0);
                for (size_t i = 0; i < got.size(); ++i) {
                    if (got[i].off != want[i].first) Mismatch("match offset", got[i].off, want[i].first, i);
                    if (got[i].len != want[i].second) Mismatch("match length", got[i].len, want[i].second, i);
                }
                break;
            }
            case kReplaceAll: {
                std::string pat = in.ConsumeRandomLengthString(8);
                std::string repl = in.ConsumeRandomLengthString(8);
                bool cs = in.ConsumeBool();
                focus = in.ConsumeIntegralInRange<size_t>(0, r.chars());
                size_t from = r.ByteOfChar(focus);
                // The reference runs on the tail alone, which starts where a
                // character starts: the same matches as in the whole text.
                auto want = mletest::RefFind(m.substr(from), pat, cs);
                size_t grown = m.size();
                for (const auto& w : want) grown = grown - w.second + repl.size();
                if (grown > kMaxText) break;
                pm::mle::SetInPlaceLimit(in.ConsumeBool() ? 0 : size_t(1) << 20);
                pm::mle::Searcher s(t, pat, cs);
                pm::mle::BatchUndo u;
                bool ok = false;
                pm::mle::FailAllocationsAfter(failAfter);
                uint64_t n = pm::mle::ReplaceAll(t, s, from, t.Bytes(), repl, &u, &ok);
                pm::mle::FailAllocationsAfter(-1);
                if (g_trace)
                    fprintf(stderr, "replace-all of %zu bytes by %zu from %zu, %s, %s: %llu, %s\n", pat.size(),
                            repl.size(), from, cs ? "case sensitive" : "ignoring case",
                            pm::mle::InPlaceLimit() ? "in place" : "rebuilding", (unsigned long long)n,
                            ok ? "done" : "out of memory");
                // Out of memory, it stops between two replacements and
                // counts the ones it made; their undo is in u.
                if (!ok) Expect(failAfter >= 0, "a replace-all failed with memory to spare");
                if (ok ? n != want.size() : n > want.size()) Mismatch("replacements", n, want.size(), 0);
                for (size_t i = size_t(n); i-- > 0;) m.replace(from + want[i].first, want[i].second, repl);
                if (ok || n > 0) {
                    log.RecordBatch(std::move(u), 0, 0);
                    recorded = true;
                }
                break;
            }
        }
        if (recorded && log.Steps() > stepsBefore) snapshots.push_back(before);
        if (g_trace)
            fprintf(stderr, "step %d: op %d%s, %zu bytes, %zu undo steps (counting in %d bits)\n", step, op,
                    failAfter >= 0 ? " (allocations failing)" : "", m.size(), log.Steps(), bits);
        r = mletest::Ref(m);
        Compare(t, m, r, focus);
    }
    pm::mle::SetInPlaceLimit(size_t(1) << 20);
    pm::mle::LimitCountingWidth(512);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RunProgram(data, size);
    // The chunks come from a pool of their own, out of the leak checker's
    // sight: with the text and its undo steps gone, every one is back.
    size_t live = pm::mle::QueryChunkPool().live;
    if (live != 0) {
        fprintf(stderr, "text engine lost chunks: %zu still out after the text went\n", live);
        abort();
    }
    return 0;
}
