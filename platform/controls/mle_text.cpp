// The editing control's text: a B+ tree of byte chunks with counts of
// bytes, characters, line breaks and bad bytes per child, so that every
// query and edit costs a descent plus work inside one chunk.
//
// Sections: character decomposition; chunks and nodes; descent and count
// propagation; structural edits (replace a child by a list, merges);
// chunk boundaries (junctions); queries; edits; batches; checks.
#include "mle_text.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "mle_pool.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__) && defined(__SSE2__)
#include <immintrin.h>
#define PM_MLE_AVX2 1
#endif

namespace pm::mle {

// ===================================================================
// Character decomposition
// ===================================================================

namespace {

inline bool IsCont(uint8_t b) { return (b & 0xC0) == 0x80; }

// Length of a valid UTF-8 sequence of two or more bytes at p, else 0.
inline int ValidSeq(const uint8_t* p, size_t avail) {
    uint8_t b = p[0];
    if (b < 0xC2 || b > 0xF4) return 0;
    if (b < 0xE0) return avail >= 2 && IsCont(p[1]) ? 2 : 0;
    if (b < 0xF0) {
        if (avail < 3 || !IsCont(p[1]) || !IsCont(p[2])) return 0;
        if (b == 0xE0 && p[1] < 0xA0) return 0;  // overlong
        if (b == 0xED && p[1] >= 0xA0) return 0;  // surrogate
        return 3;
    }
    if (avail < 4 || !IsCont(p[1]) || !IsCont(p[2]) || !IsCont(p[3])) return 0;
    if (b == 0xF0 && p[1] < 0x90) return 0;  // overlong
    if (b == 0xF4 && p[1] >= 0x90) return 0;  // past U+10FFFF
    return 4;
}

inline bool StartAt(const uint8_t* d, size_t len, size_t x) {
    if (x == 0 || x >= len) return true;
    uint8_t b = d[x];
    if (b == '\n') return d[x - 1] != '\r';
    if (!IsCont(b)) return true;
    // A continuation byte belongs to a character only when a valid sequence
    // that covers it starts at most three bytes before. A lead byte always
    // starts a character, so the first non-continuation byte decides.
    size_t lo = x >= 3 ? x - 3 : 0;
    for (size_t i = x; i-- > lo;) {
        if (!IsCont(d[i])) return !(size_t(ValidSeq(d + i, len - i)) > x - i);
    }
    return true;
}

inline int Pop16(unsigned m) { return __builtin_popcount(m); }

// Counts over 16 bytes that are all ASCII and hold no CR, or -1.
#if defined(__SSE2__)
inline int PlainBlockBreaks(const uint8_t* p) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    int high = _mm_movemask_epi8(v);
    int cr = _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r')));
    if (high | cr) return -1;
    return Pop16(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n')))));
}
#else
inline int PlainBlockBreaks(const uint8_t* p) {
    int n = 0;
    for (int i = 0; i < 16; ++i) {
        if (p[i] >= 0x80 || p[i] == '\r') return -1;
        n += p[i] == '\n';
    }
    return n;
}
#endif

#if defined(__x86_64__) && defined(__GNUC__)
// The counting loops come in a version for processors with a population
// count instruction, chosen at load time.
#define PM_MLE_HOT __attribute__((target_clones("popcnt", "default")))
#else
#define PM_MLE_HOT
#endif

#if defined(PM_MLE_AVX2)
// Processors with 32-byte vector compares count runs of ASCII and two-byte
// sequences twice as fast (used by Scan when it finds them).
bool DetectAvx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
}
bool DetectAvx512() {
    __builtin_cpu_init();
    return DetectAvx2() && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
}
#ifdef PM_TEST_SEAMS
bool g_avx2 = DetectAvx2();
bool g_avx512 = DetectAvx512();
#else
const bool g_avx2 = DetectAvx2();
const bool g_avx512 = DetectAvx512();
#endif

// PlainRunAvx2 with 64-byte compares into masks; the last piece is read
// with a masked load, which never touches the bytes past the end. With
// kCopy, every block read from d is also written to the same place in
// `to` (the last piece with a masked store).
template <bool kCopy>
__attribute__((target("avx512f,avx512bw,popcnt"))) size_t PlainRunAvx512(uint8_t* to, const uint8_t* d, size_t len,
                                                                         size_t x, size_t toByte, uint64_t maxChars,
                                                                         uint64_t* chars, uint64_t* breaks) {
    const __m512i c64 = _mm512_set1_epi8(-64), cC2 = _mm512_set1_epi8(char(0xC2)), c30 = _mm512_set1_epi8(30);
    const __m512i nl = _mm512_set1_epi8('\n'), rt = _mm512_set1_epi8('\r');
    uint64_t ch = *chars, br = *breaks;
    uint64_t carryLead = 0, carryCr = 0;
    uint64_t high, lead, cont, lf, cr;
#define PM_MLE_CLASSIFY(v) \
    do { \
        high = _mm512_movepi8_mask(v); \
        cont = _mm512_cmplt_epi8_mask(v, c64); \
        lead = _mm512_cmplt_epu8_mask(_mm512_sub_epi8(v, cC2), c30); \
        lf = _mm512_cmpeq_epi8_mask(v, nl); \
        cr = _mm512_cmpeq_epi8_mask(v, rt); \
    } while (0)
    while (x + 64 <= toByte) {
        __m512i v = _mm512_loadu_si512(d + x);
        if (kCopy) _mm512_storeu_si512(to + x, v);
        PM_MLE_CLASSIFY(v);
        if (((lead | cont) ^ high) | (((lead << 1) | carryLead) ^ cont)) break;
        uint64_t pairs = ((cr << 1) | carryCr) & lf;
        uint64_t starts = 64 - uint64_t(_mm_popcnt_u64(cont)) - uint64_t(_mm_popcnt_u64(pairs));
        if (ch + starts > maxChars) break;
        ch += starts;
        br += uint64_t(_mm_popcnt_u64(lf | cr)) - uint64_t(_mm_popcnt_u64(pairs));
        carryLead = lead >> 63;
        carryCr = cr >> 63;
        x += 64;
    }
    if (x < toByte && x + 64 > toByte) {
        const size_t r = toByte - x;
        const size_t avail = std::min<size_t>(len - x, 64);
        const uint64_t there = avail == 64 ? ~uint64_t(0) : (uint64_t(1) << avail) - 1;
        __m512i v = _mm512_maskz_loadu_epi8(there, d + x);
        if (kCopy) _mm512_mask_storeu_epi8(to + x, there & ((uint64_t(2) << (r - 1)) - 1), v);
        PM_MLE_CLASSIFY(v);
        const uint64_t in = (uint64_t(1) << r) - 1, upTo = (uint64_t(2) << r) - 1;
        uint64_t pairs = ((cr << 1) | carryCr) & lf & in;
        uint64_t starts = r - uint64_t(_mm_popcnt_u64(cont & in)) - uint64_t(_mm_popcnt_u64(pairs));
        bool plain = !(((lead | cont) ^ high) & in) && !((((lead << 1) | carryLead) ^ cont) & upTo);
        if (plain && ch + starts <= maxChars) {
            *chars = ch + starts;
            *breaks = br + uint64_t(_mm_popcnt_u64((lf | cr) & in)) - uint64_t(_mm_popcnt_u64(pairs));
            return toByte + (((lead | (cr & (lf >> 1))) >> (r - 1)) & 1);
        }
    }
#undef PM_MLE_CLASSIFY
    if (carryLead | carryCr) {
        --x;
        --ch;
        br -= carryCr;
    }
    *chars = ch;
    *breaks = br;
    return x;
}

// From the character start x, blocks of 64 bytes made of ASCII and two-byte
// sequences (every continuation byte right after a lead byte C2..DF), while
// no more than maxChars are counted; returns where it stopped, at a
// character's start. A lead byte or a CR in a block's last place carries
// into the next block; where the run stops after one, it steps back onto
// it. The last piece, shorter than a block, is counted the same way, the
// bytes past the end of d read as zeros; it may end one byte past toByte,
// after the character that straddles it. With kCopy, every byte counted
// from d (and a few past them) is also written to the same place in `to`.
template <bool kCopy>
__attribute__((target("avx2,popcnt"))) size_t PlainRunAvx2(uint8_t* to, const uint8_t* d, size_t len, size_t x,
                                                           size_t toByte, uint64_t maxChars, uint64_t* chars,
                                                           uint64_t* breaks) {
#define PM_MLE_BITS(lo, hi) \
    (uint64_t(uint32_t(_mm256_movemask_epi8(lo))) | (uint64_t(uint32_t(_mm256_movemask_epi8(hi))) << 32))
    const __m256i c63 = _mm256_set1_epi8(-63), c32 = _mm256_set1_epi8(-32), c64 = _mm256_set1_epi8(-64);
    const __m256i nl = _mm256_set1_epi8('\n'), rt = _mm256_set1_epi8('\r');
    uint64_t ch = *chars, br = *breaks;
    uint64_t carryLead = 0, carryCr = 0;  // the last block's last byte
    uint64_t high, lead, cont, lf, cr;
    // Bit masks of the 64 bytes at q: above 0x7F, lead bytes C2..DF,
    // continuation bytes, LF, CR.
#define PM_MLE_CLASSIFY(q, w) \
    do { \
        __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q)); \
        __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>((q) + 32)); \
        if (kCopy && (w)) { \
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(w), a); \
            _mm256_storeu_si256(reinterpret_cast<__m256i*>((w) + 32), b); \
        } \
        high = PM_MLE_BITS(a, b); \
        lead = PM_MLE_BITS(_mm256_and_si256(_mm256_cmpgt_epi8(a, c63), _mm256_cmpgt_epi8(c32, a)), \
                           _mm256_and_si256(_mm256_cmpgt_epi8(b, c63), _mm256_cmpgt_epi8(c32, b))); \
        cont = PM_MLE_BITS(_mm256_cmpgt_epi8(c64, a), _mm256_cmpgt_epi8(c64, b)); \
        lf = PM_MLE_BITS(_mm256_cmpeq_epi8(a, nl), _mm256_cmpeq_epi8(b, nl)); \
        cr = PM_MLE_BITS(_mm256_cmpeq_epi8(a, rt), _mm256_cmpeq_epi8(b, rt)); \
    } while (0)
    while (x + 64 <= toByte) {
        PM_MLE_CLASSIFY(d + x, kCopy ? to + x : nullptr);
        if ((lead | cont) != high || ((lead << 1) | carryLead) != cont) break;
        uint64_t pairs = ((cr << 1) | carryCr) & lf;
        uint64_t starts = 64 - uint64_t(_mm_popcnt_u64(cont)) - uint64_t(_mm_popcnt_u64(pairs));
        if (ch + starts > maxChars) break;
        ch += starts;
        br += uint64_t(_mm_popcnt_u64(lf | cr)) - uint64_t(_mm_popcnt_u64(pairs));
        carryLead = lead >> 63;
        carryCr = cr >> 63;
        x += 64;
    }
    if (x < toByte && x + 64 > toByte) {
        // The last piece: r bytes to count, one more to see whether the
        // last character goes on past them.
        const size_t r = toByte - x;
        alignas(32) uint8_t pad[64];
        const uint8_t* p = d + x;
        if (len - x < 64) {
            std::memset(pad, 0, sizeof pad);
            std::memcpy(pad, p, len - x);
            p = pad;
        }
        if (kCopy) std::memcpy(to + x, d + x, r);
        PM_MLE_CLASSIFY(p, static_cast<uint8_t*>(nullptr));
        const uint64_t in = (uint64_t(1) << r) - 1, upTo = (uint64_t(2) << r) - 1;
        uint64_t pairs = ((cr << 1) | carryCr) & lf & in;
        uint64_t starts = r - uint64_t(_mm_popcnt_u64(cont & in)) - uint64_t(_mm_popcnt_u64(pairs));
        bool plain = !(((lead | cont) ^ high) & in) && !((((lead << 1) | carryLead) ^ cont) & upTo);
        if (plain && ch + starts <= maxChars) {
            *chars = ch + starts;
            *breaks = br + uint64_t(_mm_popcnt_u64((lf | cr) & in)) - uint64_t(_mm_popcnt_u64(pairs));
            // A two-byte sequence or a CR LF pair at the end goes on by one.
            return toByte + (((lead | (cr & (lf >> 1))) >> (r - 1)) & 1);
        }
    }
    if (carryLead | carryCr) {
        --x;
        --ch;
        br -= carryCr;
    }
    *chars = ch;
    *breaks = br;
    return x;
#undef PM_MLE_CLASSIFY
#undef PM_MLE_BITS
}
#endif

// Walks the characters of d[0, len) from the character start x, counting
// into *c, until x reaches `toByte` or `maxChars` characters are counted;
// returns where it stopped. Runs of ASCII go 16 bytes at a time.
PM_MLE_HOT size_t Scan(const uint8_t* d, size_t len, size_t x, size_t toByte, uint64_t maxChars, Counts* c) {
    uint64_t chars = 0, breaks = 0, bad = 0;
    while (x < toByte && chars < maxChars) {
#if defined(__SSE2__)
#if defined(PM_MLE_AVX2)
        if (g_avx2) {
            size_t y = g_avx512 ? PlainRunAvx512<false>(nullptr, d, len, x, toByte, maxChars, &chars, &breaks)
                                : PlainRunAvx2<false>(nullptr, d, len, x, toByte, maxChars, &chars, &breaks);
            if (y != x) {
                x = y;
                continue;
            }
        }
        if (!g_avx2 && x + 64 <= toByte) {
#else
        if (x + 64 <= toByte) {
#endif
            // 64 bytes of ASCII and two-byte sequences at once: every
            // continuation byte right after a lead byte C2..DF.
            uint64_t high = 0, lead = 0, cont = 0, lf = 0, cr = 0;
            for (int k = 0; k < 4; ++k) {
                __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + x + 16 * k));
                int sh = 16 * k;
                high |= uint64_t(unsigned(_mm_movemask_epi8(v))) << sh;
                lead |= uint64_t(unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(-63)),
                                                                          _mm_cmpgt_epi8(_mm_set1_epi8(-32), v)))))
                        << sh;
                cont |= uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpgt_epi8(_mm_set1_epi8(-64), v)))) << sh;
                lf |= uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))))) << sh;
                cr |= uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r'))))) << sh;
            }
            if ((lead | cont) == high && (lead << 1) == cont && !(lead >> 63) && !(cr >> 63)) {
                uint64_t pairs = (cr << 1) & lf;
                uint64_t starts = 64 - uint64_t(__builtin_popcountll(cont)) - uint64_t(__builtin_popcountll(pairs));
                if (chars + starts <= maxChars) {
                    chars += starts;
                    breaks += uint64_t(__builtin_popcountll(lf | cr)) - uint64_t(__builtin_popcountll(pairs));
                    x += 64;
                    continue;
                }
            }
        }
        if (x + 16 <= toByte) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + x));
            unsigned high = unsigned(_mm_movemask_epi8(v));
            if (high) {
                // Two-byte sequences only (Latin letters with accents): each
                // continuation byte right after a lead byte C2..DF, no lead
                // in the last place, nothing else above 0x7F.
                unsigned lead = unsigned(_mm_movemask_epi8(
                    _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(-63)), _mm_cmpgt_epi8(_mm_set1_epi8(-32), v))));
                unsigned cont = unsigned(_mm_movemask_epi8(_mm_cmpgt_epi8(_mm_set1_epi8(-64), v)));
                if ((lead | cont) == high && ((lead << 1) & 0xFFFFu) == cont && !(lead & 0x8000u)) {
                    unsigned lf = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))));
                    unsigned cr = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r'))));
                    unsigned pairs = (cr << 1) & lf & 0xFFFFu;
                    unsigned starts = 16u - unsigned(Pop16(cont)) - unsigned(Pop16(pairs));
                    if (chars + starts <= maxChars && !(cr & 0x8000u)) {
                        chars += starts;
                        breaks += unsigned(Pop16(lf | cr)) - unsigned(Pop16(pairs));
                        x += 16;
                        continue;
                    }
                }
            }
            unsigned n = high ? unsigned(__builtin_ctz(high)) : 16u;
            if (n > 0) {
                unsigned m = n == 16 ? 0xFFFFu : (1u << n) - 1;
                unsigned lf = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n')))) & m;
                unsigned cr = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r')))) & m;
                unsigned pairs = (cr << 1) & lf & m;
                unsigned starts = unsigned(Pop16(m)) - unsigned(Pop16(pairs));
                // A CR in the last place may pair with the byte after the run.
                bool tailCr = n == 16 && ((cr >> 15) & 1);
                if (chars + starts <= maxChars && !tailCr) {
                    chars += starts;
                    breaks += unsigned(Pop16(lf | cr)) - unsigned(Pop16(pairs));
                    x += n;
                    continue;
                }
            }
        }
#endif
        uint8_t b = d[x];
        int l = b < 0x80 ? ((b == '\r' && x + 1 < len && d[x + 1] == '\n') ? 2 : 1) : CharLen(d + x, len - x);
        ++chars;
        if (b == '\r' || b == '\n') ++breaks;
        if (l == 1 && b >= 0x80) ++bad;
        x += size_t(l);
    }
    c->chars += chars;
    c->breaks += breaks;
    c->bad += bad;
    return x;
}

Counts CountRaw(const uint8_t* d, size_t len, size_t from, size_t to) {
    Counts c;
    if (to > len) to = len;
    size_t x = from;
    while (x < to && !StartAt(d, len, x)) ++x;
    Scan(d, len, x, to, UINT64_MAX, &c);
    return c;
}

// Copies n bytes from src to dst and sets *c to the counts of the
// characters of dst[0, n) alone, as a chunk of those bytes has them.
// Where the processor has 32-byte vectors, each block is counted as it is
// copied.
void CopyCount(uint8_t* dst, const uint8_t* src, size_t n, Counts* c) {
    *c = Counts();
    c->bytes = n;
#if defined(PM_MLE_AVX2)
    if (g_avx2) {
        size_t x = g_avx512 ? PlainRunAvx512<true>(dst, src, n, 0, n, UINT64_MAX, &c->chars, &c->breaks)
                            : PlainRunAvx2<true>(dst, src, n, 0, n, UINT64_MAX, &c->chars, &c->breaks);
        if (x < n) {
            std::memcpy(dst + x, src + x, n - x);
            Scan(dst, n, x, n, UINT64_MAX, c);
        }
        return;
    }
#endif
    std::memcpy(dst, src, n);
    Scan(dst, n, 0, n, UINT64_MAX, c);
}

// Bytes at the start of b that belong to the last character of a, given
// the last bytes of a (up to 6) and the first of b (up to 3).
size_t Straddle(const uint8_t* a, size_t an, const uint8_t* b, size_t bn) {
    size_t lo = an >= 3 ? an - 3 : 0;
    for (size_t t = lo; t < an; ++t) {
        if (a[t] != '\r' && a[t] < 0xC2) continue;
        if (!StartAt(a, an, t)) continue;
        uint8_t buf[8];
        size_t n = 0;
        for (size_t i = t; i < an; ++i) buf[n++] = a[i];
        for (size_t i = 0; i < bn && n < sizeof buf; ++i) buf[n++] = b[i];
        size_t l = size_t(CharLen(buf, n));
        if (t + l > an) return t + l - an;
    }
    return 0;
}

inline Counts Add(Counts a, const Counts& b) {
    a.bytes += b.bytes;
    a.chars += b.chars;
    a.breaks += b.breaks;
    a.bad += b.bad;
    return a;
}
inline Counts Sub(Counts a, const Counts& b) {
    a.bytes -= b.bytes;
    a.chars -= b.chars;
    a.breaks -= b.breaks;
    a.bad -= b.bad;
    return a;
}

}  // namespace

int CharLen(const uint8_t* p, size_t avail) {
    uint8_t b = *p;
    if (b < 0x80) return (b == '\r' && avail >= 2 && p[1] == '\n') ? 2 : 1;
    int l = ValidSeq(p, avail);
    return l ? l : 1;
}

bool IsCharStart(std::string_view s, size_t x) {
    return StartAt(reinterpret_cast<const uint8_t*>(s.data()), s.size(), x);
}

Counts CountRange(std::string_view s, size_t from, size_t to) {
    Counts c = CountRaw(reinterpret_cast<const uint8_t*>(s.data()), s.size(), from, to);
    c.bytes = (to > s.size() ? s.size() : to) - std::min(from, s.size());
    return c;
}

// ===================================================================
// Chunks and nodes
// ===================================================================

namespace {
constexpr size_t kLeafAlloc = kChunkBytes;
constexpr size_t kLeafData = kLeafAlloc - 8;  // room, with slack for junction moves
constexpr size_t kLeafCap = kLeafData - 8;  // fill limit for ordinary edits
constexpr int kFan = 32;
constexpr size_t kImportRoom = 32;

#ifdef PM_TEST_SEAMS
long g_failAfter = -1;
#endif
}  // namespace

#ifdef PM_TEST_SEAMS
void FailAllocationsAfter(long n) { g_failAfter = n; }
int LimitCountingWidth(int bits) {
#if defined(PM_MLE_AVX2)
    g_avx2 = bits >= 256 && DetectAvx2();
    g_avx512 = bits >= 512 && DetectAvx512();
    return g_avx512 ? 512 : g_avx2 ? 256 : 128;
#else
    (void)bits;
    return 128;
#endif
}
#endif

struct Text::Leaf {
    uint32_t len;
    uint32_t gen;  // the snapshot generation it was made in
    uint8_t d[kLeafData];
};
static_assert(sizeof(Text::Leaf) == kLeafAlloc);

struct Text::Node {
    int n = 0;
    uint64_t c[4][kFan];
    void* kid[kFan];
    Counts Get(int i) const { return Counts{c[0][i], c[1][i], c[2][i], c[3][i]}; }
    void Set(int i, const Counts& v) {
        c[0][i] = v.bytes;
        c[1][i] = v.chars;
        c[2][i] = v.breaks;
        c[3][i] = v.bad;
    }
    Counts Sum() const {
        Counts s;
        for (int i = 0; i < n; ++i) s = Add(s, Get(i));
        return s;
    }
};

struct Text::Entry {
    void* p;
    Counts c;
};

namespace {
// Chunks and snapshots. Every chunk is stamped with the generation it was
// made in; taking a snapshot starts a new one, so that while snapshots are
// being read, exactly the chunks made before the newest one may be held by
// one of them: those are frozen. (Chunks of runs and of other texts made
// before it count as frozen too, which costs a copy at most.)
struct Freezer {
    uint32_t gen = 1;
    std::vector<Snapshot*> reading;  // snapshots whose chunks are frozen
    std::vector<void*> later;  // frozen chunks given up meanwhile
};
Freezer g_freeze;

// A snapshot reads a chunk only up to the length it had then: bytes may be
// added after them where a frozen chunk is (typing at its end, a merge, a
// character moved over from the next chunk), but what is there stays as it
// is, and the chunk never becomes shorter where it is (the bytes past its
// new end would be overwritten next).
inline bool Frozen(const Text::Leaf* l) { return !g_freeze.reading.empty() && l->gen < g_freeze.gen; }

void FreeLeaf(void* p) {
    if (p && Frozen(static_cast<const Text::Leaf*>(p))) {
        try {
            g_freeze.later.push_back(p);
            return;
        } catch (const std::bad_alloc&) {
            Snapshot::WaitForReaders();
        }
    }
    ChunkFree(p);
}

Text::Leaf* NewLeaf() {
#ifdef PM_TEST_SEAMS
    if (g_failAfter == 0) return nullptr;
    if (g_failAfter > 0) --g_failAfter;
#endif
    auto* l = static_cast<Text::Leaf*>(ChunkAlloc());
    if (l) {
        l->len = 0;
        l->gen = g_freeze.gen;
    }
    return l;
}

Counts LeafCounts(const Text::Leaf* l) {
    Counts c = CountRaw(l->d, l->len, 0, l->len);
    c.bytes = l->len;
    return c;
}
// Counts of the characters starting in [from, to) of a chunk.
Counts Window(const Text::Leaf* l, size_t from, size_t to) {
    Counts c = CountRaw(l->d, l->len, from, to);
    c.bytes = 0;
    return c;
}
// Makes child i of a lowest node the text's own to write: a frozen chunk
// gives way to a copy. When memory for the copy runs out, the edit waits
// for the snapshots' readers instead and then writes where the chunk is.
Text::Leaf* OwnChunk(Text::Node* nd, int i) {
    auto* l = static_cast<Text::Leaf*>(nd->kid[i]);
    if (!Frozen(l)) return l;
    Text::Leaf* c = NewLeaf();
    if (!c) {
        Snapshot::WaitForReaders();
        return l;
    }
    c->len = l->len;
    std::memcpy(c->d, l->d, l->len);
    nd->kid[i] = c;
    FreeLeaf(l);
    return c;
}

// The same for the chunk at the end of a path, which then leads to it.
void Own(Text::Path& p) {
    if (p.leaf && Frozen(p.leaf)) p.leaf = OwnChunk(p.node[p.depth - 1], p.idx[p.depth - 1]);
}
}  // namespace

// Collects a byte stream into chunks cut where characters start. A chunk
// is cut only once a few bytes past the cut are known, so a CR LF pair or
// a UTF-8 sequence is never split.
class LeafBuilder {
public:
    explicit LeafBuilder(std::vector<Text::Entry>* out, Text::Leaf* seed = nullptr, size_t fill = kLeafCap)
        : out_(out), cur_(seed), fill_(fill), seed_(seed), seedLen_(seed ? seed->len : 0) {
        if (seed)
            for (uint32_t i = seed->len > 6 ? seed->len - 6 : 0; i < seed->len; ++i) Hist(seed->d[i]);
    }
    bool Add(const uint8_t* p, size_t n) {
        const uint8_t* const start = p;
        bool ok = true;
        while (n) {
            if (!cur_ && !(cur_ = Alloc())) {
                ok = false;
                break;
            }
            const size_t have = cur_->len;
            if (have + 8 <= fill_ && n >= fill_ - have + 4) {
                // The cut is found among the new bytes, which go on for
                // at least 4 more: the last character start at or before
                // the fill mark (at most 3 bytes before it, so that the
                // bytes deciding it are all new ones). A chunk begun here
                // is counted as it is copied.
                size_t q = fill_ - have;
                while (!StartAt(p, n, q)) --q;
                // The counts go straight into the entry (a copy of them
                // would wait for the counting's last stores).
                Text::Entry& e = out_->emplace_back();
                e.p = cur_;
                if (have == 0) {
                    CopyCount(cur_->d, p, q, &e.c);
                    cur_->len = uint32_t(q);
                } else {
                    std::memcpy(cur_->d + have, p, q);
                    cur_->len = uint32_t(have + q);
                    e.c = LeafCounts(cur_);
                }
                cur_ = nullptr;
                p += q;
                n -= q;
                continue;
            }
            size_t take = std::min(n, kLeafData - have);
            std::memcpy(cur_->d + have, p, take);
            cur_->len += uint32_t(take);
            p += take;
            n -= take;
            if (cur_->len >= fill_ + 4 && !Cut()) {
                ok = false;
                break;
            }
        }
        for (const uint8_t* h = p - start > 6 ? p - 6 : start; h < p; ++h) Hist(*h);
        return ok;
    }
    bool Add(std::string_view s) { return Add(reinterpret_cast<const uint8_t*>(s.data()), s.size()); }
    // Ends the stream: the last chunk goes out as it is.
    bool Finish() {
        if (!cur_) return true;
        if (cur_->len > fill_ && !Cut()) return false;
        if (cur_->len == 0) {
            FreeLeaf(cur_);
        } else {
            out_->push_back({cur_, LeafCounts(cur_)});
        }
        cur_ = nullptr;
        return true;
    }
    // The last bytes added (up to 6), for the check at the stream's end.
    size_t Tail(uint8_t* t) const {
        size_t n = std::min<size_t>(histN_, 6);
        for (size_t i = 0; i < n; ++i) t[i] = hist_[(histPos_ + 6 - n + i) % 6];
        return n;
    }
    // After a failure: the chunk being filled goes out too, cut where a
    // character starts, so the output is a prefix of the stream.
    void Salvage() {
        if (!cur_) return;
        if (cur_->len > kLeafCap) {
            // The bytes the chunk held before stay: at their end the text
            // ended before, which is a character's start.
            size_t floor = cur_ == seed_ ? seedLen_ : 0;
            size_t x = std::max(kLeafCap, floor);
            while (x > floor && !StartAt(cur_->d, cur_->len, x)) --x;
            cur_->len = uint32_t(x);
        }
        if (cur_->len)
            out_->push_back({cur_, LeafCounts(cur_)});
        else
            FreeLeaf(cur_);
        cur_ = nullptr;
    }
    // New chunks come from here first (chunks a batch has done with).
    void UseStash(std::vector<Text::Leaf*>* stash) { stash_ = stash; }
    // Frees the chunk being filled (after a failure).
    void Abandon(Text::Leaf* keep) {
        if (cur_ && cur_ != keep) FreeLeaf(cur_);
        cur_ = nullptr;
    }

private:
    Text::Leaf* Alloc() {
        if (stash_ && !stash_->empty()) {
            Text::Leaf* l = stash_->back();
            stash_->pop_back();
            l->len = 0;
            return l;
        }
        return NewLeaf();
    }
    void Hist(uint8_t b) {
        hist_[histPos_] = b;
        histPos_ = (histPos_ + 1) % 6;
        ++histN_;
    }
    bool Cut() {
        size_t x = std::min<size_t>(fill_, cur_->len);
        while (x > 0 && !StartAt(cur_->d, cur_->len, x)) --x;
        if (x == 0) x = std::min<size_t>(fill_, cur_->len);  // cannot happen: a character is at most 4 bytes
        Text::Leaf* next = Alloc();
        if (!next) return false;
        next->len = uint32_t(cur_->len - x);
        std::memcpy(next->d, cur_->d + x, next->len);
        cur_->len = uint32_t(x);
        out_->push_back({cur_, LeafCounts(cur_)});
        cur_ = next;
        return true;
    }

    std::vector<Text::Entry>* out_;
    Text::Leaf* cur_;
    size_t fill_;
    Text::Leaf* seed_;  // the text's last chunk the stream continues, if any
    uint32_t seedLen_;  // its bytes before the stream
    std::vector<Text::Leaf*>* stash_ = nullptr;
    uint8_t hist_[6] = {};
    size_t histPos_ = 0, histN_ = 0;
};

Text::Text() { root_ = new Node(); }

Text::~Text() { FreeAll(); }

namespace {
// Chunks under a node, counted from the nodes alone.
size_t LeavesUnder(const Text::Node* n, int height) {
    if (height == 1) return size_t(n->n);
    size_t k = 0;
    for (int i = 0; i < n->n; ++i) k += LeavesUnder(static_cast<const Text::Node*>(n->kid[i]), height - 1);
    return k;
}
}  // namespace

void Text::FreeTree(void* p, int height, bool leaves) {
    Node* n = static_cast<Node*>(p);
    for (int i = 0; i < n->n; ++i) {
        if (height == 1) {
            if (leaves) FreeLeaf(n->kid[i]);
        } else {
            FreeTree(n->kid[i], height - 1, leaves);
        }
    }
    delete n;
}

// When this text holds every chunk there is (the usual case: one text, no
// undo steps holding chunks), they go back with their regions at once
// rather than one by one, which would touch a gigabyte text's every chunk.
// Not while snapshots are being read: their chunks must wait.
void Text::FreeAll() {
    FreeTree(root_, height_, !(g_freeze.reading.empty() && ChunkFreeAll(LeavesUnder(root_, height_))));
}

void Text::Clear() {
    FreeAll();
    root_ = new Node();
    height_ = 1;
    total_ = Counts{};
    chunks_ = 0;
    nodes_ = 1;
}

size_t Text::ChunkCount() const { return chunks_; }
size_t Text::MemoryUsed() const { return chunks_ * kLeafAlloc + nodes_ * sizeof(Node); }

// ===================================================================
// Descent and count propagation
// ===================================================================

void Text::Descend(int field, uint64_t target, Path* p) const {
    Node* n = root_;
    Counts before;
    p->depth = height_;
    for (int d = 0; d < height_; ++d) {
        p->node[d] = n;
        int i = 0;
        if (n->n == 0) {
            p->idx[d] = 0;
            p->leaf = nullptr;
            p->before = before;
            return;
        }
        const uint64_t* f = n->c[field];
        while (i < n->n - 1 && target >= f[i]) {
            target -= f[i];
            before.bytes += n->c[0][i];
            before.chars += n->c[1][i];
            before.breaks += n->c[2][i];
            before.bad += n->c[3][i];
            ++i;
        }
        p->idx[d] = i;
        if (d + 1 < height_) n = static_cast<Node*>(n->kid[i]);
    }
    p->leaf = static_cast<Leaf*>(n->kid[p->idx[height_ - 1]]);
    p->before = before;
}

bool Text::NextLeaf(Path& p) const {
    for (int d = p.depth - 1; d >= 0; --d) {
        if (p.idx[d] + 1 < p.node[d]->n) {
            ++p.idx[d];
            for (int e = d + 1; e < p.depth; ++e) {
                p.node[e] = static_cast<Node*>(p.node[e - 1]->kid[p.idx[e - 1]]);
                p.idx[e] = 0;
            }
            p.leaf = static_cast<Leaf*>(p.node[p.depth - 1]->kid[p.idx[p.depth - 1]]);
            return true;
        }
    }
    return false;
}

// Adds a (wrapping) delta to the entries on the path above level `below`.
void Text::Propagate(Path& p, const Counts& delta, int below) {
    for (int d = 0; d < below; ++d) {
        Node* n = p.node[d];
        int i = p.idx[d];
        n->c[0][i] += delta.bytes;
        n->c[1][i] += delta.chars;
        n->c[2][i] += delta.breaks;
        n->c[3][i] += delta.bad;
    }
    total_ = Add(total_, delta);
}

// ===================================================================
// Structural edits
// ===================================================================

// Replaces child idx[d] of node[d] by `items` (chunks when d is the lowest
// level, nodes otherwise), splitting nodes that overflow and removing nodes
// that empty. The path is stale afterwards.
bool Text::ReplaceAt(Path& p, int d, std::vector<Entry>& items) {
    Node* nd = p.node[d];
    int i = p.idx[d];
    bool existing = i < nd->n;
    Counts old = existing ? nd->Get(i) : Counts{};
    int m = int(items.size());
    int n = nd->n;
    int total = n - (existing ? 1 : 0) + m;
    bool leafLevel = d == height_ - 1;
    if (leafLevel) chunks_ += size_t(m) - (existing ? 1 : 0);
    if (total <= kFan) {
        int tailFrom = existing ? i + 1 : i;
        int shift = m - (existing ? 1 : 0);
        if (shift > 0) {
            for (int j = n - 1; j >= tailFrom; --j) {
                nd->kid[j + shift] = nd->kid[j];
                nd->Set(j + shift, nd->Get(j));
            }
        } else if (shift < 0) {
            for (int j = tailFrom; j < n; ++j) {
                nd->kid[j + shift] = nd->kid[j];
                nd->Set(j + shift, nd->Get(j));
            }
        }
        Counts sum;
        for (int j = 0; j < m; ++j) {
            nd->kid[i + j] = items[size_t(j)].p;
            nd->Set(i + j, items[size_t(j)].c);
            sum = Add(sum, items[size_t(j)].c);
        }
        nd->n = total;
        Propagate(p, Sub(sum, old), d);
        if (nd->n == 0 && d > 0) {
            delete nd;
            --nodes_;
            std::vector<Entry> none;
            return ReplaceAt(p, d - 1, none);
        }
        while (height_ > 1 && root_->n == 1) {
            Node* r = root_;
            root_ = static_cast<Node*>(r->kid[0]);
            delete r;
            --nodes_;
            --height_;
        }
        return true;
    }
    // Overflow: spread the children over as many nodes as needed.
    std::vector<Entry> all;
    all.reserve(size_t(total));
    for (int j = 0; j < i; ++j) all.push_back({nd->kid[j], nd->Get(j)});
    for (auto& e : items) all.push_back(e);
    for (int j = existing ? i + 1 : i; j < n; ++j) all.push_back({nd->kid[j], nd->Get(j)});
    int k = (total + kFan - 1) / kFan;
    int per = (total + k - 1) / k;
    std::vector<Entry> up;
    size_t at = 0;
    for (int g = 0; g < k; ++g) {
        Node* t = g == 0 ? nd : new Node();
        if (g) ++nodes_;
        t->n = 0;
        Counts s;
        for (int j = 0; j < per && at < all.size(); ++j, ++at) {
            t->kid[t->n] = all[at].p;
            t->Set(t->n, all[at].c);
            ++t->n;
            s = Add(s, all[at].c);
        }
        up.push_back({t, s});
    }
    if (d == 0) {
        // The root split: a new root takes the pieces (and splits again if
        // they are too many).
        Node* r = new Node();
        ++nodes_;
        root_ = r;
        ++height_;
        total_ = Counts{};
        Path z;
        z.depth = height_;
        z.node[0] = r;
        z.idx[0] = 0;
        return ReplaceAt(z, 0, up);
    }
    return ReplaceAt(p, d - 1, up);
}

// ===================================================================
// Chunk boundaries
// ===================================================================

// Restores the rule that every chunk starts where a character starts, at
// the chunk boundary at byte `j` (if there is one): bytes of a character
// that straddles it move into the chunk before.
void Text::FixJunctionAt(uint64_t j) {
    if (j == 0 || j >= total_.bytes) return;
    Path pb;
    Descend(kBytes, j, &pb);
    if (!pb.leaf || pb.before.bytes != j) return;  // not a boundary
    Path pa;
    Descend(kBytes, j - 1, &pa);
    Leaf* a = pa.leaf;
    Leaf* b = pb.leaf;
    if (a == b) return;
    size_t an = std::min<size_t>(a->len, 6);
    size_t k = Straddle(a->d + a->len - an, an, b->d, std::min<size_t>(b->len, 3));
    if (k == 0) return;
    if (a->len + k <= kLeafData) {
        Own(pb);
        b = pb.leaf;
        size_t from = a->len >= 4 ? a->len - 4 : 0;
        Counts oa = Window(a, from, a->len);
        std::memcpy(a->d + a->len, b->d, k);
        a->len += uint32_t(k);
        Counts na = Window(a, from, a->len);
        Counts da = Sub(na, oa);
        da.bytes = k;
        Propagate(pa, da, pa.depth);
        Counts ob = Window(b, 0, std::min<size_t>(b->len, k + 4));
        std::memmove(b->d, b->d + k, b->len - k);
        b->len -= uint32_t(k);
        Counts nb = Window(b, 0, std::min<size_t>(b->len, 4));
        Counts db = Sub(nb, ob);
        db.bytes = uint64_t(0) - k;
        Propagate(pb, db, pb.depth);
        if (b->len == 0) {
            FreeLeaf(b);
            std::vector<Entry> none;
            ReplaceAt(pb, pb.depth - 1, none);
        }
        return;
    }
    // No room in the chunk before: its partial character moves forward.
    size_t part = 0;
    {
        size_t lo = a->len >= 3 ? a->len - 3 : 0;
        for (size_t t = lo; t < a->len; ++t) {
            if (StartAt(a->d, a->len, t) && (a->d[t] == '\r' || a->d[t] >= 0xC2)) {
                part = a->len - t;
                break;
            }
        }
    }
    if (part == 0) return;
    std::string moved(reinterpret_cast<const char*>(a->d + a->len - part), part);
    Erase(j - part, part);
    Insert(j - part, moved);
}

// ===================================================================
// Queries
// ===================================================================

namespace {
// Byte offset in a chunk of its k-th character.
size_t LocalByteOfChar(const Text::Leaf* l, uint64_t k) {
    Counts c;
    return Scan(l->d, l->len, 0, l->len, k, &c);
}
// Byte offset of the start of the k-th line break in a chunk: 64 bytes at a
// time, a break starting at each CR and at each LF not after a CR.
PM_MLE_HOT size_t LocalBreakStart(const Text::Leaf* l, uint64_t k) {
    const uint8_t* d = l->d;
    size_t n = l->len;
    size_t x = 0;
    uint64_t prevCr = 0;
#if defined(__SSE2__)
    for (; x + 64 <= n; x += 64) {
        uint64_t lf = 0, cr = 0;
        for (int j = 0; j < 4; ++j) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + x + 16 * j));
            lf |= uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))))) << (16 * j);
            cr |= uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r'))))) << (16 * j);
        }
        uint64_t starts = cr | (lf & ~((cr << 1) | prevCr));
        prevCr = cr >> 63;
        uint64_t c = uint64_t(__builtin_popcountll(starts));
        if (k >= c) {
            k -= c;
            continue;
        }
        for (; k > 0; --k) starts &= starts - 1;
        return x + size_t(__builtin_ctzll(starts));
    }
#endif
    for (; x < n; ++x) {
        uint8_t b = d[x];
        if (b == '\r' || (b == '\n' && (x == 0 || d[x - 1] != '\r'))) {
            if (k == 0) return x;
            --k;
        }
    }
    (void)prevCr;
    return n;
}
// Masks of the 64-byte block at b of a chunk (cut at its end): the bytes
// where a character starts, if the chunk holds no bad byte (a start at
// every byte but continuation bytes and an LF after a CR), and where a line
// break starts (a CR, an LF not after a CR; true of any chunk).
inline void BlockMasks(const uint8_t* d, size_t n, size_t b, uint64_t* starts, uint64_t* brk) {
    const uint8_t* q = d + b;
    uint64_t valid = ~uint64_t(0);
    uint8_t tmp[64];
    if (b + 64 > n) {
        size_t m = n - b;
        std::memset(tmp, 0, sizeof tmp);
        std::memcpy(tmp, q, m);
        q = tmp;
        valid = (uint64_t(1) << m) - 1;
    }
    uint64_t lf = 0, cr = 0, cont = 0;
#if defined(__SSE2__)
    for (int j = 0; j < 4; ++j) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 16 * j));
        lf |= uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))))) << (16 * j);
        cr |= uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r'))))) << (16 * j);
        cont |= uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpgt_epi8(_mm_set1_epi8(-64), v)))) << (16 * j);
    }
#else
    for (int j = 0; j < 64; ++j) {
        lf |= uint64_t(q[j] == '\n') << j;
        cr |= uint64_t(q[j] == '\r') << j;
        cont |= uint64_t(IsCont(q[j])) << j;
    }
#endif
    uint64_t prevCr = (b > 0 && d[b - 1] == '\r') ? 1 : 0;
    uint64_t pair = lf & ((cr << 1) | prevCr);
    *starts = ~cont & ~pair & valid;
    *brk = (cr | (lf & ~pair)) & valid;
}
inline int Pop64(uint64_t m) { return __builtin_popcountll(m); }
inline unsigned HighBit(uint64_t m) { return 63u - unsigned(__builtin_clzll(m)); }

// In a chunk without bad bytes holding `chars` characters and `breaks`
// line breaks: the byte offset of its k-th character (k < chars) and the
// breaks before it, counted from the nearer end.
PM_MLE_HOT size_t CleanSelect(const Text::Leaf* l, uint64_t k, uint64_t chars, uint64_t breaks,
                              uint64_t* breaksBefore) {
    const uint8_t* d = l->d;
    size_t n = l->len;
    uint64_t st, bk;
    if (k <= chars / 2) {
        uint64_t br = 0;
        for (size_t b = 0; b < n; b += 64) {
            BlockMasks(d, n, b, &st, &bk);
            uint64_t c = uint64_t(Pop64(st));
            if (k >= c) {
                k -= c;
                br += uint64_t(Pop64(bk));
                continue;
            }
            for (; k > 0; --k) st &= st - 1;
            unsigned pos = unsigned(__builtin_ctzll(st));
            *breaksBefore = br + uint64_t(Pop64(bk & ((uint64_t(1) << pos) - 1)));
            return b + pos;
        }
        *breaksBefore = br;
        return n;
    }
    uint64_t r = chars - k;  // characters from the wanted one to the end
    uint64_t br = 0;  // breaks from the block on
    for (size_t b = (n - 1) / 64 * 64;; b -= 64) {
        BlockMasks(d, n, b, &st, &bk);
        uint64_t c = uint64_t(Pop64(st));
        if (r > c) {
            r -= c;
            br += uint64_t(Pop64(bk));
            if (b == 0) break;
            continue;
        }
        for (; r > 1; --r) st &= ~(uint64_t(1) << HighBit(st));
        unsigned pos = HighBit(st);
        br += uint64_t(Pop64(bk >> pos));
        *breaksBefore = breaks - br;
        return b + pos;
    }
    *breaksBefore = 0;
    return 0;
}

// In a chunk without bad bytes holding `chars` characters: the characters
// that start before byte x (a character start), counted from the nearer end.
PM_MLE_HOT uint64_t CleanCharsBefore(const Text::Leaf* l, size_t x, uint64_t chars) {
    const uint8_t* d = l->d;
    size_t n = l->len;
    uint64_t st, bk, c = 0;
    if (x <= n / 2) {
        for (size_t b = 0; b < x; b += 64) {
            BlockMasks(d, n, b, &st, &bk);
            if (x - b < 64) st &= (uint64_t(1) << (x - b)) - 1;
            c += uint64_t(Pop64(st));
        }
        return c;
    }
    for (size_t b = x / 64 * 64; b < n; b += 64) {
        BlockMasks(d, n, b, &st, &bk);
        if (b < x) st &= ~((uint64_t(1) << (x - b)) - 1);
        c += uint64_t(Pop64(st));
    }
    return chars - c;
}

size_t BreakLen(const Text::Leaf* l, size_t x) {
    return (l->d[x] == '\r' && x + 1 < l->len && l->d[x + 1] == '\n') ? 2 : 1;
}
}  // namespace

namespace {
// Byte offset of the start of the k-th line break of a chunk holding
// `breaks` of them (k < breaks), looked for from the nearer end.
PM_MLE_HOT size_t BreakStart(const Text::Leaf* l, uint64_t k, uint64_t breaks) {
    if (k <= breaks / 2) return LocalBreakStart(l, k);
    const uint8_t* d = l->d;
    size_t n = l->len;
    uint64_t r = breaks - k;  // breaks from the wanted one to the end
    uint64_t st, bk;
    for (size_t b = (n - 1) / 64 * 64;; b -= 64) {
        BlockMasks(d, n, b, &st, &bk);
        uint64_t c = uint64_t(Pop64(bk));
        if (r > c) {
            r -= c;
            if (b == 0) break;
            continue;
        }
        for (; r > 1; --r) bk &= ~(uint64_t(1) << HighBit(bk));
        return b + HighBit(bk);
    }
    return n;
}
}  // namespace

uint64_t Text::ByteOfChar(uint64_t ch) const {
    if (ch >= total_.chars) return total_.bytes;
    Path p;
    Descend(kChars, ch, &p);
    uint64_t k = ch - p.before.chars;
    Node* n = p.node[p.depth - 1];
    int i = p.idx[p.depth - 1];
    if (n->c[0][i] == n->c[1][i]) return p.before.bytes + k;
    if (n->c[3][i] == 0) {
        uint64_t br;
        return p.before.bytes + CleanSelect(p.leaf, k, n->c[1][i], n->c[2][i], &br);
    }
    return p.before.bytes + LocalByteOfChar(p.leaf, k);
}

uint64_t Text::CharOfByte(uint64_t b) const {
    if (b >= total_.bytes) return total_.chars;
    Path p;
    Descend(kBytes, b, &p);
    uint64_t k = b - p.before.bytes;
    Node* n = p.node[p.depth - 1];
    int i = p.idx[p.depth - 1];
    if (n->c[0][i] == n->c[1][i]) return p.before.chars + k;
    return p.before.chars + CountRaw(p.leaf->d, p.leaf->len, 0, size_t(k)).chars;
}

uint64_t Text::LineOfChar(uint64_t ch) const {
    if (ch >= total_.chars) return total_.breaks;
    Path p;
    Descend(kChars, ch, &p);
    uint64_t k = ch - p.before.chars;
    Node* n = p.node[p.depth - 1];
    int i = p.idx[p.depth - 1];
    if (n->c[2][i] == 0) return p.before.breaks;
    if (n->c[3][i] == 0) {
        uint64_t br;
        CleanSelect(p.leaf, k, n->c[1][i], n->c[2][i], &br);
        return p.before.breaks + br;
    }
    // One pass finds the character and counts the breaks before it.
    Counts c;
    Scan(p.leaf->d, p.leaf->len, 0, p.leaf->len, k, &c);
    return p.before.breaks + c.breaks;
}

uint64_t Text::ByteOfLine(uint64_t line) const {
    if (line == 0) return 0;
    if (line > total_.breaks) line = total_.breaks;
    if (line == 0) return 0;
    Path p;
    Descend(kBreaks, line - 1, &p);
    size_t x = BreakStart(p.leaf, line - 1 - p.before.breaks, p.node[p.depth - 1]->c[2][p.idx[p.depth - 1]]);
    return p.before.bytes + x + BreakLen(p.leaf, x);
}

uint64_t Text::CharOfLine(uint64_t line) const {
    if (line == 0) return 0;
    if (line > total_.breaks) line = total_.breaks;
    if (line == 0) return 0;
    Path p;
    Descend(kBreaks, line - 1, &p);
    Node* n = p.node[p.depth - 1];
    int i = p.idx[p.depth - 1];
    size_t x = BreakStart(p.leaf, line - 1 - p.before.breaks, n->c[2][i]);
    x += BreakLen(p.leaf, x);
    if (n->c[0][i] == n->c[1][i]) return p.before.chars + x;
    if (n->c[3][i] == 0) return p.before.chars + CleanCharsBefore(p.leaf, x, n->c[1][i]);
    // The characters before x, or all but those from x on.
    size_t len = p.leaf->len;
    if (x <= len / 2) return p.before.chars + CountRaw(p.leaf->d, len, 0, x).chars;
    return p.before.chars + n->c[1][i] - CountRaw(p.leaf->d, len, x, len).chars;
}

uint64_t Text::LineEndByte(uint64_t line) const {
    if (line >= total_.breaks) return total_.bytes;
    Path p;
    Descend(kBreaks, line, &p);
    return p.before.bytes + BreakStart(p.leaf, line - p.before.breaks, p.node[p.depth - 1]->c[2][p.idx[p.depth - 1]]);
}

uint64_t Text::NextCharByte(uint64_t b) const {
    if (b >= total_.bytes) return total_.bytes;
    Path p;
    Descend(kBytes, b, &p);
    size_t x = size_t(b - p.before.bytes);
    return b + uint64_t(CharLen(p.leaf->d + x, p.leaf->len - x));
}

uint64_t Text::PrevCharByte(uint64_t b) const {
    // Clamped first: past the end of an empty text there is nothing before.
    if (b > total_.bytes) b = total_.bytes;
    if (b == 0) return 0;
    Path p;
    Descend(kBytes, b - 1, &p);
    size_t x = size_t(b - 1 - p.before.bytes);
    while (x > 0 && !StartAt(p.leaf->d, p.leaf->len, x)) --x;
    return p.before.bytes + x;
}

std::string Text::FirstLineEnd() const {
    if (total_.breaks == 0) return "";
    Path p;
    Descend(kBreaks, 0, &p);
    size_t x = LocalBreakStart(p.leaf, 0);
    return std::string(reinterpret_cast<const char*>(p.leaf->d + x), BreakLen(p.leaf, x));
}

uint8_t Text::ByteAt(uint64_t off) const {
    if (off >= total_.bytes) return 0;
    Path p;
    Descend(kBytes, off, &p);
    return p.leaf->d[off - p.before.bytes];
}

size_t Text::Read(uint64_t off, char* out, size_t n) const {
    size_t got = 0;
    if (n == 0) return 0;
    ForEachChunk(off, [&](const char* p, size_t len, uint64_t) {
        size_t take = std::min(len, n - got);
        std::memcpy(out + got, p, take);
        got += take;
        return got < n;
    });
    return got;
}

std::string Text::Substr(uint64_t off, uint64_t n) const {
    if (off >= total_.bytes) return "";
    n = std::min(n, total_.bytes - off);
    std::string s(size_t(n), '\0');
    s.resize(Read(off, s.data(), size_t(n)));
    return s;
}

ChunkWalker::ChunkWalker(const Text& t, uint64_t from) : t_(t) {
    if (from >= t.Bytes()) {
        end_ = true;
        return;
    }
    t.Descend(0, from, &path_);
    off_ = path_.before.bytes;
    chars_ = path_.before.chars;
    skip_ = size_t(from - off_);
}

bool ChunkWalker::Get(const char** p, size_t* n, uint64_t* off) {
    if (end_) return false;
    *p = reinterpret_cast<const char*>(path_.leaf->d) + skip_;
    *n = path_.leaf->len - skip_;
    *off = off_ + skip_;
    return true;
}

bool ChunkWalker::Whole(const uint8_t** p, size_t* n, uint64_t* off) const {
    if (end_) return false;
    *p = path_.leaf->d;
    *n = path_.leaf->len;
    *off = off_;
    return true;
}

void ChunkWalker::Next() {
    if (end_) return;
    off_ += path_.leaf->len;
    chars_ += path_.node[path_.depth - 1]->c[Text::kChars][path_.idx[path_.depth - 1]];
    skip_ = 0;
    if (!t_.NextLeaf(path_)) end_ = true;
}

// ===================================================================
// Edits
// ===================================================================

bool Text::LeafInsert(Path& p, uint64_t local, std::string_view s) {
    // Bytes added at the end of a chunk that keeps them leave a frozen one
    // as it is; anything else is written into a copy.
    if (local < p.leaf->len || p.leaf->len + s.size() > kLeafCap) Own(p);
    Leaf* l = p.leaf;
    size_t n = s.size();
    size_t at = size_t(local);
    size_t oldLen = l->len;
    uint64_t start = p.before.bytes;
    if (oldLen + n <= kLeafCap) {
        size_t from = at >= 3 ? at - 3 : 0;
        Counts o = Window(l, from, std::min(oldLen, at + 4));
        std::memmove(l->d + at + n, l->d + at, oldLen - at);
        std::memcpy(l->d + at, s.data(), n);
        l->len = uint32_t(oldLen + n);
        Counts nw = Window(l, from, std::min<size_t>(l->len, at + n + 4));
        Counts delta = Sub(nw, o);
        delta.bytes = n;
        Propagate(p, delta, p.depth);
    } else {
        uint8_t tailBuf[kLeafData];
        std::string_view tail(reinterpret_cast<const char*>(tailBuf), oldLen - at);
        std::memcpy(tailBuf, l->d + at, oldLen - at);
        std::vector<Entry> items;
        items.reserve(4);
        l->len = uint32_t(at);
        // Spread the bytes evenly, so that the next edit finds room.
        size_t total = oldLen + n;
        size_t pieces = (total + kLeafCap - 1) / kLeafCap;
        if (pieces < 2) pieces = 2;
        LeafBuilder b(&items, l, std::min(kLeafCap, (total + pieces - 1) / pieces + 8));
        if (!b.Add(s) || !b.Add(tail) || !b.Finish()) {
            b.Abandon(l);
            for (auto& e : items)
                if (e.p != l) FreeLeaf(e.p);
            std::memcpy(l->d + at, tail.data(), tail.size());
            l->len = uint32_t(oldLen);
            return false;
        }
        ReplaceAt(p, p.depth - 1, items);
    }
    if (at < 4) FixJunctionAt(start);
    if (at + 4 > oldLen) FixJunctionAt(start + oldLen + n);
    return true;
}

bool Text::Insert(uint64_t off, std::string_view s) {
    if (s.empty()) return true;
    if (total_.bytes == 0) {
        // Into an empty text: what a failed append kept goes again.
        if (Append(s)) return true;
        Clear();
        return false;
    }
    // At the end too into the last chunk, as an edit there: whole or not
    // at all (an append keeps what fitted).
    off = std::min(off, total_.bytes);
    Path p;
    Descend(kBytes, off, &p);
    return LeafInsert(p, off - p.before.bytes, s);
}

bool Text::Append(std::string_view s) {
    if (s.empty()) return true;
    Path p;
    Descend(kBytes, total_.bytes, &p);
    // The last chunk may be cut shorter where it is.
    Own(p);
    std::vector<Entry> items;
    items.reserve(s.size() / (kLeafCap - kImportRoom - 8) + 2);
    // Imported chunks keep a little room, so that typing into a loaded text
    // rarely splits one.
    LeafBuilder b(&items, p.leaf, kLeafCap - kImportRoom);
    bool ok = b.Add(s) && b.Finish();
    if (!ok) b.Salvage();
    if (items.empty()) return ok;
    // The last chunk may have been cut where the text ended inside a
    // sequence (its first bytes then stood alone); the new bytes can
    // complete that character, which then starts in the chunk before.
    const uint64_t seedStart = p.before.bytes;
    if (!p.leaf) {
        p.depth = height_;
        p.node[0] = root_;
        p.idx[0] = 0;
    } else if (items[0].p != p.leaf) {
        ReplaceAt(p, p.depth - 1, items);
        FixJunctionAt(seedStart);
        return ok;
    }
    // The tree grows at its right edge, bottom up: the last chunk takes its
    // new counts, the new chunks fill the last nodes to the brim, and full
    // nodes get a new neighbour. An imported text thus has full nodes and
    // as few levels as its size allows.
    size_t k = 0;
    if (p.leaf) {
        Counts old = p.node[p.depth - 1]->Get(p.idx[p.depth - 1]);
        Propagate(p, Sub(items[0].c, old), p.depth);
        k = 1;
    }
    while (k < items.size()) {
        Node* nd = p.node[p.depth - 1];
        if (nd->n == kFan) {
            PushRight(p, items[k++]);
            ++chunks_;
            continue;
        }
        // As many as the last node takes go in at once; the nodes above
        // take their sum.
        const int d = p.depth - 1;
        Counts sum;
        for (; k < items.size() && nd->n < kFan; ++k) {
            nd->kid[nd->n] = items[k].p;
            nd->Set(nd->n, items[k].c);
            sum = Add(sum, items[k].c);
            p.idx[d] = nd->n;
            ++nd->n;
            ++chunks_;
        }
        for (int u = 0; u < d; ++u) p.node[u]->Set(p.idx[u], Add(p.node[u]->Get(p.idx[u]), sum));
        total_ = Add(total_, sum);
        p.leaf = static_cast<Leaf*>(nd->kid[p.idx[d]]);
    }
    FixJunctionAt(seedStart);
    return ok;
}

// Adds a chunk after the last one; p is the way to the last chunk and
// follows the new one afterwards.
void Text::PushRight(Path& p, Entry e) {
    const Counts c = e.c;
    for (int d = p.depth - 1;; --d) {
        Node* nd = p.node[d];
        if (nd->n < kFan) {
            nd->kid[nd->n] = e.p;
            nd->Set(nd->n, c);
            p.idx[d] = nd->n;
            ++nd->n;
            for (int u = 0; u < d; ++u) {
                Node* a = p.node[u];
                int i = p.idx[u];
                a->c[0][i] += c.bytes;
                a->c[1][i] += c.chars;
                a->c[2][i] += c.breaks;
                a->c[3][i] += c.bad;
            }
            break;
        }
        Node* fresh = new Node();
        ++nodes_;
        fresh->kid[0] = e.p;
        fresh->Set(0, c);
        fresh->n = 1;
        p.node[d] = fresh;
        p.idx[d] = 0;
        if (d == 0) {
            // The root is full: a new root holds it and its new neighbour.
            Node* r = new Node();
            ++nodes_;
            r->kid[0] = root_;
            r->Set(0, total_);
            r->kid[1] = fresh;
            r->Set(1, c);
            r->n = 2;
            root_ = r;
            ++height_;
            for (int u = p.depth; u > 0; --u) {
                p.node[u] = p.node[u - 1];
                p.idx[u] = p.idx[u - 1];
            }
            p.node[0] = r;
            p.idx[0] = 1;
            ++p.depth;
            break;
        }
        e = Entry{fresh, c};
    }
    total_ = Add(total_, c);
    p.leaf = static_cast<Leaf*>(p.node[p.depth - 1]->kid[p.idx[p.depth - 1]]);
}

// Merges a small chunk with a neighbour under the same node. The sums
// above do not change.
void Text::AfterShrink(Path& p) {
    Leaf* l = p.leaf;
    if (l->len >= kLeafCap / 4) return;
    Node* nd = p.node[p.depth - 1];
    int i = p.idx[p.depth - 1];
    int j = -1;
    if (i + 1 < nd->n && l->len + static_cast<Leaf*>(nd->kid[i + 1])->len <= kLeafCap)
        j = i + 1;
    else if (i > 0 && l->len + static_cast<Leaf*>(nd->kid[i - 1])->len <= kLeafCap)
        j = i - 1;
    if (j < 0) return;
    int a = std::min(i, j), b = std::max(i, j);
    Leaf* la = static_cast<Leaf*>(nd->kid[a]);
    Leaf* lb = static_cast<Leaf*>(nd->kid[b]);
    std::memcpy(la->d + la->len, lb->d, lb->len);
    la->len += lb->len;
    FreeLeaf(lb);
    nd->Set(a, Add(nd->Get(a), nd->Get(b)));
    for (int k = b + 1; k < nd->n; ++k) {
        nd->kid[k - 1] = nd->kid[k];
        nd->Set(k - 1, nd->Get(k));
    }
    --nd->n;
    --chunks_;
}

void Text::Erase(uint64_t off, uint64_t n) {
    if (off >= total_.bytes || n == 0) return;
    n = std::min(n, total_.bytes - off);
    // An erase well inside one chunk touches no boundary: the path stays
    // good for the merge check, and no junction needs a look afterwards.
    bool inside = true;
    while (n > 0) {
        Path p;
        Descend(kBytes, off, &p);
        Leaf* l = p.leaf;
        size_t at = size_t(off - p.before.bytes);
        size_t k = size_t(std::min<uint64_t>(n, l->len - at));
        if (at == 0 && k == l->len) {
            FreeLeaf(l);
            std::vector<Entry> none;
            ReplaceAt(p, p.depth - 1, none);
            n -= k;
            continue;
        }
        Own(p);
        l = p.leaf;
        size_t from = at >= 3 ? at - 3 : 0;
        Counts o = Window(l, from, std::min<size_t>(l->len, at + k + 4));
        std::memmove(l->d + at, l->d + at + k, l->len - at - k);
        l->len -= uint32_t(k);
        Counts nw = Window(l, from, std::min<size_t>(l->len, at + 4));
        Counts delta = Sub(nw, o);
        delta.bytes = uint64_t(0) - k;
        Propagate(p, delta, p.depth);
        n -= k;
        uint64_t start = p.before.bytes;
        size_t len = l->len;
        if (n == 0 && inside && at >= 4 && at + 4 <= len) {
            AfterShrink(p);
            return;
        }
        inside = false;
        if (at + 4 > len) FixJunctionAt(start + len);
        if (at < 4) FixJunctionAt(start);
        if (start < total_.bytes) {
            Path q;
            Descend(kBytes, start, &q);
            if (q.leaf) AfterShrink(q);
        }
    }
    FixJunctionAt(off);
}

// ===================================================================
// Runs and splices
// ===================================================================

Run::~Run() { Free(); }
Run::Run(Run&& o) noexcept : leaves_(std::move(o.leaves_)), counts_(std::move(o.counts_)), bytes_(o.bytes_) {
    o.leaves_.clear();
    o.counts_.clear();
    o.bytes_ = 0;
}
Run& Run::operator=(Run&& o) noexcept {
    if (this != &o) {
        Free();
        leaves_ = std::move(o.leaves_);
        counts_ = std::move(o.counts_);
        bytes_ = o.bytes_;
        o.leaves_.clear();
        o.counts_.clear();
        o.bytes_ = 0;
    }
    return *this;
}
void Run::Free() {
    for (void* l : leaves_) FreeLeaf(l);
    leaves_.clear();
    counts_.clear();
    bytes_ = 0;
}
std::string Run::ToString() const {
    std::string s;
    s.reserve(size_t(bytes_));
    for (void* v : leaves_) {
        const Text::Leaf* l = static_cast<const Text::Leaf*>(v);
        s.append(reinterpret_cast<const char*>(l->d), l->len);
    }
    return s;
}
size_t Run::MemoryUsed() const { return leaves_.size() * (kLeafAlloc + sizeof(void*) + sizeof(Counts)); }

namespace {
// Puts chunks and bytes end to end into a new chunk list: chunks move as
// they are while no character straddles their edges, bytes (and any chunk
// a character would straddle) go through a LeafBuilder. Each moved chunk
// comes with a flag that it sets while the list holds it, so that the
// caller knows afterwards which chunks were copied and can be freed.
class Composer {
public:
    explicit Composer(std::vector<Text::Entry>* out) : out_(*out) {}
    ~Composer() { delete b_; }
    bool failed() const { return fail_; }

    void Move(const Text::Entry& e, char* flag) {
        if (fail_) return;
        const Text::Leaf* l = static_cast<const Text::Leaf*>(e.p);
        if (b_) {
            uint8_t t[6];
            size_t tn = b_->Tail(t);
            if (l->len < 3 || (tn && Straddle(t, tn, l->d, 3))) {
                if (!b_->Add(l->d, l->len)) fail_ = true;
                return;
            }
            if (!b_->Finish()) fail_ = true;
            Sync();
            delete b_;
            b_ = nullptr;
            if (fail_) return;
        } else if (!out_.empty()) {
            const Text::Leaf* a = static_cast<const Text::Leaf*>(out_.back().p);
            size_t an = std::min<size_t>(a->len, 6);
            if (a->len < 6 || l->len < 3 || Straddle(a->d + a->len - an, an, l->d, 3)) {
                Start();
                if (!fail_ && !b_->Add(l->d, l->len)) fail_ = true;
                return;
            }
        }
        out_.push_back(e);
        flags_.push_back(flag);
        *flag = 1;
    }
    void Bytes(const uint8_t* p, size_t n) {
        if (fail_ || n == 0) return;
        if (!b_) Start();
        if (!fail_ && !b_->Add(p, n)) fail_ = true;
    }
    bool Finish() {
        if (b_ && !fail_ && !b_->Finish()) fail_ = true;
        if (b_ && fail_) b_->Abandon(nullptr);
        Sync();
        delete b_;
        b_ = nullptr;
        return !fail_;
    }
    // After a failure: the chunks made here go back.
    void FreeNew() {
        for (size_t i = 0; i < out_.size(); ++i)
            if (!flags_[i]) FreeLeaf(out_[i].p);
        out_.clear();
        flags_.clear();
    }

private:
    // A builder starts with the last chunk of the list, so that a
    // character across that edge is put together again.
    void Start() {
        b_ = new LeafBuilder(&out_);
        if (out_.empty()) return;
        Text::Entry last = out_.back();
        char* flag = flags_.back();
        out_.pop_back();
        flags_.pop_back();
        const Text::Leaf* a = static_cast<const Text::Leaf*>(last.p);
        if (!b_->Add(a->d, a->len)) {
            fail_ = true;
            out_.push_back(last);
            flags_.push_back(flag);
            return;
        }
        if (flag)
            *flag = 0;
        else
            FreeLeaf(last.p);
    }
    void Sync() {
        while (flags_.size() < out_.size()) flags_.push_back(nullptr);
    }
    std::vector<Text::Entry>& out_;
    std::vector<char*> flags_;  // nullptr: made here
    LeafBuilder* b_ = nullptr;
    bool fail_ = false;
};
}  // namespace

bool Text::Splice(uint64_t off, uint64_t n, Run* removed, Run* ins) {
    off = std::min(off, total_.bytes);
    n = std::min(n, total_.bytes - off);
    size_t insCount = ins ? ins->leaves_.size() : 0;
    if (n == 0 && insCount == 0) return true;
    std::vector<Entry> old;
    old.reserve(chunks_);
    if (total_.bytes) {
        Path p;
        Descend(kBytes, 0, &p);
        do {
            old.push_back({p.leaf, p.node[p.depth - 1]->Get(p.idx[p.depth - 1])});
        } while (NextLeaf(p));
    }
    // 0: copied or dropped (freed on success), 1: in the new list, 2: moved
    // into the removed run.
    std::vector<char> oldFlag(old.size(), 0), insFlag(insCount, 0);
    std::vector<Entry> out;
    out.reserve(old.size() + insCount + 4);
    Composer c(&out);
    Run got;
    std::vector<char> gotNew;
    bool fail = false;
    bool inserted = false;
    auto putIns = [&] {
        inserted = true;
        for (size_t k = 0; k < insCount; ++k) c.Move({ins->leaves_[k], ins->counts_[k]}, &insFlag[k]);
    };
    uint64_t end = off + n;
    uint64_t s = 0;
    for (size_t i = 0; i < old.size() && !fail; ++i) {
        Leaf* l = static_cast<Leaf*>(old[i].p);
        uint64_t e = s + l->len;
        if (e <= off) {
            c.Move(old[i], &oldFlag[i]);
            s = e;
            continue;
        }
        if (s >= end && inserted) {
            c.Move(old[i], &oldFlag[i]);
            s = e;
            continue;
        }
        if (s < off) c.Bytes(l->d, size_t(off - s));
        if (!inserted) putIns();
        uint64_t a = std::max(s, off), z = std::min(e, end);
        if (a < z && removed) {
            if (a == s && z == e) {
                got.leaves_.push_back(l);
                got.counts_.push_back(old[i].c);
                gotNew.push_back(0);
                oldFlag[i] = 2;
            } else {
                Leaf* piece = NewLeaf();
                if (!piece) {
                    fail = true;
                    break;
                }
                piece->len = uint32_t(z - a);
                std::memcpy(piece->d, l->d + (a - s), piece->len);
                got.leaves_.push_back(piece);
                got.counts_.push_back(LeafCounts(piece));
                gotNew.push_back(1);
            }
            got.bytes_ += z - a;
        }
        if (e > end) {
            if (s >= end)
                c.Move(old[i], &oldFlag[i]);
            else
                c.Bytes(l->d + (end - s), size_t(e - end));
        }
        s = e;
        fail = c.failed();
    }
    if (!fail && !inserted) putIns();
    if (fail || !c.Finish()) {
        c.Finish();
        c.FreeNew();
        for (size_t k = 0; k < got.leaves_.size(); ++k)
            if (!gotNew[k]) got.leaves_[k] = nullptr;
        std::erase(got.leaves_, nullptr);
        return false;
    }
    for (size_t i = 0; i < old.size(); ++i)
        if (oldFlag[i] == 0) FreeLeaf(old[i].p);
    if (ins) {
        for (size_t k = 0; k < insCount; ++k)
            if (insFlag[k] == 0) FreeLeaf(ins->leaves_[k]);
        ins->leaves_.clear();
        ins->counts_.clear();
        ins->bytes_ = 0;
    }
    if (removed) *removed = std::move(got);
    return Rebuild(out);
}

// ===================================================================
// Batches
// ===================================================================

namespace {
struct VectorSource : Text::EditSource {
    const std::vector<Edit>& v;
    size_t i = 0;
    explicit VectorSource(const std::vector<Edit>& e) : v(e) {}
    bool Next(Edit* e) override {
        if (i >= v.size()) return false;
        *e = v[i++];
        return true;
    }
};
}  // namespace

bool Text::ApplyBatch(const std::vector<Edit>& edits) {
    VectorSource s(edits);
    return ApplyBatch(s);
}

namespace {
// True when an edit replaces bytes at `at` by as many others, all of them
// ASCII other than CR and LF on both sides: every byte stays a character
// of its own and its neighbours' characters stay as they are, so the counts
// do not change.
inline bool InPlaceSameCounts(const uint8_t* at, const Edit& e) {
    if (e.del != e.ins.size() || e.del == 0) return false;
    const uint8_t* q = reinterpret_cast<const uint8_t*>(e.ins.data());
    for (size_t k = 0; k < e.ins.size(); ++k) {
        uint8_t a = at[k], b = q[k];
        if (a >= 0x80 || b >= 0x80 || a == '\r' || a == '\n' || b == '\r' || b == '\n') return false;
    }
    return true;
}
}  // namespace

bool Text::ApplyBatch(EditSource& src, uint64_t* applied) {
    if (applied) *applied = 0;
    // The chunks in order, with their counts and ends. The tree keeps its
    // shape until the new list is complete, so the source may search it
    // meanwhile (ahead of the edit it gave last).
    std::vector<Entry> old;
    std::vector<uint64_t> ends;
    old.reserve(chunks_);
    ends.reserve(chunks_);
    if (total_.bytes) {
        Path p;
        Descend(kBytes, 0, &p);
        uint64_t at = 0;
        do {
            // The counts in the node, so that chunks without edits are
            // never read.
            old.push_back({p.leaf, p.node[p.depth - 1]->Get(p.idx[p.depth - 1])});
            at += old.back().c.bytes;
            ends.push_back(at);
        } while (NextLeaf(p));
    }
    std::vector<Entry> out;
    out.reserve(old.size() + 16);
    std::vector<char> isNew;  // parallel to out
    std::vector<char> kept(old.size(), 0);
    auto sync = [&] {
        while (isNew.size() < out.size()) isNew.push_back(1);
    };
    // Chunks copied into new ones wait in `spent` until the pass is well past
    // them (the source may look a few bytes behind where it reads), then
    // serve as new chunks from `stash`. Before each piece of work the stash
    // is filled up to what the piece can need plus a margin; when memory
    // runs out the pass takes no more edits, and the margin finishes it.
    std::vector<Leaf*> stash;
    std::vector<size_t> spent;
    size_t spentFrom = 0;
    bool released = false, stopped = false;
    auto release = [&](uint64_t pos) {
        while (spentFrom < spent.size() && ends[spent[spentFrom]] + 64 <= pos) {
            // A frozen chunk is not reused: it waits for the snapshots.
            auto* l = static_cast<Leaf*>(old[spent[spentFrom++]].p);
            if (Frozen(l))
                FreeLeaf(l);
            else
                stash.push_back(l);
            released = true;
        }
    };
    constexpr size_t kMargin = 8;
    auto ensure = [&](uint64_t bytes) {
        size_t want = size_t(bytes / (kLeafCap - 8)) + kMargin;
        while (stash.size() < want) {
            Leaf* l = NewLeaf();
            if (!l) return false;
            stash.push_back(l);
        }
        return true;
    };
    auto newBuilder = [&] {
        auto* nb = new LeafBuilder(&out);
        nb->UseStash(&stash);
        return nb;
    };
    Edit e;
    bool have = src.Next(&e);
    uint64_t done = 0;
    uint64_t skipUntil = 0;
    LeafBuilder* b = nullptr;
    bool fail = false;
    uint64_t s = 0;
    bool touched = false;  // a chunk kept was written where it is
    for (size_t i = 0; i < old.size() && !fail; ++i) {
        Leaf* l = static_cast<Leaf*>(old[i].p);
        uint64_t end = s + old[i].c.bytes;
        bool last = i + 1 == old.size();
        auto inHere = [&] { return have && (e.off < end || last); };
        if (have && e.off < end && i + 2 < old.size()) {
            // Edits come close together here: the chunk after next is
            // fetched meanwhile (a source that does not read the text, like
            // undo's, would wait for each chunk otherwise).
            const char* q = static_cast<const char*>(old[i + 2].p);
            for (size_t k = 0; k < kLeafAlloc; k += 64) __builtin_prefetch(q + k);
        }
        if (!b && skipUntil <= s) {
            // Edits that change neither the size nor a count are written
            // into the chunk where it is (not into a frozen one: those go
            // through a run like other edits).
            while (have && !Frozen(l) && e.off >= s && e.off + e.del <= end &&
                   InPlaceSameCounts(l->d + (e.off - s), e)) {
                std::memcpy(l->d + (e.off - s), e.ins.data(), e.ins.size());
                touched = true;
                ++done;
                have = src.Next(&e);
            }
        }
        if (!b && !inHere() && skipUntil <= s) {
            out.push_back(old[i]);
            isNew.push_back(0);
            kept[i] = 1;
            s = end;
            continue;
        }
        release(s);
        if (!ensure(l->len) && !stopped) {
            stopped = true;
            have = false;
        }
        if (!b && !have) {
            // Memory ran out before this chunk's edits: it stays as it is
            // (copying it could fail too, with edits written in place
            // before that cannot be taken back).
            out.push_back(old[i]);
            isNew.push_back(0);
            kept[i] = 1;
            s = end;
            continue;
        }
        if (!b) {
            b = newBuilder();
            // An edit at the very start of a chunk may join the chunk before:
            // that chunk goes through the run as well.
            if (have && e.off < s + 4 && i > 0 && !out.empty() && !isNew.back() && out.back().p == old[i - 1].p) {
                out.pop_back();
                isNew.pop_back();
                kept[i - 1] = 0;
                spent.push_back(i - 1);
                Leaf* prev = static_cast<Leaf*>(old[i - 1].p);
                if (!b->Add(prev->d, prev->len)) fail = true;
            }
        }
        spent.push_back(i);
        uint64_t pos = std::min(std::max(s, skipUntil), end);
        while (!fail && inHere()) {
            uint64_t at = std::min(std::max(e.off, pos), end);
            if (!ensure(at - pos + e.ins.size())) {
                stopped = true;
                have = false;
                break;
            }
            if (at > pos && !b->Add(l->d + (pos - s), size_t(at - pos))) fail = true;
            if (!e.ins.empty() && !b->Add(reinterpret_cast<const uint8_t*>(e.ins.data()), e.ins.size())) fail = true;
            skipUntil = at + e.del;
            pos = std::min(skipUntil, end);
            ++done;
            have = src.Next(&e);
        }
        if (!fail && pos < end && !b->Add(l->d + (pos - s), size_t(end - pos))) fail = true;
        sync();
        s = end;
        if (fail || last) break;
        // The run goes on while a deletion runs on, the next chunk has an
        // edit that is not written in place, or a character would straddle
        // the boundary.
        Leaf* nx = static_cast<Leaf*>(old[i + 1].p);
        bool more = skipUntil > s ||
                    (have && e.off < s + nx->len &&
                     !(e.off >= s + 4 && e.off + e.del <= s + nx->len && InPlaceSameCounts(nx->d + (e.off - s), e)));
        if (!more) {
            uint8_t t[6];
            size_t tn = b->Tail(t);
            more = tn && Straddle(t, tn, nx->d, std::min<size_t>(nx->len, 3)) != 0;
        }
        if (!more) {
            if (!b->Finish()) fail = true;
            sync();
            delete b;
            b = nullptr;
        }
    }
    if (!fail && have) {
        // Insertions into an empty text.
        if (!b) b = newBuilder();
        while (have && !fail) {
            if (!ensure(e.ins.size())) break;
            if (!e.ins.empty() && !b->Add(reinterpret_cast<const uint8_t*>(e.ins.data()), e.ins.size())) fail = true;
            ++done;
            have = src.Next(&e);
        }
        stopped = stopped || have;
    }
    if (b) {
        if (!fail && !b->Finish()) fail = true;
        if (fail) b->Abandon(nullptr);
        sync();
        delete b;
    }
    sync();
    if (fail && !released && !touched) {
        // Nothing of the old text was given up: it stays as it was.
        for (size_t k = 0; k < out.size(); ++k)
            if (isNew[k]) FreeLeaf(out[k].p);
        for (Leaf* x : stash) FreeLeaf(x);
        return false;
    }
    // (A failure after chunks were reused cannot happen: the margin covers
    // the end of the pass once memory has run out.)
    for (size_t k = spentFrom; k < spent.size(); ++k) FreeLeaf(old[spent[k]].p);
    for (Leaf* x : stash) FreeLeaf(x);
    if (applied) *applied = done;
    // When every chunk was kept (edits written in place only), the tree
    // already holds them with their counts.
    bool same = out.size() == old.size();
    for (size_t k = 0; same && k < out.size(); ++k) same = !isNew[k];
    if (!same) Rebuild(out);
    return !stopped && !fail;
}

namespace {
// True when every byte is ASCII other than CR and LF.
bool PlainAscii(const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (p[i] >= 0x80 || p[i] == '\r' || p[i] == '\n') return false;
    return true;
}
}  // namespace

// The decisions follow ApplyInPlace's loop: a chunk's edits are done in
// place when they lie inside it and either keep their sizes apart from
// each other or leave the chunk within its limit. Edits done in place never
// change the chunks' extents relative to the edits after them, so the text
// as it is now gives every decision.
bool Text::FitsInPlace(const std::vector<Edit>& edits) const {
    const Text& t = *this;
    size_t i = 0;
    Text::Path p;
    while (i < edits.size()) {
        t.Descend(Text::kBytes, std::min(edits[i].off, t.Bytes()), &p);
        if (!p.leaf) return false;
        uint64_t s0 = p.before.bytes;
        uint64_t end = s0 + p.leaf->len;
        bool last = end == t.Bytes();
        size_t j = i;
        while (j < edits.size() && (edits[j].off < end || last)) ++j;
        bool inside = true, apart = true, sameSize = true;
        int64_t grow = 0;
        for (size_t k = i; k < j; ++k) {
            inside = inside && edits[k].off >= s0 + 4 && edits[k].off + edits[k].del + 4 <= end;
            grow += int64_t(edits[k].ins.size()) - int64_t(edits[k].del);
            sameSize = sameSize && edits[k].ins.size() == edits[k].del;
            if (k > i) apart = apart && edits[k].off >= edits[k - 1].off + edits[k - 1].del + 8;
        }
        bool fits = int64_t(p.leaf->len) + grow <= int64_t(kLeafCap) && int64_t(p.leaf->len) + grow > 0;
        if (!inside || (!(apart && sameSize) && !fits)) return false;
        i = j;
    }
    return true;
}

bool Text::ApplyInPlace(const std::vector<Edit>& edits) {
    // Offsets are taken in the text as it is now: the old offset plus what
    // the edits already done in place added before it.
    std::vector<Edit> rest;
    int64_t shift = 0;
    uint8_t buf[kLeafData];
    size_t i = 0;
    // The tree keeps its shape in this loop (only counts change), so the
    // way to a chunk stays good and the next chunks are reached by stepping
    // along; s0 is the current chunk's start in the text as it is now.
    Path p;
    bool walking = false;
    uint64_t s0 = 0;
    while (i < edits.size()) {
        uint64_t o = uint64_t(int64_t(edits[i].off) + shift);
        bool found = false;
        for (int step = 0; walking && step < 8; ++step) {
            uint64_t e0 = s0 + p.leaf->len;
            if (o < e0 || e0 == total_.bytes) {
                found = true;
                break;
            }
            if (!NextLeaf(p)) break;
            s0 = e0;
        }
        if (!found) {
            Descend(kBytes, std::min(o, total_.bytes), &p);
            s0 = p.before.bytes;
            walking = p.leaf != nullptr;
        }
        size_t j = i;
        if (!p.leaf) {
            for (; j < edits.size(); ++j) rest.push_back(edits[j]);
            break;
        }
        Leaf* l = p.leaf;
        uint64_t end = s0 + l->len;
        bool last = end == total_.bytes;
        while (j < edits.size() && (uint64_t(int64_t(edits[j].off) + shift) < end || last)) ++j;
        bool inside = true;
        int64_t grow = 0;
        for (size_t k = i; k < j && inside; ++k) {
            uint64_t co = uint64_t(int64_t(edits[k].off) + shift);
            inside = co >= s0 + 4 && co + edits[k].del + 4 <= end;
            grow += int64_t(edits[k].ins.size()) - int64_t(edits[k].del);
        }
        bool apart = true;
        for (size_t k = i + 1; k < j && apart; ++k) apart = edits[k].off >= edits[k - 1].off + edits[k - 1].del + 8;
        bool sameSize = true;
        for (size_t k = i; k < j && sameSize; ++k) sameSize = edits[k].ins.size() == edits[k].del;
        if (inside && apart && sameSize) {
            Own(p);
            l = p.leaf;
            // Each edit overwrites its bytes where they are; the windows
            // around the edits lie apart, so each one's count change is its
            // own.
            // ASCII letters giving way to ASCII letters (no line break
            // either side) leave every count as it was: one character each,
            // and no neighbour joins or leaves a sequence.
            Counts delta;
            for (size_t k = i; k < j; ++k) {
                size_t co = size_t(int64_t(edits[k].off) + shift - int64_t(s0));
                const uint8_t* ins = reinterpret_cast<const uint8_t*>(edits[k].ins.data());
                size_t m = edits[k].ins.size();
                if (PlainAscii(l->d + co, m) && PlainAscii(ins, m)) {
                    std::memcpy(l->d + co, ins, m);
                    continue;
                }
                size_t to = co + m + 4;
                Counts o = CountRaw(l->d, l->len, co - 3, to);
                std::memcpy(l->d + co, ins, m);
                delta = Add(delta, Sub(CountRaw(l->d, l->len, co - 3, to), o));
            }
            delta.bytes = 0;
            Propagate(p, delta, p.depth);
        } else if (inside && int64_t(l->len) + grow <= int64_t(kLeafCap) && int64_t(l->len) + grow > 0) {
            Own(p);
            l = p.leaf;
            size_t n = 0;
            uint64_t pos = s0;
            for (size_t k = i; k < j; ++k) {
                uint64_t co = uint64_t(int64_t(edits[k].off) + shift);
                std::memcpy(buf + n, l->d + (pos - s0), size_t(co - pos));
                n += size_t(co - pos);
                std::memcpy(buf + n, edits[k].ins.data(), edits[k].ins.size());
                n += edits[k].ins.size();
                pos = co + edits[k].del;
            }
            std::memcpy(buf + n, l->d + (pos - s0), size_t(end - pos));
            n += size_t(end - pos);
            // Counts change only near each edit; when the edits lie apart,
            // windows around them give the change without a recount.
            Counts delta;
            if (apart) {
                int64_t moved = 0;
                for (size_t k = i; k < j; ++k) {
                    size_t co = size_t(int64_t(edits[k].off) + shift - int64_t(s0));
                    size_t no = size_t(int64_t(co) + moved);
                    Counts o = CountRaw(l->d, l->len, co - 3, co + size_t(edits[k].del) + 4);
                    Counts w = CountRaw(buf, n, no - 3, no + edits[k].ins.size() + 4);
                    delta = Add(delta, Sub(w, o));
                    moved += int64_t(edits[k].ins.size()) - int64_t(edits[k].del);
                }
                delta.bytes = uint64_t(grow);
                std::memcpy(l->d, buf, n);
                l->len = uint32_t(n);
            } else {
                Counts before = p.node[p.depth - 1]->Get(p.idx[p.depth - 1]);
                std::memcpy(l->d, buf, n);
                l->len = uint32_t(n);
                delta = Sub(LeafCounts(l), before);
            }
            Propagate(p, delta, p.depth);
            shift += grow;
        } else {
            for (size_t k = i; k < j; ++k) {
                Edit e = edits[k];
                e.off = uint64_t(int64_t(e.off) + shift);
                rest.push_back(e);
            }
        }
        i = j;
    }
    // The rest from the last to the first: each one's offset counts only
    // the edits done before it, which all lie in front of it.
    for (size_t k = rest.size(); k-- > 0;) {
        const Edit& e = rest[k];
        if (!Insert(e.off + e.del, e.ins)) return false;
        Erase(e.off, e.del);
    }
    return true;
}

// Builds the inner nodes over a list of chunks, replacing the old ones.
bool Text::Rebuild(std::vector<Entry>& leaves) {
    // Free the old inner nodes, keeping the chunks (now owned by `leaves`
    // or already freed).
    struct Freer {
        static void Go(Node* n, int h) {
            if (h > 1)
                for (int i = 0; i < n->n; ++i) Go(static_cast<Node*>(n->kid[i]), h - 1);
            delete n;
        }
    };
    Freer::Go(root_, height_);
    nodes_ = 0;
    chunks_ = leaves.size();
    total_ = Counts{};
    for (auto& e : leaves) total_ = Add(total_, e.c);
    std::vector<Entry> level = std::move(leaves);
    int h = 0;
    do {
        std::vector<Entry> up;
        size_t total = level.size();
        size_t k = std::max<size_t>(1, (total + kFan - 1) / kFan);
        size_t per = (total + k - 1) / k;
        size_t at = 0;
        for (size_t g = 0; g < k; ++g) {
            Node* n = new Node();
            ++nodes_;
            Counts sum;
            for (size_t j = 0; j < per && at < total; ++j, ++at) {
                n->kid[n->n] = level[at].p;
                n->Set(n->n, level[at].c);
                ++n->n;
                sum = Add(sum, level[at].c);
            }
            up.push_back({n, sum});
        }
        level = std::move(up);
        ++h;
    } while (level.size() > 1);
    root_ = static_cast<Node*>(level[0].p);
    height_ = h;
    return true;
}

// ===================================================================
// Checks
// ===================================================================

void Text::CheckNode(const Node* n, int height, const Counts& expect, std::string* why, std::string* prevTail) const {
    if (!why->empty()) return;
    Counts sum = n->Sum();
    if (sum.bytes != expect.bytes || sum.chars != expect.chars || sum.breaks != expect.breaks ||
        sum.bad != expect.bad) {
        *why = "node sums differ from the entry above";
        return;
    }
    if (n->n > kFan) {
        *why = "node overfull";
        return;
    }
    for (int i = 0; i < n->n && why->empty(); ++i) {
        if (height == 1) {
            const Leaf* l = static_cast<const Leaf*>(n->kid[i]);
            if (l->len == 0 || l->len > kLeafData) {
                *why = "chunk size out of range";
                return;
            }
            Counts c = LeafCounts(l);
            Counts e = n->Get(i);
            if (c.bytes != e.bytes || c.chars != e.chars || c.breaks != e.breaks || c.bad != e.bad) {
                *why = "chunk counts wrong";
                return;
            }
            if (!prevTail->empty()) {
                size_t k = Straddle(reinterpret_cast<const uint8_t*>(prevTail->data()), prevTail->size(), l->d,
                                    std::min<size_t>(l->len, 3));
                if (k) {
                    *why = "a character straddles a chunk boundary";
                    return;
                }
            }
            size_t t = std::min<size_t>(l->len, 6);
            prevTail->assign(reinterpret_cast<const char*>(l->d + l->len - t), t);
        } else {
            if (n->n == 0) {
                *why = "empty inner node";
                return;
            }
            CheckNode(static_cast<const Node*>(n->kid[i]), height - 1, n->Get(i), why, prevTail);
        }
    }
}

std::string Text::Check() const {
    std::string why, tail;
    CheckNode(root_, height_, total_, &why, &tail);
    return why;
}

// ===================================================================
// Snapshots
// ===================================================================

std::unique_ptr<Snapshot> Snapshot::Take(const Text& t) {
    try {
        std::unique_ptr<Snapshot> s(new Snapshot());
        s->pieces_.reserve(t.chunks_);
        // The chunks and their lengths come from the nodes alone.
        struct Walk {
            static void Go(const Text::Node* n, int h, std::vector<Piece>* out) {
                for (int i = 0; i < n->n; ++i) {
                    if (h == 1)
                        out->push_back({n->kid[i], size_t(n->c[Text::kBytes][i])});
                    else
                        Go(static_cast<const Text::Node*>(n->kid[i]), h - 1, out);
                }
            }
        };
        Walk::Go(t.root_, t.height_, &s->pieces_);
        s->bytes_ = t.total_.bytes;
        g_freeze.reading.push_back(s.get());
        s->frozen_ = true;
        // Chunks made from now on are not in it.
        ++g_freeze.gen;
        return s;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

namespace {
void FreeWaiting() {
    for (void* p : g_freeze.later) ChunkFree(p);
    g_freeze.later.clear();
    g_freeze.later.shrink_to_fit();
}
}  // namespace

Snapshot::~Snapshot() {
    if (!frozen_) return;
    std::erase(g_freeze.reading, this);
    if (g_freeze.reading.empty()) FreeWaiting();
}

size_t Snapshot::Read(char* out, size_t n) {
    size_t got = 0;
    while (got < n && at_ < pieces_.size()) {
        const Piece& c = pieces_[at_];
        size_t take = std::min(n - got, c.len - skip_);
        std::memcpy(out + got, static_cast<const Text::Leaf*>(c.leaf)->d + skip_, take);
        got += take;
        skip_ += take;
        if (skip_ == c.len) {
            ++at_;
            skip_ = 0;
        }
    }
    if (got == 0) EndRead();
    return got;
}

void Snapshot::EndRead() {
    at_ = pieces_.size();
    std::lock_guard<std::mutex> lock(m_);
    ended_ = true;
    cv_.notify_all();
}

void Snapshot::WaitForReaders() {
    for (Snapshot* s : g_freeze.reading) {
        std::unique_lock<std::mutex> lock(s->m_);
        s->cv_.wait(lock, [s] { return s->ended_; });
        s->frozen_ = false;
    }
    g_freeze.reading.clear();
    FreeWaiting();
}

size_t Snapshot::Reading() { return g_freeze.reading.size(); }
size_t Snapshot::Waiting() { return g_freeze.later.size(); }

}  // namespace pm::mle
