// Compiled help files: writing, checking and reading (layout in helpfile.h).
#include "helpfile.h"

#include <zlib.h>

#include <cstdio>
#include <set>

namespace pm::help {
namespace {

constexpr char kMagic[8] = {'P', 'M', 'H', 'L', 'P', '\r', '\n', '\x1a'};
constexpr uint16_t kVersion = 1;
// The 8 magic bytes, version and kind at 2 bytes each, then body size, checksum and a reserved
// field at 4 each: 8 + 2 + 2 + 4 + 4 + 4 = 24. Serialize writes the fields in this order and Parse
// reads them in the same one.
constexpr size_t kHeaderSize = 24;
constexpr int kMaxLevel = 6;

uint32_t Crc(std::string_view s) {
    return uint32_t(crc32(0L, reinterpret_cast<const Bytef*>(s.data()), uInt(s.size())));
}

// ---- writing ------------------------------------------------------------

struct Writer {
    std::string out;
    void U8(unsigned v) { out.push_back(char(v & 0xFF)); }
    // Low byte first, so 0x1234 goes out as 34 12. U8 masks its argument, so bits above the
    // sixteenth are dropped without notice.
    void U16(unsigned v) {
        U8(v);
        U8(v >> 8);
    }
    void U32(uint32_t v) {
        U16(v & 0xFFFF);
        U16(v >> 16);
    }
    void Str(const std::string& s) {
        U16(unsigned(s.size()));
        out += s;
    }
    // The target is written for each kind of run, not just links, so the run layout is the same
    // whatever the kind.
    void Runs(const std::vector<Run>& runs) {
        U16(unsigned(runs.size()));
        for (const Run& r : runs) {
            U8(unsigned(r.kind));
            U16(r.target);
            Str(r.text);
        }
    }
};

// ---- reading ------------------------------------------------------------

struct Reader {
    // A view only: the bytes it refers to must outlive the reader.
    std::string_view in;
    // Never passes in.size(), which keeps the subtraction in Need from wrapping around.
    size_t pos = 0;
    // Once false it stays false, and later reads return 0 or an empty string without moving pos.
    // Callers can therefore read several fields in a row and test it once.
    bool ok = true;
    std::string why;

    // Compares with the bytes that remain: with 10 bytes and pos at 8, a request for 4 fails
    // because 2 < 4, and pos stays at 8.
    bool Need(size_t n, const char* what) {
        if (!ok) return false;
        if (in.size() - pos < n) {
            ok = false;
            why = std::string(what) + " runs past the end of the file";
        }
        return ok;
    }
    unsigned U8(const char* what) {
        if (!Need(1, what)) return 0;
        return uint8_t(in[pos++]);
    }
    unsigned U16(const char* what) {
        if (!Need(2, what)) return 0;
        // The casts to uint8_t matter where char is signed: a byte such as 0x80 would otherwise
        // extend its sign into the upper bits.
        unsigned v = uint8_t(in[pos]) | unsigned(uint8_t(in[pos + 1])) << 8;
        pos += 2;
        return v;
    }
    uint32_t U32(const char* what) {
        // Read in a statement of its own, because C++ does not fix the order in which the two
        // operands of | are evaluated, and the low half comes first in the file.
        uint32_t lo = U16(what);
        return lo | uint32_t(U16(what)) << 16;
    }
    std::string Str(const char* what) {
        size_t n = U16(what);
        if (!Need(n, what)) return {};
        std::string s(in.substr(pos, n));
        pos += n;
        return s;
    }
    // Keeps the first reason, since later failures may only follow from it.
    void Fail(std::string w) {
        if (ok) why = std::move(w);
        ok = false;
    }
    bool Runs(std::vector<Run>* runs) {
        unsigned n = U16("a run count");
        // Testing ok here ends the loop at the first bad run, so a large count in a short file
        // does not fill the vector with empty runs.
        for (unsigned i = 0; i < n && ok; ++i) {
            Run r;
            unsigned kind = U8("a run");
            if (kind > unsigned(RunKind::Key)) Fail("unknown run kind " + std::to_string(kind));
            r.kind = RunKind(kind);
            r.target = uint16_t(U16("a run"));
            r.text = Str("a run's text");
            if (ok && r.kind != RunKind::Link && r.target != 0) Fail("a run that is no link names a target");
            runs->push_back(std::move(r));
        }
        return ok;
    }
};

bool HasNul(const std::string& s) { return s.find('\0') != std::string::npos; }

// Returns an empty string when the runs are fine, else the first problem. The set must already
// hold the ids of all panels, because a link may lead to a later one.
std::string CheckRuns(const std::vector<Run>& runs, const std::set<uint16_t>& ids, uint16_t panel) {
    for (const Run& r : runs) {
        if (HasNul(r.text)) return "panel " + std::to_string(panel) + ": a text holds a NUL byte";
        if (r.text.size() > 0xFFFF) return "panel " + std::to_string(panel) + ": a text is too long";
        if (r.kind == RunKind::Link && !ids.count(r.target))
            return "panel " + std::to_string(panel) + ": link to panel " + std::to_string(r.target) +
                   ", which does not exist";
    }
    return {};
}

}  // namespace

// A linear search; the pointer leads into panels and is good only while that vector stays
// unchanged. Returns null for an unknown id.
const Panel* Document::Find(uint16_t id) const {
    for (const Panel& p : panels)
        if (p.id == id) return &p;
    return nullptr;
}

std::string PlainText(const std::vector<Run>& runs) {
    std::string s;
    for (const Run& r : runs) s += r.text;
    return s;
}

// Returns an empty string for a valid document, else the first problem found. The 0xFFFF limits
// match the 16-bit counts and lengths that Writer stores.
std::string Check(const Document& doc) {
    if (doc.kind != Kind::Help && doc.kind != Kind::Manual) return "unknown kind of file";
    if (doc.title.empty() || HasNul(doc.title) || doc.title.size() > 0xFFFF) return "the file has no usable title";
    if (doc.panels.empty()) return "the file has no panels";
    if (doc.panels.size() > 0xFFFF || doc.index.size() > 0xFFFF) return "too many panels or index entries";
    std::set<uint16_t> ids;
    // Starting at 0 forces the first panel to level 1.
    int prevLevel = 0;
    for (const Panel& p : doc.panels) {
        std::string name = "panel " + std::to_string(p.id);
        if (!ids.insert(p.id).second) return name + " exists twice";
        if (p.level < 1 || p.level > kMaxLevel) return name + ": level " + std::to_string(p.level) + " is not 1 to 6";
        // A level may go one deeper at a time but may drop back by any amount: 1, 2, 3, 1 passes,
        // while 1, 3 fails because 3 > 1 + 1.
        if (p.level > prevLevel + 1)
            return name + ": level " + std::to_string(p.level) + " follows level " + std::to_string(prevLevel);
        prevLevel = p.level;
        if (p.title.empty() || HasNul(p.title) || p.title.size() > 0xFFFF) return name + " has no usable title";
        if (p.blocks.size() > 0xFFFF) return name + " has too many blocks";
    }
    // A second pass, since ids is complete only after the first one.
    for (const Panel& p : doc.panels) {
        for (const Block& b : p.blocks) {
            if (b.kind < BlockKind::Paragraph || b.kind > BlockKind::Fixed)
                return "panel " + std::to_string(p.id) + ": unknown block kind";
            if (b.runs.size() > 0xFFFF || b.desc.size() > 0xFFFF)
                return "panel " + std::to_string(p.id) + ": a block is too long";
            // Serialize writes desc for terms only, so a description on another block would be
            // lost.
            if (b.kind != BlockKind::Term && !b.desc.empty())
                return "panel " + std::to_string(p.id) + ": a block that is no term has a description";
            std::string e = CheckRuns(b.runs, ids, p.id);
            if (e.empty()) e = CheckRuns(b.desc, ids, p.id);
            if (!e.empty()) return e;
        }
    }
    for (const IndexEntry& e : doc.index) {
        if (e.term.empty() || HasNul(e.term) || e.term.size() > 0xFFFF) return "an index entry has no usable term";
        if (!ids.count(e.id))
            return "index entry \"" + e.term + "\" names panel " + std::to_string(e.id) + ", which does not exist";
    }
    return {};
}

// Expects a document that passes Check, as nothing here tests the ranges. The body is built first
// because the header holds its size and checksum.
std::string Serialize(const Document& doc) {
    Writer body;
    body.Str(doc.title);
    body.U16(unsigned(doc.panels.size()));
    for (const Panel& p : doc.panels) {
        body.U16(p.id);
        body.U8(p.level);
        body.U8(p.fContents ? 1 : 0);
        body.Str(p.title);
        body.U16(unsigned(p.blocks.size()));
        for (const Block& b : p.blocks) {
            body.U8(unsigned(b.kind));
            body.Runs(b.runs);
            // No marker tells whether a description follows; Parse decides from the block kind in
            // the same way.
            if (b.kind == BlockKind::Term) body.Runs(b.desc);
        }
    }
    body.U16(unsigned(doc.index.size()));
    for (const IndexEntry& e : doc.index) {
        body.Str(e.term);
        body.U16(e.id);
    }
    Writer head;
    head.out.append(kMagic, sizeof kMagic);
    head.U16(kVersion);
    head.U16(unsigned(doc.kind));
    head.U32(uint32_t(body.out.size()));
    head.U32(Crc(body.out));
    head.U32(0);
    return head.out + body.out;
}

// Fills out only on success; on failure it stays as it was. The reason goes to why, which may be
// null.
LoadResult Parse(std::string_view bytes, Document* out, std::string* why) {
    auto damaged = [&](std::string w) {
        if (why) *why = std::move(w);
        return LoadResult::Damaged;
    };
    if (bytes.size() < kHeaderSize) return damaged("the file is shorter than a header");
    // The length is given explicitly because kMagic has no terminating NUL.
    if (bytes.substr(0, sizeof kMagic) != std::string_view(kMagic, sizeof kMagic))
        return damaged("the file is not a help file");
    // Starts behind the magic. The size test above guarantees the 16 bytes read next, so h.ok
    // needs no test.
    Reader h{bytes.substr(0, kHeaderSize), sizeof kMagic};
    unsigned version = h.U16("the header");
    unsigned kind = h.U16("the header");
    uint32_t size = h.U32("the header");
    uint32_t crc = h.U32("the header");
    uint32_t reserved = h.U32("the header");
    if (version != kVersion) return damaged("version " + std::to_string(version) + " of the file form is not known");
    if (kind > unsigned(Kind::Manual)) return damaged("unknown kind of file");
    if (reserved != 0) return damaged("the header's reserved field is not 0");
    std::string_view payload = bytes.substr(kHeaderSize);
    // Must match exactly: a body of 100 bytes needs a file of 124.
    if (payload.size() != size) return damaged("the file's size does not match its header");
    if (Crc(payload) != crc) return damaged("the file's checksum does not match");

    Document doc;
    doc.kind = Kind(kind);
    Reader r{payload};
    doc.title = r.Str("the title");
    unsigned cPanels = r.U16("the panel count");
    for (unsigned i = 0; i < cPanels && r.ok; ++i) {
        Panel p;
        p.id = uint16_t(r.U16("a panel"));
        p.level = uint8_t(r.U8("a panel"));
        unsigned flags = r.U8("a panel");
        if (flags > 1) r.Fail("unknown panel flags");
        p.fContents = flags & 1;
        p.title = r.Str("a panel title");
        unsigned cBlocks = r.U16("a block count");
        for (unsigned k = 0; k < cBlocks && r.ok; ++k) {
            Block b;
            unsigned bk = r.U8("a block");
            if (bk < unsigned(BlockKind::Paragraph) || bk > unsigned(BlockKind::Fixed))
                r.Fail("unknown block kind " + std::to_string(bk));
            b.kind = BlockKind(bk);
            r.Runs(&b.runs);
            if (r.ok && b.kind == BlockKind::Term) r.Runs(&b.desc);
            p.blocks.push_back(std::move(b));
        }
        doc.panels.push_back(std::move(p));
    }
    unsigned cIndex = r.U16("the index count");
    for (unsigned i = 0; i < cIndex && r.ok; ++i) {
        IndexEntry e;
        e.term = r.Str("an index entry");
        e.id = uint16_t(r.U16("an index entry"));
        doc.index.push_back(std::move(e));
    }
    // Tested before the position, because a failed read leaves pos short of the end and would give
    // a misleading reason.
    if (!r.ok) return damaged(r.why);
    if (r.pos != payload.size()) return damaged("bytes follow the index");
    // The reader tests only the form; Check adds the rules across panels, such as unique ids,
    // level steps and link targets.
    if (std::string e = Check(doc); !e.empty()) return damaged(e);
    *out = std::move(doc);
    return LoadResult::Ok;
}

// A failed open gives NotFound whatever its cause, a read error gives Unreadable, and an oversized
// file counts as Damaged.
LoadResult LoadFile(const std::string& path, Document* out, std::string* why) {
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) {
        if (why) *why = "cannot open " + path;
        return LoadResult::NotFound;
    }
    std::string bytes;
    char buf[65536];
    size_t n;
    // A help file is small; anything beyond this is not one of ours.
    constexpr size_t kMaxSize = 64u << 20;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) {
        bytes.append(buf, n);
        // Tested after each chunk, so memory use passes the limit by at most one buffer of 65536
        // bytes.
        if (bytes.size() > kMaxSize) {
            fclose(f);
            if (why) *why = "the file is too large for a help file";
            return LoadResult::Damaged;
        }
    }
    // fread returns 0 both at the end and on an error; the flag tells them apart and must be read
    // before fclose.
    bool fError = ferror(f);
    fclose(f);
    if (fError) {
        if (why) *why = "cannot read " + path;
        return LoadResult::Unreadable;
    }
    return Parse(bytes, out, why);
}

}  // namespace pm::help
