// The Prf calls on the profile store: entries, name lists, texts and
// numbers, buffers that fit and one byte short, the user and system
// profiles behind HINI_PROFILE, files of a program's own, the files'
// permissions, damaged and foreign files put aside, and programs writing
// at the same moment.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "pm/pm.h"
#include "profile.h"

namespace {

namespace fs = std::filesystem;

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

mode_t ModeOf(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return 0;
    return st.st_mode & 0777;
}

// Each test has a PM_ROOT of its own.
class Profile : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/pmprofile-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        setenv("PM_ROOT", (root_ + "/cfg").c_str(), 1);
    }
    void TearDown() override {
        unsetenv("PM_ROOT");
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    std::string Dir() const { return root_ + "/cfg"; }
    std::string root_;
};

std::string Query(HINI hini, PCSZ app, PCSZ key, BOOL* pf = nullptr, ULONG room = 256) {
    std::string buf(room, '\x55');
    ULONG cb = room;
    BOOL f = PrfQueryProfileData(hini, app, key, buf.data(), &cb);
    if (pf) *pf = f;
    buf.resize(cb);
    return buf;
}

TEST_F(Profile, DataEntriesAndTheirResults) {
    // The entry "App"/"Key" holds 01 02 03 04 00 ff (six bytes).
    const std::string stored("\x01\x02\x03\x04\x00\xff", 6);
    ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, "App", "Key", (PVOID)stored.data(), 6));
    struct Case {
        int line;
        PCSZ app, key;
        ULONG room;
        BOOL result;
        std::string bytes;  // what the buffer receives
        ERRORID error;  // WinGetLastError afterwards
    } cases[] = {
        {__LINE__, "App", "Key", 6, TRUE, stored, 0},  // exact fit
        {__LINE__, "App", "Key", 100, TRUE, stored, 0},  // room to spare
        {__LINE__, "App", "Key", 5, FALSE, stored.substr(0, 5), PMERR_BUFFER_TOO_SMALL},  // one short
        {__LINE__, "App", "Key", 0, FALSE, "", PMERR_BUFFER_TOO_SMALL},
        {__LINE__, "App", "Other", 100, FALSE, "", PMERR_NOT_IN_IDX},  // missing key
        {__LINE__, "Nope", "Key", 100, FALSE, "", PMERR_NOT_IN_IDX},  // missing application
        {__LINE__, "app", "Key", 100, FALSE, "", PMERR_NOT_IN_IDX},  // names keep their case
        {__LINE__, "", "Key", 100, FALSE, "", PMERR_INVALID_PARM},
    };
    for (const Case& c : cases) {
        WinGetLastError(0);
        BOOL f;
        std::string got = Query(HINI_USERPROFILE, c.app, c.key, &f, c.room);
        EXPECT_EQ(f, c.result) << "line " << c.line;
        EXPECT_EQ(got, c.bytes) << "line " << c.line;
        EXPECT_EQ(WinGetLastError(0), c.error) << "line " << c.line;
        ULONG cb = 99;
        EXPECT_EQ(PrfQueryProfileSize(HINI_USERPROFILE, c.app, c.key, &cb),
                  c.error == PMERR_NOT_IN_IDX || c.error == PMERR_INVALID_PARM ? FALSE : TRUE)
            << "line " << c.line;
    }
    ULONG cb = 0;
    ASSERT_TRUE(PrfQueryProfileSize(HINI_USERPROFILE, "App", "Key", &cb));
    EXPECT_EQ(cb, 6u);
}

TEST_F(Profile, WritesReplaceAndDelete) {
    struct Step {
        int line;
        PCSZ app, key, data;  // data NULL: delete
        BOOL result;
        const char* afterwards;  // the application list afterwards (by oldest entry), joined by '|'
    } steps[] = {
        {__LINE__, "A", "k1", "eins", TRUE, "A"},
        {__LINE__, "B", "k1", "zwei", TRUE, "A|B"},
        {__LINE__, "A", "k2", "drei", TRUE, "A|B"},
        {__LINE__, "A", "k1", "vier", TRUE, "A|B"},  // replaced in place
        {__LINE__, "A", "k1", nullptr, TRUE, "B|A"},  // A's oldest entry is now younger than B's
        {__LINE__, "A", "k1", nullptr, FALSE, "B|A"},  // nothing left to delete
        {__LINE__, "A", "k2", nullptr, TRUE, "B"},  // the last key takes the application along
        {__LINE__, "C", "k", "x", TRUE, "B|C"},
        {__LINE__, "B", nullptr, nullptr, TRUE, "C"},  // a whole application
        {__LINE__, "B", nullptr, nullptr, FALSE, "C"},
    };
    for (const Step& s : steps) {
        BOOL f = PrfWriteProfileData(HINI_USERPROFILE, s.app, s.key, (PVOID)s.data, s.data ? ULONG(strlen(s.data)) : 0);
        EXPECT_EQ(f, s.result) << "line " << s.line;
        std::string list = Query(HINI_USERPROFILE, nullptr, nullptr);
        std::string joined;
        for (size_t i = 0; i + 1 < list.size(); ++i) joined += list[i] ? list[i] : '|';
        if (!joined.empty()) joined.pop_back();
        EXPECT_EQ(joined, s.afterwards) << "line " << s.line;
    }
    EXPECT_EQ(Query(HINI_USERPROFILE, "C", "k"), "x");
}

TEST_F(Profile, NameListsEndWithTwoZerosInTheOrderWritten) {
    for (PCSZ key : {"zeta", "alpha", "mitte"}) ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "Z", key, "1"));
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "A", "k", "1"));
    const std::string keys("zeta\0alpha\0mitte\0\0", 18);
    BOOL f;
    EXPECT_EQ(Query(HINI_USERPROFILE, "Z", nullptr, &f), keys);
    EXPECT_TRUE(f);
    EXPECT_EQ(Query(HINI_USERPROFILE, nullptr, nullptr), std::string("Z\0A\0\0", 5));
    ULONG cb = 0;
    ASSERT_TRUE(PrfQueryProfileSize(HINI_USERPROFILE, "Z", nullptr, &cb));
    EXPECT_EQ(cb, keys.size());
    // One short: the bytes that fit, and FALSE.
    EXPECT_EQ(Query(HINI_USERPROFILE, "Z", nullptr, &f, ULONG(keys.size() - 1)), keys.substr(0, keys.size() - 1));
    EXPECT_FALSE(f);
    // As a text: cut lists still end in a zero.
    char buf[8];
    EXPECT_EQ(PrfQueryProfileString(HINI_USERPROFILE, "Z", nullptr, "dflt", buf, sizeof buf), ULONG(sizeof buf));
    EXPECT_EQ(std::string(buf, 8), std::string("zeta\0al\0", 8));
    EXPECT_FALSE(PrfQueryProfileSize(HINI_USERPROFILE, "Keine", nullptr, &cb));
}

TEST_F(Profile, TextsAndNumbers) {
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "App", "Text", "Grüße"));
    ULONG cb = 0;
    ASSERT_TRUE(PrfQueryProfileSize(HINI_USERPROFILE, "App", "Text", &cb));
    EXPECT_EQ(cb, strlen("Grüße") + 1) << "a text is stored with its zero";
    struct Case {
        int line;
        PCSZ key, dflt;
        ULONG room;
        ULONG result;
        std::string text;
    } cases[] = {
        {__LINE__, "Text", "dflt", 64, ULONG(strlen("Grüße") + 1), "Grüße"},
        {__LINE__, "Text", "dflt", 4, 4, "Gr\xc3"},  // three bytes and the zero
        {__LINE__, "Missing", "dflt", 64, 5, "dflt"},
        {__LINE__, "Missing", "dflt", 3, 3, "df"},
        {__LINE__, "Missing", nullptr, 64, 0, ""},
    };
    for (const Case& c : cases) {
        char buf[64];
        memset(buf, 'x', sizeof buf);
        EXPECT_EQ(PrfQueryProfileString(HINI_USERPROFILE, "App", c.key, c.dflt, buf, c.room), c.result)
            << "line " << c.line;
        EXPECT_EQ(std::string(buf), c.text) << "line " << c.line;
    }

    struct Number {
        int line;
        const char* stored;  // NULL: no entry
        LONG dflt, result;
    } numbers[] = {
        {__LINE__, "12", 7, 12},
        {__LINE__, "-34", 7, -34},
        {__LINE__, "+5", 7, 5},
        {__LINE__, "  42 Grad", 7, 42},
        {__LINE__, "abc", 7, 0},
        {__LINE__, "", 7, 0},
        {__LINE__, "99999999999", 7, 2147483647},
        {__LINE__, "-99999999999", 7, -2147483647 - 1},
        {__LINE__, nullptr, 7, 7},
    };
    for (const Number& n : numbers) {
        PrfWriteProfileString(HINI_USERPROFILE, "Num", "n", n.stored);
        EXPECT_EQ(PrfQueryProfileInt(HINI_USERPROFILE, "Num", "n", n.dflt), n.result) << "line " << n.line;
    }
    // A text entry deleted with a NULL text.
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "App", "Text", nullptr));
    EXPECT_FALSE(PrfQueryProfileSize(HINI_USERPROFILE, "App", "Text", &cb));
}

TEST_F(Profile, UserProfileComesBeforeTheSystemProfile) {
    ASSERT_TRUE(PrfWriteProfileString(HINI_SYSTEMPROFILE, "App", "beide", "system"));
    ASSERT_TRUE(PrfWriteProfileString(HINI_SYSTEMPROFILE, "App", "nur-system", "system"));
    ASSERT_TRUE(PrfWriteProfileString(HINI_SYSTEMPROFILE, "Sys", "k", "system"));
    ASSERT_TRUE(PrfWriteProfileString(HINI_PROFILE, "App", "beide", "user"));
    char buf[32];
    PrfQueryProfileString(HINI_PROFILE, "App", "beide", "", buf, sizeof buf);
    EXPECT_STREQ(buf, "user");
    PrfQueryProfileString(HINI_PROFILE, "App", "nur-system", "", buf, sizeof buf);
    EXPECT_STREQ(buf, "system");
    PrfQueryProfileString(HINI_USERPROFILE, "App", "nur-system", "keins", buf, sizeof buf);
    EXPECT_STREQ(buf, "keins");
    PrfQueryProfileString(HINI_SYSTEMPROFILE, "App", "beide", "", buf, sizeof buf);
    EXPECT_STREQ(buf, "system") << "a write through HINI_PROFILE goes to the user profile";
    EXPECT_EQ(Query(HINI_PROFILE, nullptr, nullptr), std::string("App\0Sys\0\0", 9));
    EXPECT_EQ(Query(HINI_PROFILE, "App", nullptr), std::string("beide\0nur-system\0\0", 18));
    // Deleting through HINI_PROFILE touches only the user profile.
    ASSERT_TRUE(PrfWriteProfileData(HINI_PROFILE, "App", nullptr, nullptr, 0));
    EXPECT_FALSE(PrfWriteProfileData(HINI_PROFILE, "Sys", nullptr, nullptr, 0));
    PrfQueryProfileString(HINI_PROFILE, "App", "beide", "", buf, sizeof buf);
    EXPECT_STREQ(buf, "system");
    EXPECT_TRUE(fs::exists(pm::profile::UserProfilePath()));
    EXPECT_TRUE(fs::exists(pm::profile::SystemProfilePath()));
}

TEST_F(Profile, ReadingAMissingProfileMakesNoFile) {
    EXPECT_EQ(PrfQueryProfileInt(HINI_PROFILE, "Wexa", "x", 3), 3);
    char buf[4];
    EXPECT_EQ(PrfQueryProfileString(HINI_USERPROFILE, nullptr, nullptr, nullptr, buf, sizeof buf), 0u);
    EXPECT_FALSE(PrfWriteProfileData(HINI_USERPROFILE, "Wexa", "x", nullptr, 0));
    EXPECT_FALSE(fs::exists(Dir())) << "neither the folder nor a file is made by reading or deleting";
}

TEST_F(Profile, FilesAreTheUsersOnly) {
    ::umask(022);
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "App", "k", "v"));
    EXPECT_EQ(ModeOf(Dir()), 0700u);
    EXPECT_EQ(ModeOf(pm::profile::UserProfilePath()), 0600u);
    // A file of its own stays open, with its log beside it.
    std::string own = Dir() + "/own.prf";
    HINI hini = PrfOpenProfile(0, own.c_str());
    ASSERT_NE(hini, NULLHANDLE);
    ASSERT_TRUE(PrfWriteProfileString(hini, "App", "k", "v"));
    for (const char* suffix : {"", "-wal", "-shm"}) {
        ASSERT_TRUE(fs::exists(own + suffix)) << suffix;
        EXPECT_EQ(ModeOf(own + suffix), 0600u) << suffix;
    }
    EXPECT_TRUE(PrfCloseProfile(hini));
    // The handle is gone with the close.
    EXPECT_FALSE(PrfCloseProfile(hini));
    EXPECT_FALSE(PrfWriteProfileString(hini, "App", "k", "w"));
    EXPECT_EQ(WinGetLastError(0), ULONG(PMERR_INVALID_INI_FILE_HANDLE));
}

TEST_F(Profile, OwnFilesOpenedByName) {
    struct Case {
        int line;
        PCSZ name;
        bool opens;
    } cases[] = {{__LINE__, nullptr, false}, {__LINE__, "", false}};
    for (const Case& c : cases) EXPECT_EQ(PrfOpenProfile(0, c.name), NULLHANDLE) << "line " << c.line;
    EXPECT_FALSE(PrfCloseProfile(NULLHANDLE));
    EXPECT_FALSE(PrfCloseProfile(HINI_USERPROFILE));

    std::string own = root_ + "/eigen/sub/own.prf";
    HINI a = PrfOpenProfile(0, own.c_str());
    ASSERT_NE(a, NULLHANDLE);
    ASSERT_TRUE(PrfWriteProfileString(a, "App", "k", "eigen"));
    // A second handle on the same file sees the entry; the user profile does not.
    HINI b = PrfOpenProfile(0, own.c_str());
    ASSERT_NE(b, NULLHANDLE);
    EXPECT_NE(a, b);
    char buf[16];
    PrfQueryProfileString(b, "App", "k", "", buf, sizeof buf);
    EXPECT_STREQ(buf, "eigen");
    PrfQueryProfileString(HINI_PROFILE, "App", "k", "keins", buf, sizeof buf);
    EXPECT_STREQ(buf, "keins");
    EXPECT_TRUE(PrfCloseProfile(a));
    EXPECT_TRUE(PrfCloseProfile(b));
}

// A file that is not a profile, opened by its name, is never moved or
// changed: the name may be a mistake, and the file another program's.
TEST_F(Profile, AFileThatIsNoProfileIsLeftAloneWhenOpenedByName) {
    fs::create_directories(root_ + "/docs");
    std::string text = root_ + "/docs/brief.txt";
    WriteBytes(text, "Sehr geehrte Damen und Herren,\n");
    std::string foreign = root_ + "/docs/other.db";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(foreign.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE t(x); INSERT INTO t VALUES(1);", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    std::string foreignBytes = ReadBytes(foreign);
    for (const std::string& name : {text, foreign, root_ + "/docs"}) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(PrfOpenProfile(0, name.c_str()), NULLHANDLE) << name;
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("left as it is"), std::string::npos) << err;
    }
    EXPECT_EQ(ReadBytes(text), "Sehr geehrte Damen und Herren,\n");
    EXPECT_EQ(ReadBytes(foreign), foreignBytes);
    EXPECT_FALSE(fs::exists(text + ".damaged-1"));
}

std::string RandomBytes(size_t n) {
    std::mt19937 gen(12);
    std::string s(n, '\0');
    for (char& c : s) c = char(gen());
    return s;
}

// The user profile file made unusable in the ways a disk, a crash or a
// user makes it; each time the call after it works on a fresh file, the old
// one is kept aside under a name that says so, and one line says where.
TEST_F(Profile, DamagedUserProfileIsPutAsideAndAFreshOneMade) {
    enum Kind { kRandom, kTruncated, kFolder, kForeign, kHeaderOnly };
    struct Case {
        int line;
        Kind kind;
        size_t size;  // random bytes, or where a good file is cut off
    } cases[] = {
        {__LINE__, kRandom, 5000},    {__LINE__, kRandom, 100},     {__LINE__, kRandom, 16},
        {__LINE__, kTruncated, 1000}, {__LINE__, kTruncated, 4096}, {__LINE__, kTruncated, 6000},
        {__LINE__, kFolder, 0},       {__LINE__, kForeign, 0},      {__LINE__, kHeaderOnly, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("line " + std::to_string(c.line));
        std::error_code ec;
        fs::remove_all(Dir(), ec);
        std::string path = pm::profile::UserProfilePath();
        // A good profile with enough entries to fill several pages.
        std::string big(3000, 'x');
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, "Viel", std::to_string(i).c_str(), big.data(), 3000));
        ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "Wexa", "Zorquel", "alt"));
        std::string good = ReadBytes(path);
        ASSERT_GT(good.size(), 8192u);
        std::string planted;
        switch (c.kind) {
            case kRandom: planted = RandomBytes(c.size); break;
            case kTruncated:
            case kHeaderOnly: planted = good.substr(0, c.size); break;
            case kForeign: {
                fs::remove(path);
                sqlite3* db = nullptr;
                ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
                ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE notes(t); INSERT INTO notes VALUES('fremd');", nullptr,
                                       nullptr, nullptr),
                          SQLITE_OK);
                sqlite3_close(db);
                planted = ReadBytes(path);
                break;
            }
            case kFolder: break;
        }
        fs::remove(path);
        if (c.kind == kFolder) {
            fs::create_directory(path);
            WriteBytes(path + "/inside", "bleibt");
        } else {
            WriteBytes(path, planted);
        }

        testing::internal::CaptureStderr();
        char buf[16];
        PrfQueryProfileString(HINI_PROFILE, "Wexa", "Zorquel", "neu", buf, sizeof buf);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_STREQ(buf, "neu") << "nothing is read from a damaged file";
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_NE(err.find(path + ".damaged-1"), std::string::npos) << err;
        if (c.kind == kFolder) {
            EXPECT_EQ(ReadBytes(path + ".damaged-1/inside"), "bleibt");
        } else {
            EXPECT_EQ(ReadBytes(path + ".damaged-1"), planted) << "the old file is kept as it was";
        }
        testing::internal::CaptureStderr();
        EXPECT_TRUE(PrfWriteProfileString(HINI_PROFILE, "Wexa", "Zorquel", "frisch"));
        PrfQueryProfileString(HINI_PROFILE, "Wexa", "Zorquel", "", buf, sizeof buf);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "the fresh file is good";
        EXPECT_STREQ(buf, "frisch");
        EXPECT_EQ(ModeOf(path), 0600u);
    }
}

// The page of one b-tree of the profile overwritten with garbage. A damaged
// index leaves the table of entries readable end to end: every entry is
// carried into the fresh file. A damaged table gives nothing: which of its
// entries are whole cannot be told.
TEST_F(Profile, EntriesOfADamagedProfileAreCarriedOverWhenTheirTableIsWhole) {
    struct Case {
        int line;
        const char* btree;  // the name in the schema whose root page is spoilt
        bool carried;
    } cases[] = {
        {__LINE__, "sqlite_autoindex_entries_1", true},
        {__LINE__, "entries", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("line " + std::to_string(c.line));
        std::error_code ec;
        fs::remove_all(Dir(), ec);
        std::string path = pm::profile::UserProfilePath();
        const std::string bytes("\x01\x00\x02", 3);
        ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "Wexa", "Zorquel", "alt"));
        ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, "Andere", "Daten", (PVOID)bytes.data(), 3));
        ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "Andere", "Text", "bleibt"));
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db,
                                     "SELECT rootpage, (SELECT page_size FROM pragma_page_size()) FROM sqlite_schema "
                                     "WHERE name = ?1",
                                     -1, &st, nullptr),
                  SQLITE_OK);
        sqlite3_bind_text(st, 1, c.btree, -1, SQLITE_STATIC);
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
        int page = sqlite3_column_int(st, 0), pageSize = sqlite3_column_int(st, 1);
        sqlite3_finalize(st);
        sqlite3_close(db);
        ASSERT_GT(page, 1);
        std::string file = ReadBytes(path);
        ASSERT_GE(file.size(), size_t(page) * size_t(pageSize));
        file.replace(size_t(page - 1) * size_t(pageSize), size_t(pageSize), RandomBytes(size_t(pageSize)));
        WriteBytes(path, file);

        testing::internal::CaptureStderr();
        char buf[16];
        PrfQueryProfileString(HINI_PROFILE, "Andere", "Text", "weg", buf, sizeof buf);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_NE(err.find("kept as " + path + ".damaged-1"), std::string::npos) << err;
        EXPECT_EQ(ReadBytes(path + ".damaged-1"), file);
        if (c.carried) {
            EXPECT_NE(err.find("its 3 entries carried over"), std::string::npos) << err;
            EXPECT_STREQ(buf, "bleibt");
            EXPECT_EQ(Query(HINI_PROFILE, "Andere", "Daten"), bytes);
            EXPECT_EQ(Query(HINI_PROFILE, nullptr, nullptr), std::string("Wexa\0Andere\0\0", 13));
        } else {
            EXPECT_NE(err.find("starting a fresh one"), std::string::npos) << err;
            EXPECT_STREQ(buf, "weg");
        }
    }
}

TEST_F(Profile, EachDamagedFileKeepsANameOfItsOwn) {
    std::string path = pm::profile::UserProfilePath();
    fs::create_directories(Dir());
    for (int n = 1; n <= 3; ++n) {
        WriteBytes(path, "kaputt " + std::to_string(n));
        testing::internal::CaptureStderr();
        EXPECT_TRUE(PrfWriteProfileString(HINI_PROFILE, "A", "k", "v"));
        testing::internal::GetCapturedStderr();
    }
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(ReadBytes(path + ".damaged-" + std::to_string(n)), "kaputt " + std::to_string(n));
}

// Two programs ending at the same moment, each writing its record as the
// editor does at its end (a profile opened for the one write), a hundred
// times, now and then with no file yet so that both make it at once. The
// profile stays readable and holds one of the two records whole.
TEST_F(Profile, TwoProgramsWritingAtTheSameMoment) {
    std::string records[2] = {std::string(108, 'A'), std::string(108, 'B')};
    for (int i = 0; i < 108; i += 7) records[1][size_t(i)] = char(i);
    for (int round = 0; round < 100; ++round) {
        if (round % 10 == 0) {
            std::error_code ec;
            fs::remove_all(Dir(), ec);
        }
        int go[2];
        ASSERT_EQ(pipe(go), 0);
        pid_t pids[2];
        for (int w = 0; w < 2; ++w) {
            pids[w] = fork();
            ASSERT_GE(pids[w], 0);
            if (pids[w] == 0) {
                close(go[1]);
                char c;
                // Both wait until the pipe is closed, then write together.
                while (read(go[0], &c, 1) > 0) {}
                BOOL f = PrfWriteProfileData(HINI_PROFILE, "Wexa", "Zorquel", records[w].data(), 108);
                _exit(f ? 0 : 1);
            }
        }
        close(go[0]);
        close(go[1]);
        for (pid_t pid : pids) {
            int status = -1;
            waitpid(pid, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round;
        }
        testing::internal::CaptureStderr();
        std::string got = Query(HINI_PROFILE, "Wexa", "Zorquel");
        std::string err = testing::internal::GetCapturedStderr();
        ASSERT_EQ(err, "") << "round " << round;
        ASSERT_TRUE(got == records[0] || got == records[1]) << "round " << round << ": " << got.size() << " bytes";
    }
    EXPECT_FALSE(fs::exists(pm::profile::UserProfilePath() + ".damaged-1"));
}

}  // namespace
