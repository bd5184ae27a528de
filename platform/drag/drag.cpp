// Direct manipulation: string handles, the DRAGINFO records and their
// items, the checks a target makes, and the conversation with the windows
// under the pointer, both for a drag from a PM window (DrgDrag) and for
// files dragged from another program of the desktop (the backend's
// DragOver, DragLeave and Drop events).
//
// Sections: string handles · records · checks · the conversation ·
// drags from other programs · DrgDrag.
#include <cstring>
#include <map>
#include <memory>

#include "backend.h"
#include "core.h"
#include "drag.h"
#include "pm/pmdrag.h"

namespace pm::drag {
namespace {

// ---- String handles -------------------------------------------------------

std::map<HSTR, std::string>& Strings() {
    static std::map<HSTR, std::string> m;
    return m;
}
const pm::core::LiveCount kStrings("drag-strings", [] { return Strings().size(); });
HSTR g_nextStr = 0;

HSTR NewStrHandle(std::string text) {
    // The low word of a handle is never 0, as for every handle of the layer.
    do {
        ++g_nextStr;
    } while ((g_nextStr & 0xffff) == 0 || Strings().count(g_nextStr));
    Strings()[g_nextStr] = std::move(text);
    return g_nextStr;
}

const std::string* StrOf(HSTR h) {
    auto it = Strings().find(h);
    return it == Strings().end() ? nullptr : &it->second;
}

// ---- Records ----------------------------------------------------------------

// A DRAGINFO and its items in one block. `holds` counts the allocation and
// every access not yet freed; a record the layer made for another
// program's drag is held by the layer besides, which no DrgFreeDraginfo of
// a window can give up.
struct Record {
    std::unique_ptr<unsigned char[]> mem;
    int holds = 0;
    bool fLayerHold = false;
};

std::map<PDRAGINFO, Record>& Records() {
    static std::map<PDRAGINFO, Record> m;
    return m;
}
const pm::core::LiveCount kRecords("draginfos", [] { return Records().size(); });

Record* RecordOf(PDRAGINFO p) {
    auto it = Records().find(p);
    return it == Records().end() ? nullptr : &it->second;
}

void ForgetIfUnheld(PDRAGINFO p) {
    Record* r = RecordOf(p);
    if (r && r->holds <= 0 && !r->fLayerHold) Records().erase(p);
}

constexpr ULONG kMaxItems = 0xffff;  // cditem is 16 bits

PDRAGINFO NewRecord(ULONG cditem) {
    if (cditem == 0 || cditem > kMaxItems) return nullptr;
    size_t cb = sizeof(DRAGINFO) + size_t(cditem) * sizeof(DRAGITEM);
    std::unique_ptr<unsigned char[]> mem(new unsigned char[cb]());
    auto* p = reinterpret_cast<PDRAGINFO>(mem.get());
    p->cbDraginfo = ULONG(cb);
    p->cbDragitem = USHORT(sizeof(DRAGITEM));
    p->usOperation = DO_DEFAULT;
    p->cditem = USHORT(cditem);
    Record& r = Records()[p];
    r.mem = std::move(mem);
    return p;
}

PDRAGITEM ItemOf(PDRAGINFO p, ULONG i) {
    if (!RecordOf(p) || i >= p->cditem) return nullptr;
    return reinterpret_cast<PDRAGITEM>(reinterpret_cast<unsigned char*>(p) + sizeof(DRAGINFO)) + i;
}

// ---- The conversation with the windows under the pointer -------------------

struct Conversation {
    PDRAGINFO pdinfo = nullptr;
    HWND hwndTarget = 0;  // the window asked last
    USHORT usIndicator = DOR_NODROP;
    USHORT usOp = 0;
    HPOINTER hptrBefore = 0;  // shown before the drag came
    LONG x = 0, y = 0;
    bool fAsked = false;
};

// The conversation whose DM_DRAGOVER is being answered (DrgSetDragPointer
// belongs to it), and the pointer its target asked for.
Conversation* g_asking = nullptr;
HPOINTER g_hptrAsked = 0;
std::string g_lastAnswer = "none";

bool Inside(HWND h, HWND hwndAncestor) { return h == hwndAncestor || WinIsChild(h, hwndAncestor); }

// The window a drop at the screen point would go to: the innermost visible
// window there, if it and all its parents are enabled and no modal window
// of another part of the program is running.
HWND TargetAt(LONG x, LONG y) {
    POINTL ptl{x, y};
    HWND h = WinWindowFromPoint(HWND_DESKTOP, &ptl, TRUE);
    if (!h || h == HWND_DESKTOP) return 0;
    for (HWND p = h; p && p != HWND_DESKTOP; p = WinQueryWindow(p, QW_PARENT))
        if (!WinIsWindowEnabled(p)) return 0;
    HWND modal = pm::core::CurrentModal();
    if (modal && !Inside(h, modal)) return 0;
    return h;
}

const char* IndicatorName(USHORT us) {
    switch (us) {
        case DOR_DROP: return "drop";
        case DOR_NODROPOP: return "nodropop";
        case DOR_NEVERDROP: return "neverdrop";
        default: return "nodrop";
    }
}

const char* OperationName(USHORT us) {
    switch (us) {
        case DO_COPY: return "copy";
        case DO_MOVE: return "move";
        case DO_LINK: return "link";
        case DO_CREATE: return "create";
        default: return "other";
    }
}

void ShowPointerFor(const Conversation& c, HPOINTER hptrAsked) {
    HPOINTER h = 0;
    if (c.usIndicator == DOR_DROP)
        h = hptrAsked ? hptrAsked
                      : WinQuerySysPointer(HWND_DESKTOP, c.pdinfo->cditem > 1 ? SPTR_MULTFILE : SPTR_FILE, FALSE);
    else
        h = WinQuerySysPointer(HWND_DESKTOP, SPTR_ILLEGAL, FALSE);
    if (!WinSetPointer(HWND_DESKTOP, h))
        WinSetPointer(HWND_DESKTOP, WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW, FALSE));
}

void Leave(Conversation* c) {
    if (c->hwndTarget && WinIsWindow(0, c->hwndTarget))
        WinSendMsg(c->hwndTarget, DM_DRAGLEAVE, MPFROMP(c->pdinfo), MPVOID);
    c->hwndTarget = 0;
    c->usIndicator = DOR_NODROP;
    c->usOp = 0;
}

// Asks the window at the point (after a DM_DRAGLEAVE to the one asked
// before, if it is another) and shows the pointer that goes with its answer.
void AskAt(Conversation* c, LONG x, LONG y) {
    if (!c->fAsked) {
        c->hptrBefore = WinQueryPointer(HWND_DESKTOP);
        c->fAsked = true;
    }
    HWND target = TargetAt(x, y);
    if (target != c->hwndTarget) Leave(c);
    c->x = x;
    c->y = y;
    c->pdinfo->xDrop = SHORT(x);
    c->pdinfo->yDrop = SHORT(y);
    c->hwndTarget = target;
    c->usIndicator = DOR_NODROP;
    c->usOp = 0;
    HPOINTER hptrAsked = 0;
    if (target) {
        Conversation* outer = g_asking;
        HPOINTER outerPtr = g_hptrAsked;
        g_asking = c;
        g_hptrAsked = 0;
        MRESULT mr = WinSendMsg(target, DM_DRAGOVER, MPFROMP(c->pdinfo), MPVOID);
        hptrAsked = g_hptrAsked;
        g_asking = outer;
        g_hptrAsked = outerPtr;
        c->usIndicator = SHORT1FROMMR(mr);
        c->usOp = SHORT2FROMMR(mr);
        if (!WinIsWindow(0, target)) {
            // The window went away while it answered.
            c->hwndTarget = 0;
            c->usIndicator = DOR_NODROP;
        }
    }
    g_lastAnswer = IndicatorName(c->usIndicator);
    if (c->usIndicator == DOR_DROP) g_lastAnswer += std::string(" ") + OperationName(c->usOp);
    ShowPointerFor(*c, hptrAsked);
}

void RestorePointer(Conversation* c) {
    if (!c->fAsked) return;
    c->fAsked = false;
    if (!c->hptrBefore || !WinSetPointer(HWND_DESKTOP, c->hptrBefore))
        WinSetPointer(HWND_DESKTOP, WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW, FALSE));
}

// Ends the conversation: the drop goes to the window that last took it,
// else that window is told the drag left. Returns the window that got
// DM_DROP, or 0.
HWND Finish(Conversation* c, bool fDrop) {
    RestorePointer(c);
    if (fDrop && c->hwndTarget && c->usIndicator == DOR_DROP && WinIsWindow(0, c->hwndTarget)) {
        HWND target = c->hwndTarget;
        c->hwndTarget = 0;
        WinSendMsg(target, DM_DROP, MPFROMP(c->pdinfo), MPVOID);
        return target;
    }
    Leave(c);
    return 0;
}

// ---- Drags from other programs ---------------------------------------------

struct Foreign {
    bool fActive = false;
    bool fDropping = false;  // DM_DROP is being handled (it may run a dialog)
    std::vector<std::string> files;
    Conversation conv;
};
Foreign g_foreign;

USHORT OperationOf(unsigned dropOp) {
    switch (dropOp) {
        case kDropCopy: return DO_COPY;
        case kDropMove: return DO_MOVE;
        case kDropLink: return DO_LINK;
        case kDropCreate: return DO_CREATE;
        case kDropUnknown: return DO_UNKNOWN;
        default: return DO_DEFAULT;
    }
}

void SetItemFor(PDRAGITEM item, ULONG i, const std::string& path) {
    HostFileItem f = DescribeHostFile(path);
    item->hwndItem = 0;
    item->ulItemID = i;
    item->hstrType = NewStrHandle(f.fText ? DRT_TEXT : DRT_UNKNOWN);
    item->hstrRMF = NewStrHandle(std::string("<" DRM_OS2FILE ",") + (f.fText ? DRF_TEXT : DRF_UNKNOWN) + ">");
    item->hstrContainerName = NewStrHandle(f.container);
    item->hstrSourceName = NewStrHandle(f.source);
    item->hstrTargetName = NewStrHandle(f.source);
    item->fsControl = f.fFolder ? DC_CONTAINER : 0;
    item->fsSupportedOps = DO_COPYABLE | DO_MOVEABLE | DO_LINKABLE;
}

void StartForeign(const std::vector<std::string>& files) {
    // A drag of more files than a record holds offers the first ones.
    ULONG n = ULONG(std::min<size_t>(files.size(), kMaxItems));
    PDRAGINFO p = NewRecord(n);
    if (!p) return;
    RecordOf(p)->fLayerHold = true;
    p->hwndSource = NULLHANDLE;
    for (ULONG i = 0; i < n; ++i) SetItemFor(ItemOf(p, i), i, files[i]);
    g_foreign.fActive = true;
    g_foreign.files = files;
    g_foreign.conv = Conversation{};
    g_foreign.conv.pdinfo = p;
}

void EndForeign(bool fDrop) {
    if (!g_foreign.fActive) return;
    PDRAGINFO p = g_foreign.conv.pdinfo;
    g_foreign.fDropping = fDrop;
    Finish(&g_foreign.conv, fDrop);
    g_foreign.fDropping = false;
    g_foreign.fActive = false;
    g_foreign.files.clear();
    // The names go with the drag; a window that still holds the record
    // (an access not freed) keeps the record itself.
    if (Record* r = RecordOf(p)) {
        DrgDeleteDraginfoStrHandles(p);
        r->fLayerHold = false;
        ForgetIfUnheld(p);
    }
}

void Answer(bool accept, USHORT usOp) {
    BackendFuncs* b = Backend();
    unsigned op = kDropCopy;
    if (usOp == DO_MOVE) op = kDropMove;
    if (usOp == DO_LINK) op = kDropLink;
    b->dropAnswer(accept, op);
}

// A drag refused before any window is asked.
void RefuseUnasked() {
    g_lastAnswer = "nodrop";
    Answer(false, 0);
}

void OnForeignEvent(const Event& ev) {
    if (g_foreign.fDropping) {
        // A drop is being handled (its window may be asking the user):
        // nothing else is taken until it is done.
        if (ev.type == EventType::DragOver) RefuseUnasked();
        return;
    }
    if (ev.type == EventType::DragLeave) {
        EndForeign(false);
        return;
    }
    if (ev.files.empty()) {
        if (ev.type == EventType::DragOver) RefuseUnasked();
        return;
    }
    bool same = g_foreign.fActive && g_foreign.files == ev.files;
    if (!same) {
        EndForeign(false);
        StartForeign(ev.files);
        if (!g_foreign.fActive) {
            RefuseUnasked();
            return;
        }
    }
    Conversation* c = &g_foreign.conv;
    USHORT usOp = OperationOf(ev.dropOp);
    if (ev.type == EventType::DragOver || !same || c->x != ev.x || c->y != ev.y || c->pdinfo->usOperation != usOp ||
        TargetAt(ev.x, ev.y) != c->hwndTarget) {
        c->pdinfo->usOperation = usOp;
        AskAt(c, ev.x, ev.y);
    }
    if (ev.type == EventType::DragOver) {
        Answer(c->usIndicator == DOR_DROP, c->usOp);
        return;
    }
    EndForeign(true);
}

// The window system goes: a drag in progress ends without a word to its
// windows, which go too.
void ForgetForeign() {
    if (!g_foreign.fActive) return;
    g_foreign.conv.hwndTarget = 0;
    g_foreign.conv.fAsked = false;
    EndForeign(false);
}

struct Registration {
    Registration() {
        pm::core::SetDropHandler(OnForeignEvent);
        pm::core::RegisterTerminateHook(ForgetForeign);
    }
} g_registration;

// ---- DrgDrag --------------------------------------------------------------

// Ctrl copies, Shift moves, both link; without either the target chooses.
USHORT OperationFromKeys(USHORT fsKc) {
    bool ctrl = (fsKc & KC_CTRL) != 0, shift = (fsKc & KC_SHIFT) != 0;
    if (ctrl && shift) return DO_LINK;
    if (ctrl) return DO_COPY;
    if (shift) return DO_MOVE;
    return DO_DEFAULT;
}

bool g_inDrgDrag = false;

}  // namespace

std::vector<std::string> NameList(std::string_view list) {
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos <= list.size()) {
        size_t comma = list.find(',', pos);
        std::string_view name =
            list.substr(pos, comma == std::string_view::npos ? std::string_view::npos : comma - pos);
        while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
        while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
        if (!name.empty()) out.emplace_back(name);
        if (comma == std::string_view::npos) break;
        pos = comma + 1;
    }
    return out;
}

std::vector<std::pair<std::string, std::string>> RmfPairs(std::string_view rmf) {
    std::vector<std::pair<std::string, std::string>> out;
    size_t i = 0;
    auto skipBlanks = [&] {
        while (i < rmf.size() && rmf[i] == ' ') ++i;
    };
    // The text up to the closing character, or false when it is missing.
    auto group = [&](char close, std::string_view* inner) {
        size_t e = rmf.find(close, i);
        if (e == std::string_view::npos) return false;
        *inner = rmf.substr(i, e - i);
        i = e + 1;
        return true;
    };
    while (i < rmf.size()) {
        skipBlanks();
        if (i >= rmf.size()) break;
        std::string_view inner;
        bool ok = false;
        if (rmf[i] == '<') {
            ++i;
            if (group('>', &inner)) {
                auto names = NameList(inner);
                if (names.size() == 2 && inner.find(',') != std::string_view::npos) {
                    out.emplace_back(names[0], names[1]);
                    ok = true;
                }
            }
        } else if (rmf[i] == '(') {
            ++i;
            std::string_view mechs, fmts;
            if (group(')', &mechs)) {
                skipBlanks();
                if (i < rmf.size() && (rmf[i] == 'x' || rmf[i] == 'X')) {
                    ++i;
                    skipBlanks();
                    if (i < rmf.size() && rmf[i] == '(') {
                        ++i;
                        if (group(')', &fmts)) {
                            for (const std::string& m : NameList(mechs))
                                for (const std::string& f : NameList(fmts)) out.emplace_back(m, f);
                            ok = true;
                        }
                    }
                }
            }
        }
        // Past this entry to the comma before the next one.
        size_t comma = rmf.find(',', i);
        if (!ok && comma == std::string_view::npos) break;
        if (comma == std::string_view::npos) break;
        i = comma + 1;
    }
    return out;
}

}  // namespace pm::drag

std::string pm::core::LastDragAnswer() { return pm::drag::g_lastAnswer; }

using namespace pm::drag;

extern "C" {

HSTR DrgAddStrHandle(PCSZ psz) { return psz ? NewStrHandle(psz) : NULLHANDLE; }

ULONG DrgQueryStrName(HSTR hstr, ULONG cbBuffer, PSZ pBuffer) {
    const std::string* s = StrOf(hstr);
    if (!s || !pBuffer || cbBuffer == 0) return 0;
    size_t n = std::min<size_t>(s->size(), cbBuffer - 1);
    std::memcpy(pBuffer, s->data(), n);
    pBuffer[n] = 0;
    return ULONG(n);
}

ULONG DrgQueryStrNameLen(HSTR hstr) {
    const std::string* s = StrOf(hstr);
    return s ? ULONG(s->size()) : 0;
}

BOOL DrgDeleteStrHandle(HSTR hstr) { return Strings().erase(hstr) ? TRUE : FALSE; }

PDRAGINFO DrgAllocDraginfo(ULONG cditem) {
    PDRAGINFO p = NewRecord(cditem);
    if (p) RecordOf(p)->holds = 1;
    return p;
}

BOOL DrgAccessDraginfo(PDRAGINFO pdinfo) {
    Record* r = RecordOf(pdinfo);
    if (!r) return FALSE;
    ++r->holds;
    return TRUE;
}

BOOL DrgFreeDraginfo(PDRAGINFO pdinfo) {
    Record* r = RecordOf(pdinfo);
    if (!r || r->holds <= 0) return FALSE;
    --r->holds;
    ForgetIfUnheld(pdinfo);
    return TRUE;
}

BOOL DrgDeleteDraginfoStrHandles(PDRAGINFO pdinfo) {
    if (!RecordOf(pdinfo)) return FALSE;
    for (ULONG i = 0; i < pdinfo->cditem; ++i) {
        PDRAGITEM it = ItemOf(pdinfo, i);
        for (HSTR* h :
             {&it->hstrType, &it->hstrRMF, &it->hstrContainerName, &it->hstrSourceName, &it->hstrTargetName}) {
            DrgDeleteStrHandle(*h);
            *h = NULLHANDLE;
        }
    }
    return TRUE;
}

ULONG DrgQueryDragitemCount(PDRAGINFO pdinfo) { return RecordOf(pdinfo) ? pdinfo->cditem : 0; }

PDRAGITEM DrgQueryDragitemPtr(PDRAGINFO pdinfo, ULONG i) { return ItemOf(pdinfo, i); }

BOOL DrgSetDragitem(PDRAGINFO pdinfo, PDRAGITEM pditem, ULONG cbBuffer, ULONG iItem) {
    PDRAGITEM to = ItemOf(pdinfo, iItem);
    if (!to || !pditem || cbBuffer != sizeof(DRAGITEM)) return FALSE;
    *to = *pditem;
    return TRUE;
}

BOOL DrgVerifyType(PDRAGITEM pditem, PCSZ pszType) {
    if (!pditem || !pszType) return FALSE;
    const std::string* types = StrOf(pditem->hstrType);
    if (!types) return FALSE;
    auto have = NameList(*types);
    for (const std::string& want : NameList(pszType))
        for (const std::string& t : have)
            if (t == want) return TRUE;
    return FALSE;
}

BOOL DrgVerifyRMF(PDRAGITEM pditem, PCSZ pszMech, PCSZ pszFmt) {
    if (!pditem) return FALSE;
    const std::string* rmf = StrOf(pditem->hstrRMF);
    if (!rmf) return FALSE;
    for (const auto& [mech, fmt] : RmfPairs(*rmf))
        if ((!pszMech || mech == pszMech) && (!pszFmt || fmt == pszFmt)) return TRUE;
    return FALSE;
}

BOOL DrgSetDragPointer(PDRAGINFO pdinfo, HPOINTER hptr) {
    // Only the window answering a DM_DRAGOVER of this drag sets its pointer.
    if (!g_asking || g_asking->pdinfo != pdinfo || !RecordOf(pdinfo)) return FALSE;
    g_hptrAsked = hptr;
    return TRUE;
}

HWND DrgDrag(HWND hwndSource, PDRAGINFO pdinfo, PDRAGIMAGE, ULONG, LONG vkTerminate, PVOID) {
    if (g_inDrgDrag || !RecordOf(pdinfo) || !WinIsWindow(0, hwndSource)) return NULLHANDLE;
    if (vkTerminate != VK_BUTTON1 && vkTerminate != VK_BUTTON2 && vkTerminate != VK_ENDDRAG) return NULLHANDLE;
    HAB hab = WinQueryAnchorBlock(hwndSource);
    g_inDrgDrag = true;
    pdinfo->hwndSource = hwndSource;
    Conversation c;
    c.pdinfo = pdinfo;
    WinSetCapture(HWND_DESKTOP, hwndSource);
    POINTL ptl{0, 0};
    WinQueryPointerPos(HWND_DESKTOP, &ptl);
    USHORT fsNow = 0;
    if (WinGetKeyState(HWND_DESKTOP, VK_CTRL) & 0x8000) fsNow |= KC_CTRL;
    if (WinGetKeyState(HWND_DESKTOP, VK_SHIFT) & 0x8000) fsNow |= KC_SHIFT;
    pdinfo->usOperation = OperationFromKeys(fsNow);
    AskAt(&c, ptl.x, ptl.y);
    HWND result = NULLHANDLE;
    QMSG q;
    for (;;) {
        if (!WinGetMsg(hab, &q, 0, 0, 0)) {
            // WM_QUIT ends the drag and is kept for the program's own loop.
            Finish(&c, false);
            WinPostMsg(NULLHANDLE, WM_QUIT, MPVOID, MPVOID);
            break;
        }
        bool up1 = q.msg == WM_BUTTON1UP, up2 = q.msg == WM_BUTTON2UP;
        if ((up1 && vkTerminate != VK_BUTTON2) || (up2 && vkTerminate != VK_BUTTON1)) {
            WinQueryPointerPos(HWND_DESKTOP, &ptl);
            if (ptl.x != c.x || ptl.y != c.y) AskAt(&c, ptl.x, ptl.y);
            result = Finish(&c, true);
            break;
        }
        if (q.msg == WM_MOUSEMOVE) {
            WinQueryPointerPos(HWND_DESKTOP, &ptl);
            USHORT usOp = OperationFromKeys(SHORT2FROMMP(q.mp2));
            if (ptl.x != c.x || ptl.y != c.y || usOp != pdinfo->usOperation) {
                pdinfo->usOperation = usOp;
                AskAt(&c, ptl.x, ptl.y);
            }
            continue;
        }
        if (q.msg >= WM_MOUSEFIRST && q.msg <= WM_MOUSELAST) continue;
        if (q.msg == WM_CHAR) {
            USHORT fs = SHORT1FROMMP(q.mp1);
            if ((fs & KC_VIRTUALKEY) && !(fs & KC_KEYUP) && SHORT2FROMMP(q.mp2) == VK_ESC) {
                Finish(&c, false);
                break;
            }
            // Ctrl and Shift change the operation at once.
            USHORT usOp = OperationFromKeys(fs);
            if (usOp != pdinfo->usOperation) {
                pdinfo->usOperation = usOp;
                AskAt(&c, c.x, c.y);
            }
            continue;
        }
        WinDispatchMsg(hab, &q);
    }
    if (WinQueryCapture(HWND_DESKTOP) == hwndSource) WinSetCapture(HWND_DESKTOP, NULLHANDLE);
    g_inDrgDrag = false;
    return result;
}

}  // extern "C"
