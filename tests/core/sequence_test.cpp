// The message-sequence recorder itself: posted, sent and default-procedure
// arrivals told apart (through the queue's input hook), and the comparison
// failing where a table and the record differ, at the caller's file and
// line.
#include <gtest/gtest-spi.h>

#include "recorder.h"

using namespace coretest;

namespace {

class Sequence : public CoreTest {};

// WinSendMsg calls the window procedure at once, while the posted WM_CHAR waits in the queue until
// Pump. That is why WM_USER is expected first although it is issued second.
TEST_F(Sequence, PostedSentAndDefaultProcedureArrivalsAreToldApart) {
    HWND owner = Make("owner", HWND_DESKTOP, 0, 0, 10, 10, 0);
    HWND child = Make("child", HWND_DESKTOP, 0, 0, 10, 10, 0, owner);
    RecordOnly({WM_CHAR, WM_USER});
    Clear();
    // The child's default procedure passes WM_CHAR on to its owner.
    WinPostMsg(child, WM_CHAR, MPFROM2SHORT(KC_CHAR, 1), MPFROM2SHORT('a', 0));
    WinSendMsg(child, WM_USER, MPFROMSHORT(3), 0);
    Pump(hab);
    // The values after the flags are mp1 and mp2, compared where kMp1 or kMp2 asks for it. The 0
    // in the WM_CHAR rows only fills the place of mp1, and 'a' equals MPFROM2SHORT('a', 0) because
    // the first short is the low word.
    static const std::vector<Expect> want = {
        {"child", WM_USER, kSent | kMp1, 3},
        {"child", WM_CHAR, kPosted | kMp2, 0, 'a'},
        {"owner", WM_CHAR, kSent | kDefProc | kMp2, 0, 'a'},
    };
    EXPECT_SEQUENCE(want);
    ASSERT_EQ(Records().size(), 3u);
    // An entry with no flags also matches a default-procedure arrival, as the comparison cases
    // below show, so the absence of kDefProc is checked on the records themselves.
    EXPECT_FALSE(Records()[0].how & kDefProc) << "sent by the test, not by a default procedure";
    EXPECT_FALSE(Records()[1].how & kDefProc) << "the posted one came from the queue";
}

// Returning TRUE from an input hook drops the message before it is dispatched; FALSE lets it
// through.
BOOL EXPENTRY SwallowUser5(HAB, PQMSG pqmsg, ULONG) { return pqmsg->msg == WM_USER + 5; }

TEST_F(Sequence, AnInputHookSeesWhatTheQueueHandsOutAndMaySwallowIt) {
    HWND a = Make("a", HWND_DESKTOP, 0, 0, 10, 10, 0);
    ASSERT_TRUE(WinSetHook(hab, hmq, HK_INPUT, reinterpret_cast<PFN>(SwallowUser5), NULLHANDLE));
    Clear();
    WinPostMsg(a, WM_USER + 4, 0, 0);
    WinPostMsg(a, WM_USER + 5, 0, 0);
    WinPostMsg(a, WM_USER + 6, 0, 0);
    Pump(hab);
    // The messages on either side of the swallowed one must still arrive, in order: dropping one
    // neither ends the pump nor costs its neighbours.
    static const std::vector<Expect> swallowed = {{"a", WM_USER + 4, kPosted}, {"a", WM_USER + 6, kPosted}};
    EXPECT_SEQUENCE(swallowed);
    EXPECT_TRUE(WinReleaseHook(hab, hmq, HK_INPUT, reinterpret_cast<PFN>(SwallowUser5), NULLHANDLE));
    EXPECT_FALSE(WinReleaseHook(hab, hmq, HK_INPUT, reinterpret_cast<PFN>(SwallowUser5), NULLHANDLE))
        << "released once only";
    EXPECT_FALSE(WinSetHook(hab, hmq, HK_SENDMSG, reinterpret_cast<PFN>(SwallowUser5), NULLHANDLE));
    // The message swallowed before is posted again. Its arrival shows that the release took effect
    // and that the refused HK_SENDMSG call left no hook behind.
    Clear();
    WinPostMsg(a, WM_USER + 5, 0, 0);
    Pump(hab);
    static const std::vector<Expect> released = {{"a", WM_USER + 5, kPosted}};
    EXPECT_SEQUENCE(released);
}

// Feeds the comparison functions a handwritten record instead of live messages, so it needs no
// windows and no fixture.
TEST(SequenceCompare, DifferencesFailAtTheCallersFileAndLine) {
    // The mp2 value 0x10001 has 1 in its low word and 1 in its high word. A wanted value of 1
    // therefore matches under kMp2Low and differs under kMp2.
    const std::vector<seq::Rec> got = {
        {"frame", WM_COMMAND, kPosted, 1101, 0x10001},
        {"client", WM_COMMAND, kSent | kDefProc, 1101, 0x10001},
        {"client", WM_USER, kSent, 0, 0},
    };
    struct Case {
        const char* what;
        bool mentioned;  // compare the record reduced to what the table names
        std::vector<Expect> want;
        bool fails;
    } cases[] = {
        {"all of it",
         false,
         {{"frame", WM_COMMAND, kPosted | kMp1 | kMp2, 1101, 0x10001},
          {"client", WM_COMMAND, kSent | kDefProc},
          {"client", WM_USER, kSent}},
         false},
        {"optional entries may be missing",
         false,
         {{"frame", WM_INITMENU, kOptional},
          {"frame", WM_COMMAND, 0},
          {"client", WM_COMMAND, 0},
          {"client", WM_USER, 0},
          {"client", WM_MENUEND, kOptional}},
         false},
        {"sent for posted",
         false,
         {{"frame", WM_COMMAND, kSent}, {"client", WM_COMMAND, 0}, {"client", WM_USER, 0}},
         true},
        {"default procedure where there was none",
         false,
         {{"frame", WM_COMMAND, kDefProc}, {"client", WM_COMMAND, 0}, {"client", WM_USER, 0}},
         true},
        {"another mp1",
         false,
         {{"frame", WM_COMMAND, kMp1, 1102}, {"client", WM_COMMAND, 0}, {"client", WM_USER, 0}},
         true},
        {"low word of mp2 alone",
         false,
         {{"frame", WM_COMMAND, kMp2Low, 0, 1}, {"client", WM_COMMAND, kMp2Low, 0, 1}, {"client", WM_USER, 0}},
         false},
        {"whole mp2",
         false,
         {{"frame", WM_COMMAND, kMp2, 0, 1}, {"client", WM_COMMAND, 0}, {"client", WM_USER, 0}},
         true},
        {"another window", false, {{"client", WM_COMMAND, 0}, {"client", WM_COMMAND, 0}, {"client", WM_USER, 0}}, true},
        {"a record left over", false, {{"frame", WM_COMMAND, 0}, {"client", WM_COMMAND, 0}}, true},
        {"the record used up",
         false,
         {{"frame", WM_COMMAND, 0}, {"client", WM_COMMAND, 0}, {"client", WM_USER, 0}, {"client", WM_CLOSE, 0}},
         true},
        {"reduced to what the table names", true, {{"frame", WM_COMMAND, kPosted}, {"client", WM_USER, kSent}}, false},
        {"reduced, out of order", true, {{"client", WM_USER, 0}, {"frame", WM_COMMAND, 0}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::testing::TestPartResultArray results;
        {
            ::testing::ScopedFakeTestPartResultReporter reporter(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
            // Failures raised in this block land in results instead of failing the test. The
            // reporter has to go out of scope before the assertions below, or their own failures
            // would be captured too.
            if (c.mentioned)
                seq::CompareMentioned(got, c.want, "caller.cpp", 77);
            else
                seq::CompareWhole(got, c.want, "caller.cpp", 77);
        }
        // A mismatch counts as one failure however many entries differ: the out-of-order case has
        // two entries out of place and still reports once. The assertion must stop the test here,
        // as GetTestPartResult(0) needs an entry to read.
        ASSERT_EQ(results.size(), c.fails ? 1 : 0);
        if (c.fails) {
            EXPECT_STREQ(results.GetTestPartResult(0).file_name(), "caller.cpp");
            EXPECT_EQ(results.GetTestPartResult(0).line_number(), 77);
        }
    }
}

}  // namespace
