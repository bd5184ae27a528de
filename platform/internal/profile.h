// The profile store: one SQLite database file per profile, a table of
// (application, key, bytes). Used by the Prf calls (platform/profile) and
// by the tests, which look at the files it keeps.
#pragma once

#include <memory>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace pm::profile {

// The user profile and the system profile in the configuration folder.
std::string UserProfilePath();
std::string SystemProfilePath();

enum class Status { kOk, kMissing, kFailed };

// The bytes of a file of at most `limit` bytes, read through SQLite's file
// layer, so that closing the file keeps the locks other connections of this
// process hold on it (a plain close would drop them). False when the file
// cannot be read or is larger.
bool ReadFileBytes(const std::string& path, size_t limit, std::string* bytes);

// How a file keeps its transactions safe: a rollback journal, which lies
// beside the file only while a transaction writes, or a write-ahead log,
// which lies beside it while any program has it open.
enum class Journal { kRollback, kWriteAhead };

// One open profile file. Every write is a transaction of its own; a busy
// file is waited for (other programs may be writing it at the same time).
class Store {
public:
    // Opens the file. With `create` a missing file is made (readable and
    // writable by the user only) together with its folder; without it a
    // missing file gives nullptr and *status kMissing. A damaged profile is
    // renamed aside with one line on standard error and a fresh one made
    // (for reads too), which receives the damaged file's entries when its
    // table of entries still reads whole, and is empty otherwise. With `ownPlace` (the user
    // and system profiles, whose folder and names are the layer's own) the
    // same holds for a foreign file and for something other than a file
    // in its place; elsewhere such a file is left as it is and the open
    // fails, so that a wrong name never moves another program's file. Any
    // other failure gives nullptr and kFailed. The file is put in the
    // `journal` mode; one that another program holds open in write-ahead-log
    // mode stays in that mode.
    static std::unique_ptr<Store> Open(const std::string& path, bool create, bool ownPlace, Journal journal,
                                       Status* status);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    const std::string& path() const { return path_; }

    // Whether the file is in write-ahead-log mode now (another program may
    // have put it there since it was opened).
    bool InWriteAheadMode();
    // Whether the last failed call met a damaged file.
    bool FoundDamage() const;
    // Lets go of the connection without closing it: in a child process made
    // by fork, the parent's connection is not the child's to use or close.
    void Abandon();

    // The bytes of app/key: kOk, kMissing or kFailed.
    Status Read(const std::string& app, const std::string& key, std::string* data);
    // Application names ordered by their oldest entry, or the key names of
    // `app` in the order they were first written (a rewrite keeps a key's
    // place). kMissing when there are none.
    Status Apps(std::vector<std::string>* names);
    Status Keys(const std::string& app, std::vector<std::string>* names);
    Status Write(const std::string& app, const std::string& key, const std::string& data);
    // kMissing when there was nothing to delete.
    Status DeleteKey(const std::string& app, const std::string& key);
    Status DeleteApp(const std::string& app);

private:
    Store(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {}
    Status Names(const char* sql, const std::string* app, std::vector<std::string>* names);
    Status Delete(const char* sql, const std::string& app, const std::string* key);
    // sqlite3_prepare_v2 and sqlite3_step, keeping what failed.
    int Prepare(const char* sql, sqlite3_stmt** st);
    int Step(sqlite3_stmt* st);
    sqlite3* db_;
    int lastError_ = 0;
    std::string path_;
};

// Closes the user and system profiles that the Prf calls keep open between
// calls (the next call opens them again). WinTerminate calls it.
void CloseKept();

#ifdef PM_TEST_SEAMS
// How many times the Prf calls have opened and checked the user or the
// system profile in this process.
int ChecksMade();
#endif

}  // namespace pm::profile
