// Settings that survive a restart: runs of wexa one after another with the
// same PM_ROOT. The first start without an entry, each setting changed in
// one run and seen again in the next, damaged entries written with the
// pmprofile program, damaged profile files, and editors ending together.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "pm/pm.h"
#include "run_wexa.h"
#include "shot.h"

using namespace wexatest;

namespace {

// The fields of the 108-byte record, read little-endian at their offsets.
struct Record {
    std::string bytes;
    uint32_t U32(size_t ofs) const {
        return uint32_t(uint8_t(bytes[ofs])) | uint32_t(uint8_t(bytes[ofs + 1])) << 8 |
               uint32_t(uint8_t(bytes[ofs + 2])) << 16 | uint32_t(uint8_t(bytes[ofs + 3])) << 24;
    }
    uint16_t U16(size_t ofs) const { return uint16_t(uint8_t(bytes[ofs]) | uint8_t(bytes[ofs + 1]) << 8); }
    int32_t backColor() const { return int32_t(U32(0)); }
    int32_t textColor() const { return int32_t(U32(4)); }
    int32_t tabChars() const { return int32_t(U32(8)); }
    uint32_t fl() const { return U32(12); }
    int32_t cy() const { return int32_t(U32(16)); }
    int32_t cx() const { return int32_t(U32(20)); }
    int32_t y() const { return int32_t(U32(24)); }
    int32_t x() const { return int32_t(U32(28)); }
    std::string fattrs() const { return bytes.substr(48, 56); }
    std::string face() const { return bytes.substr(56, 32).c_str(); }
    uint16_t wrap() const { return U16(104); }
    uint16_t menuHidden() const { return U16(106); }
    // Everything the next start applies: all but the handles and reserved
    // words of the window position, which are ignored when read.
    std::string applied() const { return bytes.substr(0, 32) + bytes.substr(48); }

    void Set32(size_t ofs, uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes[ofs + size_t(i)] = char(v >> (8 * i));
    }
};

std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (char c : bytes) {
        s += digits[uint8_t(c) >> 4];
        s += digits[uint8_t(c) & 15];
    }
    return s;
}

// The settings entry as the Prf calls read it from the run's profile.
bool ReadEntry(const TempDir& dir, Record* rec) {
    setenv("PM_ROOT", dir.path().c_str(), 1);
    ULONG cb = 0;
    bool ok = PrfQueryProfileSize(HINI_USERPROFILE, "Wexa", "Zorquel", &cb);
    rec->bytes.assign(cb, '\0');
    ok = ok && PrfQueryProfileData(HINI_USERPROFILE, "Wexa", "Zorquel", rec->bytes.data(), &cb);
    unsetenv("PM_ROOT");
    return ok;
}

// Writes the entry with the pmprofile program, as a user would.
void WriteEntryWithProgram(const TempDir& dir, const std::string& bytes) {
    const char* bin = getenv("PM_BIN");
    std::string cmd = "PM_ROOT='" + dir.path() + "' '" + std::string(bin ? bin : "bin") +
                      "/pmprofile' write Wexa Zorquel " + Hex(bytes);
    ASSERT_EQ(system(cmd.c_str()), 0) << cmd;
}

struct Place {
    int x = 0, y = 0, cx = 0, cy = 0;
    bool operator==(const Place& o) const { return x == o.x && y == o.y && cx == o.cx && cy == o.cy; }
};

std::ostream& operator<<(std::ostream& os, const Place& p) {
    return os << p.x << "," << p.y << " " << p.cx << "x" << p.cy;
}

Place FramePlace(const std::string& dump) {
    std::smatch m;
    static const std::regex re("class=WC_FRAME id=20 .* x=(-?\\d+) y=(-?\\d+) cx=(\\d+) cy=(\\d+)");
    Place p;
    if (std::regex_search(dump, m, re)) p = {std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4])};
    return p;
}

Place PlaceOf(const Record& r) { return {r.x(), r.y(), r.cx(), r.cy()}; }

// The editing control's text in the dump.
std::string EditText(const std::string& dump) {
    std::smatch m;
    static const std::regex re("class=WC_MLE id=3000 text=\"([^\"]*)\"");
    return std::regex_search(dump, m, re) ? m[1].str() : "?";
}

// A start that waits for the focus, dumps (and takes a shot), types a Tab
// and an x, dumps again and ends with F3, which does not ask about the
// changed text.
std::string ProbeScript(const TempDir& dir, bool withShot) {
    return "wait 400\ndump " + dir.File("probe.txt") + (withShot ? "\nshot " + dir.File("probe.png") : "") +
           "\nkey Tab\ntype x\nwait 200\ndump " + dir.File("typed.txt") + "\nkey F3\n";
}

// What the probe run shows.
struct Seen {
    std::string dump, typed;
    Place frame, edit;
    Shot shot;
    size_t tabBlanks = 0;
    // The background of the editing control below its first rows, and how
    // many pixels of a colour its first row shows.
    uint32_t Background() const { return shot.At(edit.x + edit.cx / 2, edit.y + 40); }
    int InFirstRow(uint32_t rgb) const {
        int n = 0;
        for (int y = edit.y + edit.cy - 22; y < edit.y + edit.cy - 2; ++y)
            for (int x = edit.x + 2; x < edit.x + edit.cx - 20; ++x) n += shot.At(x, y) == rgb;
        return n;
    }
};

Seen Probe(const TempDir& dir, const std::vector<std::string>& args = {}, bool withShot = false) {
    Seen s;
    WexaRun run = RunWexa(dir, ProbeScript(dir, withShot), args);
    EXPECT_EQ(run.status, 0) << run.stderrText;
    s.dump = ReadFile(dir.File("probe.txt"));
    s.typed = ReadFile(dir.File("typed.txt"));
    s.frame = FramePlace(s.dump);
    std::smatch m;
    static const std::regex re("class=WC_MLE id=3000 .* x=(-?\\d+) y=(-?\\d+) cx=(\\d+) cy=(\\d+)");
    if (std::regex_search(s.dump, m, re)) s.edit = {std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4])};
    if (withShot) {
        EXPECT_TRUE(ReadShot(dir.File("probe.png"), &s.shot));
    }
    std::string text = EditText(s.typed);
    s.tabBlanks = text.find('x');
    return s;
}

const char kScreen[] = "PM_SCREEN=1024x768";

TEST(WexaSettings, FirstStartWithoutEntryThenAWholeRecord) {
    TempDir dir;
    Record none;
    ASSERT_FALSE(ReadEntry(dir, &none));
    Seen first = Probe(dir);
    EXPECT_EQ(first.tabBlanks, 5u) << first.typed;
    EXPECT_GT(first.frame.cx, 0) << first.dump;

    Record rec;
    ASSERT_TRUE(ReadEntry(dir, &rec));
    ASSERT_EQ(rec.bytes.size(), 108u);
    EXPECT_EQ(rec.tabChars(), 5);
    EXPECT_EQ(rec.fl(), 0u) << "neither minimised nor maximised, and no other flag";
    EXPECT_EQ(PlaceOf(rec), first.frame);
    EXPECT_EQ(rec.wrap(), 0);
    EXPECT_EQ(rec.menuHidden(), 0);
    EXPECT_EQ(rec.U16(48), 56) << "the font attributes' record length";
    EXPECT_FALSE(rec.face().empty());

    // A second start applies the record and writes the same one again; the
    // shell's position was the first start's.
    Seen second = Probe(dir);
    EXPECT_EQ(second.frame, first.frame);
    EXPECT_EQ(second.tabBlanks, 5u);
    Record again;
    ASSERT_TRUE(ReadEntry(dir, &again));
    EXPECT_EQ(Hex(again.applied()), Hex(rec.applied()));
}

// One setting changed in a run, then seen in the next start; that start's
// own record repeats it, since it is written from what the windows show.
TEST(WexaSettings, EachSettingComesBackAtTheNextStart) {
    std::string longLine;
    for (int i = 0; i < 40; i++) longLine += "Wort" + std::to_string(i) + " ";
    struct Case {
        const char* name;
        std::string change;  // steps of the first run, before it ends with F3
        void (*check)(const Record& before, const Record& after, const Seen& first, const Seen& next);
        bool shots = false;  // the probes take shots for pixel checks
    } cases[] = {
        {"word wrap", "click-item 1300\nclick-item 1007\n",
         [](const Record& before, const Record&, const Seen&, const Seen& next) {
             EXPECT_EQ(before.wrap(), 1);
             // The check mark appears once the editing control has the focus.
             EXPECT_TRUE(DumpHas(next.dump, {"item id=1007", "checked=1"})) << next.dump;
             size_t at = next.dump.find("class=WC_MLE");
             ASSERT_NE(at, std::string::npos);
             size_t rows = 0;
             for (size_t p = next.dump.find("drawn \"Wort", at); p != std::string::npos;
                  p = next.dump.find("drawn \"", p + 1))
                 if (next.dump.compare(p, 8, "drawn \"\"") != 0 && next.dump.compare(p, 9, "drawn \"  ") != 0) rows++;
             EXPECT_GT(rows, 1u) << "the long line wraps\n" << next.dump;
         }},
        {"hidden look", "click-id 3000 2\nclick-item 2108\n",
         [](const Record& before, const Record&, const Seen&, const Seen& next) {
             EXPECT_EQ(before.menuHidden(), 1);
             size_t objectAt = next.dump.find("class=OBJECT");
             ASSERT_NE(objectAt, std::string::npos);
             EXPECT_NE(next.dump.find("class=WC_TITLEBAR", objectAt), std::string::npos) << next.dump;
             EXPECT_TRUE(DumpHas(next.dump, {"class=WC_MENU", "visible=0"})) << next.dump;
         }},
        {"maximised", "click-item 32771\n",
         [](const Record& before, const Record&, const Seen& first, const Seen& next) {
             EXPECT_EQ(before.fl(), uint32_t(SWP_MAXIMIZE));
             EXPECT_EQ(PlaceOf(before), first.frame) << "the restore position, not the maximised one";
             EXPECT_GE(next.frame.cx, 1024) << next.dump;
             EXPECT_GE(next.frame.cy, 768) << next.dump;
             EXPECT_LE(next.frame.x, 0);
         }},
        {"minimised", "click-item 32770\n",
         [](const Record& before, const Record&, const Seen& first, const Seen& next) {
             EXPECT_EQ(before.fl(), uint32_t(SWP_MINIMIZE));
             EXPECT_EQ(PlaceOf(before), first.frame) << "the restore position, not the icon's";
             EXPECT_LT(next.frame.cx, 100) << next.dump;
             EXPECT_LT(next.frame.cy, 100) << next.dump;
         }},
        {"moved and resized",
         "mouse down 1 300 740\nmove 350 700\nmove 400 640\nmouse up 1 400 640\n"
         "mouse down 1 753 174\nmove 800 150\nmove 853 124\nmouse up 1 853 124\nwait 200\n",
         [](const Record& before, const Record&, const Seen& first, const Seen& next) {
             EXPECT_EQ(before.fl(), 0u);
             EXPECT_NE(PlaceOf(before), first.frame);
             EXPECT_EQ(next.frame, PlaceOf(before));
             EXPECT_EQ(next.frame.cx, first.frame.cx + 100) << next.dump;
         }},
        {"colours",
         // The third colour of the first row as background, the fourth as text.
         "click-item 1300\nclick-item 10002\nkey Right\nkey Right\nclick-id 10004\n"
         "click-id 10011\nkey Tab\nkey Right\nclick-id 10004\nclick-id 10005\n",
         [](const Record& before, const Record& after, const Seen& first, const Seen& next) {
             EXPECT_EQ(before.backColor(), CLR_DARKGRAY);
             EXPECT_EQ(before.textColor(), CLR_BLUE);
             EXPECT_EQ(after.backColor(), CLR_DARKGRAY);
             EXPECT_EQ(after.textColor(), CLR_BLUE);
             // On the screen: dark grey behind blue text, where the first
             // start showed black on white.
             EXPECT_EQ(first.Background(), 0xFFFFFFu);
             EXPECT_GT(first.InFirstRow(0x000000), 20);
             EXPECT_EQ(first.InFirstRow(0x0000FF), 0);
             EXPECT_EQ(next.Background(), 0x808080u);
             EXPECT_GT(next.InFirstRow(0x0000FF), 20);
             EXPECT_EQ(next.InFirstRow(0x000000), 0);
         },
         true},
        // The third family, two sizes up from 10, bold.
        {"font",
         "click-item 1300\nclick-item 1301\nexpect-window Schriftart\n"
         "key Home\nkey Down\nkey Down\nkey Tab\nkey Down\nkey Down\nkey Tab\nkey Space\nkey Enter\nwait 200\n",
         [](const Record& before, const Record& after, const Seen&, const Seen&) {
             EXPECT_EQ(before.face(), "Courier");
             EXPECT_EQ(before.U16(50) & FATTR_SEL_BOLD, FATTR_SEL_BOLD);
             EXPECT_EQ(Hex(after.fattrs()), Hex(before.fattrs()));
         }},
        {"tab width", "click-item 1300\nclick-item 1302\nkey Up\nkey Up\nkey Up\nclick-id 10102\n",
         [](const Record& before, const Record&, const Seen&, const Seen& next) {
             EXPECT_EQ(before.tabChars(), 8);
             EXPECT_EQ(next.tabBlanks, 8u) << next.typed;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteFile(dir.File("lang.txt"), longLine + "\n");
        std::vector<std::string> args{dir.File("lang.txt")};
        Seen first = Probe(dir, args, c.shots);
        Record initial;
        ASSERT_TRUE(ReadEntry(dir, &initial));
        WexaRun run = RunWexa(dir, "wait 200\n" + c.change + "key F3\n", args, {kScreen});
        ASSERT_EQ(run.status, 0) << run.stderrText;
        Record before, after;
        ASSERT_TRUE(ReadEntry(dir, &before));
        ASSERT_EQ(before.bytes.size(), 108u);
        EXPECT_NE(Hex(before.applied()), Hex(initial.applied())) << "the run changed the setting";
        Seen next = Probe(dir, args, c.shots);
        ASSERT_TRUE(ReadEntry(dir, &after));
        c.check(before, after, first, next);
        EXPECT_EQ(Hex(after.applied()), Hex(before.applied())) << "the next start shows the same settings";
    }
}

// A frame moved, then maximised or minimised, comes up in that state at the
// next start and is restored to where it was moved, also when that place
// lies partly left of the screen: the record holds the restore position as
// 16-bit window words widened without sign, read back as the 16-bit values
// they are.
TEST(WexaSettings, RestorePositionOfAMaximisedOrMinimisedFrame) {
    struct Case {
        const char* name;
        int dx, dy;  // the drag of the title bar before
        const char* state;  // the item that minimises or maximises
        uint32_t fl;
        const char* restore;  // the item that restores it (none: the icon is double-clicked)
    } cases[] = {
        {"maximised after a move to the right", 100, -100, "32771", SWP_MAXIMIZE, "32776"},
        {"maximised after a move partly off the left edge", -100, 0, "32771", SWP_MAXIMIZE, "32776"},
        {"minimised after a move down and partly off the bottom", 50, -300, "32770", SWP_MINIMIZE, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        Seen shell = Probe(dir);
        Place moved{shell.frame.x + c.dx, shell.frame.y + c.dy, shell.frame.cx, shell.frame.cy};
        int tx = shell.frame.x + 200, ty = shell.frame.y + shell.frame.cy - 12;  // on the title bar
        std::string drag = "mouse down 1 " + std::to_string(tx) + " " + std::to_string(ty) + "\nmove " +
                           std::to_string(tx + c.dx / 2) + " " + std::to_string(ty + c.dy / 2) + "\nmove " +
                           std::to_string(tx + c.dx) + " " + std::to_string(ty + c.dy) + "\nmouse up 1 " +
                           std::to_string(tx + c.dx) + " " + std::to_string(ty + c.dy) + "\nwait 200\n";
        WexaRun run = RunWexa(dir, "wait 200\n" + drag + "dump " + dir.File("moved.txt") + "\nclick-item " + c.state +
                                       "\nwait 200\nkey F3\n");
        ASSERT_EQ(run.status, 0) << run.stderrText;
        ASSERT_EQ(FramePlace(ReadFile(dir.File("moved.txt"))), moved) << ReadFile(dir.File("moved.txt"));
        Record rec;
        ASSERT_TRUE(ReadEntry(dir, &rec));
        EXPECT_EQ(rec.fl(), c.fl);
        EXPECT_EQ(rec.U32(28), uint32_t(uint16_t(moved.x)));
        EXPECT_EQ(rec.U32(24), uint32_t(uint16_t(moved.y)));
        EXPECT_EQ(rec.cx(), moved.cx);
        EXPECT_EQ(rec.cy(), moved.cy);
        // The next start comes up in the state and ends in it; the one after
        // that restores the frame (the restore button, or a double click on
        // the icon).
        run = RunWexa(dir, std::string("wait 400\ndump ") + dir.File("up.txt") + "\nkey F3\n");
        ASSERT_EQ(run.status, 0) << run.stderrText;
        std::string up = ReadFile(dir.File("up.txt"));
        Place icon = FramePlace(up);
        if (c.fl == SWP_MAXIMIZE)
            EXPECT_GE(icon.cx, 1024) << up;
        else
            EXPECT_LT(icon.cx, 100) << up;
        std::string restore = c.restore ? std::string("click-item ") + c.restore
                                        : "mouse dblclick 1 " + std::to_string(icon.x + icon.cx / 2) + " " +
                                              std::to_string(icon.y + icon.cy / 2);
        run = RunWexa(dir, "wait 400\n" + restore + "\nwait 200\ndump " + dir.File("restored.txt") + "\nkey F3\n");
        ASSERT_EQ(run.status, 0) << run.stderrText;
        EXPECT_EQ(FramePlace(ReadFile(dir.File("restored.txt"))), moved) << ReadFile(dir.File("restored.txt"));
    }
}

// The record's font as Courier, an outline font, with the given line
// height and character width.
void SetCourierOutline(Record* r, uint32_t lMaxBaselineExt, uint32_t lAveCharWidth) {
    std::string face = "Courier";
    face.resize(32, '\0');
    r->bytes.replace(56, 32, face);
    r->bytes[50] = r->bytes[51] = 0;  // fsSelection
    r->Set32(92, lMaxBaselineExt);
    r->Set32(96, lAveCharWidth);
    r->bytes[102] = char(FATTR_FONTUSE_OUTLINE), r->bytes[103] = 0;
}

// Entries that no run of the editor writes, put there with pmprofile; each
// start behaves as the comment of its case says and ends with a whole,
// sound record.
TEST(WexaSettings, DamagedEntriesWrittenWithTheProfileProgram) {
    // A good record of a frame moved away from the shell's place.
    TempDir base;
    Seen shell = Probe(base);
    Record good;
    ASSERT_TRUE(ReadEntry(base, &good));
    good.Set32(28, uint32_t(shell.frame.x + 50));
    good.Set32(24, uint32_t(shell.frame.y - 40));
    Place moved{shell.frame.x + 50, shell.frame.y - 40, shell.frame.cx, shell.frame.cy};
    const std::string defaultFattrs = good.fattrs();

    // Where the frame comes up: where the good record puts it, where the
    // shell puts it (the record's size is the shell's), exactly there, or
    // in the record's size with its top left corner where the shell puts
    // the frame's.
    enum Where { kMoved, kShell, kExactly, kShellTopLeft };
    struct Case {
        const char* name;
        void (*damage)(Record* r);
        size_t tabBlanks;  // what a Tab inserts at the start of a line
        Where where;
        Place frame;
    } cases[] = {
        {"short", [](Record* r) { r->bytes.resize(107); }, 5, kShell, {}},
        {"long", [](Record* r) { r->bytes += '\0'; }, 5, kShell, {}},
        {"tab width 0", [](Record* r) { r->Set32(8, 0); }, 5, kMoved, {}},
        {"tab width 13", [](Record* r) { r->Set32(8, 13); }, 5, kMoved, {}},
        {"tab width -1", [](Record* r) { r->Set32(8, 0xFFFFFFFF); }, 5, kMoved, {}},
        {"tab width 12", [](Record* r) { r->Set32(8, 12); }, 12, kMoved, {}},
        {"face name without its zero",
         [](Record* r) { r->bytes.replace(56, 32, std::string(32, 'M')); },
         5,
         kMoved,
         {}},
        {"font that does not exist",
         [](Record* r) {
             std::string face = "Gibtsnicht Grotesk";
             face.resize(32, '\0');
             r->bytes.replace(56, 32, face);
         },
         5,
         kMoved,
         {}},
        // Courier as the outline font it is, at a size no dialog offers:
        // its letters would be larger than the window, the text unseen.
        {"font taller than the screen", [](Record* r) { SetCourierOutline(r, 3000, 0); }, 5, kMoved, {}},
        {"font wider than the screen", [](Record* r) { SetCourierOutline(r, 0, 100000); }, 5, kMoved, {}},
        {"font of size 2^31 - 1", [](Record* r) { SetCourierOutline(r, 0x7FFFFFFF, 0x7FFFFFFF); }, 5, kMoved, {}},
        {"position far off the screen", [](Record* r) { r->Set32(28, 30000), r->Set32(24, 20000); }, 5, kShell, {}},
        {"position left of and below the screen",
         [](Record* r) { r->Set32(28, uint32_t(-5000)), r->Set32(24, uint32_t(-5000)); },
         5,
         kShell,
         {}},
        {"larger than the screen",
         [](Record* r) { r->Set32(28, 300), r->Set32(24, 200), r->Set32(20, 3000), r->Set32(16, 2000); },
         5,
         kExactly,
         {0, 0, 1024, 768}},
        {"wider than the screen",
         [](Record* r) { r->Set32(28, 300), r->Set32(24, 200), r->Set32(20, 1500), r->Set32(16, 400); },
         5,
         kExactly,
         {0, 200, 1024, 400}},
        {"no size", [](Record* r) { r->Set32(20, 0), r->Set32(16, 0); }, 5, kShell, {}},
        // Stored on a taller screen: the title bar comes down onto this
        // one, so that the frame can still be moved by it.
        {"top edge above the screen",
         [](Record* r) { r->Set32(28, 300), r->Set32(24, 600), r->Set32(20, 400), r->Set32(16, 300); },
         5,
         kExactly,
         {300, 468, 400, 300}},
        {"wholly off the screen in another size",
         [](Record* r) { r->Set32(28, 3000), r->Set32(24, 200), r->Set32(20, 400), r->Set32(16, 300); },
         5,
         kShellTopLeft,
         {0, 0, 400, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        Record damaged = good;
        c.damage(&damaged);
        WriteEntryWithProgram(dir, damaged.bytes);
        Seen s = Probe(dir);
        EXPECT_EQ(s.tabBlanks, c.tabBlanks) << s.typed;
        Record after;
        ASSERT_TRUE(ReadEntry(dir, &after));
        ASSERT_EQ(after.bytes.size(), 108u);
        EXPECT_EQ(after.tabChars(), int32_t(c.tabBlanks)) << "the tab width in use is stored";
        Place want = c.where == kMoved   ? moved
                     : c.where == kShell ? shell.frame
                     : c.where == kShellTopLeft
                         ? Place{shell.frame.x, shell.frame.y + shell.frame.cy - c.frame.cy, c.frame.cx, c.frame.cy}
                         : c.frame;
        EXPECT_EQ(s.frame, want) << s.dump;
        // A face that cannot be used leaves the control's default font,
        // which is what the next record holds.
        EXPECT_EQ(Hex(after.fattrs()), Hex(defaultFattrs));
    }
    // The same outline font at a size of its own is used, and kept.
    TempDir dir;
    Record sized = good;
    SetCourierOutline(&sized, 30, 0);
    WriteEntryWithProgram(dir, sized.bytes);
    Probe(dir);
    Record after;
    ASSERT_TRUE(ReadEntry(dir, &after));
    EXPECT_EQ(after.face(), "Courier");
    EXPECT_EQ(after.fattrs().substr(44, 4), std::string("\x1e\0\0\0", 4)) << Hex(after.fattrs());
}

std::string RandomBytes(size_t n) {
    std::mt19937 gen(1234);
    std::string s(n, '\0');
    for (char& c : s) c = char(gen());
    return s;
}

TEST(WexaSettings, DamagedProfileFileIsKeptAsideAndTheEntryWrittenAfresh) {
    struct Case {
        const char* name;
        int kind;  // 0 random bytes, 1 truncated, 2 a folder in its place
        size_t size;
    } cases[] = {{"random bytes", 0, 8192}, {"truncated", 1, 2000}, {"a folder in its place", 2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ASSERT_EQ(RunWexa(dir, "wait 200\nkey F3\n").status, 0);
        std::string path = dir.File("user-profile.sqlite");
        std::string planted = c.kind == 0 ? RandomBytes(c.size) : ReadFile(path).substr(0, c.size);
        std::filesystem::remove(path);
        if (c.kind == 2) {
            std::filesystem::create_directory(path);
        } else {
            WriteFile(path, planted);
        }
        Seen s = Probe(dir);
        std::string err = ReadFile(dir.File("stderr.txt"));
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_NE(err.find(path + ".damaged-1"), std::string::npos) << err;
        EXPECT_EQ(s.tabBlanks, 5u) << "started as without an entry";
        if (c.kind == 2)
            EXPECT_TRUE(std::filesystem::is_directory(path + ".damaged-1"));
        else
            EXPECT_EQ(ReadFile(path + ".damaged-1"), planted);
        Record rec;
        ASSERT_TRUE(ReadEntry(dir, &rec));
        EXPECT_EQ(rec.bytes.size(), 108u);
        struct stat st;
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
}

// Two editors ending at the same moment: one with tab width 7, one with 9.
// Each time the profile is readable and holds one of their two records.
TEST(WexaSettings, TwoEditorsEndingTogether) {
    // The width is typed, so that it does not depend on the one each
    // editor started with.
    auto script = [](int width) {
        return "wait 200\nclick-item 1300\nclick-item 1302\nkey End\nkey Backspace\nkey Backspace\ntype " +
               std::to_string(width) + "\nclick-id 10102\nkey F3\n";
    };
    TempDir solo7, solo9;
    ASSERT_EQ(RunWexa(solo7, script(7)).status, 0);
    ASSERT_EQ(RunWexa(solo9, script(9)).status, 0);
    Record r7, r9;
    ASSERT_TRUE(ReadEntry(solo7, &r7));
    ASSERT_TRUE(ReadEntry(solo9, &r9));
    ASSERT_EQ(r7.tabChars(), 7);
    ASSERT_EQ(r9.tabChars(), 9);
    TempDir dir;
    int seen7 = 0, seen9 = 0;
    for (int round = 0; round < 25; ++round) {
        // Every other round without a profile file, so that both make it.
        if (round % 2) std::filesystem::remove(dir.File("user-profile.sqlite"));
        WexaRun a, b;
        // Each run has a folder of its own for its script and output, and
        // the shared profile through PM_ROOT.
        TempDir da, db;
        std::thread ta([&] { a = RunWexa(da, script(7), {}, {"PM_ROOT=" + dir.path()}); });
        std::thread tb([&] { b = RunWexa(db, script(9), {}, {"PM_ROOT=" + dir.path()}); });
        ta.join();
        tb.join();
        ASSERT_EQ(a.status, 0) << a.stderrText;
        ASSERT_EQ(b.status, 0) << b.stderrText;
        EXPECT_EQ(a.stderrText + b.stderrText, "") << "round " << round;
        Record rec;
        ASSERT_TRUE(ReadEntry(dir, &rec)) << "round " << round;
        bool is7 = Hex(rec.applied()) == Hex(r7.applied()), is9 = Hex(rec.applied()) == Hex(r9.applied());
        ASSERT_TRUE(is7 || is9) << "round " << round << ": " << Hex(rec.bytes);
        seen7 += is7;
        seen9 += is9;
    }
    EXPECT_EQ(seen7 + seen9, 25);
}

}  // namespace
