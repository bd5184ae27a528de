// The Prf calls on the profile store: entries, name lists, texts and
// numbers, buffers that fit and one byte short, the user and system
// profiles behind HINI_PROFILE, files of a program's own, the files'
// permissions, damaged and foreign files put aside, and programs writing
// at the same moment.
#include <fcntl.h>
#include <pwd.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "pm/pm.h"
#include "profile.h"

namespace {

using pm::profile::CloseKept;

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
    // Starts a case without a profile folder; returns the user profile's
    // path.
    std::string NoProfileYet() const {
        std::error_code ec;
        fs::remove_all(Dir(), ec);
        return pm::profile::UserProfilePath();
    }
    std::string root_;
};

// The two kinds of file times the profile meets: times that move on with
// each change, and times that stand still after one (a coarse clock, as
// the fault "profile-coarse-times" makes them), where only a file's bytes
// tell that another program changed it.
const char* const kClocks[] = {"", "profile-coarse-times"};

class Clock {
public:
    explicit Clock(const char* fault) {
        if (*fault) setenv("PM_FAULT", fault, 1);
    }
    ~Clock() { unsetenv("PM_FAULT"); }
    Clock(const Clock&) = delete;
    Clock& operator=(const Clock&) = delete;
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

// A profile that is a link (a set of dotfiles links it before the file
// exists) is made where the link points and used through it; the link
// stays a link. A link into a folder that is missing is a profile that
// cannot be made, and it is left as it is.
TEST_F(Profile, AProfileLinkedToAFileNotYetMadeIsMadeWhereTheLinkPoints) {
    fs::create_directories(Dir());
    fs::create_directories(root_ + "/dotfiles");
    std::string target = root_ + "/dotfiles/user-profile.sqlite";
    std::string path = pm::profile::UserProfilePath();
    fs::create_symlink(target, path);
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "Wexa", "k", "eins"));
    CloseKept();
    EXPECT_TRUE(fs::is_symlink(path));
    EXPECT_TRUE(fs::is_regular_file(target));
    char buf[8] = "";
    PrfQueryProfileString(HINI_USERPROFILE, "Wexa", "k", "", buf, sizeof buf);
    EXPECT_STREQ(buf, "eins");
    CloseKept();
    fs::remove(path);
    fs::create_symlink(root_ + "/fehlt/user-profile.sqlite", path);
    EXPECT_FALSE(PrfWriteProfileString(HINI_USERPROFILE, "Wexa", "k", "zwei"));
    EXPECT_TRUE(fs::is_symlink(path));
    EXPECT_FALSE(fs::exists(root_ + "/fehlt"));
}

// A file where the profile's folder belongs: a write fails, says so on
// standard error (the settings of the run are not kept), and leaves the
// file as it was.
TEST_F(Profile, AFileInThePlaceOfTheProfilesFolderIsToldAndLeftAlone) {
    WriteBytes(Dir(), "kein Ordner\n");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(PrfWriteProfileString(HINI_USERPROFILE, "Wexa", "k", "v"));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(Dir()), std::string::npos) << err;
    EXPECT_NE(err.find("cannot be made"), std::string::npos) << err;
    EXPECT_EQ(ReadBytes(Dir()), "kein Ordner\n");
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

// Runs `work` in a child process, as another program would; true when it
// says it did its part.
bool InAnotherProgram(const std::function<bool()>& work) {
    pid_t pid = fork();
    if (pid == 0) _exit(work() ? 0 : 1);
    int status = -1;
    waitpid(pid, &status, 0);
    return pid > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// SQL on the file through a connection of its own, as another program
// writes a profile (in write-ahead-log mode when `log`, as older programs
// keep it).
bool Sql(const std::string& path, const char* sql, bool log = false) {
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(path.c_str(), &db) == SQLITE_OK && sqlite3_busy_timeout(db, 10000) == SQLITE_OK &&
              (!log || sqlite3_exec(db, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr) == SQLITE_OK) &&
              sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    return sqlite3_close(db) == SQLITE_OK && ok;
}

// Byte 18 of the database header: 1 with a rollback journal, 2 in
// write-ahead-log mode.
int JournalOf(const std::string& path) {
    std::string header = ReadBytes(path);
    return header.size() > 18 ? header[18] : -1;
}

std::vector<std::string> FilesIn(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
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
    for (const char* clock : kClocks)
        for (const Case& c : cases) {
            Clock times(clock);
            SCOPED_TRACE("line " + std::to_string(c.line) + " " + clock);
            std::string path = NoProfileYet();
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
    for (const char* clock : kClocks)
        for (const Case& c : cases) {
            Clock times(clock);
            SCOPED_TRACE("line " + std::to_string(c.line) + " " + clock);
            std::string path = NoProfileYet();
            const std::string bytes("\x01\x00\x02", 3);
            ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "Wexa", "Zorquel", "alt"));
            ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, "Andere", "Daten", (PVOID)bytes.data(), 3));
            ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "Andere", "Text", "bleibt"));
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
            sqlite3_stmt* st = nullptr;
            ASSERT_EQ(
                sqlite3_prepare_v2(db,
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

// A program killed in the middle of a write leaves the file's journal
// beside it, which the next opening plays back into the file. When the
// file itself is gone since, the journal is kept aside: a fresh file must
// not receive pages of the old one.
TEST_F(Profile, AJournalWithoutItsFileIsKeptAside) {
    std::string path = pm::profile::UserProfilePath();
    ASSERT_TRUE(PrfWriteProfileString(HINI_PROFILE, "Wexa", "Zorquel", "alt"));
    CloseKept();
    // A write larger than the page cache spills pages into the file before
    // the program is killed, so that the journal holds what they were.
    ASSERT_FALSE(InAnotherProgram([&] {
        sqlite3* db = nullptr;
        if (sqlite3_open(path.c_str(), &db) != SQLITE_OK ||
            sqlite3_exec(db,
                         "PRAGMA cache_size = 2; BEGIN; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                         "WHERE i < 200) INSERT INTO entries SELECT CAST('Viel' AS BLOB), CAST(i AS BLOB), "
                         "randomblob(3000) FROM n;",
                         nullptr, nullptr, nullptr) != SQLITE_OK)
            return true;
        raise(SIGKILL);
        return true;
    }));
    ASSERT_TRUE(fs::exists(path + "-journal"));
    std::string journal = ReadBytes(path + "-journal");
    fs::remove(path);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(PrfWriteProfileString(HINI_PROFILE, "Wexa", "Neu", "frisch"));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("kept as " + path + ".damaged-1-journal"), std::string::npos) << err;
    EXPECT_TRUE(ReadBytes(path + ".damaged-1-journal") == journal) << "the journal is kept as it was";
    EXPECT_EQ(Query(HINI_PROFILE, nullptr, nullptr), std::string("Wexa\0\0", 6));
    EXPECT_EQ(Query(HINI_PROFILE, "Wexa", nullptr), std::string("Neu\0\0", 5));
    EXPECT_EQ(FilesIn(Dir()),
              (std::vector<std::string>{"user-profile.sqlite", "user-profile.sqlite.damaged-1-journal"}));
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

// A profile this program reads and writes stays open between its calls;
// another program changes, damages, removes or replaces the file between
// two of them. The next call sees the change: it reads what the other
// program wrote, finds and puts aside what is damaged as a first call
// does, and works on a file that is gone or new as on one it never saw.
TEST_F(Profile, ChangesByAnotherProgramBetweenTwoCallsAreSeen) {
    enum Kind {
        kWrites,
        kWritesInLogMode,
        kWritesThroughPrf,
        kRemoves,
        kReplaces,
        kDamagesInPlace,
        kCutsOff,
        kForeign
    };
    struct Case {
        int line;
        Kind kind;
        const char* read;  // what the next call reads of Wexa/Zorquel
        bool damaged;  // whether it puts the file aside
    } cases[] = {
        {__LINE__, kWrites, "andere", false},
        {__LINE__, kWritesInLogMode, "andere", false},
        {__LINE__, kWritesThroughPrf, "andere", false},
        {__LINE__, kRemoves, "neu", false},
        {__LINE__, kReplaces, "ersetzt", false},
        {__LINE__, kDamagesInPlace, "neu", true},  // the table's page spoilt, the file as long as before
        {__LINE__, kCutsOff, "neu", true},
        {__LINE__, kForeign, "neu", true},
    };
    for (const char* clock : kClocks)
        for (const Case& c : cases) {
            Clock times(clock);
            SCOPED_TRACE("line " + std::to_string(c.line) + " " + clock);
            std::string path = NoProfileYet();
            ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "Wexa", "Zorquel", "alt"));
            ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "Andere", "Text", "bleibt"));
            char buf[16];
            PrfQueryProfileString(HINI_PROFILE, "Wexa", "Zorquel", "", buf, sizeof buf);
            ASSERT_STREQ(buf, "alt");
            std::string before = ReadBytes(path), planted;
            bool done = InAnotherProgram([&] {
                switch (c.kind) {
                    case kWrites:
                        return Sql(path, "UPDATE entries SET data = 'andere' WHERE key = CAST('Zorquel' AS BLOB)");
                    case kWritesInLogMode:
                        return Sql(path, "UPDATE entries SET data = 'andere' WHERE key = CAST('Zorquel' AS BLOB)",
                                   true);
                    case kWritesThroughPrf:
                        // The child leaves by exit(), so that what the parent
                        // kept open is let go of as a program ends.
                        if (PrfWriteProfileString(HINI_PROFILE, "Wexa", "Zorquel", "andere")) exit(0);
                        return false;
                    case kRemoves: return unlink(path.c_str()) == 0;
                    case kReplaces:
                        return Sql(path + ".neu",
                                   "CREATE TABLE entries(app BLOB NOT NULL, key BLOB NOT NULL, data BLOB NOT NULL, "
                                   "PRIMARY KEY(app, key)); PRAGMA application_id = 1347244114; "
                                   "INSERT INTO entries VALUES(CAST('Wexa' AS BLOB), CAST('Zorquel' AS BLOB), "
                                   "CAST('ersetzt' AS BLOB));") &&
                               rename((path + ".neu").c_str(), path.c_str()) == 0;
                    case kDamagesInPlace: {
                        // Page 2 holds the table of entries.
                        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
                        f.seekp(4096);
                        f.write(RandomBytes(4096).data(), 4096);
                        return bool(f);
                    }
                    case kCutsOff: return truncate(path.c_str(), 100) == 0;
                    case kForeign:
                        return Sql(path + ".neu", "CREATE TABLE notes(t); INSERT INTO notes VALUES('fremd');") &&
                               rename((path + ".neu").c_str(), path.c_str()) == 0;
                }
                return false;
            });
            ASSERT_TRUE(done);
            planted = ReadBytes(path);
            if (c.kind == kDamagesInPlace) {
                ASSERT_EQ(planted.size(), before.size());
            }
#ifdef PM_TEST_SEAMS
            int checks = pm::profile::ChecksMade();
#endif
            testing::internal::CaptureStderr();
            WinGetLastError(0);
            PrfQueryProfileString(HINI_PROFILE, "Wexa", "Zorquel", "neu", buf, sizeof buf);
            ERRORID error = WinGetLastError(0);
            std::string err = testing::internal::GetCapturedStderr();
            EXPECT_STREQ(buf, c.read);
            EXPECT_EQ(error, strcmp(c.read, "neu") == 0 ? ERRORID(PMERR_NOT_IN_IDX) : ERRORID(0))
                << "the entry is found, or is not there; the profile opens";
            if (c.damaged) {
                EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
                EXPECT_NE(err.find("kept as " + path + ".damaged-1"), std::string::npos) << err;
                EXPECT_EQ(ReadBytes(path + ".damaged-1"), planted) << "the damaged file is kept as it was";
            } else {
                EXPECT_EQ(err, "");
            }
#ifdef PM_TEST_SEAMS
            EXPECT_EQ(pm::profile::ChecksMade(), checks + (c.kind == kRemoves ? 0 : 1))
                << "a file changed by another program is checked anew";
#endif
            if (c.kind == kRemoves) {
                EXPECT_FALSE(fs::exists(path)) << "a read makes no file";
            }
            testing::internal::CaptureStderr();
            EXPECT_TRUE(PrfWriteProfileString(HINI_PROFILE, "Wexa", "Zorquel", "frisch"));
            PrfQueryProfileString(HINI_PROFILE, "Wexa", "Zorquel", "", buf, sizeof buf);
            EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
            EXPECT_STREQ(buf, "frisch");
            // What the other program reads is this program's write.
            EXPECT_TRUE(InAnotherProgram([&] {
                sqlite3* db = nullptr;
                sqlite3_stmt* st = nullptr;
                bool seen = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
                            sqlite3_prepare_v2(db, "SELECT data FROM entries WHERE key = CAST('Zorquel' AS BLOB)", -1,
                                               &st, nullptr) == SQLITE_OK &&
                            sqlite3_step(st) == SQLITE_ROW &&
                            std::string(static_cast<const char*>(sqlite3_column_blob(st, 0)),
                                        size_t(sqlite3_column_bytes(st, 0))) == std::string("frisch", 7);
                sqlite3_finalize(st);
                sqlite3_close(db);
                return seen;
            }));
            EXPECT_EQ(JournalOf(path), 1) << "a file kept open between calls has a rollback journal";
        }
}

#ifdef PM_TEST_SEAMS
// Damage that the look before a call cannot see (fault
// profile-unseen-change: a disk spoiling the file under an open
// connection): the call that meets it puts the file aside and works on a
// fresh one, as a first call does.
TEST_F(Profile, DamageMetByAKeptProfileIsHandledAsAtItsOpening) {
    struct Case {
        int line;
        bool write;
    } cases[] = {{__LINE__, false}, {__LINE__, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE("line " + std::to_string(c.line));
        std::string path = NoProfileYet();
        ASSERT_TRUE(PrfWriteProfileString(HINI_PROFILE, "Wexa", "Zorquel", "alt"));
        char buf[16];
        PrfQueryProfileString(HINI_PROFILE, "Wexa", "Zorquel", "", buf, sizeof buf);
        ASSERT_STREQ(buf, "alt");
        std::string planted = RandomBytes(ReadBytes(path).size());
        {
            std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
            f.write(planted.data(), std::streamsize(planted.size()));
        }
        Clock unseen("profile-unseen-change");
        testing::internal::CaptureStderr();
        if (c.write) {
            EXPECT_TRUE(PrfWriteProfileString(HINI_PROFILE, "Wexa", "Zorquel", "frisch"));
        } else {
            PrfQueryProfileString(HINI_PROFILE, "Wexa", "Zorquel", "neu", buf, sizeof buf);
            EXPECT_STREQ(buf, "neu");
        }
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_NE(err.find("kept as " + path + ".damaged-1"), std::string::npos) << err;
        EXPECT_TRUE(ReadBytes(path + ".damaged-1") == planted) << "the damaged file is kept as it was";
        PrfQueryProfileString(HINI_PROFILE, "Wexa", "Zorquel", "neu", buf, sizeof buf);
        EXPECT_STREQ(buf, c.write ? "frisch" : "neu");
    }
}

// This program's own writes, deletions and reads in a row: the profile is
// checked when it is made and not again, and each call reads what the one
// before it wrote, in both profiles.
TEST_F(Profile, OwnCallsInARowCheckTheProfileOnce) {
    for (const char* clock : kClocks) {
        Clock times(clock);
        SCOPED_TRACE(clock);
        NoProfileYet();
        ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "Wexa", "k0", "v0"));
        ASSERT_TRUE(PrfWriteProfileString(HINI_SYSTEMPROFILE, "Sys", "k", "s"));
        int checks = pm::profile::ChecksMade();
        char buf[16];
        for (int i = 1; i <= 20; ++i) {
            std::string key = "k" + std::to_string(i), value = "v" + std::to_string(i);
            ASSERT_TRUE(PrfWriteProfileString(HINI_PROFILE, "Wexa", key.c_str(), value.c_str()));
            PrfQueryProfileString(HINI_PROFILE, "Wexa", key.c_str(), "", buf, sizeof buf);
            EXPECT_EQ(buf, value);
            ASSERT_TRUE(PrfWriteProfileString(HINI_PROFILE, "Wexa", ("k" + std::to_string(i - 1)).c_str(), nullptr));
            EXPECT_EQ(PrfQueryProfileInt(HINI_PROFILE, "Wexa", ("k" + std::to_string(i - 1)).c_str(), -1), -1);
            PrfQueryProfileString(HINI_PROFILE, "Sys", "k", "", buf, sizeof buf);
            EXPECT_STREQ(buf, "s");
        }
        EXPECT_EQ(Query(HINI_PROFILE, "Wexa", nullptr), std::string("k20\0\0", 5));
        EXPECT_EQ(pm::profile::ChecksMade(), checks) << "no call after the first checked a profile again";
    }
}
#endif

// PM_ROOT changed between two calls: each call works on the profile of the
// folder PM_ROOT names then, and the profiles of the folders left behind
// are not kept open.
TEST_F(Profile, CallsFollowPmRoot) {
    std::string roots[2] = {root_ + "/eins", root_ + "/zwei"};
    char buf[16];
    auto use = [&](int n) { setenv("PM_ROOT", roots[n].c_str(), 1); };
    use(0);
    ASSERT_TRUE(PrfWriteProfileString(HINI_PROFILE, "Wexa", "Zorquel", "eins"));
    use(1);
    PrfQueryProfileString(HINI_PROFILE, "Wexa", "Zorquel", "keins", buf, sizeof buf);
    EXPECT_STREQ(buf, "keins");
    EXPECT_FALSE(fs::exists(roots[1])) << "a read makes no folder";
    ASSERT_TRUE(PrfWriteProfileString(HINI_PROFILE, "Wexa", "Zorquel", "zwei"));
    size_t fds = FilesIn("/proc/self/fd").size();
    for (int i = 0; i < 40; ++i) {
        use(i % 2);
        PrfQueryProfileString(HINI_PROFILE, "Wexa", "Zorquel", "", buf, sizeof buf);
        EXPECT_STREQ(buf, i % 2 ? "zwei" : "eins") << i;
    }
    EXPECT_LE(FilesIn("/proc/self/fd").size(), fds + 1) << "the profiles of one folder are kept open at a time";
    // The folder the kept profile lies in removed and made again between
    // two calls: nothing of the old file is read.
    use(1);
    fs::remove_all(roots[1]);
    fs::create_directories(roots[1]);
    PrfQueryProfileString(HINI_PROFILE, "Wexa", "Zorquel", "keins", buf, sizeof buf);
    EXPECT_STREQ(buf, "keins");
    EXPECT_EQ(FilesIn(roots[1]), std::vector<std::string>{});
}

// Without PM_ROOT the profile lies in the XDG configuration folder, named
// by an absolute path only, else below the home folder; with HOME unset or
// empty that is the user's home folder of the password database, never a
// folder below wherever the program was started.
TEST_F(Profile, WithoutPmRootTheProfileIsInTheUsersConfigurationFolder) {
    unsetenv("PM_ROOT");
    const passwd* pw = getpwuid(getuid());
    ASSERT_NE(pw, nullptr);
    std::string home = pw->pw_dir;
    struct Case {
        const char* xdg;  // XDG_CONFIG_HOME, or nullptr for unset
        const char* home;  // HOME, or nullptr for unset
        std::string want;
    } cases[] = {
        {"/srv/cfg", "/srv/home", "/srv/cfg/pmlayer/user-profile.sqlite"},
        {"relativ/cfg", "/srv/home", "/srv/home/.config/pmlayer/user-profile.sqlite"},
        {nullptr, "/srv/home", "/srv/home/.config/pmlayer/user-profile.sqlite"},
        {nullptr, nullptr, home + "/.config/pmlayer/user-profile.sqlite"},
        {nullptr, "", home + "/.config/pmlayer/user-profile.sqlite"},
        {"", nullptr, home + "/.config/pmlayer/user-profile.sqlite"},
    };
    const char* savedHome = getenv("HOME");
    std::string keptHome = savedHome ? savedHome : "";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.xdg ? c.xdg : "(unset)") + " " + (c.home ? c.home : "(unset)"));
        c.xdg ? setenv("XDG_CONFIG_HOME", c.xdg, 1) : unsetenv("XDG_CONFIG_HOME");
        c.home ? setenv("HOME", c.home, 1) : unsetenv("HOME");
        EXPECT_EQ(pm::profile::UserProfilePath(), c.want);
    }
    unsetenv("XDG_CONFIG_HOME");
    savedHome ? setenv("HOME", keptHome.c_str(), 1) : unsetenv("HOME");
}

// Between calls the profile file alone holds every entry and nothing lies
// beside it; a program killed right after a write has its write in the
// file; a file an older program left in write-ahead-log mode with entries
// still in its log is read whole and then kept with a rollback journal; an
// older program holding it open in that mode meanwhile shares the entries.
TEST_F(Profile, TheFileAloneHoldsTheEntriesBetweenCalls) {
    std::string path = pm::profile::UserProfilePath();
    char buf[16];
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(PrfWriteProfileString(HINI_PROFILE, "Wexa", std::to_string(i).c_str(), "eintrag"));
    PrfQueryProfileString(HINI_PROFILE, "Wexa", "4", "", buf, sizeof buf);
    EXPECT_EQ(FilesIn(Dir()), std::vector<std::string>{"user-profile.sqlite"});
    std::string copy = root_ + "/copy.sqlite";
    fs::copy_file(path, copy);
    EXPECT_TRUE(
        Sql(copy, "SELECT CASE (SELECT count(*) FROM entries) WHEN 5 THEN 1 ELSE abs(-9223372036854775808) END"))
        << "a copy of the file alone holds every entry";

    // Killed right after its write.
    EXPECT_FALSE(InAnotherProgram([&] {
        PrfWriteProfileString(HINI_PROFILE, "Wexa", "Zorquel", "vor dem Ende");
        raise(SIGKILL);
        return true;
    }));
    PrfQueryProfileString(HINI_PROFILE, "Wexa", "Zorquel", "", buf, sizeof buf);
    EXPECT_STREQ(buf, "vor dem Ende");

    // An older program's file: in write-ahead-log mode, its last write
    // still in the log when that program was killed.
    CloseKept();
    ASSERT_FALSE(InAnotherProgram([&] {
        sqlite3* db = nullptr;
        if (sqlite3_open(path.c_str(), &db) != SQLITE_OK ||
            sqlite3_exec(
                db, "PRAGMA journal_mode = WAL; UPDATE entries SET data = 'im Log' WHERE key = CAST('Zorquel' AS BLOB)",
                nullptr, nullptr, nullptr) != SQLITE_OK)
            return true;
        raise(SIGKILL);
        return true;
    }));
    ASSERT_TRUE(fs::exists(path + "-wal"));
    ASSERT_EQ(JournalOf(path), 2);
    PrfQueryProfileString(HINI_PROFILE, "Wexa", "Zorquel", "", buf, sizeof buf);
    EXPECT_STREQ(buf, "im Log");
    EXPECT_EQ(FilesIn(Dir()), std::vector<std::string>{"user-profile.sqlite"});
    EXPECT_EQ(JournalOf(path), 1);

    // An older program holding the file open in write-ahead-log mode while
    // this one writes and reads; once it ends, nothing is left beside the
    // file and this program's write is in it.
    int go[2], ready[2];
    ASSERT_EQ(pipe(go), 0);
    ASSERT_EQ(pipe(ready), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        sqlite3* db = nullptr;
        char c = 0;
        bool ok =
            sqlite3_open(path.c_str(), &db) == SQLITE_OK && sqlite3_busy_timeout(db, 10000) == SQLITE_OK &&
            sqlite3_exec(
                db, "PRAGMA journal_mode = WAL; UPDATE entries SET data = 'offen' WHERE key = CAST('Zorquel' AS BLOB)",
                nullptr, nullptr, nullptr) == SQLITE_OK;
        ok = write(ready[1], "r", 1) == 1 && read(go[0], &c, 1) == 1 && ok;
        sqlite3_stmt* st = nullptr;
        ok = ok &&
             sqlite3_prepare_v2(db, "SELECT data FROM entries WHERE key = CAST('Zorquel' AS BLOB)", -1, &st, nullptr) ==
                 0 &&
             sqlite3_step(st) == SQLITE_ROW &&
             std::string(static_cast<const char*>(sqlite3_column_blob(st, 0)), size_t(sqlite3_column_bytes(st, 0))) ==
                 std::string("neuer", 6);
        sqlite3_finalize(st);
        _exit(sqlite3_close(db) == SQLITE_OK && ok ? 0 : 1);
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    PrfQueryProfileString(HINI_PROFILE, "Wexa", "Zorquel", "", buf, sizeof buf);
    EXPECT_STREQ(buf, "offen");
    EXPECT_TRUE(PrfWriteProfileString(HINI_PROFILE, "Wexa", "Zorquel", "neuer"));
    PrfQueryProfileString(HINI_PROFILE, "Wexa", "Zorquel", "", buf, sizeof buf);
    EXPECT_STREQ(buf, "neuer");
    ASSERT_EQ(write(go[1], "g", 1), 1);
    int status = -1;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the older program reads this program's write";
    for (int fd : {go[0], go[1], ready[0], ready[1]}) close(fd);
    EXPECT_EQ(FilesIn(Dir()), std::vector<std::string>{"user-profile.sqlite"});
    PrfQueryProfileString(HINI_PROFILE, "Wexa", "Zorquel", "", buf, sizeof buf);
    EXPECT_STREQ(buf, "neuer");
    EXPECT_EQ(JournalOf(path), 1);
}

}  // namespace
