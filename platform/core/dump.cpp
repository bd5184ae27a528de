// The dump: the window tree as text (one line a window, depth-first,
// siblings from the top of the z-order), with the hooks by which controls
// add their own lines, and the other hooks of the scripted run.
#include <cstdio>
#include <map>

#include "codepage.h"
#include "wm.h"

namespace pm::core {
namespace {

std::map<std::string, DumpHook>& DumpHooks() {
    static std::map<std::string, DumpHook> m;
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

void Line(std::string* out, HWND h, int depth) {
    Window* w = Win(h);
    if (!w) return;
    std::string indent(size_t(depth) * 2, ' ');
    LONG sx, sy;
    ScreenOrigin(w, &sx, &sy);
    std::string key = w->cls ? w->cls->key : std::string();
    std::string textField;
    auto th = TextHooks().find(key);
    if (th != TextHooks().end() && th->second) {
        textField = th->second(h);
    } else {
        std::string text;
        if (h == HWND_DESKTOP || h == HWND_OBJECT) {
            text = w->text;
        } else {
            LONG n = WinQueryWindowTextLength(h);
            std::vector<char> buf(size_t(n) + 1, 0);
            WinQueryWindowText(h, n + 1, buf.data());
            text = buf.data();
        }
        textField = "text=\"" + EscapeDumpText(text) + "\"";
    }
    char pos[160];
    snprintf(pos, sizeof pos, " x=%d y=%d cx=%d cy=%d visible=%d enabled=%d focus=%d", int(sx), int(sy), int(w->cx),
             int(w->cy), (w->style & WS_VISIBLE) ? 1 : 0, (w->style & WS_DISABLED) ? 0 : 1,
             FocusWindow() == h ? 1 : 0);
    *out += indent + "hwnd=" + std::to_string(h) + " class=" + (w->cls ? w->cls->display : std::string("?")) +
            " id=" + std::to_string(w->id) + " " + textField + pos + "\n";
    auto dh = DumpHooks().find(key);
    if (dh != DumpHooks().end() && dh->second) {
        std::string extra = dh->second(h, depth * 2);
        // The hook's lines each start with "\n"; they go under the window.
        size_t i = 0;
        while (i < extra.size()) {
            if (extra[i] == '\n') {
                ++i;
                continue;
            }
            size_t e = extra.find('\n', i);
            if (e == std::string::npos) e = extra.size();
            std::string l = extra.substr(i, e - i);
            if (l.rfind(" ", 0) != 0) l = indent + "  " + l;
            *out += l + "\n";
            i = e;
        }
    }
    w = Win(h);
    if (!w) return;
    for (const auto& d : w->drawn) *out += indent + "  drawn \"" + EscapeDumpText(d) + "\"\n";
    for (HWND c : std::vector<HWND>(w->children)) Line(out, c, depth + 1);
}

}  // namespace

std::string EscapeDumpText(std::string_view cp850) {
    std::string u = cp850::ToUtf8(cp850);
    std::string out;
    out.reserve(u.size());
    for (unsigned char c : u) {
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

std::string DumpText() {
    PaintAll();
    std::string out = "pointer=" + PointerName() + " alarms=" + std::to_string(AlarmCount()) + "\n";
    Line(&out, HWND_DESKTOP, 0);
    Line(&out, HWND_OBJECT, 0);
    return out;
}

void RegisterDumpHook(PCSZ pszClass, DumpHook hook) { DumpHooks()[ClassKey(pszClass)] = std::move(hook); }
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
