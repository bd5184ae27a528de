// The registry of resources linked into programs, the parsers that turn
// their raw blocks (resformat.h) into the plain records of resources.h, and
// WinLoadString. Windows are created from the records elsewhere (menus,
// dialogs, pointers); nothing here touches a window.
#include "resources.h"

#include <cstring>
#include <map>
#include <mutex>
#include <tuple>

#include "pm/pmwin.h"
#include "faults.h"
#include "resformat.h"

namespace pm::res {
namespace {

using Key = std::tuple<HMODULE, uint32_t, uint32_t>;

struct Registry {
    std::mutex mutex;
    std::map<Key, RawResource> entries;
};

// A function-local static: tables register from static initialisers of the
// program, which may run before or after this library's own.
Registry& Reg() {
    static Registry r;
    return r;
}

// Nesting deeper than this is refused: the compiler never writes it, and a
// damaged block must not exhaust the stack.
constexpr int kMaxDepth = 32;

// The smallest encodings of a menu item and a dialog item (resformat.h).
constexpr size_t kMinMenuItem = 2 + 2 + 2 + 4 + 2;
constexpr size_t kMinDialogItem = 2 + 4 + 16 + 4 + 2 + 2 + 2 + 2;

bool ReadMenuItems(resfmt::Reader& r, std::vector<MenuItemTemplate>* items, int depth) {
    if (depth > kMaxDepth) return false;
    uint16_t count = r.U16();
    // Each item takes at least kMinMenuItem bytes: a damaged count is
    // refused before anything is allocated for it.
    if (!r.ok() || static_cast<size_t>(count) * kMinMenuItem > r.remaining()) return false;
    items->clear();
    items->reserve(count);
    for (uint16_t i = 0; i < count; ++i) {
        MenuItemTemplate it;
        it.style = r.U16();
        it.attribute = r.U16();
        it.id = r.U16();
        it.bitmapId = r.U32();
        it.text = r.Text();
        if (!r.ok()) return false;
        if ((it.style & MIS_SUBMENU) && !ReadMenuItems(r, &it.submenu, depth + 1)) return false;
        items->push_back(std::move(it));
    }
    return r.ok();
}

bool ReadDialogItem(resfmt::Reader& r, DialogItemTemplate* d, int depth) {
    if (depth > kMaxDepth) return false;
    d->className = r.Text();
    d->id = r.U32();
    d->x = r.I32();
    d->y = r.I32();
    d->cx = r.I32();
    d->cy = r.I32();
    d->style = r.U32();
    d->text = r.Text();
    uint16_t npp = r.U16();
    if (!r.ok()) return false;
    d->presParams.clear();
    for (uint16_t i = 0; i < npp; ++i) {
        PresParamTemplate pp;
        pp.id = r.U32();
        uint16_t len = r.U16();
        if (!r.Bytes(len, &pp.value)) return false;
        d->presParams.push_back(std::move(pp));
    }
    uint16_t nctl = r.U16();
    if (!r.Bytes(nctl, &d->ctlData)) return false;
    uint16_t nchild = r.U16();
    if (!r.ok() || static_cast<size_t>(nchild) * kMinDialogItem > r.remaining()) return false;
    d->children.clear();
    d->children.resize(nchild);
    for (auto& c : d->children)
        if (!ReadDialogItem(r, &c, depth + 1)) return false;
    return r.ok();
}

}  // namespace

void RegisterModule(HMODULE hmod, const RawResource* table, size_t count) {
    if (!table) return;
    Registry& reg = Reg();
    std::lock_guard<std::mutex> lock(reg.mutex);
    for (size_t i = 0; i < count; ++i) reg.entries[Key(hmod, table[i].type, table[i].id)] = table[i];
}

const RawResource* Find(HMODULE hmod, uint32_t type, uint32_t id) {
    Registry& reg = Reg();
    std::lock_guard<std::mutex> lock(reg.mutex);
    auto it = reg.entries.find(Key(hmod, type, id));
    return it == reg.entries.end() ? nullptr : &it->second;
}

bool LoadMenuTemplate(HMODULE hmod, uint32_t id, MenuTemplate* out) {
    const RawResource* raw = Find(hmod, kMenu, id);
    if (!raw || !out) return false;
    resfmt::Reader r(raw->data, raw->size);
    MenuTemplate m;
    m.style = r.U32();
    if (!ReadMenuItems(r, &m.items, 0)) return false;
    *out = std::move(m);
    return true;
}

bool LoadDialogTemplate(HMODULE hmod, uint32_t id, DialogTemplate* out) {
    const RawResource* raw = Find(hmod, kDialog, id);
    if (!raw || !out) return false;
    resfmt::Reader r(raw->data, raw->size);
    DialogTemplate t;
    t.flCreateFlags = r.U32();
    if (!ReadDialogItem(r, &t.frame, 0)) return false;
    *out = std::move(t);
    return true;
}

bool LoadImage(HMODULE hmod, uint32_t type, uint32_t id, Image* out) {
    if (type != kBitmap && type != kPointer && type != kIcon) return false;
    const RawResource* raw = Find(hmod, type, id);
    if (!raw || !out) return false;
    resfmt::Reader r(raw->data, raw->size);
    Image img;
    img.cx = r.U16();
    img.cy = r.U16();
    img.xHot = r.I16();
    img.yHot = r.I16();
    img.bitCount = r.U8();
    r.U8();
    uint16_t ncolors = r.U16();
    if (!r.ok() || (img.bitCount != 4 && img.bitCount != 8) || ncolors == 0 || ncolors > (1u << img.bitCount))
        return false;
    std::vector<uint32_t> palette(ncolors);
    for (auto& c : palette) c = r.U32();
    size_t n = static_cast<size_t>(img.cx) * static_cast<size_t>(img.cy);
    std::vector<uint8_t> index;
    if (!r.Bytes(n, &index)) return false;
    img.argb.resize(n);
    for (size_t i = 0; i < n; ++i) {
        if (index[i] >= ncolors) return false;
        img.argb[i] = palette[index[i]];
    }
    *out = std::move(img);
    return true;
}

bool LoadStringRes(HMODULE hmod, uint32_t id, std::string* out) {
    const RawResource* raw = Find(hmod, kString, id);
    if (!raw || !out) return false;
    out->assign(reinterpret_cast<const char*>(raw->data), raw->size);
    return true;
}

bool LoadAccelTable(HMODULE hmod, uint32_t id, std::vector<AccelEntry>* out) {
    const RawResource* raw = Find(hmod, kAccelTable, id);
    if (!raw || !out) return false;
    resfmt::Reader r(raw->data, raw->size);
    uint16_t count = r.U16();
    r.U16();  // code page: always 850
    if (!r.ok() || static_cast<size_t>(count) * 6 > r.remaining()) return false;
    std::vector<AccelEntry> v(count);
    for (auto& e : v) {
        e.fs = r.U16();
        e.key = r.U16();
        e.cmd = r.U16();
    }
    if (!r.ok()) return false;
    *out = std::move(v);
    return true;
}

bool LoadHelpTable(HMODULE hmod, uint32_t id, std::vector<HelpItem>* out) {
    const RawResource* raw = Find(hmod, kHelpTable, id);
    if (!raw || !out) return false;
    resfmt::Reader r(raw->data, raw->size);
    uint16_t count = r.U16();
    if (!r.ok() || static_cast<size_t>(count) * 6 > r.remaining()) return false;
    std::vector<HelpItem> v(count);
    for (auto& e : v) {
        e.idAppWindow = r.U16();
        e.idSubTable = r.U16();
        e.idExtPanel = r.U16();
    }
    if (!r.ok()) return false;
    *out = std::move(v);
    return true;
}

bool LoadHelpSubTable(HMODULE hmod, uint32_t id, std::vector<uint16_t>* out) {
    const RawResource* raw = Find(hmod, kHelpSubTable, id);
    if (!raw || !out) return false;
    resfmt::Reader r(raw->data, raw->size);
    uint16_t itemSize = r.U16();
    uint16_t count = r.U16();
    if (!r.ok() || static_cast<size_t>(itemSize) * count * 2 > r.remaining()) return false;
    std::vector<uint16_t> v(static_cast<size_t>(itemSize) * count);
    for (auto& w : v) w = r.U16();
    if (!r.ok()) return false;
    *out = std::move(v);
    return true;
}

}  // namespace pm::res

#ifdef PM_TEST_SEAMS
namespace {
// Builds with the test seams: PM_FAULT=string:ID makes string ID one that
// the program's resources lack, so that a program's paths for a missing
// text are run, not assumed.
bool StringFaultInjected(ULONG id) {
    return pm::test::FaultAsked("string", [id](std::string_view arg) { return arg == std::to_string(id); });
}
}  // namespace
#endif

// Copies at most cchMax - 1 bytes of string resource `id` and a zero into
// pchBuffer; returns the number of bytes copied (without the zero), 0 when
// the string is missing or the buffer has no room.
LONG WinLoadString(HAB /*hab*/, HMODULE hmod, ULONG id, LONG cchMax, PSZ pchBuffer) {
    if (!pchBuffer || cchMax <= 0) return 0;
    std::string s;
#ifdef PM_TEST_SEAMS
    if (StringFaultInjected(id)) {
        pchBuffer[0] = '\0';
        return 0;
    }
#endif
    if (!pm::res::LoadStringRes(hmod, id, &s)) {
        pchBuffer[0] = '\0';
        return 0;
    }
    size_t n = s.size();
    if (n > static_cast<size_t>(cchMax - 1)) n = static_cast<size_t>(cchMax - 1);
    std::memcpy(pchBuffer, s.data(), n);
    pchBuffer[n] = '\0';
    return static_cast<LONG>(n);
}
