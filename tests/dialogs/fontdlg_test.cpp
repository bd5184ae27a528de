// The standard font dialog: what it shows, and the record it fills from the
// user's choice (keyboard in its lists and check boxes, OK, Cancel).
#include <gtest/gtest.h>

#include <cstring>

#include "dlg_support.h"
#include "gpi.h"
#include "pm/pm.h"
#include "testing.h"

using namespace dlgtest;

namespace {

FONTDLG StartingRecord() {
    FONTDLG fd;
    std::memset(&fd, 0, sizeof fd);
    fd.cbSize = sizeof fd;
    fd.pszTitle = const_cast<PSZ>("Schriftart");
    fd.pszPreview = const_cast<PSZ>("Wexapad");
    fd.fl = FNTS_CENTER | FNTS_RESETBUTTON | FNTS_INITFROMFATTRS;
    fd.clrFore = CLR_BLACK;
    fd.clrBack = CLR_PALEGRAY;
    fd.fAttrs.usRecordLength = sizeof(FATTRS);
    std::strcpy(fd.fAttrs.szFacename, "Helv");
    fd.fxPointSize = MAKEFIXED(10, 0);
    return fd;
}

// The baseline extent the graphics give a font named "12.Courier" style.
LONG BaselineExtentOf(const char* pszNameSize) {
    FONTMETRICS fm;
    std::memset(&fm, 0, sizeof fm);
    HPS hps = WinGetScreenPS(HWND_DESKTOP);
    pm::gpi::SelectFontByName(hps, pszNameSize);
    GpiQueryFontMetrics(hps, sizeof fm, &fm);
    WinReleasePS(hps);
    return fm.lMaxBaselineExt;
}

TEST(FontDialog, ShowsTitlePreviewAndStartingFont) {
    FONTDLG fd = StartingRecord();
    ModalRun run = RunModal([&] { return ULONG(WinFontDlg(HWND_DESKTOP, OwnerFrame(), &fd) != NULLHANDLE); },
                            "expect-window Schriftart\nexpect-window Wexapad\nkey Escape\n");
    EXPECT_EQ(run.result, 1u) << run.error;
    EXPECT_EQ(run.scriptStatus, 0) << run.error;
    EXPECT_EQ(fd.lReturn, DID_CANCEL);
}

// The preview sits in a dark one-pixel frame a little outside it, so that
// it does not float on the dialog's face.
TEST(FontDialog, ThePreviewHasAFrame) {
    FONTDLG fd = StartingRecord();
    int framedSides = -1;
    ModalRun run = RunModal([&] { return ULONG(WinFontDlg(HWND_DESKTOP, OwnerFrame(), &fd) != NULLHANDLE); },
                            "wait 100\nkey Escape\n",
                            [&] {
                                HWND dlg = WinQueryActiveWindow(HWND_DESKTOP);
                                HWND preview = WinWindowFromID(dlg, 805);
                                ASSERT_NE(preview, NULLHANDLE);
                                SWP swp;
                                WinQueryWindowPos(preview, &swp);
                                POINTL ptl{swp.x, swp.y};
                                WinMapWindowPoints(dlg, HWND_DESKTOP, &ptl, 1);
                                const pm::Surface& s = pm::test::Screen();
                                // Dark pixels within 6 pixels outside each side's middle.
                                auto dark = [&](int x, int y) { return (s.Get(x, y) & 0xffffff) == 0; };
                                int xm = ptl.x + swp.cx / 2, ym = ptl.y + swp.cy / 2;
                                framedSides = 0;
                                bool l = false, r = false, b = false, t = false;
                                for (int d = 1; d <= 6; ++d) {
                                    l = l || dark(ptl.x - d, ym);
                                    r = r || dark(ptl.x + swp.cx - 1 + d, ym);
                                    b = b || dark(xm, ptl.y - d);
                                    t = t || dark(xm, ptl.y + swp.cy - 1 + d);
                                }
                                framedSides = int(l) + int(r) + int(b) + int(t);
                            });
    EXPECT_EQ(run.scriptStatus, 0) << run.error;
    EXPECT_EQ(framedSides, 4);
}

TEST(FontDialog, OkFillsTheRecordWithTheChosenFont) {
    FONTDLG fd = StartingRecord();
    // Family list first: Home, then down to the third family; Tab to the
    // sizes, down twice from 10; Tab to "Fett", Space; Enter is OK.
    ModalRun run =
        RunModal([&] { return ULONG(WinFontDlg(HWND_DESKTOP, OwnerFrame(), &fd) != NULLHANDLE); },
                 "key Home\nkey Down\nkey Down\nkey Tab\nkey Down\nkey Down\nkey Tab\nkey Space\nkey Enter\n");
    ASSERT_EQ(run.result, 1u) << run.error;
    EXPECT_EQ(fd.lReturn, DID_OK);
    EXPECT_STREQ(fd.fAttrs.szFacename, "Courier");
    EXPECT_EQ(fd.fxPointSize, MAKEFIXED(12, 0));
    EXPECT_EQ(fd.sNominalPointSize, 120);
    EXPECT_EQ(fd.fAttrs.fsSelection & FATTR_SEL_BOLD, FATTR_SEL_BOLD);
    EXPECT_EQ(fd.fAttrs.usRecordLength, sizeof(FATTRS));
    EXPECT_EQ(fd.fAttrs.lMaxBaselineExt, BaselineExtentOf("12.Courier Bold"));
}

TEST(FontDialog, CancelLeavesTheFontAsItWas) {
    FONTDLG fd = StartingRecord();
    ModalRun run = RunModal([&] { return ULONG(WinFontDlg(HWND_DESKTOP, OwnerFrame(), &fd) != NULLHANDLE); },
                            "key End\nkey Escape\n");
    ASSERT_EQ(run.result, 1u) << run.error;
    EXPECT_EQ(fd.lReturn, DID_CANCEL);
    EXPECT_STREQ(fd.fAttrs.szFacename, "Helv");
    EXPECT_EQ(fd.fxPointSize, MAKEFIXED(10, 0));
}

TEST(FontDialog, RefusesARecordOfTheWrongSize) {
    FONTDLG fd = StartingRecord();
    fd.cbSize = 12;
    EXPECT_EQ(WinFontDlg(HWND_DESKTOP, OwnerFrame(), &fd), NULLHANDLE);
    EXPECT_EQ(WinFontDlg(HWND_DESKTOP, OwnerFrame(), nullptr), NULLHANDLE);
}

}  // namespace
