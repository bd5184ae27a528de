// Search and replace-all over the editing control's text, with Unicode
// simple case folding when case is ignored, and the conversion of the
// application's code page 850 texts into the text's encoding.
#include <algorithm>
#include <cstring>

#include "codepage.h"
#include "mle_text.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__) && defined(__SSE2__)
#include <immintrin.h>
// The AVX2 step needs only a GNU-style compiler for x86-64: PairAvx2 carries its own target
// attribute, so the rest of the program can be built for older processors, and g_avx2 decides at
// run time whether it is called.
#define PM_SEARCH_AVX2 1
#endif

namespace pm::mle {

// The length must come from CharLen for the same bytes, as nothing is validated here. A CR of
// length 1 gives its own value; a CR with a longer length stands for the whole line end and gives
// kCrLf. Any other single byte from 0x80 up is read as code page 850.
char32_t CharValue(const uint8_t* p, int len) {
    if (len == 1) return p[0] < 0x80 ? char32_t(p[0]) : cp850::ToUnicode(p[0]);
    if (p[0] == '\r') return kCrLf;
    if (len == 2) return char32_t(((p[0] & 0x1F) << 6) | (p[1] & 0x3F));
    if (len == 3) return char32_t(((p[0] & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
    return char32_t(((p[0] & 0x07) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) | (p[3] & 0x3F));
}

std::string FromCp850(const Text& t, std::string_view cp850) {
    if (!t.IsUtf8()) return std::string(cp850);
    return cp850::ToUtf8(cp850);
}

// Simple case folding (one character to one character) for the scripts a
// plain-text editor meets: Latin, Greek, Cyrillic, Armenian, Georgian, the
// letterlike symbols and the full-width forms.
char32_t FoldCase(char32_t c) {
    // Plain ASCII leaves here first, since it makes up the bulk of most texts.
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    if (c < 0x100) {
        // The micro sign folds to the Greek letter mu, so a fold can leave its block and change
        // the length of the character in UTF-8.
        if (c == 0xB5) return 0x3BC;
        // 0xD7 is the multiplication sign, which sits among the capitals but has no lower case.
        if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
        return c;
    }
    // For blocks where capitals and small letters alternate, the fold is the next code point.
    // Which parity the capitals have changes along the block: 0x100 gives 0x101 by the even rule,
    // 0x139 gives 0x13A by the odd one. 0x130 and 0x138 lie between the ranges and fold to
    // themselves.
    auto even = [&](char32_t lo, char32_t hi) { return c >= lo && c <= hi && (c & 1) == 0; };
    auto odd = [&](char32_t lo, char32_t hi) { return c >= lo && c <= hi && (c & 1) == 1; };
    if (c < 0x250) {
        if (even(0x100, 0x12F) || even(0x132, 0x137) || odd(0x139, 0x148) || even(0x14A, 0x177) || odd(0x179, 0x17E) ||
            odd(0x1CD, 0x1DC) || even(0x1DE, 0x1EF) || even(0x1F8, 0x21F) || even(0x222, 0x233) || even(0x246, 0x24F))
            return c + 1;
        switch (c) {
            case 0x178: return 0xFF;
            // The long s folds to an ASCII letter. Together with the Kelvin sign below it is why
            // 's' and 'k' are kept off the ASCII-only path in SetUpPair and end the fixed prefix
            // in the constructor.
            case 0x17F: return 's';
            case 0x181: return 0x253;
            case 0x186: return 0x254;
            case 0x189: return 0x256;
            case 0x18A: return 0x257;
            case 0x18E: return 0x1DD;
            case 0x18F: return 0x259;
            case 0x190: return 0x25B;
            case 0x193: return 0x260;
            case 0x194: return 0x263;
            case 0x196: return 0x269;
            case 0x197: return 0x268;
            case 0x19C: return 0x26F;
            case 0x19D: return 0x272;
            case 0x19F: return 0x275;
            case 0x1A9: return 0x283;
            case 0x1AE: return 0x288;
            case 0x1B1: return 0x28A;
            case 0x1B2: return 0x28B;
            case 0x1B7: return 0x292;
            case 0x182:
            case 0x184:
            case 0x187:
            case 0x18B:
            case 0x191:
            case 0x198:
            case 0x1A0:
            case 0x1A2:
            case 0x1A4:
            case 0x1A7:
            case 0x1AC:
            case 0x1AF:
            case 0x1B3:
            case 0x1B5:
            case 0x1B8:
            case 0x1BC:
            case 0x1F4: return c + 1;
            // These digraphs have three forms, capital, title case and small, in a row. The
            // capital moves by 2 and the title form by 1, so both 0x1C4 and 0x1C5 give 0x1C6.
            case 0x1C4:
            case 0x1C7:
            case 0x1CA:
            case 0x1F1: return c + 2;
            case 0x1C5:
            case 0x1C8:
            case 0x1CB:
            case 0x1F2: return c + 1;
            case 0x1F6: return 0x195;
            case 0x1F7: return 0x1BF;
            case 0x220: return 0x19E;
            case 0x23A: return 0x2C65;
            case 0x23B: return 0x23C;
            case 0x23D: return 0x19A;
            case 0x23E: return 0x2C66;
            case 0x241: return 0x242;
            case 0x243: return 0x180;
            case 0x244: return 0x289;
            case 0x245: return 0x28C;
            default: return c;
        }
    }
    if (c >= 0x370 && c < 0x400) {
        // 0x3A2 is an unassigned gap in the capitals, opposite the final sigma at 0x3C2.
        if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 32;
        if (even(0x3D8, 0x3EF) || even(0x370, 0x373)) return c + 1;
        switch (c) {
            case 0x345: return 0x3B9;
            case 0x376: return 0x377;
            case 0x37F: return 0x3F3;
            case 0x386: return 0x3AC;
            case 0x388:
            case 0x389:
            case 0x38A: return c + 37;
            case 0x38C: return 0x3CC;
            case 0x38E:
            case 0x38F: return c + 63;
            // Final sigma folds to the ordinary one, so a word in capitals finds its small form
            // whichever sigma it ends in.
            case 0x3C2: return 0x3C3;
            case 0x3CF: return 0x3D7;
            case 0x3D0: return 0x3B2;
            case 0x3D1: return 0x3B8;
            case 0x3D5: return 0x3C6;
            case 0x3D6: return 0x3C0;
            case 0x3F0: return 0x3BA;
            case 0x3F1: return 0x3C1;
            case 0x3F4: return 0x3B8;
            case 0x3F5: return 0x3B5;
            case 0x3F7: return 0x3F8;
            case 0x3F9: return 0x3F2;
            case 0x3FA: return 0x3FB;
            case 0x3FD:
            case 0x3FE:
            case 0x3FF: return c - 130;
            default: return c;
        }
    }
    if (c >= 0x400 && c < 0x530) {
        // Two distances: 0x400 goes to 0x450, while the basic alphabet from 0x410 goes to 0x430.
        if (c < 0x410) return c + 80;
        if (c < 0x430) return c + 32;
        if (even(0x460, 0x481) || even(0x48A, 0x4BF) || odd(0x4C1, 0x4CE) || even(0x4D0, 0x52F)) return c + 1;
        if (c == 0x4C0) return 0x4CF;
        return c;
    }
    if (c >= 0x531 && c <= 0x556) return c + 48;
    if ((c >= 0x10A0 && c <= 0x10C5) || c == 0x10C7 || c == 0x10CD) return c + 7264;
    // Here the small letters fold to the capitals, 0x13F8 to 0x13F0. The direction does not matter
    // as long as pattern and text go through the same function.
    if (c >= 0x13F8 && c <= 0x13FD) return c - 8;
    if (c >= 0x1E00 && c < 0x1F00) {
        if (even(0x1E00, 0x1E95) || even(0x1EA0, 0x1EFF)) return c + 1;
        if (c == 0x1E9B) return 0x1E61;
        // The capital sharp s becomes the small one, not "ss": a fold yields exactly one
        // character, so the folded pattern can be compared character by character.
        if (c == 0x1E9E) return 0xDF;
        return c;
    }
    if (c >= 0x1F00 && c < 0x2000) {
        char32_t lo = c & 0xF;
        char32_t row = c & 0xFFF0;
        // In these rows the capitals are the upper eight places and the small letters the lower
        // eight: 0x1F08 gives 0x1F00.
        if ((row == 0x1F00 || row == 0x1F10 || row == 0x1F20 || row == 0x1F30 || row == 0x1F40 || row == 0x1F60 ||
             row == 0x1F80 || row == 0x1F90 || row == 0x1FA0) &&
            lo >= 8) {
            // These two rows have six letters in each half, so the last two places hold nothing to
            // fold.
            if ((row == 0x1F10 || row == 0x1F40) && lo >= 0xE) return c;
            return c - 8;
        }
        switch (c) {
            case 0x1F59:
            case 0x1F5B:
            case 0x1F5D:
            case 0x1F5F: return c - 8;
            case 0x1FB8:
            case 0x1FB9:
            case 0x1FD8:
            case 0x1FD9:
            case 0x1FE8:
            case 0x1FE9: return c - 8;
            case 0x1FBA:
            // The accented vowels below have their small forms gathered from 0x1F70 on, hence a
            // distance of its own for each group: 0x1FBA - 74 is 0x1F70 and 0x1FC8 - 86 is 0x1F72.
            case 0x1FBB: return c - 74;
            case 0x1FBC: return 0x1FB3;
            case 0x1FBE: return 0x3B9;
            case 0x1FC8:
            case 0x1FC9:
            case 0x1FCA:
            case 0x1FCB: return c - 86;
            case 0x1FCC: return 0x1FC3;
            case 0x1FDA:
            case 0x1FDB: return c - 100;
            case 0x1FEA:
            case 0x1FEB: return c - 112;
            case 0x1FEC: return 0x1FE5;
            case 0x1FF8:
            case 0x1FF9: return c - 128;
            case 0x1FFA:
            case 0x1FFB: return c - 126;
            case 0x1FFC: return 0x1FF3;
            default: return c;
        }
    }
    switch (c) {
        case 0x2126: return 0x3C9;
        case 0x212A: return 'k';
        case 0x212B: return 0xE5;
        case 0x2132: return 0x214E;
        case 0x2183: return 0x2184;
        default: break;
    }
    if (c >= 0x2160 && c <= 0x216F) return c + 16;
    if (c >= 0x24B6 && c <= 0x24CF) return c + 26;
    if (c >= 0x2C00 && c <= 0x2C2F) return c + 48;
    if (c >= 0x2C80 && c <= 0x2CE3 && (c & 1) == 0) return c + 1;
    if (c >= 0xA640 && c <= 0xA66D && (c & 1) == 0) return c + 1;
    if (c >= 0xA680 && c <= 0xA69B && (c & 1) == 0) return c + 1;
    if (c >= 0xA722 && c <= 0xA76F && (c & 1) == 0 && c != 0xA730) return c + 1;
    if (c >= 0xFF21 && c <= 0xFF3A) return c + 32;
    if (c >= 0x10400 && c <= 0x10427) return c + 40;
    return c;
}

namespace {
// The ranges FoldCase maps from; every character outside folds to itself.
bool InFoldDomain(char32_t c) {
    return c < 0x590 || (c >= 0x10A0 && c < 0x1400) || (c >= 0x1E00 && c < 0x2200) || (c >= 0x2C00 && c < 0x2D00) ||
           (c >= 0xA640 && c < 0xA800) || (c >= 0xFF00 && c < 0xFF60) || (c >= 0x10400 && c < 0x10450);
}
}  // namespace

namespace {
// Rough frequency of a byte in German and English text, to pick the byte a
// search looks for first: the rarer, the fewer false candidates.
int Frequency(uint8_t b) {
    // Only the order of the weights matters, not their scale. A wrong guess makes a search slower
    // but never changes what it finds.
    static const int lower[26] = {60,  19, 30, 50, 120, 16, 30, 48, 75, 3,  12, 34, 25,
                                  100, 25, 8,  1,  70,  70, 60, 42, 7,  19, 1,  1,  11};
    if (b >= 'a' && b <= 'z') return lower[b - 'a'];
    // A capital weighs an eighth of its small letter, plus one so that it never reaches zero: 'e'
    // has 120, 'E' has 16.
    if (b >= 'A' && b <= 'Z') return lower[b - 'A'] / 8 + 1;
    if (b == ' ') return 150;
    if (b == '\r' || b == '\n') return 20;
    if (b >= '0' && b <= '9') return 5;
    if (b == '.' || b == ',' || b == '-') return 10;
    // In UTF-8 this byte leads the characters U+00C0 to U+00FF, among them the German umlauts and
    // the sharp s, so it is commoner than other bytes above ASCII.
    if (b == 0xC3) return 15;
    return b < 0x80 ? 3 : 2;
}
}  // namespace

// Prepares the fast path for patterns in which each character can be matched by ASCII bytes alone.
// pair_ is set only at the very end, so an early return leaves the search to the anchor bytes, and
// the half-filled low_ and mask_ go unread.
void Searcher::SetUpPair() {
    for (char ch : pat_) {
        uint8_t b = uint8_t(ch);
        if (b >= 0x80 || b == '\r' || b == '\n') return;
        // low_ holds the pattern in lower case when case is ignored, and as it stands otherwise.
        uint8_t f = cs_ || b < 'A' || b > 'Z' ? b : uint8_t(b + 32);
        if (!cs_ && (f == 'k' || f == 's')) return;
        // Setting bit 0x20 in a text byte makes 'A' and 'a' both 'a', so one comparison covers
        // both cases. Other characters need mask 0: with the bit set, '[' (0x5B) would turn into
        // '{' (0x7B) and match it wrongly.
        bool letter = !cs_ && f >= 'a' && f <= 'z';
        low_.push_back(char(f));
        mask_.push_back(letter ? char(0x20) : char(0));
    }
    // The two rarest positions (one, twice, for a single character).
    auto freq = [&](size_t j) {
        // When case is ignored both forms can turn up in the text, so their weights add up: 't'
        // counts 60 + 8 = 68.
        uint8_t f = uint8_t(low_[j]);
        return mask_[j] ? Frequency(f) + Frequency(uint8_t(f - 32)) : Frequency(f);
    };
    size_t a = 0;
    for (size_t j = 1; j < low_.size(); ++j)
        if (freq(j) < freq(a)) a = j;
    // b starts equal to a, and the test b == a lets the first other position in whatever its
    // weight. For "text" without case the weights are 68, 136, 2, 68: a is 2, b is 0, and the pair
    // is stored in ascending order as 0 and 2.
    size_t b = a;
    for (size_t j = 0; j < low_.size(); ++j)
        if (j != a && (b == a || freq(j) < freq(b))) b = j;
    // p2_ has to be the larger one: NextPair works out from it alone how far both bytes stay
    // inside a chunk.
    p1_ = std::min(a, b);
    p2_ = std::max(a, b);
    // The first 16 bytes again in fixed arrays, for the one-step comparison in Verify. lenBits_
    // has one bit for each pattern byte, so a pattern of 4 gives 0xF and what follows it in the
    // text is ignored.
    for (size_t j = 0; j < low_.size() && j < 16; ++j) {
        low16_[j] = uint8_t(low_[j]);
        mask16_[j] = uint8_t(mask_[j]);
        lenBits_ |= 1u << j;
    }
    pair_ = true;
}

#if defined(PM_SEARCH_AVX2)
namespace {
bool DetectAvx2() {
    // The processor data must be set up before it is asked for, as this runs during static
    // initialisation.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}
// Tested once at start-up. Where it is false, NextPair goes on with the narrower steps and finds
// the same starts.
const bool g_avx2 = DetectAvx2();

// The first start in [*x, full) whose two bytes agree, 32 starts a step;
// false when none is found before fewer than 32 are left (*x: where).
__attribute__((target("avx2"))) bool PairAvx2(const uint8_t* p, size_t* px, size_t full, size_t i1, size_t i2,
                                              uint8_t c1, uint8_t m1, uint8_t c2, uint8_t m2) {
    // Call only when g_avx2 is true; the instructions do not exist on other processors. The
    // caller's `full` keeps the loads in the chunk: a start below it has its second byte inside,
    // so 32 starts that end at or before it do too.
    const __m256i vc1 = _mm256_set1_epi8(char(c1)), vm1 = _mm256_set1_epi8(char(m1));
    const __m256i vc2 = _mm256_set1_epi8(char(c2)), vm2 = _mm256_set1_epi8(char(m2));
    size_t x = *px;
#define PM_PAIR_BITS(at) \
    uint32_t(_mm256_movemask_epi8(_mm256_and_si256( \
        _mm256_cmpeq_epi8(_mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + (at) + i1)), vm1), \
                          vc1), \
        _mm256_cmpeq_epi8(_mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + (at) + i2)), vm2), \
                          vc2))))
    for (; x + 64 <= full; x += 64) {
        // Bit k stands for start x + k, with the second 32 starts in the upper half, so the lowest
        // set bit is the first candidate: bit 37 means x + 37.
        uint64_t m = uint64_t(PM_PAIR_BITS(x)) | (uint64_t(PM_PAIR_BITS(x + 32)) << 32);
        if (m) {
            *px = x + size_t(__builtin_ctzll(m));
            return true;
        }
    }
    for (; x + 32 <= full; x += 32) {
        uint32_t m = PM_PAIR_BITS(x);
        if (m) {
            *px = x + size_t(__builtin_ctz(m));
            return true;
        }
    }
#undef PM_PAIR_BITS
    *px = x;
    // The caller carries on from *px, so no start is skipped or tested twice.
    return false;
}
}  // namespace
#endif

// The first start in [x, end) of the chunk p[0, n) that can be a match:
// both chosen bytes agree, or, for a start whose match would run past the
// chunk, every byte of the chunk from it on agrees.
size_t Searcher::NextPair(const uint8_t* p, size_t x, size_t end, size_t n) const {
    // With n = 2048 and p2_ = 5, `full` is at most 2043: start 2042 has its second byte at 2047,
    // the last of the chunk. A result is only a candidate and still has to go through Verify.
    const uint8_t c1 = uint8_t(low_[p1_]), m1 = uint8_t(mask_[p1_]);
    const uint8_t c2 = uint8_t(low_[p2_]), m2 = uint8_t(mask_[p2_]);
    // Starts before `full` have both bytes in the chunk.
    size_t full = n > p2_ ? std::min(end, n - p2_) : 0;
#if defined(PM_SEARCH_AVX2)
    if (g_avx2 && x + 32 <= full) {
        if (PairAvx2(p, &x, full, p1_, p2_, c1, m1, c2, m2)) return x;
    }
#endif
#if defined(__SSE2__)
    {
        const __m128i vc1 = _mm_set1_epi8(char(c1)), vm1 = _mm_set1_epi8(char(m1));
        const __m128i vc2 = _mm_set1_epi8(char(c2)), vm2 = _mm_set1_epi8(char(m2));
        for (; x + 16 <= full; x += 16) {
            __m128i a = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + x + p1_)), vm1);
            __m128i b = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + x + p2_)), vm2);
            unsigned m = unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, vc1), _mm_cmpeq_epi8(b, vc2))));
            if (m) return x + size_t(__builtin_ctz(m));
        }
    }
#endif
    // The starts left over from the wide steps, fewer than 16 with SSE2.
    for (; x < full; ++x)
        if (uint8_t(p[x + p1_] | m1) == c1 && uint8_t(p[x + p2_] | m2) == c2) return x;
    // From here the second byte lies outside the chunk. A start whose bytes agree up to the
    // chunk's end is reported as well, since the rest may follow in the next chunk; Verify then
    // hands it to VerifySlow.
    for (; x < end; ++x) {
        size_t j = 0;
        while (j < low_.size() && x + j < n && uint8_t(p[x + j] | uint8_t(mask_[j])) == uint8_t(low_[j])) ++j;
        if (j == low_.size() || x + j == n) return x;
    }
    return end;
}

Searcher::Searcher(const Text& t, std::string_view pattern, bool fCaseSensitive)
    : t_(t), cs_(fCaseSensitive), pat_(pattern) {
    // An empty pattern gets no anchor. Cursor ends at once for it, so NextCandidate is never
    // asked.
    if (pat_.empty()) return;
    SetUpPair();
    // anchorCount_ goes on counting past 4 although the list stops there: NextCandidate reads from
    // the count whether the list is complete or the table anchor_ has to be used.
    auto addAnchor = [&](uint8_t b) {
        if (anchor_[b]) return;
        anchor_[b] = true;
        if (anchorCount_ < 4) anchorList_[anchorCount_] = b;
        ++anchorCount_;
    };
    if (cs_) {
        // The rarest byte may lie in the middle of a character. That does no harm, because aoff_
        // leads back to the start of the pattern and Verify checks that a character starts there.
        size_t best = 0;
        for (size_t j = 1; j < pat_.size(); ++j)
            if (Frequency(uint8_t(pat_[j])) < Frequency(uint8_t(pat_[best]))) best = j;
        aoff_ = best;
        addAnchor(uint8_t(pat_[best]));
        return;
    }
    const uint8_t* p = reinterpret_cast<const uint8_t*>(pat_.data());
    // CR LF becomes one entry here, as it does when the text is read, so line ends compare as
    // single characters.
    for (size_t x = 0; x < pat_.size();) {
        int l = CharLen(p + x, pat_.size() - x);
        folded_.push_back(FoldCase(CharValue(p + x, l)));
        x += size_t(l);
    }
    // Characters whose every case form is one ASCII byte keep a fixed byte
    // offset; the anchor is the rarest of them, or the first other one.
    size_t fixed = 0;
    while (fixed < folded_.size() && folded_[fixed] < 0x80 && folded_[fixed] != 'k' && folded_[fixed] != 's') ++fixed;
    // The first character that is not fixed still has a known offset, because everything before it
    // takes one byte; the ones after it do not. It counts as 15, and a fixed character takes over
    // only when rarer: in "xé" the 'x' weighs 1 + 1 = 2 and becomes the anchor.
    size_t best = fixed < folded_.size() ? fixed : 0;
    int bestFreq = fixed < folded_.size() ? 15 : 1000;
    for (size_t j = 0; j < fixed; ++j) {
        char32_t c = folded_[j];
        int f = (c >= 'a' && c <= 'z') ? Frequency(uint8_t(c)) + Frequency(uint8_t(c - 32)) : Frequency(uint8_t(c));
        if (f < bestFreq) {
            bestFreq = f;
            best = j;
        }
    }
    // An index into folded_ serves as a byte offset because all characters before it are single
    // bytes in any match.
    aoff_ = best;
    char32_t f0 = folded_[best];
    if (best < fixed) {
        addAnchor(uint8_t(f0));
        if (f0 >= 'a' && f0 <= 'z') addAnchor(uint8_t(f0 - 32));
        return;
    }
    if (f0 == kCrLf) {
        addAnchor('\r');
        return;
    }
    // Every character that folds like the anchor can start it: its UTF-8
    // lead byte, and in a code page 850 text its single byte.
    auto addChar = [&](char32_t c) {
        // Both encodings are noted whatever the text uses. A byte that does not apply costs some
        // false candidates, which Verify rejects. For 's' the anchors are 's', 'S' and 0xC5, the
        // lead byte of the long s.
        std::string u;
        cp850::AppendUtf8(&u, c);
        addAnchor(uint8_t(u[0]));
        int b = cp850::FromUnicode(c);
        if (b >= 0x80) addAnchor(uint8_t(b));
    };
    addChar(f0);
    if (InFoldDomain(f0) || f0 < 0x80) {
        for (char32_t c = 0; c < 0x10450; ++c) {
            // Jumps to just before the next range, so that the loop's own step lands on its first
            // character: from 0x590 to 0x109F, then 0x10A0.
            if (!InFoldDomain(c)) {
                if (c < 0x10A0)
                    c = 0x10A0 - 1;
                else if (c < 0x1E00)
                    c = 0x1E00 - 1;
                else if (c < 0x2C00)
                    c = 0x2C00 - 1;
                else if (c < 0xA640)
                    c = 0xA640 - 1;
                else if (c < 0xFF00)
                    c = 0xFF00 - 1;
                else if (c < 0x10400)
                    c = 0x10400 - 1;
                continue;
            }
            if (c != f0 && FoldCase(c) == f0) addChar(c);
        }
    }
}

// Returns the next place in [from, end) that holds an anchor byte, or end. What it finds is the
// place of the anchor, not of the match; Cursor::Next takes aoff_ off.
size_t Searcher::NextCandidate(const uint8_t* p, size_t from, size_t end) const {
    if (anchorCount_ == 1) {
        const void* q = std::memchr(p + from, anchorList_[0], end - from);
        return q ? size_t(static_cast<const uint8_t*>(q) - p) : end;
    }
    size_t x = from;
#if defined(__SSE2__)
    // Unused places repeat the first anchor, so two or three anchors run through the same four
    // comparisons without a false hit.
    if (anchorCount_ <= 4) {
        __m128i a0 = _mm_set1_epi8(char(anchorList_[0]));
        __m128i a1 = _mm_set1_epi8(char(anchorList_[1]));
        __m128i a2 = _mm_set1_epi8(char(anchorCount_ > 2 ? anchorList_[2] : anchorList_[0]));
        __m128i a3 = _mm_set1_epi8(char(anchorCount_ > 3 ? anchorList_[3] : anchorList_[0]));
        auto hit = [&](__m128i v) {
            return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, a0), _mm_cmpeq_epi8(v, a1)),
                                _mm_or_si128(_mm_cmpeq_epi8(v, a2), _mm_cmpeq_epi8(v, a3)));
        };
        // 64 bytes a step while nothing is found.
        for (; x + 64 <= end; x += 64) {
            const __m128i* q = reinterpret_cast<const __m128i*>(p + x);
            __m128i any = _mm_or_si128(_mm_or_si128(hit(_mm_loadu_si128(q)), hit(_mm_loadu_si128(q + 1))),
                                       _mm_or_si128(hit(_mm_loadu_si128(q + 2)), hit(_mm_loadu_si128(q + 3))));
            // The wide step only tells that there is a hit somewhere in the 64 bytes; the loop
            // below starts at the same x and finds the exact place.
            if (_mm_movemask_epi8(any)) break;
        }
        for (; x + 16 <= end; x += 16) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + x));
            __m128i m = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, a0), _mm_cmpeq_epi8(v, a1)),
                                     _mm_or_si128(_mm_cmpeq_epi8(v, a2), _mm_cmpeq_epi8(v, a3)));
            int bits = _mm_movemask_epi8(m);
            if (bits) return x + size_t(__builtin_ctz(unsigned(bits)));
        }
    }
#endif
    for (; x < end; ++x)
        if (anchor_[p[x]]) return x;
    return end;
}

// Tests the candidate that starts at x in the chunk d[0, n), whose first byte has offset base in
// the text. On success m->bytes points into the chunk itself and is good only until the text
// changes. A candidate that runs out of the chunk goes to VerifySlow.
bool Searcher::Verify(const uint8_t* d, size_t n, uint64_t base, size_t x, uint64_t to, Match* m) const {
    size_t y;
    if (pair_) {
        // ASCII characters that only ASCII characters match: a match of
        // theirs starts and ends where characters do.
        const size_t l = low_.size();
        if (x + l > n) return VerifySlow(base + x, to, m);
#if defined(__SSE2__)
        // The load reads 16 bytes even for a short pattern, so it needs that many left in the
        // chunk. Nearer to the end, and for longer patterns, the bytes are compared one by one.
        if (x + 16 <= n && l <= 16) {
            __m128i v = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(d + x)),
                                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(mask16_)));
            unsigned eq = unsigned(
                _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(low16_)))));
            if ((eq & lenBits_) != lenBits_) return false;
        } else
#endif
        {
            for (size_t j = 0; j < l; ++j)
                if (uint8_t(d[x + j] | uint8_t(mask_[j])) != uint8_t(low_[j])) return false;
        }
        y = x + l;
        // A match has to end by `to`, not merely start before it.
        if (base + y > to) return false;
        m->off = base + x;
        m->len = l;
        m->bytes = reinterpret_cast<const char*>(d + x);
        return true;
    }
    if (!IsCharStart(std::string_view(reinterpret_cast<const char*>(d), n), x)) return false;
    if (cs_) {
        size_t l = pat_.size();
        if (x + l > n) return VerifySlow(base + x, to, m);
        if (std::memcmp(d + x, pat_.data(), l) != 0) return false;
        y = x + l;
        // Equal bytes are not enough: the pattern's last byte may be followed by more bytes of the
        // same character, and replacing the match would then split it.
        if (y < n && !IsCharStart(std::string_view(reinterpret_cast<const char*>(d), n), y)) return false;
    } else {
        y = x;
        for (char32_t f : folded_) {
            if (y >= n) return VerifySlow(base + x, to, m);
            uint8_t b = d[y];
            // CR is left to CharLen, which has to see whether it belongs to a two-byte line end.
            if (b < 0x80 && b != '\r') {
                // A one-byte character: its fold is its lower case.
                if (char32_t(b >= 'A' && b <= 'Z' ? b + 32 : b) != f) return false;
                ++y;
                continue;
            }
            int l = CharLen(d + y, n - y);
            if (FoldCase(CharValue(d + y, l)) != f) return false;
            y += size_t(l);
        }
    }
    if (base + y > to) return false;
    m->off = base + x;
    // The length is that of the text, not of the pattern: "k" matches the Kelvin sign with three
    // bytes.
    m->len = y - x;
    m->bytes = reinterpret_cast<const char*>(d + x);
    return true;
}

// The same test for a match that crosses chunks, made on a copy of the bytes around it. It is
// slower, but needed only near the ends of chunks.
bool Searcher::VerifySlow(uint64_t off, uint64_t to, Match* m) const {
    // A few bytes before the start decide whether a character starts there.
    size_t pre = size_t(std::min<uint64_t>(off, 3));
    // A character takes at most 4 bytes, so a folded pattern of 5 characters asks for 24. The 4
    // extra bytes show what follows the match. Near the end of the text fewer may come back, hence
    // the size checks below.
    size_t need = cs_ ? pat_.size() + 4 : folded_.size() * 4 + 4;
    std::string buf = t_.Substr(off - pre, need + pre);
    if (!IsCharStart(buf, pre)) return false;
    const uint8_t* d = reinterpret_cast<const uint8_t*>(buf.data());
    size_t y;
    if (cs_) {
        if (buf.size() < pre + pat_.size() || std::memcmp(d + pre, pat_.data(), pat_.size()) != 0) return false;
        y = pre + pat_.size();
        if (!IsCharStart(buf, y)) return false;
    } else {
        y = pre;
        for (char32_t f : folded_) {
            if (y >= buf.size()) return false;
            int l = CharLen(d + y, buf.size() - y);
            if (FoldCase(CharValue(d + y, l)) != f) return false;
            y += size_t(l);
        }
    }
    // Back from a place in the copy to a length counted from the start of the match.
    y -= pre;
    if (off + y > to) return false;
    m->off = off;
    m->len = y;
    // The copy goes away on return, so there is nothing to point to; MatchSource::Note fetches the
    // bytes again when it sees null.
    m->bytes = nullptr;
    return true;
}

Searcher::Cursor::Cursor(const Searcher& s, uint64_t from, uint64_t to, SearchProgress* progress)
    : s_(s), w_(s.text(), from), pos_(from), to_(std::min(to, s.text().Bytes())), progress_(progress) {
    // An empty range or pattern ends the cursor before its first step. ReplaceAll relies on that
    // for a cursor that yields nothing.
    if (s.Empty() || from >= to_) end_ = true;
    if (progress_) report_ = from + progress_->every;
}

bool Searcher::Cursor::Next(Match* m) {
    // NextPair returns starts of matches, NextCandidate places of anchors; an offset of 0 lets the
    // rest treat both alike.
    const uint64_t aoff = s_.pair_ ? 0 : s_.aoff_;
    while (!end_) {
        const uint8_t* d;
        size_t n;
        uint64_t base;
        // After a match the walker still stands on the same chunk, so the next call takes it up
        // again at pos_.
        if (!w_.Whole(&d, &n, &base) || base >= to_) {
            end_ = true;
            return false;
        }
        // Anchor bytes at x mean a match starting at base + x - aoff, which
        // may lie in the chunk before.
        size_t x = pos_ > base ? size_t(pos_ - base + aoff) : 0;
        // Anchors of matches that start before to_ lie below to_ + aoff, which may be past this
        // chunk; n then limits them.
        size_t lim = size_t(std::min<uint64_t>(n, to_ - base + aoff));
        while (x < lim) {
            x = s_.pair_ ? s_.NextPair(d, x, lim, n) : s_.NextCandidate(d, x, lim);
            if (x >= lim) break;
            // Guards the unsigned subtraction at the start of the text: an anchor at 1 with aoff 3
            // cannot belong to a match.
            if (base + x >= aoff) {
                // With base 4096, aoff 3 and an anchor at x = 1 the match starts at 4094, in the
                // chunk before, so it has to be checked on a copy. Starts below pos_ were dealt
                // with earlier or overlap the last match.
                uint64_t start = base + x - aoff;
                bool ok = start >= pos_ && (start >= base ? s_.Verify(d, n, base, size_t(start - base), to_, m)
                                                          : s_.VerifySlow(start, to_, m));
                if (ok) {
                    // Going on behind the match keeps matches apart: "aa" is found in "aaaa" at 0
                    // and 2, not at 1.
                    pos_ = m->off + std::max<uint64_t>(m->len, 1);
                    return true;
                }
            }
            ++x;
        }
        // Every start up to the last anchor place of this chunk is done.
        uint64_t done = base + n >= aoff ? base + n - aoff : 0;
        pos_ = std::max<uint64_t>(pos_, done);
        w_.Next();
        // At most one report for each chunk; the next is due progress_->every bytes after this
        // chunk's end.
        if (progress_ && base + n >= report_) {
            progress_->At(base + n, w_.CharsBefore());
            report_ = base + n + progress_->every;
        }
    }
    return false;
}

bool Searcher::Find(uint64_t from, uint64_t to, Match* m) const {
    Cursor c(*this, from, to);
    return c.Next(m);
}

// The matches are in ascending order and do not overlap. Their `bytes` point into the text's
// chunks, so use them before the text is edited.
std::vector<Match> Searcher::FindAll(uint64_t from, uint64_t to) const {
    std::vector<Match> v;
    Cursor c(*this, from, to);
    Match m;
    while (c.Next(&m)) v.push_back(m);
    return v;
}

namespace {
size_t g_inPlaceLimit = size_t(1) << 20;
}  // namespace

#ifdef PM_TEST_SEAMS
void SetInPlaceLimit(size_t n) { g_inPlaceLimit = n; }
#endif
size_t InPlaceLimit() { return g_inPlaceLimit; }

// The bound grows with the text, between 4096 and the overall limit: 1000 chunks give 4096, 100000
// chunks give 25000, and eight million chunks are held to 1048576.
size_t InPlaceLimitFor(const Text& t) { return std::min(g_inPlaceLimit, std::max<size_t>(t.ChunkCount() / 4, 4096)); }

namespace {
// Feeds the matches of a search to a batch as edits, noting what each
// removes for the undo log: first the matches found already, then the
// rest of the search.
struct MatchSource : Text::EditSource {
    Searcher::Cursor& cur;
    // A reference like the cursor, so the vector must stay unchanged for as long as the source is
    // read.
    const std::vector<Match>& found;
    size_t next = 0;
    std::string_view repl;
    BatchUndo* undo;
    uint64_t count = 0;
    int64_t shift = 0;  // new offset minus old offset so far
    const Text& t;
    std::string spill;  // a match's bytes when they lie in two chunks
    MatchSource(Searcher::Cursor& c, const std::vector<Match>& f, const Text& text, std::string_view r, BatchUndo* u)
        : cur(c), found(f), repl(r), undo(u), t(text) {}
    bool Next(Edit* e) override {
        Match m;
        // The cursor stopped right after the last match in `found`, so passing from one to the
        // other neither skips nor repeats a match.
        if (next < found.size())
            m = found[next++];
        else if (!cur.Next(&m))
            return false;
        e->off = m.off;
        e->del = m.len;
        e->ins = repl;
        // The note comes before the shift is updated, because a match is moved only by the
        // replacements ahead of it.
        if (undo) Note(m);
        shift += int64_t(repl.size()) - int64_t(m.len);
        ++count;
        return true;
    }
    void Note(const Match& m) {
        std::string_view removed;
        if (m.bytes) {
            removed = std::string_view(m.bytes, size_t(m.len));
        } else {
            spill = t.Substr(m.off, m.len);
            removed = spill;
        }
        // Offsets are recorded as they are in the new text. When "ab" becomes "xyz" at 0 and 10,
        // the second is noted at 11.
        undo->Add(uint64_t(int64_t(m.off) + shift), removed);
    }
};
}  // namespace

// Returns the number of replacements made; undo, fOk and progress may each be null. The
// replacement is only referred to by the edits, so it must outlive the call.
uint64_t ReplaceAll(Text& t, const Searcher& s, uint64_t from, uint64_t to, std::string_view replacement,
                    BatchUndo* undo, bool* fOk, SearchProgress* progress) {
    if (undo) {
        *undo = BatchUndo{};
        undo->ins.assign(replacement);
        undo->insLen = replacement.size();
    }
    // Few matches: collect them and rewrite only the chunks they are in.
    // Many: one pass that rebuilds the text, reusing its chunks as it goes;
    // it takes the matches found so far and goes on searching.
    const size_t kFew = InPlaceLimitFor(t);
    // The one cursor serves both ways: if the count passes kFew, the batch below continues it
    // instead of searching from the start again.
    Searcher::Cursor c(s, from, to, progress);
    std::vector<Match> found;
    Match m;
    bool few = true;
    while (c.Next(&m)) {
        found.push_back(m);
        if (found.size() > kFew) {
            few = false;
            break;
        }
    }
    if (few) {
        std::vector<Edit> edits;
        edits.reserve(found.size());
        for (const Match& f : found) edits.push_back({f.off, f.len, replacement});
        // If the edits do not fit, the code falls through to the batch. The search is finished by
        // then, so `found` alone supplies it.
        if (t.FitsInPlace(edits)) {
            // The record is made before the bytes it notes are replaced.
            BatchUndo u;
            if (undo) {
                u.ins.assign(replacement);
                u.insLen = replacement.size();
                // A cursor over an empty range, so that the source gives just the matches found.
                // The loop drops the edits; it runs for the notes made on the way.
                Searcher::Cursor none(s, 0, 0);
                MatchSource rec(none, found, t, replacement, &u);
                Edit e;
                while (rec.Next(&e)) {}
            }
            bool ok = t.ApplyInPlace(edits);
            if (fOk) *fOk = ok;
            // The record is handed over only on success. After a failure the caller's record has
            // no entries, in keeping with the 0 returned.
            if (undo && ok) *undo = std::move(u);
            return ok ? edits.size() : 0;
        }
    }
    MatchSource src(c, found, t, replacement, undo);
    uint64_t applied = 0;
    bool ok = t.ApplyBatch(src, &applied);
    // The source notes a match as it hands it out, before the batch has applied it. If the batch
    // stops there, with 10 noted and 9 applied, the tenth must go, or undo would put back text
    // that was never replaced.
    if (fOk) *fOk = ok;
    // A match taken from the search but not applied leaves the record.
    if (undo && undo->Count() > applied) undo->DropLast();
    return applied;
}

}  // namespace pm::mle
