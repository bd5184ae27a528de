// Windows: focus and activation, invalidation and clipped painting,
// presentation parameters with inheritance, positions, and handles that
// name no window.
#include <cstring>
#include <map>
#include <string>

#include "core.h"
#include "recorder.h"
#include "testing.h"

using namespace coretest;

namespace {

class Windows : public CoreTest {};

// ---- Focus and activation ---------------------------------------------------

TEST_F(Windows, FocusMovesWithSetFocusAndActivationFollows) {
    // Two top-level windows, the first with two children, allow a focus change inside one window
    // and another across two.
    HWND f1 = Make("f1", HWND_DESKTOP, 0, 0, 100, 100);
    HWND a = Make("a", f1, 0, 0, 10, 10);
    HWND b = Make("b", f1, 20, 0, 10, 10);
    HWND f2 = Make("f2", HWND_DESKTOP, 200, 0, 100, 100);
    HWND c = Make("c", f2, 0, 0, 10, 10);
    RecordOnly({WM_SETFOCUS, WM_ACTIVATE});
    // Only the child is named here; its top-level window f1 becomes active as a consequence.
    ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, a));
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), a);
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), f1);
    Clear();
    ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, b));
    // The loser is told first, then the winner, and each gets the other window in mp1. WM_ACTIVATE
    // is recorded as well, so its absence from the table shows that f1 stays active without being
    // told again.
    const std::vector<Expect> within = {
        {"a", WM_SETFOCUS, kSent | kMp1 | kMp2, b, FALSE},
        {"b", WM_SETFOCUS, kSent | kMp1 | kMp2, a, TRUE},
    };
    EXPECT_SEQUENCE(within);
    Clear();
    ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, c));
    // Crossing to another top-level window puts the activation pair between the two focus
    // messages: b loses the focus, f1 goes inactive, f2 becomes active, c gains the focus.
    const std::vector<Expect> across = {
        {"b", WM_SETFOCUS, kSent | kMp1 | kMp2, c, FALSE},
        {"f1", WM_ACTIVATE, kSent | kMp1, FALSE, 0},
        {"f2", WM_ACTIVATE, kSent | kMp1, TRUE, 0},
        {"c", WM_SETFOCUS, kSent | kMp1 | kMp2, b, TRUE},
    };
    EXPECT_SEQUENCE(across);
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), f2);
    // Setting the focus where it is sends nothing.
    Clear();
    EXPECT_TRUE(WinSetFocus(HWND_DESKTOP, c));
    EXPECT_TRUE(Records().empty());
}

// Records where the focus is while WM_ACTIVATE arrives.
std::vector<std::string> g_focusAtActivate;
MRESULT EXPENTRY ActivateWatcher(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // Asks for the focus while the message is being handled, which a look at the record afterwards
    // could not tell. The message then goes on to RecordingProc, so a watched window is still
    // recorded as usual.
    if (msg == WM_ACTIVATE)
        g_focusAtActivate.push_back(NameOf(hwnd) + (mp1 ? " on, focus " : " off, focus ") +
                                    NameOf(WinQueryFocus(HWND_DESKTOP)));
    return RecordingProc(hwnd, msg, mp1, mp2);
}

// WinQueryFocus changes its answer between the two WM_ACTIVATE messages. While f1 is deactivated
// it still gives a, although a has by then had its WM_SETFOCUS with FALSE; while f2 is activated
// it already gives c, whose own WM_SETFOCUS is still to come.
TEST_F(Windows, TheFocusIsStillInsideAWindowLosingTheActivation) {
    HWND f1 = Make("f1", HWND_DESKTOP, 0, 0, 100, 100);
    HWND a = Make("a", f1, 0, 0, 10, 10);
    HWND f2 = Make("f2", HWND_DESKTOP, 200, 0, 100, 100);
    HWND c = Make("c", f2, 0, 0, 10, 10);
    WinSubclassWindow(f1, ActivateWatcher);
    WinSubclassWindow(f2, ActivateWatcher);
    ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, a));
    // Setting the focus to a has already activated f1 and left an entry; only the switch to f2 is
    // of interest.
    g_focusAtActivate.clear();
    ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, c));
    EXPECT_EQ(g_focusAtActivate, (std::vector<std::string>{"f1 off, focus a", "f2 on, focus c"}));
}

TEST_F(Windows, ActivatingAFrameGivesItTheFocus) {
    HWND f1 = Make("f1", HWND_DESKTOP, 0, 0, 100, 100);
    // Created last, f2 starts above f1, so f1 has to be raised for the z-order check at the end to
    // hold.
    HWND f2 = Make("f2", HWND_DESKTOP, 0, 0, 100, 100);
    (void)f2;
    RecordOnly({WM_SETFOCUS, WM_ACTIVATE});
    Clear();
    ASSERT_TRUE(WinSetActiveWindow(HWND_DESKTOP, f1));
    // Here the activation comes first and the focus follows it to the frame itself. The flags
    // leave out kMp1 for WM_SETFOCUS, so the window that had the focus before is not compared.
    const std::vector<Expect> want = {
        {"f1", WM_ACTIVATE, kSent | kMp1, TRUE, 0},
        {"f1", WM_SETFOCUS, kSent | kMp2, 0, TRUE},
    };
    EXPECT_SEQUENCE(want);
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), f1);
    // The active window comes to the top of the z-order.
    EXPECT_EQ(WinQueryWindow(HWND_DESKTOP, QW_TOP), f1);
}

TEST_F(Windows, AnOpenPopupMenuStaysAboveAWindowThatIsActivated) {
    HWND f1 = Make("f1", HWND_DESKTOP, 0, 0, 100, 100);
    HWND f2 = Make("f2", HWND_DESKTOP, 0, 0, 100, 100);
    // The menu is a child of the desktop, like the frames, and so takes part in the same z-order;
    // f1 is its owner, not its parent.
    HWND menu =
        WinCreateWindow(HWND_DESKTOP, WC_MENU, "", WS_VISIBLE, 10, 10, 50, 50, f1, HWND_TOP, 77, nullptr, nullptr);
    ASSERT_NE(menu, NULLHANDLE);
    ASSERT_TRUE(WinSetActiveWindow(HWND_DESKTOP, f1));
    // Activation lifts f1 over f2 but stops below the visible menu, giving menu, f1, f2 from the
    // top.
    EXPECT_EQ(WinQueryWindow(HWND_DESKTOP, QW_TOP), menu);
    EXPECT_EQ(WinQueryWindow(menu, QW_NEXT), f1);
    EXPECT_EQ(WinQueryWindow(f1, QW_NEXT), f2);
    // Once hidden, the menu no longer keeps the top place, and f2 can take it.
    WinShowWindow(menu, FALSE);
    ASSERT_TRUE(WinSetActiveWindow(HWND_DESKTOP, f2));
    EXPECT_EQ(WinQueryWindow(HWND_DESKTOP, QW_TOP), f2);
}

// The desktop's children from the top of the z-order, by name.
std::string DesktopOrder() {
    std::string s;
    // QW_TOP gives the topmost child and QW_NEXT the one below it, so the leftmost name in the
    // result is the uppermost window. The walk ends at the null handle after the bottom window.
    for (HWND h = WinQueryWindow(HWND_DESKTOP, QW_TOP); h; h = WinQueryWindow(h, QW_NEXT)) {
        if (!s.empty()) s += ' ';
        s += NameOf(h);
    }
    return s;
}

// The cases run on one set of windows, and each starts from the order the case before it left
// behind, so they cannot be reordered or run alone. A raised window takes along what it owns,
// directly or through other owned windows, and the group keeps its inner order. Activating "find"
// in "other msg colours find ed" lifts "msg find" and leaves "colours" and "ed" where they were.
TEST_F(Windows, OwnedWindowsStayAboveTheirOwner) {
    // "ed" owns "find" (through its child "cl", as a dialog owned by a
    // client) and "colours"; "find" owns "msg". "other" is unrelated.
    struct Case {
        const char* what;
        const char* raised;  // the window activated or moved to the top
        bool fActivate;  // activation, else WinSetWindowPos HWND_TOP
        const char* order;  // the desktop's z-order afterwards
    } cases[] = {
        {"activating the owner", "ed", true, "msg colours find ed other"},
        {"the owner moved to the top", "ed", false, "msg colours find ed other"},
        {"an unrelated window over all", "other", true, "other msg colours find ed"},
        {"an owned window activated", "find", true, "msg find other colours ed"},
        {"the owner again", "ed", true, "msg find colours ed other"},
        {"a window owned by an owned one", "msg", false, "msg find colours ed other"},
    };
    HWND ed = Make("ed", HWND_DESKTOP, 0, 0, 300, 200);
    HWND cl = Make("cl", ed, 0, 0, 300, 180);
    HWND other = Make("other", HWND_DESKTOP, 50, 50, 300, 200);
    // The owner given is the child cl, not ed itself, so raising ed has to count windows owned by
    // its descendants as its own.
    HWND find = Make("find", HWND_DESKTOP, 10, 10, 100, 60, WS_VISIBLE, cl);
    HWND colours = Make("colours", HWND_DESKTOP, 10, 10, 100, 60, WS_VISIBLE, ed);
    HWND msg = Make("msg", HWND_DESKTOP, 10, 10, 50, 30, WS_VISIBLE, find);
    ASSERT_TRUE(ed && cl && other && find && colours && msg);
    // Start with the unrelated window on top and the owner's windows below.
    ASSERT_TRUE(WinSetWindowPos(other, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER));
    ASSERT_TRUE(WinSetWindowPos(ed, HWND_BOTTOM, 0, 0, 0, 0, SWP_ZORDER));
    // Each new window goes on top, so creation leaves "msg colours find other ed". Raising "other"
    // gives the order checked here, in which "ed" is already the lowest.
    ASSERT_EQ(DesktopOrder(), "other msg colours find ed");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // This first value is only a placeholder: each name in the table belongs to one of the
        // windows in the loop below, which then replaces it.
        HWND h = WinWindowFromID(HWND_DESKTOP, 0);
        for (HWND x : {ed, other, find, colours, msg})
            if (NameOf(x) == c.raised) h = x;
        if (c.fActivate)
            ASSERT_TRUE(WinSetActiveWindow(HWND_DESKTOP, h));
        else
            ASSERT_TRUE(WinSetWindowPos(h, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER));
        EXPECT_EQ(DesktopOrder(), c.order);
    }
    // A window no longer owned stays where it is when its old owner rises.
    ASSERT_TRUE(WinSetOwner(colours, 0));
    ASSERT_TRUE(WinSetActiveWindow(HWND_DESKTOP, other));
    ASSERT_TRUE(WinSetActiveWindow(HWND_DESKTOP, ed));
    // Activating "other" first gives "other msg find colours ed". Raising "ed" then lifts "msg
    // find ed" over it, and "colours", now without an owner, is left at the bottom.
    EXPECT_EQ(DesktopOrder(), "msg find ed other colours");
}

TEST_F(Windows, DestroyingTheFocusWindowGivesTheFocusToItsParent) {
    HWND f = Make("f", HWND_DESKTOP, 0, 0, 100, 100);
    HWND client = Make("client", f, 0, 0, 50, 50);
    HWND edit = Make("edit", client, 0, 0, 10, 10);
    ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, edit));
    RecordOnly({WM_SETFOCUS});
    Clear();
    // The focus goes to the immediate parent, client, not up to the frame. The destroyed window is
    // sent no WM_SETFOCUS of its own, yet its handle still appears in mp1 of the message to
    // client.
    WinDestroyWindow(edit);
    const std::vector<Expect> want = {{"client", WM_SETFOCUS, kSent | kMp1 | kMp2, edit, TRUE}};
    EXPECT_SEQUENCE(want);
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), client);
    // The low word of the other window is never 0 when a window gains the focus.
    EXPECT_NE(LOUSHORT(Records().at(0).mp1), 0);
}

TEST_F(Windows, DestroyingAWindowThatDoesNotHoldTheFocusLeavesTheFocusWhereItIs) {
    // These texts are also the keys of the map below. A text without a matching entry would make
    // w[victim] yield a null handle, and the destruction would fail.
    const char* const cases[] = {"sibling",
                                 "child of the focus window",
                                 "hidden sibling",
                                 "parent's sibling",
                                 "other top-level window",
                                 "owned top-level window",
                                 "object window's child"};
    for (const char* victim : cases) {
        SCOPED_TRACE(victim);
        HWND f1 = Make("f1", HWND_DESKTOP, 0, 0, 200, 200);
        HWND client = Make("client", f1, 0, 0, 150, 150);
        HWND edit = Make("edit", client, 0, 0, 50, 50);
        // The whole set is built anew for each case, because the case before destroyed one window
        // and the cleanup at the end of the loop took the rest.
        std::map<std::string, HWND> w = {
            {"sibling", Make("sibling", client, 60, 0, 20, 20)},
            {"child of the focus window", Make("child", edit, 0, 0, 10, 10)},
            {"hidden sibling", Make("hidden", client, 90, 0, 20, 20, 0)},
            {"parent's sibling", Make("uncle", f1, 160, 0, 20, 20)},
            {"other top-level window", Make("f2", HWND_DESKTOP, 300, 0, 100, 100)},
            {"owned top-level window", Make("owned", HWND_DESKTOP, 300, 200, 100, 100, WS_VISIBLE, f1)},
            {"object window's child", Make("parked", HWND_OBJECT, 0, 0, 10, 10)},
        };
        ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, edit));
        ASSERT_EQ(WinQueryActiveWindow(HWND_DESKTOP), f1);
        RecordOnly({WM_SETFOCUS, WM_ACTIVATE});
        Clear();
        ASSERT_TRUE(WinDestroyWindow(w[victim]));
        EXPECT_FALSE(WinIsWindow(hab, w[victim]));
        EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), edit);
        EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), f1);
        EXPECT_SEQUENCE(std::vector<Expect>{});  // nobody was told of a focus change
        RecordOnly({});
        // The victim's handle is already dead at this point, and that call is simply refused. The
        // windows are destroyed one by one because f2 and the one on the object window are not
        // below f1 and would outlive it.
        for (auto& [name, h] : w) WinDestroyWindow(h);
        WinDestroyWindow(f1);
    }
}

TEST_F(Windows, AModalWindowKeepsTheFocus) {
    HWND f = Make("f", HWND_DESKTOP, 0, 0, 100, 100);
    HWND dlg = Make("dlg", HWND_DESKTOP, 0, 0, 50, 50, WS_VISIBLE, f);
    HWND item = Make("item", dlg, 0, 0, 10, 10);
    ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, item));
    // While dlg is modal, a focus or activation request for a window outside it is refused, even
    // for its owner f, and the focus stays put. Targets inside it, dlg itself included, are still
    // accepted.
    pm::core::PushModal(dlg);
    EXPECT_FALSE(WinSetFocus(HWND_DESKTOP, f));
    EXPECT_FALSE(WinSetActiveWindow(HWND_DESKTOP, f));
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), item);
    EXPECT_TRUE(WinSetFocus(HWND_DESKTOP, dlg));
    // Lifting the modal state is enough for f to take the focus again; dlg need not be destroyed
    // first.
    pm::core::PopModal(dlg);
    EXPECT_TRUE(WinSetFocus(HWND_DESKTOP, f));
}

// ---- Painting ------------------------------------------------------------------

// A window that fills itself with the colour in its first window word.
MRESULT EXPENTRY FillProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // Windows of this procedure do not go through RecordingProc, so the message is noted here to
    // make EXPECT_SEQUENCE work for them as well.
    Note(hwnd, msg, mp1, mp2);
    if (msg == WM_PAINT) {
        HPS hps = WinBeginPaint(hwnd, NULLHANDLE, nullptr);
        RECTL rcl;
        WinQueryWindowRect(hwnd, &rcl);
        // The fill covers the whole window rectangle, whatever part is invalid. Pixels that keep
        // their old colour were therefore protected by clipping, which is what the painting tests
        // look at.
        WinFillRect(hps, &rcl, LONG(WinQueryWindowULong(hwnd, 0)));
        WinEndPaint(hps);
        return 0;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

class Painting : public CoreTest {
protected:
    void SetUp() override {
        // The base set-up comes first, since the registration below needs the anchor block. The 4
        // extra bytes asked for there are the window word in which each window keeps its fill
        // colour.
        CoreTest::SetUp();
        // Windows of this class keep their painting out of their children
        // and the siblings above them.
        WinRegisterClass(hab, "Fill", FillProc, CS_CLIPCHILDREN | CS_CLIPSIBLINGS, 4);
    }
    // The colour is stored after creation but still in time for the first paint, because WM_PAINT
    // is not delivered until the test pumps the queue. Each new window goes on top of its
    // siblings.
    HWND Fill(const std::string& name, HWND parent, LONG x, LONG y, LONG cx, LONG cy, LONG clr) {
        HWND h = WinCreateWindow(parent, "Fill", "", WS_VISIBLE, x, y, cx, cy, 0, HWND_TOP, 0, nullptr, nullptr);
        WinSetWindowULong(h, 0, ULONG(clr));
        Name(h, name);
        return h;
    }
    // Changes only the stored colour and invalidates nothing. The screen keeps the old colour
    // until a paint reaches the window, so a test can tell repainted pixels from untouched ones.
    void Recolour(HWND h, LONG clr) { WinSetWindowULong(h, 0, ULONG(clr)); }
    // Takes screen coordinates, not window ones, and returns a value comparable with the RGB
    // constants below.
    uint32_t At(int x, int y) { return pm::test::Screen().Get(x, y); }
};

constexpr uint32_t kRed = 0xff0000, kBlue = 0x0000ff, kGreen = 0x00ff00, kWhite = 0xffffff;

TEST_F(Painting, ParentsPaintBeforeChildrenAndOnlyWhatIsInvalid) {
    HWND top = Fill("top", HWND_DESKTOP, 100, 100, 200, 200, CLR_RED);
    HWND child = Fill("child", top, 10, 10, 50, 50, CLR_BLUE);
    RecordOnly({WM_PAINT});
    Clear();
    Pump(hab);
    const std::vector<Expect> first = {{"top", WM_PAINT, kPosted}, {"child", WM_PAINT, kPosted}};
    EXPECT_SEQUENCE(first);

    struct Case {
        bool includeChildren;
        std::vector<Expect> paints;
    };
    // The first case shows that children are not drawn into the update when the flag is FALSE;
    // they need not be, as this class clips them out of the parent's painting.
    const Case cases[] = {
        {false, {{"top", WM_PAINT, kPosted}}},
        {true, {{"top", WM_PAINT, kPosted}, {"child", WM_PAINT, kPosted}}},
    };
    for (const auto& c : cases) {
        Clear();
        WinInvalidateRect(top, nullptr, c.includeChildren);
        Pump(hab);
        EXPECT_SEQUENCE(c.paints);
    }
    // A rectangle outside the child does not reach it.
    Clear();
    // The rectangle is in the coordinates of top, where the child covers 10 to 60 both ways. TRUE
    // asks for the children too, but this one does not meet the rectangle and gets no WM_PAINT.
    RECTL r{100, 100, 150, 150};
    WinInvalidateRect(top, &r, TRUE);
    Pump(hab);
    const std::vector<Expect> outside = {{"top", WM_PAINT, kPosted}};
    EXPECT_SEQUENCE(outside);
    (void)child;
}

TEST_F(Painting, PaintingIsClippedToChildrenSiblingsAboveAndTheUpdateRegion) {
    HWND top = Fill("top", HWND_DESKTOP, 100, 100, 200, 200, CLR_RED);
    // On the screen low covers 110 to 210 and high 160 to 260 both ways, so they overlap from 160
    // to 210. Hence (150, 150) shows low, while (165, 165) and (205, 205) show high.
    HWND low = Fill("low", top, 10, 10, 100, 100, CLR_BLUE);
    HWND high = Fill("high", top, 60, 60, 100, 100, CLR_GREEN);  // above low, overlapping
    Pump(hab);
    // Screen points: top's origin is (100, 100).
    struct Point {
        int x, y;
        uint32_t rgb;
    };
    const Point initial[] = {{105, 105, kRed},   {115, 115, kBlue},  {165, 165, kGreen},
                             {255, 255, kGreen}, {205, 205, kGreen}, {150, 150, kBlue}};
    for (const auto& p : initial) EXPECT_EQ(At(p.x, p.y), p.rgb) << p.x << "," << p.y;

    // The parent paints all over itself in white: its children keep their pixels.
    Recolour(top, CLR_WHITE);
    WinInvalidateRect(top, nullptr, FALSE);
    Pump(hab);
    EXPECT_EQ(At(105, 105), kWhite);
    EXPECT_EQ(At(115, 115), kBlue);
    EXPECT_EQ(At(165, 165), kGreen);

    // The lower sibling paints again: the part under the upper one stays green.
    Recolour(low, CLR_RED);
    WinInvalidateRect(low, nullptr, FALSE);
    Pump(hab);
    EXPECT_EQ(At(115, 115), kRed);
    EXPECT_EQ(At(165, 165), kGreen);

    // Only the invalid rectangle changes, although the window fills itself whole.
    Recolour(high, CLR_BLUE);
    // In screen terms this is 160 to 180, so (165, 165) takes the new colour and (185, 185), in
    // the same window, keeps the old one.
    RECTL r{0, 0, 20, 20};
    WinInvalidateRect(high, &r, FALSE);
    Pump(hab);
    EXPECT_EQ(At(165, 165), kBlue);
    EXPECT_EQ(At(185, 185), kGreen);
}

TEST_F(Painting, ClippingFollowsTheWindowAndClassStyles) {
    WinRegisterClass(hab, "Over", FillProc, 0, 4);  // clips nothing
    WinRegisterClass(hab, "Clip", FillProc, CS_CLIPCHILDREN | CS_CLIPSIBLINGS, 4);
    const uint32_t kYellow = 0xffff00;
    struct Case {
        const char* what;
        const char* clsParent;
        ULONG flParent;
        const char* clsLow;
        ULONG flLow;
        // Green is the old colour of the upper sibling: it was neither painted over nor asked to
        // paint. Blue is its new colour, which appears only if the lower one painted over it and
        // it then had to paint again.
        uint32_t overlap;  // where the upper sibling lies over the lower one, after the lower one paints
        // Red means that the parent's paint left the child alone. Yellow is the colour stored in
        // the child just before, and shows only if the child was painted over and drew itself
        // again.
        uint32_t inChild;  // inside the lower child, after the parent paints
    } cases[] = {
        {"no clipping: the covered windows paint again", "Over", 0, "Over", 0, kBlue, kYellow},
        {"window styles", "Over", WS_CLIPCHILDREN, "Over", WS_CLIPSIBLINGS, kGreen, kRed},
        {"class styles", "Clip", 0, "Clip", 0, kGreen, kRed},
        {"children clipped, siblings not", "Over", WS_CLIPCHILDREN, "Over", 0, kBlue, kRed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Does the work of Fill, with the class and extra style bits open to choice, so that a
        // case can ask for clipping through either.
        auto make = [&](const char* cls, const std::string& name, HWND parent, LONG x, LONG y, LONG cx, LONG cy,
                        ULONG fl, LONG clr) {
            HWND h = WinCreateWindow(parent, cls, "", WS_VISIBLE | fl, x, y, cx, cy, 0, HWND_TOP, 0, nullptr, nullptr);
            WinSetWindowULong(h, 0, ULONG(clr));
            Name(h, name);
            return h;
        };
        // Screen points: the parent's origin is (100, 100); "high" lies over
        // "low" from (160, 160) to (210, 210).
        HWND top = make(c.clsParent, "top", HWND_DESKTOP, 100, 100, 200, 200, c.flParent, CLR_RED);
        HWND low = make(c.clsLow, "low", top, 10, 10, 100, 100, c.flLow, CLR_BLUE);
        // The upper sibling has the class that clips nothing in every case, so the results depend
        // only on the styles of the parent and the lower window.
        HWND high = make("Over", "high", top, 60, 60, 100, 100, 0, CLR_GREEN);
        Pump(hab);
        ASSERT_EQ(At(180, 180), kGreen);
        ASSERT_EQ(At(115, 115), kBlue);
        // All three get new colours but only low is invalidated, so any other window that paints
        // as a result gives itself away.
        Recolour(top, CLR_WHITE);
        Recolour(low, CLR_RED);
        Recolour(high, CLR_BLUE);
        WinInvalidateRect(low, nullptr, FALSE);
        Pump(hab);
        EXPECT_EQ(At(115, 115), kRed);
        EXPECT_EQ(At(180, 180), c.overlap);
        Recolour(low, CLR_YELLOW);
        WinInvalidateRect(top, nullptr, FALSE);
        Pump(hab);
        EXPECT_EQ(At(105, 105), kWhite);
        EXPECT_EQ(At(115, 115), c.inChild);
        // Takes low and high along with it, so the next case starts with new windows in their
        // first colours.
        WinDestroyWindow(top);
    }
}

// Drawing outside WM_PAINT through WinGetPS: a window with WS_PARENTCLIP (or
// of a class with CS_PARENTCLIP) draws on its parent beyond its own
// rectangle; any other is clipped to it.
TEST_F(Painting, AParentClipWindowDrawsOnItsParentBeyondItsOwnRectangle) {
    WinRegisterClass(hab, "Plain", FillProc, 0, 4);
    WinRegisterClass(hab, "ParentClip", FillProc, CS_PARENTCLIP, 4);
    HWND top = Fill("top", HWND_DESKTOP, 0, 0, 300, 100, CLR_RED);
    struct Case {
        const char* cls;
        ULONG fl;
        // The windows stand 100 pixels apart, so what one draws 10 pixels beyond its rectangle
        // cannot reach its neighbour's test points.
        LONG x;
        bool fBeyond;  // what it draws shows 5 pixels left of its rectangle
    } cases[] = {
        {"Plain", 0, 20, false},
        {"Plain", WS_PARENTCLIP, 120, true},
        {"ParentClip", 0, 220, true},
    };
    std::vector<HWND> made;
    for (const Case& c : cases) {
        HWND h = WinCreateWindow(top, c.cls, "", WS_VISIBLE | c.fl, c.x, 40, 20, 20, 0, HWND_TOP, 0, nullptr, nullptr);
        WinSetWindowULong(h, 0, ULONG(CLR_BLUE));
        made.push_back(h);
    }
    // The first paints have to be done before the direct drawing below, or a later WM_PAINT would
    // cover it.
    Pump(hab);
    for (HWND h : made) {
        HPS hps = WinGetPS(h);
        // In window coordinates this reaches 10 pixels past each side of the 20 by 20 window. For
        // the one at x 120 it spans 110 to 150, so the test point at 115 lies outside the window
        // but inside the fill.
        RECTL rcl{-10, -10, 30, 30};
        WinFillRect(hps, &rcl, CLR_GREEN);
        WinReleasePS(hps);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(At(c.x + 10, 50), kGreen);
        EXPECT_EQ(At(c.x - 5, 50), c.fBeyond ? kGreen : kRed);
    }
}

TEST_F(Painting, MovingAndHidingAChildRepaintsWhatItUncovers) {
    HWND top = Fill("top", HWND_DESKTOP, 0, 0, 200, 200, CLR_RED);
    HWND child = Fill("child", top, 10, 10, 50, 50, CLR_BLUE);
    Pump(hab);
    EXPECT_EQ(At(20, 20), kBlue);
    // With SWP_MOVE alone the zero width and height are ignored and the child stays 50 by 50. It
    // leaves (20, 20) for the parent to repaint and now covers (110, 110).
    WinSetWindowPos(child, 0, 100, 100, 0, 0, SWP_MOVE);
    Pump(hab);
    EXPECT_EQ(At(20, 20), kRed);
    EXPECT_EQ(At(110, 110), kBlue);
    WinShowWindow(child, FALSE);
    Pump(hab);
    EXPECT_EQ(At(110, 110), kRed);
    WinShowWindow(child, TRUE);
    Pump(hab);
    EXPECT_EQ(At(110, 110), kBlue);
}

TEST_F(Painting, ReparentedWindowsShowWhereTheyNowBelong) {
    HWND top = Fill("top", HWND_DESKTOP, 0, 0, 300, 300, CLR_RED);
    HWND w = Fill("w", HWND_DESKTOP, 500, 500, 40, 40, CLR_BLUE);  // a top-level window of its own
    Pump(hab);
    EXPECT_EQ(At(510, 510), kBlue);
    // Into the frame: drawn in its surface at its own position there.
    ASSERT_TRUE(WinSetParent(w, top, TRUE));
    // The position now counts from top, whose origin is the screen's, so w covers 20 to 60 both
    // ways and (30, 30) lies inside it.
    WinSetWindowPos(w, 0, 20, 20, 0, 0, SWP_MOVE);
    Pump(hab);
    // The test does not fix the colour of the bare desktop, so it only checks that the window's
    // blue is gone.
    EXPECT_NE(At(510, 510), kBlue);
    EXPECT_EQ(At(30, 30), kBlue);
    // Parked on the object window: gone from the screen, the frame paints there.
    ASSERT_TRUE(WinSetParent(w, HWND_OBJECT, TRUE));
    Pump(hab);
    EXPECT_EQ(At(30, 30), kRed);
    // Back to the desktop: a top-level window again.
    ASSERT_TRUE(WinSetParent(w, HWND_DESKTOP, TRUE));
    WinSetWindowPos(w, HWND_TOP, 400, 400, 0, 0, SWP_MOVE | SWP_ZORDER);
    Pump(hab);
    EXPECT_EQ(At(410, 410), kBlue);
    EXPECT_EQ(At(30, 30), kRed);
}

TEST_F(Painting, AProcedureThatIgnoresWmPaintDoesNotGetItForever) {
    HWND top = Make("top", HWND_DESKTOP, 0, 0, 50, 50);
    // This procedure never calls WinBeginPaint, the usual way an update region gets emptied. If
    // the region stayed, the queue would keep producing WM_PAINT for the window, so the test
    // expects it to be empty after the pump.
    WinSubclassWindow(top, [](HWND, ULONG, MPARAM, MPARAM) -> MRESULT { return 0; });
    WinInvalidateRect(top, nullptr, FALSE);
    Pump(hab);
    RECTL r;
    EXPECT_FALSE(WinQueryUpdateRect(top, &r));
}

TEST_F(Painting, TheCursorIsAnInvertedRectangleThatSurvivesRepaints) {
    HWND top = Fill("top", HWND_DESKTOP, 0, 0, 100, 100, CLR_WHITE);
    Pump(hab);
    // The cursor is 2 wide and 12 high, covering x 10 to 11 and y 10 to 21. The points (12, 10)
    // and (10, 22) checked below are the first ones outside it.
    ASSERT_TRUE(WinCreateCursor(top, 10, 10, 2, 12, CURSOR_SOLID, nullptr));
    EXPECT_EQ(At(10, 10), kWhite);  // a new cursor is hidden
    ASSERT_TRUE(WinShowCursor(top, TRUE));
    EXPECT_EQ(At(10, 10), 0x000000u);
    EXPECT_EQ(At(11, 21), 0x000000u);
    EXPECT_EQ(At(12, 10), kWhite);
    EXPECT_EQ(At(10, 22), kWhite);
    // The repaint fills the cursor's place with white, so the cursor must be inverted once more
    // afterwards. Missing that, or inverting it twice, would leave the pixel white.
    WinInvalidateRect(top, nullptr, FALSE);
    Pump(hab);
    EXPECT_EQ(At(10, 10), 0x000000u);
    // With CURSOR_SETPOS the zero width and height are no new size; only the place changes. The
    // old spot gets its white back, and the cursor stays visible without another WinShowCursor.
    ASSERT_TRUE(WinCreateCursor(top, 50, 50, 0, 0, CURSOR_SETPOS, nullptr));
    EXPECT_EQ(At(10, 10), kWhite);
    EXPECT_EQ(At(50, 50), 0x000000u);
    ASSERT_TRUE(WinShowCursor(top, FALSE));
    EXPECT_EQ(At(50, 50), kWhite);
    EXPECT_TRUE(WinDestroyCursor(top));
    EXPECT_FALSE(WinDestroyCursor(top));
    EXPECT_FALSE(WinShowCursor(top, TRUE));
}

// ---- Presentation parameters -------------------------------------------------------

TEST_F(Windows, PresParamsAreInheritedThroughTheOwnerChain) {
    HWND owner = Make("owner", HWND_DESKTOP, 0, 0, 100, 100);
    HWND mid = Make("mid", HWND_DESKTOP, 0, 0, 10, 10, WS_VISIBLE, owner);
    // The owners form the chain leaf, mid, owner, and each level sets a different parameter, so a
    // result tells which level it came from.
    HWND leaf = Make("leaf", mid, 0, 0, 5, 5, WS_VISIBLE, mid);
    HWND parentOnly = Make("parentOnly", owner, 0, 0, 5, 5);  // child of owner, but not owned
    ULONG rgb = 0x123456;
    ASSERT_TRUE(WinSetPresParam(owner, PP_FOREGROUNDCOLOR, 4, &rgb));
    LONG idx = CLR_RED;
    ASSERT_TRUE(WinSetPresParam(mid, PP_BACKGROUNDCOLORINDEX, 4, &idx));
    const char font[] = "8.Helv";
    ASSERT_TRUE(WinSetPresParam(leaf, PP_FONTNAMESIZE, sizeof font, (PVOID)font));

    struct Case {
        HWND hwnd;
        ULONG id1, id2, fs;
        // A length of 0 stands for a parameter that was not found; the id and the value are then
        // not compared.
        ULONG wantLen, wantId;
        ULONG wantValue;  // first four bytes
    };
    // Two rules are easy to miss. When mid is asked for a foreground colour or a background index,
    // its own index wins over the foreground colour it could inherit, although that id is named
    // first. With QPF_ID1COLORINDEX a stored index comes back as RGB, CLR_RED as 0xff0000. The
    // font value is the first four characters read as a little-endian number: 0x38, 0x2e, 0x48,
    // 0x65.
    const Case cases[] = {
        {owner, PP_FOREGROUNDCOLOR, 0, 0, 4, PP_FOREGROUNDCOLOR, 0x123456},
        {leaf, PP_FOREGROUNDCOLOR, 0, 0, 4, PP_FOREGROUNDCOLOR, 0x123456},  // two owners up
        {leaf, PP_FOREGROUNDCOLOR, 0, QPF_NOINHERIT, 0, 0, 0},  // not its own
        {parentOnly, PP_FOREGROUNDCOLOR, 0, 0, 0, 0, 0},  // parents do not pass it on
        {leaf, PP_BACKGROUNDCOLOR, PP_BACKGROUNDCOLORINDEX, 0, 4, PP_BACKGROUNDCOLORINDEX, ULONG(CLR_RED)},
        {leaf, PP_BACKGROUNDCOLORINDEX, 0, QPF_ID1COLORINDEX, 4, PP_BACKGROUNDCOLORINDEX, 0xff0000},  // as RGB
        {mid, PP_FOREGROUNDCOLOR, PP_BACKGROUNDCOLORINDEX, 0, 4, PP_BACKGROUNDCOLORINDEX, ULONG(CLR_RED)},  // own first
        {leaf, PP_FONTNAMESIZE, 0, 0, sizeof font, PP_FONTNAMESIZE, 0x65482e38},  // "8.He"
    };
    int n = 0;
    for (const auto& c : cases) {
        ULONG buf[4] = {0, 0, 0, 0};
        ULONG found = 0;
        ULONG len = WinQueryPresParam(c.hwnd, c.id1, c.id2, &found, sizeof buf, buf, c.fs);
        EXPECT_EQ(len, c.wantLen) << "case " << n;
        if (c.wantLen) {
            EXPECT_EQ(found, c.wantId) << "case " << n;
            EXPECT_EQ(buf[0], c.wantValue) << "case " << n;
        }
        ++n;
    }
    // A buffer too small gets what fits.
    char two[2];
    // The return value is the number of bytes copied, and no terminator is added, which is why the
    // result is checked with memcmp.
    EXPECT_EQ(WinQueryPresParam(leaf, PP_FONTNAMESIZE, 0, nullptr, 2, two, 0), 2u);
    EXPECT_EQ(memcmp(two, "8.", 2), 0);
}

TEST_F(Windows, SettingAPresParamNotifiesAndRepaints) {
    HWND owner = Make("owner", HWND_DESKTOP, 0, 0, 100, 100);
    HWND owned = Make("owned", owner, 0, 0, 10, 10, WS_VISIBLE, owner);
    // Gets the first paints out of the way, so that the WM_PAINT messages recorded later come from
    // the parameter change.
    Pump(hab);
    RecordOnly({WM_PRESPARAMCHANGED, WM_PAINT});
    Clear();
    ULONG rgb = 0xabcdef;
    WinSetPresParam(owner, PP_BACKGROUNDCOLOR, 4, &rgb);
    Pump(hab);
    // The notice is sent during the call and reaches the owner first, then the window it owns. The
    // repaints come only with the pump, so both notices precede both paints.
    const std::vector<Expect> want = {
        {"owner", WM_PRESPARAMCHANGED, kSent | kMp1, PP_BACKGROUNDCOLOR, 0},
        {"owned", WM_PRESPARAMCHANGED, kSent | kMp1, PP_BACKGROUNDCOLOR, 0},
        {"owner", WM_PAINT, kPosted},
        {"owned", WM_PAINT, kPosted},
    };
    EXPECT_SEQUENCE(want);
    (void)owned;
}

// ---- Positions and relationships ------------------------------------------------------

TEST_F(Windows, SetWindowPosSendsAdjustSizeAndMoveAndMapsPoints) {
    HWND top = Make("top", HWND_DESKTOP, 100, 50, 300, 200);
    HWND child = Make("child", top, 10, 20, 30, 40);
    RecordOnly({WM_ADJUSTWINDOWPOS, WM_SIZE, WM_MOVE, WM_SHOW});
    Clear();
    ASSERT_TRUE(WinSetWindowPos(child, 0, 15, 25, 60, 70, SWP_MOVE | SWP_SIZE));
    // WM_SIZE carries the old size in mp1 and the new one in mp2, width in the low word. WM_SHOW
    // is recorded too, and its absence shows that moving and sizing do not touch visibility.
    const std::vector<Expect> want = {
        {"child", WM_ADJUSTWINDOWPOS, kSent},
        {"child", WM_SIZE, kSent | kMp1 | kMp2, uintptr_t(MPFROM2SHORT(30, 40)), uintptr_t(MPFROM2SHORT(60, 70))},
        {"child", WM_MOVE, kSent},
    };
    EXPECT_SEQUENCE(want);
    SWP swp;
    ASSERT_TRUE(WinQueryWindowPos(child, &swp));
    EXPECT_EQ(swp.x, 15);
    EXPECT_EQ(swp.y, 25);
    EXPECT_EQ(swp.cx, 60);
    EXPECT_EQ(swp.cy, 70);
    EXPECT_EQ(swp.fl & SWP_SHOW, ULONG(SWP_SHOW));
    POINTL pt{1, 2};
    ASSERT_TRUE(WinMapWindowPoints(child, HWND_DESKTOP, &pt, 1));
    // The offsets add up along the parents: 100 + 15 + 1 is 116 and 50 + 25 + 2 is 77. Mapping
    // back below must give the starting point again.
    EXPECT_EQ(pt.x, 100 + 15 + 1);
    EXPECT_EQ(pt.y, 50 + 25 + 2);
    ASSERT_TRUE(WinMapWindowPoints(HWND_DESKTOP, child, &pt, 1));
    EXPECT_EQ(pt.x, 1);
    EXPECT_EQ(pt.y, 2);
    RECTL r;
    ASSERT_TRUE(WinQueryWindowRect(child, &r));
    EXPECT_EQ(r.xRight, 60);
    EXPECT_EQ(r.yTop, 70);
}

TEST_F(Windows, ZOrderAndRelationships) {
    HWND top = Make("top", HWND_DESKTOP, 0, 0, 300, 200);
    HWND a = Make("a", top, 0, 0, 10, 10, WS_VISIBLE, 0, 5);
    HWND b = Make("b", top, 0, 0, 10, 10, WS_VISIBLE, 0, 6);
    HWND c = Make("c", top, 0, 0, 10, 10, WS_VISIBLE, 0, 5);
    // Each new window goes on top.
    EXPECT_EQ(WinQueryWindow(top, QW_TOP), c);
    EXPECT_EQ(WinQueryWindow(c, QW_NEXT), b);
    EXPECT_EQ(WinQueryWindow(top, QW_BOTTOM), a);
    EXPECT_EQ(WinWindowFromID(top, 5), c);  // the topmost of two with the same id
    WinSetWindowPos(a, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER);
    EXPECT_EQ(WinQueryWindow(top, QW_TOP), a);
    // The second argument names the window to go behind, so a lands directly below b. From the top
    // the children were c b a, then a c b, and are now c b a again.
    WinSetWindowPos(a, b, 0, 0, 0, 0, SWP_ZORDER);
    EXPECT_EQ(WinQueryWindow(b, QW_NEXT), a);
    EXPECT_EQ(WinQueryWindow(a, QW_PARENT), top);
    EXPECT_TRUE(WinIsChild(a, top));
    // Parking a window on the object window hides it from the screen.
    ASSERT_TRUE(WinSetParent(b, HWND_OBJECT, TRUE));
    EXPECT_EQ(WinQueryWindow(b, QW_PARENT), HWND_OBJECT);
    EXPECT_FALSE(WinIsWindowVisible(b));
    EXPECT_EQ(WinWindowFromID(top, 6), NULLHANDLE);
    ASSERT_TRUE(WinSetParent(b, top, TRUE));
    EXPECT_EQ(WinWindowFromID(top, 6), b);
    EXPECT_TRUE(WinIsWindowVisible(b));
    // Accepting this would turn the parent chain into a loop.
    EXPECT_FALSE(WinSetParent(top, a, TRUE));  // not into its own child
    HENUM he = WinBeginEnumWindows(top);
    std::vector<HWND> seen;
    // The enumeration gives the direct children, topmost first, and ends with a null handle. All
    // three are there, b included after its return from the object window.
    for (HWND h; (h = WinGetNextWindow(he)) != 0;) seen.push_back(h);
    EXPECT_TRUE(WinEndEnumWindows(he));
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen.front(), WinQueryWindow(top, QW_TOP));
}

TEST_F(Windows, TextAndWindowWords) {
    HWND a = Make("a", HWND_DESKTOP, 0, 0, 10, 10);
    ASSERT_TRUE(WinSetWindowText(a, "Abschlu\xe1"));
    char buf[32];
    // The text is a byte string in a single-byte code page, so \xe1 counts as one character and
    // the length is 8.
    EXPECT_EQ(WinQueryWindowTextLength(a), 8);
    EXPECT_EQ(WinQueryWindowText(a, sizeof buf, buf), 8);
    EXPECT_STREQ(buf, "Abschlu\xe1");
    char small[4];
    EXPECT_EQ(WinQueryWindowText(a, sizeof small, small), 3);  // one short: cut, terminated
    EXPECT_STREQ(small, "Abs");
    // The recording class has 8 bytes of window words.
    EXPECT_TRUE(WinSetWindowULong(a, 4, 0xdeadbeef));
    EXPECT_EQ(WinQueryWindowULong(a, 4), 0xdeadbeefu);
    EXPECT_FALSE(WinSetWindowULong(a, 5, 1));  // one byte past the end
    // A short at offset 6 ends exactly at byte 8, the last valid place, whereas the four bytes at
    // offset 5 above would have ended at 9.
    EXPECT_TRUE(WinSetWindowUShort(a, 6, 0x1234));
    EXPECT_EQ(WinQueryWindowUShort(a, 6), 0x1234);
    EXPECT_TRUE(WinSetWindowPtr(a, 0, &buf));
    EXPECT_EQ(WinQueryWindowPtr(a, 0), (PVOID)&buf);
    EXPECT_EQ(WinQueryWindowUShort(a, QWS_ID), 0);
    // The last argument is the mask of bits to change, so the rest of the style is left alone. The
    // style bit itself is what WinIsWindowEnabled reports, and WinEnableWindow clears it again.
    EXPECT_TRUE(WinSetWindowBits(a, QWL_STYLE, WS_DISABLED, WS_DISABLED));
    EXPECT_FALSE(WinIsWindowEnabled(a));
    EXPECT_TRUE(WinEnableWindow(a, TRUE));
    EXPECT_TRUE(WinIsWindowEnabled(a));
}

// ---- Handles that name no window ----------------------------------------------------

TEST_F(Windows, AStaleHandleNeverNamesALaterWindow) {
    // More creations than a slot has generations: each destroyed window's
    // slot comes back, until its generations are used up.
    HWND first = Make("first", HWND_DESKTOP, 0, 0, 10, 10);
    WinDestroyWindow(first);
    std::vector<HWND> seen;
    for (int i = 0; i < 4200; ++i) {
        HWND h = WinCreateWindow(HWND_DESKTOP, "Rec", "", 0, 0, 0, 1, 1, 0, HWND_TOP, 0, nullptr, nullptr);
        ASSERT_NE(h, NULLHANDLE) << i;
        ASSERT_NE(h, first) << "after " << i << " windows";
        ASSERT_FALSE(WinIsWindow(hab, first)) << "after " << i << " windows";
        // Destroyed at once, so that its slot is free for the next round; keeping the windows
        // alive would use new slots instead of wearing out old ones.
        WinDestroyWindow(h);
        if (i < 3) seen.push_back(h);
    }
    for (HWND h : seen) EXPECT_FALSE(WinIsWindow(hab, h));
}

TEST_F(Windows, HandlesThatNameNoWindowAreRefused) {
    HWND dead = Make("dead", HWND_DESKTOP, 0, 0, 10, 10);
    WinDestroyWindow(dead);
    HPOINTER ptr = WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW, FALSE);
    // Besides null and a destroyed window, the list holds plain numbers, a valid handle of another
    // kind, and the two z-order constants, which WinSetWindowPos takes in place of a window but
    // which are none.
    const HWND bad[] = {0, dead, 0x0000ffff, 0x7fff0009, HWND(ptr), HWND_TOP, HWND_BOTTOM};
    for (HWND h : bad) {
        SCOPED_TRACE(h);
        char buf[8] = "x";
        RECTL r{1, 1, 1, 1};
        SWP swp;
        POINTL pt{0, 0};
        ULONG v = 5;
        EXPECT_FALSE(WinIsWindow(hab, h));
        EXPECT_FALSE(WinDestroyWindow(h));
        EXPECT_FALSE(WinSetWindowPos(h, 0, 0, 0, 1, 1, SWP_SIZE));
        EXPECT_FALSE(WinQueryWindowPos(h, &swp));
        EXPECT_FALSE(WinQueryWindowRect(h, &r));
        EXPECT_FALSE(WinShowWindow(h, TRUE));
        EXPECT_FALSE(WinEnableWindow(h, TRUE));
        EXPECT_FALSE(WinSetWindowText(h, "t"));
        EXPECT_EQ(WinQueryWindowText(h, sizeof buf, buf), 0);
        EXPECT_EQ(WinSendMsg(h, WM_USER, 0, 0), (MRESULT)0);
        // Null is swapped for another bad value in a few of these calls. WinStartTimer, for one,
        // accepts a null window and starts a timer for the queue, so null is no error there.
        EXPECT_FALSE(WinInvalidateRect(h ? h : 0x7fff0009, nullptr, FALSE));
        EXPECT_EQ(WinBeginPaint(h, 0, nullptr), NULLHANDLE);
        EXPECT_EQ(WinQueryWindow(h, QW_PARENT), NULLHANDLE);
        EXPECT_EQ(WinWindowFromID(h, 1), NULLHANDLE);
        EXPECT_EQ(WinSubclassWindow(h, RecordingProc), nullptr);
        EXPECT_EQ(WinQueryWindowULong(h, QWL_STYLE), 0u);
        EXPECT_FALSE(WinSetWindowULong(h, QWL_USER, 1));
        EXPECT_FALSE(WinSetPresParam(h, PP_FOREGROUNDCOLOR, 4, &v));
        EXPECT_EQ(WinQueryPresParam(h, PP_FOREGROUNDCOLOR, 0, nullptr, 4, &v, 0), 0u);
        EXPECT_FALSE(WinMapWindowPoints(h ? h : 0x7fff0009, HWND_DESKTOP, &pt, 1));
        EXPECT_EQ(WinStartTimer(hab, h ? h : 0x7fff0009, 1, 10), 0u);
        EXPECT_EQ(WinBeginEnumWindows(h), NULLHANDLE);
        EXPECT_FALSE(WinSetParent(h, HWND_OBJECT, FALSE));
        EXPECT_EQ(WinCreateWindow(h ? h : 0x7fff0009, "Rec", "", 0, 0, 0, 1, 1, 0, HWND_TOP, 0, nullptr, nullptr),
                  NULLHANDLE);
        // Null is left out here because WinPostMsg takes it to mean the thread's own queue, and
        // would succeed.
        if (h) {
            EXPECT_FALSE(WinPostMsg(h, WM_USER, 0, 0));
            EXPECT_FALSE(WinSetFocus(HWND_DESKTOP, h));
        }
    }
    // Other kinds of handles are refused as theirs.
    EXPECT_FALSE(WinDestroyPointer(HPOINTER(HWND_DESKTOP)));
    EXPECT_FALSE(WinDestroyPointer(0));
    EXPECT_TRUE(WinDestroyPointer(ptr));  // a system pointer: harmless, and stays
    EXPECT_EQ(WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW, FALSE), ptr);
    EXPECT_EQ(WinGetNextWindow(HENUM(HWND_DESKTOP)), NULLHANDLE);
    EXPECT_FALSE(WinEndEnumWindows(0));
    EXPECT_FALSE(WinEndPaint(0x12345));
    EXPECT_FALSE(WinReleasePS(0));
    EXPECT_EQ(WinCreateWindow(HWND_DESKTOP, "NoSuchClass", "", 0, 0, 0, 1, 1, 0, HWND_TOP, 0, nullptr, nullptr),
              NULLHANDLE);
    EXPECT_EQ(WinCreateWindow(HWND_DESKTOP, nullptr, "", 0, 0, 0, 1, 1, 0, HWND_TOP, 0, nullptr, nullptr), NULLHANDLE);
}

TEST_F(Windows, ExtremeCoordinatesAreKeptInRange) {
    const LONG big = 0x7fffffff, small = LONG(0x80000000);
    // The origin is at both ends of the LONG range and the height is negative. Creation must still
    // succeed, with the position brought within a million either way and the height raised to 0.
    HWND top = Make("top", HWND_DESKTOP, big, small, big, -5);
    ASSERT_NE(top, NULLHANDLE);
    SWP swp;
    ASSERT_TRUE(WinQueryWindowPos(top, &swp));
    EXPECT_LE(swp.x, 1000000);
    EXPECT_GE(swp.y, -1000000);
    EXPECT_EQ(swp.cy, 0);
    HWND child = Make("child", top, big, big, big, big);
    ASSERT_TRUE(WinSetWindowPos(top, 0, small, big, big, big, SWP_MOVE | SWP_SIZE));
    // The calls below do arithmetic on these limits, where a plain sum such as 0x7fffffff +
    // 0x7fffffff leaves the LONG range. They are expected to report success; the resulting
    // coordinates are not checked.
    RECTL r{small, small, big, big};
    EXPECT_TRUE(WinInvalidateRect(top, &r, TRUE));
    EXPECT_TRUE(WinInvalidateRect(HWND_DESKTOP, &r, TRUE));
    EXPECT_TRUE(WinValidateRect(top, &r, TRUE));
    POINTL pt{big, small};
    EXPECT_TRUE(WinMapWindowPoints(child, HWND_DESKTOP, &pt, 1));
    EXPECT_TRUE(WinOffsetRect(hab, &r, big, big));
    EXPECT_TRUE(WinInflateRect(hab, &r, big, small));
    // The surface of a huge window is bounded; painting it works.
    WinInvalidateRect(top, nullptr, TRUE);
    Pump(hab);
    // Reached only if the pump gets through painting the oversized window; the screen must have
    // kept its own width.
    EXPECT_EQ(pm::test::Screen().cx, 1024);
}

}  // namespace
