// Presentation parameters: kept per window, inherited through the owner
// chain when queried, and a change repaints the window and the windows
// that inherit from it.
#include <cstring>

#include "gpi.h"
#include "wm.h"

namespace pm::core {
// Stores raw attribute bytes by id in each window's presParams map, so the reset has nothing of
// its own to clear. A set or removal changes the map first, then sends WM_PRESPARAMCHANGED and
// invalidates, so a procedure that queries during the message sees the new state. Queries and
// notification both climb owner links.
void ResetPresParams() {}
}  // namespace pm::core

using namespace pm::core;
using pm::BackendFuncs;
using pm::Event;
using pm::EventType;
using pm::HostWindow;
using pm::Surface;

namespace {

void NotifyInheritors(HWND hwnd, ULONG id) {
    for (HWND h : AllWindows()) {
        if (h == hwnd) continue;
        Window* w = Win(h);
        if (!w || w->presParams.count(id)) continue;
        bool inherits = false;
        for (Window* o = Win(w->owner); o; o = Win(o->owner)) {
            if (o->hwnd == hwnd) {
                inherits = true;
                break;
            }
            // Comes after the match, since after a set the changed window holds the id itself. If
            // A owns B and B owns C, a value on B hides a change on A from C.
            if (o->presParams.count(id)) break;
        }
        if (!inherits) continue;
        Send(h, WM_PRESPARAMCHANGED, MPFROMLONG(id), 0);
        WinInvalidateRect(h, nullptr, TRUE);
    }
}

}  // namespace

extern "C" {

BOOL WinSetPresParam(HWND hwnd, ULONG id, ULONG cbParam, PVOID pbParam) {
    Window* w = Win(hwnd);
    if (!w || id == 0 || (cbParam && !pbParam)) return FALSE;
    const uint8_t* p = static_cast<const uint8_t*>(pbParam);
    // A cbParam of 0 stores an empty value, which still counts as present and stops inheritance.
    w->presParams[id].assign(p, p + cbParam);
    Send(hwnd, WM_PRESPARAMCHANGED, MPFROMLONG(id), 0);
    WinInvalidateRect(hwnd, nullptr, TRUE);
    NotifyInheritors(hwnd, id);
    return TRUE;
}

BOOL WinRemovePresParam(HWND hwnd, ULONG id) {
    Window* w = Win(hwnd);
    if (!w) return FALSE;
    if (!w->presParams.erase(id)) return FALSE;
    Send(hwnd, WM_PRESPARAMCHANGED, MPFROMLONG(id), 0);
    WinInvalidateRect(hwnd, nullptr, TRUE);
    NotifyInheritors(hwnd, id);
    return TRUE;
}

ULONG WinQueryPresParam(HWND hwnd, ULONG id1, ULONG id2, PULONG pulId, ULONG cbBuf, PVOID pbBuf, ULONG fs) {
    Window* w = Win(hwnd);
    if (!w || (id1 == 0 && id2 == 0) || (fs & ~QPF_VALIDFLAGS)) return 0;
    // Distance outranks id order: id2 on the window itself beats id1 on its owner.
    for (Window* cur = w; cur; cur = Win(cur->owner)) {
        for (int k = 0; k < 2; ++k) {
            ULONG id = k == 0 ? id1 : id2;
            if (!id) continue;
            auto it = cur->presParams.find(id);
            if (it == cur->presParams.end()) continue;
            const auto& v = it->second;
            if (pulId) *pulId = id;
            bool indexForm = (k == 0 && (fs & QPF_ID1COLORINDEX)) || (k == 1 && (fs & QPF_ID2COLORINDEX));
            if (indexForm && v.size() >= 4) {
                // An index attribute asked for as a colour is given as RGB.
                LONG idx;
                memcpy(&idx, v.data(), 4);
                ULONG rgb = pm::gpi::ColorToRgb(idx);
                if (cbBuf < 4 || !pbBuf) return 0;
                memcpy(pbBuf, &rgb, 4);
                return 4;
            }
            // A short buffer gets a truncated value, and the count returned is that of the bytes
            // that fit.
            ULONG n = ULONG(v.size()) < cbBuf ? ULONG(v.size()) : cbBuf;
            if (pbBuf && n) memcpy(pbBuf, v.data(), n);
            return n;
        }
        if (fs & QPF_NOINHERIT) break;
    }
    return 0;
}

}  // extern "C"
