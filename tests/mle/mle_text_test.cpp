// The editing control's text engine: import and export byte for byte,
// position and line arithmetic, search with and without case, replace-all,
// undo, and running out of memory during an import.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "mle_pool.h"
#include "mle_ref.h"
#include "mle_ref_find.h"
#include "mle_text.h"

using pm::mle::Text;

namespace {

constexpr size_t kBlock = 57344;

std::string Export(const Text& t, size_t block = kBlock) {
    std::string out;
    std::vector<char> buf(block);
    uint64_t off = 0;
    for (;;) {
        size_t n = t.Read(off, buf.data(), block);
        if (n == 0) break;
        out.append(buf.data(), n);
        off += n;
    }
    return out;
}

void Import(Text& t, const std::string& s, size_t block = kBlock) {
    for (size_t i = 0; i < s.size(); i += block) ASSERT_TRUE(t.Append(std::string_view(s).substr(i, block)));
}

// Expects every count and query of the engine to agree with the reference.
void ExpectLikeRef(const Text& t, const std::string& s, const char* where) {
    SCOPED_TRACE(where);
    mletest::Ref r(s);
    ASSERT_EQ(t.Check(), "");
    ASSERT_EQ(t.Bytes(), s.size());
    ASSERT_EQ(t.Chars(), r.chars());
    ASSERT_EQ(t.Lines(), r.lines.size());
    ASSERT_EQ(t.IsUtf8(), r.bad == 0);
}

std::string Rep(size_t n, char c) { return std::string(n, c); }

// Offsets of the words a or b in s, in order (plain ASCII words).
[[maybe_unused]] std::vector<size_t> RefMatches(const std::string& s, const std::string& a, const std::string& b) {
    std::vector<size_t> v;
    for (size_t i = 0; i + a.size() <= s.size(); ++i)
        if (s.compare(i, a.size(), a) == 0 || s.compare(i, b.size(), b) == 0) {
            v.push_back(i);
            i += a.size() - 1;
        }
    return v;
}

struct ImportCase {
    const char* name;
    std::string bytes;
};

std::vector<ImportCase> ImportCases() {
    std::string bin;
    for (int i = 0; i < 256; ++i) bin += char(i);
    return {
        {"empty", ""},
        {"one line without end", "Zeile ohne Ende"},
        {"mixed line ends", "a\r\nb\nc\rd\n\r\n\r\r\n"},
        {"CR LF across the block boundary", Rep(kBlock - 1, 'a') + "\r\nzwei\r\n"},
        {"CR at the block end, LF after", Rep(kBlock - 1, 'a') + "\r" + "\n" + Rep(10, 'b')},
        {"two-byte UTF-8 across the block boundary", Rep(kBlock - 1, 'a') + "\xC3\xA4" + "b"},
        {"three-byte UTF-8 across the block boundary", Rep(kBlock - 2, 'a') + "\xE2\x82\xAC" + "b"},
        {"four-byte UTF-8 across the block boundary", Rep(kBlock - 3, 'a') + "\xF0\x9F\x98\x80" + "b"},
        {"NUL bytes", std::string("a\0b\0\0c\r\n\0", 9)},
        {"invalid bytes", "\x84\xFF\xC3 \xE2\x82 \xED\xA0\x80 \xC0\xAF \x80\x80"},
        {"exactly one block", Rep(kBlock, 'x')},
        {"one block and one byte", Rep(kBlock, 'x') + "\n"},
        {"every byte value", bin + bin},
        {"many short lines",
         [] {
             std::string s;
             for (int i = 0; i < 20000; ++i) s += "Zeile " + std::to_string(i) + (i % 3 ? "\r\n" : "\n");
             return s;
         }()},
        {"long line of umlauts",
         [] {
             std::string s;
             for (int i = 0; i < 30000; ++i) s += "\xC3\xA4\xC3\xB6\xC3\xBC";
             return s;
         }()},
    };
}

TEST(MleTextImport, ExportGivesBackTheImportedBytes) {
    for (const auto& c : ImportCases()) {
        SCOPED_TRACE(c.name);
        for (size_t block : {kBlock, size_t(1), size_t(3), size_t(4093)}) {
            if (block < 16 && c.bytes.size() > 10000) continue;
            Text t;
            Import(t, c.bytes, block);
            ExpectLikeRef(t, c.bytes, "after import");
            EXPECT_TRUE(Export(t) == c.bytes) << "block " << block;
            EXPECT_TRUE(Export(t, 7) == c.bytes) << "small export blocks";
        }
    }
}

TEST(MleTextImport, BytesStayExactAfterEditsElsewhere) {
    for (const auto& c : ImportCases()) {
        SCOPED_TRACE(c.name);
        Text t;
        Import(t, c.bytes);
        // Insert and take back text at the start, the middle and the end.
        mletest::Ref r(c.bytes);
        for (size_t ch : {size_t(0), r.chars() / 2, r.chars()}) {
            uint64_t b = t.ByteOfChar(ch);
            ASSERT_TRUE(t.Insert(b, "NEU\r\n\xC3\xA4"));
            std::string expect = c.bytes;
            expect.insert(size_t(b), "NEU\r\n\xC3\xA4");
            ExpectLikeRef(t, expect, "after insert");
            EXPECT_TRUE(Export(t) == expect);
            t.Erase(b, 7);
            ExpectLikeRef(t, c.bytes, "after erase");
            EXPECT_TRUE(Export(t) == c.bytes);
        }
    }
}

// ---- Counts and positions ------------------------------------------------

struct PosCase {
    const char* text;
    uint64_t chars, lines;
    std::vector<uint64_t> lineStarts;  // character position of each line
    const char* firstEnd;
};

TEST(MleTextPositions, LinesAndCharacters) {
    const PosCase cases[] = {
        {"", 0, 1, {0}, ""},
        {"abc", 3, 1, {0}, ""},
        {"a\r\nb", 3, 2, {0, 2}, "\r\n"},
        {"a\nb\rc\r\nd", 7, 4, {0, 2, 4, 6}, "\n"},
        {"\r\r\n\n", 3, 4, {0, 1, 2, 3}, "\r"},
        {"\xC3\xA4\xC3\xB6\n\xE2\x82\xAC", 4, 2, {0, 3}, "\n"},
        {"\x84\x94\r\n", 3, 2, {0, 3}, "\r\n"},
        {"x\n", 2, 2, {0, 2}, "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Text t;
        ASSERT_TRUE(t.Append(c.text));
        EXPECT_EQ(t.Chars(), c.chars);
        EXPECT_EQ(t.Lines(), c.lines);
        EXPECT_EQ(t.FirstLineEnd(), c.firstEnd);
        for (uint64_t l = 0; l < c.lineStarts.size(); ++l) {
            EXPECT_EQ(t.CharOfLine(l), c.lineStarts[l]) << "line " << l;
            EXPECT_EQ(t.LineOfChar(c.lineStarts[l]), l) << "line " << l;
        }
        // A line past the last gives the last line's start.
        EXPECT_EQ(t.CharOfLine(c.lines + 5), c.lineStarts.back());
        EXPECT_EQ(t.LineOfChar(c.chars + 9), c.lines - 1);
    }
}

TEST(MleTextPositions, CharactersAndBytesInALargeText) {
    std::string s;
    for (int i = 0; i < 5000; ++i)
        s += (i % 7 ? "Stra\xC3\x9F"
                      "e\r\n"
                    : "\x84\x81\xE1\n");
    Text t;
    Import(t, s, 1000);
    mletest::Ref r(s);
    ASSERT_GT(t.ChunkCount(), 5u);
    for (size_t c = 0; c <= r.chars(); c += 37) {
        ASSERT_EQ(t.ByteOfChar(c), r.ByteOfChar(c)) << c;
        ASSERT_EQ(t.LineOfChar(c), r.LineOfChar(c)) << c;
    }
    for (size_t b = 0; b <= s.size(); b += 41) ASSERT_EQ(t.CharOfByte(b), r.CharOfByte(b)) << b;
    for (size_t l = 0; l < r.lines.size(); l += 13) ASSERT_EQ(t.CharOfLine(l), r.lines[l]) << l;
}

// Every position query from the start through the end of the last line and
// one past it, against the reference: texts with and without a line end at
// the end, ending in a character of each length, and texts of several chunks.
TEST(MleTextPositions, EveryPositionThroughTheEndOfTheLastLine) {
    std::string lines;
    for (int i = 0; i < 3000; ++i) lines += "Zeile " + std::to_string(i) + (i % 2 ? "\r\n" : "\n");
    const ImportCase cases[] = {
        {"empty", ""},
        {"one character", "a"},
        {"only a line end", "\n"},
        {"ends with LF", "ab\ncd\n"},
        {"ends with CR LF", "ab\r\ncd\r\n"},
        {"ends with CR", "ab\rcd\r"},
        {"last line without end", "ab\ncd"},
        {"ends with a two-byte character", "a\n\xC3\xA4"},
        {"ends with a four-byte character", "a\n\xF0\x9F\x98\x80"},
        {"ends with a bad byte", "a\n\x84"},
        {"ends with a cut sequence", "a\n\xE2\x82"},
        {"chunks, ends with a line end", lines},
        {"chunks, last line without end", lines + "Ende ohne Zeilenende \xC3\xB6"},
        {"chunks, one long last line", "kurz\n" + Rep(20000, 'x')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Text t;
        Import(t, c.bytes, 1000);
        if (c.bytes.size() > 20000) {
            ASSERT_GT(t.ChunkCount(), 2u);
        }
        mletest::Ref r(c.bytes);
        const uint64_t chars = r.chars(), bytes = c.bytes.size(), nLines = r.lines.size();
        ASSERT_EQ(t.Chars(), chars);
        ASSERT_EQ(t.Lines(), nLines);
        for (uint64_t ch = 0; ch <= chars; ++ch) {
            ASSERT_EQ(t.ByteOfChar(ch), r.ByteOfChar(ch)) << "character " << ch;
            ASSERT_EQ(t.LineOfChar(ch), r.LineOfChar(ch)) << "character " << ch;
        }
        for (uint64_t b = 0; b <= bytes; ++b) ASSERT_EQ(t.CharOfByte(b), r.CharOfByte(b)) << "byte " << b;
        // Neighbouring characters: next from each start, previous from each
        // start after the first and from the end.
        for (size_t k = 0; k < chars; ++k) {
            ASSERT_EQ(t.NextCharByte(r.starts[k]), r.starts[k + 1]) << "character " << k;
            ASSERT_EQ(t.PrevCharByte(r.starts[k + 1]), r.starts[k]) << "character " << k;
        }
        for (uint64_t l = 0; l < nLines; ++l) {
            const uint64_t start = r.starts[r.lines[l]];
            // A line ends where the break character that starts the next
            // line begins; the last line at the end of the text.
            const uint64_t end = l + 1 < nLines ? r.starts[r.lines[l + 1] - 1] : bytes;
            ASSERT_EQ(t.CharOfLine(l), r.lines[l]) << "line " << l;
            ASSERT_EQ(t.ByteOfLine(l), start) << "line " << l;
            ASSERT_EQ(t.LineEndByte(l), end) << "line " << l;
            ASSERT_EQ(t.Substr(start, end - start), c.bytes.substr(size_t(start), size_t(end - start))) << "line " << l;
        }
        // One past the end is clamped to the end.
        EXPECT_EQ(t.ByteOfChar(chars + 1), bytes);
        EXPECT_EQ(t.LineOfChar(chars + 1), nLines - 1);
        EXPECT_EQ(t.CharOfByte(bytes + 1), chars);
        EXPECT_EQ(t.CharOfLine(nLines), r.lines.back());
        EXPECT_EQ(t.ByteOfLine(nLines), r.starts[r.lines.back()]);
        EXPECT_EQ(t.LineEndByte(nLines), bytes);
        EXPECT_EQ(t.NextCharByte(bytes), bytes);
        EXPECT_EQ(t.PrevCharByte(bytes + 1), chars ? r.starts[chars - 1] : 0);
        EXPECT_EQ(t.ByteAt(bytes), 0);
        if (bytes) {
            EXPECT_EQ(t.ByteAt(bytes - 1), uint8_t(c.bytes.back()));
        }
        char out[8];
        EXPECT_EQ(t.Read(bytes, out, sizeof out), 0u);
    }
}

// ---- Counting in blocks ----------------------------------------------------

// Counts of the characters starting before each byte of s, from the
// reference: those starting in [from, to) are at[to] - at[from].
std::vector<pm::mle::Counts> RefCountsBefore(const std::string& s) {
    mletest::Ref r(s);
    std::vector<pm::mle::Counts> at(s.size() + 1);
    pm::mle::Counts c;
    size_t k = 0;
    for (size_t x = 0; x <= s.size(); ++x) {
        at[x] = c;
        if (k < r.chars() && r.starts[k] == x) {
            uint8_t v = uint8_t(s[x]);
            ++c.chars;
            if (v == '\r' || v == '\n') ++c.breaks;
            if (v >= 0x80 && r.starts[k + 1] == x + 1) ++c.bad;
            ++k;
        }
    }
    return at;
}

// Room for blocks of up to `cap` bytes that end right before a page the
// process may not read: a count or copy reading past a block's end stops
// the test at once, whatever the width of its loads (the address checks
// do not see every masked load).
class GuardedBlock {
public:
    explicit GuardedBlock(size_t cap) {
        const size_t page = size_t(sysconf(_SC_PAGESIZE));
        room_ = (cap + page - 1) / page * page;
        void* m = mmap(nullptr, room_ + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (m == MAP_FAILED) return;
        base_ = static_cast<char*>(m);
        if (mprotect(base_ + room_, page, PROT_NONE) != 0) {
            munmap(base_, room_ + page);
            base_ = nullptr;
        }
        page_ = page;
    }
    ~GuardedBlock() {
        if (base_) munmap(base_, room_ + page_);
    }
    GuardedBlock(const GuardedBlock&) = delete;
    GuardedBlock& operator=(const GuardedBlock&) = delete;
    bool ok() const { return base_ != nullptr; }
    // The n bytes at p, copied to end at the page that may not be read.
    std::string_view Put(const char* p, size_t n) {
        char* at = base_ + room_ - n;
        std::memcpy(at, p, n);
        return std::string_view(at, n);
    }

private:
    char* base_ = nullptr;
    size_t room_ = 0, page_ = 0;
};

// Counts of pieces of s against the reference: every piece from the start
// and every piece to the end, and the pieces between the positions in
// `cuts`. The bytes sit in a buffer of exactly their size, so that a count
// reading past the end is caught by the address checks, and before a page
// that may not be read.
void ExpectCountsLikeRef(const std::string& s, const std::vector<size_t>& cuts) {
    std::unique_ptr<char[]> exact(new char[s.size() + (s.empty() ? 1 : 0)]);
    std::memcpy(exact.get(), s.data(), s.size());
    std::string_view v(exact.get(), s.size());
    const std::vector<pm::mle::Counts> before = RefCountsBefore(s);
    auto check = [&](size_t from, size_t to, std::string_view in) {
        pm::mle::Counts got = pm::mle::CountRange(in, from, to);
        ASSERT_EQ(got.chars, before[to].chars - before[from].chars) << "characters in [" << from << ", " << to << ")";
        ASSERT_EQ(got.breaks, before[to].breaks - before[from].breaks) << "breaks in [" << from << ", " << to << ")";
        ASSERT_EQ(got.bad, before[to].bad - before[from].bad) << "bad bytes in [" << from << ", " << to << ")";
    };
    // The pieces to the end once more, with the bytes right before a page
    // that may not be read.
    GuardedBlock room(s.size());
    ASSERT_TRUE(room.ok());
    std::string_view guarded = room.Put(s.data(), s.size());
    for (size_t x = 0; x <= s.size(); ++x) {
        check(0, x, v);
        check(x, s.size(), v);
        check(x, s.size(), guarded);
    }
    for (size_t a : cuts)
        for (size_t b : cuts)
            if (a <= b && b <= s.size()) check(a, b, v);
}

// Runs f once for each width of vectors the counting can use here, the
// widest last; the counting is left at its widest. Without the test seams
// only the widest, the way the program counts.
template <class F>
void ForEachCountingWidth(F&& f) {
#ifdef PM_TEST_SEAMS
    int last = 0;
    for (int bits : {128, 256, 512}) {
        int used = pm::mle::LimitCountingWidth(bits);
        if (used == last) continue;
        last = used;
        SCOPED_TRACE(testing::Message() << "vectors of " << used << " bits");
        f();
        if (testing::Test::HasFatalFailure()) break;
    }
    pm::mle::LimitCountingWidth(512);
#else
    f();
#endif
}

// The pieces the fast counts find hard: a sequence, a CR, a CR LF pair or
// an invalid byte at every offset of two 64-byte blocks, so that each
// lands on a block's last byte, straddles two blocks, follows a sequence
// carried over from the block before, and ends the text or the piece.
void CountPiecesAtEveryOffset() {
    const char* const pieces[] = {
        "\xC3\xA4",  // two-byte sequence
        "\r\n",
        "\r",
        "\n",
        "\r\r\n",
        "\xE2\x82\xAC",  // three bytes
        "\xF0\x9F\x98\x80",  // four bytes
        "\xC3",  // lead without its continuation
        "\xC3\xC3\xA4",  // lead, then a whole sequence
        "\xC3\xA4\x84",  // sequence, then a stray continuation byte
        "\xC3\xA4\xC3\xA4\r\n\xC3\xB6",
        "\xC3\r\n",  // lead cut by a line end
        "\xE2\x82",  // cut three-byte sequence
        "\xC0\xAF\xFF",  // bytes never valid
        "\xED\xA0\x80",  // surrogate
    };
    for (const char* piece : pieces) {
        for (size_t at = 0; at < 72; ++at) {
            SCOPED_TRACE(testing::Message() << "piece " << testing::PrintToString(std::string(piece)) << " at " << at);
            std::string lead = Rep(at, 'a');
            const std::string p(piece);
            // The piece at the end of the text, and followed by more text
            // (plain, and with more sequences after a block's length).
            for (const std::string& s :
                 {lead + p, lead + p + Rep(70, 'b'), lead + p + Rep(61, 'c') + "\xC3\xA4" + Rep(70, 'd') + p}) {
                std::vector<size_t> cuts;
                for (size_t d = 0; d < p.size() + 2; ++d) cuts.push_back(at + d);
                for (size_t d = 60; d < 70; ++d) cuts.push_back(d);
                ExpectCountsLikeRef(s, cuts);
                if (testing::Test::HasFatalFailure()) return;
            }
        }
    }
}

// Random texts of sequences, line ends and invalid bytes: counts of pieces,
// and the text imported in blocks of several sizes, its chunks counted
// where the import cuts them.
void CountRandomTexts() {
    const char* const tokens[] = {
        "a",    "Zeile ", "\r",       "\n",   "\r\n",      "\xC3\xA4", "\xC3\x9F", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
        "\x84", "\xC3",   "\xE2\x82", "\xFF", "\xC2\xA0\r"};
    const size_t nTokens = std::size(tokens);
    const std::string forty(40, 'x');  // the last choice
    std::mt19937 rng(18);
    for (int round = 0; round < 21; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        // Texts mostly plain (long fast runs with the rest now and then),
        // dense with the rest, and made only of what the fast counts take
        // (ASCII, two-byte sequences, line ends).
        std::uniform_int_distribution<size_t> pick(0, nTokens);
        const int kind = round % 3;
        std::string s;
        size_t target = round < 18 ? 700 : 6000;
        while (s.size() < target) {
            size_t k = pick(rng);
            if (kind == 0 && rng() % 4 != 0) k = rng() % 2 ? 1 : nTokens;
            if (kind == 2 && k > 6 && k < nTokens) k = rng() % 7;
            s += k == nTokens ? forty : std::string(tokens[k]);
        }
        if (round < 18) {
            std::vector<size_t> cuts;
            for (int i = 0; i < 40; ++i) cuts.push_back(rng() % (s.size() + 1));
            ExpectCountsLikeRef(s, cuts);
            if (testing::Test::HasFatalFailure()) return;
            continue;
        }
        mletest::Ref r(s);
        for (size_t block : {size_t(63), size_t(1000), size_t(4093), kBlock}) {
            SCOPED_TRACE(testing::Message() << "blocks of " << block);
            Text t;
            Import(t, s, block);
            ExpectLikeRef(t, s, "after import");
            ASSERT_TRUE(Export(t) == s);
            ASSERT_GT(t.ChunkCount(), 2u);
            for (size_t c = 0; c <= r.chars(); c += 3) {
                ASSERT_EQ(t.ByteOfChar(c), r.ByteOfChar(c)) << "character " << c;
                ASSERT_EQ(t.LineOfChar(c), r.LineOfChar(c)) << "character " << c;
            }
            for (size_t b = 0; b <= s.size(); b += 5) ASSERT_EQ(t.CharOfByte(b), r.CharOfByte(b)) << "byte " << b;
        }
    }
}

// Imports of a text in blocks of one size, each compared with the
// reference: the bytes read back, the totals, the chunks cut where the
// reference has a character start and holding the characters it counts
// before them, and the positions at every block's end and around every
// chunk's start.
void ExpectImportLikeRef(const std::string& s, const mletest::Ref& r, size_t block, size_t first = 0) {
    SCOPED_TRACE(testing::Message() << "blocks of " << block << " after one of " << first);
    Text t;
    GuardedBlock room(std::max(block, first));
    ASSERT_TRUE(room.ok());
    for (size_t i = 0, n = first ? first : block; i < s.size(); i += n, n = block)
        ASSERT_TRUE(t.Append(room.Put(s.data() + i, std::min(n, s.size() - i))));
    ExpectLikeRef(t, s, "after import");
    ASSERT_TRUE(Export(t) == s);
    // The bytes around each chunk's start, and each block's end.
    std::vector<size_t> near;
    pm::mle::ChunkWalker w(t, 0);
    const uint8_t* p;
    size_t n;
    uint64_t off;
    for (; w.Whole(&p, &n, &off); w.Next()) {
        ASSERT_TRUE(r.IsStart(off)) << "a chunk starts inside a character at " << off;
        ASSERT_EQ(w.CharsBefore(), r.CharOfByte(off)) << "characters before the chunk at " << off;
        for (size_t b = off >= 3 ? off - 3 : 0; b <= std::min<size_t>(s.size(), off + 3); ++b) near.push_back(b);
    }
    for (size_t i = first ? first : block; i < s.size(); i += block) near.push_back(i);
    for (size_t b : near) {
        ASSERT_EQ(t.CharOfByte(b), r.CharOfByte(b)) << "byte " << b;
        size_t c = r.CharOfByte(b);
        ASSERT_EQ(t.ByteOfChar(c), r.ByteOfChar(c)) << "character " << c;
        ASSERT_EQ(t.LineOfChar(c), r.LineOfChar(c)) << "character " << c;
    }
}

// Texts imported in blocks that end at every offset of their characters:
// every block size up to 130 bytes for texts of a few chunks, and sizes
// around a chunk's fill, a page and the load's own block for texts of
// several such blocks, where a chunk is counted as it is copied; and a
// character across a chunk's cut with blocks ending inside it.
void ImportInOddBlocks() {
    const char* const tokens[] = {
        "a",    "\r",   "\n",       "\r\n", "\xC3\xA4",  "\xC3\x9F", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
        "\x84", "\xC3", "\xE2\x82", "\xFF", "\xC2\xA0\r"};
    const size_t nTokens = std::size(tokens);
    std::mt19937 rng(1818);
    // kind 0: everything, dense; kind 1: only what the fast counts take
    // (ASCII, two-byte sequences, line ends), in long runs.
    auto text = [&](int kind, size_t bytes) {
        std::string s;
        while (s.size() < bytes) {
            size_t k = rng() % (nTokens + 1);
            if (kind == 1 && k > 4 && k < nTokens) k = rng() % 5;
            if (kind == 1 && rng() % 3 == 0) k = nTokens;
            s += k == nTokens ? Rep(1 + rng() % 90, 'x') : std::string(tokens[k]);
        }
        return s;
    };
    struct Case {
        int kind;
        size_t bytes;
        std::vector<size_t> blocks;
    };
    std::vector<size_t> small;
    for (size_t b = 1; b <= 130; ++b) small.push_back(b);
    std::vector<size_t> large = {2011, 2012, 2013, 2014, 2047, 4093, 4096};
    for (size_t d = 0; d < 7; ++d) large.push_back(kBlock - 3 + d);
    const Case cases[] = {
        {0, 2100, small}, {1, 2600, small}, {0, 2 * kBlock + 999, large}, {1, 2 * kBlock + 999, large}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "text of kind " << c.kind << ", " << c.bytes << " bytes");
        const std::string s = text(c.kind, c.bytes);
        const mletest::Ref r(s);
        for (size_t block : c.blocks) {
            ExpectImportLikeRef(s, r, block);
            if (testing::Test::HasFatalFailure()) return;
        }
    }
    // A character across the first chunk's fill mark, the first block
    // ending at each of its bytes and the rest coming in short blocks: the
    // chunk is cut where the text then ends, and the next blocks complete
    // the character.
    for (const char* token : {"\xF0\x9F\x98\x80", "\xE2\x82\xAC", "\xC3\xA4", "\r\n", "\r\r\n"})
        for (size_t shift = 0; shift < 5; ++shift) {
            SCOPED_TRACE(testing::Message() << testing::PrintToString(std::string(token)) << " at " << 1996 + shift);
            const std::string s = Rep(1996 + shift, 'a') + token + Rep(60, 'b');
            const mletest::Ref r(s);
            for (size_t first = 1999; first < 2005; ++first)
                for (size_t block : {size_t(1), size_t(2), size_t(5)}) {
                    ExpectImportLikeRef(s, r, block, first);
                    if (testing::Test::HasFatalFailure()) return;
                }
        }
}

TEST(MleTextCount, PiecesAtEveryOffsetAgreeWithTheReference) { ForEachCountingWidth(CountPiecesAtEveryOffset); }

TEST(MleTextCount, RandomTextsAgreeWithTheReference) { ForEachCountingWidth(CountRandomTexts); }

TEST(MleTextCount, ImportsInOddBlocksAgreeWithTheReference) { ForEachCountingWidth(ImportInOddBlocks); }

// ---- Search ----------------------------------------------------------------

TEST(MleTextSearch, FoldCaseTable) {
    const std::pair<char32_t, char32_t> cases[] = {
        {'A', 'a'},     {'z', 'z'},     {0xC4, 0xE4},   {0xC9, 0xE9},     {0xDF, 0xDF},
        {0x1E9E, 0xDF}, {0x178, 0xFF},  {0x212A, 'k'},  {0x17F, 's'},     {0x3A3, 0x3C3},
        {0x3C2, 0x3C3}, {0x410, 0x430}, {0x401, 0x451}, {0x100, 0x101},   {0x101, 0x101},
        {0x139, 0x13A}, {0xD7, 0xD7},   {0xB5, 0x3BC},  {0xFF21, 0xFF41}, {'1', '1'},
    };
    for (auto [in, out] : cases) EXPECT_EQ(pm::mle::FoldCase(in), out) << std::hex << uint32_t(in);
}

struct SearchCase {
    const char* name;
    std::string text;
    std::string pattern;  // in the text's encoding
    bool cs;
    std::vector<uint64_t> offsets;  // bytes
};

TEST(MleTextSearch, MatchesTable) {
    const SearchCase cases[] = {
        {"plain", "ein Wort, kein Wort", "Wort", true, {4, 15}},
        {"case matters", "Wort wort WORT", "wort", true, {5}},
        {"case ignored", "Wort wort WORT", "wort", false, {0, 5, 10}},
        {"umlaut ignoring case", "\xC3\x84pfel \xC3\xA4pfel", "\xC3\xA4pfel", false, {0, 7}},
        {"accent ignoring case", "\xC3\x89t\xC3\xA9", "\xC3\xA9", false, {0, 3}},
        {"umlaut with case", "\xC3\x84 \xC3\xA4", "\xC3\xA4", true, {3}},
        {"cp850 umlauts ignoring case", "\x8E \x84", "\x84", false, {0, 2}},
        {"Kelvin sign folds to k",
         "\xE2\x84\xAA"
         "m km",
         "km",
         false,
         {0, 5}},
        {"no match inside CR LF", "a\r\nb\rc", "\r", true, {4}},
        {"no match of an LF inside CR LF", "a\r\nb\nc", "\n", false, {4}},
        {"no match of a lead byte alone", "\xC3\xA4 \xC3", "\xC3", true, {3}},
        {"overlapping occurrences do not overlap", "aaaa", "aa", true, {0, 2}},
        {"match at the very end", "xxab", "ab", true, {2}},
        {"pattern longer than the text", "ab", "abc", true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Text t;
        ASSERT_TRUE(t.Append(c.text));
        pm::mle::Searcher s(t, c.pattern, c.cs);
        std::vector<uint64_t> got;
        for (auto& m : s.FindAll(0, t.Bytes())) got.push_back(m.off);
        EXPECT_EQ(got, c.offsets);
    }
}

TEST(MleTextSearch, MatchesAcrossChunks) {
    // Every occurrence straddles or touches a chunk boundary somewhere.
    std::string s;
    for (int i = 0; i < 3000; ++i) s += "xx\xC3\xA4Zorquel" + std::string(size_t(i % 11), '-');
    Text t;
    Import(t, s, 997);
    for (bool cs : {true, false}) {
        pm::mle::Searcher se(t, cs ? "Zorquel" : "zORQUEL", cs);
        auto all = se.FindAll(0, t.Bytes());
        ASSERT_EQ(all.size(), 3000u);
        for (auto& m : all) EXPECT_EQ(t.Substr(m.off, m.len), "Zorquel");
        pm::mle::Searcher umlaut(t, "\xC3\x84zorq", false);
        EXPECT_EQ(umlaut.FindAll(0, t.Bytes()).size(), 3000u);
    }
}

TEST(MleTextSearch, FindRespectsTheRange) {
    Text t;
    ASSERT_TRUE(t.Append("abc abc abc"));
    pm::mle::Searcher s(t, "abc", true);
    pm::mle::Match m;
    ASSERT_TRUE(s.Find(1, t.Bytes(), &m));
    EXPECT_EQ(m.off, 4u);
    EXPECT_FALSE(s.Find(5, 10, &m)) << "a match must end by the stop";
    ASSERT_TRUE(s.Find(5, 11, &m));
    EXPECT_EQ(m.off, 8u);
}

TEST(MleTextSearch, ApplicationTextTakesTheTextsEncoding) {
    Text utf8;
    ASSERT_TRUE(utf8.Append("gr\xC3\xBC\xC3\x9F"));
    EXPECT_EQ(pm::mle::FromCp850(utf8, "\x81\xE1"), "\xC3\xBC\xC3\x9F");
    Text cp;
    ASSERT_TRUE(cp.Append("gr\x81\xE1"));
    EXPECT_EQ(pm::mle::FromCp850(cp, "\x81\xE1"), "\x81\xE1");
}

// ---- Replace-all and undo ---------------------------------------------------

TEST(MleTextReplace, ReplaceAllAndUndoWhole) {
    std::string s;
    for (int i = 0; i < 4000; ++i) s += (i % 2 ? "Wort " : "WORT\r\n");
    Text t;
    Import(t, s);
    pm::mle::Searcher se(t, "wort", false);
    pm::mle::BatchUndo u;
    bool ok = false;
    uint64_t n = pm::mle::ReplaceAll(t, se, 0, t.Bytes(), "Satz!", &u, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(n, 4000u);
    std::string expect;
    for (int i = 0; i < 4000; ++i) expect += (i % 2 ? "Satz! " : "Satz!\r\n");
    ExpectLikeRef(t, expect, "after replace-all");
    EXPECT_TRUE(Export(t) == expect);

    pm::mle::UndoLog log;
    log.RecordBatch(std::move(u), 0, 0);
    uint64_t a, c;
    ASSERT_TRUE(log.Undo(t, &a, &c));
    ExpectLikeRef(t, s, "after undo");
    EXPECT_TRUE(Export(t) == s);
    EXPECT_FALSE(log.CanUndo());
}

// A replace-all and its undo over texts of many chunks with mixed line
// ends, in both ways of replacing: every byte comes back, and a search that
// respects case keeps a record of about a byte a replacement.
TEST(MleTextReplace, ReplaceAllAndUndoRestoreTheBytesAcrossChunks) {
    std::string s;
    for (int i = 0; i < 6000; ++i)
        s += (i % 4 == 0 ? "Wort\r\n" : i % 4 == 1 ? "wORT \xC3\xA4\n" : i % 4 == 2 ? "x\r" : "Wort");
    const struct {
        const char* pat;
        bool cs;
        const char* repl;
    } cases[] = {
        {"Wort", true, "Satz!"},  // grows
        {"Wort", true, ""},  // removes
        {"wort", false, "W"},  // removed bytes differ from one to the next
        {"\r", true, "\r\n"},  // CR becomes CR LF, also before an LF
        {"\n", true, "\xC3\xA4"},  // line ends become letters
        {"\xC3\xA4", false, "\xC3"},  // a lead byte without its continuation
        {"t", true, "T"},  // same size, dense
    };
    for (size_t limit : {size_t(0), size_t(1) << 20}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.pat) + " -> " + c.repl + (limit ? " in place" : " rebuilt"));
#ifdef PM_TEST_SEAMS
            pm::mle::SetInPlaceLimit(limit);
#else
            if (limit == 0) continue;
#endif
            Text t;
            Import(t, s);
            pm::mle::Searcher se(t, c.pat, c.cs);
            pm::mle::BatchUndo u;
            bool ok = false;
            uint64_t n = pm::mle::ReplaceAll(t, se, 0, t.Bytes(), c.repl, &u, &ok);
            ASSERT_TRUE(ok);
            ASSERT_GT(n, 0u);
            EXPECT_EQ(u.Count(), n);
            ASSERT_EQ(t.Check(), "");
            if (c.cs) {
                EXPECT_LE(u.MemoryUsed(), 2 * n + 4096 + 512) << "a compact record";
            }
            pm::mle::UndoLog log;
            log.RecordBatch(std::move(u), 0, 0);
            uint64_t a, cur;
            ASSERT_TRUE(log.Undo(t, &a, &cur));
            ExpectLikeRef(t, s, "after undo");
            EXPECT_TRUE(Export(t) == s);
        }
    }
#ifdef PM_TEST_SEAMS
    pm::mle::SetInPlaceLimit(size_t(1) << 20);
#endif
}

TEST(MleTextReplace, RecordOfAReplaceAllReadsBackAsNoted) {
    const struct {
        const char* name;
        std::vector<std::pair<uint64_t, std::string>> adds;
        bool dropLast;
    } cases[] = {
        {"the same bytes each time", {{0, "ab"}, {5, "ab"}, {300, "ab"}, {100000, "ab"}}, false},
        {"other bytes from the third on", {{3, "Ab"}, {9, "Ab"}, {10, "aB"}, {70000, ""}}, false},
        {"the last dropped after the change", {{1, "x"}, {2, "x"}, {1u << 30, "yz"}}, true},
        {"the last dropped while the same", {{7, "q"}, {8, "q"}}, true},
        {"one dropped", {{7, "q"}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pm::mle::BatchUndo u;
        for (const auto& [off, rem] : c.adds) u.Add(off, rem);
        auto want = c.adds;
        if (c.dropLast) {
            u.DropLast();
            want.pop_back();
        }
        EXPECT_EQ(u.Count(), want.size());
        if (!want.empty()) {
            EXPECT_EQ(u.LastOffset(), want.back().first);
        }
        pm::mle::BatchUndo::Reader r(u);
        uint64_t off;
        std::string_view rem;
        for (const auto& [wo, wr] : want) {
            ASSERT_TRUE(r.Next(&off, &rem));
            EXPECT_EQ(off, wo);
            EXPECT_EQ(rem, wr);
        }
        EXPECT_FALSE(r.Next(&off, &rem));
    }
}

TEST(MleTextReplace, ReplaceAllFromThePositionOn) {
    Text t;
    ASSERT_TRUE(t.Append("a-a-a-a"));
    pm::mle::Searcher se(t, "a", true);
    bool ok;
    EXPECT_EQ(pm::mle::ReplaceAll(t, se, 3, t.Bytes(), "\xC3\xA4", nullptr, &ok), 2u);
    EXPECT_EQ(Export(t), "a-a-\xC3\xA4-\xC3\xA4");
}

TEST(MleTextReplace, ReplacementJoiningNeighboursStaysExact) {
    // A replacement that ends in CR before an LF, or a lead byte before a
    // continuation byte, makes one character with its neighbour.
    struct {
        std::string text, pat, repl, expect;
    } cases[] = {
        {"aX\nb", "X", "\r", "a\r\nb"},
        {"aX\xA4", "X", "\xC3", "a\xC3\xA4"},
        {std::string(5000, 'y') + "X\n", "X", "\r", std::string(5000, 'y') + "\r\n"},
    };
    for (auto& c : cases) {
        Text t;
        ASSERT_TRUE(t.Append(c.text));
        pm::mle::Searcher se(t, c.pat, true);
        bool ok;
        pm::mle::ReplaceAll(t, se, 0, t.Bytes(), c.repl, nullptr, &ok);
        ExpectLikeRef(t, c.expect, c.text.c_str());
        EXPECT_TRUE(Export(t) == c.expect);
    }
}

// A text full of near and whole occurrences of `pat` in every mix of
// cases, between bytes of every value, multi-byte characters (some of which
// fold to ASCII letters), and line ends; it starts and ends with `pat`.
std::string ScanText(const std::string& pat, unsigned seed, size_t bytes) {
    std::mt19937 rng(seed);
    auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
    const char* kOthers[] = {"\xC3\xA4", "\xC3\x84", "\xE2\x84\xAA", "\xC5\xBF", "\xE1\xBA\x9E",
                             "\r\n",     "\r",       "\n",           "\xC3",     " "};
    std::string s = pat;
    while (s.size() < bytes) {
        std::string w = pat;
        switch (pick(6)) {
            case 0:
            case 1:  // the pattern in some mix of cases
                for (char& ch : w)
                    if (std::isalpha(uint8_t(ch)) && pick(2)) ch = char(ch ^ 0x20);
                break;
            case 2: w[pick(w.size())] = char(pick(256)); break;  // one byte off
            case 3: w.pop_back(); break;  // cut short
            case 4: w = kOthers[pick(std::size(kOthers))]; break;
            default: w = std::string(1, char(pick(256))); break;
        }
        s += w;
        if (pick(3) == 0) s += char(pick(256));
    }
    return s + pat;
}

// Every search agrees with the plain reference: patterns the two-byte scan
// takes (ASCII, also at most one character, longer than a vector, with
// bytes next to the letters in the code table) and some it leaves to the
// general scan, matches across chunk edges and at the text's two ends,
// with a limit, and replace-all of them in place and rebuilt, with undo.
TEST(MleTextSearch, ScansAgreeWithTheReference) {
    const struct {
        std::string pat;
        bool cs;
    } kCases[] = {
        {"zeile", false},
        {"Zeile", true},
        {"a", false},
        {"E", true},
        {"z1-", false},
        {"@[`{", false},  // not letters: their case bit counts
        {"`", false},
        {"abcdefghijlmnopqrtuvw", false},  // past 16 bytes
        {"abcdefghijlmnopq", false},  // exactly 16
        {std::string("a\0b", 3), true},
        {"kein", false},  // the Kelvin sign folds to k: the general scan
        {"k", false},
        {"s", false},  // and the long s to s
    };
    for (const auto& c : kCases) {
        const std::string& pat = c.pat;
        for (unsigned seed : {1u, 2u}) {
            SCOPED_TRACE(std::string("pattern ") + pat + (c.cs ? " with case" : " any case") + ", text " +
                         std::to_string(seed));
            std::string s = ScanText(pat, seed, 16000);
            Text t;
            Import(t, s, 997);
            ASSERT_GT(t.ChunkCount(), 6u);
            pm::mle::Searcher se(t, pat, c.cs);
            auto want = mletest::RefFind(s, pat, c.cs);
            ASSERT_GT(want.size(), 20u);
            EXPECT_EQ(want.front().first, 0u);
            auto got = se.FindAll(0, t.Bytes());
            ASSERT_EQ(got.size(), want.size());
            for (size_t i = 0; i < got.size(); ++i) {
                ASSERT_EQ(got[i].off, want[i].first) << i;
                ASSERT_EQ(got[i].len, want[i].second) << i;
            }
            // A limit: only matches that end by it.
            for (uint64_t to : {t.Bytes() - 1, t.Bytes() / 2, uint64_t(want[7].first + want[7].second)}) {
                size_t k = 0;
                while (k < want.size() && want[k].first + want[k].second <= to) ++k;
                EXPECT_EQ(se.FindAll(0, to).size(), k) << "to " << to;
            }
            // Same size ASCII (written in place where counts allow), other
            // bytes of the same size, and growing.
            std::string same(pat.size(), '#');
            for (std::string repl : {same, std::string("\xC3\xA4").substr(0, pat.size()), "<" + pat + ">"}) {
                for (size_t limit : {size_t(0), size_t(1) << 20}) {
                    // Chunk by chunk in place (a few matches) once.
                    if (limit && repl != same) continue;
#ifdef PM_TEST_SEAMS
                    pm::mle::SetInPlaceLimit(limit);
#else
                    if (limit == 0) continue;
#endif
                    Text r;
                    Import(r, s, 997);
                    pm::mle::Searcher sr(r, pat, c.cs);
                    pm::mle::BatchUndo u;
                    bool ok = false;
                    uint64_t n = pm::mle::ReplaceAll(r, sr, 0, r.Bytes(), repl, &u, &ok);
                    ASSERT_TRUE(ok);
                    ASSERT_EQ(n, want.size());
                    std::string expect = s;
                    for (size_t i = want.size(); i-- > 0;) expect.replace(want[i].first, want[i].second, repl);
                    ExpectLikeRef(r, expect, "after the replace-all");
                    ASSERT_TRUE(Export(r) == expect) << "replaced by " << repl << ", limit " << limit;
                    pm::mle::UndoLog log;
                    log.RecordBatch(std::move(u), 0, 0);
                    uint64_t a, cur;
                    ASSERT_TRUE(log.Undo(r, &a, &cur));
                    ExpectLikeRef(r, s, "after undo");
                    ASSERT_TRUE(Export(r) == s) << "undo of " << repl << ", limit " << limit;
                }
            }
#ifdef PM_TEST_SEAMS
            pm::mle::SetInPlaceLimit(size_t(1) << 20);
#endif
        }
    }
}

TEST(MleTextUndo, TypingRunsJoinAndStepsUndoInOrder) {
    Text t;
    pm::mle::UndoLog log;
    std::string typed = "Hallo";
    for (size_t i = 0; i < typed.size(); ++i) {
        ASSERT_TRUE(t.Insert(i, typed.substr(i, 1)));
        log.Record(pm::mle::UndoLog::kTyping, i, "", typed.substr(i, 1), i, i);
    }
    EXPECT_EQ(log.Steps(), 1u) << "a typing run is one step";
    log.Seal();
    ASSERT_TRUE(t.Insert(5, " Welt"));
    log.Record(pm::mle::UndoLog::kOther, 5, "", " Welt", 5, 5);
    // Two Backspaces join into one step.
    t.Erase(9, 1);
    log.Record(pm::mle::UndoLog::kDeleting, 9, "t", "", 10, 10);
    t.Erase(8, 1);
    log.Record(pm::mle::UndoLog::kDeleting, 8, "l", "", 9, 9);
    EXPECT_EQ(log.Steps(), 3u);
    uint64_t a, c;
    ASSERT_TRUE(log.Undo(t, &a, &c));
    EXPECT_EQ(Export(t), "Hallo Welt");
    EXPECT_EQ(c, 10u) << "the cursor goes back to where the step began";
    ASSERT_TRUE(log.Undo(t, &a, &c));
    EXPECT_EQ(Export(t), "Hallo");
    ASSERT_TRUE(log.Undo(t, &a, &c));
    EXPECT_EQ(Export(t), "");
    EXPECT_FALSE(log.Undo(t, &a, &c));
}

// Undo takes an insert back by its length: the log keeps no copy of what
// went in, so that a big paste (a whole text pasted again) costs the log
// nothing and does not push the steps before it out of the log's bound.
TEST(MleTextUndo, AnInsertCostsTheLogNothingOfItsSize) {
    const struct {
        const char* name;
        size_t size;
        pm::mle::UndoLog::Kind kind;
    } cases[] = {
        {"a paste larger than the bound", 3 << 20, pm::mle::UndoLog::kOther},
        {"a typing run larger than the bound", 3 << 20, pm::mle::UndoLog::kTyping},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Text t;
        ASSERT_TRUE(t.Append("Anfang Ende"));
        pm::mle::UndoLog log;
        log.SetLimit(1 << 20);
        t.Erase(0, 7);
        log.Record(pm::mle::UndoLog::kDeleting, 0, "Anfang ", "", 7, 7);
        log.Seal();
        std::string big(c.size, 'x');
        if (c.kind == pm::mle::UndoLog::kTyping) {
            // Typed in pieces that join into one run.
            for (size_t at = 0; at < big.size(); at += 4096) {
                ASSERT_TRUE(t.Insert(at, std::string_view(big).substr(at, 4096)));
                log.Record(c.kind, at, "", big.substr(at, 4096), at, at);
            }
        } else {
            ASSERT_TRUE(t.Insert(0, big));
            log.Record(c.kind, 0, "", big, 0, 0);
        }
        EXPECT_EQ(log.Steps(), 2u) << "the step before is kept";
        uint64_t a, cur;
        ASSERT_TRUE(log.Undo(t, &a, &cur));
        EXPECT_EQ(Export(t), "Ende");
        ASSERT_TRUE(log.Undo(t, &a, &cur));
        EXPECT_EQ(Export(t), "Anfang Ende");
    }
}

TEST(MleTextUndo, UndoOfAnEditThatJoinedACharacter) {
    // Typing LF after a lone CR makes CR LF; undo must restore the bytes.
    Text t;
    ASSERT_TRUE(t.Append("a\rb"));
    ASSERT_TRUE(t.Insert(2, "\n"));
    EXPECT_EQ(t.Chars(), 3u);
    pm::mle::UndoLog log;
    log.Record(pm::mle::UndoLog::kTyping, 2, "", "\n", 2, 2);
    uint64_t a, c;
    ASSERT_TRUE(log.Undo(t, &a, &c));
    EXPECT_EQ(Export(t), "a\rb");
    ExpectLikeRef(t, "a\rb", "after undo");
}

// ---- Removals that move chunks ----------------------------------------------

// Removing the whole text moves every chunk into the run and undo moves
// them back: no chunk is copied either way, and the bytes come back exactly.
TEST(MleTextSplice, WholeTextRemovalMovesChunksAndUndoRestoresTheBytes) {
    for (const auto& c : ImportCases()) {
        if (c.bytes.empty()) continue;
        SCOPED_TRACE(c.name);
        Text t;
        Import(t, c.bytes);
        size_t live = pm::mle::QueryChunkPool().live;
        pm::mle::Run run;
        ASSERT_TRUE(t.Splice(0, t.Bytes(), &run, nullptr));
        ExpectLikeRef(t, "", "after the removal");
        EXPECT_EQ(run.Bytes(), c.bytes.size());
        EXPECT_TRUE(run.ToString() == c.bytes);
        EXPECT_EQ(pm::mle::QueryChunkPool().live, live) << "the chunks moved, none was copied";
        pm::mle::UndoLog log;
        log.RecordRun(pm::mle::UndoLog::kOther, 0, std::move(run), "", 0, 0);
        uint64_t a, cur;
        ASSERT_TRUE(log.Undo(t, &a, &cur));
        ExpectLikeRef(t, c.bytes, "after undo");
        EXPECT_TRUE(Export(t) == c.bytes);
        EXPECT_EQ(pm::mle::QueryChunkPool().live, live) << "the chunks came back, none was copied";
    }
}

// A text that goes (destroyed or cleared) gives its chunks back: all its
// regions at once when it held every chunk, one by one when another text or
// an undo step's run holds chunks too, whose bytes then stay as they were.
TEST(MleTextMemory, TextGoingAwayKeepsOtherHoldersChunks) {
    ASSERT_EQ(pm::mle::QueryChunkPool().live, 0u);
    std::string a, b;
    for (int i = 0; i < 150000; ++i) a += "Zeile \xC3\xA4 " + std::to_string(i) + "\r\n";
    for (int i = 0; i < 20000; ++i) b += "andere \xE2\x82\xAC" + std::to_string(i) + "\n";
    enum Holder { kNone, kText, kRun };
    const struct {
        const char* name;
        Holder other;
        bool clear;  // Clear() rather than the destructor
    } kCases[] = {
        {"alone, destroyed", kNone, false},         {"alone, cleared", kNone, true},
        {"beside a text, destroyed", kText, false}, {"beside a text, cleared", kText, true},
        {"beside a run, destroyed", kRun, false},   {"beside a run, cleared", kRun, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        auto other = std::make_unique<Text>();
        pm::mle::Run run;
        if (c.other != kNone) Import(*other, b);
        if (c.other == kRun) {
            ASSERT_TRUE(other->Splice(100, 40000, &run, nullptr));
        }
        const std::string kept = c.other == kRun ? run.ToString() : Export(*other);
        size_t otherLive = pm::mle::QueryChunkPool().live;
        {
            auto t = std::make_unique<Text>();
            Import(*t, a);
            ASSERT_GT(pm::mle::QueryChunkPool().live, otherLive + 1024) << "more than one region";
            if (c.clear) {
                t->Clear();
                EXPECT_EQ(pm::mle::QueryChunkPool().live, otherLive);
                ExpectLikeRef(*t, "", "cleared");
                // The cleared text and the pool take a new text.
                Import(*t, a);
                ExpectLikeRef(*t, a, "imported again");
                EXPECT_TRUE(Export(*t) == a);
            }
        }
        EXPECT_EQ(pm::mle::QueryChunkPool().live, otherLive);
        if (c.other == kNone) {
            EXPECT_EQ(pm::mle::QueryChunkPool().regions, 0u) << "the regions went with the text";
        }
        if (c.other == kRun) {
            EXPECT_TRUE(run.ToString() == kept);
        } else {
            EXPECT_EQ(other->Check(), "");
            EXPECT_TRUE(Export(*other) == kept);
        }
        run = pm::mle::Run();
        other.reset();
        EXPECT_EQ(pm::mle::QueryChunkPool().live, 0u);
        EXPECT_EQ(pm::mle::QueryChunkPool().regions, 0u);
    }
}

// Removals of ranges that start and end anywhere (inside characters, at
// chunk edges, across many chunks), some with a text put in their place;
// undo gives back the exact bytes, and only the two end chunks are copied.
TEST(MleTextSplice, RangesAnywhereAndTheirUndo) {
    std::string s;
    for (int i = 0; i < 3000; ++i)
        s += std::to_string(i) + (i % 3 == 0 ? "\r\n" : i % 3 == 1 ? " \xC3\xA4\xE2\x82\xAC\n" : "\r");
    const uint64_t n = s.size();
    struct {
        uint64_t off, len;
        std::string ins;
    } cases[] = {
        {0, n, ""},
        {0, n, "neu\r\n"},
        {1, n - 2, ""},
        {0, 1, ""},
        {n - 1, 1, "\n"},
        {2047, 2, ""},
        {2040, 30000, "\xC3"},  // a lead byte before what follows
        {5, 20000, "\r"},  // CR in front of an LF that may follow
        {9000, 1, "\xA4"},  // a continuation byte inside a text
        {n / 2, 0, "eingef\xC3\xBCgt"},
        {n, 0, "am Ende"},
        {0, 0, "am Anfang"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.off) + "+" + std::to_string(c.len));
        Text t;
        Import(t, s);
        std::string m = s;
        size_t live = pm::mle::QueryChunkPool().live;
        pm::mle::Run run, put;
        Text src;
        ASSERT_TRUE(src.Append(c.ins));
        ASSERT_TRUE(src.Splice(0, src.Bytes(), &put, nullptr));
        size_t liveIns = pm::mle::QueryChunkPool().live;
        ASSERT_TRUE(t.Splice(c.off, c.len, &run, &put));
        EXPECT_TRUE(put.Empty());
        EXPECT_TRUE(run.ToString() == s.substr(c.off, c.len));
        m.replace(c.off, c.len, c.ins);
        ExpectLikeRef(t, m, "after the splice");
        EXPECT_TRUE(Export(t) == m);
        EXPECT_LE(pm::mle::QueryChunkPool().live, liveIns + 4) << "only the end chunks are copied";
        pm::mle::UndoLog log;
        log.RecordRun(pm::mle::UndoLog::kOther, c.off, std::move(run), c.ins, 0, 0);
        uint64_t a, cur;
        ASSERT_TRUE(log.Undo(t, &a, &cur));
        ExpectLikeRef(t, s, "after undo");
        EXPECT_TRUE(Export(t) == s);
        EXPECT_LE(pm::mle::QueryChunkPool().live, live + 8);
    }
}

TEST(MleTextMemory, FailedSpliceLeavesTheTextUnchanged) {
#ifndef PM_TEST_SEAMS
    GTEST_SKIP() << "needs the test seams (PM_TEST_SEAMS)";
#else
    std::string s;
    for (int i = 0; i < 2000; ++i) s += "Zeile \xC3\xA4\r\n";
    for (long after : {0L, 1L, 2L}) {
        SCOPED_TRACE(after);
        Text t;
        Import(t, s);
        Text src;
        ASSERT_TRUE(src.Append(std::string(5000, 'n')));
        pm::mle::Run run, put;
        ASSERT_TRUE(src.Splice(0, src.Bytes(), &put, nullptr));
        pm::mle::FailAllocationsAfter(after);
        bool ok = t.Splice(1001, 9000, &run, &put);
        pm::mle::FailAllocationsAfter(-1);
        EXPECT_FALSE(ok);
        EXPECT_TRUE(Export(t) == s);
        ExpectLikeRef(t, s, "after the failed splice");
        EXPECT_TRUE(run.Empty());
        EXPECT_EQ(put.ToString(), std::string(5000, 'n')) << "what was to go in is still there";
    }
#endif
}

// ---- Running out of memory --------------------------------------------------

// A replace-all that rewrites every chunk reuses the chunks it is done
// with: it needs only a few more chunks than the text has. One that
// changes no count is written into the chunks where they are.
TEST(MleTextMemory, ReplaceAllReusesTheChunksItRewrites) {
#ifndef PM_TEST_SEAMS
    GTEST_SKIP() << "needs the test seams (PM_TEST_SEAMS)";
#else
    std::string s;
    while (s.size() < 2000000) s += "eine Zeile mit e\r\n";
    const struct {
        const char* pat;
        const char* repl;
        long allowed;  // new chunks
    } kCases[] = {
        {"e", "E", 0},  // in place
        {"it", "\xC3\xAF", 64},  // the same size, one character fewer: rebuilt
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.pat);
        Text t;
        Import(t, s);
        ASSERT_GT(t.ChunkCount(), 900u);
        pm::mle::SetInPlaceLimit(0);
        pm::mle::Searcher se(t, c.pat, true);
        pm::mle::BatchUndo u;
        bool ok = false;
        pm::mle::FailAllocationsAfter(c.allowed);
        uint64_t n = pm::mle::ReplaceAll(t, se, 0, t.Bytes(), c.repl, &u, &ok);
        pm::mle::FailAllocationsAfter(-1);
        pm::mle::SetInPlaceLimit(size_t(1) << 20);
        EXPECT_TRUE(ok);
        std::string want;
        size_t count = 0;
        for (size_t at = 0, next; at < s.size(); at = next + strlen(c.pat)) {
            next = s.find(c.pat, at);
            if (next == std::string::npos) {
                want.append(s, at, std::string::npos);
                break;
            }
            want.append(s, at, next - at).append(c.repl);
            ++count;
        }
        EXPECT_EQ(n, count);
        ExpectLikeRef(t, want, "after the replace-all");
        EXPECT_TRUE(Export(t) == want);
    }
#endif
}

// Memory running out partway through a replace-all that grows the text:
// the replacements made so far stay, exactly those counted, and their undo
// gives back the text as it was.
TEST(MleTextMemory, ReplaceAllStoppedByMemoryKeepsWhatItDidAndUndoesIt) {
#ifndef PM_TEST_SEAMS
    GTEST_SKIP() << "needs the test seams (PM_TEST_SEAMS)";
#else
    std::string s;
    for (int i = 0; s.size() < 400000; ++i) s += (i % 2 ? "Wort \xC3\xA4\r\n" : "wort\n");
    for (long after : {0L, 3L, 9L, 40L}) {
        SCOPED_TRACE(after);
        Text t;
        Import(t, s);
        pm::mle::SetInPlaceLimit(0);
        pm::mle::Searcher se(t, "WORT", false);
        pm::mle::BatchUndo u;
        bool ok = true;
        pm::mle::FailAllocationsAfter(after);
        uint64_t n = pm::mle::ReplaceAll(t, se, 0, t.Bytes(), "ein viel l\xC3\xA4ngeres Wort", &u, &ok);
        pm::mle::FailAllocationsAfter(-1);
        EXPECT_FALSE(ok);
        EXPECT_EQ(u.Count(), n);
        auto all = RefMatches(s, "wort", "Wort");
        ASSERT_LT(n, all.size());
        std::string want = s;
        for (size_t k = size_t(n); k-- > 0;) want.replace(all[k], 4, "ein viel l\xC3\xA4ngeres Wort");
        ExpectLikeRef(t, want, "after the stop");
        EXPECT_TRUE(Export(t) == want);
        pm::mle::UndoLog log;
        log.RecordBatch(std::move(u), 0, 0);
        uint64_t a, cur;
        if (n) {
            ASSERT_TRUE(log.Undo(t, &a, &cur));
        }
        pm::mle::SetInPlaceLimit(size_t(1) << 20);
        ExpectLikeRef(t, s, "after undo");
        EXPECT_TRUE(Export(t) == s);
    }
#endif
}

// The undo of a replace-all that runs out of memory: nothing is taken
// back, or the replacements taken back stay so and the step keeps the
// others; the next undo with memory gives the text before the replace-all.
TEST(MleTextMemory, UndoOfReplaceAllStoppedByMemoryFinishesLater) {
#ifndef PM_TEST_SEAMS
    GTEST_SKIP() << "needs the test seams (PM_TEST_SEAMS)";
#else
    const struct {
        const char* line;  // every seventh line, the others "fill"
        const char* pat;
        const char* repl;
    } kCases[] = {
        {"ein viel langes Wort\n", "ein viel langes Wort", "x"},  // the undo grows the text
        {"Wort \xC3\xA4\r\n", "Wort", "ein viel l\xC3\xA4ngeres Wort"},  // it shrinks it
        {"abcdefgh\n", "abcdefgh", "ABCDEFGH"},  // the same size
    };
    for (const auto& c : kCases) {
        std::string s;
        for (int i = 0; i < 30000; ++i) s += i % 7 ? "fill fill fill\n" : c.line;
        for (long after : {0L, 9L, 30L})
            for (bool joined : {false, true}) {
                // Joined: the replace-all is one step with an insert made just
                // before it, and undoing the step takes back both.
                SCOPED_TRACE(std::string(c.pat) + " after " + std::to_string(after) + (joined ? ", joined" : ""));
                Text t;
                ASSERT_TRUE(t.Append(s));
                pm::mle::UndoLog log;
                if (joined) {
                    ASSERT_TRUE(t.Insert(0, "Vorne "));
                    log.Record(pm::mle::UndoLog::kOther, 0, std::string(), "Vorne ", 0, 0);
                }
                pm::mle::Searcher se(t, c.pat, true);
                pm::mle::BatchUndo u;
                bool ok = false;
                uint64_t n = pm::mle::ReplaceAll(t, se, 0, t.Bytes(), c.repl, &u, &ok);
                ASSERT_TRUE(ok);
                ASSERT_EQ(n, 30000u / 7 + 1);
                std::string replaced = Export(t);
                log.RecordBatch(std::move(u), 0, 0, joined);
                ASSERT_EQ(log.Steps(), 1u);
                uint64_t a, cur;
                bool partly = false;
                pm::mle::FailAllocationsAfter(after);
                ok = log.Undo(t, &a, &cur, &partly);
                pm::mle::FailAllocationsAfter(-1);
                if (!ok) {
                    if (!partly) {
                        EXPECT_TRUE(Export(t) == replaced) << "the text as it was";
                    }
                    ExpectLikeRef(t, Export(t), "after the failed undo");
                    ASSERT_TRUE(log.CanUndo());
                    ASSERT_TRUE(log.Undo(t, &a, &cur));
                }
                EXPECT_FALSE(log.CanUndo());
                EXPECT_TRUE(Export(t) == s) << "the text before the replace-all";
                ExpectLikeRef(t, s, "after the undo");
            }
    }
#endif
}

// An import appended to a text, with the allocations failing at several
// points or not at all: what went in is a prefix of the import after every
// byte the text had, and the tree stays sound, whatever the state of the
// last chunk the import continues (full, ending in a CR or inside a UTF-8
// sequence, or holding only the last bytes of a character the chunk before
// began, which the import can complete).
TEST(MleTextMemory, ImportStopsCleanlyWhenMemoryRunsOut) {
#ifndef PM_TEST_SEAMS
    GTEST_SKIP() << "needs the test seams (PM_TEST_SEAMS)";
#else
    std::string lines;
    for (int i = 0; i < 40000; ++i)
        lines +=
            "\xC3\xA4"
            "b\r\n";
    const std::string ys(5000, 'y');
    const std::string none;
    const struct {
        const char* what;
        std::string text;  // appended first
        size_t at;  // then `put` inserted there
        std::string put;
        std::string import;
    } kCases[] = {
        {"a short text", "Anfang\r\n", 0, none, lines},
        {"a CR alone in the last chunk", std::string(2000, 'x'), 2000, "\r", "\n" + ys},
        {"a full last chunk ending in CR", std::string(1000, 'x') + "\r", 500, std::string(1031, 'x'), "\n" + ys},
        {"a full last chunk ending inside a sequence", std::string(1000, 'x') + "\xE2\x82", 500, std::string(1030, 'x'),
         "\xAC" + ys},
        {"the last chunk holding the end of a 4-byte sequence", std::string(1998, 'x') + "\xF0\x9F\x98", 0, none,
         "\xA4" + ys},
        {"the last chunk holding the end of a 3-byte sequence", std::string(1999, 'x') + "\xE2\x82", 0, none,
         "\xAC" + ys},
        {"an import that only completes the character", std::string(1998, 'x') + "\xF0\x9F\x98", 0, none, "\xA4"},
    };
    for (const auto& c : kCases) {
        for (long after : {-1L, 0L, 1L, 2L, 5L, 20L}) {
            SCOPED_TRACE(std::string(c.what) + ", allocations failing after " + std::to_string(after));
            Text t;
            ASSERT_TRUE(t.Append(c.text));
            if (!c.put.empty()) {
                ASSERT_TRUE(t.Insert(c.at, c.put));
            }
            std::string before = Export(t);
            ASSERT_EQ(t.Check(), "");
            pm::mle::FailAllocationsAfter(after);
            bool ok = t.Append(c.import);
            pm::mle::FailAllocationsAfter(-1);
            std::string got = Export(t);
            std::string whole = before + c.import;
            if (after < 0) {
                EXPECT_TRUE(ok);
            } else if (c.import.size() > size_t(after + 1) * 2048) {
                EXPECT_FALSE(ok) << "more chunks than memory for";
            }
            if (ok) {
                EXPECT_TRUE(got == whole) << "the whole import";
            } else {
                ASSERT_GE(got.size(), before.size());
                ASSERT_LT(got.size(), whole.size());
                EXPECT_TRUE(got == whole.substr(0, got.size())) << "a prefix of what was imported";
            }
            ExpectLikeRef(t, got, "after the import");
            // The text still takes edits.
            ASSERT_TRUE(t.Append("Ende"));
            EXPECT_EQ(t.Substr(t.Bytes() - 4, 4), "Ende");
            ExpectLikeRef(t, got + "Ende", "after an edit");
        }
    }
#endif
}

// A replace-all that runs out of memory stops between two replacements
// and counts the ones made, also when they do not fit the chunks they are
// in: never a text changed further than it says.
TEST(MleTextMemory, ReplaceAllOutOfMemoryChangesOnlyWhatItCounts) {
#ifndef PM_TEST_SEAMS
    GTEST_SKIP() << "needs the test seams (PM_TEST_SEAMS)";
#else
    std::string s;
    for (int i = 0; i < 3000; ++i) s += "Wort \xC3\xA4\r\n";
    const struct {
        const char* pat;
        const char* repl;
    } kCases[] = {
        {"Wort", "Ein langes Wort"},  // every chunk overflows
        {"\xC3\xA4", ""},  // every match shrinks its chunk
        {"Wort \xC3\xA4\r\n", "x\n"},  // whole lines
        {"Wort", "Satz"},  // written where they are, but for those across two chunks
    };
    for (const auto& c : kCases) {
        for (long after : {0L, 1L, 2L, 5L, 20L}) {
            SCOPED_TRACE(std::string(c.pat) + " by " + c.repl + " after " + std::to_string(after));
            Text t;
            ASSERT_TRUE(t.Append(s));
            pm::mle::Searcher se(t, c.pat, true);
            // The text with its first k matches replaced.
            auto replaced = [&](uint64_t k) {
                std::string w = s;
                size_t at = 0;
                for (uint64_t i = 0; i < k && (at = w.find(c.pat, at)) != std::string::npos; ++i) {
                    w.replace(at, strlen(c.pat), c.repl);
                    at += strlen(c.repl);
                }
                return w;
            };
            pm::mle::BatchUndo u;
            bool ok = true;
            pm::mle::FailAllocationsAfter(after);
            uint64_t n = pm::mle::ReplaceAll(t, se, 0, t.Bytes(), c.repl, &u, &ok);
            pm::mle::FailAllocationsAfter(-1);
            std::string got = Export(t);
            if (ok) {
                EXPECT_EQ(n, 3000u);
                EXPECT_TRUE(got == replaced(3000)) << "the whole replacement";
            } else {
                // Stopped between two replacements, and says after which.
                EXPECT_LT(n, 3000u);
                EXPECT_TRUE(got == replaced(n)) << "the text with the replacements counted, " << n;
            }
            ExpectLikeRef(t, got, "after the replace-all");
        }
    }
#endif
}

// An undo that runs out of memory leaves the text as it was and the step
// to be undone later.
TEST(MleTextMemory, FailedUndoKeepsTheTextAndTheStep) {
#ifndef PM_TEST_SEAMS
    GTEST_SKIP() << "needs the test seams (PM_TEST_SEAMS)";
#else
    const std::string q(20000, 'q');
    const struct {
        uint64_t off;
        std::string removed, inserted;  // by the edit undone
    } kCases[] = {
        {100, std::string(9000, 'r'), "ab"},  // inside
        {20000, std::string(9000, 'r'), "ab"},  // at the end
        {20000, std::string(9000, 'r'), ""},  // a deletion at the end
        {1990, "\xC3\xA4" + std::string(60, 'r'), "\xC3"},  // into a nearly full chunk
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.off) + ": " + std::to_string(c.removed.size()) + " bytes");
        std::string before = q;
        before.insert(size_t(c.off), c.removed);
        std::string after = q;
        after.insert(size_t(c.off), c.inserted);
        Text t;
        ASSERT_TRUE(t.Append(after));
        pm::mle::UndoLog log;
        log.Record(pm::mle::UndoLog::kOther, c.off, c.removed, c.inserted, 0, 0);
        uint64_t a, cur;
        pm::mle::FailAllocationsAfter(0);
        bool ok = log.Undo(t, &a, &cur);
        pm::mle::FailAllocationsAfter(-1);
        EXPECT_FALSE(ok);
        EXPECT_TRUE(Export(t) == after) << "the text as it was";
        ExpectLikeRef(t, after, "after the failed undo");
        ASSERT_TRUE(log.CanUndo()) << "the step is still there";
        ASSERT_TRUE(log.Undo(t, &a, &cur));
        EXPECT_TRUE(Export(t) == before);
        ExpectLikeRef(t, before, "after the undo");
    }
#endif
}

// An insert that runs out of memory leaves the text as it was, anywhere:
// inside a chunk, at the text's end (into a nearly full last chunk, too)
// and into an empty text.
TEST(MleTextMemory, FailedInsertLeavesTheTextUnchanged) {
#ifndef PM_TEST_SEAMS
    GTEST_SKIP() << "needs the test seams (PM_TEST_SEAMS)";
#else
    const std::string nearlyFull = std::string(1990, 'q') + "\xC3";
    const struct {
        std::string text;
        uint64_t at;  // beyond the end: at the end
        std::string ins;
    } kCases[] = {
        {std::string(20000, 'q'), 100, std::string(9000, 'z')},
        {std::string(20000, 'q'), 20000, std::string(9000, 'z')},
        {std::string(20000, 'q'), uint64_t(-1), std::string(9000, 'z')},
        {nearlyFull, nearlyFull.size(), "\xA4" + std::string(63, 'z')},
        {nearlyFull, 5, std::string(64, 'z')},
        {"", 0, std::string(9000, 'z')},
    };
    for (const auto& c : kCases) {
        // Each insert needs a new chunk, and none more than eight.
        for (long after : {0L, 1L, 2L, 8L}) {
            SCOPED_TRACE(std::to_string(c.text.size()) + " bytes, at " + std::to_string(c.at) + ", after " +
                         std::to_string(after));
            Text t;
            ASSERT_TRUE(t.Append(c.text));
            pm::mle::FailAllocationsAfter(after);
            bool ok = t.Insert(c.at, c.ins);
            pm::mle::FailAllocationsAfter(-1);
            if (after == 0) {
                EXPECT_FALSE(ok) << "no chunk to spare";
            } else if (after == 8) {
                EXPECT_TRUE(ok) << "chunks enough";
            }
            std::string want = c.text;
            if (ok) want.insert(std::min<size_t>(c.at, want.size()), c.ins);
            EXPECT_TRUE(Export(t) == want) << (ok ? "the whole insert" : "the text as it was");
            ExpectLikeRef(t, want, "after the insert");
        }
    }
#endif
}

}  // namespace
