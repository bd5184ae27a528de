// The help compiler hlpc and the compiled file form: what a source becomes,
// how malformed sources stop the build (file:line), and that a damaged
// compiled file is refused with a reason instead of being shown.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "codepage.h"
#include "helpfile.h"
#include "helpsource.h"

// Checks the compiled help form at two levels: in process, through LoadFile, Parse and Serialize,
// and from outside, by running hlpc as a child process on sources in a temporary folder. The
// fixture made by the build is the common reference: its panels are checked in detail, it must
// survive a round trip byte for byte, the damaged files are derived from it, and a fresh hlpc run
// must reproduce it. Document strings are in code page 850, so expected texts written in UTF-8 are
// converted before comparing.
extern char** environ;

namespace {

using namespace pm::help;

// A file that cannot be opened reads as an empty string, without a failure of its own.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A character outside code page 850 marks the test as failed here but does not stop it, since
// EXPECT lets the function still return a value.
std::string Cp(const char* utf8) {
    std::string s;
    EXPECT_TRUE(pm::cp850::FromUtf8(utf8, &s));
    return s;
}

class Hlpc : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the X's in place, so the template has to be a writable array and not
        // a string literal.
        char tmpl[] = "/tmp/hlpctest-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    struct Result {
        // The exit status of hlpc, 128 plus the signal number if a signal ended it, or -1 if it
        // could not be started.
        int status;
        std::string err;
    };

    Result Compile(const std::string& source, const std::string& out) {
        std::string bin = std::string(getenv("PM_BIN") ? getenv("PM_BIN") : "bin") + "/hlpc";
        std::string errPath = dir + "/err.txt";
        std::vector<std::string> args{bin, source, "-o", out};
        // argv points into the strings of args, so args must be complete before this loop and must
        // stay unchanged until the process is started.
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        // Standard error goes to a file, so nothing has to be read while hlpc runs. O_TRUNC drops
        // the messages of an earlier Compile in the same test.
        posix_spawn_file_actions_addopen(&fa, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid;
        int rc = posix_spawn(&pid, bin.c_str(), &fa, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&fa);
        if (rc != 0) return {-1, "cannot start " + bin};
        int st = 0;
        waitpid(pid, &st, 0);
        // A crash stays distinct from an ordinary error: signal 11 gives 128 + 11 = 139, while a
        // refused source is expected to give 1.
        return {WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st), ReadAll(errPath)};
    }

    std::string dir;
};

// The fixture compiled by the build: panels, levels, links, index, and the
// texts in code page 850.
TEST(HelpFile, CompiledFixtureHoldsPanelsLinksContentsAndIndex) {
    Document doc;
    std::string why;
    ASSERT_EQ(LoadFile(HELP_FIXTURE, &doc, &why), LoadResult::Ok) << why;
    EXPECT_EQ(doc.title, "Kleine Hilfe");
    EXPECT_EQ(doc.kind, Kind::Help);
    ASSERT_EQ(doc.panels.size(), 3u);
    struct Row {
        uint16_t id;
        int level;
        // False for panel 30: it can be reached by links but is left out of the contents page.
        bool fContents;
        const char* title;
    } rows[] = {{10, 1, true, "Übersicht"}, {20, 2, true, "Tasten"}, {30, 2, false, "Versteckter Abschnitt"}};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(rows[i].id);
        EXPECT_EQ(doc.panels[i].id, rows[i].id);
        EXPECT_EQ(doc.panels[i].level, rows[i].level);
        EXPECT_EQ(doc.panels[i].fContents, rows[i].fContents);
        EXPECT_EQ(doc.panels[i].title, Cp(rows[i].title));
    }
    // Panel 10: one paragraph with a link given a text and a link that
    // takes its target's title.
    const Block& p = doc.panels[0].blocks.at(0);
    EXPECT_EQ(p.kind, BlockKind::Paragraph);
    std::vector<std::pair<uint16_t, std::string>> links;
    for (const pm::help::Run& r : p.runs)
        if (r.kind == RunKind::Link) links.push_back({r.target, r.text});
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0], std::make_pair(uint16_t(20), std::string("den Tasten")));
    EXPECT_EQ(links[1], std::make_pair(uint16_t(30), std::string("Versteckter Abschnitt")));
    // PlainText joins the text of all runs, link texts included, so the paragraph reads on without
    // gaps where the links are.
    EXPECT_EQ(PlainText(p.runs), Cp("Dies ist die Übersicht. Weiter zu den Tasten oder zu Versteckter Abschnitt."));
    // Panel 20: a term with its description, then two bullets with emphasis.
    const auto& b20 = doc.panels[1].blocks;
    ASSERT_EQ(b20.size(), 3u);
    EXPECT_EQ(b20[0].kind, BlockKind::Term);
    EXPECT_EQ(PlainText(b20[0].runs), "F1");
    EXPECT_EQ(PlainText(b20[0].desc), Cp("Hilfe. Zurück zur Übersicht."));
    EXPECT_EQ(b20[1].kind, BlockKind::Bullet);
    // Plain and emphasized runs alternate, so the bold run is number 1 and the italic one number
    // 3; four runs must exist before they are indexed.
    ASSERT_GE(b20[1].runs.size(), 4u);
    EXPECT_EQ(b20[1].runs[1].kind, RunKind::Bold);
    EXPECT_EQ(b20[1].runs[3].kind, RunKind::Italic);
    EXPECT_EQ(b20[2].runs[1].kind, RunKind::Key);
    EXPECT_EQ(doc.panels[2].blocks.back().kind, BlockKind::Fixed);
    // Fixed text keeps its leading blanks.
    EXPECT_EQ(PlainText(doc.panels[2].blocks.back().runs), "  Fest gesetzt");
    ASSERT_EQ(doc.index.size(), 2u);
    EXPECT_EQ(doc.index[0].term, "Anfang");
    EXPECT_EQ(doc.index[0].id, 10);
    EXPECT_EQ(doc.index[1].id, 20);
}

TEST(HelpFile, SerializeAndParseGiveBackTheSameDocument) {
    Document doc;
    ASSERT_EQ(LoadFile(HELP_FIXTURE, &doc), LoadResult::Ok);
    std::string bytes = Serialize(doc);
    // Loading loses nothing and Serialize has one way to write a document, so the bytes of the
    // build come back exactly.
    EXPECT_EQ(bytes, ReadAll(HELP_FIXTURE));
    Document again;
    ASSERT_EQ(Parse(bytes, &again), LoadResult::Ok);
    EXPECT_EQ(Serialize(again), bytes);
}

// Every way of damaging the file is refused with a reason, never shown.
TEST(HelpFile, DamagedFilesAreRefused) {
    const std::string good = ReadAll(HELP_FIXTURE);
    // The "byte flipped" case below indexes byte 40, so the fixture must be longer than that.
    ASSERT_GT(good.size(), 40u);
    // The header takes 24 bytes, with the payload size at 12 to 15 and the CRC-32 of the payload
    // at 16 to 19. The header is not part of the checksum, so the two fields can be patched in
    // either order.
    auto withCrc = [](std::string b) {
        // Fixes the checksum after a change of the payload, so that the
        // reader's checks behind the checksum are reached.
        std::string payload = b.substr(24);
        uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(payload.data()), uInt(payload.size()));
        // Low byte first: a value of 0x0123 is stored as 23 01 00 00.
        for (int i = 0; i < 4; ++i) b[16 + i] = char((crc >> (8 * i)) & 0xFF);
        uint32_t size = uint32_t(payload.size());
        for (int i = 0; i < 4; ++i) b[12 + i] = char((size >> (8 * i)) & 0xFF);
        return b;
    };
    Document dangling;
    ASSERT_EQ(Parse(good, &dangling), LoadResult::Ok);
    // The fixture has panels 10, 20 and 30 only. Serialize writes the bad link with a matching
    // size and checksum, so Parse gets as far as checking link targets.
    dangling.panels[0].blocks[0].runs.push_back({RunKind::Link, 99, "nirgends"});
    // Each case passes the checks before the one it aims at. A 20-byte file is below the 24-byte
    // header; cutting 5 bytes leaves the old size in the header; a flipped byte keeps the size but
    // breaks the checksum; the withCrc cases have both right and fail only in the payload's
    // structure.
    struct Case {
        const char* name;
        std::string bytes;
        const char* why;
    } cases[] = {
        {"empty", "", "shorter than a header"},
        {"header cut", good.substr(0, 20), "shorter than a header"},
        {"wrong magic", "XX" + good.substr(2), "not a help file"},
        {"unknown version", good.substr(0, 8) + '\x09' + good.substr(9), "version"},
        {"cut short", good.substr(0, good.size() - 5), "size does not match"},
        {"byte flipped", good.substr(0, 40) + char(good[40] ^ 0x55) + good.substr(41), "checksum"},
        {"trailing byte", withCrc(good + "x"), "bytes follow the index"},
        {"payload cut, checksum fixed", withCrc(good.substr(0, good.size() - 3)), "runs past the end"},
        {"link to a missing panel", Serialize(dangling), "link to panel 99"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document doc;
        // A mark that must survive: a refused Parse leaves the caller's document untouched.
        doc.title = "unchanged";
        std::string why;
        EXPECT_EQ(Parse(c.bytes, &doc, &why), LoadResult::Damaged);
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
        EXPECT_EQ(doc.title, "unchanged");
    }
}

TEST(HelpFile, MissingFileAndFolderAreNotDamage) {
    Document doc;
    EXPECT_EQ(LoadFile("/nonexistent/x.hlp", &doc), LoadResult::NotFound);
    // A folder exists but cannot be read as a file, which is told apart from a missing name.
    EXPECT_EQ(LoadFile("/tmp", &doc), LoadResult::Unreadable);
}

TEST_F(Hlpc, CompilesTheFixtureAsTheBuildDoes) {
    Result r = Compile(HELP_DATA_DIR "/small.help", dir + "/out.hlp");
    ASSERT_EQ(r.status, 0) << r.err;
    // The output path differs from the one used by the build, so nothing in the compiled file may
    // depend on it.
    EXPECT_EQ(ReadAll(dir + "/out.hlp"), ReadAll(HELP_FIXTURE));
}

// A malformed source stops with status 1, one line "file:line: what", and
// leaves no output behind (not even an old one).
TEST_F(Hlpc, MalformedSourcesStopWithFileAndLine) {
    const std::string head = "@title T\n@panel res=1 level=1 title=\"A\"\nText.\n";
    struct Case {
        const char* name;
        std::string source;
        int line;
        const char* what;
    } cases[] = {
        {"text before a panel", "@title T\nText.\n", 2, "text before the first @panel"},
        {"no title", "@panel res=1 level=1 title=\"A\"\nText.\n", 2, "no @title"},
        {"unknown directive", head + "@bogus x\n", 4, "unknown directive @bogus"},
        {"panel without res", head + "@panel level=1 title=\"B\"\nX\n", 4, "without res="},
        {"duplicate panel", head + "@panel res=1 level=1 title=\"B\"\nX\n", 4, "panel 1 exists already"},
        {"level jump", head + "@panel res=2 level=3 title=\"B\"\nX\n", 4, "level 3 follows level 1"},
        {"link to a missing panel", head + "\nSiehe\n{link 7 dort}.\n\nMehr Text.\n", 6,
         "link to panel 7, which does not exist"},
        {"unclosed brace", head + "Ein {b offenes\n", 4, "without its \"}\""},
        {"stray brace", head + "zu}\n", 4, "without its \"{\""},
        {"unknown markup", head + "{u unterstrichen}\n", 4, "unknown markup {u}"},
        {"term without bar", head + "@term F1 ohne Strich\n", 4, "without \"|\""},
        {"outside code page 850", head + "Ein Gedankenstrich \xE2\x80\x93 hier\n", 4,
         "U+2013 is outside code page 850"},
        {"bad UTF-8", head + "kaputt \xC3\n", 4, "not valid UTF-8"},
        {"panel without text", head + "@panel res=2 level=1 title=\"B\"\n", 4, "panel 2 has no text"},
        {"tab character", head + "\tEingerückt\n", 4, "tab character"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string src = dir + "/bad.help", out = dir + "/bad.hlp";
        WriteAll(src, c.source);
        // An older output is put in place first, so that its absence afterwards shows that hlpc
        // removed it.
        WriteAll(out, "old");
        Result r = Compile(src, out);
        EXPECT_EQ(r.status, 1);
        std::string want = src + ":" + std::to_string(c.line) + ": ";
        // rfind with position 0 can match only at the very start, so this tests for a prefix.
        EXPECT_EQ(r.err.rfind(want, 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.what), std::string::npos) << r.err;
        // One line end means that hlpc stops at the first error and adds no summary.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

TEST_F(Hlpc, UnreadableSourceAndUsage) {
    Result r = Compile(dir + "/missing.help", dir + "/x.hlp");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot read the file"), std::string::npos) << r.err;
    std::string bin = std::string(getenv("PM_BIN") ? getenv("PM_BIN") : "bin") + "/hlpc";
    // Without arguments hlpc must fail too; its message is not checked and is thrown away.
    EXPECT_NE(system((bin + " 2>/dev/null").c_str()), 0);
}

}  // namespace
