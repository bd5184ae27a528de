// Randomized test of the text engine against a plain byte string: thousands
// of random inserts, deletes, undos, searches and replace-alls, with every
// query compared after each step.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "mle_ref_find.h"
#include "mle_text.h"

using pm::mle::Text;

namespace {

// Pieces the random texts are made of: line ends of every form, UTF-8
// sequences, their bytes alone, code page 850 bytes, NUL.
const char* const kPieces[] = {"a",        "B",        "x",    " ",
                               "\xC3\xA4", "\xC3\x84", "\r",   "\n",
                               "\r\n",     "\xC3",     "\xA4", "\xE2\x82\xAC",
                               "\xE2\x82", "\x84",     "\x8E", std::string("\0", 1).c_str(),
                               "\xC3\xA9", "\xC3\x89", "Wort"};

// Only whole characters: texts of these are valid UTF-8 throughout, which
// the engine counts by faster rules than texts with stray bytes.
const char* const kValidPieces[] = {"a",        "B",
                                    "x",        " ",
                                    "\xC3\xA4", "\xC3\x84",
                                    "\r",       "\n",
                                    "\r\n",     "\xE2\x82\xAC",
                                    "\xC3\xA9", "\xC3\x89",
                                    "Wort",     "\xF0\x9F\x98\x80"};
// Read by RandomText alone. The valid UTF-8 test sets it for its runs and clears it before it
// ends, so a test that runs later draws from kPieces again.
bool g_validOnly = false;

// The argument counts pieces, not characters. Neighbouring pieces can join: C3 followed by A4
// becomes one character, and so does CR followed by LF.
std::string RandomText(std::mt19937& rng, int pieces) {
    std::string s;
    if (g_validOnly) {
        std::uniform_int_distribution<int> pick(0, int(std::size(kValidPieces)) - 1);
        for (int i = 0; i < pieces; ++i) s += kValidPieces[pick(rng)];
        return s;
    }
    std::uniform_int_distribution<int> pick(0, int(std::size(kPieces)) - 1);
    for (int i = 0; i < pieces; ++i) {
        int k = pick(rng);
        // Entry 15 is the NUL piece. Appended as a C string it would add nothing, so the byte is
        // appended as a char; the index must follow the table if entries move.
        if (k == 15)
            s += '\0';
        else
            s += kPieces[k];
    }
    return s;
}

std::string All(const Text& t) { return t.Substr(0, t.Bytes()); }

// Builds a fresh Ref from the model and holds the text's counts and position queries against it. A
// failed ASSERT leaves only this function, so the caller has to look for a fatal failure itself.
void Compare(const Text& t, const std::string& m, std::mt19937& rng, int step) {
    SCOPED_TRACE(step);
    ASSERT_EQ(t.Check(), "");
    mletest::Ref r(m);
    ASSERT_EQ(t.Bytes(), m.size());
    ASSERT_EQ(t.Chars(), r.chars());
    ASSERT_EQ(t.Lines(), r.lines.size());
    // Ref counts as bad each byte from 0x80 up that forms a character by itself, so a single stray
    // byte must make IsUtf8 false.
    ASSERT_EQ(t.IsUtf8(), r.bad == 0);
    // Both ends are included, so the position after the last character and the offset after the
    // last byte are queried too. Ref holds at least one line even for an empty text, which keeps
    // the upper bound for lines from wrapping.
    std::uniform_int_distribution<size_t> anyChar(0, r.chars());
    std::uniform_int_distribution<size_t> anyByte(0, m.size());
    std::uniform_int_distribution<size_t> anyLine(0, r.lines.size() - 1);
    for (int q = 0; q < 8; ++q) {
        size_t c = anyChar(rng);
        ASSERT_EQ(t.ByteOfChar(c), r.ByteOfChar(c)) << "char " << c;
        ASSERT_EQ(t.LineOfChar(c), r.LineOfChar(c)) << "char " << c;
        size_t b = anyByte(rng);
        // The offset may fall inside a character. For 61 C3 A4 and b = 2 the reference gives 2, as
        // the characters at 0 and 1 both start before it.
        ASSERT_EQ(t.CharOfByte(b), r.CharOfByte(b)) << "byte " << b;
        size_t l = anyLine(rng);
        ASSERT_EQ(t.CharOfLine(l), r.lines[l]) << "line " << l;
        size_t cb = r.ByteOfChar(c);
        // The starts end with the text's size, so c + 1 is a valid index even for the last
        // character.
        if (c < r.chars()) {
            ASSERT_EQ(t.NextCharByte(cb), r.starts[c + 1]);
        }
        if (c > 0) {
            ASSERT_EQ(t.PrevCharByte(cb), r.starts[c - 1]);
        }
    }
    // Comparing all the bytes is the costly part, so texts of 20000 bytes or more get it only
    // every 50th step.
    if (m.size() < 20000 || step % 50 == 0) {
        ASSERT_TRUE(All(t) == m);
    }
}

// Makes the same random edit on the text and on the model m. Of 100 draws, about 40 insert, 25
// delete, 12 undo, 15 search and 8 replace all. The snapshots run parallel to the steps in the
// undo log.
void RunModel(unsigned seed, int steps) {
    std::mt19937 rng(seed);
    Text t;
    pm::mle::UndoLog log;
    std::string m;
    std::vector<std::string> snapshots;  // the model before each undo step
    auto pct = [&] { return std::uniform_int_distribution<int>(0, 99)(rng); };
    // Call it after recording, with the step count from before. If the count did not rise, the
    // edit joined an existing step, whose older snapshot is already the state that undoing must
    // bring back.
    auto recordSnapshot = [&](size_t stepsBefore, const std::string& before) {
        if (log.Steps() > stepsBefore) snapshots.push_back(before);
    };
    for (int step = 0; step < steps; ++step) {
        mletest::Ref r(m);
        int op = pct();
        std::string before = m;
        if (op < 40) {
            // Insert at a character position; now and then a large block.
            size_t c = std::uniform_int_distribution<size_t>(0, r.chars())(rng);
            std::string ins = RandomText(rng, pct() < 4 ? 1500 : 1 + pct() % 6);
            size_t b = r.ByteOfChar(c);
            // Above 50000 bytes an insert adds at most two bytes, which limits how far the text
            // grows.
            if (m.size() > 50000) ins = ins.substr(0, 2);
            ASSERT_TRUE(t.Insert(b, ins));
            m.insert(b, ins);
            size_t n = log.Steps();
            log.Record(ins.size() == 1 ? pm::mle::UndoLog::kTyping : pm::mle::UndoLog::kOther, b, "", ins, c, c);
            recordSnapshot(n, before);
        } else if (op < 65) {
            // With no characters the upper bound below would wrap around. Nothing has changed, so
            // the comparison is skipped as well.
            if (r.chars() == 0) continue;
            size_t c = std::uniform_int_distribution<size_t>(0, r.chars() - 1)(rng);
            size_t k = pct() < 5 ? 4000 : 1 + pct() % 20;
            size_t e = std::min(r.chars(), c + k);
            // Both ends are character starts, so whole characters go. What remains may still join:
            // removing x from CR x LF leaves one character.
            size_t b = r.ByteOfChar(c), be = r.ByteOfChar(e);
            std::string removed = m.substr(b, be - b);
            size_t n = log.Steps();
            if (pct() < 30) {
                // The removed chunks move into the log, now and then with
                // a text in their place.
                std::string ins = pct() < 30 ? RandomText(rng, 1 + pct() % 4) : "";
                pm::mle::Run run, put;
                Text src;
                ASSERT_TRUE(src.Append(ins));
                // Moves the new text out of src as a run, which the next splice puts in place of
                // the removed range and leaves empty.
                ASSERT_TRUE(src.Splice(0, src.Bytes(), &put, nullptr));
                ASSERT_TRUE(t.Splice(b, be - b, &run, &put));
                ASSERT_TRUE(put.Empty());
                // Has to be checked here, since the run is moved into the log below.
                ASSERT_EQ(run.ToString(), removed);
                m.replace(b, be - b, ins);
                log.RecordRun(pm::mle::UndoLog::kOther, b, std::move(run), ins, c, c);
            } else {
                t.Erase(b, be - b);
                m.erase(b, be - b);
                log.Record(pm::mle::UndoLog::kDeleting, b, removed, "", c, c);
            }
            recordSnapshot(n, before);
        } else if (op < 77) {
#ifdef PM_TEST_SEAMS
            pm::mle::SetInPlaceLimit(pct() < 50 ? 0 : size_t(1) << 20);
#endif
            uint64_t a, cur;
            bool can = log.CanUndo();
            // One snapshot per step means both run out together; any difference shows that the log
            // merged or dropped a step unnoticed.
            ASSERT_EQ(can, !snapshots.empty());
            if (!can) continue;
            ASSERT_TRUE(log.Undo(t, &a, &cur));
            m = snapshots.back();
            snapshots.pop_back();
        } else if (op < 92) {
            std::string pat = RandomText(rng, 1 + pct() % 2);
            bool cs = pct() < 50;
            pm::mle::Searcher s(t, pat, cs);
            auto want = mletest::RefFind(m, pat, cs);
            auto got = s.FindAll(0, t.Bytes());
            // Reports the first differing offset with the bytes around it, before the comparison
            // of the counts can end the run.
            for (size_t i = 0; i < std::min(got.size(), want.size()); ++i) {
                if (got[i].off != want[i].first) {
                    std::string ctx;
                    for (uint8_t ch : m.substr(
                             std::min(got[i].off, uint64_t(want[i].first)) - std::min<size_t>(4, want[i].first), 12))
                        ctx += std::to_string(ch) + " ";
                    ADD_FAILURE() << "match " << i << " at " << got[i].off << " (want " << want[i].first
                                  << ") cs=" << cs << " pat " << pat.size() << ": " << ctx;
                    break;
                }
            }
            // Runs only if the assertion fails, and prints bytes as numbers because many of them
            // are not printable.
            auto describe = [&] {
                std::string d = "cs=" + std::to_string(cs) + " pattern";
                for (uint8_t ch : pat) (d += ' ') += std::to_string(ch);
                if (!got.empty()) {
                    d += "; last found at " + std::to_string(got.back().off) + ":";
                    for (uint8_t ch : m.substr(got.back().off >= 3 ? got.back().off - 3 : 0, 10))
                        (d += ' ') += std::to_string(ch);
                }
                return d;
            };
            ASSERT_EQ(got.size(), want.size()) << "step " << step << " " << describe();
            for (size_t i = 0; i < got.size(); ++i) {
                ASSERT_EQ(got[i].off, want[i].first);
                ASSERT_EQ(got[i].len, want[i].second);
            }
        } else {
            std::string pat = RandomText(rng, 1);
            std::string repl = pct() < 20 ? "" : RandomText(rng, 1 + pct() % 3);
            bool cs = pct() < 50;
            size_t from = r.ByteOfChar(std::uniform_int_distribution<size_t>(0, r.chars())(rng));
            auto want = mletest::RefFind(m.substr(from), pat, cs);
            // The reference runs on the tail alone, which starts at a
            // character start; only matches whose start is a start of the
            // whole text count, which is the same set.
            pm::mle::Searcher s(t, pat, cs);
            pm::mle::BatchUndo u;
            bool ok = false;
            // Both ways of replacing: chunk by chunk in place, and the pass
            // that rebuilds the text.
#ifdef PM_TEST_SEAMS
            pm::mle::SetInPlaceLimit(pct() < 50 ? 0 : size_t(1) << 20);
#endif
            uint64_t n = pm::mle::ReplaceAll(t, s, from, t.Bytes(), repl, &u, &ok);
            ASSERT_TRUE(ok);
            ASSERT_EQ(n, want.size()) << "step " << step;
            // Goes from the last match to the first, so that a replacement of another length does
            // not shift the offsets still to come. With matches at 2 and 9, changing 9 first
            // leaves 2 valid.
            for (size_t i = want.size(); i-- > 0;) m.replace(from + want[i].first, want[i].second, repl);
            size_t steps0 = log.Steps();
            log.RecordBatch(std::move(u), 0, 0);
            recordSnapshot(steps0, before);
        }
        // Each snapshot is a full copy of the text, so their number is bounded. Log and snapshots
        // must be emptied together, or the undo branch would find them out of step.
        if (snapshots.size() > 150) {
            log.Reset();
            snapshots.clear();
        }
        Compare(t, m, rng, step);
        if (::testing::Test::HasFatalFailure()) return;
    }
}

TEST(MleTextModel, RandomEditsUndosSearchesAndReplaceAlls) {
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        RunModel(seed, 1000);
        if (::testing::Test::HasFatalFailure()) return;
    }
}

TEST(MleTextModel, RandomEditsOfTextsThatAreValidUtf8) {
    g_validOnly = true;
    for (unsigned seed : {4u, 5u}) {
        SCOPED_TRACE(seed);
        RunModel(seed, 1000);
        // Leaves the loop rather than the test, so that the flag is cleared after a failure too.
        if (::testing::Test::HasFatalFailure()) break;
    }
    g_validOnly = false;
}

}  // namespace
