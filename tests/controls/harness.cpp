// The PM session, the owner window with its recorder and the screen
// helpers shared by the control tests.
#include "harness.h"

#include <algorithm>
#include <sstream>

#include "testing.h"

namespace ctltest {

// Starts the PM session, records what controls tell their owner and reads results back from the
// screen. Session runs once, before the first test; SetUp then gives each test an owner window,
// subclassed so that messages pass through Recorder to the log, to g_onNote and on to OwnerProc.
// Tests add controls with Create, play input with Run and compare the log, the window text or
// pixels. Log and hook belong to the whole process, so TearDown empties both for the next test.
HAB g_hab = NULLHANDLE;
// Called with each record as it is noted; empty when no test has set it.
std::function<void(const Rec&)> g_onNote;

namespace {

// The owner's procedure from before the subclassing, to which Recorder passes every message.
PFNWP g_pfnOwner = nullptr;

// Limits the log to input, commands and notifications; painting and sizing would bury them.
bool Kept(ULONG msg) {
    switch (msg) {
        case WM_COMMAND:
        case WM_CONTROL:
        case WM_VSCROLL:
        case WM_HSCROLL:
        case WM_HELP:
        case WM_SYSCOMMAND:
        case WM_CHAR:
        case WM_BUTTON1DOWN: return true;
        default: return false;
    }
}

// The recorder: a subclass of the owner that notes what the controls tell
// it, then lets the owner's own procedure answer.
MRESULT EXPENTRY Recorder(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // Key-up transitions are of no interest; every test presses keys.
    bool fKeyUp = msg == WM_CHAR && (SHORT1FROMMP(mp1) & KC_KEYUP);
    if (Kept(msg) && !fKeyUp) {
        seq::Note(hwnd, msg, mp1, mp2);
        // Has to follow Note, since the hook is given the record just added.
        if (g_onNote) g_onNote(Log().back());
    }
    return g_pfnOwner(hwnd, msg, mp1, mp2);
}

// The owner: white, so that what a control draws stands out.
MRESULT EXPENTRY OwnerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_PAINT) {
        RECTL r;
        HPS hps = WinBeginPaint(hwnd, NULLHANDLE, &r);
        // Replaces the update rectangle by the whole window. The owner clips its children, so the
        // fill leaves the controls alone.
        WinQueryWindowRect(hwnd, &r);
        WinFillRect(hps, &r, CLR_WHITE);
        WinEndPaint(hps);
        return 0;
    }
    if (msg == WM_BUTTON1DOWN) return MRFROMLONG(TRUE);
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

class Session : public ::testing::Environment {
public:
    void SetUp() override {
        g_hab = WinInitialize(0);
        ASSERT_NE(g_hab, NULLHANDLE);
        // Windows need the queue, so it comes before any of them.
        ASSERT_NE(WinCreateMsgQueue(g_hab, 0), NULLHANDLE);
        ASSERT_TRUE(WinRegisterClass(g_hab, "CtlTestOwner", OwnerProc, CS_SIZEREDRAW | CS_CLIPCHILDREN, 0));
        seq::Start(g_hab);
    }
};

// The variable exists to make the registration run before main. Google Test owns the object and
// deletes it.
const auto* g_session = ::testing::AddGlobalTestEnvironment(new Session);

}  // namespace

size_t CountNotes(USHORT id, USHORT code) {
    size_t n = 0;
    for (const Rec& r : Recorded(WM_CONTROL))
        if (r.mp1 == Pack(id, code)) n++;
    return n;
}

void PutClipboard(const char* psz, ULONG fmt) {
    ASSERT_TRUE(WinOpenClipbrd(g_hab));
    WinEmptyClipbrd(g_hab);
    // The old contents are emptied first, so no other format stays beside the new text.
    WinSetClipbrdData(g_hab, reinterpret_cast<uintptr_t>(psz), fmt, CFI_POINTER);
    WinCloseClipbrd(g_hab);
}

std::string ClipboardText(ULONG fmt) {
    std::string s;
    if (!WinOpenClipbrd(g_hab)) return s;
    // Copied while the clipboard is still open, because the pointer belongs to the clipboard.
    // Missing data and a failed open both give an empty string.
    if (uintptr_t u = WinQueryClipbrdData(g_hab, fmt)) s = reinterpret_cast<const char*>(u);
    WinCloseClipbrd(g_hab);
    return s;
}

void ControlTest::SetUp() {
    hwndOwner = WinCreateWindow(HWND_DESKTOP, "CtlTestOwner", "Owner", WS_CLIPCHILDREN, 100, 100, 600, 400, NULLHANDLE,
                                HWND_TOP, 1, nullptr, nullptr);
    ASSERT_NE(hwndOwner, NULLHANDLE);
    seq::Name(hwndOwner, "owner");
    g_pfnOwner = WinSubclassWindow(hwndOwner, Recorder);
    ASSERT_NE(g_pfnOwner, nullptr);
    // Shown only after the subclassing; what this brings into the log is cleared below.
    WinSetWindowPos(hwndOwner, HWND_TOP, 100, 100, 600, 400,
                    SWP_MOVE | SWP_SIZE | SWP_SHOW | SWP_ACTIVATE | SWP_ZORDER);
    Idle();
    Log().clear();
}

void ControlTest::TearDown() {
    if (hwndOwner) WinDestroyWindow(hwndOwner);
    hwndOwner = NULLHANDLE;
    Idle();
    QMSG q;
    // A WM_QUIT left behind by one test would end the message loop of the next.
    while (WinPeekMsg(g_hab, &q, NULLHANDLE, WM_QUIT, WM_QUIT, PM_REMOVE)) {}
    Log().clear();
    g_onNote = nullptr;
}

HWND ControlTest::Create(PCSZ pszClass, PCSZ pszText, ULONG flStyle, LONG x, LONG y, LONG cx, LONG cy, ULONG id,
                         PVOID pCtlData) {
    // At the bottom of the z-order, as the dialog manager places items, so
    // that siblings keep their creation order (radio groups rely on it).
    HWND hwnd = WinCreateWindow(hwndOwner, pszClass, pszText, flStyle | WS_VISIBLE, x, y, cx, cy, hwndOwner,
                                HWND_BOTTOM, id, pCtlData, nullptr);
    // Not an ASSERT, which would need a function that returns nothing.
    EXPECT_NE(hwnd, NULLHANDLE);
    Idle();
    return hwnd;
}

POINTL ControlTest::ToScreen(HWND hwnd, LONG x, LONG y) const {
    POINTL ptl{x, y};
    WinMapWindowPoints(hwnd, HWND_DESKTOP, &ptl, 1);
    return ptl;
}

// The screen position is worked out when the step is written, not when it runs, so the window must
// not move in between.
std::string ControlTest::Mouse(const char* action, HWND hwnd, LONG x, LONG y) const {
    POINTL p = ToScreen(hwnd, x, y);
    return std::string("mouse ") + action + " 1 " + std::to_string(p.x) + " " + std::to_string(p.y) + "\n";
}

std::string ControlTest::Move(HWND hwnd, LONG x, LONG y) const {
    POINTL p = ToScreen(hwnd, x, y);
    return "move " + std::to_string(p.x) + " " + std::to_string(p.y) + "\n";
}

void ControlTest::Run(const std::string& steps) {
    std::string error;
    int rc = pm::test::RunScript(g_hab, steps, &error);
    // A failure leaves only Run; the calling test goes on.
    ASSERT_EQ(rc, 0) << error << "\nsteps:\n" << steps;
}

uint32_t ControlTest::Pixel(HWND hwnd, LONG x, LONG y) const {
    POINTL p = ToScreen(hwnd, x, y);
    const pm::Surface& s = pm::test::Screen();
    // Off the screen: the set top byte keeps this apart from any 24-bit colour.
    if (!s.Contains(p.x, p.y)) return 0xff000000;
    return s.Get(p.x, p.y);
}

int ControlTest::CountColor(HWND hwnd, const RECTL& rcl, uint32_t rgb) const {
    const pm::Surface& s = pm::test::Screen();
    POINTL o = ToScreen(hwnd, 0, 0);
    int n = 0;
    // Top and right edges are exclusive: a rectangle from 0 to 20 covers rows 0 to 19.
    for (LONG y = rcl.yBottom; y < rcl.yTop; y++)
        for (LONG x = rcl.xLeft; x < rcl.xRight; x++)
            n += s.Contains(o.x + x, o.y + y) && s.Get(o.x + x, o.y + y) == rgb;
    return n;
}

int ControlTest::RowsWithColor(HWND hwnd, const RECTL& rcl, uint32_t rgb) const {
    const pm::Surface& s = pm::test::Screen();
    POINTL o = ToScreen(hwnd, 0, 0);
    int n = 0;
    for (LONG y = rcl.yBottom; y < rcl.yTop; y++) {
        bool f = false;
        // Stops at the first hit, so a row counts once however many pixels match.
        for (LONG x = rcl.xLeft; x < rcl.xRight && !f; x++)
            f = s.Contains(o.x + x, o.y + y) && s.Get(o.x + x, o.y + y) == rgb;
        n += f;
    }
    return n;
}

RECTL ControlTest::InkBox(HWND hwnd, const RECTL& rcl, uint32_t rgb) const {
    const pm::Surface& s = pm::test::Screen();
    POINTL o = ToScreen(hwnd, 0, 0);
    // Starts inside out, so that the first hit sets all four edges. Both ends of the result are
    // inclusive; without a hit, a width of 200 leaves xLeft 200 and xRight -1.
    RECTL box = {rcl.xRight, rcl.yTop, rcl.xLeft - 1, rcl.yBottom - 1};
    for (LONG y = rcl.yBottom; y < rcl.yTop; y++)
        for (LONG x = rcl.xLeft; x < rcl.xRight; x++)
            if (s.Contains(o.x + x, o.y + y) && s.Get(o.x + x, o.y + y) == rgb) {
                box.xLeft = std::min(box.xLeft, x);
                box.xRight = std::max(box.xRight, x);
                box.yBottom = std::min(box.yBottom, y);
                box.yTop = std::max(box.yTop, y);
            }
    return box;
}

std::string ControlTest::Text(HWND hwnd) {
    char buf[512] = {0};
    WinQueryWindowText(hwnd, sizeof buf, buf);
    return buf;
}

std::vector<std::string> ControlTest::Drawn(HWND hwnd) {
    std::istringstream in(pm::test::Dump());
    // The blank at the end keeps window 12 from matching window 123.
    std::string key = "hwnd=" + std::to_string(hwnd) + " ", line;
    std::vector<std::string> out;
    size_t indent = std::string::npos;
    while (std::getline(in, line)) {
        size_t ind = line.find_first_not_of(' ');
        if (ind == std::string::npos) continue;
        if (indent == std::string::npos) {
            if (line.compare(ind, key.size(), key) == 0) indent = ind;
            continue;
        }
        // A line no deeper than the window's own ends its part of the dump.
        if (ind <= indent) break;
        const std::string tag = "drawn \"";
        // Exactly two deeper means drawn by this window; text of its children is indented further.
        if (ind == indent + 2 && line.compare(ind, tag.size(), tag) == 0 && line.back() == '"')
            out.push_back(line.substr(ind + tag.size(), line.size() - ind - tag.size() - 1));
    }
    return out;
}

void ControlTest::Idle() { pm::test::RunUntilIdle(g_hab); }

}  // namespace ctltest
