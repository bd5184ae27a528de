// A profile file: an SQLite database with one table of entries, which
// several programs read and write at once. The user and system profiles use
// a rollback journal: between two transactions the file alone holds every
// entry and nothing lies beside it, so that a connection may stay open for a
// program's life. A file a program opens itself is kept in write-ahead-log
// mode while it is open. Opening checks the file and puts a damaged or
// foreign one aside.
#include <errno.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <stdio.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "places.h"
#include "profile.h"

namespace pm::profile {
namespace {

// "PMPR" in the database header marks a file as ours.
constexpr int kApplicationId = 0x504D5052;
// Another program writing the file holds it at most for one short
// transaction; waiting this long covers a slow disk as well.
constexpr int kBusyTimeoutMs = 10000;

const char kSchema[] =
    "BEGIN IMMEDIATE;"
    "CREATE TABLE entries(app BLOB NOT NULL, key BLOB NOT NULL, data BLOB NOT NULL, PRIMARY KEY(app, key));"
    "PRAGMA application_id = 1347244114;"
    "COMMIT;";
static_assert(kApplicationId == 1347244114, "the schema text names the same id");

std::string Folder(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool Exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// Holds an exclusive lock on the folder of a profile while a program
// checks, puts aside or creates the file, so that two programs starting
// together never both put a file aside (the second one would move the
// first one's fresh file). Entry reads and writes do not take it.
class FolderLock {
public:
    explicit FolderLock(const std::string& folder) : fd_(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (fd_ >= 0) flock(fd_, LOCK_EX);
    }
    ~FolderLock() {
        if (fd_ >= 0) close(fd_);  // closing releases the lock
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int fd_;
};

// The files SQLite keeps beside a database while it changes it: the
// write-ahead log and the rollback journal. Either one is played into
// whatever file has the database's name when it is next opened.
const char* const kLogs[] = {"-wal", "-journal"};

// Renames the file (and its log or journal) to the first free
// "<path>.damaged-N" and removes the log's index, which a fresh file must
// not pick up. Returns the new name, or "" when the rename failed.
std::string MoveAside(const std::string& path) {
    for (int n = 1; n < 1000; ++n) {
        std::string aside = path + ".damaged-" + std::to_string(n);
        if (Exists(aside) || Exists(aside + "-wal") || Exists(aside + "-journal")) continue;
        if (Exists(path) && rename(path.c_str(), aside.c_str()) != 0) return "";
        for (const char* log : kLogs)
            if (Exists(path + log)) rename((path + log).c_str(), (aside + log).c_str());
        unlink((path + "-shm").c_str());
        return aside;
    }
    return "";
}

// Whether the file starts as a database of ours does: the format's magic
// text and our application id (big-endian at byte 68 of the header). A
// profile whose pages are damaged still has this header.
bool HeaderIsOurs(const std::string& path) {
    unsigned char header[100];
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    ssize_t n = pread(fd, header, sizeof header, 0);
    close(fd);
    if (n != ssize_t(sizeof header) || memcmp(header, "SQLite format 3", 16) != 0) return false;
    unsigned id = unsigned(header[68]) << 24 | unsigned(header[69]) << 16 | unsigned(header[70]) << 8 | header[71];
    return id == unsigned(kApplicationId);
}

enum class Check { kGood, kDamaged, kFailed };

int QueryInt(sqlite3* db, const char* sql, int* value) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) {
            *value = sqlite3_column_int(st, 0);
            rc = SQLITE_OK;
        }
    }
    sqlite3_finalize(st);
    return rc;
}

// SQLite's integrity report runs over several lines; the one line on
// standard error takes its start with the lines joined.
std::string OneLine(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    if (text.size() > 200) text = text.substr(0, 200) + " ...";
    return text;
}

bool IsDamage(int rc) {
    int primary = rc & 0xFF;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// Puts the file in the journal mode asked for. A file in write-ahead-log
// mode that another connection holds open cannot leave it: it stays in it,
// which serves the entries as well.
int SetJournal(sqlite3* db, Journal journal) {
    if (journal == Journal::kWriteAhead)
        return sqlite3_exec(db, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
    int rc = sqlite3_exec(db, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr);
    return (rc & 0xFF) == SQLITE_BUSY ? SQLITE_OK : rc;
}

// Looks at an opened file: a whole database of ours is good (and is put in
// the journal mode asked for); an empty one gets the table; anything else
// is damaged or foreign. *why says what was found.
Check Examine(sqlite3* db, Journal journal, std::string* why) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &st, nullptr);
    std::string verdict;
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(st, 0);
            verdict = text ? reinterpret_cast<const char*>(text) : "";
            rc = SQLITE_OK;
        }
    }
    sqlite3_finalize(st);
    if (IsDamage(rc)) {
        *why = sqlite3_errstr(rc);
        return Check::kDamaged;
    }
    if (rc != SQLITE_OK) {
        *why = sqlite3_errmsg(db);
        return Check::kFailed;
    }
    if (verdict != "ok") {
        *why = "integrity check: " + OneLine(verdict);
        return Check::kDamaged;
    }
    int appId = 0, objects = 0;
    if ((rc = QueryInt(db, "PRAGMA application_id", &appId)) != SQLITE_OK ||
        (rc = QueryInt(db, "SELECT count(*) FROM sqlite_schema", &objects)) != SQLITE_OK) {
        *why = sqlite3_errmsg(db);
        return IsDamage(rc) ? Check::kDamaged : Check::kFailed;
    }
    if (appId == 0 && objects == 0) {
        rc = SetJournal(db, journal);
        if (rc == SQLITE_OK) rc = sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            *why = sqlite3_errmsg(db);
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            return Check::kFailed;
        }
        return Check::kGood;
    }
    if (appId != kApplicationId) {
        *why = "not a profile";
        return Check::kDamaged;
    }
    rc = sqlite3_prepare_v2(db, "SELECT app, key, data FROM entries LIMIT 0", -1, &st, nullptr);
    sqlite3_finalize(st);
    if (rc != SQLITE_OK) {
        *why = "no table of entries";
        return Check::kDamaged;
    }
    rc = SetJournal(db, journal);
    if (rc != SQLITE_OK) {
        *why = sqlite3_errmsg(db);
        return IsDamage(rc) ? Check::kDamaged : Check::kFailed;
    }
    return Check::kGood;
}

void Bind(sqlite3_stmt* st, int i, const std::string& s) {
    sqlite3_bind_blob(st, i, s.data(), int(s.size()), SQLITE_TRANSIENT);
}

struct Row {
    std::string app, key, data;
};

std::string Column(sqlite3_stmt* st, int i) {
    const void* p = sqlite3_column_blob(st, i);
    return std::string(static_cast<const char*>(p ? p : ""), size_t(sqlite3_column_bytes(st, i)));
}

// Every entry of a damaged profile, when its table of entries still reads
// from start to end without an error (the damage lies elsewhere, in an
// index or a free page). A table that fails part way gives nothing: which
// of its rows are whole cannot be told, and the file is kept aside anyway.
bool ReadEveryRow(const std::string& path, std::vector<Row>* rows) {
    rows->clear();
    sqlite3* db = nullptr;
    sqlite3_stmt* st = nullptr;
    bool whole = false;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT app, key, data FROM entries ORDER BY rowid", -1, &st, nullptr) == SQLITE_OK) {
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) rows->push_back({Column(st, 0), Column(st, 1), Column(st, 2)});
        whole = rc == SQLITE_DONE;
    }
    sqlite3_finalize(st);
    sqlite3_close_v2(db);
    if (!whole) rows->clear();
    return whole;
}

// Writes the rows into a fresh profile in one transaction.
bool CarryOver(sqlite3* db, const std::vector<Row>& rows) {
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
    sqlite3_stmt* st = nullptr;
    bool ok = sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO entries(app, key, data) VALUES(?1, ?2, ?3)", -1, &st,
                                 nullptr) == SQLITE_OK;
    for (size_t i = 0; ok && i < rows.size(); ++i) {
        Bind(st, 1, rows[i].app);
        Bind(st, 2, rows[i].key);
        Bind(st, 3, rows[i].data);
        ok = sqlite3_step(st) == SQLITE_DONE;
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!ok) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return ok;
}

}  // namespace

bool ReadFileBytes(const std::string& path, size_t limit, std::string* bytes) {
    bytes->clear();
    sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    if (!vfs) return false;
    std::string full(size_t(vfs->mxPathname) + 1, '\0');
    if (vfs->xFullPathname(vfs, path.c_str(), vfs->mxPathname + 1, full.data()) != SQLITE_OK) return false;
    full.resize(strlen(full.c_str()));
    // The file layer's own record of an open file, aligned for its fields.
    std::vector<sqlite3_int64> space((size_t(vfs->szOsFile) + sizeof(sqlite3_int64) - 1) / sizeof(sqlite3_int64));
    sqlite3_file* file = reinterpret_cast<sqlite3_file*>(space.data());
    int flags = 0;
    int rc = vfs->xOpen(vfs, full.c_str(), file, SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_READONLY, &flags);
    sqlite3_int64 size = -1;
    bool ok = rc == SQLITE_OK && file->pMethods->xFileSize(file, &size) == SQLITE_OK && size >= 0 &&
              sqlite3_uint64(size) <= limit;
    if (ok && size > 0) {
        bytes->resize(size_t(size));
        ok = file->pMethods->xRead(file, bytes->data(), int(size), 0) == SQLITE_OK;
    }
    if (file->pMethods) file->pMethods->xClose(file);
    if (!ok) bytes->clear();
    return ok;
}

std::string UserProfilePath() { return places::ConfigDir() + "/user-profile.sqlite"; }
std::string SystemProfilePath() { return places::ConfigDir() + "/system-profile.sqlite"; }

std::unique_ptr<Store> Store::Open(const std::string& path, bool create, bool ownPlace, Journal journal,
                                   Status* status) {
    *status = Status::kFailed;
    std::string folder = Folder(path);
    // A missing file that is not to be made is told without the folder's
    // lock: nothing is checked, put aside or made.
    struct stat before;
    if (!create && stat(path.c_str(), &before) != 0 && errno == ENOENT) {
        *status = Status::kMissing;
        return nullptr;
    }
    if (create ? !places::MakeDirs(folder) : !Exists(folder)) {
        if (!create)
            *status = Status::kMissing;
        else
            // (A file in its place, a folder without the right to write.)
            fprintf(stderr, "pm: profile folder %s cannot be made; %s is not written\n", folder.c_str(), path.c_str());
        return nullptr;
    }
    FolderLock lock(folder);
    // What became of a damaged file, said in one line once the fresh one
    // is there (or could not be made).
    std::string notice;
    std::vector<Row> carried;
    auto say = [&](const std::string& end) {
        if (!notice.empty()) fprintf(stderr, "%s%s\n", notice.c_str(), end.c_str());
    };
    // Two rounds at most: the file as found, then a fresh one after the
    // found one was put aside.
    for (int round = 0; round < 2; ++round) {
        struct stat st;
        if (stat(path.c_str(), &st) != 0) {
            if (errno != ENOENT) {
                say("; no fresh one can be made");
                return nullptr;
            }
            if (!create) {
                *status = Status::kMissing;
                return nullptr;
            }
            // A log or journal without its database belongs to a file that
            // is gone; a fresh file must not take it over.
            for (const char* log : kLogs) {
                if (!Exists(path + log)) continue;
                std::string aside = MoveAside(path);
                fprintf(stderr, "pm: profile log %s%s without its file; kept as %s%s\n", path.c_str(), log,
                        aside.c_str(), log);
                break;
            }
            int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            struct stat lst;
            if (fd < 0 && errno == EEXIST && lstat(path.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
                // A link made before its file (a set of dotfiles): the file
                // is made where the link points, and the link stays.
                fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
                if (fd < 0)
                    fprintf(stderr, "pm: profile %s is a link to a file that cannot be made: %s\n", path.c_str(),
                            strerror(errno));
            }
            if (fd < 0) {
                say("; no fresh one can be made");
                return nullptr;
            }
            close(fd);
        } else if (!S_ISREG(st.st_mode)) {
            if (!ownPlace) {
                fprintf(stderr, "pm: profile %s is not a file; left as it is\n", path.c_str());
                return nullptr;
            }
            std::string aside = MoveAside(path);
            if (aside.empty()) {
                fprintf(stderr, "pm: profile %s is not a file and cannot be put aside\n", path.c_str());
                return nullptr;
            }
            notice = "pm: profile " + path + " is not a file; kept as " + aside;
            create = true;
            continue;
        }
        sqlite3* db = nullptr;
        int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr);
        std::string why;
        Check check = Check::kFailed;
        if (rc == SQLITE_OK) {
            sqlite3_extended_result_codes(db, 1);
            sqlite3_busy_timeout(db, kBusyTimeoutMs);
            check = Examine(db, journal, &why);
        } else {
            why = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
            if (IsDamage(rc)) check = Check::kDamaged;
        }
        if (check == Check::kGood) {
            if (!carried.empty() && CarryOver(db, carried))
                say(", its " + std::to_string(carried.size()) + " entries carried over to a fresh one");
            else
                say(", starting a fresh one");
            *status = Status::kOk;
            return std::unique_ptr<Store>(new Store(db, path));
        }
        sqlite3_close_v2(db);
        if (check == Check::kFailed) {
            say("; no fresh one can be made");
            fprintf(stderr, "pm: profile %s cannot be opened: %s\n", path.c_str(), why.c_str());
            return nullptr;
        }
        bool ours = HeaderIsOurs(path);
        if (!ownPlace && !ours) {
            fprintf(stderr, "pm: %s is not a profile (%s); left as it is\n", path.c_str(), why.c_str());
            return nullptr;
        }
        if (ours && round == 0) ReadEveryRow(path, &carried);
        std::string aside = MoveAside(path);
        if (aside.empty()) {
            fprintf(stderr, "pm: profile %s is damaged (%s) and cannot be put aside\n", path.c_str(), why.c_str());
            return nullptr;
        }
        notice = "pm: profile " + path + " is damaged (" + why + "); kept as " + aside;
        create = true;
    }
    say("; no fresh one can be made");
    return nullptr;
}

Store::~Store() { sqlite3_close_v2(db_); }

void Store::Abandon() {
    // Kept where the leak checker still reaches it.
    static std::vector<sqlite3*>* abandoned = new std::vector<sqlite3*>;
    abandoned->push_back(db_);
    db_ = nullptr;
}

bool Store::InWriteAheadMode() {
    sqlite3_stmt* st = nullptr;
    bool wal = false;
    if (sqlite3_prepare_v2(db_, "PRAGMA journal_mode", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW) {
        const unsigned char* mode = sqlite3_column_text(st, 0);
        wal = mode && strcmp(reinterpret_cast<const char*>(mode), "wal") == 0;
    }
    sqlite3_finalize(st);
    return wal;
}

bool Store::FoundDamage() const { return IsDamage(lastError_); }

int Store::Prepare(const char* sql, sqlite3_stmt** st) {
    lastError_ = sqlite3_prepare_v2(db_, sql, -1, st, nullptr);
    return lastError_;
}

int Store::Step(sqlite3_stmt* st) {
    int rc = sqlite3_step(st);
    lastError_ = rc == SQLITE_ROW || rc == SQLITE_DONE ? SQLITE_OK : rc;
    return rc;
}

Status Store::Read(const std::string& app, const std::string& key, std::string* data) {
    sqlite3_stmt* st = nullptr;
    if (Prepare("SELECT data FROM entries WHERE app = ?1 AND key = ?2", &st) != SQLITE_OK) return Status::kFailed;
    Bind(st, 1, app);
    Bind(st, 2, key);
    Status result = Status::kMissing;
    int rc = Step(st);
    if (rc == SQLITE_ROW) {
        const void* p = sqlite3_column_blob(st, 0);
        int n = sqlite3_column_bytes(st, 0);
        data->assign(static_cast<const char*>(p ? p : ""), size_t(n));
        result = Status::kOk;
    } else if (rc != SQLITE_DONE) {
        result = Status::kFailed;
    }
    sqlite3_finalize(st);
    return result;
}

Status Store::Names(const char* sql, const std::string* app, std::vector<std::string>* names) {
    names->clear();
    sqlite3_stmt* st = nullptr;
    if (Prepare(sql, &st) != SQLITE_OK) return Status::kFailed;
    if (app) Bind(st, 1, *app);
    int rc;
    while ((rc = Step(st)) == SQLITE_ROW) {
        const void* p = sqlite3_column_blob(st, 0);
        names->emplace_back(static_cast<const char*>(p ? p : ""), size_t(sqlite3_column_bytes(st, 0)));
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) return Status::kFailed;
    return names->empty() ? Status::kMissing : Status::kOk;
}

Status Store::Apps(std::vector<std::string>* names) {
    return Names("SELECT app FROM entries GROUP BY app ORDER BY min(rowid)", nullptr, names);
}

Status Store::Keys(const std::string& app, std::vector<std::string>* names) {
    return Names("SELECT key FROM entries WHERE app = ?1 ORDER BY rowid", &app, names);
}

Status Store::Write(const std::string& app, const std::string& key, const std::string& data) {
    sqlite3_stmt* st = nullptr;
    // An upsert keeps the entry's row, so that listings keep their order.
    const char* sql =
        "INSERT INTO entries(app, key, data) VALUES(?1, ?2, ?3) "
        "ON CONFLICT(app, key) DO UPDATE SET data = excluded.data";
    if (Prepare(sql, &st) != SQLITE_OK) return Status::kFailed;
    Bind(st, 1, app);
    Bind(st, 2, key);
    Bind(st, 3, data);
    int rc = Step(st);
    sqlite3_finalize(st);
    return rc == SQLITE_DONE ? Status::kOk : Status::kFailed;
}

Status Store::Delete(const char* sql, const std::string& app, const std::string* key) {
    sqlite3_stmt* st = nullptr;
    if (Prepare(sql, &st) != SQLITE_OK) return Status::kFailed;
    Bind(st, 1, app);
    if (key) Bind(st, 2, *key);
    int rc = Step(st);
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) return Status::kFailed;
    return sqlite3_changes(db_) > 0 ? Status::kOk : Status::kMissing;
}

Status Store::DeleteKey(const std::string& app, const std::string& key) {
    return Delete("DELETE FROM entries WHERE app = ?1 AND key = ?2", app, &key);
}

Status Store::DeleteApp(const std::string& app) { return Delete("DELETE FROM entries WHERE app = ?1", app, nullptr); }

}  // namespace pm::profile
