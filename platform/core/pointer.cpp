// Mouse pointers: the system pointers (drawn here, in code) and pointers
// loaded from resources, the pointer shown now, and its name for the dump.
#include <map>
#include <string>

#include "gpi.h"
#include "resources.h"
#include "wm.h"

namespace pm::core {
namespace {

// A slot with an empty name is free: Find rejects it, WinLoadPointer may fill it, and the live
// count skips it. Filling in the name is therefore what puts a slot into use.
struct Pointer {
    std::string name;  // "SPTR_TEXT" or the resource id
    // Zero also marks a pointer that WinDestroyPointer may free.
    int sptr = 0;  // system pointer id, 0 for a loaded one
    int cx = 0, cy = 0, xHot = 0, yHot = 0;
    std::vector<uint32_t> argb;  // top row first
    // Must equal the generation in the handle, so a handle kept after its pointer was destroyed
    // does not reach a later pointer in the same slot.
    uint16_t gen = 0;
};

// A pointer handle is 0x10000000 | (generation << 16) | slot. System
// pointers sit in slots 1..31 with generation 0; loaded pointers above.
constexpr HPOINTER kPointerTag = 0x10000000;
// Slot 0 is never handed out, as Find refuses index 0. The slots from here on are reused once
// their pointer is destroyed.
constexpr size_t kFirstLoaded = 32;
// Indexed by the low 16 bits of a handle. The vector grows but never shrinks, and growing may move
// the entries, so a Pointer* from Find must not be kept across a load.
std::vector<Pointer> g_ptrs;
// One counter serves all loaded slots, not one per slot.
uint16_t g_genCounter = 0;
// Zero while the pointer is hidden by WinSetPointer(0); otherwise the handle last shown or set by
// ResetPointers.
HPOINTER g_current = 0;
// Counts loaded pointers rather than slots, since a destroyed one leaves its empty slot behind.
// The size check comes first because before ResetPointers has grown the vector, begin() + 32 would
// lie past its end.
const LiveCount kPointers("pointers", [] {
    return g_ptrs.size() <= kFirstLoaded ? size_t(0)
                                         : size_t(std::count_if(g_ptrs.begin() + kFirstLoaded, g_ptrs.end(),
                                                                [](const Pointer& p) { return !p.name.empty(); }));
});

// An id that gets nullptr here has no system pointer: ResetPointers leaves its slot empty and
// WinQuerySysPointer then returns NULLHANDLE for it.
const char* SysPointerName(int id) {
    switch (id) {
        case SPTR_ARROW: return "SPTR_ARROW";
        case SPTR_TEXT: return "SPTR_TEXT";
        case SPTR_WAIT: return "SPTR_WAIT";
        case SPTR_SIZE: return "SPTR_SIZE";
        case SPTR_MOVE: return "SPTR_MOVE";
        case SPTR_SIZENWSE: return "SPTR_SIZENWSE";
        case SPTR_SIZENESW: return "SPTR_SIZENESW";
        case SPTR_SIZEWE: return "SPTR_SIZEWE";
        case SPTR_SIZENS: return "SPTR_SIZENS";
        case SPTR_APPICON: return "SPTR_APPICON";
        case SPTR_ICONINFORMATION: return "SPTR_ICONINFORMATION";
        case SPTR_ICONQUESTION: return "SPTR_ICONQUESTION";
        case SPTR_ICONERROR: return "SPTR_ICONERROR";
        case SPTR_ICONWARNING: return "SPTR_ICONWARNING";
        case SPTR_ILLEGAL: return "SPTR_ILLEGAL";
        case SPTR_FILE: return "SPTR_FILE";
        case SPTR_FOLDER: return "SPTR_FOLDER";
        case SPTR_MULTFILE: return "SPTR_MULTFILE";
        case SPTR_PROGRAM: return "SPTR_PROGRAM";
    }
    return nullptr;
}

// The system pointers are drawn from small character pictures: 'X' black,
// '.' white, anything else transparent. Each is 32 x 32 with the picture in
// its upper left part.
struct Picture {
    int id;
    int xHot, yHotFromTop;
    // Entries that a picture does not fill are null, and the first null ends the drawing. Rows may
    // differ in length, as missing characters stay transparent.
    const char* rows[20];
};
// The arrow has to stay first, because MakeSystemPointer takes entry 0 for an id that has no
// picture here, such as SPTR_FILE.
const Picture kPictures[] = {
    {SPTR_ARROW,
     0,
     0,
     {"X", "XX", "X.X", "X..X", "X...X", "X....X", "X.....X", "X......X", "X.......X", "X........X", "X.....XXXXX",
      "X..X..X", "X.X X..X", "XX  X..X", "X    X..X", "     X..X", "      XX"}},
    {SPTR_TEXT,
     3,
     8,
     {"XXX XXX", "   X", "   X", "   X", "   X", "   X", "   X", "   X", "   X", "   X", "   X", "   X", "   X", "   X",
      "   X", "   X", "XXX XXX"}},
    {SPTR_WAIT,
     6,
     8,
     {"XXXXXXXXXXXXX", "X...........X", " X.........X", "  X.......X", "   X.XXX.X", "    X.X.X", "     X.X",
      "     X.X", "    X...X", "   X..X..X", "  X...X...X", " X...XXX...X", "X...XXXXX...X", "XXXXXXXXXXXXX"}},
    {SPTR_SIZEWE,
     8,
     4,
     {"   X       X", "  XX       XX", " X.XXXXXXXXX.X", "X.............X", " X.XXXXXXXXX.X", "  XX       XX",
      "   X       X"}},
    {SPTR_SIZENS,
     3,
     7,
     {"   X", "  X.X", " X...X", "XXX.XXX", "  X.X", "  X.X", "  X.X", "  X.X", "  X.X", "XXX.XXX", " X...X", "  X.X",
      "   X"}},
    {SPTR_SIZENWSE,
     5,
     5,
     {"XXXXX", "X...X", "X..X", "X.X.X", "XX X.X", "     X.X", "      X.X XX", "       X.X.X", "        X..X",
      "       X...X", "       XXXXX"}},
    {SPTR_SIZENESW,
     5,
     5,
     {"      XXXXX", "      X...X", "       X..X", "      X.X.X", "     X.X XX", "XX X.X", "X.X.X", "X..X", "X...X",
      "XXXXX"}},
    {SPTR_SIZE,
     7,
     7,
     {"       X", "      X.X", "     X...X", "    XXX.XXX", "  X   X.X   X", " XX   X.X   XX", "X.XXXXX.XXXXX.X",
      "X.............X", "X.XXXXX.XXXXX.X", " XX   X.X   XX", "  X   X.X   X", "    XXX.XXX", "     X...X", "      X.X",
      "       X"}},
    {SPTR_MOVE,
     7,
     7,
     {"       X", "      X.X", "     X...X", "    XXX.XXX", "  X   X.X   X", " XX   X.X   XX", "X.XXXXX.XXXXX.X",
      "X.............X", "X.XXXXX.XXXXX.X", " XX   X.X   XX", "  X   X.X   X", "    XXX.XXX", "     X...X", "      X.X",
      "       X"}},
    {SPTR_ILLEGAL,
     7,
     7,
     {"    XXXXXXX", "  XX.......XX", " X...XXXXX...X", " X..X     XX..X", "X..X     X..X.X", "X.X     X..X X.X",
      "X.X    X..X  X.X", "X.X   X..X   X.X", "X.X  X..X    X.X", "X.X X..X     X.X", " X.X..X     X..X",
      " X...XXXXX...X", "  XX.......XX", "    XXXXXXX"}},
};

// Needs an id that SysPointerName knows, as a null name cannot be assigned to the string, and a
// vector that already holds the slot. ResetPointers checks both before it calls.
void MakeSystemPointer(int id) {
    Pointer& p = g_ptrs[size_t(id)];
    p.name = SysPointerName(id);
    p.sptr = id;
    p.cx = p.cy = 32;
    p.argb.assign(32 * 32, 0);
    const Picture* pic = &kPictures[0];  // shapes without a picture of their own show the arrow
    for (const auto& pc : kPictures)
        if (pc.id == id) pic = &pc;
    p.xHot = pic->xHot;
    // Hot spots count from the bottom row while pictures count from the top, so the row is turned
    // over within 32: the text pointer's row 8 becomes 31 - 8 = 23.
    p.yHot = 31 - pic->yHotFromTop;
    for (int r = 0; r < 20 && pic->rows[r]; ++r)
        for (int c = 0; pic->rows[r][c] && c < 32; ++c) {
            char ch = pic->rows[r][c];
            // Both colours are fully opaque; any other character keeps the 0 that assign put
            // there, which is transparent.
            if (ch == 'X') p.argb[size_t(r * 32 + c)] = 0xff000000;
            if (ch == '.') p.argb[size_t(r * 32 + c)] = 0xffffffff;
        }
}

// Returns nullptr for anything but the handle of a pointer in use. For example, 0x10030020 has the
// right tag, generation 3 and slot 32, and is found only if slot 32 is in use with gen 3.
Pointer* Find(HPOINTER h) {
    if ((h & 0xf0000000) != kPointerTag) return nullptr;
    size_t idx = h & 0xffff;
    uint16_t gen = uint16_t((h >> 16) & 0x0fff);
    if (idx == 0 || idx >= g_ptrs.size()) return nullptr;
    Pointer& p = g_ptrs[idx];
    if (p.name.empty() || p.gen != gen) return nullptr;
    return &p;
}

// Does not check the index, and reads gen from the slot, so a new pointer's gen must be set before
// its handle is made.
HPOINTER HandleOf(size_t idx) { return kPointerTag | (HPOINTER(g_ptrs[idx].gen) << 16) | HPOINTER(idx); }

// A handle that Find refuses changes nothing: the current pointer and the host's picture both
// stay.
void Show(HPOINTER h) {
    Pointer* p = Find(h);
    if (!p) return;
    g_current = h;
    BackendFuncs* b = CurrentBackend();
    b->setPointer(p->argb.empty() ? nullptr : p->argb.data(), p->cx, p->cy, p->xHot, p->yHot, p->sptr);
}

}  // namespace

// May run again without harm to handles: slots already filled are skipped, and loaded pointers
// stay. The current pointer goes back to the arrow, but the backend is not told here.
void ResetPointers() {
    if (g_ptrs.size() < kFirstLoaded) g_ptrs.resize(kFirstLoaded);
    for (int id = 1; id < int(kFirstLoaded); ++id)
        if (SysPointerName(id) && g_ptrs[size_t(id)].name.empty()) {
            MakeSystemPointer(id);
            const Pointer& p = g_ptrs[size_t(id)];
            gpi::RegisterPointerImage(HandleOf(size_t(id)), p.cx, p.cy, p.argb);
        }
    g_current = HandleOf(SPTR_ARROW);
}

// Falls back to the arrow's name when the pointer is hidden, since Find refuses handle 0.
std::string PointerName() {
    Pointer* p = Find(g_current);
    return p ? p->name : "SPTR_ARROW";
}

}  // namespace pm::core

using namespace pm::core;
using pm::BackendFuncs;
using pm::Event;
using pm::EventType;
using pm::HostWindow;
using pm::Surface;

extern "C" {

// Takes the first free slot from 32 up, or appends one. It relies on ResetPointers having grown
// the vector to 32 entries; with fewer, the index would not equal the size and no slot would be
// added.
HPOINTER WinLoadPointer(HWND, HMODULE hmod, ULONG idres) {
    if (!g_initialized) return NULLHANDLE;
    pm::res::Image img;
    if (!pm::res::LoadImage(hmod, pm::res::kPointer, idres, &img) || img.cx <= 0 || img.cy <= 0) return NULLHANDLE;
    size_t idx = kFirstLoaded;
    while (idx < g_ptrs.size() && !g_ptrs[idx].name.empty()) ++idx;
    // The slot has just 16 bits in the handle; a larger index would spill into the generation.
    if (idx > 0xffff) return NULLHANDLE;
    if (idx == g_ptrs.size()) g_ptrs.emplace_back();
    Pointer& p = g_ptrs[idx];
    // Runs from 1 to 4095 and then starts at 1 again (4095 % 4095 + 1 = 1). It fits the 12 bits
    // Find compares and never yields 0, the system pointers' generation.
    g_genCounter = uint16_t((g_genCounter % 0x0fff) + 1);
    p.gen = g_genCounter;
    p.name = std::to_string(idres);
    p.sptr = 0;
    p.cx = img.cx;
    p.cy = img.cy;
    p.xHot = img.xHot;
    p.yHot = img.yHot;
    p.argb = std::move(img.argb);
    pm::gpi::RegisterPointerImage(HandleOf(idx), p.cx, p.cy, p.argb);
    return HandleOf(idx);
}

BOOL WinDestroyPointer(HPOINTER hptr) {
    Pointer* p = Find(hptr);
    if (!p) return FALSE;
    if (p->sptr) return TRUE;  // system pointers stay
    // The arrow replaces a pointer in use before its image is forgotten, so g_current never names
    // a freed slot.
    if (g_current == hptr) Show(HandleOf(SPTR_ARROW));
    // Clearing the slot afterwards empties its name, which makes the old handle invalid and the
    // slot free for the next load.
    pm::gpi::ForgetPointerImage(hptr);
    *p = Pointer{};
    return TRUE;
}

BOOL WinSetPointer(HWND, HPOINTER hptrNew) {
    if (!g_initialized) return FALSE;
    if (hptrNew == 0) {
        // No pointer: the arrow's name stays in the dump, the host hides it.
        g_current = 0;
        BackendFuncs* b = CurrentBackend();
        b->setPointer(nullptr, 0, 0, 0, 0, 0);
        return TRUE;
    }
    if (!Find(hptrNew)) return FALSE;
    // Setting the pointer that is already current does not reach the backend again. After hiding,
    // g_current is 0, so any valid handle is shown anew.
    if (hptrNew != g_current) Show(hptrNew);
    return TRUE;
}

HPOINTER WinQueryPointer(HWND) { return g_initialized ? g_current : NULLHANDLE; }

// Hands out the shared handle whatever the last argument says; no copy is made, and
// WinDestroyPointer leaves it alone.
HPOINTER WinQuerySysPointer(HWND, LONG iptr, BOOL) {
    if (iptr <= 0 || iptr >= LONG(kFirstLoaded) || size_t(iptr) >= g_ptrs.size()) return NULLHANDLE;
    if (g_ptrs[size_t(iptr)].name.empty()) return NULLHANDLE;
    return HandleOf(size_t(iptr));
}

BOOL WinShowPointer(HWND, BOOL) { return g_initialized ? TRUE : FALSE; }

}  // extern "C"
