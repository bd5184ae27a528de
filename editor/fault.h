/* A seam for tests: in builds with the test seams (the CMake option
 * PM_TEST_SEAMS, on in the test build), the environment variable WEXA_FAULT
 * names file operations that fail ("open", "read", "write", "fsync",
 * "rename", "alloc", "close", "memory" (the check of free memory before and
 * while loading), "import" (the control taking a block), "backup" and
 * "restore"), each optionally with the number of the call that
 * fails ("write:2") and the error it fails with ("write:2=ENOSPC", EIO
 * when none is named), so that failed loads and saves are run, not assumed.
 * In other builds nothing ever fails here. */
#ifndef WEXA_FAULT_H
#define WEXA_FAULT_H

int FaultInjected(const char* pszOperation);
/* In the test build, the process is killed outright (SIGKILL) at the point
 * of a save that WEXA_KILL names, as a crash or kill -9 would end it. */
void FaultKill(const char* pszPoint);
/* The error of the fault FaultInjected reported last. */
int FaultErrno(void);

#endif
