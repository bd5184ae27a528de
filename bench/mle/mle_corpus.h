// Text for the engine's benchmarks: German-like lines with umlauts and CR LF
// line ends, a rare word in every 50th line.
#pragma once

#include <cstddef>
#include <string>

namespace mlebench {
inline const char* kRareWord = "Zorquel";
// About `bytes` bytes of text, the same for the same size.
std::string Corpus(size_t bytes);
// Resident memory of this process in bytes.
size_t ResidentBytes();
}  // namespace mlebench
