/* The fault seam for file operations (see fault.h). */
#include "fault.h"

#include <errno.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>

#ifdef PM_TEST_SEAMS
// Lets chosen operations fail on request. FaultInjected counts the calls of each operation it
// knows, looks for a matching entry in the comma-separated WEXA_FAULT and leaves the error in
// errFault, where FaultErrno reads it until the next fault replaces it. Without PM_TEST_SEAMS the
// same functions report no fault and kill nothing.
static int errFault = EIO;

/* The error a fault stands for: "write:2=ENOSPC"; EIO without one. */
static int ErrnoNamed(const char* psz) {
    static const struct {
        const char* pszName;
        int err;
    } aErrors[] = {{"EIO", EIO},     {"ENOSPC", ENOSPC}, {"EDQUOT", EDQUOT}, {"EACCES", EACCES},
                   {"EBUSY", EBUSY}, {"EPERM", EPERM},   {"EXDEV", EXDEV},   {"EROFS", EROFS}};
    for (size_t i = 0; i < sizeof aErrors / sizeof aErrors[0]; i++) {
        size_t cch = strlen(aErrors[i].pszName);
        // The name must end at a comma or at the end of the string, so a longer word that only
        // starts with a known name ends as EIO.
        if (strncmp(psz, aErrors[i].pszName, cch) == 0 && (psz[cch] == ',' || psz[cch] == 0)) return aErrors[i].err;
    }
    return EIO;
}

int FaultErrno(void) { return errFault; }

int FaultInjected(const char* pszOperation) {
    static int acCalls[16];
    static const char* const apszOps[16] = {"open",  "read",   "write",  "fsync",  "rename",  "alloc",
                                            "close", "memory", "import", "backup", "restore", 0};
    const char* pszSpec = getenv("WEXA_FAULT");
    if (!pszSpec) return 0;
    int iOp = 0;
    while (apszOps[iOp] && strcmp(apszOps[iOp], pszOperation) != 0) iOp++;
    if (!apszOps[iOp]) return 0;
    // Counts from 1, and only while WEXA_FAULT is set. With "write:2=ENOSPC" the first write
    // passes, the second fails with ENOSPC and the third passes again.
    int iCall = ++acCalls[iOp];
    size_t cch = strlen(pszOperation);
    for (const char* p = pszSpec; (p = strstr(p, pszOperation)) != NULL; p += cch) {
        // An entry starts the string or follows a comma; a match inside a longer word is skipped.
        if (p != pszSpec && p[-1] != ',') continue;
        const char* pszRest = p + cch;
        if (*pszRest == ':') {
            if (atoi(pszRest + 1) != iCall) continue;
            while (*pszRest && *pszRest != ',' && *pszRest != '=') pszRest++;
        }
        if (*pszRest == '=') {
            errFault = ErrnoNamed(pszRest + 1);
            return 1;
        }
        if (*pszRest == ',' || *pszRest == 0) {
            errFault = EIO;
            return 1;
        }
    }
    return 0;
}
void FaultKill(const char* pszPoint) {
    const char* pszKill = getenv("WEXA_KILL");
    if (pszKill && strcmp(pszKill, pszPoint) == 0) raise(SIGKILL);
}
#else
void FaultKill(const char*) {}
int FaultInjected(const char*) { return 0; }
int FaultErrno(void) { return EIO; }
#endif
