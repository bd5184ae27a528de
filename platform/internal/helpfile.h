// Compiled help files: the document model that the help manager and its
// viewer show, and its file form, written by tools/hlpc and read here.
//
// A help file (a program's help library) and a manual share the form: a
// title, panels with numeric ids, a contents tree given by the panels'
// levels, and an index. Every text is code page 850.
//
// File layout, all numbers little-endian:
//   header (24 bytes): magic "PMHLP\r\n\x1a", u16 version (1), u16 kind
//     (0 help library, 1 manual), u32 payload size, u32 CRC-32 of the
//     payload, u32 0
//   payload: str title, u16 panel count, panels, u16 index count, entries
//     panel: u16 id, u8 level (1..6), u8 flags (1 = in the contents),
//            str title, u16 block count, blocks
//     block: u8 kind, u16 run count, runs; a term block has a second
//            u16 count and runs (the description)
//     run:   u8 kind, u16 target panel id (links, else 0), str text
//     entry: str term, u16 panel id
//   str: u16 length, then the bytes
// Nothing may follow the last index entry.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pm::help {

enum class RunKind : uint8_t { Text = 0, Bold = 1, Italic = 2, Link = 3, Key = 4 };

struct Run {
    RunKind kind = RunKind::Text;
    uint16_t target = 0;  // the panel a link leads to
    std::string text;  // code page 850
};

enum class BlockKind : uint8_t {
    Paragraph = 1,
    Bullet = 2,  // an item of a list with bullets
    Number = 3,  // an item of a numbered list (numbered in order within a run of such items)
    Heading = 4,  // a heading inside a panel
    Term = 5,  // a term (runs) with its description (desc), e.g. a key and what it does
    Fixed = 6,  // one line shown as it is, in a monospaced font
};

struct Block {
    BlockKind kind = BlockKind::Paragraph;
    std::vector<Run> runs;
    std::vector<Run> desc;  // Term only
};

struct Panel {
    uint16_t id = 0;
    uint8_t level = 1;
    bool fContents = true;
    std::string title;
    std::vector<Block> blocks;
};

struct IndexEntry {
    std::string term;
    uint16_t id = 0;
};

enum class Kind : uint16_t { Help = 0, Manual = 1 };

struct Document {
    Kind kind = Kind::Help;
    std::string title;
    std::vector<Panel> panels;  // in contents order
    std::vector<IndexEntry> index;

    const Panel* Find(uint16_t id) const;
};

// Why a file could not be loaded.
enum class LoadResult { Ok, NotFound, Unreadable, Damaged };

// The bytes of a compiled file. The document must be valid (Check).
std::string Serialize(const Document& doc);

// Checks what Serialize needs and the viewer relies on: unique panel ids,
// levels 1..6 with no level more than one deeper than the panel before,
// links and index entries that name existing panels, no empty titles, no
// NUL bytes in texts. Returns an empty string when the document is good,
// else what is wrong.
std::string Check(const Document& doc);

// Reads a compiled file's bytes. Anything that is not exactly what
// Serialize writes (a wrong magic, version, size or checksum, a field
// running past the end, an unknown kind, a document that fails Check) is
// Damaged, with the reason in *why.
LoadResult Parse(std::string_view bytes, Document* out, std::string* why = nullptr);
LoadResult LoadFile(const std::string& path, Document* out, std::string* why = nullptr);

// The plain text of runs (for searching and for the dump of tests).
std::string PlainText(const std::vector<Run>& runs);

}  // namespace pm::help
