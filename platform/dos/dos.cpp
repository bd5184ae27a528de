// Control-program calls: the current drive and directory, the boot drive,
// directories, copies with extended attributes, memory objects.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "drives.h"
#include "pm/pmdos.h"
#include "core.h"

namespace {

// Carries out the calls with POSIX functions and hands back an APIRET, with results going out
// through the caller's pointers. Names in drive form pass through HostPath before the host sees
// them, and FromErrno turns a host errno into a return code, with a default chosen by the caller
// for errors it doesn't list. DosCopy runs bytes through CopyBytes and WriteAll, then attributes
// through CopyEas, on descriptors it opens and closes itself. DosAllocMem and DosFreeMem share one
// table of mappings, guarded by g_memLock.
APIRET FromErrno(int e, APIRET dflt) {
    switch (e) {
        case ENOENT: return ERROR_PATH_NOT_FOUND;
        case ENOTDIR: return ERROR_PATH_NOT_FOUND;
        case EACCES:
        case EPERM:
        case EEXIST:
        case EISDIR:
        case EROFS: return ERROR_ACCESS_DENIED;
        case ENOSPC:
        case EDQUOT: return ERROR_DISK_FULL;
        case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
        case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
        case EBUSY:
        case ETXTBSY: return ERROR_SHARING_VIOLATION;
        default: return dflt;
    }
}

// write may take fewer bytes than asked: of 65536 it might take 40000, and the next round then
// offers the remaining 25536.
bool WriteAll(int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t k = write(fd, p, n);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return false;
        p += k;
        n -= size_t(k);
    }
    return true;
}

// Copies the bytes of fdIn to fdOut; 0 or an errno.
int CopyBytes(int fdIn, int fdOut) {
    std::vector<char> buf(1 << 16);
    for (;;) {
        ssize_t n = read(fdIn, buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return 0;
        // A write that takes 0 bytes need not set errno, and returning 0 here would read as
        // success, hence EIO.
        if (!WriteAll(fdOut, buf.data(), size_t(n))) return errno ? errno : EIO;
    }
}

// The user extended attributes of fdIn onto fdOut. Returns NO_ERROR, or
// ERROR_EAS_NOT_SUPPORTED when the target cannot take one and failEas.
APIRET CopyEas(int fdIn, int fdOut, bool failEas) {
    ssize_t cb = flistxattr(fdIn, nullptr, 0);
    // A source that has no attributes, or whose list can't be read, counts as nothing to copy,
    // even with failEas.
    if (cb <= 0) return NO_ERROR;
    std::vector<char> names(static_cast<size_t>(cb));
    cb = flistxattr(fdIn, names.data(), names.size());
    if (cb <= 0) return NO_ERROR;
    // The list is a run of zero-terminated names: in "user.a", "user.bc" the second starts at 6 +
    // 1 = 7.
    for (size_t i = 0; i < size_t(cb); i += strlen(names.data() + i) + 1) {
        const char* name = names.data() + i;
        if (strncmp(name, "user.", 5) != 0) continue;
        ssize_t cv = fgetxattr(fdIn, name, nullptr, 0);
        if (cv < 0) continue;
        // The extra byte keeps the buffer non-empty for an empty value; with size 0 fgetxattr
        // would only report the length.
        std::vector<char> value(size_t(cv) + 1);
        cv = fgetxattr(fdIn, name, value.data(), value.size());
        if (cv < 0) continue;
        // Without failEas a refused attribute is dropped and the loop goes on to the next.
        if (fsetxattr(fdOut, name, value.data(), size_t(cv), 0) != 0 && failEas) return ERROR_EAS_NOT_SUPPORTED;
    }
    return NO_ERROR;
}

std::mutex g_memLock;
// Start address to length in bytes, the length munmap needs later. Hold g_memLock while changing
// it.
std::map<void*, size_t>& MemObjects() {
    static std::map<void*, size_t> objects;
    return objects;
}
const pm::core::LiveCount kMemObjects("dos-memory", [] { return MemObjects().size(); });

}  // namespace

extern "C" {

APIRET DosQueryCurrentDisk(PULONG pdisknum, PULONG plogical) {
    if (!pdisknum) return ERROR_INVALID_PARAMETER;
    *pdisknum = ULONG(pm::drives::CurrentDrive());
    // Bit 0 stands for A:, so C: (3) and Z: (26) give 0x4 | 0x2000000 = 0x2000004.
    if (plogical) *plogical = (1UL << (pm::drives::kBootDrive - 1)) | (1UL << (pm::drives::kHostDrive - 1));
    return NO_ERROR;
}

APIRET DosQueryCurrentDir(ULONG disknum, PBYTE pBuf, PULONG pcbBuf) {
    if (!pcbBuf) return ERROR_INVALID_PARAMETER;
    std::string dir;
    int current = pm::drives::CurrentDrive(&dir);
    if (disknum != 0 && int(disknum) != current) {
        // Only the current drive has a current directory of its own; the
        // others stand at their root.
        if (disknum != ULONG(pm::drives::kBootDrive) && disknum != ULONG(pm::drives::kHostDrive))
            return ERROR_INVALID_DRIVE;
        dir.clear();
    }
    // The size counts the final zero: "OS2\HELP" needs 9 bytes, a root directory 1. A null pBuf
    // also gets the needed size back.
    if (dir.size() + 1 > *pcbBuf || !pBuf) {
        *pcbBuf = ULONG(dir.size() + 1);
        return ERROR_BUFFER_OVERFLOW;
    }
    memcpy(pBuf, dir.c_str(), dir.size() + 1);
    return NO_ERROR;
}

APIRET DosQuerySysInfo(ULONG iStart, ULONG iLast, PVOID pBuf, ULONG cbBuf) {
    if (iStart < 1 || iLast > QSV_MAX || iStart > iLast || !pBuf) return ERROR_INVALID_PARAMETER;
    if (cbBuf < (iLast - iStart + 1) * 4) return ERROR_BUFFER_OVERFLOW;
    ULONG* out = static_cast<ULONG*>(pBuf);
    for (ULONG i = iStart; i <= iLast; ++i) {
        ULONG v = 0;
        if (i == QSV_MAX_PATH_LENGTH) v = CCHMAXPATH;
        if (i == QSV_BOOT_DRIVE) v = ULONG(pm::drives::kBootDrive);
        // Slots count from iStart, so a query for 5 to 7 fills out[0] to out[2]. Values not known
        // here read as 0.
        out[i - iStart] = v;
    }
    return NO_ERROR;
}

APIRET DosCreateDir(PCSZ pszDirName, PVOID) {
    std::string host;
    // HostPath would map an empty name to the current directory, so it is turned away first.
    if (!pszDirName || !*pszDirName) return ERROR_PATH_NOT_FOUND;
    if (!pm::drives::HostPath(pszDirName, &host)) return ERROR_INVALID_DRIVE;
    if (mkdir(host.c_str(), 0777) != 0) return FromErrno(errno, ERROR_ACCESS_DENIED);
    return NO_ERROR;
}

APIRET DosCopy(PCSZ pszOld, PCSZ pszNew, ULONG option) {
    std::string src, dst;
    if (!pszOld || !pszNew || (option & ~(DCPY_EXISTING | DCPY_APPEND | DCPY_FAILEAS))) return ERROR_INVALID_PARAMETER;
    if (!pm::drives::HostPath(pszOld, &src) || !pm::drives::HostPath(pszNew, &dst)) return ERROR_INVALID_DRIVE;
    // O_NONBLOCK keeps the open of a FIFO without a writer from hanging before the file type is
    // checked below.
    int fdIn = open(src.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fdIn < 0) return errno == ENOENT ? ERROR_FILE_NOT_FOUND : FromErrno(errno, ERROR_ACCESS_DENIED);
    struct stat st;
    if (fstat(fdIn, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fdIn);
        return ERROR_ACCESS_DENIED;  // only files are copied
    }
    struct stat stDst;
    bool exists = stat(dst.c_str(), &stDst) == 0;
    // Comparing device and inode also catches links to the same file, which appending would feed
    // with its own output.
    if (exists && (stDst.st_dev == st.st_dev && stDst.st_ino == st.st_ino)) {
        close(fdIn);
        return ERROR_SHARING_VIOLATION;  // a file onto itself
    }
    if (exists && !(option & (DCPY_EXISTING | DCPY_APPEND))) {
        close(fdIn);
        return ERROR_ACCESS_DENIED;
    }
    APIRET rc = NO_ERROR;
    // Appending writes straight into the existing file and leaves its attributes and mode alone.
    // With no target yet, DCPY_APPEND makes a new file below.
    if ((option & DCPY_APPEND) && exists) {
        int fdOut = open(dst.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        if (fdOut < 0)
            rc = FromErrno(errno, ERROR_ACCESS_DENIED);
        else {
            int e = CopyBytes(fdIn, fdOut);
            if (e) rc = FromErrno(e, ERROR_WRITE_FAULT);
            // close can report a write error that came late; an earlier error takes precedence.
            if (close(fdOut) != 0 && rc == NO_ERROR) rc = ERROR_WRITE_FAULT;
        }
        close(fdIn);
        return rc;
    }
    // A new file beside the target, renamed over it when whole: the target
    // is replaced whole or stays as it was.
    size_t slash = dst.find_last_of('/');
    // The same folder means the same file system as a rule, which rename requires.
    std::string tmpl = dst.substr(0, slash + 1) + ".pmcopy-XXXXXX";
    std::vector<char> tmp(tmpl.begin(), tmpl.end());
    tmp.push_back(0);
    int fdOut = mkostemp(tmp.data(), O_CLOEXEC);
    if (fdOut < 0) {
        close(fdIn);
        return FromErrno(errno, ERROR_PATH_NOT_FOUND);
    }
    int e = CopyBytes(fdIn, fdOut);
    if (e) rc = FromErrno(e, ERROR_WRITE_FAULT);
    if (rc == NO_ERROR) rc = CopyEas(fdIn, fdOut, option & DCPY_FAILEAS);
    // mkostemp creates the file for its owner only, so the source's permissions are set before the
    // rename shows it: 04755 becomes 0755.
    if (rc == NO_ERROR && fchmod(fdOut, st.st_mode & 07777 & ~S_ISUID & ~S_ISGID) != 0) rc = ERROR_ACCESS_DENIED;
    // The data should reach the disk before the new name does, or a crash could leave an
    // incomplete target.
    if (rc == NO_ERROR && fsync(fdOut) != 0) rc = ERROR_WRITE_FAULT;
    if (close(fdOut) != 0 && rc == NO_ERROR) rc = ERROR_WRITE_FAULT;
    close(fdIn);
    if (rc == NO_ERROR && rename(tmp.data(), dst.c_str()) != 0) rc = FromErrno(errno, ERROR_ACCESS_DENIED);
    if (rc != NO_ERROR) unlink(tmp.data());
    return rc;
}

APIRET DosAllocMem(PPVOID ppb, ULONG cb, ULONG flag) {
    if (!ppb || cb == 0 || !(flag & (PAG_READ | PAG_WRITE | PAG_EXECUTE)) || !(flag & PAG_COMMIT))
        return ERROR_INVALID_PARAMETER;
    int prot =
        (flag & PAG_READ ? PROT_READ : 0) | (flag & PAG_WRITE ? PROT_WRITE : 0) | (flag & PAG_EXECUTE ? PROT_EXEC : 0);
    void* p = mmap(nullptr, cb, prot, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return ERROR_NOT_ENOUGH_MEMORY;
    std::lock_guard<std::mutex> lock(g_memLock);
    MemObjects()[p] = cb;
    *ppb = p;
    return NO_ERROR;
}

APIRET DosFreeMem(PVOID pb) {
    std::lock_guard<std::mutex> lock(g_memLock);
    // Only the exact start address is found; a pointer into the block, or one already freed, gives
    // ERROR_INVALID_ADDRESS.
    auto it = MemObjects().find(pb);
    if (it == MemObjects().end()) return ERROR_INVALID_ADDRESS;
    // The lock spans unmapping and erasing: another thread may be given this address at once, and
    // its new entry must not be the one erased.
    munmap(it->first, it->second);
    MemObjects().erase(it);
    return NO_ERROR;
}

}  // extern "C"
