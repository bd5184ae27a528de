// What the files of the dialog manager share: the record kept for every
// dialog window, the creation of a dialog from a template record, the modal
// run, and the keyboard rules that WinDefDlgProc applies. The message box and
// the file dialog are built on these.
#pragma once

#include <string>
#include <vector>

#include "resources.h"
#include "pm/pmwin.h"

namespace pm::dlg {

// A modal loop running for a dialog. It outlives the dialog window, so a
// dialog that dismisses and destroys itself still reports its result.
struct ModalRun {
    bool fDone = false;
    bool fDismissed = false;
    ULONG result = DID_ERROR;
};

// One record per dialog window, from its creation to its WM_DESTROY.
struct DialogInfo {
    PFNWP pfnDlgProc = nullptr;  // the application's dialog procedure (null: WinDefDlgProc alone)
    PFNWP pfnFrame = nullptr;  // the frame class procedure that WinDefDlgProc ends at
    ULONG result = DID_ERROR;  // the value given to WinDismissDlg
    bool fDismissed = false;
    ModalRun* run = nullptr;  // set while a modal loop runs for the dialog
    std::vector<HWND> items;  // the template's items in template order
    HWND hwndDefault = 0;  // the push button the template made the default one
};

// The record of a dialog window, or null when hwnd is not a dialog.
DialogInfo* Find(HWND hwnd);

// How the coordinates of a template are to be read.
enum class Units { kDialog, kPixels };

// Creates a dialog window from a template record: the frame (parent, owner,
// the template's style without WS_VISIBLE) and its items, each owned by the
// dialog, placed at the bottom of the z-order so that the items keep the
// template's order. Dialog units are converted with the metrics of the
// dialog's font (PP_FONTNAMESIZE of the frame, else the system font).
// Sends WM_INITDLG (mp1 the first tab stop, mp2 pCreateParams), sets the
// focus to the first tab stop when WM_INITDLG answers FALSE, and shows and
// activates the dialog when the template asks for WS_VISIBLE or fShow is set.
// Returns the dialog, or NULLHANDLE when the frame cannot be made.
HWND CreateFromTemplate(HWND hwndParent, HWND hwndOwner, const res::DialogTemplate& tmpl, Units units, PFNWP pfnDlgProc,
                        PVOID pCreateParams, bool fShow);

// Pixels of a dialog unit for a font given as "8.Helv" (null: the system
// font): x pixels = units * cxAvg / 4, y pixels = units * cyChar / 8.
struct UnitScale {
    int cxAvgChar;
    int cyChar;
};
UnitScale ScaleForFont(const char* pszNameSize);
inline int UnitsToX(const UnitScale& s, int units) { return units * s.cxAvgChar / 4; }
inline int UnitsToY(const UnitScale& s, int units) { return units * s.cyChar / 8; }

// Runs a modal loop for a dialog that exists: disables the owner's top-level
// frame while it runs, returns the value given to WinDismissDlg (DID_ERROR
// for a window that is not a dialog), re-enables the owner. The dialog is
// not destroyed.
ULONG RunModal(HWND hwndDlg);

// The whole modal run of WinDlgBox for a template record: disables the
// owner's top-level frame, creates and shows the dialog, runs its loop,
// re-enables the owner, destroys the dialog and re-activates the owner.
// Returns the dismiss value, or DID_ERROR when the dialog cannot be made.
// *phwndDlg (if given) receives the handle the dialog had.
ULONG DialogBox(HWND hwndParent, HWND hwndOwner, const res::DialogTemplate& tmpl, Units units, PFNWP pfnDlgProc,
                PVOID pCreateParams, HWND* phwndDlg = nullptr);

// The top-level window (child of the desktop) that contains hwnd, or 0.
HWND TopLevelOf(HWND hwnd);

// The class of an item as the keyboard rules see it: DLGC_* bits.
ULONG DialogCode(HWND hwndItem);

// Presses a push button from the keyboard: the command, help or system
// command the button would send when clicked.
void PressPushButton(HWND hwndDlg, HWND hwndButton);

// Shows the default-button emphasis on the push button that now has the
// focus, or, when the focus is elsewhere, on the dialog's own default
// button (as Enter presses the focused push button, or else the default).
void FollowFocusWithDefault(HWND hwndDlg);

// A dialog's items: its children other than the frame controls, in template
// order (items added later by the application follow, in z-order).
std::vector<HWND> Items(HWND hwndDlg);

// The character after the "~" in a text, lower-cased (code page 850), or 0.
unsigned char MnemonicOf(const std::string& text);

// Converts an id to the class pointer WinCreateWindow takes: "#5" gives
// WC_STATIC, a name stays a name (its storage must outlive the call).
PCSZ ClassFromName(const std::string& name);

}  // namespace pm::dlg
