// The dump: the window tree as text (one line a window, depth-first,
// siblings from the top of the z-order). This file alone writes its lines
// and escapes their texts; controls hand it fields through their hooks (a
// menu's items, the editing control's text). Also the other hooks of the
// scripted run.
#include <cstdio>
#include <map>

#include "codepage.h"
#include "wm.h"

namespace pm::core {
namespace {

std::map<std::string, DumpItemsHook>& ItemsHooks() {
    static std::map<std::string, DumpItemsHook> m;
    return m;
}
std::map<std::string, DumpTextHook>& TextHooks() {
    static std::map<std::string, DumpTextHook> m;
    return m;
}
ItemFinder& Finder() {
    static ItemFinder f;
    return f;
}
std::vector<std::function<void()>>& TerminateHooks() {
    static std::vector<std::function<void()>> v;
    return v;
}
DropHandler& Dropper() {
    static DropHandler h;
    return h;
}

// A text as the dump writes it, between its quotes: `"` and `\` escaped,
// control characters as \n, \r, \t or \xHH.
std::string Escaped(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (unsigned char c : utf8) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    char b[8];
                    snprintf(b, sizeof b, "\\x%02X", c);
                    out += b;
                } else {
                    out += char(c);
                }
        }
    }
    return out;
}

// Built by appends, which GCC 12 does not take for overlapping copies in a
// Release build.
std::string Quoted(std::string_view utf8) {
    std::string s = "\"";
    s += Escaped(utf8);
    s += '"';
    return s;
}

std::string Flag(bool f) { return f ? "1" : "0"; }

std::string Rect(LONG x, LONG y, LONG cx, LONG cy) {
    return " x=" + std::to_string(x) + " y=" + std::to_string(y) + " cx=" + std::to_string(cx) +
           " cy=" + std::to_string(cy);
}

void Line(std::string* out, HWND h, int depth) {
    Window* w = Win(h);
    if (!w) return;
    const std::string indent(size_t(depth) * 2, ' ');
    LONG sx, sy;
    ScreenOrigin(w, &sx, &sy);
    const std::string key = w->cls ? w->cls->key : std::string();
    std::string textField;
    auto th = TextHooks().find(key);
    if (th != TextHooks().end() && th->second) {
        DumpTextField f = th->second(h);
        textField = "text=" + Quoted(f.utf8);
        if (f.withLength) textField += " len=" + std::to_string(f.length);
    } else {
        textField = "text=" + Quoted(cp850::ToUtf8(h == HWND_DESKTOP || h == HWND_OBJECT ? w->text : WindowTextOf(h)));
    }
    *out += indent + "hwnd=" + std::to_string(h) + " class=" + (w->cls ? w->cls->display : std::string("?")) +
            " id=" + std::to_string(w->id) + " " + textField + Rect(sx, sy, w->cx, w->cy) +
            " visible=" + Flag(w->style & WS_VISIBLE) + " enabled=" + Flag(!(w->style & WS_DISABLED)) +
            " focus=" + Flag(FocusWindow() == h) + "\n";
    auto ih = ItemsHooks().find(key);
    if (ih != ItemsHooks().end() && ih->second) {
        for (const DumpItem& it : ih->second(h)) {
            const RECTL& r = it.rclScreen;
            *out += indent + "  item id=" + std::to_string(it.id) + " text=" + Quoted(cp850::ToUtf8(it.text)) +
                    Rect(r.xLeft, r.yBottom, r.xRight - r.xLeft, r.yTop - r.yBottom) + " checked=" + Flag(it.checked) +
                    " disabled=" + Flag(it.disabled) + "\n";
        }
    }
    w = Win(h);
    if (!w) return;
    for (const auto& d : w->drawn) *out += indent + "  drawn " + Quoted(cp850::ToUtf8(d)) + "\n";
    for (HWND c : std::vector<HWND>(w->children)) Line(out, c, depth + 1);
}

}  // namespace

std::string DumpText() {
    PaintAll();
    std::string out = "pointer=" + PointerName() + " alarms=" + std::to_string(AlarmCount()) + "\n";
    Line(&out, HWND_DESKTOP, 0);
    Line(&out, HWND_OBJECT, 0);
    out += "clipboard reads=" + std::to_string(ClipboardReads());
    out += " primary texts=" + std::to_string(PrimaryTexts()) + "\n";
    return out;
}

void RegisterDumpItemsHook(PCSZ pszClass, DumpItemsHook hook) { ItemsHooks()[ClassKey(pszClass)] = std::move(hook); }
void RegisterDumpTextHook(PCSZ pszClass, DumpTextHook hook) { TextHooks()[ClassKey(pszClass)] = std::move(hook); }
void RegisterItemFinder(ItemFinder finder) { Finder() = std::move(finder); }
void SetDropHandler(DropHandler h) { Dropper() = std::move(h); }
void RegisterTerminateHook(std::function<void()> hook) { TerminateHooks().push_back(std::move(hook)); }
void RunTerminateHooks() {
    for (auto& h : TerminateHooks()) h();
}

bool FindMenuItem(ULONG id, RECTL* rcl) { return Finder() && Finder()(id, rcl); }

bool DeliverDrop(const Event& ev) {
    if (!Dropper()) return false;
    Dropper()(ev);
    return true;
}

}  // namespace pm::core
