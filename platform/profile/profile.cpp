// The Prf calls: entries of the user profile, the system profile and
// profile files that programs open themselves. The user and system
// profiles follow PM_ROOT at each call and stay open between calls in a
// rollback-journal mode, in which a connection holds nothing between its
// transactions and reads what other programs committed before it. Before
// each call the file is looked at again: a file that is gone, replaced or
// changed since this program last saw it (by anyone but this program's own
// writes) is opened and checked anew, as a file this program has not seen.
// A file opened with PrfOpenProfile stays open until PrfCloseProfile.
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <mutex>

#include "core.h"
#include "faults.h"
#include "pm/pmshapi.h"
#include "profile.h"

namespace {

using pm::profile::Journal;
using pm::profile::Status;
using pm::profile::Store;

// Handles of opened files: a tag in the top nibble, as the other handle
// kinds of the layer have theirs, and a running number.
constexpr HINI kFileTag = 0x30000000;
constexpr HINI kTagMask = 0xF0000000;

std::mutex g_mutex;
std::map<HINI, std::unique_ptr<Store>> g_files;
const pm::core::LiveCount kProfiles("open-profiles", [] { return g_files.size(); });
HINI g_nextFile = 1;

BOOL Fail(ERRORID err) {
    pm::core::SetLastError(err);
    return FALSE;
}

// A file's times may not move on for a change made right after another
// one (file systems keep them coarse, down to two seconds); a file whose
// last change is this close to the moment it was looked at may change
// again without its times showing it, and its bytes are compared instead.
constexpr long long kCoarseTimeNs = 2000000000LL;
constexpr long long kFineTimeNs = 100000000LL;
// Larger files are checked anew instead of being compared.
constexpr size_t kComparedBytes = 1 << 20;

long long Ns(const struct timespec& t) { return (long long)t.tv_sec * 1000000000LL + t.tv_nsec; }

#ifdef PM_TEST_SEAMS
// The fault "profile-coarse-times" makes every file's times stand still,
// as on a file system whose clock has not moved on since a change.
bool TimesStandStill() {
    return pm::test::FaultAsked("profile-coarse-times", [](std::string_view) { return false; });
}
// The fault "profile-unseen-change" takes every kept profile as unchanged,
// as when a disk spoils a file without its times or bytes telling before
// they are read.
bool ChangeUnseen() {
    return pm::test::FaultAsked("profile-unseen-change", [](std::string_view) { return false; });
}
int g_checks = 0;
#endif

// What stat says of a profile file when this program last saw it.
struct Seen {
    bool known = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    struct timespec mtime = {}, ctime = {};
    // Its bytes then, when its times may not tell a later change.
    bool compare = false;
    std::string bytes;
};

bool SameFile(const Seen& seen, const struct stat& st) {
    if (!seen.known || !S_ISREG(st.st_mode) || st.st_dev != seen.dev || st.st_ino != seen.ino ||
        st.st_size != seen.size)
        return false;
#ifdef PM_TEST_SEAMS
    if (TimesStandStill()) return true;
#endif
    return Ns(st.st_mtim) == Ns(seen.mtime) && Ns(st.st_ctim) == Ns(seen.ctime);
}

// Records the file as stat found it at `when` (the clock read before the
// stat). A change later than `when` gives the file later times, unless
// its last change lies within the file system's coarseness of `when`: then
// its bytes are kept to compare (`bytes` when they were just read).
void Record(Seen* seen, const std::string& path, const struct stat& st, const struct timespec& when,
            std::string* bytes = nullptr) {
    seen->known = true;
    seen->dev = st.st_dev;
    seen->ino = st.st_ino;
    seen->size = st.st_size;
    seen->mtime = st.st_mtim;
    seen->ctime = st.st_ctim;
    long long changed = std::max(Ns(st.st_mtim), Ns(st.st_ctim));
    long long coarseness = st.st_ctim.tv_nsec % 1000000 == 0 ? kCoarseTimeNs : kFineTimeNs;
    seen->compare = changed + coarseness >= Ns(when);
#ifdef PM_TEST_SEAMS
    if (TimesStandStill()) seen->compare = true;
#endif
    seen->bytes.clear();
    if (!seen->compare) return;
    if (bytes)
        seen->bytes.swap(*bytes);
    else if (!pm::profile::ReadFileBytes(path, kComparedBytes, &seen->bytes))
        seen->known = false;
}

struct timespec Now() {
    struct timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    return t;
}

// The user or the system profile as this program keeps it open (until
// WinTerminate or the program's end, or a call that finds the file
// changed).
struct Kept {
    std::string path;
    std::unique_ptr<Store> store;
    pid_t pid = 0;  // the process that opened it
    Seen seen;

    void Close() {
        // A child made by fork leaves its parent's connection alone.
        if (store && pid != getpid()) store->Abandon();
        store.reset();
        seen = Seen();
    }
};

// Made once and never destroyed, so that a call from another object's
// destructor at the program's end still finds them; the end closes them.
Kept& g_user = *new Kept;
Kept& g_system = *new Kept;

// The kept profile at `path` when nobody changed it since this program last
// saw it, else the file opened and checked anew (made when `create`), or
// nullptr with *failed when it could not be opened.
Store* Shared(Kept* k, const std::string& path, bool create, bool* failed) {
    if (k->store && (k->pid != getpid() || k->path != path)) k->Close();
    struct timespec when = Now();
    struct stat st;
    bool there = stat(path.c_str(), &st) == 0;
    int error = there ? 0 : errno;
    if (k->store) {
#ifdef PM_TEST_SEAMS
        if (ChangeUnseen()) return k->store.get();
#endif
        if (there && SameFile(k->seen, st)) {
            if (!k->seen.compare) return k->store.get();
            std::string bytes;
            if (pm::profile::ReadFileBytes(path, kComparedBytes, &bytes) && bytes == k->seen.bytes) {
                Record(&k->seen, path, st, when, &bytes);
                return k->store.get();
            }
        }
        k->Close();
    }
    // A missing profile that is not to be made is left at that.
    if (!there && error == ENOENT && !create) return nullptr;
    Status status;
    k->store = Store::Open(path, create, true, Journal::kRollback, &status);
    if (!k->store) {
        if (status == Status::kFailed) *failed = true;
        return nullptr;
    }
#ifdef PM_TEST_SEAMS
    ++g_checks;
#endif
    k->path = path;
    k->pid = getpid();
    static bool hooked =
        (pm::core::RegisterTerminateHook(pm::profile::CloseKept), atexit(pm::profile::CloseKept), true);
    (void)hooked;
    // A file found is recorded as it was before the check: when the open
    // changed it (changed its journal, put it aside for a fresh one), the
    // next call checks it once more. A file this call made is its own.
    if (!there) {
        when = Now();
        there = stat(path.c_str(), &st) == 0;
    }
    if (there) Record(&k->seen, path, st, when);
    return k->store.get();
}

// After a call on a kept profile: a file that another program holds in
// write-ahead-log mode is closed, as its log is not to stay beside it for
// this program's life; a write is recorded as this program's own.
void AfterCall(Kept* k, bool wrote) {
    if (!k->store) return;
    if (k->store->InWriteAheadMode()) {
        k->Close();
        return;
    }
    if (!wrote) return;
    struct timespec when = Now();
    struct stat st;
    if (stat(k->path.c_str(), &st) == 0)
        Record(&k->seen, k->path, st, when);
    else
        k->seen = Seen();
}

// The profiles a handle stands for, in the order reads search them. Writes
// go to the first. Opened files are borrowed from g_files, the user and
// system profiles from g_user and g_system.
struct Target {
    std::vector<Store*> stores;
    std::vector<Kept*> kept;  // the user and system profiles among them
    bool valid = true;  // the handle names a profile
    bool failed = false;  // a profile could not be opened
};

void AddShared(Target* t, Kept* k, const std::string& path, bool create) {
    if (Store* s = Shared(k, path, create, &t->failed)) {
        t->stores.push_back(s);
        t->kept.push_back(k);
    }
}

enum class Use { kRead, kWrite, kDelete };

// Under g_mutex. Reads of HINI_PROFILE search both profiles, writes and
// deletions change the user profile only; a write makes a missing file.
Target Resolve(HINI hini, Use use) {
    Target t;
    bool create = use == Use::kWrite;
    if (hini == HINI_PROFILE || hini == HINI_USERPROFILE)
        AddShared(&t, &g_user, pm::profile::UserProfilePath(), create);
    if ((hini == HINI_PROFILE && use == Use::kRead) || hini == HINI_SYSTEMPROFILE)
        AddShared(&t, &g_system, pm::profile::SystemProfilePath(), create);
    if (hini == HINI_PROFILE || hini == HINI_USERPROFILE || hini == HINI_SYSTEMPROFILE) return t;
    auto it = g_files.find(hini);
    if (it == g_files.end())
        t.valid = false;
    else
        t.stores.push_back(it->second.get());
    return t;
}

// Whether a kept profile of the call met damage that its check at opening
// did not find (it came after that check without changing the file's
// times): the kept profiles are closed, so that the call done again opens
// and checks them anew.
bool DamageMet(const Target& t) {
    bool met = false;
    for (size_t i = 0; i < t.kept.size(); ++i) {
        if (!t.stores[i]->FoundDamage()) continue;
        t.kept[i]->Close();
        met = true;
    }
    return met;
}

void AfterCalls(const Target& t, bool wrote) {
    for (size_t i = 0; i < t.kept.size(); ++i) AfterCall(t.kept[i], wrote && i == 0);
}

// A name list as PrfQueryProfileData gives it: each name with its zero,
// then one more zero. Names found in several profiles are listed once.
std::string NameList(Target& t, PCSZ pszApp, bool* failed) {
    std::vector<std::string> all;
    for (Store* s : t.stores) {
        std::vector<std::string> names;
        Status st = pszApp ? s->Keys(pszApp, &names) : s->Apps(&names);
        if (st == Status::kFailed) *failed = true;
        for (auto& n : names)
            if (std::find(all.begin(), all.end(), n) == all.end()) all.push_back(n);
    }
    if (all.empty()) return {};
    std::string list;
    for (auto& n : all) {
        list += n;
        list += '\0';
    }
    list += '\0';
    return list;
}

// The entry, or the name list when pszApp or pszKey is NULL, from the
// profiles of `t`: kOk, kMissing or kFailed.
Status Find(Target& t, PCSZ pszApp, PCSZ pszKey, std::string* out) {
    bool failed = t.failed;
    if (!pszApp || !pszKey) {
        *out = NameList(t, pszApp, &failed);
        if (!out->empty()) return Status::kOk;
        return failed ? Status::kFailed : Status::kMissing;
    }
    for (Store* s : t.stores) {
        Status st = s->Read(pszApp, pszKey, out);
        if (st == Status::kOk) return Status::kOk;
        if (st == Status::kFailed) failed = true;
    }
    return failed ? Status::kFailed : Status::kMissing;
}

// The entry, or the name list when pszApp or pszKey is NULL. FALSE with the
// error set when there is nothing.
BOOL Lookup(HINI hini, PCSZ pszApp, PCSZ pszKey, std::string* out) {
    if (pszApp && !*pszApp) return Fail(PMERR_INVALID_PARM);
    if (pszApp && pszKey && !*pszKey) return Fail(PMERR_INVALID_PARM);
    Target t = Resolve(hini, Use::kRead);
    if (!t.valid) return Fail(PMERR_INVALID_INI_FILE_HANDLE);
    Status st = Find(t, pszApp, pszKey, out);
    if (st == Status::kFailed && DamageMet(t)) {
        t = Resolve(hini, Use::kRead);
        st = Find(t, pszApp, pszKey, out);
    }
    AfterCalls(t, false);
    if (st == Status::kOk) return TRUE;
    return Fail(st == Status::kFailed ? PMERR_CANT_OPEN_PROFILE : PMERR_NOT_IN_IDX);
}

Status Change(Target& t, PCSZ pszApp, PCSZ pszKey, const char* pData, ULONG cb) {
    if (t.stores.empty()) return t.failed ? Status::kFailed : Status::kMissing;
    Store* s = t.stores.front();
    if (!pszKey) return s->DeleteApp(pszApp);
    if (!pData) return s->DeleteKey(pszApp, pszKey);
    return s->Write(pszApp, pszKey, std::string(pData, cb));
}

BOOL Store1(HINI hini, PCSZ pszApp, PCSZ pszKey, const char* pData, ULONG cb) {
    if (!pszApp || !*pszApp || (pszKey && !*pszKey)) return Fail(PMERR_INVALID_PARM);
    Use use = pszKey && pData ? Use::kWrite : Use::kDelete;
    Target t = Resolve(hini, use);
    if (!t.valid) return Fail(PMERR_INVALID_INI_FILE_HANDLE);
    Status st = Change(t, pszApp, pszKey, pData, cb);
    if (st == Status::kFailed && DamageMet(t)) {
        t = Resolve(hini, use);
        st = Change(t, pszApp, pszKey, pData, cb);
    }
    AfterCalls(t, st == Status::kOk);
    if (st == Status::kOk) return TRUE;
    if (t.stores.empty()) return Fail(t.failed ? PMERR_CANT_OPEN_PROFILE : PMERR_NOT_IN_IDX);
    return Fail(st == Status::kMissing ? PMERR_NOT_IN_IDX : PMERR_PROFILE_WRITE_FAILED);
}

}  // namespace

namespace pm::profile {

void CloseKept() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_user.Close();
    g_system.Close();
}

#ifdef PM_TEST_SEAMS
int ChecksMade() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_checks;
}
#endif

}  // namespace pm::profile

extern "C" {

HINI PrfOpenProfile(HAB, PCSZ pszFileName) {
    if (!pszFileName || !*pszFileName) {
        pm::core::SetLastError(PMERR_INVALID_PARM);
        return NULLHANDLE;
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    Status status;
    auto store = Store::Open(pszFileName, true, false, Journal::kWriteAhead, &status);
    if (!store) {
        pm::core::SetLastError(PMERR_CANT_OPEN_PROFILE);
        return NULLHANDLE;
    }
    HINI hini = kFileTag | (g_nextFile++ & ~kTagMask);
    g_files[hini] = std::move(store);
    return hini;
}

BOOL PrfCloseProfile(HINI hini) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_files.erase(hini) == 0) return Fail(PMERR_INVALID_INI_FILE_HANDLE);
    return TRUE;
}

BOOL PrfQueryProfileData(HINI hini, PCSZ pszApp, PCSZ pszKey, PVOID pBuffer, PULONG pulBufferLength) {
    if (!pulBufferLength || (!pBuffer && *pulBufferLength)) return Fail(PMERR_INVALID_PARM);
    std::string data;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (!Lookup(hini, pszApp, pszKey, &data)) {
            *pulBufferLength = 0;
            return FALSE;
        }
    }
    ULONG cb = std::min<ULONG>(*pulBufferLength, ULONG(data.size()));
    if (cb) memcpy(pBuffer, data.data(), cb);
    *pulBufferLength = cb;
    if (cb < data.size()) return Fail(PMERR_BUFFER_TOO_SMALL);
    return TRUE;
}

BOOL PrfWriteProfileData(HINI hini, PCSZ pszApp, PCSZ pszKey, PVOID pData, ULONG ulDataLength) {
    std::lock_guard<std::mutex> lock(g_mutex);
    return Store1(hini, pszApp, pszKey, static_cast<const char*>(pData), ulDataLength);
}

BOOL PrfQueryProfileSize(HINI hini, PCSZ pszApp, PCSZ pszKey, PULONG pulReqLen) {
    if (!pulReqLen) return Fail(PMERR_INVALID_PARM);
    std::lock_guard<std::mutex> lock(g_mutex);
    std::string data;
    if (!Lookup(hini, pszApp, pszKey, &data)) {
        *pulReqLen = 0;
        return FALSE;
    }
    *pulReqLen = ULONG(data.size());
    return TRUE;
}

ULONG PrfQueryProfileString(HINI hini, PCSZ pszApp, PCSZ pszKey, PCSZ pszDefault, PVOID pBuffer, ULONG ulBufferMax) {
    if (!pBuffer || ulBufferMax == 0) {
        pm::core::SetLastError(PMERR_INVALID_PARM);
        return 0;
    }
    std::string data;
    BOOL fFound;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        fFound = Lookup(hini, pszApp, pszKey, &data);
    }
    char* out = static_cast<char*>(pBuffer);
    if (fFound && pszApp && pszKey) {
        // A text entry holds its zero; bytes after a zero are not text.
        data.resize(strnlen(data.data(), data.size()));
        data += '\0';
    } else if (!fFound) {
        if (!pszDefault) {
            out[0] = 0;
            return 0;
        }
        data.assign(pszDefault, strlen(pszDefault) + 1);
    }
    // Name lists end in two zeros; a cut list or text still ends in one.
    ULONG cb = std::min<ULONG>(ulBufferMax, ULONG(data.size()));
    memcpy(out, data.data(), cb);
    out[cb - 1] = 0;
    return cb;
}

BOOL PrfWriteProfileString(HINI hini, PCSZ pszApp, PCSZ pszKey, PCSZ pszData) {
    std::lock_guard<std::mutex> lock(g_mutex);
    return Store1(hini, pszApp, pszKey, pszData, pszData ? ULONG(strlen(pszData) + 1) : 0);
}

LONG PrfQueryProfileInt(HINI hini, PCSZ pszApp, PCSZ pszKey, LONG sDefault) {
    if (!pszApp || !pszKey) return sDefault;
    std::string data;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (!Lookup(hini, pszApp, pszKey, &data)) return sDefault;
    }
    data.resize(strnlen(data.data(), data.size()));
    const char* p = data.c_str();
    while (*p == ' ' || *p == '\t') ++p;
    bool neg = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    long long v = 0;
    while (*p >= '0' && *p <= '9' && v <= 0x80000000LL) v = v * 10 + (*p++ - '0');
    if (neg) v = -v;
    v = std::clamp<long long>(v, INT32_MIN, INT32_MAX);
    return LONG(v);
}

}  // extern "C"
