// The help manager's services for the rest of the PM layer and its programs.
#pragma once

#include <string>
#include <vector>

#include "pm/pmwin.h"

namespace pm::help {

// The folders searched for a help file, in order: the boot drive's
// \OS2\HELP, the running program's own folder, the current folder.
std::vector<std::string> HelpPath();

// The host path of the help file `name`: a name with a '/' is taken as a
// host path; a drive form (C:\OS2\HELP\X.HLP) is resolved on the PM layer's
// drives (platform/internal/drives.h); any other name is looked up along
// HelpPath(). Every name is matched ignoring letter case. Empty when there
// is no such file.
std::string FindHelpFile(const std::string& name);

// F1 on a menu item: the help instance associated with hwndMenuOwner's
// chain shows the item's panel from the help subtable (or the extended help
// panel when the subtable has none for it). False when no help instance
// serves that window.
bool MenuItemHelp(HWND hwndMenuOwner, USHORT idItem);

// F1 in a dialog: the help instance associated with the dialog's owner
// chain shows the panel of the help table's item for the dialog's id (from
// its subtable for the item idFocusItem, else its extended help panel).
// False when no instance serves the dialog or its table has no item for it.
bool DialogHelp(HWND hwndDlg, USHORT idFocusItem);

}  // namespace pm::help
