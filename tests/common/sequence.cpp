// The message-sequence recorder shared by the core, control, frame, menu
// and dialog tests.
#include "sequence.h"

#include <algorithm>
#include <map>
#include <sstream>

namespace seq {
namespace {

// Records the messages that windows receive and compares them with a table of expected ones. A
// window reports through Note, either from its own procedure or through WatchProc, which Watch
// puts in front of it. The input hook remembers the message last taken from the queue, and Note
// checks arrivals against it to tell posted from sent. The default-procedure wrappers keep a
// nesting count, from which Note marks messages sent by default processing. Start resets the
// names, records and counters but keeps the table of subclassed windows.
std::map<HWND, std::string> g_names;
// The procedure each subclassed window had before, to which WatchProc forwards. Start leaves it
// alone because the subclassing outlasts a recording.
std::map<HWND, PFNWP> g_watched;
std::vector<Rec> g_records;
std::vector<ULONG> g_only;
std::string g_nextName;
// The message the queue handed out last and that has not arrived yet: its
// first arrival at its window is the posted one.
QMSG g_pending{};
bool g_hasPending = false;
// Default procedures running, and how many of them were running when the
// message being dispatched was taken from the queue.
int g_defDepth = 0;
int g_defBase = 0;

BOOL EXPENTRY InputHook(HAB, PQMSG pqmsg, ULONG) {
    if (pqmsg->hwnd) {
        g_pending = *pqmsg;
        g_hasPending = true;
        // A default procedure may run a message loop of its own. Taken at depth 1, a message sets
        // the base to 1, so what its dispatch sends is marked only once the depth reaches 2.
        g_defBase = g_defDepth;
    }
    return FALSE;
}

template <class F>
MRESULT InDefault(F&& f) {
    ++g_defDepth;
    MRESULT r = f();
    --g_defDepth;
    // When the wrapper that was running at the last queue read returns, the base must drop with
    // it. With the depth back at 0, a left-over base of 1 would keep the next default call, at
    // depth 1, from marking anything.
    g_defBase = std::min(g_defBase, g_defDepth);
    return r;
}

MRESULT EXPENTRY WatchProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // Noting comes before forwarding, so a message stands in the record ahead of those its
    // handling sends.
    Note(hwnd, msg, mp1, mp2);
    auto it = g_watched.find(hwnd);
    if (it == g_watched.end()) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    PFNWP pfn = it->second;
    // The procedure is copied out first because erasing invalidates the iterator. A later window
    // that gets the same handle then finds no stale entry.
    if (msg == WM_DESTROY) g_watched.erase(it);
    return pfn(hwnd, msg, mp1, mp2);
}

}  // namespace

void Start(HAB hab) {
    // Once per window system, however often a session starts recording.
    WinReleaseHook(hab, NULLHANDLE, HK_INPUT, reinterpret_cast<PFN>(InputHook), NULLHANDLE);
    WinSetHook(hab, NULLHANDLE, HK_INPUT, reinterpret_cast<PFN>(InputHook), NULLHANDLE);
    g_names.clear();
    g_records.clear();
    g_only.clear();
    g_nextName.clear();
    g_hasPending = false;
    g_defDepth = g_defBase = 0;
}

void Name(HWND hwnd, const std::string& name) { g_names[hwnd] = name; }
void NameNext(const std::string& name) { g_nextName = name; }

std::string NameOf(HWND hwnd) {
    auto it = g_names.find(hwnd);
    if (it != g_names.end()) return it->second;
    if (g_nextName.empty()) return "?";
    // The waiting name goes to one window and is then used up. An unknown window reported as "?"
    // is not stored, so it can still be named later.
    g_names[hwnd] = g_nextName;
    g_nextName.clear();
    return g_names[hwnd];
}

std::vector<Rec>& Records() { return g_records; }
void Clear() { g_records.clear(); }
void RecordOnly(std::vector<ULONG> msgs) { g_only = std::move(msgs); }

std::vector<Rec> Recorded(ULONG msg) {
    std::vector<Rec> out;
    for (const Rec& r : g_records)
        if (r.msg == msg) out.push_back(r);
    return out;
}

void Note(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    bool posted =
        g_hasPending && g_pending.hwnd == hwnd && g_pending.msg == msg && g_pending.mp1 == mp1 && g_pending.mp2 == mp2;
    // Used up even if the filter below drops the message, so a second identical arrival counts as
    // sent.
    if (posted) g_hasPending = false;
    if (!g_only.empty() && std::find(g_only.begin(), g_only.end(), msg) == g_only.end()) return;
    unsigned how = posted ? kPosted : kSent;
    // A posted message never carries the mark, since it came from the queue and not from the
    // default procedure.
    if (!posted && g_defDepth > g_defBase) how |= kDefProc;
    // NameOf runs only for messages that pass the filter, so a dropped one cannot take the name
    // set by NameNext.
    g_records.push_back(Rec{NameOf(hwnd), msg, how, uintptr_t(mp1), uintptr_t(mp2)});
}

MRESULT DefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return InDefault([&] { return WinDefWindowProc(hwnd, msg, mp1, mp2); });
}
MRESULT DefDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return InDefault([&] { return WinDefDlgProc(hwnd, msg, mp1, mp2); });
}
MRESULT CallDefault(PFNWP pfn, HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return InDefault([&] { return pfn(hwnd, msg, mp1, mp2); });
}

void Watch(HWND hwnd, const std::string& name) {
    Name(hwnd, name);
    // Watched already (by an earlier test of the same session): its entry
    // holds the procedure below the recorder.
    if (reinterpret_cast<PFNWP>(WinQueryWindowPtr(hwnd, QWP_PFNWP)) == WatchProc && g_watched.count(hwnd)) return;
    PFNWP pfn = WinSubclassWindow(hwnd, WatchProc);
    if (pfn) g_watched[hwnd] = pfn;
}

void Pump(HAB hab) {
    QMSG q;
    while (WinPeekMsg(hab, &q, NULLHANDLE, 0, 0, PM_REMOVE)) {
        if (q.msg == WM_QUIT) {
            // Put back for the loop outside to find. Without the break, the next peek would fetch
            // it again and the loop would not end.
            WinPostMsg(NULLHANDLE, WM_QUIT, 0, 0);
            break;
        }
        WinDispatchMsg(hab, &q);
        // The target may not have reported the message. Forgetting it keeps a later sent message
        // with the same values from passing as posted.
        g_hasPending = false;
    }
}

bool GetAndDispatch(HAB hab) {
    QMSG q;
    if (!WinGetMsg(hab, &q, NULLHANDLE, 0, 0)) return false;
    WinDispatchMsg(hab, &q);
    g_hasPending = false;
    return true;
}

std::string MsgName(ULONG msg) {
    static const std::map<ULONG, const char*> names = {
        {WM_CREATE, "WM_CREATE"},
        {WM_DESTROY, "WM_DESTROY"},
        {WM_ENABLE, "WM_ENABLE"},
        {WM_SHOW, "WM_SHOW"},
        {WM_MOVE, "WM_MOVE"},
        {WM_SIZE, "WM_SIZE"},
        {WM_ADJUSTWINDOWPOS, "WM_ADJUSTWINDOWPOS"},
        {WM_SETWINDOWPARAMS, "WM_SETWINDOWPARAMS"},
        {WM_QUERYWINDOWPARAMS, "WM_QUERYWINDOWPARAMS"},
        {WM_HITTEST, "WM_HITTEST"},
        {WM_ACTIVATE, "WM_ACTIVATE"},
        {WM_SETFOCUS, "WM_SETFOCUS"},
        {WM_COMMAND, "WM_COMMAND"},
        {WM_SYSCOMMAND, "WM_SYSCOMMAND"},
        {WM_HELP, "WM_HELP"},
        {WM_CONTROL, "WM_CONTROL"},
        {WM_INITDLG, "WM_INITDLG"},
        {WM_INITMENU, "WM_INITMENU"},
        {WM_MENUEND, "WM_MENUEND"},
        {WM_MINMAXFRAME, "WM_MINMAXFRAME"},
        {WM_PAINT, "WM_PAINT"},
        {WM_TIMER, "WM_TIMER"},
        {WM_CLOSE, "WM_CLOSE"},
        {WM_QUIT, "WM_QUIT"},
        {WM_PRESPARAMCHANGED, "WM_PRESPARAMCHANGED"},
        {WM_CONTROLPOINTER, "WM_CONTROLPOINTER"},
        {WM_TRANSLATEACCEL, "WM_TRANSLATEACCEL"},
        {WM_WINDOWPOSCHANGED, "WM_WINDOWPOSCHANGED"},
        {WM_MOUSEMOVE, "WM_MOUSEMOVE"},
        {WM_BUTTON1DOWN, "WM_BUTTON1DOWN"},
        {WM_BUTTON1UP, "WM_BUTTON1UP"},
        {WM_BUTTON1DBLCLK, "WM_BUTTON1DBLCLK"},
        {WM_BUTTON2DOWN, "WM_BUTTON2DOWN"},
        {WM_BUTTON2UP, "WM_BUTTON2UP"},
        {WM_BUTTON2DBLCLK, "WM_BUTTON2DBLCLK"},
        {WM_CHAR, "WM_CHAR"},
        {WM_BUTTON1CLICK, "WM_BUTTON1CLICK"},
        {WM_BUTTON2CLICK, "WM_BUTTON2CLICK"},
        {WM_MOUSEWHEEL, "WM_MOUSEWHEEL"},
        {WM_VSCROLL, "WM_VSCROLL"},
        {WM_HSCROLL, "WM_HSCROLL"},
    };
    auto it = names.find(msg);
    if (it != names.end()) return it->second;
    if (msg >= WM_USER) return "WM_USER+" + std::to_string(msg - WM_USER);
    std::ostringstream s;
    s << "0x" << std::hex << msg;
    return s.str();
}

namespace {

std::string Show(const Rec& r) {
    std::ostringstream s;
    s << r.window << " " << MsgName(r.msg) << ((r.how & kPosted) ? " posted" : " sent")
      << ((r.how & kDefProc) ? " (default procedure)" : "") << " mp1=0x" << std::hex << r.mp1 << " mp2=0x" << r.mp2;
    return s.str();
}

std::string Show(const Expect& e) {
    std::ostringstream s;
    s << e.window << " " << MsgName(e.msg)
      << ((e.flags & kPosted) ? " posted"
          : (e.flags & kSent) ? " sent"
                              : "")
      << ((e.flags & kDefProc) ? " (default procedure)" : "") << std::hex;
    if (e.flags & kMp1) s << " mp1=0x" << e.mp1;
    if (e.flags & kMp1Low) s << " mp1 low word 0x" << (e.mp1 & 0xFFFF);
    if (e.flags & kMp2) s << " mp2=0x" << e.mp2;
    if (e.flags & kMp2Low) s << " mp2 low word 0x" << (e.mp2 & 0xFFFF);
    if (e.flags & kOptional) s << " (optional)";
    return s.str();
}

bool Matches(const Rec& r, const Expect& e) {
    if (r.window != e.window || r.msg != e.msg) return false;
    if ((e.flags & kSent) && !(r.how & kSent)) return false;
    if ((e.flags & kPosted) && !(r.how & kPosted)) return false;
    if ((e.flags & kDefProc) && !(r.how & kDefProc)) return false;
    if ((e.flags & kMp1) && r.mp1 != e.mp1) return false;
    if ((e.flags & kMp2) && r.mp2 != e.mp2) return false;
    // Only the low 16 bits count: a recorded 0x0002000A matches an expected 10.
    if ((e.flags & kMp1Low) && (r.mp1 & 0xFFFF) != (e.mp1 & 0xFFFF)) return false;
    if ((e.flags & kMp2Low) && (r.mp2 & 0xFFFF) != (e.mp2 & 0xFFFF)) return false;
    return true;
}

void Compare(const std::vector<Rec>& got, const std::vector<Expect>& want, const char* file, int line) {
    std::ostringstream trace;
    for (const auto& r : got) trace << "  " << Show(r) << "\n";
    size_t g = 0;
    for (size_t w = 0; w < want.size(); ++w) {
        const Expect& e = want[w];
        if (g < got.size() && Matches(got[g], e)) {
            ++g;
            continue;
        }
        // An optional entry is passed over while the record stays put: for A, optional B, C, a
        // record of A, C matches. There is no going back, so an optional A takes the first A even
        // if a required A follows.
        if (e.flags & kOptional) continue;
        ADD_FAILURE_AT(file, line) << "entry " << w << " expected: " << Show(e) << "\n got "
                                   << (g < got.size() ? Show(got[g]) : std::string("the end of the record"))
                                   << "\nrecorded:\n"
                                   << trace.str();
        // One mismatch shifts everything after it, so only the first is reported.
        return;
    }
    if (g < got.size())
        ADD_FAILURE_AT(file, line) << "unexpected " << Show(got[g]) << " after the expected ones\nrecorded:\n"
                                   << trace.str();
}

}  // namespace

void CompareWhole(const std::vector<Rec>& got, const std::vector<Expect>& want, const char* file, int line) {
    Compare(got, want, file, line);
}

void CompareMentioned(const std::vector<Rec>& got, const std::vector<Expect>& want, const char* file, int line) {
    std::vector<Rec> reduced;
    for (const Rec& r : got)
        for (const Expect& e : want)
            if (r.window == e.window && r.msg == e.msg) {
                reduced.push_back(r);
                // Two table entries may name the same window and message; the break keeps the
                // record from being copied twice. Parameters and flags are not looked at here, so
                // a record with wrong parameters stays and fails in Compare.
                break;
            }
    Compare(reduced, want, file, line);
}

}  // namespace seq
