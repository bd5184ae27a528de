/* The fault seam for file operations (see fault.h). */
#include "fault.h"

#include <stdlib.h>
#include <string.h>

#ifdef PM_TEST_SEAMS
int FaultInjected(const char* pszOperation) {
    static int acCalls[16];
    static const char* const apszOps[16] = {"open",   "read",   "write",  "fsync",  "rename", "alloc",
                                            "close",  "memory", "import", "backup", "restore", 0};
    const char* pszSpec = getenv("WEXA_FAULT");
    if (!pszSpec) return 0;
    int iOp = 0;
    while (apszOps[iOp] && strcmp(apszOps[iOp], pszOperation) != 0) iOp++;
    if (!apszOps[iOp]) return 0;
    int iCall = ++acCalls[iOp];
    size_t cch = strlen(pszOperation);
    for (const char* p = pszSpec; (p = strstr(p, pszOperation)) != NULL; p += cch) {
        if (p != pszSpec && p[-1] != ',') continue;
        if (p[cch] == ':') return atoi(p + cch + 1) == iCall;
        if (p[cch] == ',' || p[cch] == 0) return 1;
    }
    return 0;
}
#else
int FaultInjected(const char*) { return 0; }
#endif
