// The statements of a resource script: each resource statement is parsed
// into the raw block that the PM layer's parsers read (resformat.h).
#include <algorithm>

#include "pm/pmwin.h"
#include "rc.h"
#include "resformat.h"
#include "resources.h"

namespace rc {
namespace {

using pm::resfmt::Writer;

// One window of a dialog template: the frame or a control under it. The tree is built in full
// before anything is written, because WriteItem puts the child count ahead of the children.
struct DialogItem {
    std::string className;
    uint32_t id = 0;
    int32_t x = 0, y = 0, cx = 0, cy = 0;
    uint32_t style = 0;
    std::string text;
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> presParams;
    std::vector<uint8_t> ctlData;
    // Set once a CTLDATA line has been read. Dialog looks at this flag, not at the size of
    // ctlData, to decide whether the frame still needs its default control data.
    bool hasCtlData = false;
    std::vector<DialogItem> children;
};

// Recursive descent over a token vector with one cursor, p_. A statement method is entered with
// the cursor on its keyword, steps past its last token, and hands its finished block to Add.
// Errors leave through Fail, which does not return, so the code after a check can rely on it.
class Parser {
public:
    Parser(std::vector<Token> tokens, Symbols& syms, std::string dir)
        : t_(std::move(tokens)), syms_(syms), dir_(std::move(dir)) {}

    // Moves the result out, so a Parser is good for one run. The loop relies on a closing kEnd
    // token, since Cur() indexes the vector without a bounds check.
    std::vector<Resource> Run() {
        while (Cur().kind != Tok::kEnd) Statement();
        return std::move(out_);
    }

private:
    // ---- token helpers ----
    const Token& Cur() const { return t_[p_]; }
    bool IsWord(const char* w) const { return Cur().kind == Tok::kIdent && Cur().text == w; }
    bool IsPunct(const char* s) const { return Cur().kind == Tok::kPunct && Cur().text == s; }
    std::string Found() const {
        const Token& t = Cur();
        switch (t.kind) {
            case Tok::kEnd: return "end of file";
            case Tok::kString: return "a string";
            case Tok::kNumber: return "'" + t.text + "'";
            default: return "'" + t.text + "'";
        }
    }
    // Reports the token under the cursor, so it must be called before the cursor moves past the
    // offending token.
    [[noreturn]] void Expected(const std::string& what) const {
        Fail(*Cur().file, Cur().line, "expected " + what + ", found " + Found());
    }
    [[noreturn]] void ErrorHere(const std::string& what) const { Fail(*Cur().file, Cur().line, what); }

    void Comma() {
        if (!IsPunct(",")) Expected(",");
        ++p_;
    }
    bool OptComma() {
        if (!IsPunct(",")) return false;
        ++p_;
        return true;
    }
    // Returns the line of the opening token, which callers keep for End to name if the block is
    // never closed.
    int Begin() {
        if (!IsWord("BEGIN") && !IsPunct("{")) Expected("BEGIN");
        int line = Cur().line;
        ++p_;
        return line;
    }
    // Either closing form is accepted whichever one opened the block. This is false at end of
    // file, so loops that run until AtEnd need their own kEnd test to stop there.
    bool AtEnd() const { return IsWord("END") || IsPunct("}"); }
    // Also serves as the error exit for block loops: called on kEnd it fails with the line of the
    // unclosed BEGIN, which says more than a complaint about the last token.
    void End(int beginLine) {
        if (Cur().kind == Tok::kEnd)
            Fail(*Cur().file, Cur().line,
                 "expected END (for BEGIN at line " + std::to_string(beginLine) + "), found end of file");
        if (!AtEnd()) Expected("END");
        ++p_;
    }
    int64_t Expr() {
        if (Cur().kind == Tok::kEnd) Expected("a number");
        // The cursor goes in by address, so the evaluator itself moves it past the tokens of the
        // expression.
        return EvalExpr(t_, &p_, syms_);
    }
    // Keeps the low 32 bits without a range check, so -1 becomes 0xFFFFFFFF.
    uint32_t U32Expr() { return static_cast<uint32_t>(Expr()); }
    uint16_t U16Expr() {
        // Taken before Expr moves the cursor, so that a range error points at the start of the
        // value and not at what follows it.
        const Token& at = Cur();
        int64_t v = Expr();
        if (v < -32768 || v > 0xFFFF)
            Fail(*at.file, at.line, "value " + std::to_string(v) + " does not fit 16 bits (expected -32768 to 65535)");
        // Signed and unsigned spellings share the 16 bits: -1 is stored as 65535 and -32768 as
        // 32768.
        return static_cast<uint16_t>(v);
    }
    std::string String() {
        if (Cur().kind != Tok::kString) Expected("a string in quotes");
        std::string s = Cur().text;
        // 65535 is the largest length a 16-bit count can hold. The test comes before the cursor
        // moves so that the error carries the line of the string.
        if (s.size() > 0xFFFF) ErrorHere("string too long (expected at most 65535 bytes)");
        ++p_;
        return s;
    }
    // These words are accepted in any number and order and then dropped; nothing about them
    // reaches the output.
    void LoadOptions() {
        while (IsWord("LOADONCALL") || IsWord("PRELOAD") || IsWord("MOVEABLE") || IsWord("FIXED") ||
               IsWord("DISCARDABLE"))
            ++p_;
    }
    // Type and id together form the key, so a menu and a dialog may both have id 1, but two menus
    // may not. The error is placed at the later definition.
    void Add(uint32_t type, uint32_t id, std::vector<uint8_t> data, const Token& at, const char* what) {
        for (const auto& r : out_)
            if (r.type == type && r.id == id)
                Fail(*at.file, at.line, std::string("duplicate ") + what + " " + std::to_string(id));
        out_.push_back(Resource{type, id, std::move(data)});
    }

    // ---- statements ----
    void Statement() {
        const Token& at = Cur();
        // The handlers are called with the cursor still on the keyword. They keep that token as
        // the place to report a duplicate, then step over it themselves.
        if (IsWord("MENU")) return Menu();
        if (IsWord("DLGTEMPLATE")) return Dialog();
        if (IsWord("STRINGTABLE")) return StringTable();
        if (IsWord("ACCELTABLE")) return AccelTable();
        if (IsWord("BITMAP")) return Image(pm::res::kBitmap, "BITMAP");
        if (IsWord("POINTER")) return Image(pm::res::kPointer, "POINTER");
        if (IsWord("ICON")) return Image(pm::res::kIcon, "ICON");
        if (IsWord("HELPTABLE")) return HelpTable();
        if (IsWord("HELPSUBTABLE")) return HelpSubTable();
        if (IsWord("RCDATA")) return RcData();
        if (IsWord("RCINCLUDE")) return RcInclude();
        (void)at;
        Expected(
            "a resource statement (MENU, DLGTEMPLATE, STRINGTABLE, ACCELTABLE, BITMAP, POINTER, ICON, "
            "HELPTABLE, HELPSUBTABLE or RCDATA)");
    }

    // MENU id [, style] BEGIN items END
    void Menu() {
        const Token& at = Cur();
        ++p_;
        uint32_t id = U32Expr();
        // Load options may stand on either side of the optional style, hence the second call after
        // it.
        LoadOptions();
        uint32_t style = 0;
        if (OptComma()) style = U32Expr();
        LoadOptions();
        Writer w;
        w.U32(style);
        MenuItems(w, 0);
        Add(pm::res::kMenu, id, std::move(w.bytes()), at, "MENU");
    }

    // A parsed menu item, held back until its whole menu has been read, because the item count is
    // written first.
    struct Item {
        uint16_t style, attr, id;
        uint32_t bitmap;
        std::string text;
        std::vector<uint8_t> sub;  // written submenu (count + items)
    };

    // Writes one menu level: the count, then for each item its style, attribute, id, bitmap id,
    // text and, for a submenu, the nested level in the same layout.
    void MenuItems(Writer& w, int depth) {
        // Bounds the recursion through MenuItem. The top level is depth 0, so 31 levels are
        // accepted and the next one fails.
        if (depth > 30) ErrorHere("submenus nested too deeply");
        int bl = Begin();
        std::vector<Item> items;
        while (!AtEnd()) {
            if (Cur().kind == Tok::kEnd) End(bl);
            items.push_back(MenuItem(depth));
        }
        End(bl);
        if (items.size() > 0xFFFF) ErrorHere("too many menu items");
        w.U16(static_cast<uint16_t>(items.size()));
        for (const auto& it : items) {
            w.U16(it.style);
            w.U16(it.attr);
            w.U16(it.id);
            w.U32(it.bitmap);
            w.Text(it.text);
            // The nested block has no length or marker of its own; the MIS_SUBMENU bit in the
            // style already written is what announces it.
            if (it.style & MIS_SUBMENU) w.Bytes(it.sub.data(), it.sub.size());
        }
    }

    Item MenuItem(int depth) {
        // Value-initialised, so an item that leaves out its attribute or has no bitmap is written
        // with zeros there.
        Item it{};
        bool sub = IsWord("SUBMENU");
        if (!sub && !IsWord("MENUITEM")) Expected("MENUITEM, SUBMENU or END");
        ++p_;
        // A separator takes no text, id or style from the script, so it returns before the parsing
        // of those. SUBMENU SEPARATOR is not accepted and fails at the missing string.
        if (!sub && IsWord("SEPARATOR")) {
            ++p_;
            it.style = MIS_SEPARATOR;
            it.id = 0xFFFF;  // separators carry no command: MIT_NONE
            return it;
        }
        const Token& textTok = Cur();
        it.text = String();
        Comma();
        it.id = U16Expr();
        // Only a default: a style given in the script replaces it, so MIS_TEXT must then be named
        // again if it is wanted.
        it.style = MIS_TEXT;
        if (OptComma()) {
            it.style = U16Expr();
            if (OptComma()) it.attr = U16Expr();
        }
        // The keyword sets the bit even when an explicit style leaves it out. The test further
        // down looks at the bit alone, so a MENUITEM whose style contains MIS_SUBMENU must be
        // followed by a block too.
        if (sub) it.style |= MIS_SUBMENU;
        if (it.style & MIS_BITMAP) {
            const std::string& s = it.text;
            // Eleven characters are '#' and ten digits, as many as 4294967295 has, so stoull
            // cannot overflow. "#12" gives 12, a bare "#" is refused, and "#9999999999" passes
            // here but fails the 32-bit check below.
            bool ok = s.size() >= 2 && s[0] == '#' && s.size() <= 11 &&
                      std::all_of(s.begin() + 1, s.end(), [](char c) { return c >= '0' && c <= '9'; });
            if (!ok)
                Fail(*textTok.file, textTok.line, "expected \"#N\" (N the bitmap id) as the text of a MIS_BITMAP item");
            uint64_t v = std::stoull(s.substr(1));
            if (v > 0xFFFFFFFFull) Fail(*textTok.file, textTok.line, "bitmap id too large");
            it.bitmap = static_cast<uint32_t>(v);
        }
        if (it.style & MIS_SUBMENU) {
            Writer sw;
            // The submenu goes into a writer of its own, because the parent level cannot be
            // written until all its items have been counted.
            MenuItems(sw, depth + 1);
            it.sub = std::move(sw.bytes());
        }
        return it;
    }

    // DLGTEMPLATE id BEGIN DIALOG ... END
    void Dialog() {
        const Token& at = Cur();
        ++p_;
        uint32_t id = U32Expr();
        LoadOptions();
        int bl = Begin();
        if (!IsWord("DIALOG")) Expected("DIALOG");
        ++p_;
        DialogItem frame;
        // The same "#N" form that Children builds from a numeric class, here for number 1.
        frame.className = "#1";
        frame.text = String();
        Comma();
        frame.id = U16Expr();
        Comma();
        Coords(&frame);
        Comma();
        frame.style = U32Expr();
        // Stays 0 if omitted. The value is written twice: at the head of the template and, unless
        // CTLDATA is given, in the frame's control data.
        uint32_t fcf = 0;
        if (OptComma()) fcf = U32Expr();
        ItemOptions(&frame);
        // Without CTLDATA the frame gets a default block of ten bytes: a 16-bit size, the 32-bit
        // flags and two zero words. Explicit CTLDATA replaces it whole.
        if (!frame.hasCtlData) {
            Writer cd;
            cd.U16(pm::resfmt::kFrameCDataSize);
            cd.U32(fcf);
            cd.U16(0);
            cd.U16(0);
            frame.ctlData = std::move(cd.bytes());
        }
        // This inner block holds the controls and is optional; the End after it closes the outer
        // block of DLGTEMPLATE.
        if (IsWord("BEGIN") || IsPunct("{")) Children(&frame, 0);
        End(bl);
        Writer w;
        w.U32(fcf);
        WriteItem(w, frame);
        Add(pm::res::kDialog, id, std::move(w.bytes()), at, "DLGTEMPLATE");
    }

    // All four values are required, in the order x, y, cx, cy, and may be negative.
    void Coords(DialogItem* d) {
        d->x = static_cast<int32_t>(Expr());
        Comma();
        d->y = static_cast<int32_t>(Expr());
        Comma();
        d->cx = static_cast<int32_t>(Expr());
        Comma();
        d->cy = static_cast<int32_t>(Expr());
    }

    // Reads a block of controls into parent, keeping script order. A control may carry a block of
    // its own, so the method calls itself, and depth limits that recursion.
    void Children(DialogItem* parent, int depth) {
        if (depth > 30) ErrorHere("controls nested too deeply");
        int bl = Begin();
        while (!AtEnd()) {
            if (Cur().kind == Tok::kEnd) End(bl);
            if (!IsWord("CONTROL")) Expected("CONTROL or END");
            ++p_;
            DialogItem c;
            c.text = String();
            Comma();
            c.id = U16Expr();  // a window id: 16 bits, -1 giving 65535
            Comma();
            Coords(&c);
            Comma();
            if (Cur().kind == Tok::kString) {
                c.className = String();
                if (c.className.empty()) ErrorHere("expected a class name, found an empty string");
            } else {
                const Token& ct = Cur();
                uint32_t v = U32Expr();
                // A numeric class must have all upper 16 bits set; the low word is its number. So
                // 0xFFFF0003 becomes "#3", while a plain 3 is refused.
                if ((v & 0xFFFF0000u) != 0xFFFF0000u)
                    Fail(*ct.file, ct.line, "expected a WC_ class or a class name in quotes");
                c.className = "#" + std::to_string(v & 0xFFFFu);
            }
            Comma();
            c.style = U32Expr();
            ItemOptions(&c);
            if (IsWord("BEGIN") || IsPunct("{")) Children(&c, depth + 1);
            parent->children.push_back(std::move(c));
        }
        End(bl);
    }

    // PRESPARAMS and CTLDATA lines after a DIALOG or CONTROL line.
    void ItemOptions(DialogItem* d) {
        // Both kinds of line may repeat and mix in any order. Each PRESPARAMS adds an entry, while
        // successive CTLDATA lines are joined into one block.
        for (;;) {
            if (IsWord("PRESPARAMS")) {
                ++p_;
                uint32_t id = U32Expr();
                Comma();
                std::vector<uint8_t> v;
                if (Cur().kind == Tok::kString) {
                    std::string s = String();
                    v.assign(s.begin(), s.end());
                    // The closing zero is part of the value and counts in its length, so "Helv" is
                    // stored as 5 bytes.
                    v.push_back(0);
                } else {
                    Writer w;
                    w.U32(U32Expr());
                    v = std::move(w.bytes());
                }
                d->presParams.emplace_back(id, std::move(v));
            } else if (IsWord("CTLDATA")) {
                ++p_;
                Writer w;
                DataValues(w);
                d->ctlData.insert(d->ctlData.end(), w.bytes().begin(), w.bytes().end());
                d->hasCtlData = true;
                // The length is written as 16 bits, so the joined size is checked after each
                // CTLDATA line.
                if (d->ctlData.size() > 0xFFFF) ErrorHere("control data too long");
            } else {
                return;
            }
        }
    }

    // value, value, ...: words, LONG values, strings with a zero.
    void DataValues(Writer& w) {
        // At least one value is required, and a comma must be followed by another. For example
        // "AB", LONG 1, 2 gives 3 + 4 + 2 = 9 bytes.
        do {
            if (Cur().kind == Tok::kString) {
                std::string s = String();
                w.Bytes(s.data(), s.size());
                w.U8(0);
            } else if (IsWord("LONG")) {
                ++p_;
                w.U32(U32Expr());
            } else {
                w.U16(U16Expr());
            }
        } while (OptComma());
    }

    // Writes a window and then its children, depth first. Counts and lengths come before the data
    // they describe, so the field order here is the format and must match its reader.
    void WriteItem(Writer& w, const DialogItem& d) {
        w.Text(d.className);
        w.U32(d.id);
        w.I32(d.x);
        w.I32(d.y);
        w.I32(d.cx);
        w.I32(d.cy);
        w.U32(d.style);
        w.Text(d.text);
        w.U16(static_cast<uint16_t>(d.presParams.size()));
        for (const auto& pp : d.presParams) {
            w.U32(pp.first);
            w.U16(static_cast<uint16_t>(pp.second.size()));
            w.Bytes(pp.second.data(), pp.second.size());
        }
        w.U16(static_cast<uint16_t>(d.ctlData.size()));
        w.Bytes(d.ctlData.data(), d.ctlData.size());
        w.U16(static_cast<uint16_t>(d.children.size()));
        for (const auto& c : d.children) WriteItem(w, c);
    }

    // STRINGTABLE BEGIN id, "text" ... END
    void StringTable() {
        // The table has no id of its own. Each string becomes a separate resource, so an id
        // repeated in another STRINGTABLE is a duplicate as well.
        ++p_;
        LoadOptions();
        int bl = Begin();
        while (!AtEnd()) {
            if (Cur().kind == Tok::kEnd) End(bl);
            const Token& at = Cur();
            uint32_t id = U32Expr();
            OptComma();
            std::string s = String();
            // The bytes are stored without a closing zero; their length is the size of the
            // resource data.
            Add(pm::res::kString, id, std::vector<uint8_t>(s.begin(), s.end()), at, "string");
        }
        End(bl);
    }

    // ACCELTABLE id BEGIN key, cmd, type[, ALT][, SHIFT][, CONTROL] ... END
    void AccelTable() {
        const Token& at = Cur();
        ++p_;
        uint32_t id = U32Expr();
        LoadOptions();
        int bl = Begin();
        std::vector<pm::res::AccelEntry> entries;
        while (!AtEnd()) {
            if (Cur().kind == Tok::kEnd) End(bl);
            pm::res::AccelEntry e{};
            if (Cur().kind == Tok::kString) {
                const Token& kt = Cur();
                std::string k = String();
                if (k.size() != 1) Fail(*kt.file, kt.line, "expected one character as the key string");
                // Going through uint8_t keeps characters above 127 positive: byte 0xE4 gives key
                // 228 and not 0xFFE4 where char is signed.
                e.key = static_cast<uint8_t>(k[0]);
            } else {
                e.key = U16Expr();
            }
            Comma();
            e.cmd = U16Expr();
            bool typed = false;
            // Options add up in any order. Only VIRTUALKEY, CHAR and SCANCODE say how the key is
            // to be read and so set typed; the rest leave it alone.
            while (OptComma()) {
                static const std::pair<const char*, uint16_t> kOpts[] = {{"VIRTUALKEY", AF_VIRTUALKEY},
                                                                         {"CHAR", AF_CHAR},
                                                                         {"SCANCODE", AF_SCANCODE},
                                                                         {"ALT", AF_ALT},
                                                                         {"SHIFT", AF_SHIFT},
                                                                         {"CONTROL", AF_CONTROL},
                                                                         {"HELP", AF_HELP},
                                                                         {"SYSCOMMAND", AF_SYSCOMMAND},
                                                                         {"LONEKEY", AF_LONEKEY}};
                bool found = false;
                for (const auto& o : kOpts) {
                    if (IsWord(o.first)) {
                        e.fs |= o.second;
                        if (o.second == AF_VIRTUALKEY || o.second == AF_CHAR || o.second == AF_SCANCODE) typed = true;
                        found = true;
                        break;
                    }
                }
                if (!found) Expected("VIRTUALKEY, CHAR, SCANCODE, ALT, SHIFT, CONTROL, HELP, SYSCOMMAND or LONEKEY");
                ++p_;
            }
            // A key with no kind named counts as a character, so "a", 100, CONTROL is stored with
            // AF_CHAR and AF_CONTROL.
            if (!typed) e.fs |= AF_CHAR;
            entries.push_back(e);
        }
        End(bl);
        Writer w;
        w.U16(static_cast<uint16_t>(entries.size()));
        w.U16(850);
        for (const auto& e : entries) {
            w.U16(e.fs);
            w.U16(e.key);
            w.U16(e.cmd);
        }
        Add(pm::res::kAccelTable, id, std::move(w.bytes()), at, "ACCELTABLE");
    }

    // BITMAP / POINTER / ICON id "file"
    void Image(uint32_t type, const char* what) {
        const Token& at = Cur();
        ++p_;
        uint32_t id = U32Expr();
        LoadOptions();
        OptComma();
        const Token& ft = Cur();
        std::string name = String();
        // A relative name is resolved against the directory of the script, not the directory the
        // tool is run from.
        std::string path = (!name.empty() && name[0] == '/') ? name : dir_ + "/" + name;
        IndexedImage img;
        std::string why;
        if (!ReadImage(path, &img, &why)) Fail(*ft.file, ft.line, why);
        // Recorded for the dependency file that main writes, so that a changed image can trigger a
        // rebuild.
        syms_.dependencies.push_back(path);
        if (img.cx <= 0 || img.cy <= 0 || img.cx > 0x7FFF || img.cy > 0x7FFF)
            Fail(*ft.file, ft.line, "image size out of range in " + name);
        int xHot = 0, yHot = 0;  // bitmaps: no hot spot
        if (type != pm::res::kBitmap) {
            if (img.hasHot) {
                xHot = img.xHot;
                // Flips the vertical position to count from the opposite edge: in an image 32
                // high, row 5 becomes 32 - 1 - 5 = 26.
                yHot = img.cy - 1 - img.yHot;
            } else if (type == pm::res::kPointer) {
                // With no hot spot in the file, a pointer gets the same result as a file hot spot
                // of 0, 0 after the flip, while an icon gets its centre.
                xHot = 0;
                yHot = img.cy - 1;
            } else {
                xHot = img.cx / 2;
                yHot = img.cy / 2;
            }
        }
        Writer w;
        w.U16(static_cast<uint16_t>(img.cx));
        w.U16(static_cast<uint16_t>(img.cy));
        w.U16(static_cast<uint16_t>(xHot));
        w.U16(static_cast<uint16_t>(yHot));
        // 16 colours or fewer (as the file declares them) give a 4-bit image.
        w.U8(img.palette.size() <= 16 && img.declaredColours <= 16 ? 4 : 8);
        w.U8(0);
        w.U16(static_cast<uint16_t>(img.palette.size()));
        for (uint32_t c : img.palette) w.U32(c);
        w.Bytes(img.index.data(), img.index.size());
        Add(type, id, std::move(w.bytes()), at, what);
    }

    // The items of a help table or subtable: each the keyword and
    // `perItem` comma-separated 16-bit words, up to END.
    std::vector<uint16_t> HelpItems(const char* keyword, int perItem) {
        int bl = Begin();
        // A flat list with no item boundaries. A missing value fails in U16Expr or Comma, so the
        // length is a multiple of perItem and callers can divide to get the item count.
        std::vector<uint16_t> words;
        const std::string expected = std::string(keyword) + " or END";
        while (!AtEnd()) {
            if (Cur().kind == Tok::kEnd) End(bl);
            if (!IsWord(keyword)) Expected(expected);
            ++p_;
            for (int k = 0; k < perItem; ++k) {
                if (k) Comma();
                words.push_back(U16Expr());
            }
        }
        End(bl);
        return words;
    }

    void HelpTable() {
        const Token& at = Cur();
        ++p_;
        uint32_t id = U32Expr();
        LoadOptions();
        std::vector<uint16_t> words = HelpItems("HELPITEM", 3);
        Writer w;
        // Three words make an item, so 6 words are written as a count of 2.
        w.U16(static_cast<uint16_t>(words.size() / 3));
        for (uint16_t v : words) w.U16(v);
        Add(pm::res::kHelpTable, id, std::move(w.bytes()), at, "HELPTABLE");
    }

    void HelpSubTable() {
        const Token& at = Cur();
        ++p_;
        uint32_t id = U32Expr();
        LoadOptions();
        std::vector<uint16_t> words = HelpItems("HELPSUBITEM", 2);
        Writer w;
        // Unlike HELPTABLE, the subtable states its item size ahead of the count.
        w.U16(pm::resfmt::kHelpSubItemSize);
        w.U16(static_cast<uint16_t>(words.size() / 2));
        for (uint16_t v : words) w.U16(v);
        Add(pm::res::kHelpSubTable, id, std::move(w.bytes()), at, "HELPSUBTABLE");
    }

    // RCINCLUDE "file": the resource statements of another script, as if
    // they stood here (a script shared by several programs).
    void RcInclude() {
        const Token& at = Cur();
        ++p_;
        std::string name = String();
        std::string path = (!name.empty() && name[0] == '/') ? name : dir_ + "/" + name;
        // The depth is kept in the shared Symbols because each included script gets a new Parser.
        // Without the limit, a script that includes itself would recurse until the stack ran out.
        if (syms_.rcIncludeDepth >= 16) Fail(*at.file, at.line, "RCINCLUDE nested too deeply (a cycle?) at " + name);
        std::string text;
        if (!ReadFile(path, &text)) Fail(*at.file, at.line, "cannot read the included script " + name);
        syms_.dependencies.push_back(path);
        ++syms_.rcIncludeDepth;
        // The included script shares these symbols, but its own relative file names are resolved
        // against its own directory.
        std::vector<Resource> included = CompileScript(path, syms_);
        --syms_.rcIncludeDepth;
        // Passing through Add finds ids that clash with this script's resources; the error then
        // points at the RCINCLUDE line.
        for (Resource& r : included) Add(r.type, r.id, std::move(r.data), at, "resource");
    }

    void RcData() {
        const Token& at = Cur();
        ++p_;
        uint32_t id = U32Expr();
        LoadOptions();
        int bl = Begin();
        Writer w;
        // An empty block is allowed and gives a resource of no bytes. The test is needed because
        // DataValues insists on at least one value.
        if (!AtEnd()) DataValues(w);
        End(bl);
        Add(pm::res::kRcData, id, std::move(w.bytes()), at, "RCDATA");
    }

    // Not changed after construction, so the token references that methods hold across further
    // parsing stay valid.
    std::vector<Token> t_;
    size_t p_ = 0;
    Symbols& syms_;
    std::string dir_;
    std::vector<Resource> out_;
};

}  // namespace

// Compiles one script, with a Parser of its own. Both main and RcInclude call it, the latter while
// an outer Parser is still at work, so what the scripts share has to live in syms.
std::vector<Resource> CompileScript(const std::string& path, Symbols& syms) {
    std::string text;
    if (!ReadFile(path, &text)) Fail(path, 0, "cannot read the script");
    // The tokenizer gets the name as a pointer and error reports later read file names through the
    // tokens, so the string has to outlive the parsing.
    const std::string* name = syms.Intern(path);
    std::vector<Token> tokens = Tokenize(text, name, syms, false);
    Parser p(std::move(tokens), syms, DirName(path));
    return p.Run();
}

}  // namespace rc
