// The Prf calls: entries of the user profile, the system profile and
// profile files that programs open themselves. The user and system
// profiles are opened for each call, so a call always sees what other
// programs wrote before it and the folders follow PM_ROOT; a file opened
// with PrfOpenProfile stays open until PrfCloseProfile.
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <map>
#include <mutex>

#include "core.h"
#include "pm/pmshapi.h"
#include "profile.h"

namespace {

using pm::profile::Status;
using pm::profile::Store;

// Handles of opened files: a tag in the top nibble, as the other handle
// kinds of the layer have theirs, and a running number.
constexpr HINI kFileTag = 0x30000000;
constexpr HINI kTagMask = 0xF0000000;

std::mutex g_mutex;
std::map<HINI, std::unique_ptr<Store>> g_files;
HINI g_nextFile = 1;

BOOL Fail(ERRORID err) {
    pm::core::SetLastError(err);
    return FALSE;
}

// The profiles a handle stands for, in the order reads search them. Writes
// go to the first. Opened files are borrowed from g_files; the user and
// system profiles are opened for this call only and kept in `owned`.
struct Target {
    std::vector<Store*> stores;
    std::vector<std::unique_ptr<Store>> owned;
    bool valid = true;  // the handle names a profile
    bool failed = false;  // a profile could not be opened
};

void AddShared(Target* t, const std::string& path, bool create) {
    Status status;
    auto store = Store::Open(path, create, true, &status);
    if (store) {
        t->stores.push_back(store.get());
        t->owned.push_back(std::move(store));
    } else if (status == Status::kFailed) {
        t->failed = true;
    }
}

enum class Use { kRead, kWrite, kDelete };

// Under g_mutex. Reads of HINI_PROFILE search both profiles, writes and
// deletions change the user profile only; a write makes a missing file.
Target Resolve(HINI hini, Use use) {
    Target t;
    bool create = use == Use::kWrite;
    if (hini == HINI_PROFILE || hini == HINI_USERPROFILE) AddShared(&t, pm::profile::UserProfilePath(), create);
    if ((hini == HINI_PROFILE && use == Use::kRead) || hini == HINI_SYSTEMPROFILE)
        AddShared(&t, pm::profile::SystemProfilePath(), create);
    if (hini == HINI_PROFILE || hini == HINI_USERPROFILE || hini == HINI_SYSTEMPROFILE) return t;
    auto it = g_files.find(hini);
    if (it == g_files.end())
        t.valid = false;
    else
        t.stores.push_back(it->second.get());
    return t;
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

// The entry, or the name list when pszApp or pszKey is NULL. FALSE with the
// error set when there is nothing.
BOOL Lookup(HINI hini, PCSZ pszApp, PCSZ pszKey, std::string* out) {
    if (pszApp && !*pszApp) return Fail(PMERR_INVALID_PARM);
    if (pszApp && pszKey && !*pszKey) return Fail(PMERR_INVALID_PARM);
    Target t = Resolve(hini, Use::kRead);
    if (!t.valid) return Fail(PMERR_INVALID_INI_FILE_HANDLE);
    bool failed = t.failed;
    if (!pszApp || !pszKey) {
        *out = NameList(t, pszApp, &failed);
        if (!out->empty()) return TRUE;
        return Fail(failed ? PMERR_CANT_OPEN_PROFILE : PMERR_NOT_IN_IDX);
    }
    for (Store* s : t.stores) {
        Status st = s->Read(pszApp, pszKey, out);
        if (st == Status::kOk) return TRUE;
        if (st == Status::kFailed) failed = true;
    }
    return Fail(failed ? PMERR_CANT_OPEN_PROFILE : PMERR_NOT_IN_IDX);
}

BOOL Store1(HINI hini, PCSZ pszApp, PCSZ pszKey, const char* pData, ULONG cb) {
    if (!pszApp || !*pszApp || (pszKey && !*pszKey)) return Fail(PMERR_INVALID_PARM);
    Target t = Resolve(hini, pszKey && pData ? Use::kWrite : Use::kDelete);
    if (!t.valid) return Fail(PMERR_INVALID_INI_FILE_HANDLE);
    if (t.stores.empty()) return Fail(t.failed ? PMERR_CANT_OPEN_PROFILE : PMERR_NOT_IN_IDX);
    Store* s = t.stores.front();
    Status st;
    if (!pszKey)
        st = s->DeleteApp(pszApp);
    else if (!pData)
        st = s->DeleteKey(pszApp, pszKey);
    else
        st = s->Write(pszApp, pszKey, std::string(pData, cb));
    if (st == Status::kOk) return TRUE;
    return Fail(st == Status::kMissing ? PMERR_NOT_IN_IDX : PMERR_PROFILE_WRITE_FAILED);
}

}  // namespace

extern "C" {

HINI PrfOpenProfile(HAB, PCSZ pszFileName) {
    if (!pszFileName || !*pszFileName) {
        pm::core::SetLastError(PMERR_INVALID_PARM);
        return NULLHANDLE;
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    Status status;
    auto store = Store::Open(pszFileName, true, false, &status);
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
