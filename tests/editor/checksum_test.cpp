// The recovery copy's checksum of a loaded file: the same bytes give the
// same checksum however they are cut into pieces (the load and the check at
// the next start read in different pieces, and reads may come back short),
// and a change of one byte anywhere gives another.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checksum.h"

namespace {

// A text of several load blocks (57344 bytes) with no repeating period.
std::string SomeText(size_t cb) {
    std::string s;
    unsigned x = 12345;
    while (s.size() < cb) {
        x = x * 1103515245u + 12345u;
        s += (x >> 16) % 17 == 0 ? '\n' : char('a' + (x >> 16) % 26);
    }
    return s;
}

unsigned long long InPieces(const std::string& s, const std::vector<size_t>& pieces) {
    CHECKSUM ck;
    ChecksumBegin(&ck);
    size_t off = 0;
    for (size_t i = 0; off < s.size(); i++) {
        size_t cb = std::min(pieces[i % pieces.size()], s.size() - off);
        ChecksumBytes(&ck, s.data() + off, cb);
        off += cb;
    }
    return ChecksumValue(&ck);
}

const size_t kBlock = 57344;
const std::string kText = SomeText(4 * kBlock + 1000);

TEST(Checksum, TheSameBytesInAnyPiecesGiveTheSameChecksum) {
    // The library's one-shot hash of the whole is the reference.
    unsigned long long whole = XXH3_64bits(kText.data(), kText.size());
    const std::vector<std::vector<size_t>> pieces = {
        {kText.size()}, {57344}, {61440}, {1}, {7, 0, 1000, 3}, {4096, 65536, 1, 255}, {kBlock - 1, 2},
    };
    for (const auto& p : pieces) EXPECT_EQ(InPieces(kText, p), whole) << "first piece " << p[0];
    // An empty text, also when fed empty pieces.
    EXPECT_EQ(InPieces("", {1}), XXH3_64bits("", 0));
    CHECKSUM ck;
    ChecksumBegin(&ck);
    ChecksumBytes(&ck, kText.data(), 0);
    EXPECT_EQ(ChecksumValue(&ck), XXH3_64bits("", 0));
}

TEST(Checksum, AChangeOfOneByteAnywhereGivesAnotherChecksum) {
    unsigned long long original = InPieces(kText, {kBlock});
    struct Case {
        const char* where;
        size_t off;
    } cases[] = {
        {"the first byte", 0},
        {"the last byte of the first block", kBlock - 1},
        {"in a middle block", 2 * kBlock + 77},
        {"the last byte", kText.size() - 1},
    };
    for (const Case& c : cases) {
        for (int bit = 0; bit < 8; bit += 7) {
            std::string s = kText;
            s[c.off] = char(s[c.off] ^ (1 << bit));
            EXPECT_NE(InPieces(s, {kBlock}), original) << c.where << ", bit " << bit;
            EXPECT_NE(InPieces(s, {61440}), original) << c.where << ", bit " << bit;
        }
    }
    EXPECT_NE(InPieces(kText + '\0', {kBlock}), original) << "a byte more";
    EXPECT_NE(InPieces(kText.substr(0, kText.size() - 1), {kBlock}), original) << "the last byte gone";
}

}  // namespace
