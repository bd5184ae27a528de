// The spin button: limits and current value, spinning by message, keys and
// arrows within the limits, querying what was typed (valid or not) with
// each update rule, and the owner's notifications.
#include "core.h"
#include "harness.h"

namespace ctltest {
namespace {

// The tests set a spin button going by message, key or mouse and then compare two things that have
// to agree: the value it reports and the text in its entry field child. Typed text is judged when
// the value is queried, and the update rule passed with the query decides whether the field is
// rewritten. A query can therefore change what a later look at the text shows, and the order of
// the two matters.
constexpr USHORT kId = 10101;

class SpinButtonTest : public ControlTest {
protected:
    HWND Spin(LONG lower = 1, LONG upper = 12, LONG value = 5) {
        HWND h = Create(WC_SPINBUTTON, "", SPBS_MASTER, 20, 20, 80, 24, kId);
        // The limits go first, because a value outside the limits in force is refused. The upper
        // limit is the first parameter.
        WinSendMsg(h, SPBM_SETLIMITS, MPFROMLONG(upper), MPFROMLONG(lower));
        WinSendMsg(h, SPBM_SETCURRENTVALUE, MPFROMLONG(value), 0);
        Idle();
        Log().clear();
        return h;
    }
    static LONG Value(HWND h, USHORT how = SPBQ_DONOTUPDATE, BOOL* pfValid = nullptr) {
        // A number that none of the tests expects, so a query that writes nothing is noticed.
        LONG l = -999;
        // A buffer length of 0 in the low half of mp2 asks for the value as a LONG. With a real
        // length the same message delivers text.
        BOOL f = LONGFROMMR(WinSendMsg(h, SPBM_QUERYVALUE, MPFROMP(&l), MPFROM2SHORT(0, how)));
        if (pfValid) *pfValid = f;
        return l;
    }
    static HWND Entry(HWND h) { return WinQueryWindow(h, QW_TOP); }
};

TEST_F(SpinButtonTest, ShowsTheCurrentValueWithinItsLimits) {
    HWND h = Spin();
    EXPECT_EQ(Value(h), 5);
    EXPECT_EQ(Text(Entry(h)), "5");
    // The rows run on one button, and a refused value leaves the one before it: 0 and 13 both keep
    // the 1 set by the second row.
    struct Case {
        LONG set;
        bool fOk;
        LONG want;
    } cases[] = {{12, true, 12}, {1, true, 1}, {0, false, 1}, {13, false, 1}, {7, true, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        EXPECT_EQ(LONGFROMMR(WinSendMsg(h, SPBM_SETCURRENTVALUE, MPFROMLONG(c.set), 0)) != 0, c.fOk);
        EXPECT_EQ(Value(h), c.want);
    }
    LONG up = 0, low = 0;
    WinSendMsg(h, SPBM_QUERYLIMITS, MPFROMP(&up), MPFROMP(&low));
    EXPECT_EQ(up, 12);
    EXPECT_EQ(low, 1);
    EXPECT_FALSE(LONGFROMMR(WinSendMsg(h, SPBM_SETLIMITS, MPFROMLONG(1), MPFROMLONG(5)))) << "upper below lower";
    // New limits pull the value in.
    WinSendMsg(h, SPBM_SETLIMITS, MPFROMLONG(4), MPFROMLONG(2));
    // The value was 7 from the last row above, so the new upper limit brings it down to 4.
    EXPECT_EQ(Value(h), 4);
}

TEST_F(SpinButtonTest, SpinningStopsAtTheLimits) {
    // Spinning stops at a limit and does not wrap round: ten steps up from 5 end at 12, thirty
    // down at 1.
    struct Case {
        const char* how;
        ULONG msg;
        LONG count;
        LONG from, want;
    } cases[] = {
        {"up one", SPBM_SPINUP, 1, 5, 6},
        {"up past the top", SPBM_SPINUP, 10, 5, 12},
        {"up at the top", SPBM_SPINUP, 1, 12, 12},
        {"down one", SPBM_SPINDOWN, 1, 5, 4},
        {"down past the bottom", SPBM_SPINDOWN, 30, 5, 1},
        {"down at the bottom", SPBM_SPINDOWN, 1, 1, 1},
    };
    HWND h = Spin();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        WinSendMsg(h, SPBM_SETCURRENTVALUE, MPFROMLONG(c.from), 0);
        WinSendMsg(h, c.msg, MPFROMLONG(c.count), 0);
        EXPECT_EQ(Value(h), c.want);
        EXPECT_EQ(Text(Entry(h)), std::to_string(c.want));
    }
}

TEST_F(SpinButtonTest, TypedTextBecomesTheValueOnlyWhenValid) {
    // For invalid text the old value 5 is reported under either update rule, but only
    // SPBQ_ALWAYSUPDATE also puts it back into the field.
    struct Case {
        const char* typed;
        USHORT how;
        bool fValid;
        LONG want;
        const char* wantText;
    } cases[] = {
        {"8", SPBQ_ALWAYSUPDATE, true, 8, "8"},
        {"0", SPBQ_ALWAYSUPDATE, false, 5, "5"},  // below the limits: the old value comes back
        {"13", SPBQ_ALWAYSUPDATE, false, 5, "5"},
        {"ab", SPBQ_ALWAYSUPDATE, false, 5, "5"},
        {"", SPBQ_ALWAYSUPDATE, false, 5, "5"},
        {"9", SPBQ_UPDATEIFVALID, true, 9, "9"},
        {"ab", SPBQ_UPDATEIFVALID, false, 5, "ab"},  // left as typed
        {"10", SPBQ_DONOTUPDATE, true, 10, "10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "'" << c.typed << "' rule " << c.how);
        // A query may change the value, so each row starts with a new button at 5.
        HWND h = Spin();
        WinSetFocus(HWND_DESKTOP, h);
        // The field already shows "5". It is selected from end to start and deleted, or the typed
        // text would be added to it.
        Run(std::string("key End\nkey shift+Home\nkey Delete\n") +
            (*c.typed ? std::string("type ") + c.typed + "\n" : ""));
        BOOL fValid = FALSE;
        // The value has to be queried before the text is compared, since the query is what
        // restores the field.
        EXPECT_EQ(Value(h, c.how, &fValid), c.want);
        EXPECT_EQ(fValid != 0, c.fValid);
        EXPECT_EQ(Text(Entry(h)), c.wantText);
        WinDestroyWindow(h);
    }
}

TEST_F(SpinButtonTest, UpAndDownKeysSpinAndAreNotified) {
    HWND h = Spin();
    WinSetFocus(HWND_DESKTOP, h);
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), Entry(h)) << "the focus goes into the entry field";
    Log().clear();
    Run("key Up\nkey Up\nkey Down\n");
    EXPECT_EQ(Value(h), 6);
    std::vector<USHORT> codes;
    for (const Rec& r : Recorded(WM_CONTROL)) codes.push_back(HIUSHORT(r.mp1));
    // Each key press gives three notes: the arrow, the change and the end of the spin. The values
    // go 5, 6, 7, 6.
    EXPECT_EQ(codes, (std::vector<USHORT>{SPBN_UPARROW, SPBN_CHANGE, SPBN_ENDSPIN, SPBN_UPARROW, SPBN_CHANGE,
                                          SPBN_ENDSPIN, SPBN_DOWNARROW, SPBN_CHANGE, SPBN_ENDSPIN}));
}

TEST_F(SpinButtonTest, TheArrowsSpinAndRepeatWhileHeld) {
    // The wide range leaves room above 50, so that the held arrow is not stopped early by the
    // limit.
    HWND h = Spin(1, 100, 50);
    // The arrows sit at the right: the upper half spins up, the lower down.
    Run(Mouse("click", h, 75, 18));
    EXPECT_EQ(Value(h), 51);
    Run(Mouse("click", h, 75, 5));
    EXPECT_EQ(Value(h), 50);
    Run(Mouse("down", h, 75, 18) + "wait 1000\n" + Mouse("up", h, 75, 18) + "wait 1000\n");
    LONG held = Value(h);
    // The press itself gives 51, so anything above 52 takes at least two repeats.
    EXPECT_GT(held, 52) << "repeats while held";
    EXPECT_LE(held, 100);
    Run("wait 1000\n");
    EXPECT_EQ(Value(h), held) << "and stops at the release";
}

TEST_F(SpinButtonTest, NumericOnlyRefusesOtherCharacters) {
    struct Case {
        ULONG style;
        const char* typed;
        const char* want;
        int wantAlarms;
    } cases[] = {
        {SPBS_MASTER | SPBS_NUMERICONLY, "1a2", "12", 1},
        {SPBS_MASTER | SPBS_NUMERICONLY, "-7", "-7", 0},
        {SPBS_MASTER, "1a2", "1a2", 0},  // any characters
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        HWND h = Create(WC_SPINBUTTON, "", c.style, 20, 20, 80, 24, kId);
        WinSendMsg(h, SPBM_SETLIMITS, MPFROMLONG(100), MPFROMLONG(-100));
        WinSetFocus(HWND_DESKTOP, h);
        // The alarm counter keeps running over the whole program, so only the difference from here
        // counts.
        int alarms = pm::core::AlarmCount();
        Run(std::string("type ") + c.typed + "\n");
        EXPECT_EQ(Text(Entry(h)), c.want);
        EXPECT_EQ(pm::core::AlarmCount() - alarms, c.wantAlarms);
        WinDestroyWindow(h);
    }
}

TEST_F(SpinButtonTest, ATextArraySpinsThroughItsTexts) {
    HWND h = Create(WC_SPINBUTTON, "", SPBS_MASTER | SPBS_READONLY, 20, 20, 80, 24, kId);
    const char* days[] = {"Mo", "Di", "Mi"};
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(h, SPBM_SETARRAY, MPFROMP(days), MPFROMLONG(3))));
    EXPECT_EQ(Text(Entry(h)), "Mo");
    WinSendMsg(h, SPBM_SPINUP, MPFROMLONG(1), 0);
    EXPECT_EQ(Text(Entry(h)), "Di");
    char buf[8];
    // The same query as in Value, but with a buffer length, so it delivers the text of the entry.
    WinSendMsg(h, SPBM_QUERYVALUE, MPFROMP(buf), MPFROM2SHORT(sizeof buf, SPBQ_DONOTUPDATE));
    EXPECT_STREQ(buf, "Di");
    EXPECT_EQ(Value(h), 1) << "the index of the text";
    WinSendMsg(h, SPBM_SPINUP, MPFROMLONG(5), 0);
    // Indexes count from 0, so five steps up from 1 stop at 2, the last text.
    EXPECT_EQ(Text(Entry(h)), "Mi");
}

}  // namespace
}  // namespace ctltest
