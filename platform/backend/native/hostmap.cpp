// Pure translations for the desktop backend: SDL keys to PM virtual keys,
// hit-test areas to window-manager actions, and file drags' uri lists to
// host paths.
#include "backend/native/hostmap.h"

#include <cstdlib>

#include <SDL2/SDL_keyboard.h>
#include <SDL2/SDL_keycode.h>
#include <SDL2/SDL_mouse.h>

#include "pm/pmwin.h"

namespace pm::native {

namespace {

struct VkEntry {
    int32_t sdl;
    unsigned vk;
    char32_t ch;
};

// Keys that are virtual keys whatever the layout. Space and Enter keep a
// character as well, as the PM layer's WM_CHAR carries both for them.
constexpr VkEntry kVirtualKeys[] = {
    {SDLK_F1, VK_F1, 0},
    {SDLK_F2, VK_F2, 0},
    {SDLK_F3, VK_F3, 0},
    {SDLK_F4, VK_F4, 0},
    {SDLK_F5, VK_F5, 0},
    {SDLK_F6, VK_F6, 0},
    {SDLK_F7, VK_F7, 0},
    {SDLK_F8, VK_F8, 0},
    {SDLK_F9, VK_F9, 0},
    {SDLK_F10, VK_F10, 0},
    {SDLK_F11, VK_F11, 0},
    {SDLK_F12, VK_F12, 0},
    {SDLK_TAB, VK_TAB, 0},
    {SDLK_RETURN, VK_NEWLINE, '\r'},
    {SDLK_KP_ENTER, VK_ENTER, '\r'},
    {SDLK_ESCAPE, VK_ESC, 0},
    {SDLK_BACKSPACE, VK_BACKSPACE, 0},
    {SDLK_DELETE, VK_DELETE, 0},
    {SDLK_INSERT, VK_INSERT, 0},
    {SDLK_LEFT, VK_LEFT, 0},
    {SDLK_RIGHT, VK_RIGHT, 0},
    {SDLK_UP, VK_UP, 0},
    {SDLK_DOWN, VK_DOWN, 0},
    {SDLK_HOME, VK_HOME, 0},
    {SDLK_END, VK_END, 0},
    {SDLK_PAGEUP, VK_PAGEUP, 0},
    {SDLK_PAGEDOWN, VK_PAGEDOWN, 0},
    {SDLK_SPACE, VK_SPACE, ' '},
    {SDLK_LSHIFT, VK_SHIFT, 0},
    {SDLK_RSHIFT, VK_SHIFT, 0},
    {SDLK_LCTRL, VK_CTRL, 0},
    {SDLK_RCTRL, VK_CTRL, 0},
    {SDLK_LALT, VK_ALT, 0},
    {SDLK_RALT, VK_ALT, 0},
    {SDLK_MODE, VK_ALTGRAF, 0},
    {SDLK_CAPSLOCK, VK_CAPSLOCK, 0},
    {SDLK_NUMLOCKCLEAR, VK_NUMLOCK, 0},
    {SDLK_SCROLLLOCK, VK_SCRLLOCK, 0},
    {SDLK_PAUSE, VK_PAUSE, 0},
    {SDLK_PRINTSCREEN, VK_PRINTSCRN, 0},
    {SDLK_SYSREQ, VK_SYSRQ, 0},
};

// The keypad: digits and the decimal key with Num Lock on, the cursor
// block's keys without it.
struct KeypadEntry {
    int32_t sdl;
    char32_t ch;
    unsigned vkNoNum;
};
constexpr KeypadEntry kKeypad[] = {
    {SDLK_KP_0, '0', VK_INSERT},   {SDLK_KP_1, '1', VK_END},         {SDLK_KP_2, '2', VK_DOWN},
    {SDLK_KP_3, '3', VK_PAGEDOWN}, {SDLK_KP_4, '4', VK_LEFT},        {SDLK_KP_5, '5', 0},
    {SDLK_KP_6, '6', VK_RIGHT},    {SDLK_KP_7, '7', VK_HOME},        {SDLK_KP_8, '8', VK_UP},
    {SDLK_KP_9, '9', VK_PAGEUP},   {SDLK_KP_PERIOD, '.', VK_DELETE}, {SDLK_KP_DIVIDE, '/', 0},
    {SDLK_KP_MULTIPLY, '*', 0},    {SDLK_KP_MINUS, '-', 0},          {SDLK_KP_PLUS, '+', 0},
};

bool IsAltGr(uint16_t mod, bool raltIsAltGr) {
    return (mod & KMOD_MODE) != 0 || (raltIsAltGr && (mod & KMOD_RALT) != 0);
}

}  // namespace

bool TranslateKey(int32_t sdlKey, uint16_t sdlMod, bool raltIsAltGr, KeyInfo* out) {
    KeyInfo k;
    k.altGr = IsAltGr(sdlMod, raltIsAltGr);
    k.shift = (sdlMod & KMOD_SHIFT) != 0;
    // With AltGr the key gives a character of the layout's third level;
    // it is neither an Alt nor a Ctrl chord.
    k.ctrl = !k.altGr && (sdlMod & KMOD_CTRL) != 0;
    k.alt = !k.altGr && (sdlMod & KMOD_ALT) != 0;
    if (raltIsAltGr && sdlKey == SDLK_RALT) sdlKey = SDLK_MODE;

    bool found = false;
    for (const VkEntry& e : kVirtualKeys) {
        if (e.sdl == sdlKey) {
            k.vk = e.vk;
            k.ch = e.ch;
            found = true;
            break;
        }
    }
    if (!found) {
        for (const KeypadEntry& e : kKeypad) {
            if (e.sdl == sdlKey) {
                bool digitKey = e.vkNoNum != 0 || e.ch == '5';
                bool num = (sdlMod & KMOD_NUM) != 0;
                if (digitKey && num && k.shift) {
                    // Shift undoes Num Lock for the moment: the desktop
                    // sends the cursor key, Shift taken up by that.
                    k.vk = e.vkNoNum;
                    k.shift = false;
                } else if (num || !digitKey) {
                    k.ch = e.ch;
                } else {
                    k.vk = e.vkNoNum;
                }
                found = k.vk != 0 || k.ch != 0;
                break;
            }
        }
    }
    if (!found) {
        // Character keys: SDL names them by the layout's unshifted
        // character (a German layout gives 'ä' for the key right of 'ö').
        if ((sdlKey & SDLK_SCANCODE_MASK) == 0 && sdlKey >= 0x20 && sdlKey != 0x7F && sdlKey <= 0x10FFFF) {
            k.ch = char32_t(sdlKey);
            found = true;
        }
    }
    if (!found) return false;
    *out = k;
    return true;
}

bool ModifiersGiveText(uint16_t sdlMod, bool raltIsAltGr) {
    if (IsAltGr(sdlMod, raltIsAltGr)) return true;
    return (sdlMod & (KMOD_CTRL | KMOD_ALT)) == 0;
}

int SystemCursorFor(int sptr) {
    switch (sptr) {
        case SPTR_TEXT: return SDL_SYSTEM_CURSOR_IBEAM;
        case SPTR_WAIT: return SDL_SYSTEM_CURSOR_WAIT;
        case SPTR_SIZE:
        case SPTR_MOVE: return SDL_SYSTEM_CURSOR_SIZEALL;
        case SPTR_SIZENWSE: return SDL_SYSTEM_CURSOR_SIZENWSE;
        case SPTR_SIZENESW: return SDL_SYSTEM_CURSOR_SIZENESW;
        case SPTR_SIZEWE: return SDL_SYSTEM_CURSOR_SIZEWE;
        case SPTR_SIZENS: return SDL_SYSTEM_CURSOR_SIZENS;
        case SPTR_ILLEGAL: return SDL_SYSTEM_CURSOR_NO;
        default: return SDL_SYSTEM_CURSOR_ARROW;
    }
}

int NextClick(ClickRun* run, unsigned long time, int x, int y, unsigned long doubleClickMs, int radius) {
    // The display's clock wraps after 49 days: the difference is taken modulo.
    unsigned long since = (time - run->time) & 0xFFFFFFFFul;
    bool near = std::abs(x - run->x) <= radius && std::abs(y - run->y) <= radius;
    if (!run->any || since > doubleClickMs || !near) run->count = 0;
    run->any = true;
    run->time = time;
    run->x = x;
    run->y = y;
    if (run->count < 255) run->count++;
    return run->count;
}

Hit ClassifyHit(const HitAreas& a, int cx, int cy, int x, int y) {
    if (x < 0 || y < 0 || x >= cx || y >= cy) return Hit::Normal;
    int b = a.border;
    if (b > 0) {
        int c = b > kCornerLength ? b : kCornerLength;
        bool left = x < b, right = x >= cx - b, top = y < b, bottom = y >= cy - b;
        bool nearLeft = x < c, nearRight = x >= cx - c, nearTop = y < c, nearBottom = y >= cy - c;
        if ((top && nearLeft) || (left && nearTop)) return Hit::TopLeft;
        if ((top && nearRight) || (right && nearTop)) return Hit::TopRight;
        if ((bottom && nearLeft) || (left && nearBottom)) return Hit::BottomLeft;
        if ((bottom && nearRight) || (right && nearBottom)) return Hit::BottomRight;
        if (left) return Hit::Left;
        if (right) return Hit::Right;
        if (top) return Hit::Top;
        if (bottom) return Hit::Bottom;
    }
    if (a.titleCx > 0 && a.titleCy > 0) {
        // The title rectangle is given bottom-up; turn it to the host's
        // orientation before comparing.
        int tTop = cy - (a.titleY + a.titleCy);
        if (x >= a.titleX && x < a.titleX + a.titleCx && y >= tTop && y < tTop + a.titleCy) return Hit::Drag;
    }
    return Hit::Normal;
}

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Percent-decoding; a malformed escape is kept as it stands.
std::string Unescape(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size()) {
            int hi = HexValue(s[i + 1]), lo = HexValue(s[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(char(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.push_back(s[i]);
    }
    return out;
}

}  // namespace

std::vector<std::string> LocalFilesOfUriList(std::string_view list, std::string_view localHost) {
    std::vector<std::string> files;
    size_t pos = 0;
    while (pos < list.size()) {
        size_t end = list.find('\n', pos);
        std::string_view line = list.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        pos = end == std::string_view::npos ? list.size() : end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        constexpr std::string_view kScheme = "file://";
        if (line.size() < kScheme.size()) continue;
        bool schemeMatches = true;
        for (size_t i = 0; i < kScheme.size(); ++i) {
            char c = line[i];
            if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
            if (c != kScheme[i]) schemeMatches = false;
        }
        if (!schemeMatches) continue;
        std::string_view rest = line.substr(kScheme.size());
        size_t slash = rest.find('/');
        if (slash == std::string_view::npos) continue;
        std::string_view host = rest.substr(0, slash);
        if (!host.empty() && host != "localhost" && host != localHost) continue;
        std::string path = Unescape(rest.substr(slash));
        if (path.find('\0') != std::string::npos) continue;
        files.push_back(std::move(path));
    }
    return files;
}

namespace {

// The length of the valid UTF-8 character at s[i] (0 when none starts
// there): no overlong form, no surrogate, nothing past U+10FFFF.
size_t ValidUtf8At(std::string_view s, size_t i) {
    auto b = [&](size_t k) { return static_cast<unsigned char>(s[i + k]); };
    unsigned char c = b(0);
    if (c < 0x80) return 1;
    size_t len = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    if (len == 0 || i + len > s.size()) return 0;
    for (size_t k = 1; k < len; ++k)
        if ((b(k) & 0xC0) != 0x80) return 0;
    if (c == 0xE0 && b(1) < 0xA0) return 0;  // overlong
    if (c == 0xED && b(1) >= 0xA0) return 0;  // surrogate
    if (c == 0xF0 && b(1) < 0x90) return 0;  // overlong
    if (c == 0xF4 && b(1) >= 0x90) return 0;  // past U+10FFFF
    return len;
}

// Windows-1252's characters for 0x80 to 0x9F; 0 where it has none (the
// byte then stands for Latin-1's control character).
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

void AppendUtf8(std::string* out, char32_t cp) {
    if (cp < 0x80) {
        out->push_back(char(cp));
    } else if (cp < 0x800) {
        out->push_back(char(0xC0 | (cp >> 6)));
        out->push_back(char(0x80 | (cp & 0x3F)));
    } else {
        out->push_back(char(0xE0 | (cp >> 12)));
        out->push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out->push_back(char(0x80 | (cp & 0x3F)));
    }
}

}  // namespace

std::string Utf8OfForeignText(std::string text) {
    std::string_view bytes = text;
    size_t valid = 0;
    while (valid < bytes.size()) {
        if (static_cast<unsigned char>(bytes[valid]) < 0x80) {
            ++valid;
            continue;
        }
        size_t len = ValidUtf8At(bytes, valid);
        if (len == 0) break;
        valid += len;
    }
    if (valid == bytes.size()) return text;
    std::string out(bytes.substr(0, valid));
    out.reserve(bytes.size() + bytes.size() / 8);
    for (size_t i = valid; i < bytes.size();) {
        size_t len = ValidUtf8At(bytes, i);
        if (len > 0) {
            out.append(bytes.substr(i, len));
            i += len;
            continue;
        }
        auto c = static_cast<unsigned char>(bytes[i++]);
        char16_t w = c >= 0x80 && c <= 0x9F ? kWindows1252High[c - 0x80] : 0;
        AppendUtf8(&out, w ? char32_t(w) : char32_t(c));
    }
    return out;
}

}  // namespace pm::native
