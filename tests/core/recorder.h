// A recorder of the messages that windows receive, and a comparison of what
// was recorded with an expected sequence (a table: window, message, whether
// it was sent or dispatched from the queue, optional entries, parameters
// checked where given).
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "pm/pm.h"

namespace coretest {

enum : unsigned {
    kSent = 1,      // came through WinSendMsg (or a direct call of the procedure)
    kPosted = 2,    // came from the queue through WinDispatchMsg
    kOptional = 4,  // may be missing
    kMp1 = 8,       // mp1 must match
    kMp2 = 16,      // mp2 must match
};

struct Rec {
    std::string window;  // the name the test gave the window
    ULONG msg;
    unsigned how;  // kSent or kPosted
    uintptr_t mp1, mp2;
};

struct Expect {
    const char* window;
    ULONG msg;
    unsigned flags;
    uintptr_t mp1 = 0, mp2 = 0;
};

// Names of windows for the records; unknown windows are "?".
void Name(HWND hwnd, const std::string& name);
std::string NameOf(HWND hwnd);

// Everything recorded since the last Clear(), optionally only some messages.
std::vector<Rec>& Records();
void Clear();
// Which messages are recorded at all (empty: every message).
void RecordOnly(std::vector<ULONG> msgs);

// The procedure of the recording class "Rec" (registered by Register()):
// records, then WinDefWindowProc. A test may route the result of a message
// through Answer().
void Register(HAB hab);
MRESULT EXPENTRY RecordingProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
void Note(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);  // records like the procedure

// Dispatches what is waiting (posted, input, paint, due timers) and marks
// the messages so dispatched as kPosted.
void Pump(HAB hab);
bool GetAndDispatch(HAB hab);  // one WinGetMsg + WinDispatchMsg; false on WM_QUIT

std::string MsgName(ULONG msg);

void CompareSequence(const std::vector<Rec>& got, const std::vector<Expect>& want, const char* file, int line);
#define EXPECT_SEQUENCE(want) ::coretest::CompareSequence(::coretest::Records(), want, __FILE__, __LINE__)

// The fixture: a fresh window system for every test.
class CoreTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    HWND Make(const std::string& name, HWND parent, LONG x, LONG y, LONG cx, LONG cy, ULONG style = WS_VISIBLE,
              HWND owner = 0, ULONG id = 0);
    HAB hab = 0;
    HMQ hmq = 0;
};

}  // namespace coretest
