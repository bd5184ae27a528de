/* Control-program calls of the PM layer: drives and directories, copies,
 * memory, system values.
 *
 * Drives: C: is the boot drive, a folder in the PM layer's data folder that
 * holds \OS2\HELP and \OS2\DLL; Z: is the host's "/", so every host path has
 * a drive form (/home/x is Z:\home\x). The current drive and directory of a
 * process follow its working directory. Names take "\" or "/" between their
 * parts and are looked up ignoring letter case, as the platform's file
 * system does; a part that does not exist yet is created as written. */
#ifndef PM_PMDOS_H
#define PM_PMDOS_H

#include "pmtypes.h"

PM_EXTERN_C_BEGIN

typedef PVOID* PPVOID;

#ifndef NO_ERROR
#define NO_ERROR 0UL
#endif
#define ERROR_FILE_NOT_FOUND 2UL
#define ERROR_PATH_NOT_FOUND 3UL
#define ERROR_ACCESS_DENIED 5UL
#define ERROR_NOT_ENOUGH_MEMORY 8UL
#define ERROR_INVALID_DRIVE 15UL
#define ERROR_WRITE_FAULT 29UL
#define ERROR_READ_FAULT 30UL
#define ERROR_SHARING_VIOLATION 32UL
#ifndef ERROR_INVALID_PARAMETER
#define ERROR_INVALID_PARAMETER 87UL
#endif
#define ERROR_BUFFER_OVERFLOW 111UL
#define ERROR_DISK_FULL 112UL
#define ERROR_FILENAME_EXCED_RANGE 206UL
#define ERROR_EAS_NOT_SUPPORTED 282UL
#define ERROR_INVALID_ADDRESS 487UL

/* The current drive (1 = A:, 3 = C:, 26 = Z:) and the map of drives there
 * are (bit 0 for A:). */
PMAPI APIRET DosQueryCurrentDisk(PULONG pdisknum, PULONG plogical);
/* The current directory of a drive (0: the current drive), without drive
 * and leading backslash, into pBuf (*pcbBuf bytes with the zero). When it
 * does not fit, ERROR_BUFFER_OVERFLOW and *pcbBuf the size needed. */
PMAPI APIRET DosQueryCurrentDir(ULONG disknum, PBYTE pBuf, PULONG pcbBuf);

#define QSV_MAX_PATH_LENGTH 1
#define QSV_BOOT_DRIVE 5
#define QSV_MAX 5
/* System values iStart to iLast, 4 bytes each, into pBuf. */
PMAPI APIRET DosQuerySysInfo(ULONG iStart, ULONG iLast, PVOID pBuf, ULONG cbBuf);

/* Makes one directory; its parent must exist. peaop2 is not used. */
PMAPI APIRET DosCreateDir(PCSZ pszDirName, PVOID peaop2);

#define DCPY_EXISTING 0x0001UL /* an existing target is replaced */
#define DCPY_APPEND 0x0002UL /* the source is appended to the target */
#define DCPY_FAILEAS 0x0004UL /* fail where the target cannot take the extended attributes */
/* Copies a file with its extended attributes (the host's user extended
 * attributes) and its permission bits. A replaced target is replaced whole
 * or not at all. */
PMAPI APIRET DosCopy(PCSZ pszOld, PCSZ pszNew, ULONG option);

#define PAG_READ 0x0001UL
#define PAG_WRITE 0x0002UL
#define PAG_EXECUTE 0x0004UL
#define PAG_GUARD 0x0008UL
#define PAG_COMMIT 0x0010UL
/* Memory objects of cb bytes, zero-filled; committed at once. */
PMAPI APIRET DosAllocMem(PPVOID ppb, ULONG cb, ULONG flag);
PMAPI APIRET DosFreeMem(PVOID pb);

PM_EXTERN_C_END

#endif
