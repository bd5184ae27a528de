// The message recorder of the core's tests.
#include "recorder.h"

#include <algorithm>
#include <sstream>

#include "testing.h"

namespace coretest {
namespace {

std::map<HWND, std::string> g_names;
std::vector<Rec> g_records;
std::vector<ULONG> g_only;
const QMSG* g_dispatching = nullptr;
int g_depth = 0;
bool g_dispatchSeen = false;
std::string g_pendingName;  // the name of the window being created

}  // namespace

void Name(HWND hwnd, const std::string& name) { g_names[hwnd] = name; }

std::string NameOf(HWND hwnd) {
    auto it = g_names.find(hwnd);
    if (it == g_names.end() && !g_pendingName.empty()) {
        g_names[hwnd] = g_pendingName;
        g_pendingName.clear();
        return g_names[hwnd];
    }
    return it == g_names.end() ? "?" : it->second;
}

std::vector<Rec>& Records() { return g_records; }
void Clear() { g_records.clear(); }
void RecordOnly(std::vector<ULONG> msgs) { g_only = std::move(msgs); }

void Note(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (!g_only.empty() && std::find(g_only.begin(), g_only.end(), msg) == g_only.end()) return;
    // The first arrival of the message being dispatched is the posted one;
    // anything else came through a send.
    bool posted = g_dispatching && !g_dispatchSeen && g_dispatching->hwnd == hwnd && g_dispatching->msg == msg &&
                  g_dispatching->mp1 == mp1 && g_dispatching->mp2 == mp2;
    if (posted) g_dispatchSeen = true;
    g_records.push_back(Rec{NameOf(hwnd), msg, posted ? kPosted : kSent, uintptr_t(mp1), uintptr_t(mp2)});
}

MRESULT EXPENTRY RecordingProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    ++g_depth;
    Note(hwnd, msg, mp1, mp2);
    MRESULT r = WinDefWindowProc(hwnd, msg, mp1, mp2);
    --g_depth;
    return r;
}

void Register(HAB hab) { WinRegisterClass(hab, "Rec", RecordingProc, 0, 8); }

static MRESULT Dispatch(HAB hab, QMSG* q) {
    const QMSG* saved = g_dispatching;
    int savedDepth = g_depth;
    bool savedSeen = g_dispatchSeen;
    g_dispatching = q;
    g_dispatchSeen = false;
    g_depth = 0;
    MRESULT r = WinDispatchMsg(hab, q);
    g_dispatching = saved;
    g_dispatchSeen = savedSeen;
    g_depth = savedDepth;
    return r;
}

void Pump(HAB hab) {
    QMSG q;
    while (WinPeekMsg(hab, &q, 0, 0, 0, PM_REMOVE)) {
        if (q.msg == WM_QUIT) {
            WinPostMsg(0, WM_QUIT, 0, 0);
            break;
        }
        Dispatch(hab, &q);
    }
}

bool GetAndDispatch(HAB hab) {
    QMSG q;
    if (!WinGetMsg(hab, &q, 0, 0, 0)) return false;
    Dispatch(hab, &q);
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
    };
    auto it = names.find(msg);
    if (it != names.end()) return it->second;
    if (msg >= WM_USER) return "WM_USER+" + std::to_string(msg - WM_USER);
    std::ostringstream s;
    s << "0x" << std::hex << msg;
    return s.str();
}

static std::string Show(const Rec& r) {
    std::ostringstream s;
    s << r.window << " " << MsgName(r.msg) << (r.how == kPosted ? " posted" : " sent") << " mp1=0x" << std::hex
      << r.mp1 << " mp2=0x" << r.mp2;
    return s.str();
}

void CompareSequence(const std::vector<Rec>& got, const std::vector<Expect>& want, const char* file, int line) {
    size_t g = 0;
    std::ostringstream trace;
    for (const auto& r : got) trace << "  " << Show(r) << "\n";
    for (size_t w = 0; w < want.size(); ++w) {
        const Expect& e = want[w];
        auto matches = [&](const Rec& r) {
            if (r.window != e.window || r.msg != e.msg) return false;
            if ((e.flags & kSent) && r.how != kSent) return false;
            if ((e.flags & kPosted) && r.how != kPosted) return false;
            if ((e.flags & kMp1) && r.mp1 != e.mp1) return false;
            if ((e.flags & kMp2) && r.mp2 != e.mp2) return false;
            return true;
        };
        if (g < got.size() && matches(got[g])) {
            ++g;
            continue;
        }
        if (e.flags & kOptional) continue;
        ADD_FAILURE_AT(file, line) << "entry " << w << " expected: " << e.window << " " << MsgName(e.msg)
                                   << ((e.flags & kPosted) ? " posted" : (e.flags & kSent) ? " sent" : "")
                                   << "\n got " << (g < got.size() ? Show(got[g]) : std::string("nothing"))
                                   << "\nrecorded:\n"
                                   << trace.str();
        return;
    }
    if (g < got.size())
        ADD_FAILURE_AT(file, line) << "unexpected " << Show(got[g]) << "\nrecorded:\n" << trace.str();
}

void CoreTest::SetUp() {
    hab = WinInitialize(0);
    ASSERT_NE(hab, 0u);
    hmq = WinCreateMsgQueue(hab, 0);
    Register(hab);
    Clear();
    RecordOnly({});
    g_names.clear();
}

void CoreTest::TearDown() {
    RecordOnly({});
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    Clear();
}

HWND CoreTest::Make(const std::string& name, HWND parent, LONG x, LONG y, LONG cx, LONG cy, ULONG style, HWND owner,
                    ULONG id) {
    g_pendingName = name;
    HWND h = WinCreateWindow(parent, "Rec", name.c_str(), style, x, y, cx, cy, owner, HWND_TOP, id, nullptr, nullptr);
    g_pendingName.clear();
    if (h) Name(h, name);
    return h;
}

}  // namespace coretest
