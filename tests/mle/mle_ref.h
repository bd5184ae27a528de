// A plain reference for the text engine's tests: the character
// decomposition of a whole byte string, written out naively.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace mletest {

// Length of the character at s[i]: CR LF, a valid UTF-8 sequence, or one
// byte.
inline size_t RefCharLen(const std::string& s, size_t i) {
    auto u = [&](size_t k) { return k < s.size() ? uint8_t(s[k]) : uint8_t(0); };
    auto cont = [&](size_t k) { return k < s.size() && (u(k) & 0xC0) == 0x80; };
    uint8_t b = u(i);
    if (b == '\r') return u(i + 1) == '\n' && i + 1 < s.size() ? 2 : 1;
    if (b >= 0xC2 && b <= 0xDF && cont(i + 1)) return 2;
    if (b >= 0xE0 && b <= 0xEF && cont(i + 1) && cont(i + 2)) {
        if (b == 0xE0 && u(i + 1) < 0xA0) return 1;
        if (b == 0xED && u(i + 1) >= 0xA0) return 1;
        return 3;
    }
    if (b >= 0xF0 && b <= 0xF4 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
        if (b == 0xF0 && u(i + 1) < 0x90) return 1;
        if (b == 0xF4 && u(i + 1) >= 0x90) return 1;
        return 4;
    }
    return 1;
}

struct Ref {
    std::vector<size_t> starts;  // byte offset of each character, then s.size()
    std::vector<size_t> lines;  // character position of each line's start
    size_t bad = 0;
    explicit Ref(const std::string& s) {
        lines.push_back(0);
        for (size_t i = 0; i < s.size();) {
            size_t l = RefCharLen(s, i);
            starts.push_back(i);
            uint8_t b = uint8_t(s[i]);
            if (l == 1 && b >= 0x80) ++bad;
            i += l;
            if (b == '\r' || b == '\n') lines.push_back(starts.size());
        }
        starts.push_back(s.size());
    }
    size_t chars() const { return starts.size() - 1; }
    size_t ByteOfChar(size_t c) const { return starts[c < chars() ? c : chars()]; }
    size_t CharOfByte(size_t b) const {  // characters starting before b
        size_t n = size_t(std::lower_bound(starts.begin(), starts.end() - 1, b) - starts.begin());
        return n;
    }
    size_t LineOfChar(size_t c) const {
        return size_t(std::upper_bound(lines.begin(), lines.end(), c) - lines.begin()) - 1;
    }
    bool IsStart(size_t b) const { return std::binary_search(starts.begin(), starts.end(), b); }
};

}  // namespace mletest
