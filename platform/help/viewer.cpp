// The help viewer. Its client window holds a row of buttons ("Zurück",
// "Inhalt", "Index", "Drucken", a search field and "Suchen") over the text area with
// a vertical scroll bar. The text area is painted by the client itself: the
// page's title, then its blocks, wrapped to the window's width; links are
// blue and underlined, the link the keyboard stands on is drawn inverted.
//
// Pages are panels of the document, or pages the viewer makes itself: the
// contents (every panel marked for it, indented by level), the index (the
// panel titles and the index entries, sorted) and the result of a search.
// Each page shown goes on a history; "Zurück" goes back along it.
//
// Keys in the text area: Tab and Shift+Tab step through the links, Enter
// follows the link, Backspace goes back, Up/Down/PageUp/PageDown/Home/End
// scroll, Alt+Z back, Alt+I contents, Alt+X index, Alt+S the search field,
// Alt+D prints the page shown, F1 help on using help, Escape closes the
// window.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "codepage.h"
#include "core.h"
#include "gpi.h"
#include "helpsource.h"
#include "helpviewer.h"
#include "pm/pm.h"

namespace pm::help {

const char* const kViewerClass = "PMHelpViewer";

namespace {

// ---- pages ----------------------------------------------------------------

enum class PageKind { Panel, Contents, Index, Search };

struct Page {
    PageKind kind = PageKind::Panel;
    bool fOwnHelp = false;  // a panel of the help on using help
    uint16_t id = 0;
    std::string query;
    int scroll = 0;
    int focus = -1;  // the link the keyboard stands on
};

enum class Style { Body, Bold, Italic, Link, Title, Heading, Fixed };

struct Piece {
    int x, top, cx;  // document coordinates: top counts down from the page's top
    int ascent;
    Style style;
    std::string text;
    int link;  // index into links, or -1
    int line = 0;  // the line of the page it stands on
};

// A rectangle in document coordinates: y counts down from the page's top.
struct Box {
    int left, top, right, bottom;
};

struct Link {
    bool fOwnHelp;
    uint16_t id;
    std::vector<Box> boxes;  // one for each line the link's text covers
};

// A page laid out for one width: the pieces of text, the links and the
// lines (top and height in document coordinates).
struct PageLayout {
    std::vector<Piece> pieces;
    std::vector<Link> links;
    std::vector<std::pair<int, int>> lines;
};

struct Viewer {
    HWND hwndFrame = NULLHANDLE, hwndClient = NULLHANDLE;
    std::shared_ptr<const Document> doc;
    bool fQuitOnClose = false;
    HWND hwndReturn = NULLHANDLE;  // the window active before help was shown
    std::vector<Page> history;  // the last one is shown
    // Layout of the page shown, for the width it was made for.
    int cxLayout = -1;
    std::vector<Piece> pieces;
    std::vector<Link> links;
    int cyDoc = 0;
    std::string pageTitle;
};

std::map<HWND, std::unique_ptr<Viewer>>& Viewers() {  // by client window
    static std::map<HWND, std::unique_ptr<Viewer>> v;
    return v;
}
const pm::core::LiveCount kViewers("help-viewers", [] { return Viewers().size(); });

Viewer* OfClient(HWND hwnd) {
    auto it = Viewers().find(hwnd);
    return it == Viewers().end() ? nullptr : it->second.get();
}

Viewer* OfFrame(HWND hwndFrame) { return OfClient(WinWindowFromID(hwndFrame, FID_CLIENT)); }

constexpr int kBarHeight = 30;
constexpr int kMargin = 12;
constexpr uint32_t kRgbText = 0x000000, kRgbLink = 0x0000C0, kRgbBack = 0xFFFFFF, kRgbBar = 0xCCCCCC,
                   kRgbTitle = 0x000080;

std::string Cp(const char* utf8) {
    std::string s;
    pm::cp850::FromUtf8(utf8, &s);
    return s;
}

const char* FontOf(Style s) {
    switch (s) {
        case Style::Bold: return "10.Helv.Bold";
        case Style::Italic: return "10.Helv.Italic";
        case Style::Title: return "14.Helv.Bold";
        case Style::Heading: return "12.Helv.Bold";
        case Style::Fixed: return "10.Courier";
        default: return "10.Helv";
    }
}

// Lower case in code page 850 for searching: ASCII and the letters with
// accents and umlauts that have both forms.
unsigned char Lower(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c + 32;
    switch (c) {
        case 0x8E: return 0x84;  // Ä
        case 0x99: return 0x94;  // Ö
        case 0x9A: return 0x81;  // Ü
        case 0x90: return 0x82;  // É
        case 0x8F: return 0x86;  // Å
        case 0x92: return 0x91;  // Æ
        case 0x80: return 0x87;  // Ç
        case 0xA5: return 0xA4;  // Ñ
        default: return c;
    }
}

std::string Lowered(std::string s) {
    for (char& c : s) c = char(Lower(static_cast<unsigned char>(c)));
    return s;
}

// The key the index sorts by: letter case ignored, letters with umlauts
// and accents next to their plain letters (ä with a, ß as ss).
std::string SortKey(const std::string& s) {
    std::string k;
    for (char ch : Lowered(s)) {
        switch (static_cast<unsigned char>(ch)) {
            case 0x84:
            case 0x83:
            case 0x85:
            case 0xA0:
            case 0x86:
            case 0xC6: k += "a"; break;
            case 0x94:
            case 0x93:
            case 0x95:
            case 0xA2:
            case 0xE4:
            case 0x9B: k += "o"; break;
            case 0x81:
            case 0x96:
            case 0x97:
            case 0xA3: k += "u"; break;
            case 0x82:
            case 0x88:
            case 0x89:
            case 0x8A: k += "e"; break;
            case 0x8B:
            case 0x8C:
            case 0x8D:
            case 0xA1: k += "i"; break;
            case 0x87: k += "c"; break;
            case 0xA4: k += "n"; break;
            case 0xE1: k += "ss"; break;
            default: k += ch; break;
        }
    }
    return k;
}

// ---- the pages as blocks ------------------------------------------------

struct LayoutBlock {
    BlockKind kind;
    std::vector<Run> runs, desc;
    int indent = 0;
    int number = 0;
    bool fTight = false;  // lines of a list the viewer makes (contents, index)
};

struct PageContent {
    std::string title;
    std::vector<LayoutBlock> blocks;
    bool fOwnHelp = false;  // links lead into the help on using help
};

Run Text(const char* utf8) { return Run{RunKind::Text, 0, Cp(utf8)}; }
Run LinkTo(const Panel& p) { return Run{RunKind::Link, p.id, p.title}; }

PageContent PanelContent(const Panel& p, bool fOwnHelp) {
    PageContent c;
    c.title = p.title;
    c.fOwnHelp = fOwnHelp;
    int number = 0;
    for (const Block& b : p.blocks) {
        LayoutBlock lb{b.kind, b.runs, b.desc};
        number = b.kind == BlockKind::Number ? number + 1 : 0;
        lb.number = number;
        c.blocks.push_back(std::move(lb));
    }
    return c;
}

PageContent ContentsContent(const Document& doc) {
    PageContent c;
    c.title = Cp("Inhalt");
    for (const Panel& p : doc.panels) {
        if (!p.fContents) continue;
        LayoutBlock lb{BlockKind::Paragraph, {LinkTo(p)}, {}};
        lb.indent = (p.level - 1) * 20;
        lb.fTight = true;
        c.blocks.push_back(std::move(lb));
    }
    return c;
}

std::vector<IndexEntry> IndexEntries(const Document& doc) {
    std::vector<IndexEntry> v;
    for (const Panel& p : doc.panels) v.push_back({p.title, p.id});
    v.insert(v.end(), doc.index.begin(), doc.index.end());
    std::stable_sort(v.begin(), v.end(), [](const IndexEntry& a, const IndexEntry& b) {
        std::string la = SortKey(a.term), lb = SortKey(b.term);
        return la != lb ? la < lb : a.id < b.id;
    });
    v.erase(std::unique(v.begin(), v.end(),
                        [](const IndexEntry& a, const IndexEntry& b) { return a.id == b.id && a.term == b.term; }),
            v.end());
    return v;
}

PageContent IndexContent(const Document& doc) {
    PageContent c;
    c.title = Cp("Index");
    for (const IndexEntry& e : IndexEntries(doc)) {
        LayoutBlock lb{BlockKind::Paragraph, {Run{RunKind::Link, e.id, e.term}}, {}};
        const Panel* p = doc.Find(e.id);
        if (p && p->title != e.term) lb.runs.push_back(Run{RunKind::Text, 0, " (" + p->title + ")"});
        lb.fTight = true;
        c.blocks.push_back(std::move(lb));
    }
    return c;
}

bool PanelHolds(const Panel& p, const std::string& needle) {
    if (Lowered(p.title).find(needle) != std::string::npos) return true;
    for (const Block& b : p.blocks)
        if (Lowered(PlainText(b.runs)).find(needle) != std::string::npos ||
            Lowered(PlainText(b.desc)).find(needle) != std::string::npos)
            return true;
    return false;
}

PageContent SearchContent(const Document& doc, const std::string& query) {
    PageContent c;
    c.title = Cp("Suchergebnis");
    std::string needle = Lowered(query);
    std::vector<const Panel*> hits;
    if (!needle.empty())
        for (const Panel& p : doc.panels)
            if (PanelHolds(p, needle)) hits.push_back(&p);
    std::string quoted = "\"" + query + "\"";
    if (needle.empty()) {
        c.blocks.push_back({BlockKind::Paragraph,
                            {Text("Bitte geben Sie in das Suchfeld ein Wort ein und w\xC3\xA4hlen Sie \"Suchen\".")},
                            {}});
    } else if (hits.empty()) {
        c.blocks.push_back(
            {BlockKind::Paragraph, {Run{RunKind::Text, 0, Cp("Kein Abschnitt enth\xC3\xA4lt ") + quoted + "."}}, {}});
    } else {
        std::string n = std::to_string(hits.size());
        std::string line = hits.size() == 1 ? Cp("Ein Abschnitt enth\xC3\xA4lt ") + quoted + ":"
                                            : n + Cp(" Abschnitte enthalten ") + quoted + ":";
        c.blocks.push_back({BlockKind::Paragraph, {Run{RunKind::Text, 0, line}}, {}});
        for (const Panel* p : hits) c.blocks.push_back({BlockKind::Bullet, {LinkTo(*p)}, {}});
    }
    return c;
}

const Document& DocOf(const Viewer& v, const Page& pg) {
    // The help on using help lives as long as the process.
    return pg.fOwnHelp ? *HelpOnHelpDocument() : *v.doc;
}

PageContent ContentOf(const Viewer& v, const Page& pg) {
    const Document& doc = DocOf(v, pg);
    switch (pg.kind) {
        case PageKind::Contents: return ContentsContent(doc);
        case PageKind::Index: return IndexContent(doc);
        case PageKind::Search: return SearchContent(doc, pg.query);
        default: break;
    }
    const Panel* p = doc.Find(pg.id);
    if (!p)
        return PageContent{
            Cp("Fehler"), {{BlockKind::Paragraph, {Text("Dieser Abschnitt fehlt in der Hilfedatei.")}, {}}}, false};
    return PanelContent(*p, pg.fOwnHelp);
}

// ---- layout ---------------------------------------------------------------

struct Token {
    Style style;
    std::string text;  // a word with the blanks after it
    int link;
};

void ScreenFont(HPS hps, Style s) { pm::gpi::SelectFontByName(hps, FontOf(s == Style::Link ? Style::Body : s)); }

class Layouter {
public:
    // Lays out into *out between left and right; selectFont makes the font
    // of a style current in hps (the screen's fonts, or a printer's).
    using FontSelector = void (*)(HPS, Style);
    Layouter(HPS hps, int left, int right, PageLayout* out, FontSelector selectFont)
        : hps_(hps), left_(left), right_(right), v_(out), select_(selectFont) {}

    void Title(const std::string& t) {
        y_ += 8 * k_;
        Block(std::vector<Token>{}, {}, 0, Style::Title, t);
        y_ += 6 * k_;
    }

    void Add(const LayoutBlock& b, bool fOwnHelp) {
        int indent = b.indent * k_;
        std::string prefix;
        Style base = Style::Body;
        switch (b.kind) {
            case BlockKind::Heading:
                base = Style::Heading;
                y_ += 6 * k_;
                break;
            case BlockKind::Bullet: prefix = "\x07"; break;  // drawn as a bullet below
            case BlockKind::Number: prefix = std::to_string(b.number) + "."; break;
            case BlockKind::Fixed: base = Style::Fixed; break;
            default: break;
        }
        std::vector<Token> toks = Tokens(b.runs, base, fOwnHelp);
        if (b.kind == BlockKind::Term) {
            // The term on its own line in bold, the description indented below.
            std::vector<Token> term = Tokens(b.runs, Style::Bold, fOwnHelp);
            Block(term, {}, indent, Style::Bold, {});
            Block(Tokens(b.desc, Style::Body, fOwnHelp), {}, indent + 24 * k_, Style::Body, {});
            y_ += 4 * k_;
            return;
        }
        if (b.kind == BlockKind::Fixed) {
            Line1(toks, indent);
            return;
        }
        Block(toks, prefix, indent + (prefix.empty() ? 0 : 20 * k_), base, {});
        y_ += b.fTight || b.kind == BlockKind::Bullet || b.kind == BlockKind::Number ? 3 * k_ : 8 * k_;
    }

    int Height() const { return y_ + 12 * k_; }
    // Spacing in pels for a device of k times the screen's resolution.
    void Scale(int k) { k_ = k; }

private:
    std::vector<Token> Tokens(const std::vector<Run>& runs, Style base, bool fOwnHelp) {
        std::vector<Token> out;
        for (const Run& r : runs) {
            Style s = base;
            int link = -1;
            if (r.kind == RunKind::Bold || r.kind == RunKind::Key) s = base == Style::Body ? Style::Bold : base;
            if (r.kind == RunKind::Italic) s = base == Style::Body ? Style::Italic : base;
            if (r.kind == RunKind::Link) {
                s = Style::Link;
                link = int(v_->links.size());
                v_->links.push_back({fOwnHelp, r.target, {}});
            }
            const std::string& text = r.text;
            size_t i = 0;
            while (i < text.size()) {
                size_t j = text.find(' ', i);
                if (j == std::string::npos) j = text.size();
                while (j < text.size() && text[j] == ' ') j++;
                std::string w = text.substr(i, j - i);
                // A word that goes on without a blank into the next run stays
                // glued to it (a comma after a link, for one).
                out.push_back({s, w, link});
                i = j;
            }
        }
        return out;
    }

    int Width(Style s, const std::string& t) {
        select_(hps_, s);
        return pm::gpi::TextWidth(hps_, t.data(), int(t.size()));
    }

    pm::gpi::TextMetrics Metrics(Style s) {
        select_(hps_, s);
        return pm::gpi::Metrics(hps_);
    }

    // One line of fixed text, not wrapped.
    void Line1(const std::vector<Token>& toks, int indent) {
        auto m = Metrics(Style::Fixed);
        int x = left_ + indent;
        std::string all;
        for (const Token& t : toks) all += t.text;
        Emit(x, Style::Fixed, all, -1, m.ascent);
        y_ += m.ascent + m.descent + k_;
    }

    void Emit(int x, Style s, const std::string& text, int link, int ascent) {
        pending_.push_back({x, 0, Width(s, text), ascent, s, text, link});
    }

    // Ends the line being filled: its pieces get the line's top, and the
    // line's height is that of its largest font.
    void FlushLine(int cyLine, int ascentLine) {
        for (Piece& p : pending_) {
            p.top = y_ + (ascentLine - p.ascent);
            if (p.link >= 0) {
                std::string trimmed = p.text;
                while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
                int cx = Width(p.style, trimmed);
                v_->links[size_t(p.link)].boxes.push_back(Box{p.x, p.top, p.x + cx, p.top + cyLine});
            }
            p.line = int(v_->lines.size());
            v_->pieces.push_back(p);
        }
        v_->lines.push_back({y_, cyLine});
        pending_.clear();
        y_ += cyLine;
    }

    // Wraps tokens between left_ + indent and right_; a prefix (a bullet or
    // a number) stands in the indent before the first line. A text given as
    // `whole` is one token list of its own (the title).
    void Block(std::vector<Token> toks, const std::string& prefix, int indent, Style base, const std::string& whole) {
        if (!whole.empty()) {
            size_t i = 0;
            while (i < whole.size()) {
                size_t j = whole.find(' ', i);
                if (j == std::string::npos) j = whole.size();
                while (j < whole.size() && whole[j] == ' ') j++;
                toks.push_back({base, whole.substr(i, j - i), -1});
                i = j;
            }
        }
        int xStart = left_ + indent;
        int x = xStart;
        int cyLine = 0, ascentLine = 0;
        auto noteFont = [&](Style s) {
            auto m = Metrics(s);
            cyLine = std::max(cyLine, m.ascent + m.descent + 2 * k_);
            ascentLine = std::max(ascentLine, m.ascent);
        };
        noteFont(base);
        if (!prefix.empty()) {
            // "\x07" stands for a bullet, which Paint draws as a square.
            auto m = Metrics(Style::Body);
            if (prefix == "\x07")
                pending_.push_back({xStart - 14 * k_, 0, 6 * k_, m.ascent, Style::Body, prefix, -1});
            else
                Emit(xStart - 20 * k_, Style::Body, prefix, -1, m.ascent);
        }
        // Tokens of the same style and link next to each other on a line
        // become one piece, so that a line reads as one text.
        std::string run;
        Style runStyle = base;
        int runLink = -2, runX = x;
        auto flushRun = [&]() {
            if (!run.empty()) {
                auto m = Metrics(runStyle);
                Emit(runX, runStyle, run, runLink, m.ascent);
            }
            run.clear();
        };
        for (const Token& t : toks) {
            std::string word = t.text;
            std::string bare = word;
            while (!bare.empty() && bare.back() == ' ') bare.pop_back();
            int cxBare = Width(t.style, bare);
            if (x > xStart && x + cxBare > right_) {
                flushRun();
                FlushLine(cyLine, ascentLine);
                cyLine = ascentLine = 0;
                noteFont(base);
                x = xStart;
            }
            noteFont(t.style);
            if (run.empty() || t.style != runStyle || t.link != runLink) {
                flushRun();
                runStyle = t.style;
                runLink = t.link;
                runX = x;
            }
            run += word;
            x += Width(t.style, word);
        }
        flushRun();
        FlushLine(cyLine, ascentLine);
    }

    HPS hps_;
    int left_, right_;
    PageLayout* v_;
    FontSelector select_;
    int k_ = 1;
    int y_ = 0;
    std::vector<Piece> pending_;
};

// The tool bar's height: one row, or two where the search field and
// "Suchen" went to a row of their own (Layout decides), down to the bottom
// of the search button.
int BarHeight(HWND hwndClient) {
    RECTL r;
    WinQueryWindowRect(hwndClient, &r);
    SWP swp;
    if (!WinQueryWindowPos(WinWindowFromID(hwndClient, kIdSearch), &swp) || swp.cy <= 0) return kBarHeight;
    return std::max(kBarHeight, int(r.yTop - swp.y) + 4);
}

RECTL TextArea(HWND hwndClient) {
    RECTL r;
    WinQueryWindowRect(hwndClient, &r);
    r.yTop = std::max<LONG>(r.yBottom, r.yTop - BarHeight(hwndClient));
    r.xRight = std::max<LONG>(r.xLeft, r.xRight - LONG(WinQuerySysValue(HWND_DESKTOP, SV_CXVSCROLL)));
    return r;
}

void Relayout(Viewer* v, bool fForce = false) {
    RECTL area = TextArea(v->hwndClient);
    int cx = int(area.xRight - area.xLeft);
    if (!fForce && cx == v->cxLayout) return;
    v->cxLayout = cx;
    v->pieces.clear();
    v->links.clear();
    const Page& pg = v->history.back();
    PageContent c = ContentOf(*v, pg);
    v->pageTitle = c.title;
    HPS hps = WinGetPS(v->hwndClient);
    PageLayout out;
    Layouter lay(hps, kMargin, std::max(kMargin + 40, cx - kMargin), &out, ScreenFont);
    lay.Title(c.title);
    for (const LayoutBlock& b : c.blocks) lay.Add(b, c.fOwnHelp);
    v->cyDoc = lay.Height();
    v->pieces = std::move(out.pieces);
    v->links = std::move(out.links);
    WinReleasePS(hps);
}

int MaxScroll(Viewer* v) {
    RECTL area = TextArea(v->hwndClient);
    return std::max(0, v->cyDoc - int(area.yTop - area.yBottom));
}

void UpdateScrollBar(Viewer* v) {
    HWND hwndSb = WinWindowFromID(v->hwndClient, kIdScroll);
    Page& pg = v->history.back();
    int max = MaxScroll(v);
    pg.scroll = std::clamp(pg.scroll, 0, max);
    // Scroll bar positions are 16-bit; long pages are scaled down.
    int scale = max / 30000 + 1;
    RECTL area = TextArea(v->hwndClient);
    WinSendMsg(hwndSb, SBM_SETSCROLLBAR, MPFROMSHORT(pg.scroll / scale), MPFROM2SHORT(0, max / scale));
    WinSendMsg(hwndSb, SBM_SETTHUMBSIZE,
               MPFROM2SHORT(SHORT(std::min(30000, int(area.yTop - area.yBottom) / scale)), SHORT(v->cyDoc / scale)), 0);
    WinEnableWindow(hwndSb, max > 0);
}

void EnableButtons(Viewer* v) { WinEnableWindow(WinWindowFromID(v->hwndClient, kIdBack), v->history.size() > 1); }

void Refresh(Viewer* v) {
    Relayout(v, true);
    UpdateScrollBar(v);
    EnableButtons(v);
    WinInvalidateRect(v->hwndClient, nullptr, FALSE);
}

void Show(Viewer* v, Page pg) {
    // The page shown asked for again (help called up once more) is shown
    // afresh from its top; a second copy of it on the history would only be
    // a step back to itself, and the history would grow with every request.
    if (!v->history.empty()) {
        const Page& shown = v->history.back();
        if (shown.kind == pg.kind && shown.fOwnHelp == pg.fOwnHelp && shown.id == pg.id && shown.query == pg.query)
            v->history.pop_back();
    }
    v->history.push_back(std::move(pg));
    Refresh(v);
    HWND active = WinQueryActiveWindow(HWND_DESKTOP);
    if (active != v->hwndFrame) v->hwndReturn = active;
    if (!WinIsWindowVisible(v->hwndFrame)) WinShowWindow(v->hwndFrame, TRUE);
    WinSetActiveWindow(HWND_DESKTOP, v->hwndFrame);
    WinSetFocus(HWND_DESKTOP, v->hwndClient);
}

// A hidden help window hands the activation back to the window it helps.
void Hide(Viewer* v) {
    HWND owner = WinQueryWindow(v->hwndFrame, QW_OWNER);
    bool fActive = WinQueryActiveWindow(HWND_DESKTOP) == v->hwndFrame;
    WinShowWindow(v->hwndFrame, FALSE);
    if (!fActive) return;
    // Back to the window that was active when help was asked for (a
    // dialog), else to a modal dialog that runs, else to the owner.
    HWND back = v->hwndReturn;
    if (!back || !WinIsWindow(0, back) || !WinIsWindowVisible(back)) back = pm::core::CurrentModal();
    if (!back && owner && WinIsWindowVisible(owner)) back = owner;
    if (back) WinSetActiveWindow(HWND_DESKTOP, back);
}

// ---- painting -------------------------------------------------------------

void Paint(Viewer* v) {
    RECTL rcPaint;
    HPS hps = WinBeginPaint(v->hwndClient, NULLHANDLE, &rcPaint);
    RECTL all;
    WinQueryWindowRect(v->hwndClient, &all);
    RECTL bar{all.xLeft, std::max<LONG>(all.yBottom, all.yTop - BarHeight(v->hwndClient)), all.xRight, all.yTop};
    pm::gpi::FillRgb(hps, bar, kRgbBar);
    RECTL area = TextArea(v->hwndClient);
    pm::gpi::FillRgb(hps, area, kRgbBack);
    RECTL line{all.xLeft, bar.yBottom, all.xRight, bar.yBottom + 1};
    pm::gpi::FillRgb(hps, line, 0x808080);
    Relayout(v);
    const Page& pg = v->history.back();
    GpiIntersectClipRectangle(hps, &area);
    for (const Piece& p : v->pieces) {
        int yTop = int(area.yTop) - (p.top - pg.scroll);
        if (yTop < area.yBottom - 40 || yTop > area.yTop + 40) continue;
        bool fFocus = p.link >= 0 && p.link == pg.focus;
        uint32_t fore = p.style == Style::Link ? kRgbLink : p.style == Style::Title ? kRgbTitle : kRgbText;
        pm::gpi::SelectFontByName(hps, FontOf(p.style == Style::Link ? Style::Body : p.style));
        auto m = pm::gpi::Metrics(hps);
        if (p.text == "\x07") {
            // A bullet: a small filled square on the middle of the line.
            int yMid = yTop - m.ascent + (m.ascent + m.descent) / 2 - 1;
            RECTL b{p.x + 1, yMid - 2, p.x + 6, yMid + 3};
            pm::gpi::FillRgb(hps, b, kRgbText);
            continue;
        }
        std::string text = p.text;
        while (!text.empty() && text.back() == ' ') text.pop_back();
        if (text.empty()) continue;
        int cx = pm::gpi::TextWidth(hps, text.data(), int(text.size()));
        RECTL r{p.x, yTop - m.ascent - m.descent, p.x + cx + 2, yTop};
        ULONG fl = DT_LEFT | DT_BOTTOM;
        if (p.style == Style::Link) fl |= DT_UNDERSCORE;
        if (fFocus) {
            RECTL box{p.x - 1, r.yBottom, p.x + cx + 1, yTop};
            pm::gpi::FillRgb(hps, box, kRgbLink);
            fore = kRgbBack;
        }
        pm::gpi::DrawTextRgb(hps, LONG(text.size()), text.data(), &r, fore, kRgbBack, fl);
    }
    WinEndPaint(hps);
}

// ---- navigation -----------------------------------------------------------

void ScrollTo(Viewer* v, int y) {
    Page& pg = v->history.back();
    int n = std::clamp(y, 0, MaxScroll(v));
    if (n == pg.scroll) return;
    pg.scroll = n;
    UpdateScrollBar(v);
    WinInvalidateRect(v->hwndClient, nullptr, FALSE);
}

// Scrolls so that the focused link is in view.
void RevealFocus(Viewer* v) {
    Page& pg = v->history.back();
    if (pg.focus < 0 || pg.focus >= int(v->links.size()) || v->links[size_t(pg.focus)].boxes.empty()) return;
    const Box& b = v->links[size_t(pg.focus)].boxes.front();
    RECTL area = TextArea(v->hwndClient);
    int cy = int(area.yTop - area.yBottom);
    if (b.top < pg.scroll)
        ScrollTo(v, b.top - 8);
    else if (b.bottom > pg.scroll + cy)
        ScrollTo(v, b.bottom - cy + 8);
}

void Follow(Viewer* v, int link) {
    if (link < 0 || link >= int(v->links.size())) return;
    Link l = v->links[size_t(link)];
    v->history.back().focus = link;
    Page pg;
    pg.kind = PageKind::Panel;
    pg.fOwnHelp = l.fOwnHelp;
    pg.id = l.id;
    Show(v, pg);
}

bool Back(Viewer* v) {
    if (v->history.size() < 2) return false;
    v->history.pop_back();
    Refresh(v);
    return true;
}

void StepFocus(Viewer* v, int dir) {
    Page& pg = v->history.back();
    int n = int(v->links.size());
    if (n == 0) return;
    if (pg.focus < 0)
        pg.focus = dir > 0 ? 0 : n - 1;
    else
        pg.focus = (pg.focus + dir + n) % n;
    RevealFocus(v);
    WinInvalidateRect(v->hwndClient, nullptr, FALSE);
}

int LinkAt(Viewer* v, int x, int y) {
    RECTL area = TextArea(v->hwndClient);
    if (y >= area.yTop || y < area.yBottom || x >= area.xRight) return -1;
    int docY = int(area.yTop) - y + v->history.back().scroll;
    for (size_t i = 0; i < v->links.size(); ++i)
        for (const Box& b : v->links[i].boxes)
            if (x >= b.left && x < b.right && docY >= b.top && docY < b.bottom) return int(i);
    return -1;
}

void DoSearch(Viewer* v) {
    char buf[256] = {};
    WinQueryWindowText(WinWindowFromID(v->hwndClient, kIdSearchText), sizeof buf, buf);
    Page pg;
    pg.kind = PageKind::Search;
    pg.query = buf;
    Show(v, pg);
}

void ShowKind(Viewer* v, PageKind kind) {
    Page pg;
    pg.kind = kind;
    Show(v, pg);
}

// ---- printing -------------------------------------------------------------
//
// "Drucken" prints the page shown: laid out again with the printer's fonts
// at 300 dpi for the width of an A4 page between its margins, over as many
// pages as it takes, each with a header (the page's title and "Seite N von
// M") and a rule. It goes to the system's default print queue; where the
// system has no printer, into a PDF file the user names.

constexpr LONG kPrintDpi = 300;
constexpr int kPrintScale = 3;  // the printer's pels per pel of the screen, near enough
constexpr LONG kLcidHeader = 8;

LONG Mm(LONG n) { return n * kPrintDpi * 10 / 254; }

LONG LcidOf(Style s) { return LONG(s == Style::Link ? Style::Body : s) + 1; }

void PrinterFont(HPS hps, Style s) { GpiSetCharSet(hps, LcidOf(s)); }

// The printer's logical fonts: the screen's faces and sizes, one per style,
// and the header's.
bool SetupPrinterFonts(HPS hps) {
    struct {
        LONG lcid;
        const char* face;
        int points;
    } fonts[] = {
        {LcidOf(Style::Body), "Helv", 10},
        {LcidOf(Style::Bold), "Helv Bold", 10},
        {LcidOf(Style::Italic), "Helv Italic", 10},
        {LcidOf(Style::Title), "Helv Bold", 14},
        {LcidOf(Style::Heading), "Helv Bold", 12},
        {LcidOf(Style::Fixed), "Courier", 10},
        {kLcidHeader, "Helv", 9},
    };
    for (const auto& f : fonts) {
        FATTRS fat;
        memset(&fat, 0, sizeof fat);
        fat.usRecordLength = sizeof fat;
        fat.fsFontUse = FATTR_FONTUSE_OUTLINE;
        strncpy(fat.szFacename, f.face, FACESIZE - 1);
        SIZEF box;
        box.cx = box.cy = MAKEFIXED(f.points * kPrintDpi / 72, 0);
        GpiSetCharBox(hps, &box);
        STR8 name;
        memset(&name, 0, sizeof name);
        if (GpiCreateLogFont(hps, &name, f.lcid, &fat) == GPI_ERROR) return false;
    }
    return GpiSetCp(hps, 850) != FALSE;
}

// The name of the default print queue (else the first); false when the
// system has none.
bool DefaultQueue(std::string* name) {
    ULONG cReturned = 0, cTotal = 0, cbNeeded = 0;
    SplEnumQueue(nullptr, 3, nullptr, 0, &cReturned, &cTotal, &cbNeeded, nullptr);
    if (cbNeeded == 0) return false;
    std::vector<uint64_t> buf((cbNeeded + 7) / 8);
    if (SplEnumQueue(nullptr, 3, buf.data(), ULONG(buf.size() * 8), &cReturned, &cTotal, &cbNeeded, nullptr) !=
            NO_ERROR ||
        cReturned == 0)
        return false;
    const PRQINFO3* pq = reinterpret_cast<const PRQINFO3*>(buf.data());
    ULONG pick = 0;
    for (ULONG i = 0; i < cReturned; ++i)
        if (pq[i].fsType & PRQ3_TYPE_APPDEFAULT) pick = i;
    if (!pq[pick].pszName || !*pq[pick].pszName) return false;
    *name = pq[pick].pszName;
    return true;
}

// The PDF file proposed for a page: its title in the home folder.
std::string ProposedPdf(const std::string& titleCp850) {
    std::string name;
    for (char c : pm::cp850::ToUtf8(titleCp850)) name += (c == '/' || c == '\\' || (unsigned char)c < ' ') ? '_' : c;
    while (!name.empty() && (name.back() == ' ' || name.back() == '.')) name.pop_back();
    if (name.empty() || name[0] == '.') name = "Hilfe" + name;
    const char* home = getenv("HOME");
    return std::string(home && *home ? home : ".") + "/" + name + ".pdf";
}

// Asks for the PDF file with the file dialog; false when the user cancels.
bool AskPdfFile(HWND hwndOwner, const std::string& proposed, std::string* path) {
    FILEDLG fd;
    memset(&fd, 0, sizeof fd);
    fd.cbSize = sizeof fd;
    fd.fl = FDS_SAVEAS_DIALOG | FDS_CENTER;
    std::string title = "Kein Drucker eingerichtet: in Datei drucken (PDF)";
    std::string ok = "Drucken";
    fd.pszTitle = title.data();
    fd.pszOKButton = ok.data();
    strncpy(fd.szFullFile, proposed.c_str(), sizeof fd.szFullFile - 1);
    if (!WinFileDlg(HWND_DESKTOP, hwndOwner, &fd) || fd.lReturn != DID_OK || !fd.szFullFile[0]) return false;
    *path = fd.szFullFile;
    return true;
}

void PrintError(HWND hwndOwner, const std::string& utf8Before, const std::string& nameUtf8,
                const std::string& utf8After) {
    std::string text = Cp(utf8Before.c_str()) + Cp(nameUtf8.c_str()) + Cp(utf8After.c_str());
    WinMessageBox(HWND_DESKTOP, hwndOwner, text.c_str(), "Fehlermeldung", 0, MB_OK | MB_ERROR);
}

LONG TextWidthOn(HPS hps, const std::string& t) {
    POINTL aptl[TXTBOX_COUNT];
    if (t.empty() || !GpiQueryTextBox(hps, LONG(t.size()), t.c_str(), TXTBOX_COUNT, aptl)) return 0;
    return aptl[TXTBOX_CONCAT].x;
}

// Lays the page out on the printer's presentation space and draws it page
// by page; false when the device refused a page.
bool DrawPrintedPages(HDC hdc, HPS hps, const PageContent& c) {
    LONG caps[2] = {0, 0};
    DevQueryCaps(hdc, CAPS_HEIGHT, 2, caps);
    LONG cyPage = caps[0], cxPage = caps[1];
    LONG xLeft = Mm(20), xRight = cxPage - Mm(20), yTop = cyPage - Mm(15), yBottom = Mm(15);
    FONTMETRICS fmHeader;
    GpiSetCharSet(hps, kLcidHeader);
    GpiQueryFontMetrics(hps, sizeof fmHeader, &fmHeader);
    LONG yHeaderBase = yTop - fmHeader.lMaxAscender;
    LONG yRule = yHeaderBase - fmHeader.lMaxDescender - Mm(1);
    LONG yBodyTop = yRule - Mm(5);
    int cyBody = int(yBodyTop - yBottom);

    PageLayout out;
    Layouter lay(hps, 0, int(xRight - xLeft), &out, PrinterFont);
    lay.Scale(kPrintScale);
    lay.Title(c.title);
    for (const LayoutBlock& b : c.blocks) lay.Add(b, c.fOwnHelp);

    // Pages by whole lines: where a line would reach below the body, it
    // starts the next page.
    std::vector<int> pageOfLine(out.lines.size(), 0), pageTop{out.lines.empty() ? 0 : out.lines[0].first};
    for (size_t i = 0; i < out.lines.size(); ++i) {
        auto [top, cy] = out.lines[i];
        if (top + cy - pageTop.back() > cyBody && top > pageTop.back()) pageTop.push_back(top);
        pageOfLine[i] = int(pageTop.size()) - 1;
    }
    int cPages = int(pageTop.size());
    for (int page = 0; page < cPages; ++page) {
        if (page > 0 && DevEscape(hdc, DEVESC_NEWFRAME, 0, nullptr, nullptr, nullptr) != DEV_OK) return false;
        // The header: the title at the left, the page number at the right.
        GpiSetCharSet(hps, kLcidHeader);
        GpiSetColor(hps, CLR_BLACK);
        std::string number = "Seite " + std::to_string(page + 1) + " von " + std::to_string(cPages);
        LONG cxNumber = TextWidthOn(hps, number);
        std::string title = c.title;
        while (!title.empty() && xLeft + TextWidthOn(hps, title) + Mm(5) > xRight - cxNumber) title.pop_back();
        POINTL ptl{xLeft, yHeaderBase};
        GpiCharStringAt(hps, &ptl, LONG(title.size()), title.c_str());
        ptl.x = xRight - cxNumber;
        GpiCharStringAt(hps, &ptl, LONG(number.size()), number.c_str());
        ptl = POINTL{xLeft, yRule};
        GpiMove(hps, &ptl);
        ptl = POINTL{xRight - 1, yRule - 2};
        GpiBox(hps, DRO_FILL, &ptl, 0, 0);
        for (const Piece& p : out.pieces) {
            if (pageOfLine[size_t(p.line)] != page) continue;
            LONG yPieceTop = yBodyTop - (p.top - pageTop[size_t(page)]);
            PrinterFont(hps, p.style);
            if (p.text == "\x07") {
                // A bullet: a small filled square on the middle of the line.
                FONTMETRICS fm;
                GpiQueryFontMetrics(hps, sizeof fm, &fm);
                LONG yMid = yPieceTop - fm.lMaxAscender + (fm.lMaxAscender + fm.lMaxDescender) / 2;
                POINTL a{xLeft + p.x + 3, yMid - 7}, b{xLeft + p.x + 17, yMid + 7};
                GpiSetColor(hps, CLR_BLACK);
                GpiMove(hps, &a);
                GpiBox(hps, DRO_FILL, &b, 0, 0);
                continue;
            }
            std::string text = p.text;
            while (!text.empty() && text.back() == ' ') text.pop_back();
            if (text.empty()) continue;
            GpiSetColor(hps, p.style == Style::Link ? CLR_BLUE : p.style == Style::Title ? CLR_DARKBLUE : CLR_BLACK);
            POINTL at{xLeft + p.x, yPieceTop - p.ascent};
            GpiCharStringAt(hps, &at, LONG(text.size()), text.c_str());
        }
    }
    return true;
}

// Prints the page shown; every failure is told in a message box.
void PrintShown(Viewer* v) {
    if (v->history.empty()) return;
    PageContent c = ContentOf(*v, v->history.back());
    std::string queue, file;
    bool fToFile = !DefaultQueue(&queue);
    if (fToFile && !AskPdfFile(v->hwndFrame, ProposedPdf(c.title), &file)) return;
    DEVOPENSTRUC dop;
    memset(&dop, 0, sizeof dop);
    std::string driver = "PDF";
    dop.pszDriverName = driver.data();
    dop.pszLogAddress = fToFile ? file.data() : queue.data();
    HDC hdc = DevOpenDC(0, fToFile ? OD_DIRECT : OD_QUEUED, "*", fToFile ? 2 : 4, reinterpret_cast<PDEVOPENDATA>(&dop),
                        NULLHANDLE);
    if (hdc == DEV_ERROR) {
        if (fToFile)
            PrintError(v->hwndFrame, "Kann die Datei ", file, " nicht anlegen.");
        else
            PrintError(v->hwndFrame, "Der Drucker ", queue, " ist nicht erreichbar.");
        return;
    }
    SIZEL sizl{0, 0};
    HPS hps = GpiCreatePS(0, hdc, &sizl, PU_PELS | GPIA_ASSOC);
    enum { Done, NoFont, NotStarted, NotFinished } result = NoFont;
    if (hps && SetupPrinterFonts(hps)) {
        result = NotStarted;
        if (DevEscape(hdc, DEVESC_STARTDOC, LONG(c.title.size()), reinterpret_cast<PBYTE>(c.title.data()), nullptr,
                      nullptr) == DEV_OK) {
            result = NotFinished;
            LONG cbJob = sizeof(LONG), job = 0;
            if (!DrawPrintedPages(hdc, hps, c))
                DevEscape(hdc, DEVESC_ABORTDOC, 0, nullptr, nullptr, nullptr);
            else if (DevEscape(hdc, DEVESC_ENDDOC, 0, nullptr, &cbJob, reinterpret_cast<PBYTE>(&job)) == DEV_OK)
                result = Done;
        }
    }
    if (hps) GpiDestroyPS(hps);
    DevCloseDC(hdc);
    switch (result) {
        case Done: break;
        case NoFont: PrintError(v->hwndFrame, "Fehler beim Drucken. Es wurde nichts gedruckt.", "", ""); break;
        case NotStarted:
            if (fToFile)
                PrintError(v->hwndFrame, "Kann die Datei ", file, " nicht anlegen.");
            else
                PrintError(v->hwndFrame, "Der Drucker ", queue, " hat den Auftrag nicht angenommen.");
            break;
        case NotFinished:
            if (fToFile)
                PrintError(v->hwndFrame, "Kann die Datei ", file, " nicht schreiben.");
            else
                PrintError(v->hwndFrame, "Der Drucker ", queue, " hat den Auftrag nicht angenommen.");
            break;
    }
}

// ---- the client window ----------------------------------------------------

void Layout(HWND hwnd) {
    RECTL r;
    WinQueryWindowRect(hwnd, &r);
    int x = 6, y = int(r.yTop) - kBarHeight + 4, cy = kBarHeight - 8;
    HPS hps = WinGetPS(hwnd);
    pm::gpi::SelectFontByName(hps, pm::gpi::DefaultFontName());
    for (USHORT id : {kIdBack, kIdContents, kIdIndex, kIdPrint}) {
        HWND h = WinWindowFromID(hwnd, id);
        char text[64] = {};
        WinQueryWindowText(h, sizeof text, text);
        int cx = pm::gpi::TextWidth(hps, text, int(strlen(text))) + 20;
        WinSetWindowPos(h, HWND_TOP, x, y, cx, cy, SWP_MOVE | SWP_SIZE);
        x += cx + 4;
    }
    x += 12;
    HWND hs = WinWindowFromID(hwnd, kIdSearch);
    char text[64] = {};
    WinQueryWindowText(hs, sizeof text, text);
    int cxSearch = pm::gpi::TextWidth(hps, text, int(strlen(text))) + 20;
    // The search field gives way so that "Suchen" stays in a narrow window;
    // where even its narrowest form does not fit beside the buttons, it
    // and "Suchen" go to a second row.
    constexpr int kEntryLeast = 60, kEntryMost = 160;
    if (x + kEntryLeast + 6 + cxSearch + 6 > int(r.xRight)) {
        x = 6;
        y -= kBarHeight - 4;
    }
    int cxEntry = std::clamp(int(r.xRight) - 6 - cxSearch - 6 - x, kEntryLeast, kEntryMost);
    WinSetWindowPos(WinWindowFromID(hwnd, kIdSearchText), HWND_TOP, x, y + 2, cxEntry, cy - 4, SWP_MOVE | SWP_SIZE);
    x += cxEntry + 6;
    WinSetWindowPos(hs, HWND_TOP, x, y, cxSearch, cy, SWP_MOVE | SWP_SIZE);
    WinReleasePS(hps);
    LONG cxSb = WinQuerySysValue(HWND_DESKTOP, SV_CXVSCROLL);
    WinSetWindowPos(WinWindowFromID(hwnd, kIdScroll), HWND_TOP, r.xRight - cxSb, 0, cxSb,
                    std::max<LONG>(0, r.yTop - BarHeight(hwnd)), SWP_MOVE | SWP_SIZE);
}

MRESULT OnChar(Viewer* v, MPARAM mp1, MPARAM mp2) {
    USHORT fs = SHORT1FROMMP(mp1);
    USHORT ch = SHORT1FROMMP(mp2);
    USHORT vk = SHORT2FROMMP(mp2);
    if (fs & KC_KEYUP) return MRFROMLONG(FALSE);
    HWND hwndEntry = WinWindowFromID(v->hwndClient, kIdSearchText);
    bool fInEntry = WinQueryFocus(HWND_DESKTOP) == hwndEntry;
    if ((fs & KC_ALT) && (fs & KC_CHAR || ch)) {
        switch (Lower((unsigned char)ch)) {
            case 'z': Back(v); return MRFROMLONG(TRUE);
            case 'i': ShowKind(v, PageKind::Contents); return MRFROMLONG(TRUE);
            case 'x': ShowKind(v, PageKind::Index); return MRFROMLONG(TRUE);
            case 's': WinSetFocus(HWND_DESKTOP, hwndEntry); return MRFROMLONG(TRUE);
            case 'd': PrintShown(v); return MRFROMLONG(TRUE);
            default: break;
        }
    }
    if (!(fs & KC_VIRTUALKEY)) return MRFROMLONG(FALSE);
    RECTL area = TextArea(v->hwndClient);
    int page = std::max(20, int(area.yTop - area.yBottom) - 20);
    Page& pg = v->history.back();
    switch (vk) {
        case VK_NEWLINE:
        case VK_ENTER:
            if (fInEntry)
                DoSearch(v);
            else
                Follow(v, pg.focus);
            return MRFROMLONG(TRUE);
        case VK_TAB:
            if (fInEntry) {
                WinSetFocus(HWND_DESKTOP, v->hwndClient);
                return MRFROMLONG(TRUE);
            }
            StepFocus(v, (fs & KC_SHIFT) ? -1 : 1);
            return MRFROMLONG(TRUE);
        case VK_BACKTAB:
            if (fInEntry)
                WinSetFocus(HWND_DESKTOP, v->hwndClient);
            else
                StepFocus(v, -1);
            return MRFROMLONG(TRUE);
        case VK_ESC: WinSendMsg(v->hwndClient, WM_CLOSE, 0, 0); return MRFROMLONG(TRUE);
        case VK_F1: ViewerShowHelpOnHelp(v->hwndFrame); return MRFROMLONG(TRUE);
        default: break;
    }
    if (fInEntry) return MRFROMLONG(FALSE);
    switch (vk) {
        case VK_BACKSPACE: Back(v); return MRFROMLONG(TRUE);
        case VK_UP: ScrollTo(v, pg.scroll - 20); return MRFROMLONG(TRUE);
        case VK_DOWN: ScrollTo(v, pg.scroll + 20); return MRFROMLONG(TRUE);
        case VK_PAGEUP: ScrollTo(v, pg.scroll - page); return MRFROMLONG(TRUE);
        case VK_PAGEDOWN: ScrollTo(v, pg.scroll + page); return MRFROMLONG(TRUE);
        case VK_HOME: ScrollTo(v, 0); return MRFROMLONG(TRUE);
        case VK_END: ScrollTo(v, MaxScroll(v)); return MRFROMLONG(TRUE);
        default: return MRFROMLONG(FALSE);
    }
}

MRESULT EXPENTRY ViewerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Viewer* v = OfClient(hwnd);
    switch (msg) {
        case WM_CREATE: {
            ULONG fl = WS_VISIBLE | BS_PUSHBUTTON | BS_NOPOINTERFOCUS;
            WinCreateWindow(hwnd, WC_BUTTON,
                            Cp("~Zur\xC3\xBC"
                               "ck")
                                .c_str(),
                            fl, 0, 0, 0, 0, hwnd, HWND_TOP, kIdBack, nullptr, nullptr);
            WinCreateWindow(hwnd, WC_BUTTON, "~Inhalt", fl, 0, 0, 0, 0, hwnd, HWND_TOP, kIdContents, nullptr, nullptr);
            WinCreateWindow(hwnd, WC_BUTTON, "Inde~x", fl, 0, 0, 0, 0, hwnd, HWND_TOP, kIdIndex, nullptr, nullptr);
            WinCreateWindow(hwnd, WC_BUTTON, "~Drucken", fl, 0, 0, 0, 0, hwnd, HWND_TOP, kIdPrint, nullptr, nullptr);
            WinCreateWindow(hwnd, WC_ENTRYFIELD, "", WS_VISIBLE | WS_TABSTOP | ES_MARGIN | ES_AUTOSCROLL, 0, 0, 0, 0,
                            hwnd, HWND_TOP, kIdSearchText, nullptr, nullptr);
            WinSendMsg(WinWindowFromID(hwnd, kIdSearchText), EM_SETTEXTLIMIT, MPFROMSHORT(100), 0);
            WinCreateWindow(hwnd, WC_BUTTON, "~Suchen", fl, 0, 0, 0, 0, hwnd, HWND_TOP, kIdSearch, nullptr, nullptr);
            WinCreateWindow(hwnd, WC_SCROLLBAR, "", WS_VISIBLE | SBS_VERT, 0, 0, 0, 0, hwnd, HWND_TOP, kIdScroll,
                            nullptr, nullptr);
            return 0;
        }
        case WM_SIZE:
            Layout(hwnd);
            if (v && !v->history.empty()) {
                Relayout(v);
                UpdateScrollBar(v);
            }
            return 0;
        case WM_PAINT:
            if (v && !v->history.empty())
                Paint(v);
            else {
                HPS hps = WinBeginPaint(hwnd, NULLHANDLE, nullptr);
                WinEndPaint(hps);
            }
            return 0;
        case WM_COMMAND:
            if (!v) return 0;
            switch (SHORT1FROMMP(mp1)) {
                case kIdBack: Back(v); break;
                case kIdContents: ShowKind(v, PageKind::Contents); break;
                case kIdIndex: ShowKind(v, PageKind::Index); break;
                case kIdSearch: DoSearch(v); break;
                case kIdPrint: PrintShown(v); break;
                default: break;
            }
            return 0;
        case WM_VSCROLL: {
            if (!v || v->history.empty()) return 0;
            Page& pg = v->history.back();
            RECTL area = TextArea(hwnd);
            int page = std::max(20, int(area.yTop - area.yBottom) - 20);
            int scale = MaxScroll(v) / 30000 + 1;
            switch (SHORT2FROMMP(mp2)) {
                case SB_LINEUP: ScrollTo(v, pg.scroll - 20); break;
                case SB_LINEDOWN: ScrollTo(v, pg.scroll + 20); break;
                case SB_PAGEUP: ScrollTo(v, pg.scroll - page); break;
                case SB_PAGEDOWN: ScrollTo(v, pg.scroll + page); break;
                case SB_SLIDERTRACK:
                case SB_SLIDERPOSITION: ScrollTo(v, SHORT1FROMMP(mp2) * scale); break;
                default: break;
            }
            return 0;
        }
        case WM_BUTTON1DOWN: WinSetFocus(HWND_DESKTOP, hwnd); return WinDefWindowProc(hwnd, msg, mp1, mp2);
        case WM_BUTTON1CLICK:
            if (v) {
                int link = LinkAt(v, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1));
                if (link >= 0) Follow(v, link);
            }
            return MRFROMLONG(TRUE);
        case WM_MOUSEMOVE:
            if (v && LinkAt(v, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1)) >= 0) {
                WinSetPointer(HWND_DESKTOP, WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW, FALSE));
                return MRFROMLONG(TRUE);
            }
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
        case WM_CHAR:
            if (v && !v->history.empty() && LONGFROMMR(OnChar(v, mp1, mp2))) return MRFROMLONG(TRUE);
            return MRFROMLONG(FALSE);
        case WM_CLOSE:
            if (v && v->fQuitOnClose)
                WinPostMsg(hwnd, WM_QUIT, 0, 0);
            else if (v)
                Hide(v);
            return 0;
        case WM_DESTROY: Viewers().erase(hwnd); return 0;
        default: break;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace

HWND CreateViewer(std::shared_ptr<const Document> doc, const std::string& titleCp850, HWND hwndOwner,
                  bool fQuitOnClose) {
    static bool fRegistered = false;
    if (!fRegistered) {
        if (!WinRegisterClass(0, kViewerClass, ViewerProc, CS_SIZEREDRAW | CS_CLIPCHILDREN, 0)) return NULLHANDLE;
        fRegistered = true;
    }
    ULONG fcf = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_MINBUTTON | FCF_MAXBUTTON | FCF_TASKLIST;
    HWND hwndClient = NULLHANDLE;
    HWND hwndFrame = WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, kViewerClass, titleCp850.c_str(), 0, 0, 0, &hwndClient);
    if (!hwndFrame || !hwndClient) {
        if (hwndFrame) WinDestroyWindow(hwndFrame);
        return NULLHANDLE;
    }
    auto v = std::make_unique<Viewer>();
    v->hwndFrame = hwndFrame;
    v->hwndClient = hwndClient;
    v->doc = std::move(doc);
    v->fQuitOnClose = fQuitOnClose;
    Viewers()[hwndClient] = std::move(v);
    if (hwndOwner) WinSetOwner(hwndFrame, hwndOwner);
    // Help is read beside a modal dialog it explains.
    pm::core::KeepUsableDuringModal(hwndFrame);
    // Right half of the screen, most of its height.
    LONG cxScreen = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN), cyScreen = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
    LONG cx = std::min<LONG>(cxScreen, std::max<LONG>(420, cxScreen * 55 / 100));
    LONG cy = std::min<LONG>(cyScreen, std::max<LONG>(320, cyScreen * 85 / 100));
    WinSetWindowPos(hwndFrame, HWND_TOP, cxScreen - cx - cxScreen / 40, (cyScreen - cy) / 2, cx, cy,
                    SWP_MOVE | SWP_SIZE);
    return hwndFrame;
}

bool ViewerShowPanel(HWND hwndFrame, uint16_t id) {
    Viewer* v = OfFrame(hwndFrame);
    if (!v || !v->doc->Find(id)) return false;
    Page pg;
    pg.id = id;
    Show(v, pg);
    return true;
}

void ViewerShowHelpOnHelp(HWND hwndFrame) {
    Viewer* v = OfFrame(hwndFrame);
    auto own = HelpOnHelpDocument();
    if (!v || !own) return;
    Page pg;
    pg.fOwnHelp = true;
    pg.id = own->panels.front().id;
    Show(v, pg);
}

void ViewerShowContents(HWND hwndFrame) {
    if (Viewer* v = OfFrame(hwndFrame)) ShowKind(v, PageKind::Contents);
}

void ViewerShowIndex(HWND hwndFrame) {
    if (Viewer* v = OfFrame(hwndFrame)) ShowKind(v, PageKind::Index);
}

void ViewerSearch(HWND hwndFrame, const std::string& cp850) {
    Viewer* v = OfFrame(hwndFrame);
    if (!v) return;
    WinSetWindowText(WinWindowFromID(v->hwndClient, kIdSearchText), cp850.c_str());
    DoSearch(v);
}

bool ViewerBack(HWND hwndFrame) {
    Viewer* v = OfFrame(hwndFrame);
    return v && Back(v);
}

std::string ViewerPageTitle(HWND hwndFrame) {
    Viewer* v = OfFrame(hwndFrame);
    return v && !v->history.empty() ? v->pageTitle : std::string();
}

int ViewerLinkCount(HWND hwndFrame) {
    Viewer* v = OfFrame(hwndFrame);
    return v ? int(v->links.size()) : 0;
}

bool ViewerLinkPoint(HWND hwndFrame, int i, POINTL* pptl) {
    Viewer* v = OfFrame(hwndFrame);
    if (!v || i < 0 || i >= int(v->links.size()) || v->links[size_t(i)].boxes.empty()) return false;
    const Box& b = v->links[size_t(i)].boxes.front();
    RECTL area = TextArea(v->hwndClient);
    POINTL p{(b.left + b.right) / 2, area.yTop - ((b.top + b.bottom) / 2 - v->history.back().scroll)};
    WinMapWindowPoints(v->hwndClient, HWND_DESKTOP, &p, 1);
    *pptl = p;
    return true;
}

}  // namespace pm::help
