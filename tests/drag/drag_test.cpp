// Direct manipulation: string handles, records and their items, the
// checks of a target, host files as items, and the conversation with the
// windows under the pointer, for files dragged from another program (the
// scripted `drag` and `drop` steps, which make the desktop backend's
// events) and for drags from a PM window (DrgDrag).
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>

#include "backend.h"
#include "core.h"
#include "drag.h"
#include "recorder.h"
#include "testing.h"

using namespace coretest;

namespace {

// ---- String handles ----------------------------------------------------------

TEST(StrHandles, NamesComeBackWhole_OrCutToTheBuffer) {
    // DrgQueryStrNameLen counts the characters without the closing zero, so this name has length
    // 11 and needs a buffer of 12.
    HSTR h = DrgAddStrHandle("/home/anna/");
    ASSERT_NE(h, NULLHANDLE);
    // The low 16 bits are checked apart from the handle as a whole: a value such as 0x10000 would
    // pass the NULLHANDLE check and still fail here.
    EXPECT_NE(h & 0xffff, 0u);
    EXPECT_EQ(DrgQueryStrNameLen(h), 11u);
    // cb is the size of the buffer with its zero included, so at most cb - 1 characters are
    // copied. For the 11 characters here, cb 12 copies 11, cb 11 copies 10 and drops the last
    // slash, and cb 1 leaves room for the zero alone.
    struct Case {
        ULONG cb;
        ULONG copied;
        const char* text;
    } cases[] = {
        {260, 11, "/home/anna/"},
        {12, 11, "/home/anna/"},  // exact fit with the zero
        {11, 10, "/home/anna"},  // one short
        {1, 0, ""},
    };
    for (const Case& c : cases) {
        char buf[300];
        // With the buffer full of 'x' there is no zero in it beforehand, so the string comparison
        // passes through the zero that DrgQueryStrName writes itself.
        memset(buf, 'x', sizeof buf);
        EXPECT_EQ(DrgQueryStrName(h, c.cb, buf), c.copied) << c.cb;
        EXPECT_STREQ(buf, c.text) << c.cb;
    }
    // A size of 0 has no room even for the zero, so the call must leave the buffer as it was.
    char buf[8] = "keep";
    EXPECT_EQ(DrgQueryStrName(h, 0, buf), 0u);
    EXPECT_STREQ(buf, "keep");
    // An empty string is still a name: it gets a handle of its own, with length 0. A null pointer
    // gets NULLHANDLE instead.
    HSTR other = DrgAddStrHandle("");
    EXPECT_NE(other, h);
    EXPECT_EQ(DrgQueryStrNameLen(other), 0u);
    EXPECT_EQ(DrgAddStrHandle(nullptr), NULLHANDLE);
    EXPECT_TRUE(DrgDeleteStrHandle(h));
    // A deleted handle is dead for every call: a second delete returns FALSE, and both queries
    // return 0.
    EXPECT_FALSE(DrgDeleteStrHandle(h));
    EXPECT_EQ(DrgQueryStrNameLen(h), 0u);
    EXPECT_EQ(DrgQueryStrName(h, sizeof buf, buf), 0u);
    EXPECT_TRUE(DrgDeleteStrHandle(other));
}

// ---- Records -------------------------------------------------------------------

TEST(Draginfo, HeldUntilEveryAccessAndTheAllocationAreFreed) {
    // An item count of 0 is refused, and so is 0x10000, the first value that no longer fits in 16
    // bits.
    EXPECT_EQ(DrgAllocDraginfo(0), nullptr);
    EXPECT_EQ(DrgAllocDraginfo(0x10000), nullptr);
    PDRAGINFO p = DrgAllocDraginfo(3);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->cditem, 3);
    EXPECT_EQ(p->cbDragitem, sizeof(DRAGITEM));
    // Header and items are sized as one block: with three items, cbDraginfo is the size of a
    // DRAGINFO plus three times that of a DRAGITEM. The pointer difference further down shows that
    // the items lie one directly after the other.
    EXPECT_EQ(p->cbDraginfo, sizeof(DRAGINFO) + 3 * sizeof(DRAGITEM));
    EXPECT_EQ(DrgQueryDragitemCount(p), 3u);
    // Item indexes start at 0, so with three items 2 is the last valid one and 3 gives a null
    // pointer.
    EXPECT_NE(DrgQueryDragitemPtr(p, 2), nullptr);
    EXPECT_EQ(DrgQueryDragitemPtr(p, 3), nullptr);
    EXPECT_EQ(reinterpret_cast<char*>(DrgQueryDragitemPtr(p, 1)) - reinterpret_cast<char*>(DrgQueryDragitemPtr(p, 0)),
              ptrdiff_t(sizeof(DRAGITEM)));
    DRAGITEM item{};
    item.ulItemID = 77;
    item.hstrType = DrgAddStrHandle(DRT_TEXT);
    EXPECT_TRUE(DrgSetDragitem(p, &item, sizeof item, 1));
    // The size passed must be that of a whole DRAGITEM and the index must be below the item count.
    // One byte less, or index 3 of 3, returns FALSE, and item 1 still reads as 77 afterwards.
    EXPECT_FALSE(DrgSetDragitem(p, &item, sizeof item - 1, 1));
    EXPECT_FALSE(DrgSetDragitem(p, &item, sizeof item, 3));
    EXPECT_EQ(DrgQueryDragitemPtr(p, 1)->ulItemID, 77u);
    // A target's access keeps the record after the source freed it.
    EXPECT_TRUE(DrgAccessDraginfo(p));
    // The record has two holders at this point, the allocation and the access. This free gives up
    // one of them, so the count can still be read; the next free gives up the other, and a third
    // finds nothing to release and returns FALSE.
    EXPECT_TRUE(DrgFreeDraginfo(p));
    EXPECT_EQ(DrgQueryDragitemCount(p), 3u);
    // This deletes the strings the items refer to and sets the handles inside the record to
    // NULLHANDLE. The local item still has the old handle value, which is how the next line can
    // ask whether the string itself is gone.
    EXPECT_TRUE(DrgDeleteDraginfoStrHandles(p));
    EXPECT_EQ(DrgQueryStrNameLen(item.hstrType), 0u);
    EXPECT_EQ(DrgQueryDragitemPtr(p, 1)->hstrType, NULLHANDLE);
    EXPECT_TRUE(DrgFreeDraginfo(p));
    // Gone: nothing reads or frees it any more.
    EXPECT_FALSE(DrgFreeDraginfo(p));
    EXPECT_FALSE(DrgAccessDraginfo(p));
    EXPECT_EQ(DrgQueryDragitemCount(p), 0u);
    EXPECT_EQ(DrgQueryDragitemPtr(p, 0), nullptr);
    // A zeroed DRAGINFO on the stack is readable memory, but it did not come from
    // DrgAllocDraginfo, so access to it is refused.
    DRAGINFO fake{};
    EXPECT_FALSE(DrgAccessDraginfo(&fake));
    EXPECT_FALSE(DrgAccessDraginfo(nullptr));
    EXPECT_FALSE(DrgFreeDraginfo(nullptr));
}

// ---- Checks ----------------------------------------------------------------------

TEST(Rmf, PairsAndCrossProducts) {
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    // The order of the pairs counts, since whole vectors are compared. In a cross product the
    // mechanisms form the outer loop and the formats the inner one: two of each give four pairs,
    // both formats of DRM_OS2FILE before those of DRM_PRINT. Blanks around names and brackets are
    // dropped.
    struct Case {
        const char* rmf;
        Pairs pairs;
    } cases[] = {
        {"<DRM_OS2FILE,DRF_TEXT>", {{"DRM_OS2FILE", "DRF_TEXT"}}},
        {" < DRM_OS2FILE , DRF_TEXT > ", {{"DRM_OS2FILE", "DRF_TEXT"}}},
        {"<DRM_OS2FILE,DRF_TEXT>,<DRM_PRINT,DRF_UNKNOWN>", {{"DRM_OS2FILE", "DRF_TEXT"}, {"DRM_PRINT", "DRF_UNKNOWN"}}},
        {"(DRM_OS2FILE,DRM_PRINT)x(DRF_TEXT,DRF_UNKNOWN)",
         {{"DRM_OS2FILE", "DRF_TEXT"},
          {"DRM_OS2FILE", "DRF_UNKNOWN"},
          {"DRM_PRINT", "DRF_TEXT"},
          {"DRM_PRINT", "DRF_UNKNOWN"}}},
        {"(DRM_OS2FILE) x (DRF_TEXT),<A,B>", {{"DRM_OS2FILE", "DRF_TEXT"}, {"A", "B"}}},
        // Malformed entries offer nothing; well-formed ones beside them stay.
        {"<DRM_OS2FILE>", {}},
        {"<DRM_OS2FILE,DRF_TEXT", {}},
        {"DRM_OS2FILE,DRF_TEXT", {}},
        {"(DRM_OS2FILE)(DRF_TEXT)", {}},
        {"<A,B,C>,<D,E>", {{"D", "E"}}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(pm::drag::RmfPairs(c.rmf), c.pairs) << c.rmf;
}

TEST(Verify, TypesAndRenderingsOfAnItem) {
    DRAGITEM item{};
    item.hstrType = DrgAddStrHandle("Plain Text, Document");
    item.hstrRMF = DrgAddStrHandle("(DRM_OS2FILE,DRM_PRINT)x(DRF_TEXT)");
    // One type in common is enough, wherever it stands in either list: "Bitmap,Plain Text" passes
    // by its second entry. Names must match whole and in the same case, so "Plain" and "plain
    // text" fail, while blanks around a name do not matter. An empty list matches nothing.
    struct TypeCase {
        const char* list;
        BOOL ok;
    } types[] = {
        {"Plain Text,Document", TRUE}, {"Document", TRUE}, {"Bitmap,Plain Text", TRUE}, {" Plain Text ", TRUE},
        {"plain text", FALSE},         {"Plain", FALSE},   {"Bitmap", FALSE},           {"", FALSE},
    };
    for (const TypeCase& c : types) EXPECT_EQ(DrgVerifyType(&item, c.list), c.ok) << c.list;
    // A null mechanism or format stands for any, but the other one must still be offered: any
    // mechanism with DRF_BITMAP fails, because the item has no pair with that format.
    struct RmfCase {
        const char* mech;
        const char* fmt;
        BOOL ok;
    } rmfs[] = {
        {DRM_OS2FILE, DRF_TEXT, TRUE},  {"DRM_PRINT", DRF_TEXT, TRUE}, {DRM_OS2FILE, DRF_UNKNOWN, FALSE},
        {"DRM_DDE", DRF_TEXT, FALSE},   {nullptr, DRF_TEXT, TRUE},     {DRM_OS2FILE, nullptr, TRUE},
        {nullptr, "DRF_BITMAP", FALSE},
    };
    for (const RmfCase& c : rmfs)
        EXPECT_EQ(DrgVerifyRMF(&item, c.mech, c.fmt), c.ok)
            << (c.mech ? c.mech : "any") << " " << (c.fmt ? c.fmt : "any");
    // A null type list is a failure, unlike a null mechanism or format, which matches anything.
    EXPECT_FALSE(DrgVerifyType(nullptr, "Plain Text"));
    EXPECT_FALSE(DrgVerifyType(&item, nullptr));
    EXPECT_FALSE(DrgVerifyRMF(nullptr, DRM_OS2FILE, DRF_TEXT));
    // The item keeps the old handle values after these two calls. With the names gone there are no
    // pairs left, so even the check for any mechanism with any format has nothing to match.
    DrgDeleteStrHandle(item.hstrType);
    DrgDeleteStrHandle(item.hstrRMF);
    // An item whose names are gone offers nothing.
    EXPECT_FALSE(DrgVerifyType(&item, "Plain Text"));
    EXPECT_FALSE(DrgVerifyRMF(&item, nullptr, nullptr));
}

// ---- Host files as items -----------------------------------------------------------

class TempFolder {
public:
    // mkdtemp replaces the X characters in place, so the template has to be a writable array and
    // not a pointer to a literal.
    TempFolder() {
        char tmpl[] = "/tmp/pmdrag-XXXXXX";
        path_ = mkdtemp(tmpl);
    }
    // Tests leave files and subfolders behind in here, so the folder has to be removed together
    // with its contents.
    ~TempFolder() { std::system(("rm -rf '" + path_ + "'").c_str()); }
    // Returns the full path, so that a row of a case table can create its file and name it in one
    // expression. The temporary stream is closed at the end of its statement, which puts the bytes
    // in the file before the path is returned.
    std::string Put(const std::string& name, const std::string& bytes) const {
        std::ofstream(path_ + "/" + name, std::ios::binary) << bytes;
        return path_ + "/" + name;
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// The length is given because the bytes contain zeros; built from the literal alone, the string
// would end at the first one, after 8 of the 33 bytes.
const std::string kPng("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\1\0\0\0\1\x08\x02\0\0\0\x90wS\xde", 33);

TEST(HostFile, TextsByNameOrByTheMimeDatabase) {
    TempFolder t;
    std::string d = t.path() + "/";
    mkdir((d + "Ordner").c_str(), 0700);
    // The container keeps its closing slash and the source is the last part of the path without
    // one, so a folder is described the same with or without a slash at its end. The root is a
    // container with an empty source. Filling the table creates the files, so they are all there
    // before the first one is described.
    struct Case {
        std::string path;
        std::string container, source;
        bool text, folder;
    } cases[] = {
        {t.Put("brief.txt", "Hallo\r\n"), d, "brief.txt", true, false},
        {t.Put("LIESMICH.TXT", "x"), d, "LIESMICH.TXT", true, false},
        {t.Put("alt.doc", "x"), d, "alt.doc", true, false},
        {t.Put("start.cmd", "x"), d, "start.cmd", true, false},
        {t.Put("start.bat", "x"), d, "start.bat", true, false},
        // By the database: names it knows, and contents without a known name.
        {t.Put("notes.md", "# Titel\n"), d, "notes.md", true, false},
        {t.Put("run.sh", "#!/bin/sh\necho hi\n"), d, "run.sh", true, false},
        {t.Put("README", "Nur Text, ohne Endung.\n"), d, "README", true, false},
        {t.Put("bild.png", kPng), d, "bild.png", false, false},
        {t.Put("ohne-endung", kPng), d, "ohne-endung", false, false},
        {t.Put("daten.bin", std::string("\0\1\2\3\xff\xfe\0\0", 8)), d, "daten.bin", false, false},
        // An empty file is a text just begun, whatever its name, as the
        // desktop's file managers take it.
        {t.Put("Notizen", ""), d, "Notizen", true, false},
        {t.Put("leer.png", ""), d, "leer.png", true, false},
        // A text extension wins over the contents.
        {t.Put("bild.txt", kPng), d, "bild.txt", true, false},
        {t.Put("mit Blank ä 100%.txt", "x"), d, "mit Blank ä 100%.txt", true, false},
        // Files that are not there are judged by their names.
        {d + "fehlt.txt", d, "fehlt.txt", true, false},
        {d + "fehlt.png", d, "fehlt.png", false, false},
        {d + "Ordner", d, "Ordner", false, true},
        {d + "Ordner/", d, "Ordner", false, true},
        {"/", "/", "", false, true},
    };
    for (const Case& c : cases) {
        pm::drag::HostFileItem f = pm::drag::DescribeHostFile(c.path);
        EXPECT_EQ(f.container, c.container) << c.path;
        EXPECT_EQ(f.source, c.source) << c.path;
        EXPECT_EQ(f.fText, c.text) << c.path;
        EXPECT_EQ(f.fFolder, c.folder) << c.path;
    }
}

#ifdef PM_TEST_SEAMS
// The database is read through a module of its own, loaded when a file is
// first described. Without it (its libraries missing) only the text names
// count, and nothing else changes; once it can be loaded again, it is.
TEST(HostFile, WithoutTheDatabasesModuleOnlyTextNamesCount) {
    TempFolder t;
    const std::string notes = t.Put("notes.md", "# Titel\n");
    const std::string brief = t.Put("brief.txt", "Hallo\r\n");
    // The order of the rows matters, as they run in one process: the two faults that stop the
    // module come first, and the last two rows then show that it is found again. "module:print"
    // names a different module and so changes nothing here. notes.md needs the database to count
    // as a text, brief.txt does not.
    struct Case {
        const char* fault;
        bool notesText;
    } const cases[] = {{"module:mime", false}, {"module", false}, {"module:print", true}, {nullptr, true}};
    for (const Case& c : cases) {
        // The 1 lets setenv replace the value left by the previous row. The row without a fault
        // has to remove the variable, which still holds that value.
        if (c.fault)
            setenv("PM_FAULT", c.fault, 1);
        else
            unsetenv("PM_FAULT");
        EXPECT_EQ(pm::drag::DescribeHostFile(notes).fText, c.notesText) << (c.fault ? c.fault : "no fault");
        EXPECT_TRUE(pm::drag::DescribeHostFile(brief).fText) << (c.fault ? c.fault : "no fault");
        EXPECT_TRUE(pm::drag::DescribeHostFile(t.path()).fFolder) << (c.fault ? c.fault : "no fault");
    }
    // The variable belongs to the whole process, so it must not stay set for the tests that run
    // after this one.
    unsetenv("PM_FAULT");
}
#endif

// ---- The conversation ---------------------------------------------------------------

// What each target window answers to DM_DRAGOVER, and the pointer it asks for.
struct Answer {
    USHORT usIndicator = DOR_NODROP;
    USHORT usOp = 0;
    HPOINTER hptr = 0;
};
// Looked up by TargetProc at every DM_DRAGOVER, so a test can change a window's answer between two
// script steps.
std::map<HWND, Answer> g_answers;
// One line for each drag message, in the order of arrival. An over or a drop has the operation,
// source window, position and items, as in "left over op=0010 src=0 at 50,50 [...]"; a leave has
// just the window and the word.
std::vector<std::string> g_seen;

// Padding to four digits gives operations a fixed width, which the tests that compare the first 17
// characters of a line rely on.
std::string Hex(unsigned v) {
    char b[16];
    snprintf(b, sizeof b, "%04x", v);
    return b;
}

std::string Str(HSTR h) {
    char buf[600];
    DrgQueryStrName(h, sizeof buf, buf);
    return buf;
}

// Callers have already narrowed msg down to the three drag messages, so the default case stands
// for DM_DRAGLEAVE.
std::string DmName(ULONG msg) {
    switch (msg) {
        case DM_DRAGOVER: return "over";
        case DM_DROP: return "drop";
        default: return "leave";
    }
}

// Writes a line to g_seen for each of the three drag messages and answers DM_DRAGOVER from
// g_answers. Anything else takes the default path, so the windows otherwise behave as plain ones.
MRESULT EXPENTRY TargetProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == DM_DRAGOVER || msg == DM_DROP || msg == DM_DRAGLEAVE) {
        auto* p = static_cast<PDRAGINFO>(PVOIDFROMMP(mp1));
        std::string line = NameOf(hwnd) + " " + DmName(msg);
        // A target reads the record between a successful DrgAccessDraginfo and the matching
        // DrgFreeDraginfo. If access is refused, the line is still logged, but without its
        // details, so the comparison in the test fails visibly.
        if (msg != DM_DRAGLEAVE && DrgAccessDraginfo(p)) {
            line += " op=" + Hex(p->usOperation) + " src=" + (p->hwndSource ? NameOf(p->hwndSource) : "0") + " at " +
                    std::to_string(p->xDrop) + "," + std::to_string(p->yDrop);
            for (ULONG i = 0; i < DrgQueryDragitemCount(p); ++i) {
                PDRAGITEM it = DrgQueryDragitemPtr(p, i);
                line += " [" + Str(it->hstrContainerName) + "|" + Str(it->hstrSourceName) + "|" + Str(it->hstrType) +
                        "|" + Str(it->hstrRMF) + "]";
            }
            DrgFreeDraginfo(p);
        }
        g_seen.push_back(line);
        if (msg == DM_DRAGOVER) {
            // Indexing the map adds a default Answer for a window without an entry, so such a
            // window refuses with DOR_NODROP. The source window in the DrgDrag test relies on
            // this.
            const Answer& a = g_answers[hwnd];
            // The pointer has to be set before returning, because DrgSetDragPointer is refused
            // once DM_DRAGOVER is no longer being handled.
            if (a.hptr) DrgSetDragPointer(p, a.hptr);
            return MRFROM2SHORT(a.usIndicator, a.usOp);
        }
        return 0;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

class Conversation : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        WinRegisterClass(hab, "Target", TargetProc, 0, 0);
        g_answers.clear();
        g_seen.clear();
        // The tests use these positions: x 50 is over the window that takes a copy, x 250 over the
        // one that refuses, and x 150 falls in the gap between them.
        left = Target("left", 0, 0, 100, 100, {DOR_DROP, DO_COPY});
        right = Target("right", 200, 0, 100, 100, {DOR_NODROP, 0});
    }
    HWND Target(const std::string& name, LONG x, LONG y, LONG cx, LONG cy, Answer a) {
        HWND h = WinCreateWindow(HWND_DESKTOP, "Target", name.c_str(), WS_VISIBLE, x, y, cx, cy, 0, HWND_TOP, 0,
                                 nullptr, nullptr);
        Name(h, name);
        g_answers[h] = a;
        return h;
    }
    void Run(const std::string& steps) {
        std::string err;
        // ASSERT_EQ leaves just this helper when a script fails. The test is marked as failed, but
        // its remaining lines still run.
        ASSERT_EQ(pm::test::RunScript(hab, steps, &err), 0) << err;
    }
    std::string PointerShown() {
        std::string d = pm::test::Dump();
        // Skips the first eight characters of the dump and returns what follows up to the first
        // space. The search starts at 0, so those eight must hold no space: with one at index 17,
        // the result is 17 - 8 = 9 characters, the length of "SPTR_WAIT".
        return d.substr(8, d.find(' ') - 8);
    }
    HWND left = 0, right = 0;
};

TEST_F(Conversation, EachWindowUnderThePointerAnswersAndOnlyATakenDropIsSent) {
    Run("drag /tmp/a.txt 50 50 copy\n"
        "expect-drag drop copy\n"
        "drag /tmp/a.txt 60 40 copy\n"
        "drag /tmp/a.txt 250 50 copy\n"
        "expect-drag nodrop\n"
        "drop /tmp/a.txt 250 50 copy\n"
        // Over nothing of ours: nobody is asked.
        "drag /tmp/a.txt 150 50 copy\n"
        "expect-drag nodrop\n"
        "drop /tmp/a.txt 50 50 copy\n");
    const std::string item = " [/tmp/|a.txt|Plain Text|<DRM_OS2FILE,DRF_TEXT>]";
    // The drop at 250,50 repeats the position and operation of the drag before it, so the right
    // window is not asked again and gets its leave at once. The drag at 150,50 adds no line, since
    // no window had a drag to leave at that time.
    const std::vector<std::string> want = {
        "left over op=0010 src=0 at 50,50" + item,
        "left over op=0010 src=0 at 60,40" + item,
        "left leave",
        "right over op=0010 src=0 at 250,50" + item,
        "right leave",  // refused, so the drop is not sent
        // A drop without a drag first is asked before it is sent.
        "left over op=0010 src=0 at 50,50" + item,
        "left drop op=0010 src=0 at 50,50" + item,
    };
    EXPECT_EQ(g_seen, want);
}

TEST_F(Conversation, ItemsDescribeEveryFileAndTheOperationAsked) {
    TempFolder t;
    std::string d = t.path() + "/";
    std::string text = t.Put("mit Blank ä.txt", "x");
    std::string png = t.Put("bild.png", kPng);
    mkdir((d + "Ordner").c_str(), 0700);
    // The bar divides the files of one step, and they arrive as three items of a single record in
    // the order given. The names may contain blanks.
    Run("drop " + text + "|" + png + "|" + d + "Ordner 10 10 move\n");
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[1],
              "left drop op=0020 src=0 at 10,10 [" + d + "|mit Blank ä.txt|Plain Text|<DRM_OS2FILE,DRF_TEXT>] [" + d +
                  "|bild.png|Unknown|<DRM_OS2FILE,DRF_UNKNOWN>] [" + d + "|Ordner|Unknown|<DRM_OS2FILE,DRF_UNKNOWN>]");
    struct Case {
        const char* word;
        USHORT op;
    } cases[] = {{"", DO_DEFAULT},   {" default", DO_DEFAULT}, {" copy", DO_COPY},      {" move", DO_MOVE},
                 {" link", DO_LINK}, {" create", DO_CREATE},   {" unknown", DO_UNKNOWN}};
    for (const Case& c : cases) {
        g_seen.clear();
        Run(std::string("drag /tmp/x.txt 10 10") + c.word + "\ndrop /tmp/x.txt 10 10" + c.word + "\n");
        // The drop uses the same file, position and operation as the drag, so no second question
        // comes in between: one over and one drop.
        ASSERT_EQ(g_seen.size(), 2u) << c.word;
        // 17 is the 13 characters of "left over op=" plus four hex digits; "drop" is as long as
        // "over", so the same cut serves both lines.
        EXPECT_EQ(g_seen[0].substr(0, 17), "left over op=" + Hex(c.op)) << c.word;
        EXPECT_EQ(g_seen[1].substr(0, 17), "left drop op=" + Hex(c.op)) << c.word;
    }
}

TEST_F(Conversation, ANewFileListIsANewDrag) {
    Run("drag /tmp/a.txt 50 50\n"
        "drag /tmp/b.txt 50 50\n"
        "drop /tmp/b.txt 50 50\n");
    // The pointer stays at 50,50, so the changed list alone causes the leave and the new question.
    // The drop then has the same list as the drag before it and is sent without another over.
    ASSERT_EQ(g_seen.size(), 4u);
    EXPECT_NE(g_seen[0].find("|a.txt|"), std::string::npos);
    EXPECT_EQ(g_seen[1], "left leave");
    EXPECT_NE(g_seen[2].find("left over"), std::string::npos);
    EXPECT_NE(g_seen[2].find("|b.txt|"), std::string::npos);
    EXPECT_NE(g_seen[3].find("left drop"), std::string::npos);
}

TEST_F(Conversation, PointerFollowsTheAnswerAndComesBackAfterwards) {
    HPOINTER wait = WinQuerySysPointer(HWND_DESKTOP, SPTR_WAIT, FALSE);
    // SPTR_TEXT is none of the shapes a drag shows below, so seeing it after the drop proves that
    // the earlier pointer was put back.
    WinSetPointer(HWND_DESKTOP, WinQuerySysPointer(HWND_DESKTOP, SPTR_TEXT, FALSE));
    // When a drop is accepted without a pointer of the target's own, the number of files decides:
    // SPTR_FILE for one, SPTR_MULTFILE for two. The three kinds of refusal share SPTR_ILLEGAL but
    // stay distinct in the reply.
    struct Case {
        Answer answer;
        const char* files;
        const char* shown;
        const char* reply;
    } cases[] = {
        {{DOR_DROP, DO_MOVE, wait}, "/tmp/a.txt", "SPTR_WAIT", "drop move"},
        {{DOR_DROP, DO_LINK, 0}, "/tmp/a.txt", "SPTR_FILE", "drop link"},
        {{DOR_DROP, DO_COPY, 0}, "/tmp/a.txt|/tmp/b.txt", "SPTR_MULTFILE", "drop copy"},
        // A pointer asked for with a refusal is not shown.
        {{DOR_NODROP, 0, wait}, "/tmp/a.txt", "SPTR_ILLEGAL", "nodrop"},
        {{DOR_NODROPOP, 0, 0}, "/tmp/a.txt", "SPTR_ILLEGAL", "nodropop"},
        {{DOR_NEVERDROP, 0, 0}, "/tmp/a.txt", "SPTR_ILLEGAL", "neverdrop"},
    };
    for (const Case& c : cases) {
        g_answers[left] = c.answer;
        Run(std::string("drag ") + c.files + " 50 50\nexpect-drag " + c.reply + "\n");
        EXPECT_EQ(PointerShown(), c.shown) << c.reply;
        // The drop step ends the drag even where the target refused it, so the pointer must come
        // back in those rows too, and the next row starts a new drag.
        Run(std::string("drop ") + c.files + " 50 50\n");
        EXPECT_EQ(PointerShown(), "SPTR_TEXT") << c.reply;
    }
    // Outside a DM_DRAGOVER a drag pointer cannot be set.
    PDRAGINFO p = DrgAllocDraginfo(1);
    EXPECT_FALSE(DrgSetDragPointer(p, wait));
    DrgFreeDraginfo(p);
}

TEST_F(Conversation, DisabledWindowsAndWindowsBehindAModalOneAreNotAsked) {
    HWND child = Target("child", 10, 10, 30, 30, {DOR_DROP, DO_COPY});
    // The child lies under 20,20, is enabled itself and would accept. That nothing is logged
    // therefore comes from its disabled parent.
    WinSetParent(child, left, FALSE);
    WinEnableWindow(left, FALSE);
    Run("drag /tmp/a.txt 20 20\nexpect-drag nodrop\ndrop /tmp/a.txt 20 20\n");
    EXPECT_TRUE(g_seen.empty());
    WinEnableWindow(left, TRUE);
    g_answers[right] = {DOR_DROP, DO_COPY};
    // The left window is enabled again and the right one now accepts, so the modal state is the
    // one thing that keeps left from being asked. The modal window itself still takes drags, which
    // leaves its over as the single line.
    pm::core::PushModal(right);
    Run("drag /tmp/a.txt 20 20\nexpect-drag nodrop\ndrag /tmp/a.txt 250 50\nexpect-drag drop copy\n");
    pm::core::PopModal(right);
    EXPECT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].substr(0, 10), "right over");
}

// An editing control that takes drags; its scroll bars pass them on to it.
PFNWP g_mleProc = nullptr;
// Handles the three drag messages itself and hands everything else to the procedure that was there
// before, so the control goes on working as usual.
MRESULT EXPENTRY TakingMle(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == DM_DRAGOVER || msg == DM_DROP || msg == DM_DRAGLEAVE) {
        g_seen.push_back("mle " + DmName(msg));
        return msg == DM_DRAGOVER ? MRFROM2SHORT(DOR_DROP, DO_COPY) : 0;
    }
    return g_mleProc(hwnd, msg, mp1, mp2);
}

TEST_F(Conversation, ScrollBarsOfAControlLeaveDragsToIt) {
    HWND mle = WinCreateWindow(HWND_DESKTOP, WC_MLE, "", WS_VISIBLE | MLS_VSCROLL | MLS_HSCROLL, 600, 0, 200, 150, 0,
                               HWND_TOP, 7, nullptr, nullptr);
    g_mleProc = WinSubclassWindow(mle, TakingMle);
    // The control covers x 600 to 799, so 795 lies in its last five columns. The checks below make
    // sure that the point hits a child window; otherwise the script would say nothing about scroll
    // bars.
    POINTL inBar{795, 75};  // the vertical bar along the right edge
    HWND bar = WinWindowFromPoint(HWND_DESKTOP, &inBar, TRUE);
    ASSERT_NE(bar, mle);
    EXPECT_TRUE(WinIsChild(bar, mle));
    Run("drag /tmp/a.txt 795 75\nexpect-drag drop copy\ndrag /tmp/a.txt 700 75\ndrop /tmp/a.txt 700 75\n");
    // Bar and text are two windows under the pointer, both answered by the control.
    const std::vector<std::string> want = {"mle over", "mle leave", "mle over", "mle drop"};
    EXPECT_EQ(g_seen, want);
    WinDestroyWindow(mle);
}

// A window whose drop handling asks the user (a message box runs the
// program's loop) while another drag arrives from outside.
MRESULT EXPENTRY NestingProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // DM_DROP alone is changed. The question before it goes to TargetProc, which finds this
    // window's answer in g_answers.
    if (msg == DM_DROP) {
        g_seen.push_back(NameOf(hwnd) + " drop");
        // The call returns when the box is closed, so the drop is still being handled while the
        // script runs its next steps.
        WinMessageBox(HWND_DESKTOP, hwnd, "Sicher?", "Frage", 0, MB_OK);
        return 0;
    }
    return TargetProc(hwnd, msg, mp1, mp2);
}

TEST_F(Conversation, NoOtherDragIsTakenWhileADropIsHandled) {
    WinRegisterClass(hab, "Nesting", NestingProc, 0, 0);
    HWND nest =
        WinCreateWindow(HWND_DESKTOP, "Nesting", "", WS_VISIBLE, 400, 0, 100, 100, 0, HWND_TOP, 0, nullptr, nullptr);
    Name(nest, "nest");
    g_answers[nest] = {DOR_DROP, DO_COPY};
    Run("drop /tmp/erste.txt 450 50\n"
        "expect-window Sicher?\n"
        "drag /tmp/zweite.txt 50 50\n"
        "expect-drag nodrop\n"
        "drop /tmp/zweite.txt 50 50\n"
        "key Enter\n");
    // The left window at 50,50 would have accepted a copy, yet neither the second drag nor its
    // drop reached it while the box was open.
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[0].substr(0, 9), "nest over");
    EXPECT_EQ(g_seen[1], "nest drop");
    // Afterwards drags are asked again.
    Run("drop /tmp/dritte.txt 50 50\n");
    ASSERT_EQ(g_seen.size(), 4u);
    EXPECT_NE(g_seen[2].find("left over"), std::string::npos);
    EXPECT_NE(g_seen[2].find("|dritte.txt|"), std::string::npos);
    EXPECT_NE(g_seen[3].find("left drop"), std::string::npos);
}

// ---- DrgDrag ----------------------------------------------------------------------

// A window that drags one item from a button-1 press until the release.
HWND g_dragResult = NULLHANDLE;
// Tells a drag that ended with NULLHANDLE from a press that never got as far as DrgDrag.
bool g_dragged = false;
MRESULT EXPENTRY SourceProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_BUTTON1DOWN) {
        PDRAGINFO p = DrgAllocDraginfo(1);
        DRAGITEM item{};
        item.hstrType = DrgAddStrHandle(DRT_TEXT);
        DrgSetDragitem(p, &item, sizeof item, 0);
        // The call runs the whole drag inside the button message and returns when it has ended,
        // with the window that took the drop or NULLHANDLE. The script's moves and the release are
        // therefore handled before the next line runs.
        g_dragResult = DrgDrag(hwnd, p, nullptr, 0, VK_ENDDRAG, nullptr);
        g_dragged = true;
        EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), NULLHANDLE);
        // The strings have to go first, since their handles are read from the record. The source's
        // own hold on it must have lasted through the drag, whatever the targets accessed and
        // freed, so the free below succeeds.
        DrgDeleteDraginfoStrHandles(p);
        EXPECT_TRUE(DrgFreeDraginfo(p));
        return (MRESULT)TRUE;
    }
    return TargetProc(hwnd, msg, mp1, mp2);
}

TEST_F(Conversation, DragFromAWindowEndsWhereTheButtonIsReleased) {
    WinRegisterClass(hab, "Source", SourceProc, 0, 0);
    HWND source =
        WinCreateWindow(HWND_DESKTOP, "Source", "", WS_VISIBLE, 500, 500, 50, 50, 0, HWND_TOP, 0, nullptr, nullptr);
    Name(source, "source");
    // The source lies under the pointer at first, so it is asked like any other window and refuses
    // for lack of an entry in g_answers. A change of operation is enough for a new question at the
    // same spot: with Ctrl the left window is asked with bffe, then 0010, then bffe again.
    struct Case {
        const char* what;
        const char* steps;  // after the press at 510, 510
        HWND result;
        std::vector<std::string> seen;
    } cases[] = {
        {"onto a window that takes it",
         "move 50 50\nmouse up 1 50 50\n",
         left,
         {"source over op=bffe src=source at 510,510", "source leave", "left over op=bffe src=source at 50,50",
          "left drop op=bffe src=source at 50,50"}},
        {"across one that refuses",
         "move 250 50\nmove 60 60\nmouse up 1 60 60\n",
         left,
         {"source over op=bffe src=source at 510,510", "source leave", "right over op=bffe src=source at 250,50",
          "right leave", "left over op=bffe src=source at 60,60", "left drop op=bffe src=source at 60,60"}},
        {"released over a refusal",
         "move 250 50\nmouse up 1 250 50\n",
         NULLHANDLE,
         {"source over op=bffe src=source at 510,510", "source leave", "right over op=bffe src=source at 250,50",
          "right leave"}},
        {"ended with Escape",
         "move 50 50\nkey Escape\n",
         NULLHANDLE,
         {"source over op=bffe src=source at 510,510", "source leave", "left over op=bffe src=source at 50,50",
          "left leave"}},
        // Ctrl pressed on the way asks for a copy from there on.
        {"with Ctrl",
         "move 50 50\nkey ctrl+Space\nmouse up 1 50 50\n",
         left,
         {"source over op=bffe src=source at 510,510", "source leave", "left over op=bffe src=source at 50,50",
          "left over op=0010 src=source at 50,50", "left over op=bffe src=source at 50,50",
          "left drop op=bffe src=source at 50,50"}},
    };
    for (const Case& c : cases) {
        WinSetFocus(HWND_DESKTOP, source);
        g_seen.clear();
        g_dragged = false;
        // A value that is neither the left window nor NULLHANDLE, so a row in which DrgDrag never
        // returned cannot match by chance.
        g_dragResult = HWND(-1);
        // (The wait keeps the press from making a double click with the last one.)
        Run(std::string("wait 600\nmouse down 1 510 510\n") + c.steps);
        EXPECT_TRUE(g_dragged) << c.what;
        EXPECT_EQ(g_dragResult, c.result) << c.what;
        // The loop below stops at the shorter list, so a missing or extra message shows up in this
        // comparison. Lines are cut to the expected length there, which leaves the item in
        // brackets out.
        EXPECT_EQ(g_seen.size(), c.seen.size()) << c.what;
        for (size_t i = 0; i < g_seen.size() && i < c.seen.size(); ++i)
            EXPECT_EQ(g_seen[i].substr(0, c.seen[i].size()), c.seen[i]) << c.what << " #" << i;
    }
    // Three calls that must give up without a drag: no record, an end key of VK_ESC instead of
    // VK_ENDDRAG, and no source window.
    EXPECT_EQ(DrgDrag(source, nullptr, nullptr, 0, VK_ENDDRAG, nullptr), NULLHANDLE);
    PDRAGINFO p = DrgAllocDraginfo(1);
    EXPECT_EQ(DrgDrag(source, p, nullptr, 0, VK_ESC, nullptr), NULLHANDLE);
    EXPECT_EQ(DrgDrag(NULLHANDLE, p, nullptr, 0, VK_ENDDRAG, nullptr), NULLHANDLE);
    DrgFreeDraginfo(p);
}

}  // namespace
