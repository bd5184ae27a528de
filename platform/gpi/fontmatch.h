// The answers of fontconfig's matching (a family and style to a font file),
// kept between runs. Starting fontconfig reads and parses its whole
// configuration (dozens of XML files) and every font folder's cache, which
// took most of a program's start; a run whose fontconfig would read exactly
// the same files takes the answers an earlier run got instead, and starts
// fontconfig only for a question not answered yet.
#pragma once

#include <string>
#include <unordered_map>

namespace pm::gpi {

struct FontMatch {
    bool ok = false;
    std::string path;
    int index = 0;
    bool bold = false, italic = false;
};
using FontMatches = std::unordered_map<std::string, FontMatch>;

namespace fontmatch {

// The answers kept by an earlier run, when nothing fontconfig reads has
// changed since (its configuration files and folders, the font folders,
// the matched files, the environment it looks at, its version); empty
// otherwise.
FontMatches Load();

// Keeps `answers` for later runs, with what fontconfig (started) reads now.
// Without a place to keep them nothing is kept.
void Save(const FontMatches& answers);

// The file they are kept in: fontmatch.cache in PM_ROOT, else in
// $XDG_CACHE_HOME/pmlayer (by default ~/.cache/pmlayer).
std::string File();

}  // namespace fontmatch
}  // namespace pm::gpi
