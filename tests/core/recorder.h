// The window core's test fixture: a fresh window system for every test, the
// recording class "Rec" whose windows note every message they receive in
// the shared message-sequence recorder (tests/common/sequence.h), and the
// recorder's names brought into this namespace.
#pragma once

#include <string>

#include "sequence.h"

namespace coretest {

using namespace seq;

// The procedure of the recording class "Rec" (registered by Register()):
// records, then the default procedure.
void Register(HAB hab);
MRESULT EXPENTRY RecordingProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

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
