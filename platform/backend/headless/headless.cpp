// The headless backend: the null backend plus a queue of input events, a
// virtual clock that moves only when told, a clipboard in memory and PNG
// shots. The screen's pixels are composed by the core from the top-level
// surfaces it keeps. Its wait is where the scripted run (script.cpp) runs
// its steps.
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <deque>

#include "backend.h"
#include "script.h"

namespace pm {
namespace {

std::deque<Event> g_events;
uint64_t g_clock = 0;
SharedText g_clipboard;  // shared with the PM clipboard when set there
bool g_haveClipboard = false;
// The host's selection: another program's text (a script's `primary`
// step), or this program's, given by g_primaryText only when it is read.
std::string g_primary;
bool g_havePrimary = false;
PrimaryText g_primaryText;
HostWindow g_nextHost = 1;
bool g_displayLost = false;

bool ParseScreen(const char* s, int* cx, int* cy) {
    if (!s || !*s) return false;
    char* end = nullptr;
    long w = strtol(s, &end, 10);
    if (!end || (*end != 'x' && *end != 'X')) return false;
    long h = strtol(end + 1, &end, 10);
    if (!end || *end || w < 64 || h < 64 || w > 8192 || h > 8192) return false;
    *cx = int(w);
    *cy = int(h);
    return true;
}

bool Init(int* cxScreen, int* cyScreen) {
    g_events.clear();
    g_clock = 0;
    g_clipboard.reset();
    g_haveClipboard = false;
    g_primary.clear();
    g_havePrimary = false;
    g_primaryText = nullptr;
    g_displayLost = false;
    *cxScreen = 1024;
    *cyScreen = 768;
    const char* s = getenv("PM_SCREEN");
    if (s && *s && !ParseScreen(s, cxScreen, cyScreen))
        fprintf(stderr, "PM_SCREEN=%s is not WIDTHxHEIGHT; using 1024x768\n", s);
    headless::LoadScript();
    return true;
}

HostWindow CreateWindow(int, int, int, int, unsigned, HostWindow) { return g_nextHost++; }

// A timeout of 0 only takes what is queued (the core polls so, also from
// WinPeekMsg, which never runs a step); any other wait runs the script.
bool WaitEvent(Event* ev, long timeoutMs) {
    if (g_displayLost) {
        g_events.clear();
        *ev = Event{};
        ev->type = EventType::Quit;
        return true;
    }
    if (g_events.empty() && timeoutMs != 0) headless::ScriptWait(timeoutMs);
    if (g_events.empty()) return false;
    *ev = std::move(g_events.front());
    g_events.pop_front();
    return true;
}

uint64_t Now() { return g_clock; }

void SetClipboard(SharedText utf8) {
    g_clipboard = std::move(utf8);
    g_haveClipboard = true;
}

void TakeClipboardText(std::string utf8) {
    g_clipboard = std::make_shared<const std::string>(std::move(utf8));
    g_haveClipboard = true;
}

void OwnPrimary(PrimaryText text) {
    if (!text && !g_primaryText) return;  // another program's stays
    std::string().swap(g_primary);
    g_havePrimary = bool(text);
    g_primaryText = std::move(text);
}

bool GetPrimary(std::string* utf8) {
    if (!g_havePrimary) return false;
    if (g_primaryText) return g_primaryText(utf8);
    *utf8 = g_primary;
    return true;
}

// An empty text is no text, as on the desktop.
bool HasClipboardText() { return g_haveClipboard && g_clipboard && !g_clipboard->empty(); }

const std::string* OwnClipboardText() { return g_haveClipboard ? g_clipboard.get() : nullptr; }

bool GetClipboard(std::string* utf8) {
    if (!HasClipboardText()) return false;
    *utf8 = *g_clipboard;
    return true;
}

BackendFuncs MakeHeadless() {
    BackendFuncs b;
    b.name = "headless";
    b.init = Init;
    b.createWindow = CreateWindow;
    b.waitEvent = WaitEvent;
    b.now = Now;
    b.setClipboard = SetClipboard;
    b.getClipboard = GetClipboard;
    b.hasClipboardText = HasClipboardText;
    b.ownClipboardText = OwnClipboardText;
    b.ownPrimary = OwnPrimary;
    b.getPrimary = GetPrimary;
    return b;
}

}  // namespace

BackendFuncs* HeadlessBackend() {
    static BackendFuncs b = MakeHeadless();
    return &b;
}

namespace headless {

void PushEvent(const Event& ev) { g_events.push_back(ev); }
bool HasPendingEvents() { return !g_events.empty(); }
void AdvanceClock(uint64_t ms) { g_clock += ms; }
void LoseDisplay() { g_displayLost = true; }
void TakeClipboard(std::string utf8) { TakeClipboardText(std::move(utf8)); }

void TakePrimary(std::string utf8) {
    g_primaryText = nullptr;
    g_primary = std::move(utf8);
    g_havePrimary = true;
}

bool ReadPrimary(std::string* utf8) {
    utf8->clear();
    return GetPrimary(utf8) && !utf8->empty();
}

bool WritePng(const Surface& s, const std::string& path, std::string* error) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) {
        if (error) *error = "cannot write " + path;
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<png_byte> row(size_t(s.cx) * 3);
    volatile bool ok = false;
    if (png && info && s.cx > 0 && s.cy > 0 && !setjmp(png_jmpbuf(png))) {
        png_init_io(png, f);
        png_set_IHDR(png, info, png_uint_32(s.cx), png_uint_32(s.cy), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < s.cy; ++y) {
            const uint32_t* src = &s.px[size_t(y) * size_t(s.cx)];
            for (int x = 0; x < s.cx; ++x) {
                row[size_t(x) * 3] = png_byte(src[x] >> 16);
                row[size_t(x) * 3 + 1] = png_byte(src[x] >> 8);
                row[size_t(x) * 3 + 2] = png_byte(src[x]);
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
        ok = true;
    }
    if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
    if (fclose(f) != 0) ok = false;
    if (!ok && error) *error = "cannot write " + path;
    return ok;
}

}  // namespace headless
}  // namespace pm
