// The help source reader: lines become panels, blocks and runs; texts are
// converted from UTF-8 to code page 850; links are checked once every panel
// is known.
#include "helpsource.h"

#include <cctype>
#include <fstream>
#include <sstream>

#include "codepage.h"

namespace pm::help {
namespace {

using pm::help::Block;
using pm::help::BlockKind;
using pm::help::Document;
using pm::help::Panel;
using pm::help::Run;
using pm::help::RunKind;

// Turns help source text into a Document, or into one error with file, line and message.
// ParseSource cuts the text into lines and feeds them in order to a Reader, which collects the
// text of the open block and splits it into runs only when the block ends. Links are noted on the
// way and resolved in Finish, because a link may point to a panel further down. A fault found by
// the Reader throws, which ends the reading at the first one, and ParseSource turns it into a
// false result. The caller's document is filled only after everything has passed.
struct Fault {
    int line;
    std::string message;
};

// Remembers a link by indexes and not by pointer, because the vectors of panels, blocks and runs
// still grow after it is noted and may move their elements. The fDesc flag tells whether run
// counts in the block's desc or in its runs.
struct PendingLink {
    uint16_t target;
    int line;
    size_t panel, block;
    bool fDesc;
    size_t run;
    bool fTitleText;  // "{link N}" without a text: the target's title is its text
};

class Reader {
public:
    explicit Reader(Document* doc) : doc_(doc) {}

    // Sorts one source line by its first characters. The order of the tests matters: comments and
    // blank lines go first, directives next, then continuations, and what is left is a list item
    // or paragraph text.
    void Line(int no, std::string_view raw) {
        line_ = no;
        std::string text;
        size_t bad = 0;
        if (!pm::cp850::FromUtf8(raw, &text, &bad)) {
            char32_t cp = 0;
            if (pm::cp850::DecodeUtf8(raw, bad, &cp) > 0) {
                char u[16];
                snprintf(u, sizeof u, "U+%04X", unsigned(cp));
                Throw(std::string("character ") + u + " is outside code page 850");
            }
            Throw("the line is not valid UTF-8");
        }
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.pop_back();
        if (text.find('\t') != std::string::npos) Throw("tab character (indent with blanks)");
        // Returns without ending the open block, so a comment line in the middle of a paragraph
        // does not split it.
        if (!text.empty() && text[0] == '%') return;
        if (text.empty()) {
            EndBlock();
            return;
        }
        if (text[0] == '@') return Directive(text);
        // Two blanks carry on a list item or a term and are cut off. In a paragraph, or with no
        // block open, an indented line falls through to the error below.
        if (text.size() > 2 && text[0] == ' ' && text[1] == ' ' && open_ &&
            (open_->kind == BlockKind::Bullet || open_->kind == BlockKind::Number || open_->kind == BlockKind::Term)) {
            return Continue(text.substr(2));
        }
        if (text[0] == ' ') Throw("a line that is no continuation starts with a blank");
        NeedPanel();
        if (text.size() > 1 && text[0] == '-' && text[1] == ' ') return Start(BlockKind::Bullet, text.substr(2));
        size_t d = 0;
        while (d < text.size() && isdigit(static_cast<unsigned char>(text[d]))) d++;
        // "12. Text" gives d = 2 and the item "Text"; the number itself is dropped, and the viewer
        // counts the items anew. "3.5 mm" has no blank after the point and stays paragraph text.
        if (d > 0 && d + 1 < text.size() && text[d] == '.' && text[d + 1] == ' ')
            return Start(BlockKind::Number, text.substr(d + 2));
        if (open_ && open_->kind == BlockKind::Paragraph) return Continue(text);
        Start(BlockKind::Paragraph, text);
    }

    void Finish() {
        EndBlock();
        if (doc_->title.empty()) {
            line_ = lastLine_;
            Throw("the source has no @title");
        }
        if (doc_->panels.empty()) Throw("the source has no panels");
        CheckPanelHasText();
        for (const PendingLink& l : links_) {
            const Panel* target = doc_->Find(l.target);
            if (!target) {
                line_ = l.line;
                Throw("link to panel " + std::to_string(l.target) + ", which does not exist");
            }
            Block& b = doc_->panels[l.panel].blocks[l.block];
            Run& r = (l.fDesc ? b.desc : b.runs)[l.run];
            if (l.fTitleText) r.text = target->title;
        }
    }

    void SetLastLine(int n) { lastLine_ = n; }

private:
    [[noreturn]] void Throw(std::string msg) { throw Fault{line_, std::move(msg)}; }

    void NeedPanel() {
        if (doc_->panels.empty()) Throw("text before the first @panel");
    }

    Panel& Cur() { return doc_->panels.back(); }

    void CheckPanelHasText() {
        if (!doc_->panels.empty() && Cur().blocks.empty()) {
            line_ = panelLine_;
            Throw("panel " + std::to_string(Cur().id) + " has no text");
        }
    }

    // ---- directives -------------------------------------------------------

    static std::string Word(const std::string& s, size_t* pos) {
        size_t b = *pos;
        while (b < s.size() && s[b] == ' ') b++;
        size_t e = b;
        while (e < s.size() && s[e] != ' ') e++;
        *pos = e;
        return s.substr(b, e - b);
    }

    static std::string Rest(const std::string& s, size_t pos) {
        while (pos < s.size() && s[pos] == ' ') pos++;
        return s.substr(pos);
    }

    long Number(const std::string& s, long lo, long hi, const char* what) {
        // At most six digits keep std::stol far from overflow, and the digit test below refuses
        // signs. "000007" is 7, while a seventh digit is an error whatever its value.
        if (s.empty() || s.size() > 6) Throw(std::string("expected ") + what);
        for (char c : s)
            if (!isdigit(static_cast<unsigned char>(c)))
                Throw(std::string("expected ") + what + ", found \"" + s + "\"");
        long v = std::stol(s);
        if (v < lo || v > hi)
            Throw(std::string(what) + " " + s + " is not " + std::to_string(lo) + " to " + std::to_string(hi));
        return v;
    }

    // Attributes of @panel: res=N level=N title="…" and the word "hidden".
    void PanelDirective(const std::string& args) {
        // The open block must end while its panel is still the last one: open_ points into that
        // panel, and push_back below may move the panels in memory.
        EndBlock();
        CheckPanelHasText();
        Panel p;
        bool fRes = false, fLevel = false, fTitle = false;
        size_t i = 0;
        while (true) {
            while (i < args.size() && args[i] == ' ') i++;
            if (i >= args.size()) break;
            size_t eq = args.find('=', i);
            size_t sp = args.find(' ', i);
            // An attribute has its "=" before the next blank. In "hidden res=3" the blank is at 6
            // and the "=" at 10, so "hidden" is taken as a bare word.
            if (eq == std::string::npos || (sp != std::string::npos && sp < eq)) {
                std::string w = Word(args, &i);
                if (w == "hidden") {
                    p.fContents = false;
                    continue;
                }
                Throw("unknown panel attribute \"" + w + "\"");
            }
            std::string key = args.substr(i, eq - i);
            i = eq + 1;
            std::string value;
            if (i < args.size() && args[i] == '"') {
                // A quoted value runs to the next quote, blanks included. There is no escape, so
                // it cannot contain a double quote.
                size_t close = args.find('"', i + 1);
                if (close == std::string::npos) Throw("unclosed \" in panel attribute " + key);
                value = args.substr(i + 1, close - i - 1);
                i = close + 1;
            } else {
                value = Word(args, &i);
            }
            if (key == "res") {
                p.id = uint16_t(Number(value, 1, 65535, "a panel id"));
                fRes = true;
            } else if (key == "level") {
                p.level = uint8_t(Number(value, 1, 6, "a level"));
                fLevel = true;
            } else if (key == "title") {
                if (value.empty()) Throw("empty panel title");
                p.title = value;
                fTitle = true;
            } else {
                Throw("unknown panel attribute \"" + key + "\"");
            }
        }
        if (!fRes) Throw("@panel without res=");
        if (!fLevel) Throw("@panel without level=");
        if (!fTitle) Throw("@panel without title=");
        if (doc_->Find(p.id)) Throw("panel " + std::to_string(p.id) + " exists already");
        // With no panel yet prev is 0, so the first panel must have level 1. After level 2 the
        // next may be 3 but not 4, while going back up may skip levels.
        int prev = doc_->panels.empty() ? 0 : doc_->panels.back().level;
        if (p.level > prev + 1)
            Throw("level " + std::to_string(p.level) + " follows level " + std::to_string(prev) +
                  " (at most one deeper)");
        doc_->panels.push_back(std::move(p));
        panelLine_ = line_;
    }

    void Directive(const std::string& text) {
        size_t pos = 1;
        std::string name = Word(text, &pos);
        std::string rest = Rest(text, pos);
        if (name == "title") {
            if (!doc_->panels.empty()) Throw("@title after the first panel");
            if (!doc_->title.empty()) Throw("a second @title");
            if (rest.empty()) Throw("empty @title");
            doc_->title = rest;
        } else if (name == "kind") {
            if (!doc_->panels.empty()) Throw("@kind after the first panel");
            if (rest == "help")
                doc_->kind = pm::help::Kind::Help;
            else if (rest == "manual")
                doc_->kind = pm::help::Kind::Manual;
            else
                Throw("@kind is help or manual, not \"" + rest + "\"");
        } else if (name == "panel") {
            PanelDirective(rest);
        } else if (name == "index") {
            NeedPanel();
            if (rest.empty()) Throw("empty @index entry");
            // Does not end the open block, so an entry can stand inside a paragraph; it belongs to
            // the panel being read.
            doc_->index.push_back({rest, Cur().id});
        } else if (name == "h") {
            NeedPanel();
            if (rest.empty()) Throw("empty heading");
            EndBlock();
            Start(BlockKind::Heading, rest);
            EndBlock();
        } else if (name == "term") {
            NeedPanel();
            EndBlock();
            Start(BlockKind::Term, rest);
        } else if (name == "fixed") {
            NeedPanel();
            EndBlock();
            // The text after "@fixed " as it stands, its blanks included;
            // an empty line is one blank.
            size_t p2 = text.find("@fixed") + 6;
            // Drops only the one blank that separates the directive from its text: three blanks
            // after "@fixed" leave two in the line.
            if (p2 < text.size() && text[p2] == ' ') p2++;
            std::string line = p2 < text.size() ? text.substr(p2) : std::string(1, ' ');
            Block b;
            b.kind = BlockKind::Fixed;
            b.runs.push_back({RunKind::Text, 0, std::move(line)});
            Cur().blocks.push_back(std::move(b));
        } else {
            Throw("unknown directive @" + name);
        }
    }

    // ---- blocks -------------------------------------------------------------

    void Start(BlockKind kind, const std::string& text) {
        // Must come before push_back, which may move the blocks and leave open_ pointing at freed
        // memory.
        EndBlock();
        Cur().blocks.push_back(Block{kind, {}, {}});
        open_ = &Cur().blocks.back();
        pendingText_ = text;
        pendingLine_ = line_;
        lineOf_.assign(1, {0, line_});
    }

    void Continue(const std::string& text) {
        // The new line begins one past the old text because of the blank put between them: after
        // "abc" its offset is 4.
        lineOf_.push_back({pendingText_.size() + 1, line_});
        pendingText_ += ' ';
        pendingText_ += text;
    }

    int LineAt(size_t offset) const {
        int l = pendingLine_;
        for (const auto& [off, ln] : lineOf_)
            if (off <= offset) l = ln;
        return l;
    }

    void EndBlock() {
        if (!open_) return;
        Block& b = *open_;
        open_ = nullptr;
        std::string text = pendingText_;
        if (b.kind == BlockKind::Term) {
            // A bar inside braces does not split the term. "a {b x|y} | z" splits at offset 10,
            // into "a {b x|y}" and "z".
            size_t bar = FindTopLevel(text, '|');
            if (bar == std::string::npos) {
                line_ = pendingLine_;
                Throw("@term without \"|\" between the term and its description");
            }
            std::string term = Trim(text.substr(0, bar));
            std::string desc = Trim(text.substr(bar + 1));
            if (term.empty() || desc.empty()) {
                line_ = pendingLine_;
                Throw("@term needs a term and a description");
            }
            // Trim cut the blanks before the description; skipping the same ones here keeps the
            // offsets of its markup true to the joined text for LineAt.
            size_t descOff = bar + 1;
            while (descOff < text.size() && text[descOff] == ' ') descOff++;
            Inline(term, 0, &b.runs, false);
            Inline(desc, descOff, &b.desc, true);
        } else {
            Inline(text, 0, &b.runs, false);
        }
        if (b.runs.empty()) {
            line_ = pendingLine_;
            Throw("empty block");
        }
    }

    static std::string Trim(std::string s) {
        while (!s.empty() && s.back() == ' ') s.pop_back();
        size_t b = 0;
        while (b < s.size() && s[b] == ' ') b++;
        return s.substr(b);
    }

    // The first `c` outside braces.
    static size_t FindTopLevel(const std::string& s, char c) {
        int depth = 0;
        for (size_t i = 0; i < s.size(); ++i) {
            // A doubled brace is literal text, so both characters are skipped and the depth stays
            // as it is.
            if ((s[i] == '{' || s[i] == '}') && i + 1 < s.size() && s[i + 1] == s[i]) {
                i++;
                continue;
            }
            if (s[i] == '{')
                depth++;
            else if (s[i] == '}')
                depth--;
            else if (s[i] == c && depth == 0)
                return i;
        }
        return std::string::npos;
    }

    void Add(std::vector<Run>* runs, RunKind kind, uint16_t target, std::string text) {
        if (text.empty() && kind != RunKind::Link) return;
        if (kind == RunKind::Text && !runs->empty() && runs->back().kind == RunKind::Text) {
            runs->back().text += text;
            return;
        }
        runs->push_back({kind, target, std::move(text)});
    }

    // Inline markup: {b …} bold, {i …} italic, {key …} a key, {link N …} or
    // {link N} a link to panel N; "{{" and "}}" are the braces themselves.
    void Inline(const std::string& s, size_t base, std::vector<Run>* runs, bool fDesc) {
        std::string plain;
        size_t i = 0;
        while (i < s.size()) {
            char c = s[i];
            // Tested before single braces, so "{{b}}" comes out as the plain text "{b}".
            if ((c == '{' || c == '}') && i + 1 < s.size() && s[i + 1] == c) {
                plain += c;
                i += 2;
                continue;
            }
            if (c == '}') {
                line_ = LineAt(base + i);
                Throw("\"}\" without its \"{\" (write }} for a brace)");
            }
            if (c != '{') {
                plain += c;
                i++;
                continue;
            }
            line_ = LineAt(base + i);
            // Stops at either brace, so markup cannot be nested, and a doubled brace inside it is
            // not literal: the first "}" closes it.
            size_t close = i + 1;
            while (close < s.size() && s[close] != '}' && s[close] != '{') close++;
            if (close >= s.size() || s[close] == '{') Throw("\"{\" without its \"}\"");
            std::string inner = s.substr(i + 1, close - i - 1);
            size_t sp = inner.find(' ');
            std::string tag = inner.substr(0, sp);
            std::string arg = sp == std::string::npos ? std::string() : inner.substr(sp + 1);
            // The plain text so far must become a run before the link is noted, because
            // runs->size() below is taken as the link's index.
            Add(runs, RunKind::Text, 0, plain);
            plain.clear();
            if (tag == "b" || tag == "i" || tag == "key") {
                if (arg.empty()) Throw("{" + tag + "} without a text");
                Add(runs, tag == "b" ? RunKind::Bold : tag == "i" ? RunKind::Italic : RunKind::Key, 0, arg);
            } else if (tag == "link") {
                size_t p = 0;
                std::string num = Word(arg, &p);
                uint16_t target = uint16_t(Number(num, 1, 65535, "a panel id after {link"));
                std::string text = Rest(arg, p);
                // The block being split is still the last of the last panel, so the two sizes less
                // one are its indexes.
                links_.push_back({target, line_, doc_->panels.size() - 1, Cur().blocks.size() - 1, fDesc, runs->size(),
                                  text.empty()});
                runs->push_back({RunKind::Link, target, text});
            } else {
                Throw("unknown markup {" + tag + "}");
            }
            i = close + 1;
        }
        Add(runs, RunKind::Text, 0, plain);
    }

    Document* doc_;
    int line_ = 0;
    int lastLine_ = 0;
    int panelLine_ = 0;
    Block* open_ = nullptr;
    std::string pendingText_;
    int pendingLine_ = 0;
    std::vector<std::pair<size_t, int>> lineOf_;  // offsets in pendingText_ where a source line begins
    std::vector<PendingLink> links_;
};

}  // namespace

// Works on a local Document and moves it to the caller at the end, so a failed parse leaves *doc
// as it was. Exceptions other than Fault pass through to the caller.
bool ParseSource(const std::string& file, const std::string& text, Document* doc, SourceError* err) {
    Document d;
    Reader r(&d);
    int no = 0;
    try {
        size_t pos = 0;
        if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) pos = 3;  // a byte-order mark is allowed
        while (pos < text.size()) {
            size_t nl = text.find('\n', pos);
            // The last line may lack its newline. A text that ends with one yields no extra empty
            // line: "a\nb\n" is two lines.
            if (nl == std::string::npos) nl = text.size();
            ++no;
            r.Line(no, std::string_view(text).substr(pos, nl - pos));
            pos = nl + 1;
        }
        r.SetLastLine(no);
        r.Finish();
    } catch (const Fault& f) {
        *err = {file, f.line, f.message};
        return false;
    }
    // Runs on the finished document, links resolved; a complaint from it has no line of its own
    // and is reported at the last one.
    if (std::string why = pm::help::Check(d); !why.empty()) {
        *err = {file, no, why};
        return false;
    }
    *doc = std::move(d);
    return true;
}

bool ParseSourceFile(const std::string& path, Document* doc, SourceError* err) {
    // Binary mode leaves carriage returns in place; Line cuts them off at the end of each line.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    if (!in || !(s << in.rdbuf())) {
        *err = {path, 0, "cannot read the file"};
        return false;
    }
    return ParseSource(path, s.str(), doc, err);
}

}  // namespace pm::help
