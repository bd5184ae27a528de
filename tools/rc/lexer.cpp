// Tokens of a resource script or header, the #include / #define directives,
// and the evaluation of constant expressions over #define'd names (lazily,
// so that a header may hold definitions the compiler cannot read as long
// as no script uses them).
#include <sys/stat.h>

#include <cctype>
#include <fstream>
#include <sstream>

#include "codepage.h"
#include "rc.h"

namespace rc {

// Scans script text into tokens and evaluates the constant expressions among them. Scanner handles
// directives on the way: a #define stores its unevaluated tokens in Symbols, and an #include runs
// a second Scanner over the header, which keeps only the definitions. Evaluator later walks a
// token list by recursive descent and works out a defined name when it meets it, so a definition
// may use names defined after it. Errors travel as RcError exceptions, thrown here, and the
// Symbols object is the state that ties scanning and evaluation together.
void Fail(const std::string& file, int line, const std::string& message) { throw RcError{file, line, message}; }

// Returns one lasting pointer per file name, which tokens carry instead of a copy. The strings sit
// in unique_ptrs, so they stay in place when fileNames grows; tokens must not outlive the Symbols.
const std::string* Symbols::Intern(const std::string& name) {
    for (auto& f : fileNames)
        if (*f == name) return f.get();
    fileNames.push_back(std::make_unique<std::string>(name));
    return fileNames.back().get();
}

bool IsRegularFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool ReadFile(const std::string& path, std::string* out) {
    // A device or a FIFO named in a script would read without end or block.
    if (!IsRegularFile(path)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    // An empty file sets a failure bit on ss and not on in, so it counts as read and gives an
    // empty string.
    if (in.bad()) return false;
    *out = ss.str();
    return true;
}

// Gives "a" for "a/b.rc", "." for "b.rc" and "/" for "/b.rc", so that a slash and a name can be
// added to the result.
std::string DirName(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

namespace {

const std::set<std::string>& Keywords() {
    static const std::set<std::string> k = {
        "BEGIN",       "END",        "MENU",         "MENUITEM",    "SUBMENU", "SEPARATOR",
        "DLGTEMPLATE", "DIALOG",     "CONTROL",      "PRESPARAMS",  "CTLDATA", "STRINGTABLE",
        "ACCELTABLE",  "VIRTUALKEY", "CHAR",         "SCANCODE",    "ALT",     "SHIFT",
        "HELP",        "SYSCOMMAND", "LONEKEY",      "BITMAP",      "POINTER", "ICON",
        "HELPTABLE",   "HELPITEM",   "HELPSUBTABLE", "HELPSUBITEM", "RCDATA",  "RCINCLUDE",
        "LONG",        "LOADONCALL", "PRELOAD",      "MOVEABLE",    "FIXED",   "DISCARDABLE"};
    return k;
}

bool IsIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Walks one text once, with i_ at the next byte and line_ its line number. With definesOnly set,
// as for headers, it acts on directives alone and returns just the end token. It holds references
// to the text and the symbols, which must outlive it.
class Scanner {
public:
    Scanner(const std::string& text, const std::string* file, Symbols& syms, bool definesOnly, int firstLine = 1)
        : s_(text), file_(file), syms_(syms), definesOnly_(definesOnly), line_(firstLine) {}

    std::vector<Token> Run() {
        std::vector<Token> out;
        // Stays true over blanks and comments, so a directive may be indented or follow a comment;
        // any other text clears it until the next newline.
        bool lineStart = true;
        while (i_ < s_.size()) {
            char c = s_[i_];
            if (c == '\n') {
                ++line_;
                ++i_;
                lineStart = true;
                continue;
            }
            if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
                ++i_;
                continue;
            }
            if (c == '/' && Peek(1) == '/') {
                while (i_ < s_.size() && s_[i_] != '\n') ++i_;
                continue;
            }
            if (c == '/' && Peek(1) == '*') {
                // Kept so that the error names the line where the comment opens and not the end of
                // the file.
                int startLine = line_;
                i_ += 2;
                while (i_ < s_.size() && !(s_[i_] == '*' && Peek(1) == '/')) {
                    if (s_[i_] == '\n') ++line_;
                    ++i_;
                }
                if (i_ >= s_.size()) Fail(*file_, startLine, "unterminated comment (expected */)");
                i_ += 2;
                continue;
            }
            if (c == '#' && lineStart) {
                Directive();
                continue;
            }
            lineStart = false;
            if (definesOnly_) {
                // Skip C++ text, but keep strings intact so that a quote does
                // not swallow the lines after it.
                if (c == '"' || c == '\'')
                    SkipQuoted(c);
                else
                    ++i_;
                continue;
            }
            Token t;
            t.file = file_;
            t.line = line_;
            if (IsIdentStart(c)) {
                size_t b = i_;
                while (i_ < s_.size() && IsIdentChar(s_[i_])) ++i_;
                t.kind = Tok::kIdent;
                t.text = s_.substr(b, i_ - b);
            } else if (std::isdigit(static_cast<unsigned char>(c))) {
                t.kind = Tok::kNumber;
                t.number = Number(&t.text);
            } else if (c == '"') {
                t.kind = Tok::kString;
                t.text = String();
            } else if (c == '\'') {
                t.kind = Tok::kNumber;
                t.number = CharLiteral();
            } else if ((c == '<' && Peek(1) == '<') || (c == '>' && Peek(1) == '>')) {
                // Both characters are taken at once; a lone < or > is not in the list below and is
                // refused.
                t.kind = Tok::kPunct;
                t.text = s_.substr(i_, 2);
                i_ += 2;
            } else if (std::string_view(",|+-&~(){}*/^").find(c) != std::string_view::npos) {
                t.kind = Tok::kPunct;
                t.text = std::string(1, c);
                ++i_;
            } else {
                std::string shown = (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f)
                                        ? "byte " + std::to_string(static_cast<unsigned char>(c))
                                        : std::string("'") + c + "'";
                Fail(*file_, line_, "unexpected character " + shown);
            }
            out.push_back(std::move(t));
        }
        // The end of the input is reported on the line of the last token,
        // where a missing END or value would have belonged.
        Token end;
        end.file = file_;
        end.line = out.empty() ? line_ : out.back().line;
        out.push_back(end);
        return out;
    }

private:
    // Gives 0 past the end, so tests of the following characters need no check of their own.
    char Peek(size_t k) const { return i_ + k < s_.size() ? s_[i_ + k] : '\0'; }

    // Stops at the end of the line when the closing quote is missing, so an apostrophe in header
    // text costs at most the rest of its line.
    void SkipQuoted(char q) {
        ++i_;
        while (i_ < s_.size() && s_[i_] != q && s_[i_] != '\n') {
            if (s_[i_] == '\\' && i_ + 1 < s_.size() && s_[i_ + 1] != '\n') ++i_;
            ++i_;
        }
        if (i_ < s_.size() && s_[i_] == q) ++i_;
    }

    // Reads decimal or 0x hex; a leading zero does not mean octal, so 010 is ten. The suffixes u
    // and l are accepted in any number and have no effect on the value.
    int64_t Number(std::string* text) {
        size_t b = i_;
        int base = 10;
        if (s_[i_] == '0' && (Peek(1) == 'x' || Peek(1) == 'X')) {
            base = 16;
            i_ += 2;
        }
        size_t digits = i_;
        uint64_t v = 0;
        while (i_ < s_.size()) {
            char c = s_[i_];
            int d;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (base == 16 && c >= 'a' && c <= 'f')
                d = c - 'a' + 10;
            else if (base == 16 && c >= 'A' && c <= 'F')
                d = c - 'A' + 10;
            else
                break;
            v = v * base + d;
            // Checked after each digit: v is below 2^32 before the next step, so v * 16 + 15 stays
            // far inside 64 bits and cannot wrap unnoticed.
            if (v > 0xFFFFFFFFull) Fail(*file_, line_, "number too large (expected at most 32 bits)");
            ++i_;
        }
        if (i_ == digits) Fail(*file_, line_, "bad number (expected hex digits after 0x)");
        while (i_ < s_.size() && (s_[i_] == 'u' || s_[i_] == 'U' || s_[i_] == 'l' || s_[i_] == 'L')) ++i_;
        // Catches text stuck to a number, such as 12ab, which would otherwise become a number and
        // a name.
        if (i_ < s_.size() && IsIdentChar(s_[i_]))
            Fail(*file_, line_, "bad number " + s_.substr(b, i_ + 1 - b) + " (expected a decimal or 0x hex number)");
        *text = s_.substr(b, i_ - b);
        return static_cast<int64_t>(v);
    }

    // Reads the escape at s_[i_] (just after the backslash).
    char Escape() {
        // At the end of the text Peek gives 0, which matches no case and so ends in the failure
        // below.
        char e = Peek(0);
        ++i_;
        switch (e) {
            case 't': return '\t';
            case 'n': return '\n';
            case 'r': return '\r';
            case '"': return '"';
            case '\'': return '\'';
            case '\\': return '\\';
            case '0': return '\0';
            default:
                Fail(*file_, line_,
                     std::string("unknown escape \\") + (e == '\n' ? std::string("(end of line)") : std::string(1, e)) +
                         " (expected \\t, \\n, \\\" or \\\\)");
        }
    }

    std::string String() {
        ++i_;  // opening quote
        std::string raw;
        for (;;) {
            if (i_ >= s_.size() || s_[i_] == '\n') Fail(*file_, line_, "unterminated string (expected \")");
            char c = s_[i_];
            if (c == '"') {
                if (Peek(1) == '"') {  // "" inside a string is one quote
                    raw += '"';
                    i_ += 2;
                    continue;
                }
                ++i_;
                break;
            }
            if (c == '\\') {
                ++i_;
                raw += Escape();
                continue;
            }
            raw += c;
            ++i_;
        }
        std::string cp;
        size_t bad = 0;
        // Converts the whole string after the escapes are resolved. On failure bad is the offset
        // at which DecodeUtf8 looks: a decodable character is named by its code, anything else is
        // reported as malformed UTF-8.
        if (!pm::cp850::FromUtf8(raw, &cp, &bad)) {
            char32_t u = 0;
            std::string what = "character outside code page 850";
            if (pm::cp850::DecodeUtf8(raw, bad, &u) > 0) {
                char buf[16];
                std::snprintf(buf, sizeof buf, " (U+%04X)", static_cast<unsigned>(u));
                what += buf;
            } else {
                what = "malformed UTF-8 in string";
            }
            Fail(*file_, line_, what);
        }
        return cp;
    }

    // Yields a number, so 'A' + 1 in an expression is 66. The length is checked after conversion
    // because a character such as é is two bytes in UTF-8 and one in code page 850; the unsigned
    // cast then gives 130 for it and not a negative value.
    int64_t CharLiteral() {
        ++i_;
        std::string raw;
        while (i_ < s_.size() && s_[i_] != '\'' && s_[i_] != '\n') {
            if (s_[i_] == '\\') {
                ++i_;
                raw += Escape();
            } else {
                raw += s_[i_++];
            }
        }
        if (i_ >= s_.size() || s_[i_] != '\'') Fail(*file_, line_, "unterminated character (expected ')");
        ++i_;
        std::string cp;
        if (!pm::cp850::FromUtf8(raw, &cp)) Fail(*file_, line_, "character outside code page 850");
        if (cp.size() != 1) Fail(*file_, line_, "expected one character between ' '");
        return static_cast<uint8_t>(cp[0]);
    }

    // A directive line: '#' up to the end of the line, with backslash
    // continuations joined.
    void Directive() {
        // The line of the '#', since continuations below move line_ on while errors and macros
        // should name the start.
        int line = line_;
        std::string body;
        ++i_;
        // Stops before the newline, which Run then handles to count the line and set lineStart
        // again.
        while (i_ < s_.size() && s_[i_] != '\n') {
            if (s_[i_] == '\\' && Peek(1) == '\n') {
                body += ' ';
                i_ += 2;
                ++line_;
                continue;
            }
            if (s_[i_] == '\\' && Peek(1) == '\r' && Peek(2) == '\n') {
                body += ' ';
                i_ += 3;
                ++line_;
                continue;
            }
            body += s_[i_++];
        }
        size_t p = 0;
        while (p < body.size() && (body[p] == ' ' || body[p] == '\t')) ++p;
        size_t nb = p;
        while (p < body.size() && IsIdentChar(body[p])) ++p;
        std::string name = body.substr(nb, p - nb);
        std::string rest = body.substr(p);
        // Conditionals are passed over and not evaluated, so definitions in both branches of an
        // #ifdef are read and the later one stays. An unknown directive stops a script but is
        // ignored in a header.
        if (name == "define")
            Define(rest, line);
        else if (name == "include")
            Include(rest, line);
        else if (name.empty() && definesOnly_)
            return;
        else if (name == "ifndef" || name == "ifdef" || name == "if" || name == "else" || name == "elif" ||
                 name == "endif" || name == "pragma" || name == "undef" || name == "error" || name == "line")
            return;
        else if (!definesOnly_)
            Fail(*file_, line, "unknown directive #" + name + " (expected #include or #define)");
    }

    void Define(const std::string& rest, int line) {
        size_t p = 0;
        while (p < rest.size() && (rest[p] == ' ' || rest[p] == '\t')) ++p;
        size_t nb = p;
        if (p >= rest.size() || !IsIdentStart(rest[p])) {
            if (definesOnly_) return;
            Fail(*file_, line, "expected a name after #define");
        }
        while (p < rest.size() && IsIdentChar(rest[p])) ++p;
        std::string name = rest.substr(nb, p - nb);
        // Tested before blanks are skipped: "#define A(x)" is dropped, while "#define A (5)" has a
        // space first and stays a constant.
        if (p < rest.size() && rest[p] == '(') return;  // function-like macro: not a constant
        std::string value = rest.substr(p);
        Macro m;
        m.file = *file_;
        m.line = line;
        try {
            // Scans the value in full mode even inside a header, since tokens are wanted here.
            // Passing the line makes them point back to the #define.
            Scanner sub(value, file_, syms_, false, line);
            m.tokens = sub.Run();
        } catch (const RcError&) {
            // Not a constant we can read; it fails only if a script uses it.
            m.tokens.clear();
        }
        // A second #define of the same name replaces the first without a message.
        syms_.macros[name] = std::move(m);
    }

    // Quotes and angle brackets are searched alike: first the folder of the including file, then
    // includeDirs in order. An absolute name is tried as it stands.
    void Include(const std::string& rest, int line) {
        size_t p = rest.find_first_of("\"<");
        std::string name;
        if (p != std::string::npos) {
            char close = rest[p] == '"' ? '"' : '>';
            size_t q = rest.find(close, p + 1);
            if (q != std::string::npos) name = rest.substr(p + 1, q - p - 1);
        }
        if (name.empty()) {
            if (definesOnly_) return;
            Fail(*file_, line, "expected a file name in quotes after #include");
        }
        std::vector<std::string> dirs;
        if (!name.empty() && name[0] == '/')
            dirs.push_back("");
        else {
            dirs.push_back(DirName(*file_));
            for (const auto& d : syms_.includeDirs) dirs.push_back(d);
        }
        for (const auto& d : dirs) {
            std::string path = d.empty() ? name : d + "/" + name;
            std::ifstream probe(path);
            // Probed here because ReadHeader returns silently when it cannot read a file. A folder
            // can be opened as a stream on some systems, hence the second test.
            if (probe && IsRegularFile(path)) {
                ReadHeader(path, syms_);
                return;
            }
        }
        // A header may include system files that are not there, so only a script stops for a
        // missing one.
        if (!definesOnly_) Fail(*file_, line, "cannot open include file " + name);
    }

    const std::string& s_;
    const std::string* file_;
    Symbols& syms_;
    bool definesOnly_;
    size_t i_ = 0;
    int line_;
};

// Levels of operators, parentheses and names being evaluated now, over
// every evaluator: a script nesting deeper is refused before the stack
// runs out.
int g_evalDepth = 0;
constexpr int kMaxEvalDepth = 256;

// Recursive descent with one method per precedence level, from Or down to Primary, in the order of
// C. p_ refers to the caller's position, which ends on the first token that is not part of the
// expression, such as a comma. active_ is shared with the nested evaluators that work out defined
// names.
class Evaluator {
public:
    Evaluator(const std::vector<Token>& t, size_t* pos, Symbols& syms, std::set<std::string>& active)
        : t_(t), p_(*pos), syms_(syms), active_(active) {}

    int64_t Expr() { return Or(); }

private:
    // Needs no bounds check as long as the list closes with its end token, because p_ moves only
    // past tokens that were recognised.
    const Token& Cur() const { return t_[p_]; }
    // The token k places ahead, or the closing end token.
    const Token& Ahead(size_t k) const { return p_ + k < t_.size() ? t_[p_ + k] : t_.back(); }
    bool IsPunct(const char* s) const { return Cur().kind == Tok::kPunct && Cur().text == s; }
    [[noreturn]] void Error(const std::string& msg) const { Fail(*Cur().file, Cur().line, msg); }

    // Brings a result back to signed 32 bits: 0x7FFFFFFF + 1 becomes -2147483648. A plain number
    // does not pass through here, so 0xFFFFFFFF alone stays 4294967295, while 0xFFFFFFFF + 0 gives
    // -1.
    static int64_t Wrap(int64_t v) { return static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(v))); }

    // Binds weakest. For 2 | 1 + 4 the right side goes down to Add, which returns 5, and the
    // result is 7.
    int64_t Or() {
        int64_t v = Xor();
        while (IsPunct("|")) {
            ++p_;
            v = v | Xor();
        }
        return v;
    }
    int64_t Xor() {
        int64_t v = And();
        while (IsPunct("^")) {
            ++p_;
            v = v ^ And();
        }
        return v;
    }
    int64_t And() {
        int64_t v = Shift();
        while (IsPunct("&")) {
            ++p_;
            v = v & Shift();
        }
        return v;
    }
    int64_t Shift() {
        int64_t v = Add();
        while (IsPunct("<<") || IsPunct(">>")) {
            bool left = Cur().text == "<<";
            ++p_;
            int64_t n = Add();
            if (n < 0 || n > 31) Error("shift count out of range (expected 0 to 31)");
            uint32_t u = static_cast<uint32_t>(v);
            // Both shifts work on the unsigned 32-bit pattern: -1 >> 28 gives 15, and 1 << 31
            // wraps to -2147483648.
            v = left ? Wrap(static_cast<int64_t>(static_cast<uint32_t>(u << n))) : static_cast<int64_t>(u >> n);
        }
        return v;
    }
    int64_t Add() {
        // The loop groups from the left, so 10 - 3 - 2 becomes 7 and then 5.
        int64_t v = Mul();
        while (IsPunct("+") || IsPunct("-")) {
            bool plus = Cur().text == "+";
            ++p_;
            int64_t r = Mul();
            v = Wrap(plus ? v + r : v - r);
        }
        return v;
    }
    int64_t Mul() {
        int64_t v = Unary();
        while (IsPunct("*") || IsPunct("/")) {
            bool mul = Cur().text == "*";
            ++p_;
            int64_t r = Unary();
            if (!mul && r == 0) Error("division by zero");
            v = Wrap(mul ? v * r : v / r);
        }
        return v;
    }
    int64_t Unary() {
        // Counts the depth by construction and destruction, so it is also restored when an error
        // is thrown. Parentheses, casts, signs and defined names all recurse through Unary, which
        // makes this one check enough for each kind of nesting.
        struct Level {
            Level() { ++g_evalDepth; }
            ~Level() { --g_evalDepth; }
        } level;
        if (g_evalDepth > kMaxEvalDepth) Error("expression nested too deeply");
        if (IsPunct("-")) {
            ++p_;
            return Wrap(-Unary());
        }
        if (IsPunct("+")) {
            ++p_;
            return Unary();
        }
        if (IsPunct("~")) {
            ++p_;
            return Wrap(~Unary());
        }
        return Primary();
    }
    // Tells a cast from a name in parentheses. A plus sign is left out, so (X) + 1 is read as a
    // sum, whereas (X) - 1 with X not defined is read as a cast of -1.
    bool StartsOperand(const Token& t) const {
        return t.kind == Tok::kNumber || (t.kind == Tok::kIdent && !IsKeyword(t.text)) ||
               (t.kind == Tok::kPunct && (t.text == "(" || t.text == "-" || t.text == "~"));
    }
    int64_t Primary() {
        const Token& t = Cur();
        if (t.kind == Tok::kNumber) {
            ++p_;
            return t.number;
        }
        if (t.kind == Tok::kPunct && t.text == "(") {
            // A cast: a parenthesised type name (not a defined constant)
            // before an operand.
            if (Ahead(1).kind == Tok::kIdent && Ahead(2).kind == Tok::kPunct && Ahead(2).text == ")" &&
                !syms_.macros.count(Ahead(1).text) && StartsOperand(Ahead(3))) {
                // Skips the parenthesis, the type name and the closing parenthesis. The type is
                // not applied to the value, so (BYTE)300 stays 300.
                p_ += 3;
                return Unary();
            }
            ++p_;
            int64_t v = Expr();
            if (!IsPunct(")")) Error("expected )");
            ++p_;
            return v;
        }
        if (t.kind == Tok::kIdent && !IsKeyword(t.text)) {
            // Handled before the macro lookup, because Define drops function-like macros and RGB
            // would be an unknown name.
            if (t.text == "RGB" && Ahead(1).kind == Tok::kPunct && Ahead(1).text == "(") {
                p_ += 2;
                int64_t c[3];
                for (int k = 0; k < 3; ++k) {
                    c[k] = Expr();
                    if (c[k] < 0 || c[k] > 255) Error("colour component out of range (expected 0 to 255)");
                    if (k < 2) {
                        if (!IsPunct(",")) Error("expected , in RGB(r, g, b)");
                        ++p_;
                    }
                }
                if (!IsPunct(")")) Error("expected ) after RGB(r, g, b)");
                ++p_;
                // Red goes into the high byte: RGB(255, 128, 0) gives 0xFF8000.
                return (c[0] << 16) | (c[1] << 8) | c[2];
            }
            auto it = syms_.macros.find(t.text);
            if (it == syms_.macros.end()) Error("unknown name " + t.text);
            // The name is in active_ while its own definition is being worked out, so A defined as
            // B and B as A stops here instead of recursing.
            if (active_.count(t.text)) Error("name " + t.text + " is defined in terms of itself");
            const Macro& m = it->second;
            // Fewer than two tokens means no value: none at all when Define could not read it, or
            // just the end token for a bare #define NAME.
            if (m.tokens.size() < 2)
                Error("name " + t.text + " has no numeric value (" + m.file + ":" + std::to_string(m.line) + ")");
            active_.insert(t.text);
            size_t q = 0;
            int64_t v;
            try {
                Evaluator sub(m.tokens, &q, syms_, active_);
                v = sub.Expr();
                // The whole definition must be one expression; "#define X 1 2" leaves q on the
                // second number and fails.
                if (m.tokens[q].kind != Tok::kEnd) Fail(m.file, m.line, "trailing text");
            } catch (const RcError& e) {
                active_.erase(t.text);
                // p_ still stands on the name, so the error points to its use, while the text in
                // brackets adds the place and reason inside the definition.
                Error("cannot evaluate " + t.text + " (" + e.file + ":" + std::to_string(e.line) + ": " + e.message +
                      ")");
            }
            // Without this, a name used twice side by side, as in A + A, would be taken for a
            // circular definition.
            active_.erase(t.text);
            ++p_;
            return v;
        }
        if (t.kind == Tok::kEnd) Error("expected a number at end of file");
        Error("expected a number, found " + (t.kind == Tok::kString ? "a string" : "'" + t.text + "'"));
    }

    const std::vector<Token>& t_;
    size_t& p_;
    Symbols& syms_;
    std::set<std::string>& active_;
};

}  // namespace

// The comparison heeds case, so "menu" is an ordinary name while "MENU" is a keyword that cannot
// stand for a value.
bool IsKeyword(const std::string& ident) { return Keywords().count(ident) != 0; }

// The tokens keep the file pointer, so it must outlive them, which a pointer from Intern does as
// long as syms lives; text is needed only during the call.
std::vector<Token> Tokenize(const std::string& text, const std::string* file, Symbols& syms, bool definesOnly) {
    Scanner sc(text, file, syms, definesOnly);
    return sc.Run();
}

void ReadHeader(const std::string& path, Symbols& syms) {
    for (const auto& d : syms.dependencies)
        if (d == path) return;  // each header once
    std::string text;
    if (!ReadFile(path, &text)) return;
    // Recorded before the scan, so headers that include each other end at the check above instead
    // of recursing without end.
    syms.dependencies.push_back(path);
    const std::string* name = syms.Intern(path);
    Tokenize(text, name, syms, true);
}

// Starts at *pos and leaves it just past the expression, so a caller can go on with the next
// token. Each call begins with no names active.
int64_t EvalExpr(const std::vector<Token>& tokens, size_t* pos, Symbols& syms) {
    std::set<std::string> active;
    Evaluator ev(tokens, pos, syms, active);
    return ev.Expr();
}

}  // namespace rc
