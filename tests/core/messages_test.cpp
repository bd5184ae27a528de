// Message machinery: send and post order, subclass chains, WM_DESTROY
// order, WM_QUIT ending WinGetMsg, timers under the virtual clock.
#include "recorder.h"
#include "testing.h"

using namespace coretest;

namespace {

class Messages : public CoreTest {};

TEST_F(Messages, SentMessagesArriveAtOnceAndPostedOnesInOrder) {
    HWND a = Make("a", HWND_DESKTOP, 0, 0, 10, 10, 0);
    HWND b = Make("b", HWND_DESKTOP, 0, 0, 10, 10, 0);
    Clear();
    WinPostMsg(a, WM_USER + 1, MPFROMSHORT(1), 0);
    WinPostMsg(b, WM_USER + 2, 0, 0);
    WinSendMsg(b, WM_USER + 3, 0, MPFROMSHORT(7));
    WinPostMsg(a, WM_USER + 4, 0, 0);
    Pump(hab);
    static const std::vector<Expect> want = {
        {"b", WM_USER + 3, kSent | kMp2, 0, 7},
        {"a", WM_USER + 1, kPosted | kMp1, 1, 0},
        {"b", WM_USER + 2, kPosted},
        {"a", WM_USER + 4, kPosted},
    };
    EXPECT_SEQUENCE(want);
}

TEST_F(Messages, WmQuitEndsWinGetMsgAfterWhatWasPostedBefore) {
    HWND a = Make("a", HWND_DESKTOP, 0, 0, 10, 10, 0);
    Clear();
    WinPostMsg(a, WM_USER, 0, 0);
    WinPostMsg(0, WM_QUIT, 0, 0);
    WinPostMsg(a, WM_USER + 1, 0, 0);
    int dispatched = 0;
    while (GetAndDispatch(hab)) ++dispatched;
    EXPECT_EQ(dispatched, 1);
    static const std::vector<Expect> want = {{"a", WM_USER, kPosted}};
    EXPECT_SEQUENCE(want);
}

}  // namespace
