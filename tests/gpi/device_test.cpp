// The printer device: device contexts and their documents, presentation
// spaces on them, code page 1208 text, the print queues without a print
// system; and the code page conversion of names.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "pm/pm.h"

namespace fs = std::filesystem;

namespace {

// Drives the printer device through its public calls and judges it by the files it leaves. The
// fixture gives each test a temporary folder and points CUPS_SERVER at a socket name inside it, so
// no print system answers. A document runs in a fixed order: open a context, associate a
// presentation space, start the document, draw, break pages, end it, destroy the space, close the
// context. The tests then read the file back with Slurp, or count what is in the folder. The last
// tests need no document: they cover queue listing and the conversion of names between code pages.
std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class Device : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X in place, so the template must be a writable array and not a
        // string literal.
        char tmpl[] = "/tmp/pmdev-test-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        setenv("CUPS_SERVER", (dir_ / "none.sock").c_str(), 1);
    }
    void TearDown() override {
        // The overload with an error code keeps a failed removal from throwing out of the
        // teardown.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // Opens a direct context that prints to p. The path is kept in path_ because the structure
    // carries only a pointer into it; the next call of OpenFile replaces the string.
    HDC OpenFile(const fs::path& p) {
        path_ = p.string();
        DEVOPENSTRUC dop{};
        dop.pszLogAddress = path_.data();
        return DevOpenDC(0, OD_DIRECT, "*", 1, (PDEVOPENDATA)&dop, NULLHANDLE);
    }
    // Counts direct entries only: a subfolder is one entry, whatever it holds.
    size_t Entries() const { return size_t(std::distance(fs::directory_iterator(dir_), fs::directory_iterator())); }
    fs::path dir_;
    std::string path_;
};

TEST_F(Device, APageOfTextBecomesAPdfWhoseTextReadsBack) {
    HDC hdc = OpenFile(dir_ / "seite.pdf");
    ASSERT_NE(hdc, DEV_ERROR);
    LONG caps[4] = {};
    // Two consecutive capabilities from CAPS_HEIGHT on. A4 is 297 by 210 mm: 297 / 25.4 * 300 =
    // 3507.9, rounded to 3508, and 210 / 25.4 * 300 = 2480.3, rounded to 2480.
    ASSERT_TRUE(DevQueryCaps(hdc, CAPS_HEIGHT, 2, caps));
    EXPECT_EQ(caps[0], 3508);  // A4 at 300 dpi
    EXPECT_EQ(caps[1], 2480);
    ASSERT_TRUE(DevQueryCaps(hdc, CAPS_VERTICAL_RESOLUTION, 2, caps));
    // 300 dots per inch are 300 / 0.0254 = 11811.02 per metre.
    EXPECT_EQ(caps[0], 11811);  // pels per metre
    HPS hps = GpiCreatePS(0, hdc, nullptr, PU_PELS | GPIA_ASSOC);
    ASSERT_NE(hps, NULLHANDLE);
    ASSERT_EQ(DevEscape(hdc, DEVESC_STARTDOC, 4, (PBYTE) "Test", nullptr, nullptr), DEV_OK);
    EXPECT_FALSE(fs::exists(dir_ / "seite.pdf")) << "the file appears whole at the end";
    // 50 pels at 300 dpi are a sixth of an inch, or 12 points. The box sets the size because the
    // font asked for below is an outline font.
    SIZEF box{MAKEFIXED(50, 0), MAKEFIXED(50, 0)};
    GpiSetCharBox(hps, &box);
    FATTRS fat{};
    fat.usRecordLength = sizeof fat;
    strcpy(fat.szFacename, "Helv");
    fat.fsFontUse = FATTR_FONTUSE_OUTLINE;
    STR8 name{};
    ASSERT_NE(GpiCreateLogFont(hps, &name, 1, &fat), GPI_ERROR);
    ASSERT_TRUE(GpiSetCharSet(hps, 1));
    // One line in UTF-8, one in code page 850: both read back the same.
    ASSERT_TRUE(GpiSetCp(hps, 1208));
    EXPECT_EQ(GpiQueryCp(hps), 1208);
    POINTL at{300, 3000};
    // The literal is split because "e" is a hexadecimal digit: unsplit, it would be read as part
    // of the escape \x9F.
    const char* utf8 =
        "Gr\xC3\xB6\xC3\x9F"
        "e 5 \xE2\x82\xAC";
    // The length counts bytes, not characters: these 9 characters take 13 bytes in UTF-8.
    EXPECT_EQ(GpiCharStringAt(hps, &at, LONG(strlen(utf8)), utf8), GPI_OK);
    ASSERT_TRUE(GpiSetCp(hps, 850));
    at.y = 2800;
    EXPECT_EQ(GpiCharStringAt(hps, &at, 6,
                              "Gr\x94\xE1"
                              "e!"),
              GPI_OK);
    EXPECT_FALSE(GpiSetCp(hps, 437));
    POINTL box1[TXTBOX_COUNT], box2[TXTBOX_COUNT];
    GpiQueryTextBox(hps, 5,
                    "Gr\x94\xE1"
                    "e",
                    TXTBOX_COUNT, box1);
    GpiSetCp(hps, 1208);
    // Seven bytes of UTF-8 spell the same five characters as the five bytes of code page 850
    // above, so both strings must advance equally far.
    GpiQueryTextBox(hps, 7,
                    "Gr\xC3\xB6\xC3\x9F"
                    "e",
                    TXTBOX_COUNT, box2);
    EXPECT_EQ(box1[TXTBOX_CONCAT].x, box2[TXTBOX_CONCAT].x);
    // Rules out two boxes that agree only because nothing was measured.
    EXPECT_GT(box1[TXTBOX_CONCAT].x, 100);
    at = {300, 2600};
    GpiMove(hps, &at);
    POINTL corner{1000, 2620};
    EXPECT_EQ(GpiBox(hps, DRO_FILL, &corner, 0, 0), GPI_OK);
    // Starts a second page that stays empty. It is there for the page count at the end of the
    // test.
    ASSERT_EQ(DevEscape(hdc, DEVESC_NEWFRAME, 0, nullptr, nullptr, nullptr), DEV_OK);
    // Starting at -1 shows that the call itself writes the 0; cb tells it how large the buffer is.
    LONG job = -1, cb = sizeof job;
    ASSERT_EQ(DevEscape(hdc, DEVESC_ENDDOC, 0, nullptr, &cb, (PBYTE)&job), DEV_OK);
    EXPECT_EQ(job, 0) << "a file is no job";
    // The space goes before its context: closing the context first would destroy the space too,
    // and this call would then fail.
    EXPECT_TRUE(GpiDestroyPS(hps));
    EXPECT_EQ(DevCloseDC(hdc), DEV_OK);
    EXPECT_EQ(DevCloseDC(hdc), DEV_ERROR) << "a closed context stays closed";
    std::string pdf = Slurp(dir_ / "seite.pdf");
    // rfind with position 0 can match only at the start, so this is a test for a prefix.
    ASSERT_EQ(pdf.rfind("%PDF", 0), 0u);
    EXPECT_EQ(Entries(), 1u) << "no temporary file is left";
    std::string cmd = "pdftotext '" + (dir_ / "seite.pdf").string() + "' - 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char buf[512] = {};
    size_t n = fread(buf, 1, sizeof buf - 1, p);
    int status = pclose(p);
    // The shell also reports a missing command by a nonzero status. The checks above have run by
    // then; only the reading back of the text is skipped.
    if (status != 0) GTEST_SKIP() << "pdftotext is not installed";
    std::string text(buf, n);
    EXPECT_NE(text.find(utf8), std::string::npos) << text;
    EXPECT_NE(text.find("Gr\xC3\xB6\xC3\x9F"
                        "e!"),
              std::string::npos)
        << text;
    // pdftotext ends each page with a form feed, so the first and the last one differ only if
    // there are at least two.
    EXPECT_NE(text.find('\f'), text.rfind('\f')) << "two pages";
}

TEST_F(Device, WrongUseIsRefusedAndAnAbandonedDocumentLeavesNothing) {
    DEVOPENSTRUC dop{};
    EXPECT_EQ(DevOpenDC(0, 99, "*", 1, (PDEVOPENDATA)&dop, NULLHANDLE), DEV_ERROR) << "unknown type";
    // The zeroed structure has a null log address, and a direct context has nowhere else to take
    // its file name from.
    EXPECT_EQ(DevOpenDC(0, OD_DIRECT, "*", 1, (PDEVOPENDATA)&dop, NULLHANDLE), DEV_ERROR) << "no file name";
    std::string queue = "Nirgendwo";
    dop.pszLogAddress = queue.data();
    EXPECT_EQ(DevOpenDC(0, OD_QUEUED, "*", 1, (PDEVOPENDATA)&dop, NULLHANDLE), DEV_ERROR) << "no such queue";

    HDC hdc = OpenFile(dir_ / "weg.pdf");
    ASSERT_NE(hdc, DEV_ERROR);
    EXPECT_EQ(DevEscape(hdc, DEVESC_ENDDOC, 0, nullptr, nullptr, nullptr), DEVESC_ERROR) << "no document started";
    // An unknown escape code has its own answer, distinct from the error for a known one used at
    // the wrong time.
    EXPECT_EQ(DevEscape(hdc, 12345, 0, nullptr, nullptr, nullptr), DEVESC_NOTIMPLEMENTED);
    ASSERT_EQ(DevEscape(hdc, DEVESC_STARTDOC, 0, nullptr, nullptr, nullptr), DEV_OK);
    EXPECT_EQ(DevEscape(hdc, DEVESC_STARTDOC, 0, nullptr, nullptr, nullptr), DEVESC_ERROR) << "one at a time";
    EXPECT_EQ(Entries(), 1u) << "the document is written beside its file";
    EXPECT_EQ(DevEscape(hdc, DEVESC_ABORTDOC, 0, nullptr, nullptr, nullptr), DEV_OK);
    EXPECT_EQ(Entries(), 0u);
    // Started again and closed without an end: nothing is left either.
    ASSERT_EQ(DevEscape(hdc, DEVESC_STARTDOC, 0, nullptr, nullptr, nullptr), DEV_OK);
    EXPECT_EQ(DevCloseDC(hdc), DEV_OK);
    EXPECT_EQ(Entries(), 0u);

    // A file in a folder that does not exist cannot be started.
    hdc = OpenFile(dir_ / "fehlt" / "x.pdf");
    // Opening succeeds even with a path that can't be written; the failure shows when the document
    // is started.
    ASSERT_NE(hdc, DEV_ERROR);
    EXPECT_EQ(DevEscape(hdc, DEVESC_STARTDOC, 0, nullptr, nullptr, nullptr), DEVESC_ERROR);
    DevCloseDC(hdc);

    // A measuring context has no documents.
    hdc = DevOpenDC(0, OD_INFO, "*", 0, nullptr, NULLHANDLE);
    ASSERT_NE(hdc, DEV_ERROR);
    EXPECT_EQ(DevEscape(hdc, DEVESC_STARTDOC, 0, nullptr, nullptr, nullptr), DEVESC_ERROR);
    HPS hps = GpiCreatePS(0, hdc, nullptr, PU_PELS | GPIA_ASSOC);
    EXPECT_NE(hps, NULLHANDLE);
    // The space is still associated here on purpose, so that the next line can see it gone.
    DevCloseDC(hdc);
    EXPECT_FALSE(GpiDestroyPS(hps)) << "closing the context destroyed its presentation space";
}

TEST_F(Device, AFileSystemThatFillsUpEndsTheDocumentWithAnErrorAndKeepsTheOldFile) {
    const fs::path full = dir_ / "voll";
    fs::create_directory(full);
    // mount is tried only as root, and the guard below comes after the skip, so it unmounts only
    // what was mounted.
    if (geteuid() != 0 || mount("tmpfs", full.c_str(), "tmpfs", 0, "size=16k") != 0)
        GTEST_SKIP() << "a small file system needs root";
    struct Unmount {
        fs::path dir;
        // Runs on every way out of the test, failed assertions included, and before TearDown
        // removes the folder. MNT_DETACH lets it work even while a file is still open.
        ~Unmount() { umount2(dir.c_str(), MNT_DETACH); }
    } unmount{full};
    // Documents of 1 to 12 pages of lines that differ: those that fit are
    // whole, the others end with an error; neither leaves anything else.
    int failed = 0;
    for (int cPages = 1; cPages <= 12; ++cPages) {
        SCOPED_TRACE(cPages);
        // The temporary stream closes at the end of the statement, so the old content is on the
        // file system before the device starts.
        std::ofstream(full / "brief.pdf", std::ios::trunc) << "alt";
        HDC hdc = OpenFile(full / "brief.pdf");
        ASSERT_NE(hdc, DEV_ERROR);
        HPS hps = GpiCreatePS(0, hdc, nullptr, PU_PELS | GPIA_ASSOC);
        ASSERT_NE(hps, NULLHANDLE);
        ASSERT_EQ(DevEscape(hdc, DEVESC_STARTDOC, 5, (PBYTE) "Brief", nullptr, nullptr), DEV_OK);
        SIZEF box{MAKEFIXED(40, 0), MAKEFIXED(40, 0)};
        GpiSetCharBox(hps, &box);
        FATTRS fat{};
        fat.usRecordLength = sizeof fat;
        strcpy(fat.szFacename, "Courier");
        fat.fsFontUse = FATTR_FONTUSE_OUTLINE;
        STR8 name{};
        ASSERT_NE(GpiCreateLogFont(hps, &name, 1, &fat), GPI_ERROR);
        ASSERT_TRUE(GpiSetCharSet(hps, 1));
        // Holds the first failure: it stops both loops and skips ENDDOC, so that closing the
        // context abandons the document.
        bool ok = true;
        for (int page = 0; page < cPages && ok; ++page) {
            if (page > 0) ok = DevEscape(hdc, DEVESC_NEWFRAME, 0, nullptr, nullptr, nullptr) == DEV_OK;
            for (int row = 0; row < 60 && ok; ++row) {
                char line[80];
                // The changing numbers keep the lines from being mere repeats, which would shrink
                // if compressed. The 60 rows run from y = 3300 down to 3300 - 59 * 50 = 350.
                snprintf(line, sizeof line, "Seite %d Zeile %d: %08x %08x", page, row, page * 7919 + row, row * 104729);
                POINTL at{250, 3300 - row * 50};
                GpiCharStringAt(hps, &at, LONG(strlen(line)), line);
            }
        }
        ok = ok && DevEscape(hdc, DEVESC_ENDDOC, 0, nullptr, nullptr, nullptr) == DEV_OK;
        GpiDestroyPS(hps);
        DevCloseDC(hdc);
        std::string pdf = Slurp(full / "brief.pdf");
        if (ok) {
            EXPECT_EQ(pdf.rfind("%PDF", 0), 0u);
            // Looks only at the last 8 bytes, room for the marker and a line end. The condition
            // keeps the unsigned subtraction from wrapping on a short file.
            EXPECT_NE(pdf.find("%%EOF", pdf.size() > 8 ? pdf.size() - 8 : 0), std::string::npos)
                << "a document that ended well is whole (" << pdf.size() << " bytes)";
        } else {
            ++failed;
            EXPECT_EQ(pdf, "alt") << "the file it would have replaced stays";
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(full), fs::directory_iterator()), 1) << "nothing else is left";
    }
    // Without this the test would pass even if each document had fitted and the error path had
    // never run.
    EXPECT_GT(failed, 0) << "the file system was never full";
}

TEST_F(Device, QueuesWithoutAPrintSystem) {
    // The counters start at 9 so that the zeros must come from the call.
    ULONG returned = 9, total = 9, needed = 9;
    EXPECT_EQ(SplEnumQueue(nullptr, 3, nullptr, 0, &returned, &total, &needed, nullptr), NO_ERROR);
    EXPECT_EQ(returned, 0u);
    EXPECT_EQ(total, 0u);
    EXPECT_EQ(needed, 0u);
    EXPECT_EQ(SplEnumQueue(nullptr, 1, nullptr, 0, &returned, &total, &needed, nullptr), ERROR_INVALID_PARAMETER);
    char server[] = "anderer";
    EXPECT_EQ(SplEnumQueue(server, 3, nullptr, 0, &returned, &total, &needed, nullptr), ERROR_INVALID_PARAMETER);
}

TEST(CodePageTranslation, NamesBetween850AndUtf8) {
    struct Case {
        ULONG from, to;
        const char* in;
        ULONG cb;
        BOOL ok;
        const char* out;
    } const cases[] = {
        {850, 1208,
         "Gr\x94\xE1"
         "e",
         16, TRUE,
         "Gr\xC3\xB6\xC3\x9F"
         "e"},
        {1208, 850,
         "Gr\xC3\xB6\xC3\x9F"
         "e",
         16, TRUE,
         "Gr\x94\xE1"
         "e"},
        {1208, 850, "5 \xE2\x82\xAC", 16, TRUE, "5 ?"},  // no euro in code page 850
        {1208, 850,
         "a\x94"
         "b",
         16, TRUE,
         "a\x94"
         "b"},  // not UTF-8: already code page 850
        {850, 1208, "\x94", 3, TRUE, "\xC3\xB6"},  // exact fit
        {850, 1208, "\x94", 2, FALSE, ""},  // one short
        {850, 850, "abc", 4, TRUE, "abc"},
        {850, 437, "abc", 4, FALSE, ""},
    };
    // cb is the size of the output buffer with its terminator: one o umlaut becomes two bytes of
    // UTF-8, so 3 is enough and 2 is not.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        char out[32] = "unchanged";
        EXPECT_EQ(WinCpTranslateString(0, c.from, c.in, c.to, c.cb, out), c.ok);
        // A refused call is checked for its output only when the target is 1208: there the buffer
        // must come back empty, not "unchanged". For the unsupported page 437 only the result
        // counts.
        if (c.ok || c.to == 1208) {
            EXPECT_STREQ(out, c.out);
        }
    }
}

}  // namespace
