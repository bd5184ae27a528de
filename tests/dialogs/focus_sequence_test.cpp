// The focus inside a dialog as message sequences: what the item losing the
// focus, the item gaining it and the dialog procedure hear, and in which
// order, when Tab, Shift+Tab, arrows and mnemonics move it, when the
// dialog is deactivated and activated again, and when an item is
// destroyed.
#include <gtest/gtest.h>

#include "dlg_support.h"
#include "sequence.h"
#include "testing.h"

using namespace dlgtest;
using seq::Expect;
using seq::kDefProc;
using seq::kMp1;
using seq::kMp2;
using seq::kSent;

namespace {

constexpr ULONG kDlgMain = 100;

// Two halves packed as MPFROM2SHORT does, as a number for tables.
constexpr uintptr_t MPFROM2SHORT_U(USHORT lo, USHORT hi) { return uintptr_t(lo) | (uintptr_t(hi) << 16); }

MRESULT EXPENTRY RecordingDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    seq::Note(hwnd, msg, mp1, mp2);
    if (msg == WM_COMMAND) return 0;  // the dialog stays open
    return seq::DefDlgProc(hwnd, msg, mp1, mp2);
}

class DialogFocus : public ::testing::Test {
protected:
    void SetUp() override {
        seq::Start(Hab());
        OwnerFrame();
        hwndDlg = WinLoadDlg(HWND_DESKTOP, OwnerClient(), RecordingDlgProc, 0, kDlgMain, nullptr);
        ASSERT_NE(hwndDlg, NULLHANDLE);
        seq::Name(hwndDlg, "dialog");
        struct {
            ULONG id;
            const char* name;
        } items[] = {{102, "name"},   {103, "rot"}, {104, "gruen"}, {105, "blau"},
                     {106, "kursiv"}, {1, "ok"},    {2, "abbruch"}, {107, "weiter"}};
        for (const auto& it : items) seq::Watch(Item(it.id), it.name);
        seq::Watch(OwnerClient(), "owner");
        pm::test::RunUntilIdle(Hab());
        seq::RecordOnly({WM_SETFOCUS, WM_CONTROL});
        seq::Clear();
    }
    void TearDown() override {
        seq::RecordOnly({});
        if (WinIsWindow(Hab(), hwndDlg)) WinDestroyWindow(hwndDlg);
        pm::test::RunUntilIdle(Hab());
        seq::Clear();
    }
    HWND Item(ULONG id) const { return WinWindowFromID(hwndDlg, id); }
    void Keys(const std::string& steps) {
        std::string err;
        ASSERT_EQ(Steps(steps, &err), 0) << err;
    }
    HWND hwndDlg = NULLHANDLE;
};

// Focus messages: mp1 is the other window (the one gaining the focus, for
// the one losing it, and the reverse), mp2 TRUE for the one gaining it.
constexpr unsigned kFocus = kSent | kMp1 | kMp2;

TEST_F(DialogFocus, KeysMoveTheFocusTheLoserHearingFirstAndTheDialogTold) {
    HWND hwndName = Item(102), hwndRot = Item(103), hwndKursiv = Item(106);
    ASSERT_EQ(WinQueryFocus(HWND_DESKTOP), hwndName);
    // The dialog's default procedure moves the focus for these keys: what
    // the items hear, it sends.
    struct Step {
        const char* keys;
        std::vector<Expect> want;
    } steps[] = {
        {"key Tab\n",
         {{"name", WM_SETFOCUS, kFocus | kDefProc, hwndRot, FALSE},
          {"dialog", WM_CONTROL, kSent | kMp1 | kMp2, MPFROM2SHORT_U(102, EN_KILLFOCUS), hwndName},
          {"rot", WM_SETFOCUS, kFocus | kDefProc, hwndName, TRUE}}},
        {"key shift+Tab\n",
         {{"rot", WM_SETFOCUS, kFocus | kDefProc, hwndName, FALSE},
          {"name", WM_SETFOCUS, kFocus | kDefProc, hwndRot, TRUE},
          {"dialog", WM_CONTROL, kSent | kMp1 | kMp2, MPFROM2SHORT_U(102, EN_SETFOCUS), hwndName}}},
        // A mnemonic: the check box takes the focus, then tells of its click.
        {"key alt+k\n",
         {{"name", WM_SETFOCUS, kFocus | kDefProc, hwndKursiv, FALSE},
          {"dialog", WM_CONTROL, kSent | kMp1 | kMp2, MPFROM2SHORT_U(102, EN_KILLFOCUS), hwndName},
          {"kursiv", WM_SETFOCUS, kFocus | kDefProc, hwndName, TRUE},
          {"dialog", WM_CONTROL, kSent | kMp1 | kMp2, MPFROM2SHORT_U(106, BN_CLICKED), hwndKursiv}}},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(st.keys);
        seq::Clear();
        Keys(st.keys);
        EXPECT_SEQUENCE(st.want);
    }
}

TEST_F(DialogFocus, ActivationLeavesAndComesBackThroughTheDialogToTheItemThatHadIt) {
    HWND hwndKursiv = Item(106);
    WinSetFocus(HWND_DESKTOP, hwndKursiv);
    HWND hwndOwnerFrame = OwnerFrame();
    seq::Clear();
    ASSERT_TRUE(WinSetActiveWindow(HWND_DESKTOP, hwndOwnerFrame));
    // The owner's frame takes the focus and hands it on to its client.
    EXPECT_SEQUENCE(
        {{"kursiv", WM_SETFOCUS, kFocus, hwndOwnerFrame, FALSE}, {"owner", WM_SETFOCUS, kFocus, hwndOwnerFrame, TRUE}});
    seq::Clear();
    ASSERT_TRUE(WinSetActiveWindow(HWND_DESKTOP, hwndDlg));
    // The dialog first takes the focus itself, so mp1 is never 0 for the
    // item that gets it back.
    EXPECT_SEQUENCE({{"owner", WM_SETFOCUS, kFocus, hwndDlg, FALSE},
                     {"dialog", WM_SETFOCUS, kFocus, OwnerClient(), TRUE},
                     {"dialog", WM_SETFOCUS, kFocus, hwndKursiv, FALSE},
                     {"kursiv", WM_SETFOCUS, kFocus, hwndDlg, TRUE}});
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), hwndKursiv);
}

TEST_F(DialogFocus, DestroyingTheItemWithTheFocusHandsItToTheDialog) {
    HWND hwndKursiv = Item(106);
    WinSetFocus(HWND_DESKTOP, hwndKursiv);
    seq::Clear();
    WinDestroyWindow(hwndKursiv);
    EXPECT_SEQUENCE({{"dialog", WM_SETFOCUS, kFocus, hwndKursiv, TRUE}});
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), hwndDlg);
}

}  // namespace
