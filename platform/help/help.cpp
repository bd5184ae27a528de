// Help manager entry points. This layer has no help viewer yet, so a help
// instance cannot be created: WinCreateHelpInstance reports that through
// its result and the record's return code, as it does for a help library
// that cannot be found, and the other calls refuse unknown instances.
#include "pm/pmwin.h"

namespace {
constexpr ULONG kHelpErrorNoViewer = 0x1003;  // return code: no help viewer available
}

extern "C" {

PMAPI HWND WinCreateHelpInstance(HAB, PHELPINIT phinit) {
    if (phinit) phinit->ulReturnCode = kHelpErrorNoViewer;
    return NULLHANDLE;
}

PMAPI BOOL WinDestroyHelpInstance(HWND) { return FALSE; }

PMAPI BOOL WinAssociateHelpInstance(HWND hwndHelpInstance, HWND hwndApp) {
    // Removing an association (instance 0) always works; there are no
    // instances to associate.
    return hwndHelpInstance == NULLHANDLE && hwndApp != NULLHANDLE;
}

PMAPI HWND WinQueryHelpInstance(HWND) { return NULLHANDLE; }

}  // extern "C"
