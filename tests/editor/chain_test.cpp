// Message order through the editor's procedure chains: the host's subclass
// passes every message to the library, which either consumes it or ends it
// at the window's previous procedure. Each case is a message and the
// sequence of procedures (and the editing control's messages) it must pass.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pm/pm.h"
#include "state.h"

namespace {

// Filled by all the procedures below in the order they are reached, and compared whole, so an
// extra step fails a case just as a missing one does.
std::vector<std::string> gLog;
// The recorders pass this to the library with every message, as a window procedure has no argument
// of its own for it.
PEDITORSTATE gState;
// The real procedures behind the recorders. A frame message goes from HostFrame to the library,
// from there to PreviousFrame if it is passed on, and then to this one; the editing control has
// the same chain.
PFNWP gClassFrameProc;
PFNWP gClassEditProc;
// Zero except during a send, so that the messages of creating and destroying the windows stay out
// of the log.
ULONG gWatched;  // the message id the recorders log

// The empty string tells PreviousEdit that a message is not one to log by name.
std::string Name(ULONG msg) {
    switch (msg) {
        case MLM_COPY: return "MLM_COPY";
        case MLM_CUT: return "MLM_CUT";
        case MLM_PASTE: return "MLM_PASTE";
        case MLM_CLEAR: return "MLM_CLEAR";
        case MLM_UNDO: return "MLM_UNDO";
        case MLM_INSERT: return "MLM_INSERT";
        case MLM_SETWRAP: return "MLM_SETWRAP";
        default: return "";
    }
}

MRESULT EXPENTRY HostFrame(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == gWatched) gLog.push_back("host frame");
    return ZQNEWFRPROCDLL(hwnd, msg, mp1, mp2, gState);
}
MRESULT EXPENTRY PreviousFrame(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == gWatched) gLog.push_back("previous frame");
    return gClassFrameProc(hwnd, msg, mp1, mp2);
}
MRESULT EXPENTRY HostEdit(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == gWatched) gLog.push_back("host edit");
    return ZQMLEPROCDLL(hwnd, msg, mp1, mp2, gState);
}
MRESULT EXPENTRY PreviousEdit(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == gWatched) gLog.push_back("previous edit");
    std::string name = Name(msg);
    // These are logged whatever gWatched holds, since the library sends them as its reaction to
    // the watched message: a WM_COMMAND to the frame shows up here as "edit MLM_COPY".
    if (!name.empty()) gLog.push_back("edit " + name);
    return gClassEditProc(hwnd, msg, mp1, mp2);
}
MRESULT EXPENTRY Client(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == gWatched) gLog.push_back("client");
    return ZQCLIENTPROCDLL(hwnd, msg, mp1, mp2, gState);
}

class EditorChains : public ::testing::Test {
protected:
    void SetUp() override {
        hab_ = WinInitialize(0);
        hmq_ = WinCreateMsgQueue(hab_, 0);
        // The state must exist before the windows do, because Client hands it to the library from
        // the first creation message on.
        gState = new EditorState{};
        gState->hab = hab_;
        gState->cTabChars = 5;
        WinRegisterClass(hab_, "ChainClient", Client, CS_SIZEREDRAW, 0);
        ULONG fl = FCF_TITLEBAR | FCF_SIZEBORDER;
        gState->hwndFrame =
            WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &fl, "ChainClient", "Kette", 0, 0, 0, &gState->hwndClient);
        gState->hwndEdit = WinCreateWindow(gState->hwndClient, WC_MLE, "", WS_VISIBLE, 0, 0, 200, 100,
                                           gState->hwndClient, HWND_TOP, 3000, NULL, NULL);
        ASSERT_NE(gState->hwndEdit, NULLHANDLE);
        gClassEditProc = WinSubclassWindow(gState->hwndEdit, HostEdit);
        // The library takes this as the window's previous procedure, so whatever it passes on is
        // recorded before PreviousEdit calls the real one. The frame is wired in the same way
        // below.
        gState->pfnEditProc = PreviousEdit;
        gClassFrameProc = WinSubclassWindow(gState->hwndFrame, HostFrame);
        gState->pfnFrameProc = PreviousFrame;
        // Named MLM messages are logged even with gWatched at zero, so any that came up during the
        // setup are dropped here.
        gLog.clear();
    }
    void TearDown() override {
        // The windows go before the state, since their last messages still pass through the
        // recorders, which give gState to the library. The queue and the anchor block come last.
        WinDestroyWindow(gState->hwndFrame);
        delete gState;
        WinDestroyMsgQueue(hmq_);
        WinTerminate(hab_);
    }
    HAB hab_ = 0;
    HMQ hmq_ = 0;
};

struct ChainCase {
    const char* what;
    bool toFrame;  // sent to the frame (else to the editing control)
    ULONG msg;
    MPARAM mp1, mp2;
    std::vector<std::string> expected;
};

TEST_F(EditorChains, MessagesTakeTheirDocumentedPath) {
    // A path without a "previous" entry means that the library consumed the message, as with 1101
    // for copy. With 1007 for word wrap, it acts first and passes the command on, so the previous
    // procedure and the client follow.
    const ChainCase cases[] = {
        {"copy is consumed by the library",
         true,
         WM_COMMAND,
         MPFROMSHORT(1101),
         MPVOID,
         {"host frame", "edit MLM_COPY"}},
        {"cut", true, WM_COMMAND, MPFROMSHORT(1102), MPVOID, {"host frame", "edit MLM_CUT"}},
        {"undo", true, WM_COMMAND, MPFROMSHORT(1105), MPVOID, {"host frame", "edit MLM_UNDO"}},
        {"an unknown command ends at the previous procedure",
         true,
         WM_COMMAND,
         MPFROMSHORT(4242),
         MPVOID,
         {"host frame", "previous frame", "client"}},
        {"word wrap is handled, then passed on",
         true,
         WM_COMMAND,
         MPFROMSHORT(1007),
         MPVOID,
         {"host frame", "edit MLM_SETWRAP", "previous frame", "client"}},
        {"a program message reaches the client through the frame",
         true,
         WM_USER + 42,
         MPVOID,
         MPVOID,
         {"host frame", "previous frame", "client"}},
        {"Tab is consumed by the subclass",
         false,
         WM_CHAR,
         MPFROMSH2CH(KC_VIRTUALKEY, 1, 0),
         MPFROM2SHORT(0, VK_TAB),
         {"host edit", "edit MLM_INSERT"}},
        // Keys the editing control does not use go on to its owner, the
        // client, and from there to the frame.
        {"Tab released goes on",
         false,
         WM_CHAR,
         MPFROMSH2CH(KC_VIRTUALKEY | KC_KEYUP, 1, 0),
         MPFROM2SHORT(0, VK_TAB),
         {"host edit", "previous edit", "client", "host frame", "previous frame"}},
        {"Shift+Tab goes on",
         false,
         WM_CHAR,
         MPFROMSH2CH(KC_VIRTUALKEY | KC_SHIFT, 1, 0),
         MPFROM2SHORT(0, VK_BACKTAB),
         {"host edit", "previous edit", "client", "host frame", "previous frame"}},
        {"a character goes on",
         false,
         WM_CHAR,
         MPFROMSH2CH(KC_CHAR, 1, 0),
         MPFROM2SHORT('a', 0),
         {"host edit", "previous edit"}},
        {"context copy is handled, then passed on",
         false,
         WM_COMMAND,
         MPFROMSHORT(2103),
         MPVOID,
         {"host edit", "edit MLM_COPY", "previous edit"}},
        {"context delete",
         false,
         WM_COMMAND,
         MPFROMSHORT(2106),
         MPVOID,
         {"host edit", "edit MLM_CLEAR", "previous edit"}},
    };
    for (const ChainCase& c : cases) {
        gLog.clear();
        gWatched = c.msg;
        // WinSendMsg returns after the message has been handled, so the log holds the complete
        // path when it is compared.
        WinSendMsg(c.toFrame ? gState->hwndFrame : gState->hwndEdit, c.msg, c.mp1, c.mp2);
        gWatched = 0;
        EXPECT_EQ(gLog, c.expected) << c.what;
    }
}

}  // namespace
