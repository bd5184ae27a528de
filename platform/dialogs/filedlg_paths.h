// The host-file-system side of the file dialog, apart from its windows: how
// the full-file field is read (folder, pattern, proposed name), lexical path
// arithmetic, wildcard matching and the listing of a folder. Paths are host
// paths (UTF-8 bytes), always absolute once resolved.
#pragma once

#include <string>
#include <vector>

namespace pm::filedlg {

// What a full-file field or a typed name asks for.
struct Request {
    std::string folder;  // absolute, normalised
    std::string pattern;  // a wildcard pattern ("*.*"), empty when a name was given
    std::string name;  // the file name part, empty when only a folder or a pattern was given
};

// Reads a text as the dialog does: relative to `base` (an absolute folder),
// "~" and "~/…" from `home`; the last component is a pattern when it holds
// "*" or "?", else a name; a text ending in "/" names only a folder.
Request Parse(const std::string& text, const std::string& base, const std::string& home);

// Joins and normalises lexically: "." and empty components dropped, ".."
// takes away the previous component (never above "/").
std::string Normalise(const std::string& absolute);
std::string Join(const std::string& folder, const std::string& name);
std::string Parent(const std::string& folder);

// Wildcard match, letters compared without regard to case: "*" any run,
// "?" one character; "*.*" matches every name, with or without a dot.
bool Match(const std::string& pattern, const std::string& name);

// A folder's entries: its sub-folders (".." first unless it is "/") and its
// files that match the pattern, each sorted without regard to case.
// Returns false when the folder cannot be read.
struct Listing {
    std::vector<std::string> folders;
    std::vector<std::string> files;
};
bool List(const std::string& folder, const std::string& pattern, Listing* out);

bool IsFolder(const std::string& path);
bool Exists(const std::string& path);

}  // namespace pm::filedlg
