// The message box's pure parts, kept apart so that tests can drive them with
// a table: the buttons of each style, the word wrap of the text and the
// placement of text, icon and buttons in the box (all in pixels).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pm/pmwin.h"

namespace pm::dlg {

// The id of the static that holds a message box's text.
constexpr ULONG kIdMessageText = 0x00a0;

// Colours of the icons the box draws.
constexpr uint32_t kRgbIconBlue = 0x1050C0;
constexpr uint32_t kRgbIconYellow = 0xF0D000;
constexpr uint32_t kRgbIconRed = 0xC01010;

struct MsgButton {
    USHORT id;  // MBID_*
    std::string text;  // code page 850
};

// The buttons of a style, left to right (MB_HELP adds "Hilfe" at the end).
std::vector<MsgButton> ButtonsForStyle(ULONG flStyle);

// Breaks a text into lines no wider than cxMax: at line feeds, and between
// words (at blanks) where a line would grow too wide. A word wider than
// cxMax keeps a line of its own.
std::vector<std::string> WrapText(const std::string& text, int cxMax,
                                  const std::function<int(const std::string&)>& width);

struct MsgBoxLayout {
    struct Placed {
        USHORT id;
        std::string text;
        int x, y, cx, cy;
    };
    int x = 0, y = 0, cx = 0, cy = 0;  // the box, on the screen
    int xText = 0, yText = 0, cxText = 0, cyText = 0;  // the text static, in the box
    int xIcon = 0, yIcon = 0, cxIcon = 0;  // cxIcon 0: no icon
    std::vector<std::string> lines;  // the text as it wraps
    std::vector<Placed> buttons;
};

// Places everything: the box centred on a screen of cxScreen x cyScreen,
// wide enough for its caption, its widest line and its row of buttons.
MsgBoxLayout LayoutMessageBox(const std::string& text, const std::string& caption, ULONG flStyle, int cxScreen,
                              int cyScreen, const std::function<int(const std::string&)>& width, int cyChar,
                              int cxBorder, int cyBorder, int cyTitle);

}  // namespace pm::dlg
