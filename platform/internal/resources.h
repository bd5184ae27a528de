// Resources linked into a program by tools/rc, and their parsed forms.
// tools/rc turns a program's .rc script into a table of raw resources (a
// type, an id and a block of bytes in the formats of resformat.h) that
// registers itself with the PM layer when the program is loaded; module
// handle 0 then finds it. The Load* functions parse a raw block into the
// plain records below; the controls and dialogs create windows from those.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pm/pmtypes.h"

namespace pm::res {

enum Type : uint32_t {
    kPointer = 1,
    kBitmap = 2,
    kMenu = 3,
    kDialog = 4,
    kString = 5,
    kAccelTable = 8,
    kIcon = 12,
    kHelpTable = 18,
    kHelpSubTable = 19,
    kRcData = 20,
};

struct RawResource {
    uint32_t type;
    uint32_t id;
    const uint8_t* data;
    uint32_t size;
};

// Called by the table that tools/rc generates (from a static initialiser);
// hmod 0 is the running program. Later registrations of the same type and
// id replace earlier ones.
void RegisterModule(HMODULE hmod, const RawResource* table, size_t count);
const RawResource* Find(HMODULE hmod, uint32_t type, uint32_t id);

// ---- Parsed forms ---------------------------------------------------
// Texts are code page 850 bytes, as the resources declare.

struct MenuItemTemplate {
    uint16_t style = 0;  // MIS_*
    uint16_t attribute = 0;  // MIA_*
    uint16_t id = 0;
    std::string text;  // MIS_TEXT: the text, "~" and "\t" kept
    uint32_t bitmapId = 0;  // MIS_BITMAP: bitmap resource id (its text "#n")
    std::vector<MenuItemTemplate> submenu;  // MIS_SUBMENU
};
struct MenuTemplate {
    uint32_t style = 0;  // MS_*
    std::vector<MenuItemTemplate> items;
};

struct PresParamTemplate {
    uint32_t id;  // PP_*
    std::vector<uint8_t> value;  // as WinSetPresParam takes it (font: "8.Helv" with its zero)
};

struct DialogItemTemplate {
    std::string className;  // a registered class name, or "#N" for a WC_ class (N = low word)
    uint32_t id = 0;
    int32_t x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    uint32_t style = 0;  // WS_* | class styles
    std::string text;  // code page 850
    std::vector<PresParamTemplate> presParams;
    std::vector<uint8_t> ctlData;  // e.g. VSCDATA of a value set
    std::vector<DialogItemTemplate> children;  // the frame's children (first item is the dialog frame)
};
struct DialogTemplate {
    // The dialog window itself (class "#1", WC_FRAME) with its controls in
    // `children`. A FRAMECDATA in ctlData gives the frame creation flags.
    DialogItemTemplate frame;
    uint32_t flCreateFlags = 0;  // FCF_* of the frame
};

struct Image {
    int cx = 0, cy = 0;
    std::vector<uint32_t> argb;  // 0xAARRGGBB, top row first; alpha 0 = transparent
    int xHot = 0, yHot = 0;  // pointers: hot spot (PM orientation, from bottom left)
    int bitCount = 4;  // 4 (16 colours) or 8 (256 colours), as declared
};

struct AccelEntry {
    uint16_t fs;  // AF_*
    uint16_t key;  // VK_* or the character (code page 850)
    uint16_t cmd;
};

struct HelpItem {
    uint16_t idAppWindow;
    uint16_t idSubTable;
    uint16_t idExtPanel;
};

bool LoadMenuTemplate(HMODULE hmod, uint32_t id, MenuTemplate* out);
bool LoadDialogTemplate(HMODULE hmod, uint32_t id, DialogTemplate* out);
bool LoadImage(HMODULE hmod, uint32_t type, uint32_t id, Image* out);  // kBitmap, kPointer, kIcon
bool LoadStringRes(HMODULE hmod, uint32_t id, std::string* out);
bool LoadAccelTable(HMODULE hmod, uint32_t id, std::vector<AccelEntry>* out);
bool LoadHelpTable(HMODULE hmod, uint32_t id, std::vector<HelpItem>* out);
bool LoadHelpSubTable(HMODULE hmod, uint32_t id, std::vector<uint16_t>* out);  // flat list of words

}  // namespace pm::res
