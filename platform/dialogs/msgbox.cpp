// WinMessageBox: a modal dialog made in code from the caption, the text and
// the style. The text is one static (word-wrapped into as many lines as it
// needs), the buttons are push buttons whose ids are the MBID_* results, the
// icon is drawn by the box itself. Button texts are the layer's own, German.
//
// Keys: Enter presses the default button; Escape gives Cancel where the box
// has a Cancel button, the only button of a one-button box, and nothing in
// the others (Yes/No, Abort/Retry/Ignore); "j" and "y" answer Yes, "n" No.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "controls/frame.h"
#include "core.h"
#include "dialogs/dialog_manager.h"
#include "dialogs/msgbox_layout.h"
#include "faults.h"
#include "gpi.h"

namespace pm::dlg {
namespace {

struct BoxState {
    ULONG flStyle = 0;
    std::vector<USHORT> ids;  // the buttons, left to right
    int xIcon = 0, yIcon = 0, cxIcon = 0;
};

std::unordered_map<HWND, const BoxState*>& Boxes() {
    static std::unordered_map<HWND, const BoxState*> boxes;
    return boxes;
}
const pm::core::LiveCount kBoxes("msgbox-records", [] { return Boxes().size(); });

bool Has(const BoxState& st, USHORT id) { return std::find(st.ids.begin(), st.ids.end(), id) != st.ids.end(); }

// ---- Icons --------------------------------------------------------------
// Drawn as filled shapes of horizontal spans, so that they look the same on
// every backend: a blue disc with "?" or "i", a yellow triangle with "!", a
// red disc with a white cross.

void Span(HPS hps, int x0, int x1, int y, uint32_t rgb) {
    if (x1 <= x0) return;
    RECTL r{x0, y, x1, y + 1};
    gpi::FillRgb(hps, r, rgb);
}

void Disc(HPS hps, int x, int y, int d, uint32_t rgb) {
    double r = d / 2.0;
    for (int row = 0; row < d; row++) {
        double dy = row + 0.5 - r;
        double half = std::sqrt(std::max(0.0, r * r - dy * dy));
        int x0 = int(std::lround(x + r - half)), x1 = int(std::lround(x + r + half));
        Span(hps, x0, x1, y + row, rgb);
    }
}

void Triangle(HPS hps, int x, int y, int d, uint32_t rgbFill, uint32_t rgbEdge) {
    for (int row = 0; row < d; row++) {
        // Row 0 is the base; the apex is at the top middle.
        double half = (d / 2.0) * (1.0 - (row + 0.5) / d);
        int x0 = int(std::lround(x + d / 2.0 - half)), x1 = int(std::lround(x + d / 2.0 + half));
        if (row == 0) {
            Span(hps, x0, x1, y + row, rgbEdge);
            continue;
        }
        Span(hps, x0, std::min(x1, x0 + 1), y + row, rgbEdge);
        Span(hps, x0 + 1, x1 - 1, y + row, rgbFill);
        Span(hps, std::max(x0 + 1, x1 - 1), x1, y + row, rgbEdge);
    }
}

void Cross(HPS hps, int x, int y, int d, uint32_t rgb) {
    int inset = d / 4, thick = std::max(2, d / 10);
    for (int i = inset; i < d - inset; i++) {
        Span(hps, x + i - thick / 2, x + i + thick - thick / 2, y + i, rgb);
        Span(hps, x + (d - 1 - i) - thick / 2, x + (d - 1 - i) + thick - thick / 2, y + i, rgb);
    }
}

void Glyph(HPS hps, int x, int y, int d, const char* pszChar, LONG lColor) {
    if (!gpi::SelectFontByName(hps, "14.Helv.Bold")) gpi::SelectFontByName(hps, gpi::DefaultFontName());
    gpi::TextMetrics tm = gpi::Metrics(hps);
    int cx = gpi::TextWidth(hps, pszChar, 1);
    POINTL pt{x + (d - cx) / 2, y + (d - tm.height) / 2 + tm.descent};
    GpiSetColor(hps, lColor);
    GpiCharStringAt(hps, &pt, 1, pszChar);
}

void DrawIcon(HPS hps, ULONG flIcon, int x, int y, int d) {
    switch (flIcon) {
        case MB_ICONQUESTION:
            Disc(hps, x, y, d, kRgbIconBlue);
            Glyph(hps, x, y, d, "?", CLR_WHITE);
            break;
        case MB_ICONASTERISK:
            Disc(hps, x, y, d, kRgbIconBlue);
            Glyph(hps, x, y, d, "i", CLR_WHITE);
            break;
        case MB_ICONEXCLAMATION:
            Triangle(hps, x, y, d, kRgbIconYellow, 0x000000);
            Glyph(hps, x, y - d / 8, d, "!", CLR_BLACK);
            break;
        case MB_ICONHAND:
            Disc(hps, x, y, d, kRgbIconRed);
            Cross(hps, x, y, d, 0xFFFFFF);
            break;
        default: break;
    }
}

// ---- The box's dialog procedure ------------------------------------------

void Press(HWND hwnd, USHORT id) {
    HWND b = WinWindowFromID(hwnd, id);
    if (b) {
        WinSetFocus(HWND_DESKTOP, b);
        PressPushButton(hwnd, b);
    }
}

MRESULT EXPENTRY MsgBoxProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    auto it = Boxes().find(hwnd);
    const BoxState* st = it == Boxes().end() ? nullptr : it->second;
    switch (msg) {
        case WM_INITDLG: {
            const BoxState* stNew = static_cast<const BoxState*>(PVOIDFROMMP(mp2));
            Boxes()[hwnd] = stNew;
            if (stNew && !(stNew->flStyle & MB_MOVEABLE)) frame::SetTitleMoves(hwnd, false);
            // The default button starts with the focus (MB_DEFBUTTON2 and 3
            // included), so that Enter and the arrows start from it.
            for (HWND h : Items(hwnd)) {
                if (WinQueryWindowULong(h, QWL_STYLE) & BS_DEFAULT && core::IsClass(h, WC_BUTTON)) {
                    WinSetFocus(HWND_DESKTOP, h);
                    return (MRESULT)TRUE;
                }
            }
            return (MRESULT)FALSE;
        }
        case WM_DESTROY: Boxes().erase(hwnd); break;
        case WM_COMMAND: {
            if (!st) break;
            USHORT id = SHORT1FROMMP(mp1);
            bool fFromButton = SHORT1FROMMP(mp2) == CMDSRC_PUSHBUTTON;
            if (id == DID_CANCEL && !fFromButton) {
                // Escape or a close request.
                if (Has(*st, MBID_CANCEL)) {
                    WinDismissDlg(hwnd, MBID_CANCEL);
                } else {
                    // A box with one answer (besides "Hilfe") takes Escape as that answer.
                    std::vector<USHORT> answers;
                    for (USHORT b : st->ids)
                        if (b != MBID_HELP) answers.push_back(b);
                    if (answers.size() == 1) WinDismissDlg(hwnd, answers[0]);
                }
                return (MRESULT)0;
            }
            if (id != MBID_HELP && Has(*st, id)) WinDismissDlg(hwnd, id);
            return (MRESULT)0;
        }
        case WM_HELP: return (MRESULT)0;  // no help hook is installed for message boxes
        case WM_CHAR: {
            if (!st) break;
            USHORT fs = SHORT1FROMMP(mp1);
            USHORT ch = SHORT1FROMMP(mp2);
            if (fs & (KC_KEYUP | KC_CTRL)) break;
            if (!(fs & KC_CHAR) && !(fs & KC_ALT)) break;
            if ((ch == 'y' || ch == 'Y' || ch == 'j' || ch == 'J') && Has(*st, MBID_YES)) {
                Press(hwnd, MBID_YES);
                return (MRESULT)TRUE;
            }
            if ((ch == 'n' || ch == 'N') && Has(*st, MBID_NO)) {
                Press(hwnd, MBID_NO);
                return (MRESULT)TRUE;
            }
            break;
        }
        case WM_TRACKFRAME:
            // Only a box with MB_MOVEABLE can be dragged by its title bar.
            if (st && !(st->flStyle & MB_MOVEABLE)) return (MRESULT)FALSE;
            break;
        case WM_SYSCOMMAND:
            if (st && !(st->flStyle & MB_MOVEABLE) && SHORT1FROMMP(mp1) == SC_MOVE) return (MRESULT)0;
            break;
        case WM_PAINT: {
            MRESULT mr = WinDefDlgProc(hwnd, msg, mp1, mp2);
            if (st && st->cxIcon > 0) {
                HPS hps = WinGetPS(hwnd);
                if (hps) {
                    DrawIcon(hps, st->flStyle & 0x00f0, st->xIcon, st->yIcon, st->cxIcon);
                    WinReleasePS(hps);
                }
            }
            return mr;
        }
        default: break;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

// Width of a code page 850 text in the message box's font.
struct Measure {
    HPS hps = NULLHANDLE;
    Measure() {
        hps = WinGetScreenPS(HWND_DESKTOP);
        if (hps) gpi::SelectFontByName(hps, gpi::DefaultFontName());
    }
    ~Measure() {
        if (hps) WinReleasePS(hps);
    }
    int Width(const std::string& s) const {
        if (!hps || s.empty()) return 0;
        return gpi::TextWidth(hps, s.data(), int(s.size()));
    }
};

res::DialogItemTemplate Button(USHORT id, const char* text, ULONG extraStyle) {
    res::DialogItemTemplate b;
    b.className = "#3";
    b.id = id;
    b.text = text;
    b.style = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | extraStyle;
    return b;
}

}  // namespace

std::vector<MsgButton> ButtonsForStyle(ULONG flStyle) {
    std::vector<MsgButton> v;
    switch (flStyle & 0x000f) {
        case MB_OKCANCEL: v = {{MBID_OK, "OK"}, {MBID_CANCEL, "Abbruch"}}; break;
        case MB_RETRYCANCEL: v = {{MBID_RETRY, "Wiederholen"}, {MBID_CANCEL, "Abbruch"}}; break;
        case MB_ABORTRETRYIGNORE:
            v = {{MBID_ABORT, "Abbruch"}, {MBID_RETRY, "Wiederholen"}, {MBID_IGNORE, "Ignorieren"}};
            break;
        case MB_YESNO: v = {{MBID_YES, "~Ja"}, {MBID_NO, "~Nein"}}; break;
        case MB_YESNOCANCEL: v = {{MBID_YES, "~Ja"}, {MBID_NO, "~Nein"}, {MBID_CANCEL, "Abbruch"}}; break;
        case MB_CANCEL: v = {{MBID_CANCEL, "Abbruch"}}; break;
        case MB_ENTER: v = {{MBID_ENTER, "Eingabe"}}; break;
        case MB_ENTERCANCEL: v = {{MBID_ENTER, "Eingabe"}, {MBID_CANCEL, "Abbruch"}}; break;
        default: v = {{MBID_OK, "OK"}}; break;  // MB_OK, and any value the layer does not know
    }
    if (flStyle & MB_HELP) v.push_back({MBID_HELP, "Hilfe"});
    return v;
}

std::vector<std::string> WrapText(const std::string& text, int cxMax,
                                  const std::function<int(const std::string&)>& width) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (true) {
        size_t nl = text.find('\n', start);
        std::string para = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        if (!para.empty() && para.back() == '\r') para.pop_back();
        // Greedy filling: words are added while the line fits; a word wider
        // than the whole line stands on a line of its own.
        std::string line;
        size_t i = 0;
        bool any = false;
        while (i < para.size()) {
            size_t j = para.find(' ', i);
            std::string word = para.substr(i, j == std::string::npos ? std::string::npos : j - i);
            std::string candidate = line.empty() ? word : line + " " + word;
            if (!line.empty() && width(candidate) > cxMax) {
                lines.push_back(line);
                line = word;
            } else {
                line = candidate;
            }
            any = true;
            if (j == std::string::npos) break;
            i = j + 1;
        }
        if (any || para.empty()) lines.push_back(line);
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return lines;
}

MsgBoxLayout LayoutMessageBox(const std::string& text, const std::string& caption, ULONG flStyle, int cxScreen,
                              int cyScreen, const std::function<int(const std::string&)>& width, int cyChar,
                              int cxBorder, int cyBorder, int cyTitle) {
    MsgBoxLayout L;
    const int margin = 10, gap = 8, cxIcon = 32;
    bool fIcon = (flStyle & 0x00f0) != 0;
    int cxTextMax = std::max(160, std::min(cxScreen * 3 / 5, 440));
    L.lines = WrapText(text, cxTextMax, width);
    int cxText = 0;
    for (const auto& ln : L.lines) cxText = std::max(cxText, width(ln));
    int cyText = int(L.lines.size()) * cyChar;

    std::vector<MsgButton> buttons = ButtonsForStyle(flStyle);
    int cxButton = 64;
    for (const auto& b : buttons) cxButton = std::max(cxButton, width(b.text) + 2 * margin);
    int cyButton = cyChar + 10;
    int cxRow = int(buttons.size()) * cxButton + (int(buttons.size()) - 1) * gap;

    int cxContent = (fIcon ? cxIcon + margin : 0) + cxText + cyChar / 2;
    int cxInside = std::max({cxContent + 2 * margin, cxRow + 2 * margin, width(caption) + 4 * margin});
    int cyContent = std::max(cyText, fIcon ? cxIcon : 0);
    L.cx = cxInside + 2 * cxBorder;
    L.cy = 2 * cyBorder + cyTitle + margin + cyContent + margin + cyButton + margin;
    L.x = (cxScreen - L.cx) / 2;
    L.y = (cyScreen - L.cy) / 2;

    int yContentTop = L.cy - cyBorder - cyTitle - margin;
    int xContent = cxBorder + margin + (cxInside - 2 * margin - cxContent) / 2;
    if (fIcon) {
        L.xIcon = xContent;
        L.yIcon = yContentTop - cxIcon;
        L.cxIcon = cxIcon;
    }
    L.xText = xContent + (fIcon ? cxIcon + margin : 0);
    L.cxText = cxText + cyChar / 2;
    L.cyText = cyText;
    L.yText = yContentTop - std::max(cyText, (fIcon ? cxIcon : 0) / 2 + cyText / 2);
    if (L.yText < cyBorder + margin + cyButton + margin) L.yText = cyBorder + margin + cyButton + margin;

    int xRow = (L.cx - cxRow) / 2;
    for (size_t i = 0; i < buttons.size(); i++) {
        MsgBoxLayout::Placed p;
        p.id = buttons[i].id;
        p.text = buttons[i].text;
        p.x = xRow + int(i) * (cxButton + gap);
        p.y = cyBorder + margin;
        p.cx = cxButton;
        p.cy = cyButton;
        L.buttons.push_back(p);
    }
    return L;
}

}  // namespace pm::dlg

#ifdef PM_TEST_SEAMS
namespace {
// Builds with the test seams: PM_FAULT=msgbox makes every message box one
// that cannot be shown, msgbox:N only the Nth of the run (counted from 1),
// so that the paths of programs for a box that fails are run, not assumed.
bool BoxFaultInjected() {
    static int s_calls = 0;
    ++s_calls;
    return pm::test::FaultAsked("msgbox",
                                [](std::string_view arg) { return atoi(std::string(arg).c_str()) == s_calls; });
}
}  // namespace
#endif

using namespace pm;

PMAPI ULONG WinMessageBox(HWND hwndParent, HWND hwndOwner, PCSZ pszText, PCSZ pszCaption, ULONG idWindow,
                          ULONG flStyle) {
    if (hwndParent == NULLHANDLE) hwndParent = HWND_DESKTOP;
#ifdef PM_TEST_SEAMS
    if (BoxFaultInjected()) return MBID_ERROR;
#endif
    if (WinQueryWindowULong(HWND_DESKTOP, QWL_HMQ) == 0) return MBID_ERROR;  // no queue: nothing can run
    if (hwndParent != HWND_DESKTOP && !WinIsWindow(0, hwndParent)) return MBID_ERROR;
    if (hwndOwner != NULLHANDLE && hwndOwner != HWND_DESKTOP && !WinIsWindow(0, hwndOwner)) return MBID_ERROR;
    std::string text = pszText ? pszText : "";
    std::string caption = pszCaption ? pszCaption : "";

    dlg::Measure m;
    if (!m.hps) return MBID_ERROR;  // no screen to draw on: the layer is not running
    gpi::TextMetrics tm = gpi::Metrics(m.hps);
    auto width = [&m](const std::string& s) { return m.Width(s); };
    LONG cxScreen = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN);
    LONG cyScreen = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
    dlg::MsgBoxLayout L = dlg::LayoutMessageBox(
        text, caption, flStyle, cxScreen, cyScreen, width, tm.height, WinQuerySysValue(HWND_DESKTOP, SV_CXDLGFRAME),
        WinQuerySysValue(HWND_DESKTOP, SV_CYDLGFRAME), WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR));

    res::DialogTemplate tmpl;
    tmpl.flCreateFlags = FCF_TITLEBAR | FCF_DLGBORDER;
    res::DialogItemTemplate& fr = tmpl.frame;
    fr.className = "#1";
    fr.id = idWindow;
    fr.text = caption;
    fr.style = WS_VISIBLE | WS_CLIPSIBLINGS | WS_SAVEBITS | FS_DLGBORDER | (flStyle & MB_SYSTEMMODAL ? FS_SYSMODAL : 0);
    fr.x = L.x;
    fr.y = L.y;
    fr.cx = L.cx;
    fr.cy = L.cy;
    // A box in a window other than the desktop is still centred on the screen.
    if (hwndParent != HWND_DESKTOP) {
        POINTL pt{L.x, L.y};
        WinMapWindowPoints(HWND_DESKTOP, hwndParent, &pt, 1);
        fr.x = pt.x;
        fr.y = pt.y;
    }

    res::DialogItemTemplate st;
    st.className = "#5";
    st.id = dlg::kIdMessageText;
    st.text = text;
    st.style = WS_VISIBLE | SS_TEXT | DT_LEFT | DT_TOP | DT_WORDBREAK;
    st.x = L.xText;
    st.y = L.yText;
    st.cx = L.cxText;
    st.cy = L.cyText;
    fr.children.push_back(st);

    ULONG iDefault = (flStyle & MB_DEFBUTTON3) ? 2 : (flStyle & MB_DEFBUTTON2) ? 1 : 0;
    if (iDefault >= L.buttons.size()) iDefault = 0;
    dlg::BoxState state;
    state.flStyle = flStyle;
    for (size_t i = 0; i < L.buttons.size(); i++) {
        const auto& p = L.buttons[i];
        ULONG extra = (i == 0 ? WS_GROUP : 0) | (i == iDefault ? BS_DEFAULT : 0) | (p.id == MBID_HELP ? BS_HELP : 0);
        res::DialogItemTemplate b = dlg::Button(p.id, p.text.c_str(), extra);
        b.x = p.x;
        b.y = p.y;
        b.cx = p.cx;
        b.cy = p.cy;
        fr.children.push_back(b);
        state.ids.push_back(p.id);
    }
    state.xIcon = L.xIcon;
    state.yIcon = L.yIcon;
    state.cxIcon = L.cxIcon;

    ULONG result = dlg::DialogBox(hwndParent, hwndOwner, tmpl, dlg::Units::kPixels, dlg::MsgBoxProc, &state);
    return result == DID_ERROR ? ULONG(MBID_ERROR) : result;
}
