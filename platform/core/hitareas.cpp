// Where the host's window manager may move and size a top-level window: the
// frame tells the core after each layout, and the core hands it to the
// backend for the window's host surface.
#include "wm.h"

namespace pm::core {

void SetHitAreas(HWND hwndTopLevel, const RECTL& rclTitle, int cxBorder) {
    Window* w = Win(hwndTopLevel);
    if (!w || !IsTopLevel(w) || !w->host) return;
    BackendFuncs* backend = CurrentBackend();
    backend->setHitAreas(w->host, rclTitle.xLeft, rclTitle.yBottom, rclTitle.xRight - rclTitle.xLeft,
                         rclTitle.yTop - rclTitle.yBottom, cxBorder);
}

}  // namespace pm::core
