// The pure parts of platform/drag, open to its tests: the reading of
// rendering-mechanism-and-format texts and of type lists, and how a host
// file becomes a drag item. Implemented in platform/drag.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pm::drag {

// The (mechanism, format) pairs an RMF text offers: "<M,F>" pairs and
// "(M1,M2)x(F1,F2)" cross products, separated by commas; blanks around
// names are ignored. A malformed entry offers nothing, the others stay.
std::vector<std::pair<std::string, std::string>> RmfPairs(std::string_view rmf);

// The names of a comma-separated list, without the blanks around them;
// empty names are left out.
std::vector<std::string> NameList(std::string_view list);

// A host file as a DRM_OS2FILE item: the folder with its trailing
// separator and the name in it, and whether it is a text (type "Plain
// Text", format DRF_TEXT) or anything else ("Unknown", DRF_UNKNOWN).
struct HostFileItem {
    std::string container;  // "/home/u/" for "/home/u/a.txt"
    std::string source;  // "a.txt"
    bool fText = false;
    bool fFolder = false;
};
// A file is a text when its name ends in .txt, .doc, .cmd or .bat (any
// letter case), or when the shared MIME database takes it for text/* (or a
// kind of text/plain) by its name or, for a readable regular file, by its
// first bytes. A folder is never a text. A trailing separator of a folder's
// name is not part of its source name.
HostFileItem DescribeHostFile(const std::string& path);

}  // namespace pm::drag
