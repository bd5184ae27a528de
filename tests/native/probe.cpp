// A small program on the desktop backend alone, for the end-to-end tests:
// it opens one window, paints it, and writes every event the backend gives
// as one line on standard output, so that a test can drive it with real X
// input and read what arrived.
//
//   pmnative-probe X Y CX CY [COLOR] [--dialog|--popup] [--title T] [--with-dialog]
//
// --with-dialog adds a second window, a dialog modal for the first, titled
// T-dialog, 40 pixels inside the first.
// Keys: F5 prints the clipboard (length and text), F6 copies the text
// "Grüße aus PM" to it, F7 rings the alarm, F8 shows a colour pointer of
// 16 x 16 (upper half red, lower half green, hot spot 3, 12 counted from
// the bottom), F9 the text pointer. A drag over a file whose name
// ends in ".no" is refused. The window manager's close ends the program.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "backend.h"
#include "surface.h"

namespace {

const char* TypeName(pm::EventType t) {
    switch (t) {
        case pm::EventType::Key: return "key";
        case pm::EventType::Text: return "text";
        case pm::EventType::MouseMove: return "move";
        case pm::EventType::MouseButton: return "button";
        case pm::EventType::Wheel: return "wheel";
        case pm::EventType::Close: return "close";
        case pm::EventType::Moved: return "moved";
        case pm::EventType::FocusIn: return "focusin";
        case pm::EventType::FocusOut: return "focusout";
        case pm::EventType::Expose: return "expose";
        case pm::EventType::DragOver: return "dragover";
        case pm::EventType::DragLeave: return "dragleave";
        case pm::EventType::Drop: return "drop";
        case pm::EventType::Quit: return "quit";
        case pm::EventType::StateChanged: return "state";
        case pm::EventType::ScreenChanged: return "screen";
        default: return "none";
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s X Y CX CY [COLOR] [--dialog|--popup] [--title T]\n", argv[0]);
        return 2;
    }
    int x = std::atoi(argv[1]), y = std::atoi(argv[2]), cx = std::atoi(argv[3]), cy = std::atoi(argv[4]);
    uint32_t color = 0x3366CC;
    unsigned flags = 0;
    std::string title = "pmprobe";
    bool withDialog = false;
    for (int i = 5; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--dialog"))
            flags |= pm::kSurfaceDialog;
        else if (!std::strcmp(argv[i], "--popup"))
            flags |= pm::kSurfacePopup;
        else if (!std::strcmp(argv[i], "--with-dialog"))
            withDialog = true;
        else if (!std::strcmp(argv[i], "--title") && i + 1 < argc)
            title = argv[++i];
        else
            color = uint32_t(std::strtoul(argv[i], nullptr, 16));
    }
    setvbuf(stdout, nullptr, _IOLBF, 0);

    pm::BackendFuncs* b = pm::NativeBackend();
    int cxScreen = 0, cyScreen = 0;
    if (!b || !b->init(&cxScreen, &cyScreen)) return 1;
    std::printf("screen %d %d\n", cxScreen, cyScreen);

    pm::HostWindow w = b->createWindow(x, y, cx, cy, flags, 0);
    if (!w) return 1;
    b->setTitle(w, title);
    // A title bar of 20 pixels at the top and a sizing border of 4.
    b->setHitAreas(w, 4, cy - 24, cx - 8, 20, 4);
    pm::Surface s;
    s.Resize(cx, cy, color);
    // A white square of 10 pixels in the lower-left corner shows the
    // orientation in screenshots.
    for (int yy = 0; yy < 10; ++yy)
        for (int xx = 0; xx < 10; ++xx) *s.At(xx, yy) = 0xFFFFFF;
    b->showWindow(w, true);
    b->present(w, s, 0, 0, cx, cy);
    pm::Surface sd;
    pm::HostWindow dlg = 0;
    if (withDialog) {
        dlg = b->createWindow(x + 40, y + 40, cx - 80, cy - 80, pm::kSurfaceDialog, w);
        if (!dlg) return 1;
        b->setTitle(dlg, title + "-dialog");
        sd.Resize(cx - 80, cy - 80, 0xCC3333);
        b->showWindow(dlg, true);
        b->present(dlg, sd, 0, 0, sd.cx, sd.cy);
    }
    std::printf("ready %" PRIuPTR "\n", w);

    for (;;) {
        pm::Event ev;
        // The editor's 200 ms timer is the only reason to wake while idle.
        if (!b->waitEvent(&ev, 200)) continue;
        switch (ev.type) {
            case pm::EventType::Key:
                std::printf("key %s vk=%u ch=%u shift=%d ctrl=%d alt=%d\n", ev.down ? "down" : "up", ev.vk,
                            unsigned(ev.ch), ev.shift, ev.ctrl, ev.alt);
                if (ev.down && ev.vk == 0x24 /* F5 */) {
                    std::string t;
                    bool any = b->getClipboard(&t);
                    std::printf("clip %d %zu %s\n", any, t.size(),
                                t.size() <= 200 ? t.c_str() : t.substr(0, 200).c_str());
                } else if (ev.down && ev.vk == 0x25 /* F6 */) {
                    b->setClipboard(std::make_shared<const std::string>("Grüße aus PM"));
                    std::printf("copied\n");
                } else if (ev.down && ev.vk == 0x26 /* F7 */) {
                    b->alarm(0);
                } else if (ev.down && ev.vk == 0x27 /* F8 */) {
                    uint32_t argb[16 * 16];
                    for (int i = 0; i < 16 * 16; ++i) argb[i] = i < 8 * 16 ? 0xFFFF0000 : 0xFF00FF00;
                    b->setPointer(argb, 16, 16, 3, 12, 0);
                    std::printf("pointer colour\n");
                } else if (ev.down && ev.vk == 0x28 /* F9 */) {
                    b->setPointer(nullptr, 0, 0, 0, 0, 2 /* SPTR_TEXT */);
                    std::printf("pointer text\n");
                }
                break;
            case pm::EventType::Text: std::printf("text %s\n", ev.text.c_str()); break;
            case pm::EventType::MouseMove: std::printf("move %d %d\n", ev.x, ev.y); break;
            case pm::EventType::MouseButton:
                std::printf("button %d %s %d %d clicks=%d shift=%d ctrl=%d alt=%d\n", ev.button,
                            ev.down ? "down" : "up", ev.x, ev.y, ev.clicks, ev.shift, ev.ctrl, ev.alt);
                break;
            case pm::EventType::Wheel: std::printf("wheel %d %d %d\n", ev.wheel, ev.x, ev.y); break;
            case pm::EventType::Moved:
                std::printf("moved %d %d %d %d\n", ev.x, ev.y, ev.cx, ev.cy);
                if (ev.cx != s.cx || ev.cy != s.cy) {
                    s.Resize(ev.cx, ev.cy, color);
                    b->setHitAreas(w, 4, ev.cy - 24, ev.cx - 8, 20, 4);
                    b->present(w, s, 0, 0, s.cx, s.cy);
                }
                break;
            case pm::EventType::Expose: b->present(w, s, 0, 0, s.cx, s.cy); break;
            case pm::EventType::StateChanged: std::printf("state %d\n", ev.state); break;
            case pm::EventType::DragOver:
            case pm::EventType::Drop: {
                const std::string first = ev.files.empty() ? std::string() : ev.files[0];
                bool refuse = first.size() >= 3 && first.compare(first.size() - 3, 3, ".no") == 0;
                if (ev.type == pm::EventType::DragOver) b->dropAnswer(!refuse, pm::kDropCopy);
                std::printf("%s %s %d %d\n", TypeName(ev.type), first.c_str(), ev.x, ev.y);
                break;
            }
            case pm::EventType::Close:
                std::printf("close\n");
                if (dlg) b->destroyWindow(dlg);
                b->destroyWindow(w);
                b->shutdown();
                return 0;
            case pm::EventType::Quit:
                std::printf("quit\n");
                b->shutdown();
                return 0;
            default: std::printf("%s\n", TypeName(ev.type)); break;
        }
    }
}
