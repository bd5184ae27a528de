// The plain reference of search for the text engine's model test and its
// fuzzer: matches found character start by character start.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "mle_ref.h"
#include "mle_text.h"

namespace mletest {

// Gives one folded value per character, not per byte: C3 84 yields a single entry. RefFind uses it
// for the pattern when case is ignored.
inline std::vector<char32_t> FoldedChars(const std::string& s) {
    std::vector<char32_t> v;
    for (size_t i = 0; i < s.size();) {
        size_t l = RefCharLen(s, i);
        v.push_back(pm::mle::FoldCase(pm::mle::CharValue(reinterpret_cast<const uint8_t*>(s.data() + i), int(l))));
        i += l;
    }
    return v;
}

// Non-overlapping matches found the slow way, character start by start.
inline std::vector<std::pair<size_t, size_t>> RefFind(const std::string& s, const std::string& pat, bool cs) {
    std::vector<std::pair<size_t, size_t>> out;
    // An empty pattern would otherwise match at every character.
    if (pat.empty()) return out;
    Ref r(s);
    std::vector<char32_t> fp = FoldedChars(pat);
    size_t next = 0;
    for (size_t ci = 0; ci < r.chars(); ++ci) {
        size_t at = r.starts[ci];
        // Skips starts inside the previous match: aa in aaa is found once, at 0.
        if (at < next) continue;
        size_t end = 0;
        bool ok = false;
        if (cs) {
            // The match must also end at a character start, so a lone CR is not found in CR LF.
            // The end of the text counts as a start.
            ok = s.compare(at, pat.size(), pat) == 0 && r.IsStart(at + pat.size());
            end = at + pat.size();
        } else {
            size_t y = at;
            ok = true;
            for (char32_t f : fp) {
                if (y >= s.size()) {
                    ok = false;
                    break;
                }
                size_t l = RefCharLen(s, y);
                if (pm::mle::FoldCase(pm::mle::CharValue(reinterpret_cast<const uint8_t*>(s.data() + y), int(l))) !=
                    f) {
                    ok = false;
                    break;
                }
                y += l;
            }
            // The length comes from the characters walked in the text, as folded equals may differ
            // in bytes from the pattern.
            end = y;
        }
        if (ok) {
            out.push_back({at, end - at});
            next = end;
        }
    }
    return out;
}

}  // namespace mletest
