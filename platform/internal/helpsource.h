// The help source: a UTF-8 text of panels, read into the document model of
// the PM layer's help files (platform/internal/helpfile.h). The rules are in
// tools/hlpc/README.md.
#pragma once

#include <string>

#include "helpfile.h"

namespace pm::help {

struct SourceError {
    std::string file;
    int line = 0;
    std::string message;
    std::string Text() const { return file + ":" + std::to_string(line) + ": " + message; }
};

// Reads the source text `text`, named `file` in messages. On success fills
// *doc and returns true; otherwise *err holds the first fault found.
bool ParseSource(const std::string& file, const std::string& text, pm::help::Document* doc, SourceError* err);

// Reads the file and parses it; a file that cannot be read is an error at
// line 0.
bool ParseSourceFile(const std::string& path, pm::help::Document* doc, SourceError* err);

}  // namespace pm::help
