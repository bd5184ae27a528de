// WC_MLE: the multi-line entry control. Its text lives in the engine of
// mle_text.h (bytes kept exactly, positions in characters); this file is
// the window: messages, keyboard and mouse editing, drawing of the visible
// rows only, scroll bars, the clipboard, notifications to the owner.
//
// Sections: state; rows and layout; drawing; changes and notifications;
// clipboard; keyboard; mouse; messages; the class and its dump hook.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <new>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "codepage.h"
#include "core.h"
#include "editchord.h"
#include "gpi.h"
#include "mle_text.h"
#include "pm/pmgpi.h"
#include "pm/pmmle.h"
#include "pm/pmwin.h"

namespace {

using pm::mle::Text;

// ===================================================================
// State
// ===================================================================

constexpr LONG kSlot = sizeof(void*);  // the first window word is the application's
constexpr ULONG kIdVScroll = 1;
constexpr ULONG kIdHScroll = 2;
constexpr ULONG kBlinkTimer = 0x7f01;
constexpr ULONG kDragScrollTimer = 0x7f02;  // a drag held outside goes on scrolling
constexpr LONG kGap = 2;  // between the border and the text
constexpr LONG kLeading = 3;  // extra pixels between rows

struct Mle {
    HWND hwnd = 0;
    HWND hwndV = 0, hwndH = 0;
    Text text;
    pm::mle::UndoLog undo;
    uint64_t anchor = 0, cursor = 0;  // character positions
    // The selection last handed to the host's selection (PRIMARY), and
    // whether it still owns it.
    uint64_t primaryAnchor = UINT64_MAX, primaryCursor = UINT64_MAX;
    bool ownsPrimary = false;
    uint64_t topLine = 0;  // first visible line (no wrap)
    uint64_t topChar = 0;  // first character of the top row (wrap)
    uint64_t xCol = 0;  // first visible column (no wrap)
    LONG xWant = -1;  // pixel column kept by Up and Down
    bool changed = false, readOnly = false, wrap = false, focus = false, tracking = false;
    bool caretOn = true, blink = false, overwrite = false;
    // Where a drag last was, and whether its scrolling timer runs (the
    // pointer outside the text area).
    LONG xDrag = 0, yDrag = 0;
    bool dragScrolling = false;
    int refreshOff = 0;
    // A replace-all is rewriting the text: the control does not paint (its
    // window stays invalid until the text is whole again).
    bool replacing = false;
    // Counts the changes of the text; with the cursor and the undo steps
    // after the last MLM_INSERT it tells whether a change-all comes right
    // after that insert (the find dialog's "Alle ersetzen" sends both).
    uint64_t edits = 0;
    struct {
        uint64_t edits = UINT64_MAX, cursor = 0;
        size_t steps = 0;
    } lastInsert;
    LONG textColor = CLR_BLACK, backColor = CLR_WHITE;
    FATTRS fat{};
    char* ieBuf = nullptr;
    ULONG ieSize = 0;
    ULONG format = MLFIE_CFTEXT;
    LONG textLimit = -1;  // none
    LONG tabPixels = 0;  // 0: eight average widths
    // Continuing import: the position returned last and the byte it stands for.
    IPT lastImportIpt = -2;
    uint64_t lastImportByte = 0;
    int lineHeight = 17, ascent = 13, descent = 4, avgWidth = 8;
    // Row starts of the wrapped line last asked about, from `starts[0]` on
    // (the line's start, or on a line of many megabytes a point shortly
    // before where the rows were first wanted), so that paging and typing
    // in a long wrapped line lay out only the rows they show. Kept for one
    // layout (width, font, tabs); an edit drops the rows from the one before
    // it on, any other change of the text all of them.
    // Two lines are kept: the view's top row and the cursor may lie in
    // different ones.
    struct Rows {
        bool valid = false;
        bool done = false;  // the last start is the line's last row
        uint64_t lineStart = 0;
        uint64_t used = 0;  // when last asked about
        LONG width = 0, tab = 0, avg = 0, height = 0;
        std::vector<uint64_t> starts;
    } rows[2];
    uint64_t rowsClock = 0;
    bool rowsKept = false;  // the last edit has already trimmed the rows
};

Mle* Data(HWND hwnd) { return static_cast<Mle*>(WinQueryWindowPtr(hwnd, kSlot)); }
ULONG Style(const Mle* p) { return WinQueryWindowULong(p->hwnd, QWL_STYLE); }
uint64_t SelMin(const Mle* p) { return std::min(p->anchor, p->cursor); }
uint64_t SelMax(const Mle* p) { return std::max(p->anchor, p->cursor); }
bool HasSel(const Mle* p) { return p->anchor != p->cursor; }

// Presentation space with the control's font selected.
struct FontPS {
    HPS hps;
    explicit FontPS(Mle* p) : hps(WinGetPS(p->hwnd)) {
        if (hps) {
            GpiCreateLogFont(hps, nullptr, 1, &p->fat);
            GpiSetCharSet(hps, 1);
        }
    }
    ~FontPS() {
        if (hps) WinReleasePS(hps);
    }
};

void ForgetRows(Mle* p) {
    for (auto& r : p->rows) r.valid = false;
}

void UpdateMetrics(Mle* p) {
    FontPS fps(p);
    if (!fps.hps) return;
    pm::gpi::TextMetrics tm = pm::gpi::Metrics(fps.hps);
    p->ascent = tm.ascent;
    p->descent = tm.descent;
    p->lineHeight = std::max(1, tm.height) + kLeading;
    p->avgWidth = std::max(1, tm.avgWidth);
    ForgetRows(p);
}

// The text area inside the border and the scroll bars.
RECTL Area(const Mle* p) {
    RECTL r;
    WinQueryWindowRect(p->hwnd, &r);
    ULONG st = Style(p);
    LONG b = (st & MLS_BORDER) ? 1 : 0;
    r.xLeft += b + kGap;
    r.yTop -= b + 1;
    r.xRight -= b;
    r.yBottom += b;
    if (st & MLS_VSCROLL) r.xRight -= WinQuerySysValue(HWND_DESKTOP, SV_CXVSCROLL);
    if ((st & MLS_HSCROLL) && !p->wrap) r.yBottom += WinQuerySysValue(HWND_DESKTOP, SV_CYHSCROLL);
    if (r.xRight < r.xLeft) r.xRight = r.xLeft;
    if (r.yTop < r.yBottom) r.yTop = r.yBottom;
    return r;
}

int VisibleRows(const Mle* p) {
    RECTL a = Area(p);
    return std::max<int>(1, int((a.yTop - a.yBottom) / p->lineHeight));
}

// ===================================================================
// Rows and layout
// ===================================================================

// One character as shown: its glyph, position and pixel extent.
struct Cell {
    char32_t glyph;
    uint64_t ch;  // character position
    LONG x, cx;
};

// A row: the cells shown from `start`, and where the next row starts.
struct Row {
    uint64_t start = 0;
    uint64_t end = 0;  // position after the last character of the row (before a line break)
    uint64_t next = 0;  // first position of the following row
    bool last = false;  // no row follows
    std::vector<Cell> cells;
};

char32_t GlyphAt(const uint8_t* d, int len) {
    if (len == 1)
        return d[0] < 0x80 ? (d[0] < 0x20 || d[0] == 0x7f ? pm::cp850::GlyphOf(d[0]) : char32_t(d[0]))
                           : pm::cp850::GlyphOf(d[0]);
    return pm::mle::CharValue(d, len);
}

// Lays out a row from character `start`, at most `width` pixels wide. With
// word wrap a row ends at the last blank that fits; without, it ends at the
// window's edge for drawing but `next` is the next line.
Row LayOut(Mle* p, HPS hps, uint64_t start, LONG width, bool wrap, uint64_t maxChars = UINT64_MAX) {
    Row r;
    r.start = start;
    Text& t = p->text;
    uint64_t b = t.ByteOfChar(start);
    uint64_t ch = start;
    LONG x = 0;
    LONG tab = p->tabPixels > 0 ? p->tabPixels : 8 * p->avgWidth;
    // Without wrap a row may start past its line's start (scrolled
    // sideways); tab stops count from the line's start, so the row's first
    // pixel stands at the width of the characters before it (far out on a
    // long line, at their number of average widths).
    LONG xTab = 0;
    if (!wrap) {
        uint64_t ls = t.CharOfLine(t.LineOfChar(start));
        if (start - ls > 4000) {
            xTab = LONG((start - ls) * uint64_t(p->avgWidth) % uint64_t(tab));
        } else if (start > ls) {
            Row before = LayOut(p, hps, ls, 1 << 30, false, start - ls);
            if (!before.cells.empty()) xTab = before.cells.back().x + before.cells.back().cx;
        }
    }
    // Enough bytes for the narrowest glyphs across the width (or for the
    // characters asked for), never the whole of a long line.
    size_t maxBytes = std::min<size_t>(size_t(std::max<LONG>(width, 0) / 2 + 8) * 4 + 16, size_t(1) << 18);
    if (maxChars != UINT64_MAX) maxBytes = std::min<size_t>(maxBytes, size_t(maxChars) * 4 + 16);
    std::string buf = t.Substr(b, maxBytes);
    const uint8_t* d = reinterpret_cast<const uint8_t*>(buf.data());
    size_t i = 0;
    uint64_t lastBlankEnd = 0;
    size_t lastBlankCell = 0;
    bool hitBreak = false, full = false;
    while (i < buf.size() && r.cells.size() < maxChars) {
        int l = pm::mle::CharLen(d + i, buf.size() - i);
        if (i + size_t(l) == buf.size() && buf.size() == maxBytes && l == 1 && d[i] >= 0x80) break;
        uint8_t c = d[i];
        if (c == '\r' || c == '\n') {
            hitBreak = true;
            break;
        }
        char32_t g = c == '\t' ? U' ' : GlyphAt(d + i, l);
        LONG cx = c == '\t' ? (tab - (xTab + x) % tab) : pm::gpi::TextWidthU(hps, &g, 1);
        if (x + cx > width && !r.cells.empty()) {
            full = true;
            break;
        }
        r.cells.push_back({g, ch, x, cx});
        x += cx;
        ++ch;
        i += size_t(l);
        if (c == ' ' || c == '\t') {
            lastBlankEnd = ch;
            lastBlankCell = r.cells.size();
        }
    }
    uint64_t lineEndChar;
    if (!wrap) {
        uint64_t line = t.LineOfChar(start);
        r.end = hitBreak ? ch : t.CharOfByte(t.LineEndByte(line));
        r.last = line + 1 >= t.Lines();
        // The next row shows its line from the first visible column on, as
        // the top row does.
        r.next = r.last ? t.Chars() : std::min(t.CharOfLine(line + 1) + p->xCol, t.CharOfByte(t.LineEndByte(line + 1)));
        return r;
    }
    if (full) {
        if (lastBlankEnd > start) {
            r.cells.resize(lastBlankCell);
            r.end = r.next = lastBlankEnd;
        } else {
            r.end = r.next = ch;
        }
        r.last = false;
        return r;
    }
    r.end = ch;
    lineEndChar = ch;
    if (hitBreak) {
        r.next = lineEndChar + 1;
        r.last = false;
    } else {
        r.next = t.Chars();
        r.last = true;
    }
    return r;
}

// The first character of the row that holds `pos` (word wrap): from the
// rows kept for its line, laying out only the rows not yet known; a line is
// laid out from its start, or on a line of many megabytes from a window of
// characters back, where rows are approximate.
constexpr uint64_t kRowWindow = 20000;
uint64_t RowStartOf(Mle* p, HPS hps, uint64_t pos, LONG width) {
    uint64_t ls = p->text.CharOfLine(p->text.LineOfChar(pos));
    LONG tab = p->tabPixels > 0 ? p->tabPixels : 8 * p->avgWidth;
    auto fits = [&](const Mle::Rows& c) {
        return c.valid && c.width == width && c.tab == tab && c.avg == p->avgWidth && c.height == p->lineHeight &&
               c.lineStart == ls && !c.starts.empty() && c.starts.front() <= pos &&
               (c.done || pos <= c.starts.back() || pos - c.starts.back() <= kRowWindow);
    };
    Mle::Rows* pc = fits(p->rows[0]) ? &p->rows[0] : fits(p->rows[1]) ? &p->rows[1] : nullptr;
    if (!pc) {
        pc = p->rows[0].used <= p->rows[1].used ? &p->rows[0] : &p->rows[1];
        pc->valid = true;
        pc->done = false;
        pc->lineStart = ls;
        pc->width = width;
        pc->tab = tab;
        pc->avg = p->avgWidth;
        pc->height = p->lineHeight;
        pc->starts.assign(1, pos - ls > kRowWindow ? pos - kRowWindow : ls);
    }
    Mle::Rows& c = *pc;
    c.used = ++p->rowsClock;
    while (!c.done && c.starts.back() <= pos) {
        uint64_t s = c.starts.back();
        Row r = LayOut(p, hps, s, width, true);
        // A row that ends the line (at a break or the text's end) is its last.
        if (r.last || r.next != r.end || r.next <= s) {
            c.done = true;
            break;
        }
        c.starts.push_back(r.next);
    }
    auto it = std::upper_bound(c.starts.begin(), c.starts.end(), pos);
    return *(it - 1);
}

// An edit at character `at`: the rows kept from the one before it on may
// break elsewhere now; those before stay (their line starts where it did).
// Rows of a line after the edit go.
void RowsEdited(Mle* p, uint64_t at) {
    p->rowsKept = true;
    for (auto& c : p->rows) {
        if (!c.valid || c.starts.empty() || at <= c.starts.front()) {
            c.valid = false;
            continue;
        }
        size_t k = size_t(std::upper_bound(c.starts.begin(), c.starts.end(), at) - c.starts.begin());
        // k - 1 holds `at`; the row before it may now take more or less.
        size_t keep = k >= 2 ? k - 1 : 1;
        if (keep < c.starts.size()) c.starts.resize(keep);
        c.done = false;
    }
}

// The top row's first character.
uint64_t TopStart(Mle* p) {
    if (p->wrap) return std::min(p->topChar, p->text.Chars());
    uint64_t ls = p->text.CharOfLine(p->topLine);
    uint64_t le = p->text.CharOfByte(p->text.LineEndByte(p->topLine));
    return std::min(ls + p->xCol, le);
}

// Scrolls so that the cursor is in view.
void ShowCursor(Mle* p) {
    FontPS fps(p);
    RECTL a = Area(p);
    LONG width = a.xRight - a.xLeft;
    int rows = VisibleRows(p);
    Text& t = p->text;
    uint64_t line = t.LineOfChar(p->cursor);
    if (!p->wrap) {
        // Up to a cursor above the view: near the text's end the last page
        // is shown whole, not the cursor's line over empty rows (a text that
        // shrank under the view, as the undo of a paste at its end).
        if (line < p->topLine) {
            uint64_t lastPage = t.Lines() > uint64_t(rows) ? t.Lines() - uint64_t(rows) : 0;
            p->topLine = std::min(line, lastPage);
        }
        if (line >= p->topLine + uint64_t(rows)) p->topLine = line - uint64_t(rows) + 1;
        uint64_t col = p->cursor - t.CharOfLine(line);
        uint64_t page = uint64_t(std::max<LONG>(1, width / p->avgWidth));
        if (col < p->xCol) p->xCol = col > page / 4 ? col - page / 4 : 0;
        if (col >= p->xCol + page - 1) p->xCol = col - page * 3 / 4;
        // Columns of average width are an estimate: letters wider than that
        // (a proportional font's W) may still put the cursor past the right
        // edge. Then the first visible column moves on until the cursor
        // stands at three quarters of the width.
        if (col > p->xCol) {
            Row r = LayOut(p, fps.hps, t.CharOfLine(line) + p->xCol, 1 << 30, false, col - p->xCol);
            LONG used = r.cells.empty() ? 0 : r.cells.back().x + r.cells.back().cx;
            if (used > width - 1) {
                size_t k = 0;
                while (k + 1 < r.cells.size() && used - r.cells[k].x > width * 3 / 4) ++k;
                p->xCol += k;
            }
        }
        return;
    }
    uint64_t rs = RowStartOf(p, fps.hps, p->cursor, width);
    if (rs < p->topChar) {
        // The cursor's row at the top, unless the text ends before the view
        // is full: then the rows before it fill the view.
        int k = 0;
        for (uint64_t s = rs; k < rows; ++k) {
            Row r = LayOut(p, fps.hps, s, width, true);
            if (r.last) {
                ++k;
                break;
            }
            s = r.next;
        }
        uint64_t top = rs;
        for (; k < rows && top > 0; ++k) {
            uint64_t prev = RowStartOf(p, fps.hps, top - 1, width);
            if (prev >= top) break;
            top = prev;
        }
        p->topChar = top;
        return;
    }
    // Walk down from the top; if the cursor's row is not among the visible
    // rows, put it at the bottom.
    uint64_t s = p->topChar;
    for (int i = 0; i < rows; ++i) {
        if (s == rs) return;
        Row r = LayOut(p, fps.hps, s, width, true);
        if (r.last) return;
        s = r.next;
    }
    uint64_t top = rs;
    for (int i = 1; i < rows && top > 0; ++i) {
        uint64_t prev = RowStartOf(p, fps.hps, top - 1, width);
        if (prev >= top) break;
        top = prev;
    }
    p->topChar = top;
}

void UpdateScrollBars(Mle* p);

void Redraw(Mle* p) {
    if (p->refreshOff > 0) return;
    WinInvalidateRect(p->hwnd, nullptr, FALSE);
    UpdateScrollBars(p);
}

// ===================================================================
// Drawing
// ===================================================================

uint32_t Rgb(LONG clr) { return pm::gpi::ColorToRgb(clr); }

std::string ToCp850(const std::vector<Cell>& cells) {
    std::string s;
    s.reserve(cells.size());
    for (const auto& c : cells) {
        int b = pm::cp850::FromUnicode(c.glyph);
        if (b < 0) {
            // Display symbols of the control range come back to their bytes.
            b = '?';
            for (int k = 1; k < 0x20; ++k)
                if (pm::cp850::GlyphOf(uint8_t(k)) == c.glyph) b = k;
            if (pm::cp850::GlyphOf(0x7f) == c.glyph) b = 0x7f;
        }
        s += char(b);
    }
    return s;
}

void Paint(Mle* p) {
    if (p->replacing) return;
    RECTL upd;
    HPS hps = WinBeginPaint(p->hwnd, 0, &upd);
    if (!hps) return;
    RECTL win;
    WinQueryWindowRect(p->hwnd, &win);
    uint32_t back = Rgb(p->backColor), fore = Rgb(p->textColor);
    pm::gpi::FillRgb(hps, win, back);
    if (Style(p) & MLS_BORDER) {
        uint32_t bc = Rgb(CLR_DARKGRAY);
        pm::gpi::FillRgb(hps, {win.xLeft, win.yTop - 1, win.xRight, win.yTop}, bc);
        pm::gpi::FillRgb(hps, {win.xLeft, win.yBottom, win.xRight, win.yBottom + 1}, bc);
        pm::gpi::FillRgb(hps, {win.xLeft, win.yBottom, win.xLeft + 1, win.yTop}, bc);
        pm::gpi::FillRgb(hps, {win.xRight - 1, win.yBottom, win.xRight, win.yTop}, bc);
    }
    RECTL a = Area(p);
    GpiIntersectClipRectangle(hps, &a);
    GpiCreateLogFont(hps, nullptr, 1, &p->fat);
    GpiSetCharSet(hps, 1);
    LONG width = a.xRight - a.xLeft;
    int rows = VisibleRows(p) + 1;
    uint64_t s = TopStart(p);
    uint64_t lo = SelMin(p), hi = SelMax(p);
    for (int i = 0; i < rows; ++i) {
        Row r = LayOut(p, hps, s, width, p->wrap);
        LONG yTop = a.yTop - LONG(i) * p->lineHeight;
        LONG yBase = yTop - p->ascent - 1;
        LONG yLow = yTop - p->lineHeight;
        // Runs of cells drawn from where their first cell stands, so that a
        // tab's cell (wider than the blank it shows) moves what follows it.
        std::vector<char32_t> u;
        u.reserve(r.cells.size());
        for (size_t k = 0; k < r.cells.size(); ++k) {
            u.push_back(r.cells[k].glyph);
            bool endOfRun = k + 1 == r.cells.size() || r.cells[k + 1].x != r.cells[k].x + r.cells[k].cx ||
                            r.cells[k].cx != pm::gpi::TextWidthU(hps, &r.cells[k].glyph, 1);
            if (!endOfRun) continue;
            LONG x0 = r.cells[k + 1 - u.size()].x;
            pm::gpi::DrawTextU(hps, a.xLeft + x0, yBase, u.data(), int(u.size()), fore);
            u.clear();
        }
        pm::core::NoteDrawnText(p->hwnd, ToCp850(r.cells));
        if (lo < hi) {
            // The selected part of the row, inverted; a selected line break
            // shows as a cell of one average width.
            LONG x0 = -1, x1 = -1;
            for (auto& c : r.cells) {
                if (c.ch >= lo && c.ch < hi) {
                    if (x0 < 0) x0 = c.x;
                    x1 = c.x + c.cx;
                }
            }
            LONG xEnd = r.cells.empty() ? 0 : r.cells.back().x + r.cells.back().cx;
            if (r.end >= lo && r.end < hi && !r.last && r.next > r.end) {
                if (x0 < 0) x0 = xEnd;
                x1 = xEnd + p->avgWidth;
            }
            if (x0 >= 0) pm::gpi::InvertRect(hps, {a.xLeft + x0, yLow, a.xLeft + x1, yTop});
        }
        if (p->focus && p->caretOn && p->cursor >= r.start &&
            (p->cursor < r.end || (p->cursor == r.end && (r.next > r.end || r.last)))) {
            // A one-pixel bar between the character before and the one
            // after, in the gap between their ink.
            LONG xc = 0, cxAfter = 0;
            char32_t before = 0, after = 0;
            for (auto& c : r.cells) {
                if (c.ch == p->cursor) {
                    xc = c.x;
                    after = c.glyph;
                    cxAfter = c.cx;
                    break;
                }
                before = c.glyph;
            }
            if (p->cursor == r.end) {
                xc = r.cells.empty() ? 0 : r.cells.back().x + r.cells.back().cx;
                after = 0;
                before = r.cells.empty() ? 0 : r.cells.back().glyph;
            }
            if (p->overwrite && after && lo == hi) {
                // Overwrite mode: the character that the next key replaces
                // stands inverted, a block instead of the bar.
                pm::gpi::InvertRect(hps, {a.xLeft + xc, yLow + 1, a.xLeft + xc + cxAfter, yTop});
            } else {
                LONG xBar = a.xLeft + pm::gpi::CaretColumn(hps, before, after, xc);
                pm::gpi::FillRgb(hps, {xBar, yLow + 1, xBar + 1, yTop}, fore);
            }
        }
        if (r.last) break;
        s = r.next;
    }
    WinEndPaint(hps);
}

// Scroll bars reflect the lines (16-bit positions, scaled for long texts).
uint64_t Scale(const Mle* p) {
    uint64_t lines = p->text.Lines();
    return lines > 30000 ? (lines + 29999) / 30000 : 1;
}

// With word wrap the vertical bar counts characters, not lines: a text of
// a few long lines (a line of megabytes) still has a bar to drag into them.
uint64_t WrapScale(const Mle* p) {
    uint64_t chars = p->text.Chars();
    return chars > 30000 ? (chars + 29999) / 30000 : 1;
}

// The length in characters of the longest line in view; `pLine` (if given)
// receives that line.
uint64_t LongestInView(Mle* p, uint64_t* pLine = nullptr) {
    Text& t = p->text;
    uint64_t longest = 0, lineOf = p->topLine;
    uint64_t line = p->topLine;
    for (int i = 0; i < VisibleRows(p) && line < t.Lines(); ++i, ++line) {
        uint64_t len = t.CharOfByte(t.LineEndByte(line)) - t.CharOfLine(line);
        if (len > longest) longest = len, lineOf = line;
    }
    if (pLine) *pLine = lineOf;
    return longest;
}

// The longest line in view and one for the cursor behind its end.
uint64_t WidestInView(Mle* p) { return LongestInView(p) + 1; }

// The first visible column at which the end of the longest line in view
// (and the cursor behind it) stands at the right edge: estimated in average
// widths, then measured, since the letters may be wider than that.
uint64_t MostXCol(Mle* p) {
    Text& t = p->text;
    uint64_t lineOf;
    uint64_t longest = LongestInView(p, &lineOf);
    RECTL a = Area(p);
    LONG width = a.xRight - a.xLeft;
    uint64_t page = uint64_t(std::max<LONG>(1, width / p->avgWidth));
    uint64_t col = longest + 1 > page ? longest + 1 - page : 0;
    if (longest > col) {
        FontPS fps(p);
        Row r = LayOut(p, fps.hps, t.CharOfLine(lineOf) + col, 1 << 30, false, longest - col);
        LONG used = r.cells.empty() ? 0 : r.cells.back().x + r.cells.back().cx;
        size_t k = 0;
        while (k < r.cells.size() && used - r.cells[k].x > width - p->avgWidth) ++k;
        col += k;
    }
    return col;
}

// The horizontal bar counts columns: the widest line in view (or the
// cursor's column) and a page more; a line longer than the bar has
// positions is counted in steps of several columns, as the vertical bar
// counts lines.
struct HBar {
    uint64_t page, widest, most, sc;
};
HBar HorizontalBar(Mle* p) {
    RECTL a = Area(p);
    HBar b;
    b.page = uint64_t(std::max<LONG>(1, (a.xRight - a.xLeft) / p->avgWidth));
    b.widest = std::max(p->xCol + b.page, WidestInView(p));
    b.most = b.widest > b.page ? b.widest - b.page : 0;
    b.sc = b.widest > 30000 ? (b.widest + 29999) / 30000 : 1;
    return b;
}

void UpdateScrollBars(Mle* p) {
    if (p->hwndV && p->wrap) {
        // About as many characters as the rows in view hold.
        uint64_t sc = WrapScale(p);
        RECTL a = Area(p);
        uint64_t inView = uint64_t(VisibleRows(p)) * uint64_t(std::max<LONG>(1, (a.xRight - a.xLeft) / p->avgWidth));
        uint64_t last = p->text.Chars() / sc;
        WinSendMsg(p->hwndV, SBM_SETSCROLLBAR, MPFROMSHORT(USHORT(std::min(p->topChar / sc, last))),
                   MPFROM2SHORT(0, USHORT(last)));
        WinSendMsg(p->hwndV, SBM_SETTHUMBSIZE,
                   MPFROM2SHORT(USHORT(std::min<uint64_t>(inView / sc + 1, 30000)), USHORT(last + 1)), 0);
    } else if (p->hwndV) {
        uint64_t sc = Scale(p);
        uint64_t top = p->topLine;
        uint64_t last = (p->text.Lines() - 1) / sc;
        WinSendMsg(p->hwndV, SBM_SETSCROLLBAR, MPFROMSHORT(USHORT(top / sc)), MPFROM2SHORT(0, USHORT(last)));
        WinSendMsg(p->hwndV, SBM_SETTHUMBSIZE,
                   MPFROM2SHORT(USHORT(std::min<uint64_t>(uint64_t(VisibleRows(p)) / sc + 1, 30000)), USHORT(last + 1)),
                   0);
    }
    if (p->hwndH) {
        HBar b = HorizontalBar(p);
        uint64_t last = b.most / b.sc;
        uint64_t pos = p->xCol >= b.most ? last : p->xCol / b.sc;
        WinSendMsg(p->hwndH, SBM_SETSCROLLBAR, MPFROMSHORT(USHORT(pos)), MPFROM2SHORT(0, USHORT(last)));
        WinSendMsg(p->hwndH, SBM_SETTHUMBSIZE,
                   MPFROM2SHORT(USHORT(std::max<uint64_t>(1, std::min<uint64_t>(b.page / b.sc, 30000))),
                                USHORT(b.widest / b.sc)),
                   0);
    }
}

void PlaceScrollBars(Mle* p) {
    RECTL r;
    WinQueryWindowRect(p->hwnd, &r);
    ULONG st = Style(p);
    LONG b = (st & MLS_BORDER) ? 1 : 0;
    LONG cxV = WinQuerySysValue(HWND_DESKTOP, SV_CXVSCROLL);
    LONG cyH = WinQuerySysValue(HWND_DESKTOP, SV_CYHSCROLL);
    bool h = p->hwndH && !p->wrap;
    if (p->hwndV)
        WinSetWindowPos(p->hwndV, HWND_TOP, r.xRight - b - cxV, r.yBottom + b + (h ? cyH : 0), cxV,
                        std::max<LONG>(0, r.yTop - r.yBottom - 2 * b - (h ? cyH : 0)), SWP_MOVE | SWP_SIZE | SWP_SHOW);
    if (p->hwndH)
        WinSetWindowPos(p->hwndH, HWND_TOP, r.xLeft + b, r.yBottom + b,
                        std::max<LONG>(0, r.xRight - r.xLeft - 2 * b - (p->hwndV ? cxV : 0)), cyH,
                        SWP_MOVE | SWP_SIZE | (h ? SWP_SHOW : SWP_HIDE));
}

// ===================================================================
// Changes and notifications
// ===================================================================

void Notify(Mle* p, USHORT code) {
    HWND owner = WinQueryWindow(p->hwnd, QW_OWNER);
    if (owner)
        WinSendMsg(owner, WM_CONTROL, MPFROM2SHORT(WinQueryWindowUShort(p->hwnd, QWS_ID), code), MPFROMHWND(p->hwnd));
}

void TextChanged(Mle* p) {
    ++p->edits;
    if (!p->rowsKept) ForgetRows(p);
    p->rowsKept = false;
    p->changed = true;
    p->xWant = -1;
    Notify(p, MLN_CHANGE);
}

void SetSel(Mle* p, uint64_t anchor, uint64_t cursor) {
    uint64_t n = p->text.Chars();
    p->anchor = std::min(anchor, n);
    p->cursor = std::min(cursor, n);
    p->caretOn = true;
    ShowCursor(p);
    Redraw(p);
}

// Replaces the selection by bytes in the text's encoding; records undo.
// `fWidened`: the selection was empty and has been widened to the one
// character that a key removes (Backspace, Delete, overwriting), so undo
// gives back the cursor without a selection.
bool ReplaceSel(Mle* p, std::string_view bytes, pm::mle::UndoLog::Kind kind, bool fWidened = false) {
    Text& t = p->text;
    uint64_t lo = SelMin(p), hi = SelMax(p);
    uint64_t b0 = t.ByteOfChar(lo), b1 = t.ByteOfChar(hi);
    if (p->textLimit >= 0) {
        uint64_t newChars = t.Chars() - (hi - lo) + uint64_t(Text().Chars());
        Text probe;
        probe.Append(bytes);
        newChars += probe.Chars();
        if (!bytes.empty() && newChars > uint64_t(p->textLimit)) {
            WinAlarm(HWND_DESKTOP, WA_ERROR);
            Notify(p, MLN_OVERFLOW);
            return false;
        }
    }
    if (b1 == b0 && bytes.empty()) return false;
    bool fUndo = !(Style(p) & MLS_DISABLEUNDO);
    uint64_t oldAnchor = fWidened ? p->cursor : p->anchor, oldCursor = p->cursor;
    if (b1 - b0 >= pm::mle::kRunBytes) {
        // A large removal moves its chunks into the undo log (or frees them)
        // instead of copying its bytes.
        pm::mle::Run removed, ins;
        if (!bytes.empty()) {
            Text probe;
            if (!probe.Append(bytes) || !probe.Splice(0, probe.Bytes(), &ins, nullptr)) {
                Notify(p, MLN_MEMERROR);
                return false;
            }
        }
        if (!t.Splice(b0, b1 - b0, fUndo ? &removed : nullptr, &ins)) {
            Notify(p, MLN_MEMERROR);
            return false;
        }
        if (fUndo) p->undo.RecordRun(kind, b0, std::move(removed), bytes, oldAnchor, oldCursor);
    } else {
        std::string removed = t.Substr(b0, b1 - b0);
        if (!bytes.empty() && !t.Insert(b1, bytes)) {
            Notify(p, MLN_MEMERROR);
            return false;
        }
        t.Erase(b0, b1 - b0);
        if (fUndo) p->undo.Record(kind, b0, std::move(removed), bytes, oldAnchor, oldCursor);
    }
    uint64_t c = t.CharOfByte(b0 + bytes.size());
    p->anchor = p->cursor = c;
    RowsEdited(p, lo);
    TextChanged(p);
    ShowCursor(p);
    Redraw(p);
    return true;
}

// Application text (code page 850) in the text's encoding.
std::string FromApp(Mle* p, const char* psz, size_t n) { return pm::mle::FromCp850(p->text, std::string_view(psz, n)); }

// The text of a range as code page 850 for the application.
std::string ToApp(Mle* p, uint64_t lo, uint64_t hi) {
    std::string bytes = p->text.Substr(p->text.ByteOfChar(lo), p->text.ByteOfChar(hi) - p->text.ByteOfChar(lo));
    if (!p->text.IsUtf8()) return bytes;
    std::string cp;
    pm::cp850::FromUtf8(bytes, &cp);
    return cp;
}

// ===================================================================
// Clipboard
// ===================================================================

// The UTF-8 length of a code page 850 byte's character.
size_t Utf8Size(uint8_t b) {
    char32_t cp = pm::cp850::ToUnicode(b);
    return cp < 0x80 ? 1 : cp < 0x800 ? 2 : 3;
}

// An edit of many megabytes (a paste, a copy, a cut, an undo) takes long
// enough to be felt: the wait pointer shows while it runs, then the pointer
// as it was.
constexpr uint64_t kWaitBytes = uint64_t(16) << 20;
struct WaitPointer {
    HPOINTER before = NULLHANDLE;
    explicit WaitPointer(uint64_t bytes) {
        if (bytes < kWaitBytes) return;
        before = WinQueryPointer(HWND_DESKTOP);
        WinSetPointer(HWND_DESKTOP, WinQuerySysPointer(HWND_DESKTOP, SPTR_WAIT, FALSE));
    }
    ~WaitPointer() {
        if (before) WinSetPointer(HWND_DESKTOP, before);
    }
    WaitPointer(const WaitPointer&) = delete;
    WaitPointer& operator=(const WaitPointer&) = delete;
};

bool Copy(Mle* p) {
    if (!HasSel(p)) return false;
    Text& t = p->text;
    uint64_t b0 = t.ByteOfChar(SelMin(p)), b1 = t.ByteOfChar(SelMax(p));
    WaitPointer wait(b1 - b0);
    // A UTF-8 text goes as UTF-8 (nothing lost), any other as code page
    // 850. The clipboard takes the UTF-8 over; a code page 850 text is
    // converted piece by piece into a string of its exact size, so that
    // the text is held only once more, whatever its size.
    if (t.IsUtf8()) return pm::core::SetClipboardText(t.Substr(b0, b1 - b0), false);
    constexpr uint64_t kPiece = 1 << 20;
    size_t size = 0;
    for (uint64_t at = b0; at < b1; at += kPiece)
        for (char c : t.Substr(at, std::min(kPiece, b1 - at))) size += Utf8Size(static_cast<uint8_t>(c));
    std::string utf8;
    utf8.reserve(size);
    for (uint64_t at = b0; at < b1; at += kPiece)
        for (char c : t.Substr(at, std::min(kPiece, b1 - at)))
            pm::cp850::AppendUtf8(&utf8, pm::cp850::ToUnicode(static_cast<uint8_t>(c)));
    return pm::core::SetClipboardText(std::move(utf8), true);
}

bool Clear(Mle* p) {
    if (p->readOnly) return false;
    if (!HasSel(p)) {
        if (p->cursor >= p->text.Chars()) return false;
        p->anchor = p->cursor + 1;  // the character after the cursor, as Delete
        return ReplaceSel(p, std::string(), pm::mle::UndoLog::kDeleting, true);
    }
    return ReplaceSel(p, std::string(), pm::mle::UndoLog::kOther);
}

bool Cut(Mle* p) {
    WaitPointer wait(p->text.ByteOfChar(SelMax(p)) - p->text.ByteOfChar(SelMin(p)));
    if (p->readOnly || !Copy(p)) return false;
    return ReplaceSel(p, std::string(), pm::mle::UndoLog::kOther);
}

// Line breaks of another program's text (LF, CR LF, CR) take the form of
// the text's first line end, as typed ones do, so that a paste does not
// give the file mixed line ends. False, and nothing made, when the pasted
// text already has that form or the text has no line end yet (then the
// pasted breaks stay as they came).
bool BreaksInTextForm(Mle* p, std::string_view in, std::string* out) {
    std::string e = p->text.FirstLineEnd();
    if (e.empty()) return false;
    // Whether any break has another form, looked for with memchr (a pasted
    // text may be a gigabyte): an LF text has no CR, a CR text no LF, and
    // in a CR LF text every LF follows a CR and there are as many CRs.
    const char* d = in.data();
    size_t n = in.size();
    bool fOther;
    if (e == "\n") {
        fOther = std::memchr(d, '\r', n) != nullptr;
    } else if (e == "\r") {
        fOther = std::memchr(d, '\n', n) != nullptr;
    } else {
        fOther = false;
        size_t cLf = 0;
        for (const char* q = d; !fOther && (q = static_cast<const char*>(std::memchr(q, '\n', size_t(d + n - q))));
             ++q, ++cLf)
            fOther = q == d || q[-1] != '\r';
        size_t cCr = 0;
        for (const char* q = d; !fOther && (q = static_cast<const char*>(std::memchr(q, '\r', size_t(d + n - q)))); ++q)
            fOther = ++cCr > cLf;
    }
    if (!fOther) return false;
    out->clear();
    out->reserve(in.size() + in.size() / 16);
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '\r' || in[i] == '\n') {
            if (in[i] == '\r' && i + 1 < in.size() && in[i + 1] == '\n') ++i;
            out->append(e);
        } else {
            out->push_back(in[i]);
        }
    }
    return true;
}

// Puts a UTF-8 text in place of the selection, in the text's encoding.
// A UTF-8 text takes it as it stands, without a copy on the way (unless
// its line breaks take another form).
bool PasteUtf8(Mle* p, std::string_view utf8) {
    if (p->readOnly || utf8.empty()) return false;
    WaitPointer wait(utf8.size());
    if (p->text.IsUtf8()) {
        std::string conv;
        p->undo.Seal();
        return ReplaceSel(p, BreaksInTextForm(p, utf8, &conv) ? std::string_view(conv) : utf8,
                          pm::mle::UndoLog::kOther);
    }
    std::string bytes;
    {
        // Characters without a code page 850 byte are refused; the rest goes in.
        std::string cp;
        if (!pm::cp850::FromUtf8(utf8, &cp)) {
            WinAlarm(HWND_DESKTOP, WA_WARNING);
            std::string kept;
            for (size_t i = 0; i < utf8.size();) {
                char32_t cp32;
                int l = pm::cp850::DecodeUtf8(utf8, i, &cp32);
                if (l <= 0) {
                    ++i;
                    continue;
                }
                int b = pm::cp850::FromUnicode(cp32);
                if (b >= 0) kept += char(b);
                i += size_t(l);
            }
            cp = kept;
        }
        if (!BreaksInTextForm(p, cp, &bytes)) bytes = std::move(cp);
    }
    p->undo.Seal();
    return ReplaceSel(p, bytes, pm::mle::UndoLog::kOther);
}

// The clipboard's text stays where the clipboard holds it until it is in
// the text: a big paste costs one extra copy, not three.
bool Paste(Mle* p) {
    if (p->readOnly || !WinOpenClipbrd(0)) return false;
    bool f = false;
    if (uintptr_t u = WinQueryClipbrdData(0, CF_UTF8TEXT)) {
        f = PasteUtf8(p, reinterpret_cast<const char*>(u));
    } else if (uintptr_t c = WinQueryClipbrdData(0, CF_TEXT)) {
        f = PasteUtf8(p, pm::cp850::ToUtf8(reinterpret_cast<const char*>(c)));
    }
    WinCloseClipbrd(0);
    return f;
}

// ===================================================================
// The host's selection (PRIMARY)
// ===================================================================

// The selection as UTF-8, for the host's selection of the moment. Made
// only when the host's selection is read (a paste in another program, a
// middle click): a select-all of a hundred megabytes costs nothing before.
std::string SelectionUtf8(Mle* p) {
    if (!HasSel(p)) return {};
    Text& t = p->text;
    uint64_t b0 = t.ByteOfChar(SelMin(p)), b1 = t.ByteOfChar(SelMax(p));
    std::string bytes = t.Substr(b0, b1 - b0);
    // A UTF-8 text's bytes go out as they are, without a second copy.
    if (t.IsUtf8()) return bytes;
    return pm::cp850::ToUtf8(bytes);
}

// After input that may have changed the selection: a new selection made by
// the user owns the host's selection. The host gets a way to the text, not
// the text: what it reads later is the selection as it is then.
void NoteUserSelection(Mle* p) {
    if (!HasSel(p) || (p->anchor == p->primaryAnchor && p->cursor == p->primaryCursor)) return;
    p->primaryAnchor = p->anchor;
    p->primaryCursor = p->cursor;
    p->ownsPrimary = true;
    HWND hwnd = p->hwnd;
    pm::core::OwnPrimary(hwnd, [hwnd]() {
        Mle* q = Data(hwnd);
        return q ? SelectionUtf8(q) : std::string();
    });
}

// After any message: a selection that owned the host's selection and is
// gone now (collapsed, typed over, set away by message) gives it up, so
// that no other program pastes a text that is no longer selected.
void NoteSelectionGone(HWND hwnd) {
    Mle* p = Data(hwnd);
    if (!p || !p->ownsPrimary || HasSel(p)) return;
    p->ownsPrimary = false;
    p->primaryAnchor = p->primaryCursor = UINT64_MAX;
    pm::core::DisownPrimary(hwnd);
}

// ===================================================================
// Keyboard
// ===================================================================

bool IsWordChar(char32_t c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
           (c >= 0xC0 && c != 0xD7 && c != 0xF7 && c < 0x2000);
}

char32_t CharAt(Mle* p, uint64_t pos) {
    uint64_t b = p->text.ByteOfChar(pos);
    std::string s = p->text.Substr(b, 4);
    if (s.empty()) return 0;
    int l = pm::mle::CharLen(reinterpret_cast<const uint8_t*>(s.data()), s.size());
    return pm::mle::CharValue(reinterpret_cast<const uint8_t*>(s.data()), l);
}

uint64_t WordLeft(Mle* p, uint64_t i) {
    int guard = 0;
    while (i > 0 && !IsWordChar(CharAt(p, i - 1)) && ++guard < 100000) --i;
    while (i > 0 && IsWordChar(CharAt(p, i - 1)) && ++guard < 100000) --i;
    return i;
}

uint64_t WordRight(Mle* p, uint64_t i) {
    uint64_t n = p->text.Chars();
    int guard = 0;
    while (i < n && IsWordChar(CharAt(p, i)) && ++guard < 100000) ++i;
    while (i < n && !IsWordChar(CharAt(p, i)) && ++guard < 100000) ++i;
    return i;
}

void MoveTo(Mle* p, uint64_t pos, bool extend) {
    p->undo.Seal();
    SetSel(p, extend ? p->anchor : pos, pos);
}

uint64_t LineStartOf(Mle* p, uint64_t pos) { return p->text.CharOfLine(p->text.LineOfChar(pos)); }
uint64_t LineEndOf(Mle* p, uint64_t pos) { return p->text.CharOfByte(p->text.LineEndByte(p->text.LineOfChar(pos))); }

// The pixel column of a position within its row, and the position at a
// pixel column of another row.
LONG XOf(Mle* p, uint64_t pos) {
    FontPS fps(p);
    RECTL a = Area(p);
    uint64_t rs =
        p->wrap ? RowStartOf(p, fps.hps, pos, a.xRight - a.xLeft) : p->text.CharOfLine(p->text.LineOfChar(pos));
    if (pos - rs > 4000) return LONG(pos - rs) * p->avgWidth;
    Row r = LayOut(p, fps.hps, rs, 1 << 30, false, pos - rs + 1);
    for (auto& c : r.cells)
        if (c.ch == pos) return c.x;
    return r.cells.empty() ? 0 : r.cells.back().x + r.cells.back().cx;
}

uint64_t PosAtX(Mle* p, HPS hps, uint64_t rowStart, LONG x, LONG width) {
    // Without wrap only the characters up to x matter.
    if (!p->wrap) width = std::min<LONG>(width, std::max<LONG>(x, 0) + 64);
    Row r = LayOut(p, hps, rowStart, width, p->wrap);
    for (auto& c : r.cells)
        if (x < c.x + c.cx / 2) return c.ch;
    return r.end;
}

// Up and Down: the same pixel column a row higher or lower.
void MoveRows(Mle* p, int dRows, bool extend) {
    FontPS fps(p);
    RECTL a = Area(p);
    LONG width = a.xRight - a.xLeft;
    if (p->xWant < 0) p->xWant = XOf(p, p->cursor);
    LONG want = p->xWant;
    Text& t = p->text;
    uint64_t target;
    if (!p->wrap) {
        uint64_t line = t.LineOfChar(p->cursor);
        int64_t nl = int64_t(line) + dRows;
        if (nl < 0) nl = 0;
        if (uint64_t(nl) >= t.Lines()) nl = int64_t(t.Lines() - 1);
        uint64_t ls = t.CharOfLine(uint64_t(nl));
        if (uint64_t(nl) == line && dRows != 0) {
            target = dRows < 0 ? ls : LineEndOf(p, p->cursor);  // no line further: to its start or end
        } else if (want / p->avgWidth > 4000) {
            // Far out on a long line: by columns, as XOf measured it.
            target = std::min(ls + uint64_t(want / p->avgWidth), LineEndOf(p, ls));
        } else {
            target = PosAtX(p, fps.hps, ls, want, 1 << 30);
        }
    } else {
        uint64_t rs = RowStartOf(p, fps.hps, p->cursor, width);
        for (int i = 0; i < std::abs(dRows); ++i) {
            if (dRows > 0) {
                Row r = LayOut(p, fps.hps, rs, width, true);
                if (r.last) break;
                rs = r.next;
            } else {
                if (rs == 0) break;
                rs = RowStartOf(p, fps.hps, rs - 1, width);
            }
        }
        target = PosAtX(p, fps.hps, rs, want, width);
    }
    p->undo.Seal();
    SetSel(p, extend ? p->anchor : target, target);
    p->xWant = want;
}

void ScrollLines(Mle* p, int64_t d);

// PageUp and PageDown: the view scrolls a page (all rows but one) and the
// cursor moves as many rows, so that it keeps its place in the window; at
// the text's ends, where the view cannot go on, the cursor still moves.
void MovePage(Mle* p, int dir, bool extend) {
    int rows = VisibleRows(p);
    int n = std::max(1, rows - 1);
    if (dir < 0) {
        ScrollLines(p, -n);
    } else if (!p->wrap) {
        // Down no further than to the text's last line at the bottom.
        uint64_t lines = p->text.Lines();
        uint64_t most = lines > uint64_t(rows) ? lines - uint64_t(rows) : 0;
        if (p->topLine < most) p->topLine = std::min(p->topLine + uint64_t(n), most);
    } else {
        uint64_t oldTop = p->topChar;
        ScrollLines(p, n);
        FontPS fps(p);
        RECTL a = Area(p);
        LONG width = a.xRight - a.xLeft;
        int k = 0;  // the row of the window that holds the text's last row
        for (uint64_t s = p->topChar; k < rows - 1; ++k) {
            Row r = LayOut(p, fps.hps, s, width, true);
            if (r.last) break;
            s = r.next;
        }
        for (; k < rows - 1 && p->topChar > oldTop; ++k) p->topChar = RowStartOf(p, fps.hps, p->topChar - 1, width);
    }
    MoveRows(p, dir * n, extend);
}

// Home and End: the start and end of the row the cursor is on. Without
// word wrap a row is the whole line. A wrapped row that goes on in the next
// row ends before its last character (the blank it breaks at), since the
// position after it is where the next row starts and the cursor shows there.
uint64_t RowHomeOf(Mle* p, uint64_t pos) {
    if (!p->wrap) return LineStartOf(p, pos);
    FontPS fps(p);
    RECTL a = Area(p);
    return RowStartOf(p, fps.hps, pos, a.xRight - a.xLeft);
}

uint64_t RowEndOf(Mle* p, uint64_t pos) {
    if (!p->wrap) return LineEndOf(p, pos);
    FontPS fps(p);
    RECTL a = Area(p);
    LONG width = a.xRight - a.xLeft;
    uint64_t rs = RowStartOf(p, fps.hps, pos, width);
    Row r = LayOut(p, fps.hps, rs, width, true);
    if (!r.last && r.next == r.end && r.end > rs) return r.end - 1;
    return r.end;
}

std::string LineBreak(Mle* p) {
    std::string e = p->text.FirstLineEnd();
    return e.empty() ? "\n" : e;
}

void Backspace(Mle* p) {
    if (p->readOnly) return;
    if (HasSel(p)) {
        ReplaceSel(p, std::string(), pm::mle::UndoLog::kOther);
        return;
    }
    if (p->cursor == 0) return;
    p->anchor = p->cursor - 1;
    ReplaceSel(p, std::string(), pm::mle::UndoLog::kDeleting, true);
}

void TypeBytes(Mle* p, const std::string& bytes) {
    if (p->readOnly) {
        WinAlarm(HWND_DESKTOP, WA_WARNING);
        return;
    }
    // Typing joins one run, also where it overwrites the character after
    // the cursor; a key that replaces a selection starts a new run, which
    // the keys after it join, so that one undo gives the selection back.
    bool fOver = false;
    if (HasSel(p)) {
        p->undo.Seal();
    } else if (p->overwrite && p->cursor < LineEndOf(p, p->cursor)) {
        p->anchor = p->cursor + 1;
        fOver = true;
    }
    ReplaceSel(p, bytes, pm::mle::UndoLog::kTyping, fOver);
}

bool VirtualKey(Mle* p, USHORT vk, USHORT fs) {
    bool shift = fs & KC_SHIFT, ctrl = fs & KC_CTRL;
    Text& t = p->text;
    switch (vk) {
        case VK_LEFT:
            if (!shift && HasSel(p))
                MoveTo(p, SelMin(p), false);
            else
                MoveTo(p, ctrl ? WordLeft(p, p->cursor) : (p->cursor ? p->cursor - 1 : 0), shift);
            return true;
        case VK_RIGHT:
            if (!shift && HasSel(p))
                MoveTo(p, SelMax(p), false);
            else
                MoveTo(p, ctrl ? WordRight(p, p->cursor) : std::min(p->cursor + 1, t.Chars()), shift);
            return true;
        case VK_UP: MoveRows(p, -1, shift); return true;
        case VK_DOWN: MoveRows(p, 1, shift); return true;
        case VK_PAGEUP: MovePage(p, -1, shift); return true;
        case VK_PAGEDOWN: MovePage(p, 1, shift); return true;
        case VK_HOME: MoveTo(p, ctrl ? 0 : RowHomeOf(p, p->cursor), shift); return true;
        case VK_END: MoveTo(p, ctrl ? t.Chars() : RowEndOf(p, p->cursor), shift); return true;
        case VK_BACKSPACE:
            if (fs & KC_ALT) return false;  // Alt+Backspace is the application's (undo)
            Backspace(p);
            return true;
        case VK_DELETE:
            if (shift)
                Cut(p);
            else
                Clear(p);
            return true;
        case VK_INSERT:
            if (shift)
                Paste(p);
            else if (ctrl)
                Copy(p);
            else {
                p->overwrite = !p->overwrite;
                Redraw(p);  // the caret's shape shows the mode
            }
            return true;
        case VK_NEWLINE:
        case VK_ENTER:
            if (ctrl || (fs & KC_ALT)) return false;
            p->undo.Seal();
            TypeBytes(p, LineBreak(p));
            p->undo.Seal();
            return true;
        case VK_TAB:
            if ((Style(p) & MLS_IGNORETAB) || ctrl || (fs & KC_ALT)) return false;
            TypeBytes(p, "\t");
            return true;
        default: return false;
    }
}

bool Undo(Mle* p);

bool CtrlChord(Mle* p, USHORT ch) {
    switch (pm::controls::ClassifyCtrlChord(ch)) {
        case pm::controls::EditChord::Cut: Cut(p); return true;
        case pm::controls::EditChord::Copy: Copy(p); return true;
        case pm::controls::EditChord::Paste: Paste(p); return true;
        case pm::controls::EditChord::Undo: Undo(p); return true;
        case pm::controls::EditChord::SelectAll:
            p->undo.Seal();
            SetSel(p, 0, p->text.Chars());
            return true;
        default: return false;
    }
}

MRESULT OnChar(Mle* p, HWND hwnd, MPARAM mp1, MPARAM mp2) {
    USHORT fs = SHORT1FROMMP(mp1);
    USHORT ch = SHORT1FROMMP(mp2), vk = SHORT2FROMMP(mp2);
    if (fs & KC_KEYUP) return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
    if ((fs & KC_CTRL) && !(fs & KC_ALT) && (fs & KC_CHAR) && CtrlChord(p, ch)) return MRFROMLONG(TRUE);
    if ((fs & KC_VIRTUALKEY) && VirtualKey(p, vk, fs)) return MRFROMLONG(TRUE);
    bool plainChar = (fs & KC_CHAR) && !(fs & (KC_CTRL | KC_ALT)) && !((fs & KC_VIRTUALKEY) && vk != VK_SPACE);
    if (plainChar && ch == 0) {
        // A character outside code page 850: a UTF-8 text takes it.
        ULONG u = WinQueryCharUnicode();
        if (u == 0) return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
        if (!p->text.IsUtf8()) {
            WinAlarm(HWND_DESKTOP, WA_WARNING);
            return MRFROMLONG(TRUE);
        }
        std::string s;
        pm::cp850::AppendUtf8(&s, char32_t(u));
        TypeBytes(p, s);
        return MRFROMLONG(TRUE);
    }
    if (plainChar && ch >= 0x20 && ch <= 0xff && ch != 0x7f) {
        char c = char(ch);
        TypeBytes(p, FromApp(p, &c, 1));
        return MRFROMLONG(TRUE);
    }
    return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
}

bool Undo(Mle* p) {
    if (p->readOnly || !p->undo.CanUndo()) return false;
    WaitPointer wait(p->undo.LastWork(p->text));
    uint64_t a, c;
    bool partly = false;
    if (!p->undo.Undo(p->text, &a, &c, &partly)) {
        Notify(p, MLN_MEMERROR);
        if (partly) {
            // Part of a change-all was taken back: the text changed.
            uint64_t n = p->text.Chars();
            p->anchor = std::min(p->anchor, n);
            p->cursor = std::min(p->cursor, n);
            TextChanged(p);
            ShowCursor(p);
            Redraw(p);
        }
        return false;
    }
    p->anchor = a;
    p->cursor = c;
    TextChanged(p);
    ShowCursor(p);
    Redraw(p);
    return true;
}

// ===================================================================
// Mouse
// ===================================================================

uint64_t PosAtPoint(Mle* p, LONG x, LONG y) {
    FontPS fps(p);
    RECTL a = Area(p);
    LONG width = a.xRight - a.xLeft;
    LONG row = y >= a.yTop ? 0 : (a.yTop - y) / p->lineHeight;
    uint64_t s = TopStart(p);
    for (LONG i = 0; i < row; ++i) {
        Row r = LayOut(p, fps.hps, s, width, p->wrap);
        if (r.last) break;
        s = r.next;
    }
    return PosAtX(p, fps.hps, s, x - a.xLeft, p->wrap ? width : 1 << 30);
}

MRESULT OnButton1Down(Mle* p, MPARAM mp1, MPARAM mp2) {
    if (WinQueryFocus(HWND_DESKTOP) != p->hwnd) WinSetFocus(HWND_DESKTOP, p->hwnd);
    uint64_t pos = PosAtPoint(p, SHORT(SHORT1FROMMP(mp1)), SHORT(SHORT2FROMMP(mp1)));
    MoveTo(p, pos, (SHORT2FROMMP(mp2) & KC_SHIFT) != 0);
    p->tracking = true;
    WinSetCapture(HWND_DESKTOP, p->hwnd);
    return MRFROMLONG(TRUE);
}

// A middle click pastes the host's selection at the pointer.
MRESULT OnButton3Down(Mle* p, MPARAM mp1) {
    if (WinQueryFocus(HWND_DESKTOP) != p->hwnd) WinSetFocus(HWND_DESKTOP, p->hwnd);
    if (p->readOnly) return MRFROMLONG(TRUE);
    std::string utf8;
    if (!pm::core::QueryPrimary(&utf8)) return MRFROMLONG(TRUE);
    uint64_t pos = PosAtPoint(p, SHORT(SHORT1FROMMP(mp1)), SHORT(SHORT2FROMMP(mp1)));
    MoveTo(p, pos, false);
    PasteUtf8(p, utf8);
    // The pasted text is not a selection of the user's.
    p->primaryAnchor = p->anchor;
    p->primaryCursor = p->cursor;
    return MRFROMLONG(TRUE);
}

void StopDragScrolling(Mle* p) {
    if (p->dragScrolling) WinStopTimer(0, p->hwnd, kDragScrollTimer);
    p->dragScrolling = false;
}

MRESULT OnButton1Up(Mle* p) {
    if (p->tracking) {
        p->tracking = false;
        if (WinQueryCapture(HWND_DESKTOP) == p->hwnd) WinSetCapture(HWND_DESKTOP, NULLHANDLE);
    }
    StopDragScrolling(p);
    return MRFROMLONG(TRUE);
}

// The selection of a drag reaches the character at the pointer; held
// outside the text area, a step also scrolls towards the pointer: below and
// to the right the cursor's own scrolling into view does it, above and to
// the left a row or a quarter of the width more.
void DragTo(Mle* p, bool fStep) {
    RECTL a = Area(p);
    if (fStep && p->yDrag >= a.yTop) ScrollLines(p, -1);
    if (fStep && !p->wrap && p->xDrag < a.xLeft && p->xCol > 0) {
        uint64_t quarter = uint64_t(std::max<LONG>(1, (a.xRight - a.xLeft) / p->avgWidth / 4));
        p->xCol -= std::min(p->xCol, quarter);
    }
    uint64_t pos = PosAtPoint(p, p->xDrag, p->yDrag);
    SetSel(p, p->anchor, pos);
    bool fOutside = p->yDrag >= a.yTop || p->yDrag < a.yBottom || p->xDrag < a.xLeft || p->xDrag >= a.xRight;
    if (fOutside && !p->dragScrolling) {
        p->dragScrolling = true;
        WinStartTimer(0, p->hwnd, kDragScrollTimer, 50);
    } else if (!fOutside) {
        StopDragScrolling(p);
    }
}

MRESULT OnMouseMove(Mle* p, MPARAM mp1) {
    WinSetPointer(HWND_DESKTOP, WinQuerySysPointer(HWND_DESKTOP, SPTR_TEXT, FALSE));
    if (p->tracking) {
        p->xDrag = SHORT(SHORT1FROMMP(mp1));
        p->yDrag = SHORT(SHORT2FROMMP(mp1));
        DragTo(p, false);
    }
    return MRFROMLONG(TRUE);
}

MRESULT OnDblClk(Mle* p, MPARAM mp1) {
    uint64_t pos = PosAtPoint(p, SHORT(SHORT1FROMMP(mp1)), SHORT(SHORT2FROMMP(mp1)));
    uint64_t lo = pos, hi = pos;
    int guard = 0;
    while (lo > 0 && IsWordChar(CharAt(p, lo - 1)) && ++guard < 100000) --lo;
    while (hi < p->text.Chars() && IsWordChar(CharAt(p, hi)) && ++guard < 200000) ++hi;
    p->undo.Seal();
    SetSel(p, lo, hi);
    return MRFROMLONG(TRUE);
}

void ScrollLines(Mle* p, int64_t d) {
    FontPS fps(p);
    RECTL a = Area(p);
    LONG width = a.xRight - a.xLeft;
    if (!p->wrap) {
        int64_t nl = int64_t(p->topLine) + d;
        nl = std::clamp<int64_t>(nl, 0, int64_t(p->text.Lines() - 1));
        p->topLine = uint64_t(nl);
    } else {
        for (int64_t i = 0; i < std::abs(d); ++i) {
            if (d > 0) {
                Row r = LayOut(p, fps.hps, p->topChar, width, true);
                if (r.last) break;
                p->topChar = r.next;
            } else {
                if (p->topChar == 0) break;
                p->topChar = RowStartOf(p, fps.hps, p->topChar - 1, width);
            }
        }
    }
    Redraw(p);
}

MRESULT OnVScroll(Mle* p, MPARAM mp2) {
    USHORT cmd = SHORT2FROMMP(mp2);
    int rows = VisibleRows(p);
    switch (cmd) {
        case SB_LINEUP: ScrollLines(p, -1); break;
        case SB_LINEDOWN: ScrollLines(p, 1); break;
        case SB_PAGEUP: ScrollLines(p, -std::max(1, rows - 1)); break;
        case SB_PAGEDOWN: ScrollLines(p, std::max(1, rows - 1)); break;
        case SB_SLIDERTRACK:
        case SB_SLIDERPOSITION: {
            uint64_t pos = SHORT1FROMMP(mp2);
            if (p->wrap) {
                // The row that holds the character there; the bar's end is
                // the text's end.
                uint64_t chars = p->text.Chars();
                uint64_t sc = WrapScale(p);
                uint64_t ch = pos >= chars / sc ? chars : pos * sc;
                FontPS fps(p);
                RECTL a = Area(p);
                p->topChar = RowStartOf(p, fps.hps, ch, a.xRight - a.xLeft);
            } else {
                p->topLine = std::min<uint64_t>(pos * Scale(p), p->text.Lines() - 1);
            }
            Redraw(p);
            break;
        }
        default: break;
    }
    return 0;
}

MRESULT OnHScroll(Mle* p, MPARAM mp2) {
    USHORT cmd = SHORT2FROMMP(mp2);
    RECTL a = Area(p);
    uint64_t page = uint64_t(std::max<LONG>(1, (a.xRight - a.xLeft) / p->avgWidth));
    uint64_t old = p->xCol;
    switch (cmd) {
        case SB_LINELEFT: p->xCol = p->xCol ? p->xCol - 1 : 0; break;
        case SB_LINERIGHT: ++p->xCol; break;
        case SB_PAGELEFT: p->xCol = p->xCol > page ? p->xCol - page : 0; break;
        case SB_PAGERIGHT: p->xCol += page; break;
        case SB_SLIDERTRACK:
        case SB_SLIDERPOSITION: {
            HBar b = HorizontalBar(p);
            uint64_t pos = SHORT1FROMMP(mp2);
            p->xCol = pos >= b.most / b.sc ? b.most : pos * b.sc;
            break;
        }
        default: return 0;
    }
    // To the right no further than the widest line in view needs (or where
    // the view already was, as the cursor put it).
    if (p->xCol > old) p->xCol = std::min(p->xCol, std::max(old, MostXCol(p)));
    Redraw(p);
    return 0;
}

// ===================================================================
// Messages
// ===================================================================

MRESULT OnImport(Mle* p, PIPT pipt, ULONG cb) {
    if (!p->ieBuf || !pipt) return 0;
    cb = std::min(cb, p->ieSize);
    Text& t = p->text;
    // Continue exactly where the last import ended, even inside a character
    // that the next block completes; otherwise at the position (-1: the
    // cursor).
    uint64_t b;
    if (*pipt == p->lastImportIpt)
        b = std::min(p->lastImportByte, t.Bytes());
    else if (*pipt < 0)
        b = t.ByteOfChar(p->cursor);
    else
        b = t.ByteOfChar(uint64_t(*pipt));
    uint64_t before = t.Bytes();
    // Memory running out inside the text's tree ends the import with what
    // it took (at the end: what fitted; elsewhere: nothing of the block);
    // the caller sees the shortfall and says so.
    bool ok;
    try {
        std::string_view block(p->ieBuf, cb);
        ok = b >= t.Bytes() ? t.Append(block) : t.Insert(b, block);
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    uint64_t added = t.Bytes() - before;
    p->lastImportByte = b + added;
    // A load appends: its end is the text's end, counted already.
    uint64_t ch = p->lastImportByte == t.Bytes() ? t.Chars() : t.CharOfByte(p->lastImportByte);
    *pipt = IPT(std::min<uint64_t>(ch, 0x7fffffff));
    p->lastImportIpt = *pipt;
    if (added) TextChanged(p);
    Redraw(p);
    if (!ok) {
        Notify(p, MLN_MEMERROR);
        return 0;
    }
    return MRFROMLONG(LONG(added));
}

MRESULT OnExport(Mle* p, PIPT pipt, PULONG pcb) {
    if (!p->ieBuf || !pipt || !pcb || *pipt < 0) return 0;
    Text& t = p->text;
    uint64_t b = t.ByteOfChar(uint64_t(*pipt));
    ULONG want = std::min(*pcb, p->ieSize);
    size_t n = t.Read(b, p->ieBuf, want);
    // End on a character start, so that the position stays exact; a block
    // holds at least one character.
    uint64_t e = b + n;
    if (e < t.Bytes()) {
        uint64_t c = t.CharOfByte(e);
        uint64_t cb = t.ByteOfChar(c);
        if (cb > e) cb = t.ByteOfChar(c - 1);
        if (cb > b) e = cb;
    }
    n = size_t(e - b);
    *pipt = IPT(t.CharOfByte(e));
    *pcb -= ULONG(n);
    return MRFROMLONG(LONG(n));
}

// A snapshot handed out: the engine's snapshot and whether its reader still
// works on it (work of another thread, until it says it is done).
struct SnapshotHandle {
    std::unique_ptr<pm::mle::Snapshot> snap;
    std::atomic<bool> working{true};
    bool held = false;  // the reader's: it was held once (test builds)
    void Done() {
        if (working.exchange(false)) pm::core::EndThreadWork();
    }
};

#ifdef PM_TEST_SEAMS
// In the test build, PM_SNAPSHOT_HOLD names a FIFO at which a snapshot's
// reader stops after its first block, until a writer of the FIFO closes it;
// then the reader opens it for writing once, so that the test knows it goes
// on. Held, it counts as no work, so that a script goes on meanwhile: for
// tests that edit while a snapshot is read.
void HoldReader() {
    const char* path = getenv("PM_SNAPSHOT_HOLD");
    if (!path || !*path) return;
    pm::core::EndThreadWork();
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    char c;
    while (fd >= 0 && read(fd, &c, 1) > 0) {}
    if (fd >= 0) close(fd);
    pm::core::BeginThreadWork();
    fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd >= 0) close(fd);
}
#endif

HMLESNAP TakeSnapshot(Mle* p) {
    auto* h = new (std::nothrow) SnapshotHandle;
    if (!h) return nullptr;
    h->snap = pm::mle::Snapshot::Take(p->text);
    if (!h->snap) {
        delete h;
        return nullptr;
    }
    pm::core::BeginThreadWork();
    return reinterpret_cast<HMLESNAP>(h);
}

// Tells the owner how far a replace-all has got: WM_CONTROL with
// MLN_SEARCHPAUSE and, in mp2, the character position the search has
// reached in the text as it was before the replace-all.
struct OwnerProgress : pm::mle::SearchProgress {
    Mle* p;
    explicit OwnerProgress(Mle* m) : p(m) {}
    void At(uint64_t, uint64_t ch) override {
        HWND owner = WinQueryWindow(p->hwnd, QW_OWNER);
        if (owner)
            WinSendMsg(owner, WM_CONTROL, MPFROM2SHORT(WinQueryWindowUShort(p->hwnd, QWS_ID), MLN_SEARCHPAUSE),
                       MPFROMLONG(LONG(std::min<uint64_t>(ch, 0x7fffffff))));
    }
};

MRESULT OnSearch(Mle* p, ULONG fl, PMLE_SEARCHDATA psd) {
    if (!psd || !psd->pchFind) return 0;
    Text& t = p->text;
    size_t nFind = psd->cchFind > 0 ? size_t(psd->cchFind) : std::strlen(psd->pchFind);
    std::string find = FromApp(p, psd->pchFind, nFind);
    uint64_t from = psd->iptStart < 0 ? p->cursor : uint64_t(psd->iptStart);
    uint64_t to = psd->iptStop < 0 ? t.Chars() : std::min<uint64_t>(uint64_t(psd->iptStop), t.Chars());
    uint64_t bFrom = t.ByteOfChar(from), bTo = t.ByteOfChar(to);
    pm::mle::Searcher s(t, find, (fl & MLFSEARCH_CASESENSITIVE) != 0);
    if (fl & MLFSEARCH_CHANGEALL) {
        if (p->readOnly) return 0;
        const char* rep = psd->pchReplace ? psd->pchReplace : "";
        size_t nRep = psd->cchReplace > 0 ? size_t(psd->cchReplace) : std::strlen(rep);
        std::string repl = FromApp(p, rep, nRep);
        pm::mle::BatchUndo u;
        bool ok = false;
        uint64_t cursorByte = t.ByteOfChar(p->cursor);
        // About 128 reports over the range, none closer than 64 KB.
        OwnerProgress progress(p);
        progress.every = std::max<uint64_t>((bTo - bFrom) / 128, uint64_t(64) << 10);
        p->replacing = true;
        uint64_t n = pm::mle::ReplaceAll(t, s, bFrom, bTo, repl, &u, &ok, &progress);
        p->replacing = false;
        (void)cursorByte;
        if (u.Count()) {
            // The cursor goes to the end of the last replacement. When
            // memory ran out partway, the replacements made stay, with
            // their undo.
            uint64_t end = u.LastOffset() + u.insLen;
            // Straight after an insert, with nothing done between them, the
            // two are one command to the user and one undo step.
            bool join = p->lastInsert.edits == p->edits && p->anchor == p->cursor &&
                        p->cursor == p->lastInsert.cursor && p->undo.Steps() == p->lastInsert.steps;
            if (!(Style(p) & MLS_DISABLEUNDO)) p->undo.RecordBatch(std::move(u), p->anchor, p->cursor, join);
            p->anchor = p->cursor = t.CharOfByte(end);
        }
        if (!ok) {
            if (n) {
                TextChanged(p);
                ShowCursor(p);
                Redraw(p);
            }
            Notify(p, MLN_MEMERROR);
            return 0;
        }
        if (n == 0) return 0;
        psd->cchFound = USHORT(std::min<size_t>(find.size(), 0xffff));
        TextChanged(p);
        ShowCursor(p);
        Redraw(p);
        return MRFROMLONG(TRUE);
    }
    pm::mle::Match m;
    if (!s.Find(bFrom, bTo, &m)) return 0;
    uint64_t c0 = t.CharOfByte(m.off), c1 = t.CharOfByte(m.off + m.len);
    psd->cchFound = USHORT(std::min<uint64_t>(c1 - c0, 0xffff));
    if (fl & MLFSEARCH_SELECTMATCH) {
        p->undo.Seal();
        SetSel(p, c0, c1);
    }
    return MRFROMLONG(TRUE);
}

MRESULT OnSetFocus(Mle* p, MPARAM mp2) {
    p->focus = LONGFROMMP(mp2) != 0;
    p->caretOn = true;
    if (p->focus && p->blink) WinStartTimer(0, p->hwnd, kBlinkTimer, 500);
    if (!p->focus) {
        if (p->blink) WinStopTimer(0, p->hwnd, kBlinkTimer);
        OnButton1Up(p);
    }
    Redraw(p);
    Notify(p, p->focus ? MLN_SETFOCUS : MLN_KILLFOCUS);
    return 0;
}

void DefaultFont(Mle* p) {
    HPS hps = WinGetPS(p->hwnd);
    if (!hps) return;
    // A font set as a presentation parameter (the control's own, or one
    // inherited from its owners), else the monospaced system font.
    char szFont[FACESIZE + 8] = "";
    ULONG idFound = 0;
    if (WinQueryPresParam(p->hwnd, PP_FONTNAMESIZE, 0, &idFound, sizeof szFont - 1, szFont, 0) == 0 ||
        !pm::gpi::SelectFontByName(hps, szFont))
        pm::gpi::SelectFontByName(hps, pm::gpi::MonoFontName());
    FONTMETRICS fm{};
    GpiQueryFontMetrics(hps, sizeof fm, &fm);
    WinReleasePS(hps);
    p->fat = FATTRS{};
    p->fat.usRecordLength = sizeof(FATTRS);
    size_t cchFace = strnlen(fm.szFacename, FACESIZE - 1);
    std::memcpy(p->fat.szFacename, fm.szFacename, cchFace);
    p->fat.szFacename[cchFace] = 0;
    p->fat.lMaxBaselineExt = fm.lMaxBaselineExt;
    p->fat.lAveCharWidth = fm.lAveCharWidth;
    p->fat.usCodePage = 850;
    p->fat.fsFontUse = FATTR_FONTUSE_OUTLINE;
}

MRESULT OnCreate(HWND hwnd, MPARAM mp2) {
    auto* p = new Mle();
    p->hwnd = hwnd;
    WinSetWindowPtr(hwnd, kSlot, p);
    ULONG st = WinQueryWindowULong(hwnd, QWL_STYLE);
    p->readOnly = st & MLS_READONLY;
    p->wrap = st & MLS_WORDWRAP;
    const char* env = std::getenv("PM_BACKEND");
    p->blink = !std::getenv("PM_SCRIPT") && !(env && std::strcmp(env, "headless") == 0);
    DefaultFont(p);
    UpdateMetrics(p);
    if (st & MLS_VSCROLL)
        p->hwndV = WinCreateWindow(hwnd, WC_SCROLLBAR, "", WS_VISIBLE | SBS_VERT, 0, 0, 0, 0, hwnd, HWND_TOP,
                                   kIdVScroll, nullptr, nullptr);
    if (st & MLS_HSCROLL)
        p->hwndH = WinCreateWindow(hwnd, WC_SCROLLBAR, "", WS_VISIBLE | SBS_HORZ, 0, 0, 0, 0, hwnd, HWND_TOP,
                                   kIdHScroll, nullptr, nullptr);
    auto* pcs = static_cast<PCREATESTRUCT>(PVOIDFROMMP(mp2));
    if (pcs && pcs->pszText && *pcs->pszText) {
        std::string s = FromApp(p, pcs->pszText, std::strlen(pcs->pszText));
        p->text.Append(s);
    }
    PlaceScrollBars(p);
    UpdateScrollBars(p);
    return 0;
}

MRESULT OnDestroy(HWND hwnd) {
    Mle* p = Data(hwnd);
    pm::core::DisownPrimary(hwnd);
    if (p) {
        if (p->blink) WinStopTimer(0, hwnd, kBlinkTimer);
        StopDragScrolling(p);
        WinSetWindowPtr(hwnd, kSlot, nullptr);
        delete p;
    }
    return 0;
}

LONG ColorArg(MPARAM mp1) { return LONGFROMMP(mp1); }

// Hands a handler's answer out; true: the message is taken.
bool Answer(MRESULT* pmr, MRESULT mr) {
    *pmr = mr;
    return true;
}

// Settings: limits, wrapping, read-only and changed flags, format, font,
// colours, tab stops and refreshing.
bool Settings(Mle* p, ULONG msg, MPARAM mp1, MRESULT* pmr) {
    Text& t = p->text;
    switch (msg) {
        case MLM_SETTEXTLIMIT: p->textLimit = LONGFROMMP(mp1); return Answer(pmr, MRFROMLONG(TRUE));
        case MLM_QUERYTEXTLIMIT: return Answer(pmr, MRFROMLONG(p->textLimit));
        case MLM_SETWRAP: {
            bool w = LONGFROMMP(mp1) != 0;
            if (w != p->wrap) {
                // The view keeps its top line: the wrapped view's top row
                // gives it when wrap goes off, the top line the first row
                // when it comes on.
                if (p->wrap) p->topLine = t.LineOfChar(std::min(p->topChar, t.Chars()));
                p->wrap = w;
                p->topChar = t.CharOfLine(p->topLine);
                p->xCol = 0;
                PlaceScrollBars(p);
                ShowCursor(p);
                Redraw(p);
            }
            return Answer(pmr, MRFROMLONG(TRUE));
        }
        case MLM_QUERYWRAP: return Answer(pmr, MRFROMLONG(p->wrap));
        case MLM_SETREADONLY: {
            bool old = p->readOnly;
            p->readOnly = LONGFROMMP(mp1) != 0;
            return Answer(pmr, MRFROMLONG(old));
        }
        case MLM_QUERYREADONLY: return Answer(pmr, MRFROMLONG(p->readOnly));
        case MLM_QUERYCHANGED: return Answer(pmr, MRFROMLONG(p->changed));
        case MLM_SETCHANGED: {
            bool old = p->changed;
            p->changed = LONGFROMMP(mp1) != 0;
            return Answer(pmr, MRFROMLONG(old));
        }
        case MLM_FORMAT: p->format = LONGFROMMP(mp1); return Answer(pmr, MRFROMLONG(TRUE));
        case MLM_QUERYFONT: {
            auto* pf = static_cast<PFATTRS>(PVOIDFROMMP(mp1));
            if (!pf) return Answer(pmr, MRFROMLONG(FALSE));
            *pf = p->fat;
            return Answer(pmr, MRFROMLONG(TRUE));
        }
        case MLM_SETFONT: {
            auto* pf = static_cast<const FATTRS*>(PVOIDFROMMP(mp1));
            if (!pf) return Answer(pmr, MRFROMLONG(FALSE));
            p->fat = *pf;
            p->fat.usRecordLength = sizeof(FATTRS);
            UpdateMetrics(p);
            ShowCursor(p);
            Redraw(p);
            return Answer(pmr, MRFROMLONG(TRUE));
        }
        case MLM_SETTEXTCOLOR: {
            LONG old = p->textColor;
            p->textColor = ColorArg(mp1);
            Redraw(p);
            return Answer(pmr, MRFROMLONG(old));
        }
        case MLM_QUERYTEXTCOLOR: return Answer(pmr, MRFROMLONG(p->textColor));
        case MLM_SETBACKCOLOR: {
            LONG old = p->backColor;
            p->backColor = ColorArg(mp1);
            Redraw(p);
            return Answer(pmr, MRFROMLONG(old));
        }
        case MLM_QUERYBACKCOLOR: return Answer(pmr, MRFROMLONG(p->backColor));
        case MLM_SETTABSTOP:
            p->tabPixels = LONGFROMMP(mp1);
            ForgetRows(p);
            Redraw(p);
            return Answer(pmr, MRFROMLONG(TRUE));
        case MLM_QUERYTABSTOP: return Answer(pmr, MRFROMLONG(p->tabPixels > 0 ? p->tabPixels : 8 * p->avgWidth));
        case MLM_DISABLEREFRESH: ++p->refreshOff; return Answer(pmr, MRFROMLONG(TRUE));
        case MLM_ENABLEREFRESH:
            if (p->refreshOff > 0) --p->refreshOff;
            Redraw(p);
            return Answer(pmr, MRFROMLONG(TRUE));
        case MLM_SETFORMATRECT: return Answer(pmr, MRFROMLONG(TRUE));
        case MLM_QUERYFORMATRECT: {
            auto* pr = static_cast<PRECTL>(PVOIDFROMMP(mp1));
            if (pr) *pr = Area(p);
            return Answer(pmr, MRFROMLONG(TRUE));
        }
        default: return false;
    }
}

// Lines, lengths and the first visible character.
bool Positions(Mle* p, ULONG msg, MPARAM mp1, MPARAM mp2, MRESULT* pmr) {
    Text& t = p->text;
    switch (msg) {
        case MLM_QUERYLINECOUNT: return Answer(pmr, MRFROMLONG(LONG(std::min<uint64_t>(t.Lines(), 0x7fffffff))));
        case MLM_CHARFROMLINE: {
            LONG l = LONGFROMMP(mp1);
            uint64_t line = l < 0 ? t.LineOfChar(p->cursor) : uint64_t(l);
            return Answer(pmr, MRFROMLONG(IPT(t.CharOfLine(line))));
        }
        case MLM_LINEFROMCHAR: {
            IPT i = LONGFROMMP(mp1);
            return Answer(pmr, MRFROMLONG(LONG(t.LineOfChar(i < 0 ? p->cursor : uint64_t(i)))));
        }
        case MLM_QUERYLINELENGTH: {
            IPT i = LONGFROMMP(mp1);
            uint64_t pos = i < 0 ? p->cursor : uint64_t(i);
            return Answer(pmr, MRFROMLONG(LONG(LineEndOf(p, pos) - LineStartOf(p, pos))));
        }
        case MLM_QUERYTEXTLENGTH: return Answer(pmr, MRFROMLONG(IPT(std::min<uint64_t>(t.Chars(), 0x7fffffff))));
        case MLM_QUERYFORMATTEXTLENGTH: {
            IPT i = LONGFROMMP(mp1);
            LONG n = LONGFROMMP(mp2);
            uint64_t a = std::min<uint64_t>(i < 0 ? 0 : uint64_t(i), t.Chars());
            uint64_t e = n < 0 ? t.Chars() : std::min<uint64_t>(a + uint64_t(n), t.Chars());
            return Answer(pmr, MRFROMLONG(LONG(t.ByteOfChar(e) - t.ByteOfChar(a))));
        }
        case MLM_QUERYFORMATLINELENGTH: {
            IPT i = LONGFROMMP(mp1);
            uint64_t pos = i < 0 ? p->cursor : uint64_t(i);
            uint64_t line = t.LineOfChar(pos);
            return Answer(pmr, MRFROMLONG(LONG(t.LineEndByte(line) - t.ByteOfLine(line))));
        }
        case MLM_QUERYFIRSTCHAR: return Answer(pmr, MRFROMLONG(IPT(TopStart(p))));
        case MLM_SETFIRSTCHAR: {
            IPT i = LONGFROMMP(mp1);
            uint64_t pos = std::min<uint64_t>(i < 0 ? 0 : uint64_t(i), t.Chars());
            p->topLine = t.LineOfChar(pos);
            p->topChar = t.CharOfLine(p->topLine);
            p->xCol = 0;
            Redraw(p);
            return Answer(pmr, MRFROMLONG(TRUE));
        }
        default: return false;
    }
}

// Import and export through the application's buffer, and search.
bool Transfer(Mle* p, ULONG msg, MPARAM mp1, MPARAM mp2, MRESULT* pmr) {
    switch (msg) {
        case MLM_SETIMPORTEXPORT:
            p->ieBuf = static_cast<char*>(PVOIDFROMMP(mp1));
            p->ieSize = LONGFROMMP(mp2);
            return Answer(pmr, MRFROMLONG(TRUE));
        case MLM_QUERYIMPORTEXPORT:
            if (PVOIDFROMMP(mp1)) *static_cast<char**>(PVOIDFROMMP(mp1)) = p->ieBuf;
            if (PVOIDFROMMP(mp2)) *static_cast<ULONG*>(PVOIDFROMMP(mp2)) = p->ieSize;
            return Answer(pmr, MRFROMLONG(p->ieBuf != nullptr));
        case MLM_IMPORT: return Answer(pmr, OnImport(p, static_cast<PIPT>(PVOIDFROMMP(mp1)), ULONG(LONGFROMMP(mp2))));
        case MLM_EXPORT:
            return Answer(pmr, OnExport(p, static_cast<PIPT>(PVOIDFROMMP(mp1)), static_cast<PULONG>(PVOIDFROMMP(mp2))));
        case MLM_SNAPSHOT: return Answer(pmr, MRFROMP(TakeSnapshot(p)));
        case MLM_SEARCH:
            return Answer(pmr, OnSearch(p, ULONG(LONGFROMMP(mp1)), static_cast<PMLE_SEARCHDATA>(PVOIDFROMMP(mp2))));
        default: return false;
    }
}

// Edits, the selection, undo and the clipboard.
bool Edits(Mle* p, ULONG msg, MPARAM mp1, MPARAM mp2, MRESULT* pmr) {
    Text& t = p->text;
    switch (msg) {
        case MLM_DELETE: {
            if (p->readOnly) return Answer(pmr, 0);
            IPT i = LONGFROMMP(mp1);
            LONG n = LONGFROMMP(mp2);
            if (i < 0 || n <= 0) return Answer(pmr, 0);
            uint64_t a = std::min<uint64_t>(uint64_t(i), t.Chars());
            uint64_t e = std::min<uint64_t>(a + uint64_t(n), t.Chars());
            p->anchor = a;
            p->cursor = e;
            p->undo.Seal();
            return Answer(pmr, ReplaceSel(p, std::string(), pm::mle::UndoLog::kOther) ? MRFROMLONG(LONG(e - a)) : 0);
        }
        case MLM_INSERT: {
            const char* psz = static_cast<const char*>(PVOIDFROMMP(mp1));
            if (!psz || p->readOnly) return Answer(pmr, 0);
            std::string bytes = FromApp(p, psz, std::strlen(psz));
            uint64_t before = t.Chars() - (SelMax(p) - SelMin(p));
            p->undo.Seal();
            if (!ReplaceSel(p, bytes, pm::mle::UndoLog::kOther)) return Answer(pmr, 0);
            p->undo.Seal();
            p->lastInsert.edits = p->edits;
            p->lastInsert.cursor = p->cursor;
            p->lastInsert.steps = p->undo.Steps();
            return Answer(pmr, MRFROMLONG(LONG(t.Chars() - before)));
        }
        case MLM_SETSEL: {
            IPT a = LONGFROMMP(mp1), c = LONGFROMMP(mp2);
            p->undo.Seal();
            SetSel(p, a < 0 ? p->anchor : uint64_t(a), c < 0 ? p->cursor : uint64_t(c));
            return Answer(pmr, MRFROMLONG(TRUE));
        }
        case MLM_QUERYSEL:
            switch (LONGFROMMP(mp1)) {
                case MLFQS_MINSEL: return Answer(pmr, MRFROMLONG(IPT(SelMin(p))));
                case MLFQS_MAXSEL: return Answer(pmr, MRFROMLONG(IPT(SelMax(p))));
                case MLFQS_ANCHORSEL: return Answer(pmr, MRFROMLONG(IPT(p->anchor)));
                case MLFQS_CURSORSEL: return Answer(pmr, MRFROMLONG(IPT(p->cursor)));
                default: return Answer(pmr, MRFROM2SHORT(USHORT(SelMin(p)), USHORT(SelMax(p))));
            }
        case MLM_QUERYSELTEXT: {
            char* out = static_cast<char*>(PVOIDFROMMP(mp1));
            std::string s = ToApp(p, SelMin(p), SelMax(p));
            if (out) {
                std::memcpy(out, s.data(), s.size());
                out[s.size()] = 0;
            }
            return Answer(pmr, MRFROMLONG(LONG(s.size())));
        }
        case MLM_QUERYUNDO: return Answer(pmr, p->undo.CanUndo() ? MRFROM2SHORT(1, MLM_UNDO) : MRFROMLONG(0));
        case MLM_UNDO: return Answer(pmr, MRFROMLONG(Undo(p)));
        case MLM_RESETUNDO: p->undo.Reset(); return Answer(pmr, MRFROMLONG(TRUE));
        case MLM_CUT: {
            uint64_t n = SelMax(p) - SelMin(p);
            return Answer(pmr, Cut(p) ? MRFROMLONG(LONG(n)) : 0);
        }
        case MLM_COPY: {
            uint64_t n = SelMax(p) - SelMin(p);
            return Answer(pmr, Copy(p) ? MRFROMLONG(LONG(n)) : 0);
        }
        case MLM_PASTE: return Answer(pmr, MRFROMLONG(Paste(p)));
        case MLM_CLEAR: {
            uint64_t n = HasSel(p) ? SelMax(p) - SelMin(p) : 1;
            return Answer(pmr, Clear(p) ? MRFROMLONG(LONG(n)) : 0);
        }
        default: return false;
    }
}

// The control's own messages (MLM_*), by group.
MRESULT MleMessage(Mle* p, HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    MRESULT mr = 0;
    if (Settings(p, msg, mp1, &mr) || Positions(p, msg, mp1, mp2, &mr) || Transfer(p, msg, mp1, mp2, &mr) ||
        Edits(p, msg, mp1, mp2, &mr))
        return mr;
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

MRESULT MleHandle(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_CREATE) return OnCreate(hwnd, mp2);
    Mle* p = Data(hwnd);
    if (!p) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    if (msg >= MLM_SETTEXTLIMIT && msg <= MLM_SNAPSHOT) return MleMessage(p, hwnd, msg, mp1, mp2);
    switch (msg) {
        case WM_DESTROY: return OnDestroy(hwnd);
        case WM_PAINT: Paint(p); return 0;
        case WM_SIZE:
            PlaceScrollBars(p);
            ShowCursor(p);
            Redraw(p);
            return 0;
        case WM_SETFOCUS: return OnSetFocus(p, mp2);
        case WM_CHAR: {
            MRESULT r = OnChar(p, hwnd, mp1, mp2);
            if (Mle* q = Data(hwnd)) NoteUserSelection(q);
            return r;
        }
        case WM_BUTTON1DOWN: return OnButton1Down(p, mp1, mp2);
        case WM_BUTTON1UP: {
            MRESULT r = OnButton1Up(p);
            NoteUserSelection(p);
            return r;
        }
        case WM_BUTTON1DBLCLK: {
            MRESULT r = OnDblClk(p, mp1);
            if (Mle* q = Data(hwnd)) NoteUserSelection(q);
            return r;
        }
        case WM_BUTTON3DOWN:
        case WM_BUTTON3DBLCLK: return OnButton3Down(p, mp1);  // each press pastes
        case WM_MOUSEMOVE: return OnMouseMove(p, mp1);
        case WM_MOUSEWHEEL: ScrollLines(p, -3 * int64_t(SHORT(SHORT1FROMMP(mp2)))); return MRFROMLONG(TRUE);
        case WM_VSCROLL: return OnVScroll(p, mp2);
        case WM_HSCROLL: return OnHScroll(p, mp2);
        case WM_TIMER:
            if (LONGFROMMP(mp1) == LONG(kBlinkTimer)) {
                p->caretOn = !p->caretOn;
                WinInvalidateRect(hwnd, nullptr, FALSE);
                return 0;
            }
            if (LONGFROMMP(mp1) == LONG(kDragScrollTimer)) {
                if (p->tracking && WinQueryCapture(HWND_DESKTOP) == hwnd)
                    DragTo(p, true);
                else
                    StopDragScrolling(p);
                return 0;
            }
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
        case WM_QUERYDLGCODE: return MRFROMLONG(DLGC_MLE);
        default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

MRESULT EXPENTRY MleProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    MRESULT r = MleHandle(hwnd, msg, mp1, mp2);
    NoteSelectionGone(hwnd);
    return r;
}

// ===================================================================
// The class and its dump line
// ===================================================================

// The dump's text field: the first 200 characters as UTF-8 (a byte that is
// not UTF-8 as its code page 850 glyph) and the length in characters.
pm::core::DumpTextField DumpText(HWND hwnd) {
    pm::core::DumpTextField f;
    f.withLength = true;
    Mle* p = Data(hwnd);
    if (!p) return f;
    Text& t = p->text;
    std::string bytes = t.Substr(0, t.ByteOfChar(200));
    const uint8_t* d = reinterpret_cast<const uint8_t*>(bytes.data());
    for (size_t i = 0; i < bytes.size();) {
        int l = pm::mle::CharLen(d + i, bytes.size() - i);
        if (l == 1 && d[i] >= 0x80)
            pm::cp850::AppendUtf8(&f.utf8, pm::cp850::ToUnicode(d[i]));
        else
            f.utf8.append(bytes, i, size_t(l));
        i += size_t(l);
    }
    f.length = t.Chars();
    return f;
}

// Its scroll bars are children that paint themselves: its own painting
// keeps out of them.
pm::core::ClassRegistrar registrar(WC_MLE, MleProc, CS_SIZEREDRAW | CS_CLIPCHILDREN, 2 * sizeof(void*));

struct DumpHookInstaller {
    DumpHookInstaller() { pm::core::RegisterDumpTextHook(WC_MLE, DumpText); }
} dumpHookInstaller;

}  // namespace

PMAPI ULONG MleReadSnapshot(HMLESNAP hsnap, PVOID pb, ULONG cb) {
    if (!hsnap || !pb) return 0;
    auto* h = reinterpret_cast<SnapshotHandle*>(hsnap);
    ULONG got = ULONG(h->snap->Read(static_cast<char*>(pb), cb));
#ifdef PM_TEST_SEAMS
    if (got && !h->held) {
        h->held = true;
        HoldReader();
    }
#endif
    return got;
}

PMAPI VOID MleEndSnapshotRead(HMLESNAP hsnap) {
    if (!hsnap) return;
    auto* h = reinterpret_cast<SnapshotHandle*>(hsnap);
    h->snap->EndRead();
    h->Done();
}

PMAPI VOID MleFreeSnapshot(HMLESNAP hsnap) {
    if (!hsnap) return;
    auto* h = reinterpret_cast<SnapshotHandle*>(hsnap);
    h->Done();
    delete h;
}
