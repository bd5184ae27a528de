/* Profile services: named entries of bytes, grouped by application name,
 * in the user profile, the system profile or a profile file of a
 * program's own. Names are zero-terminated texts in code page 850 and are
 * compared byte for byte. */
#ifndef PM_PMSHAPI_H
#define PM_PMSHAPI_H

#include "pmtypes.h"

PM_EXTERN_C_BEGIN

/* Handles that need no PrfOpenProfile. HINI_PROFILE reads the user
 * profile and then the system profile, and writes the user profile. */
#define HINI_PROFILE ((HINI)0)
#define HINI_USERPROFILE ((HINI)-1L)
#define HINI_SYSTEMPROFILE ((HINI)-2L)

/* What WinGetLastError reports after a profile call that failed. */
#define PMERR_INVALID_PARM 0x1303
#define PMERR_NOT_IN_IDX 0x1304
#define PMERR_INVALID_INI_FILE_HANDLE 0x130C
#define PMERR_BUFFER_TOO_SMALL 0x1311
#define PMERR_CANT_OPEN_PROFILE 0x1312
#define PMERR_PROFILE_WRITE_FAILED 0x1313

/* Opens (creating it when missing) the profile file pszFileName. Returns
 * its handle, or NULLHANDLE for a NULL or empty name or a file that cannot
 * be opened as a profile. A profile whose contents are damaged is renamed
 * aside and a fresh one made in its place, with one line on standard
 * error; a file that is not a profile at all is left untouched and the
 * open fails. (The user and system profiles put any such file aside.) */
PMAPI HINI PrfOpenProfile(HAB hab, PCSZ pszFileName);

/* Closes a handle from PrfOpenProfile. FALSE for any other value,
 * NULLHANDLE and the HINI_ handles included. */
PMAPI BOOL PrfCloseProfile(HINI hini);

/* Copies the entry pszApp/pszKey into pBuffer, at most *pulBufferLength
 * bytes, and sets *pulBufferLength to the number copied. With pszKey NULL
 * the buffer receives the key names of pszApp, with pszApp NULL the
 * application names, each zero-terminated and the list ended by one more
 * zero. FALSE when nothing is stored there (PMERR_NOT_IN_IDX), and when
 * the buffer is too small (the bytes that fit are copied;
 * PMERR_BUFFER_TOO_SMALL). */
PMAPI BOOL PrfQueryProfileData(HINI hini, PCSZ pszApp, PCSZ pszKey, PVOID pBuffer, PULONG pulBufferLength);

/* Stores ulDataLength bytes as the entry pszApp/pszKey, replacing what was
 * there, in one transaction. pData NULL deletes the key, pszKey NULL
 * deletes the application with all its keys. */
PMAPI BOOL PrfWriteProfileData(HINI hini, PCSZ pszApp, PCSZ pszKey, PVOID pData, ULONG ulDataLength);

/* The length of the entry (or of the name list, as PrfQueryProfileData
 * gives it) in *pulReqLen. FALSE when nothing is stored there. */
PMAPI BOOL PrfQueryProfileSize(HINI hini, PCSZ pszApp, PCSZ pszKey, PULONG pulReqLen);

/* Copies the entry as a zero-terminated text into pBuffer (cut to
 * ulBufferMax - 1 bytes and terminated), or pszDefault when nothing is
 * stored there (nothing when it is NULL). Name lists as for
 * PrfQueryProfileData. Returns the number of bytes written, the
 * terminating zero included. */
PMAPI ULONG PrfQueryProfileString(HINI hini, PCSZ pszApp, PCSZ pszKey, PCSZ pszDefault, PVOID pBuffer,
                                  ULONG ulBufferMax);

/* Stores the text with its terminating zero. pszData NULL deletes the key,
 * pszKey NULL the application. */
PMAPI BOOL PrfWriteProfileString(HINI hini, PCSZ pszApp, PCSZ pszKey, PCSZ pszData);

/* The entry read as a decimal number with an optional sign: sDefault when
 * nothing is stored there, 0 when the entry does not start with a number. */
PMAPI LONG PrfQueryProfileInt(HINI hini, PCSZ pszApp, PCSZ pszKey, LONG sDefault);

PM_EXTERN_C_END

#endif
