// The window core's test fixture and its recording class.
#include "recorder.h"

namespace coretest {

MRESULT EXPENTRY RecordingProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Note(hwnd, msg, mp1, mp2);
    return seq::DefWindowProc(hwnd, msg, mp1, mp2);
}

void Register(HAB hab) { WinRegisterClass(hab, "Rec", RecordingProc, 0, 8); }

void CoreTest::SetUp() {
    hab = WinInitialize(0);
    ASSERT_NE(hab, 0u);
    hmq = WinCreateMsgQueue(hab, 0);
    Register(hab);
    seq::Start(hab);
}

void CoreTest::TearDown() {
    RecordOnly({});
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    // The recorder outlives the fixture object, so clearing comes last: whatever is noted while
    // the queue and the window system go down stays out of the next test.
    Clear();
}

HWND CoreTest::Make(const std::string& name, HWND parent, LONG x, LONG y, LONG cx, LONG cy, ULONG style, HWND owner,
                    ULONG id) {
    // WinCreateWindow sends WM_CREATE before it returns a handle, so the name is announced first
    // and bound to the handle afterwards.
    seq::NameNext(name);
    HWND h = WinCreateWindow(parent, "Rec", name.c_str(), style, x, y, cx, cy, owner, HWND_TOP, id, nullptr, nullptr);
    seq::NameNext("");
    if (h) Name(h, name);
    return h;
}

}  // namespace coretest
