// The reader of the scripted run's steps on any text: it takes the text or
// refuses it with a message naming the line, and a text it takes has one
// step for every line that is neither blank nor a comment.
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "testing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    size_t count = 0;
    std::string error;
    if (!pm::test::ParseScript(text, &count, &error)) {
        if (error.rfind("PM_SCRIPT:", 0) != 0) {
            fprintf(stderr, "a refusal that names no line: %s\n", error.c_str());
            abort();
        }
        return 0;
    }
    size_t lines = 0;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] != '#') ++lines;
    }
    if (count != lines) {
        fprintf(stderr, "%zu steps read from %zu lines with steps\n", count, lines);
        abort();
    }
    return 0;
}
