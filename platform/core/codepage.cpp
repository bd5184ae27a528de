// Code page 850 tables and UTF-8 helpers.
#include "codepage.h"

namespace pm::cp850 {
namespace {

// Upper half of code page 850 (0x80..0xFF).
constexpr char16_t kHigh[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0,  // B0
    0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4,  // C8
    0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE,  // D0
    0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,  // D8
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,  // E0
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4,  // E8
    0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,  // F0
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// Display symbols of the control range 0x00..0x1F.
constexpr char16_t kLowGlyph[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};

}  // namespace

// Total over all 256 byte values: the lower half maps to itself, the upper half indexes kHigh, so
// 0x84 reads kHigh[4] and gives U+00E4.
char32_t ToUnicode(uint8_t b) { return b < 0x80 ? char32_t(b) : char32_t(kHigh[b - 0x80]); }

// Differs from ToUnicode only for 0x00..0x1F and 0x7F, which get a picture instead of their
// control code. The result is for display: FromUnicode does not lead back to the byte, since
// U+263A for 0x01 has none and U+00B6 for 0x14 yields 0xF4.
char32_t GlyphOf(uint8_t b) {
    if (b < 0x20) return kLowGlyph[b];
    if (b == 0x7F) return 0x2302;
    return ToUnicode(b);
}

// Inverse of ToUnicode by a linear scan of kHigh; -1 means the code page has no byte for the
// character, as for U+20AC.
int FromUnicode(char32_t cp) {
    if (cp < 0x80) return int(cp);
    for (int i = 0; i < 128; ++i)
        if (kHigh[i] == cp) return 0x80 + i;
    return -1;
}

// Returns the bytes used by the character at i, or 0 at the end of s and for a malformed sequence.
// On 0 *cp is left unwritten and the caller must step forward itself, or its loop would never end.
int DecodeUtf8(std::string_view s, size_t i, char32_t* cp) {
    if (i >= s.size()) return 0;
    const auto b0 = uint8_t(s[i]);
    if (b0 < 0x80) {
        *cp = b0;
        return 1;
    }
    int len;
    char32_t v;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2;
        v = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3;
        v = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4;
        v = b0 & 0x07;
    } else {
        return 0;
    }
    // Must come before the loop below, which reads s[i + k] unchecked.
    if (i + len > s.size()) return 0;
    for (int k = 1; k < len; ++k) {
        const auto b = uint8_t(s[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: C3 A4 starts with v = 3 and ends as (3 << 6) |
        // 0x24 = 0xE4.
        v = (v << 6) | (b & 0x3F);
    }
    // Reject overlong forms, surrogates and values past U+10FFFF.
    static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    // C0 AF, for instance, decodes to 0x2F, below kMin[2] = 0x80.
    if (v < kMin[len] || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
    *cp = v;
    return len;
}

// Does not check cp: a surrogate or a value past U+10FFFF would be written as bytes that
// DecodeUtf8 refuses.
void AppendUtf8(std::string* out, char32_t cp) {
    if (cp < 0x80) {
        out->push_back(char(cp));
    } else if (cp < 0x800) {
        out->push_back(char(0xC0 | (cp >> 6)));
        out->push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out->push_back(char(0xE0 | (cp >> 12)));
        out->push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out->push_back(char(0x80 | (cp & 0x3F)));
    } else {
        out->push_back(char(0xF0 | (cp >> 18)));
        out->push_back(char(0x80 | ((cp >> 12) & 0x3F)));
        out->push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out->push_back(char(0x80 | (cp & 0x3F)));
    }
}

// Control bytes stay control characters, because this goes through ToUnicode and not GlyphOf.
std::string ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    for (char c : text) AppendUtf8(&out, ToUnicode(uint8_t(c)));
    return out;
}

// Converts the whole input even when it returns false, with '?' for what has no byte. *firstBad is
// written only on failure, and utf8 must not view *out, which is cleared first.
bool FromUtf8(std::string_view utf8, std::string* out, size_t* firstBad) {
    bool ok = true;
    out->clear();
    out->reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        char32_t cp = 0;
        int len = DecodeUtf8(utf8, i, &cp);
        int b = len ? FromUnicode(cp) : -1;
        if (b < 0) {
            // ok is still true only at the first failure, so later ones don't move the offset.
            if (ok && firstBad) *firstBad = i;
            ok = false;
            out->push_back('?');
            // A valid character without a byte is skipped whole, a malformed sequence byte by
            // byte: E2 82 AC gives one '?', a cut-off E2 82 gives two.
            i += len ? len : 1;
        } else {
            out->push_back(char(b));
            i += len;
        }
    }
    return ok;
}

}  // namespace pm::cp850
