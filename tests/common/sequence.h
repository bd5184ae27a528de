// The message-sequence recorder of the tests: windows named by the test
// note the messages they receive (sent, or posted and dispatched from the
// queue; whether a default procedure was running when it came), and a
// comparison checks the record against a table of expected entries, each
// with flags for how it came, whether it may be missing and which
// parameters must match, reporting the first difference at the test's file
// and line.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pm/pm.h"

namespace seq {

enum : unsigned {
    kSent = 1,  // came through WinSendMsg (or a direct call of the procedure)
    kPosted = 2,  // taken from the queue and dispatched
    kOptional = 4,  // may be missing
    kDefProc = 8,  // arrived while a default procedure was running (sent by it)
    kMp1 = 16,  // mp1 must match
    kMp2 = 32,  // mp2 must match
    kMp1Low = 64,  // the low word of mp1 must match
    kMp2Low = 128,  // the low word of mp2 must match
};

// One message a watched window received; how: kSent or kPosted, with
// kDefProc where it applies.
struct Rec {
    std::string window;  // the name the test gave the window ("?" unknown)
    ULONG msg;
    unsigned how;
    uintptr_t mp1, mp2;
};

// An expected entry. kSent or kPosted, when given, must match; so must
// kDefProc when given (without it, the entry does not care).
struct Expect {
    const char* window;
    ULONG msg;
    unsigned flags;
    uintptr_t mp1 = 0, mp2 = 0;
};

// Starts recording in a window system just initialised: installs the input
// hook that tells posted messages from sent ones, forgets names and records.
void Start(HAB hab);

// Names of windows for the records. NameNext names the next window not yet
// known that receives a message (a window being created, before its handle
// is known to the test).
void Name(HWND hwnd, const std::string& name);
void NameNext(const std::string& name);
std::string NameOf(HWND hwnd);

// Everything recorded since the last Clear().
std::vector<Rec>& Records();
void Clear();
// Which messages are recorded at all (empty: every message).
void RecordOnly(std::vector<ULONG> msgs);
// The recorded messages of one kind, in order.
std::vector<Rec> Recorded(ULONG msg);

// Records one arrival; called first thing by a recording procedure.
void Note(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Default processing for recording procedures: messages arriving while it
// runs carry kDefProc.
MRESULT DefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT DefDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT CallDefault(PFNWP pfn, HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Subclasses a window so that it records every message under the name,
// then passes it on to its own procedure (not marked kDefProc).
void Watch(HWND hwnd, const std::string& name);

// Dispatches what is waiting (posted, input, paint, due timers) without
// waiting.
void Pump(HAB hab);
// One WinGetMsg + WinDispatchMsg; false on WM_QUIT.
bool GetAndDispatch(HAB hab);

std::string MsgName(ULONG msg);

// Compares a record with a table. Whole: every record must be matched.
// Mentioned: the record is first reduced to the windows and messages that
// the table names.
void CompareWhole(const std::vector<Rec>& got, const std::vector<Expect>& want, const char* file, int line);
void CompareMentioned(const std::vector<Rec>& got, const std::vector<Expect>& want, const char* file, int line);

}  // namespace seq

#define EXPECT_SEQUENCE(...) ::seq::CompareWhole(::seq::Records(), __VA_ARGS__, __FILE__, __LINE__)
#define EXPECT_SUBSEQUENCE(...) ::seq::CompareMentioned(::seq::Records(), __VA_ARGS__, __FILE__, __LINE__)
