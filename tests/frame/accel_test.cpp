// Accelerator tables: creation, copies, loading, and which key presses
// they turn into commands (modifiers must match; characters by case).
#include <cstring>
#include <vector>

#include "harness.h"

using namespace frametest;

namespace {

// The fixture's accelerator table 20, built by hand for the pure tests.
const ACCEL kEntries[] = {
    {AF_VIRTUALKEY, VK_F2, 1004},
    {AF_CHAR | AF_ALT, 's', 1107},
    {AF_CHAR | AF_ALT, 'S', 1107},
    {AF_VIRTUALKEY, VK_DELETE, 1104},
    {AF_VIRTUALKEY | AF_CONTROL, VK_INSERT, 1101},
    {AF_VIRTUALKEY | AF_SHIFT, VK_INSERT, 1103},
    {AF_CHAR | AF_ALT, 'D', 1303},
};

// ACCELTABLE ends in an open array, so the size is the offset of aaccel plus n entries, not sizeof
// the struct. The returned vector owns the bytes; a pointer cast from its data is good only as
// long as the vector lives.
std::vector<BYTE> TableBytes(const ACCEL* p, size_t n) {
    std::vector<BYTE> buf(offsetof(ACCELTABLE, aaccel) + n * sizeof(ACCEL));
    PACCELTABLE pt = (PACCELTABLE)buf.data();
    pt->cAccel = USHORT(n);
    pt->codepage = 850;
    std::memcpy(pt->aaccel, p, n * sizeof(ACCEL));
    return buf;
}

// The source bytes are freed on return, so the tests work with a handle whose input buffer is
// already gone.
HACCEL CreateFixtureTable() {
    std::vector<BYTE> buf = TableBytes(kEntries, std::size(kEntries));
    return WinCreateAccelTable(g_hab, (PACCELTABLE)buf.data());
}

// Packs a key press the way WM_CHAR carries it: mp1 holds the KC_ flags, a repeat count of 1 and
// scan code 0; mp2 holds the character in its low half and the virtual key in its high half.
QMSG CharMsg(USHORT fs, USHORT ch, USHORT vk) {
    QMSG q{};
    q.hwnd = HWND_DESKTOP;
    q.msg = WM_CHAR;
    q.mp1 = MPFROMSH2CH(fs, 1, 0);
    q.mp2 = MPFROM2SHORT(ch, vk);
    return q;
}

// One key press and the command it should give; n is shown in the trace when a case fails.
struct KeyCase {
    int n;
    USHORT fs;
    USHORT ch;
    USHORT vk;
    USHORT cmd;  // 0: not translated
};

// Shift counts against a virtual key but not against a character, whose case already tells it:
// shift+F2 (3) gives nothing, while alt+shift+'S' (5) matches the AF_ALT entry for 'S'. Only 'D'
// is listed with alt, so 'd' (15) fails, whereas 's' and 'S' each have an entry. Key releases (2,
// 16) never match.
const KeyCase kKeys[] = {
    {1, KC_VIRTUALKEY, 0, VK_F2, 1004},
    {2, KC_VIRTUALKEY | KC_KEYUP, 0, VK_F2, 0},
    {3, KC_VIRTUALKEY | KC_SHIFT, 0, VK_F2, 0},
    {4, KC_CHAR | KC_ALT, 's', 0, 1107},
    {5, KC_CHAR | KC_ALT | KC_SHIFT, 'S', 0, 1107},
    {6, KC_CHAR, 's', 0, 0},
    {7, KC_CHAR | KC_ALT | KC_CTRL, 's', 0, 0},
    {8, KC_VIRTUALKEY, 0, VK_DELETE, 1104},
    {9, KC_VIRTUALKEY | KC_SHIFT, 0, VK_DELETE, 0},
    {10, KC_VIRTUALKEY, 0, VK_INSERT, 0},
    {11, KC_VIRTUALKEY | KC_CTRL, 0, VK_INSERT, 1101},
    {12, KC_VIRTUALKEY | KC_SHIFT, 0, VK_INSERT, 1103},
    {13, KC_VIRTUALKEY | KC_SHIFT | KC_CTRL, 0, VK_INSERT, 0},
    {14, KC_CHAR | KC_ALT | KC_SHIFT, 'D', 0, 1303},
    {15, KC_CHAR | KC_ALT, 'd', 0, 0},
    {16, KC_CHAR | KC_ALT | KC_KEYUP, 's', 0, 0},
};

}  // namespace

TEST(Accel, TranslatesExactlyTheListedKeys) {
    HACCEL h = CreateFixtureTable();
    ASSERT_NE(h, NULLHANDLE);
    // Differs from the HWND_DESKTOP that CharMsg puts in, so the check on q.hwnd shows that the
    // translation redirected the message.
    HWND hwndTarget = HWND_OBJECT;
    for (const KeyCase& k : kKeys) {
        SCOPED_TRACE(k.n);
        QMSG q = CharMsg(k.fs, k.ch, k.vk);
        QMSG before = q;
        BOOL f = WinTranslateAccel(g_hab, hwndTarget, h, &q);
        if (k.cmd) {
            EXPECT_TRUE(f);
            EXPECT_EQ(q.msg, ULONG(WM_COMMAND));
            EXPECT_EQ(q.hwnd, hwndTarget);
            EXPECT_EQ(SHORT1FROMMP(q.mp1), k.cmd);
            EXPECT_EQ(SHORT1FROMMP(q.mp2), CMDSRC_ACCELERATOR);
        } else {
            EXPECT_FALSE(f);
            EXPECT_EQ(0, std::memcmp(&q, &before, sizeof q)) << "an untranslated message stays as it was";
        }
    }
    EXPECT_TRUE(WinDestroyAccelTable(h));
}

TEST(Accel, OnlyKeyMessagesAreTranslated) {
    HACCEL h = CreateFixtureTable();
    QMSG q = CharMsg(KC_VIRTUALKEY, 0, VK_F2);
    // The key data still describe F2, so the refusal can come from the message number alone.
    q.msg = WM_MOUSEMOVE;
    EXPECT_FALSE(WinTranslateAccel(g_hab, HWND_OBJECT, h, &q));
    EXPECT_FALSE(WinTranslateAccel(g_hab, HWND_OBJECT, h, nullptr));
    WinDestroyAccelTable(h);
}

// AF_SYSCOMMAND and AF_HELP choose which message replaces WM_CHAR; the command value lands in the
// low half of mp1 either way.
TEST(Accel, SystemAndHelpEntriesGiveTheirMessages) {
    const ACCEL e[] = {{AF_VIRTUALKEY | AF_SYSCOMMAND, VK_F9, SC_MINIMIZE}, {AF_VIRTUALKEY | AF_HELP, VK_F1, 77}};
    std::vector<BYTE> buf = TableBytes(e, 2);
    HACCEL h = WinCreateAccelTable(g_hab, (PACCELTABLE)buf.data());
    struct {
        USHORT vk;
        ULONG msg;
        USHORT cmd;
    } cases[] = {{VK_F9, WM_SYSCOMMAND, SC_MINIMIZE}, {VK_F1, WM_HELP, 77}};
    for (auto& c : cases) {
        QMSG q = CharMsg(KC_VIRTUALKEY, 0, c.vk);
        ASSERT_TRUE(WinTranslateAccel(g_hab, HWND_OBJECT, h, &q));
        EXPECT_EQ(q.msg, c.msg);
        EXPECT_EQ(SHORT1FROMMP(q.mp1), c.cmd);
    }
    WinDestroyAccelTable(h);
}

TEST(Accel, CopyNeedsRoomForTheWholeTable) {
    HACCEL h = CreateFixtureTable();
    // A null buffer with size 0 asks for the size needed: the header up to aaccel plus seven
    // entries.
    ULONG cb = WinCopyAccelTable(h, nullptr, 0);
    ASSERT_EQ(cb, ULONG(offsetof(ACCELTABLE, aaccel) + std::size(kEntries) * sizeof(ACCEL)));
    // One buffer fits exactly and the other is a byte short. The short one must give 0 rather than
    // a partial copy.
    std::vector<BYTE> exact(cb, 0xEE), shortBuf(cb - 1, 0xEE);
    EXPECT_EQ(WinCopyAccelTable(h, (PACCELTABLE)shortBuf.data(), cb - 1), 0u);
    EXPECT_EQ(WinCopyAccelTable(h, (PACCELTABLE)exact.data(), cb), cb);
    PACCELTABLE pt = (PACCELTABLE)exact.data();
    ASSERT_EQ(pt->cAccel, std::size(kEntries));
    for (size_t i = 0; i < std::size(kEntries); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pt->aaccel[i].fs, kEntries[i].fs);
        EXPECT_EQ(pt->aaccel[i].key, kEntries[i].key);
        EXPECT_EQ(pt->aaccel[i].cmd, kEntries[i].cmd);
    }
    WinDestroyAccelTable(h);
}

TEST(Accel, LoadedTableMatchesTheResource) {
    HACCEL h = WinLoadAccelTable(g_hab, 0, 20);
    ASSERT_NE(h, NULLHANDLE);
    std::vector<BYTE> buf(WinCopyAccelTable(h, nullptr, 0));
    // Reading cAccel from an empty buffer would be out of bounds, so a failed size query has to
    // stop the test here.
    ASSERT_GT(buf.size(), 0u);
    WinCopyAccelTable(h, (PACCELTABLE)buf.data(), ULONG(buf.size()));
    PACCELTABLE pt = (PACCELTABLE)buf.data();
    ASSERT_EQ(pt->cAccel, std::size(kEntries));
    for (size_t i = 0; i < std::size(kEntries); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pt->aaccel[i].fs, kEntries[i].fs);
        EXPECT_EQ(pt->aaccel[i].key, kEntries[i].key);
        EXPECT_EQ(pt->aaccel[i].cmd, kEntries[i].cmd);
    }
    WinDestroyAccelTable(h);
    // An id without a table in the resources gives a null handle.
    EXPECT_EQ(WinLoadAccelTable(g_hab, 0, 999), NULLHANDLE);
}

TEST(Accel, BadHandlesAreRefused) {
    HACCEL h = CreateFixtureTable();
    EXPECT_TRUE(WinDestroyAccelTable(h));
    // The handle is dead after the first destroy; destroying, translating, copying and setting
    // must each report failure for it.
    EXPECT_FALSE(WinDestroyAccelTable(h));
    QMSG q = CharMsg(KC_VIRTUALKEY, 0, VK_F2);
    EXPECT_FALSE(WinTranslateAccel(g_hab, HWND_OBJECT, h, &q));
    EXPECT_EQ(WinCopyAccelTable(h, nullptr, 0), 0u);
    EXPECT_FALSE(WinSetAccelTable(g_hab, h, HWND_OBJECT));
    EXPECT_EQ(WinCreateAccelTable(g_hab, nullptr), NULLHANDLE);
}

TEST(Accel, FrameTableIsSetQueriedAndDroppedWithItsTable) {
    TestFrame tf = CreateTestFrame(FCF_TITLEBAR | FCF_ACCELTABLE, false);
    ASSERT_NE(tf.hwndFrame, NULLHANDLE);
    HACCEL hLoaded = WinQueryAccelTable(g_hab, tf.hwndFrame);
    EXPECT_NE(hLoaded, NULLHANDLE) << "FCF_ACCELTABLE loads the table of the resource id";
    HACCEL h = CreateFixtureTable();
    // Replaces the table that was loaded with the frame.
    EXPECT_TRUE(WinSetAccelTable(g_hab, h, tf.hwndFrame));
    EXPECT_EQ(WinQueryAccelTable(g_hab, tf.hwndFrame), h);
    WinDestroyAccelTable(h);
    // The frame must not go on naming a destroyed table, so the query gives a null handle instead
    // of the old value.
    EXPECT_EQ(WinQueryAccelTable(g_hab, tf.hwndFrame), NULLHANDLE);
    DestroyTestFrame(tf);
}
