/* Output devices of the PM layer: printer device contexts, the presentation
 * spaces that draw on them, and the print queues of the system.
 *
 * A printer device context renders each page as vector graphics into a PDF
 * document. Opened with OD_QUEUED, the document goes at DEVESC_ENDDOC to the
 * print queue that pszLogAddress names (a queue of the host's print system);
 * opened with OD_DIRECT, pszLogAddress is a file name and the document is
 * written there (it appears whole at DEVESC_ENDDOC, never half written);
 * OD_INFO opens a context that only measures. The page is A4, 2480 by 3508
 * pels at 300 dpi. Texts are code page 850 unless GpiSetCp says 1208. */
#ifndef PM_PMDEV_H
#define PM_PMDEV_H

#include "pmtypes.h"

PM_EXTERN_C_BEGIN

typedef LHANDLE HMF;

#define OD_QUEUED 2L
#define OD_DIRECT 5L
#define OD_INFO 6L

#define DEV_ERROR 0L
#define DEV_OK 1L
#define DEVESC_ERROR (-1L)
#define DEVESC_NOTIMPLEMENTED 0L

/* DevEscape codes. STARTDOC takes the document's name (pbInData, lInCount
 * bytes, code page 850); ENDDOC returns the print job's number as a LONG in
 * pbOutData where plOutCount allows. */
#define DEVESC_STARTDOC 8150L
#define DEVESC_ENDDOC 8151L
#define DEVESC_ABORTDOC 8153L
#define DEVESC_NEWFRAME 16300L

/* DevQueryCaps items: sizes in pels, resolutions in pels per metre. */
#define CAPS_FAMILY 0L
#define CAPS_IO_CAPS 1L
#define CAPS_TECHNOLOGY 2L
#define CAPS_DRIVER_VERSION 3L
#define CAPS_HEIGHT 4L
#define CAPS_WIDTH 5L
#define CAPS_HEIGHT_IN_CHARS 6L
#define CAPS_WIDTH_IN_CHARS 7L
#define CAPS_VERTICAL_RESOLUTION 8L
#define CAPS_HORIZONTAL_RESOLUTION 9L

/* The data of DevOpenDC: pszLogAddress names the queue (OD_QUEUED) or the
 * file (OD_DIRECT); pszSpoolerParams may hold "COP=n" for n copies. The
 * other fields are taken as given and not used. */
typedef struct _DEVOPENSTRUC {
    PSZ pszLogAddress;
    PSZ pszDriverName;
    PVOID pdriv;
    PSZ pszDataType;
    PSZ pszComment;
    PSZ pszQueueProcName;
    PSZ pszQueueProcParams;
    PSZ pszSpoolerParams;
    PSZ pszNetworkParams;
} DEVOPENSTRUC, *PDEVOPENSTRUC;
typedef PSZ* PDEVOPENDATA;

/* Opens a device context; lCount is how many fields of *pdopData are given
 * (at least 1). Returns DEV_ERROR for an unknown type or queue. */
PMAPI HDC DevOpenDC(HAB hab, LONG lType, PCSZ pszToken, LONG lCount, PDEVOPENDATA pdopData, HDC hdcComp);
/* Closes it; a document still open is abandoned. */
PMAPI HMF DevCloseDC(HDC hdc);
PMAPI BOOL DevQueryCaps(HDC hdc, LONG lStart, LONG lCount, PLONG alArray);
/* DEV_OK, DEVESC_ERROR (the job could not be made or handed on) or
 * DEVESC_NOTIMPLEMENTED. */
PMAPI LONG DevEscape(HDC hdc, LONG lCode, LONG lInCount, PBYTE pbInData, PLONG plOutCount, PBYTE pbOutData);

#define PU_PELS 0x0008L
#define GPIT_NORMAL 0x0000L
#define GPIA_ASSOC 0x4000L
/* A presentation space on a device context (PU_PELS | GPIA_ASSOC); psizl
 * may be NULL or give the page size. */
PMAPI HPS GpiCreatePS(HAB hab, HDC hdc, PSIZEL psizlSize, ULONG flOptions);
PMAPI BOOL GpiDestroyPS(HPS hps);

/* ---- Print queues ------------------------------------------------------ */
#ifndef NO_ERROR
#define NO_ERROR 0UL
#endif
#ifndef ERROR_INVALID_PARAMETER
#define ERROR_INVALID_PARAMETER 87UL
#endif
#ifndef ERROR_MORE_DATA
#define ERROR_MORE_DATA 234UL
#endif
#define NERR_BufTooSmall 2123UL
#define PRQ3_TYPE_APPDEFAULT 0x0004

typedef struct _PRQINFO3 {
    PSZ pszName; /* the queue's name, as DevOpenDC takes it */
    USHORT uPriority;
    USHORT uStartTime;
    USHORT uUntilTime;
    USHORT fsType; /* PRQ3_TYPE_APPDEFAULT on the default queue */
    PSZ pszSepFile;
    PSZ pszPrProc;
    PSZ pszParms;
    PSZ pszComment; /* the description a user knows it by */
    USHORT fsStatus;
    USHORT cJobs;
    PSZ pszPrinters;
    PSZ pszDriverName;
    PVOID pDriverData;
} PRQINFO3, *PPRQINFO3;

/* Lists the print queues (ulLevel 3) into pBuf: *pcReturned records, then
 * their strings. *pcTotal is how many there are and *pcbNeeded the bytes
 * they take; ERROR_MORE_DATA when not all fit (those that fit are there),
 * NERR_BufTooSmall when none does. pszComputerName must be NULL. */
PMAPI ULONG SplEnumQueue(PSZ pszComputerName, ULONG ulLevel, PVOID pBuf, ULONG cbBuf, PULONG pcReturned, PULONG pcTotal,
                         PULONG pcbNeeded, PVOID pReserved);

PM_EXTERN_C_END

#endif
