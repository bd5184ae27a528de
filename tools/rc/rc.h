// Shared declarations of the resource compiler: tokens, the symbol table
// of #define'd names, expression evaluation, image reading and the
// statement parser. Every failure is an RcError that names the script file
// and line and says what was expected.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace rc {

struct RcError {
    std::string file;
    int line = 0;
    std::string message;
};

[[noreturn]] void Fail(const std::string& file, int line, const std::string& message);

enum class Tok { kEnd, kIdent, kNumber, kString, kPunct };

struct Token {
    Tok kind = Tok::kEnd;
    std::string text;  // identifier, punctuation ("<<" for shifts), or the cp850 string
    int64_t number = 0;
    const std::string* file = nullptr;  // owned by the Symbols file list
    int line = 0;
};

struct Macro {
    std::vector<Token> tokens;
    std::string file;
    int line = 0;
};

// Names known to the compiler, files read (for the depfile) and the search
// path of #include.
struct Symbols {
    std::map<std::string, Macro> macros;
    std::vector<std::string> includeDirs;
    std::vector<std::string> dependencies;
    std::vector<std::unique_ptr<std::string>> fileNames;
    int rcIncludeDepth = 0;  // RCINCLUDE scripts being read now

    const std::string* Intern(const std::string& name);
};

// Reads a whole file; false when it cannot be read.
bool ReadFile(const std::string& path, std::string* out);  // regular files only
bool IsRegularFile(const std::string& path);
std::string DirName(const std::string& path);

// Splits `text` into tokens. Directives (#include, #define) are carried out
// as they are met; with definesOnly every line other than a #define or an
// #include is skipped, as for a header of ids shared with C++.
std::vector<Token> Tokenize(const std::string& text, const std::string* file, Symbols& syms, bool definesOnly);
// Reads a header's #define lines (and follows its #include lines).
void ReadHeader(const std::string& path, Symbols& syms);

bool IsKeyword(const std::string& ident);

// Evaluates an expression at tokens[*pos]; leaves *pos after it.
int64_t EvalExpr(const std::vector<Token>& tokens, size_t* pos, Symbols& syms);

// An image as the compiler reads it: a palette and one index per pixel,
// top row first. hasHot/xHot/yHot: an XPM hot spot, counted from the top left.
struct IndexedImage {
    int cx = 0, cy = 0;
    std::vector<uint32_t> palette;  // 0xAARRGGBB
    std::vector<uint8_t> index;
    bool hasHot = false;
    int xHot = 0, yHot = 0;
    int declaredColours = 0;  // XPM: the header's colour count, which decides 4 or 8 bits
};
// Reads an XPM or PNG file; on failure returns false with *why set.
bool ReadImage(const std::string& path, IndexedImage* out, std::string* why);

struct Resource {
    uint32_t type;
    uint32_t id;
    std::vector<uint8_t> data;
};

// Parses a script (its #include headers resolved against its folder and the
// include dirs) into resources. Throws RcError.
std::vector<Resource> CompileScript(const std::string& path, Symbols& syms);

}  // namespace rc
