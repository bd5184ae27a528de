// The Ctrl chords the text controls (entry field, multi-line entry) share:
// X, C and V as Linux users expect, Z and A. A chord arrives as its letter
// in either case (Shift held as well) or as the control code the letter
// gives (Ctrl+X is 0x18).
#pragma once

#include "pm/pmwin.h"

namespace pm::controls {

enum class EditChord { None, Cut, Copy, Paste, Undo, SelectAll };

// What the character of a Ctrl chord asks the control to do.
inline EditChord ClassifyCtrlChord(USHORT ch) {
    // The control code of a letter is its position in the alphabet.
    if (ch >= 'a' && ch <= 'z') ch = USHORT(ch - 'a' + 1);
    if (ch >= 'A' && ch <= 'Z') ch = USHORT(ch - 'A' + 1);
    switch (ch) {
        case 0x18: return EditChord::Cut;
        case 0x03: return EditChord::Copy;
        case 0x16: return EditChord::Paste;
        case 0x1a: return EditChord::Undo;
        case 0x01: return EditChord::SelectAll;
        default: return EditChord::None;
    }
}

}  // namespace pm::controls
