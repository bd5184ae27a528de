/* Standard dialogs of the PM layer: the file dialog and the font dialog. */
#ifndef PM_PMSTDDLG_H
#define PM_PMSTDDLG_H

#include "pmtypes.h"
#include "pmgpi.h"

PM_EXTERN_C_BEGIN

#define FDS_CENTER 0x00000001L
#define FDS_CUSTOM 0x00000002L
#define FDS_FILTERUNION 0x00000004L
#define FDS_HELPBUTTON 0x00000008L
#define FDS_APPLYBUTTON 0x00000010L
#define FDS_PRELOAD_VOLINFO 0x00000020L
#define FDS_MODELESS 0x00000040L
#define FDS_INCLUDE_EAS 0x00000080L
#define FDS_OPEN_DIALOG 0x00000100L
#define FDS_SAVEAS_DIALOG 0x00000200L
#define FDS_MULTIPLESEL 0x00000400L
#define FDS_ENABLEFILELB 0x00000800L

#define FDS_SUCCESSFUL 0
#define FDS_ERR_DEALLOCATE_MEMORY 1
#define FDS_ERR_FILTER_TRUNC 2
#define FDS_ERR_INVALID_DIALOG 3
#define FDS_ERR_INVALID_DRIVE 4
#define FDS_ERR_INVALID_FILTER 5
#define FDS_ERR_INVALID_PATHFILE 6
#define FDS_ERR_OUT_OF_MEMORY 7
#define FDS_ERR_PATH_TOO_LONG 8

typedef PSZ APSZ[1];
typedef APSZ* PAPSZ;

typedef struct _FILEDLG {
    ULONG cbSize;
    ULONG fl;
    ULONG ulUser;
    LONG lReturn;
    LONG lSRC;
    PSZ pszTitle;
    PSZ pszOKButton;
    PFNWP pfnDlgProc;
    PSZ pszIType;
    PAPSZ papszITypeList;
    PSZ pszIDrive;
    PAPSZ papszIDriveList;
    HMODULE hMod;
    CHAR szFullFile[CCHMAXPATH];
    PAPSZ papszFQFilename;
    ULONG ulFQFCount;
    USHORT usDlgId;
    SHORT x;
    SHORT y;
    SHORT sEAType;
} FILEDLG, *PFILEDLG;

/* Item ids of the file dialog, for dialog procedures that subclass it. */
#define DID_FILE_DIALOG 256
#define DID_FILENAME_TXT 257
#define DID_FILENAME_ED 258
#define DID_DIRECTORY_TXT 263
#define DID_DIRECTORY_LB 264
#define DID_FILES_TXT 265
#define DID_FILES_LB 266
#define DID_HELP_PB 267
/* The static that shows the current folder (a host path): this layer's own. */
#define DID_CURDIR_TXT 270

/* Runs the file dialog modally; returns the dialog window's handle as a
 * success value (non-zero) or 0 on failure; the choice is in lReturn
 * (DID_OK or DID_CANCEL) and szFullFile (a host path). */
PMAPI HWND WinFileDlg(HWND hwndParent, HWND hwndOwner, PFILEDLG pfild);
PMAPI MRESULT WinDefFileDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

#define FNTS_CENTER 0x00000001L
#define FNTS_CUSTOM 0x00000002L
#define FNTS_OWNERDRAWPREVIEW 0x00000004L
#define FNTS_HELPBUTTON 0x00000008L
#define FNTS_APPLYBUTTON 0x00000010L
#define FNTS_RESETBUTTON 0x00000020L
#define FNTS_MODELESS 0x00000040L
#define FNTS_INITFROMFATTRS 0x00000080L
#define FNTS_BITMAPONLY 0x00000100L
#define FNTS_VECTORONLY 0x00000200L
#define FNTS_FIXEDWIDTHONLY 0x00000400L
#define FNTS_PROPORTIONALONLY 0x00000800L
#define FNTS_NOSYNTHESIZEDFONTS 0x00001000L

typedef struct _FONTDLG {
    ULONG cbSize;
    HPS hpsScreen;
    HPS hpsPrinter;
    PSZ pszTitle;
    PSZ pszPreview;
    PSZ pszPtSizeList;
    PFNWP pfnDlgProc;
    PSZ pszFamilyname;
    FIXED fxPointSize;
    ULONG fl;
    ULONG flFlags;
    ULONG flType;
    ULONG flTypeMask;
    ULONG flStyle;
    ULONG flStyleMask;
    LONG clrFore;
    LONG clrBack;
    ULONG ulUser;
    LONG lReturn;
    LONG lSRC;
    LONG lEmHeight;
    LONG lXHeight;
    LONG lExternalLeading;
    HMODULE hMod;
    FATTRS fAttrs;
    SHORT sNominalPointSize;
    USHORT usWeight;
    USHORT usWidth;
    SHORT x;
    SHORT y;
    USHORT usDlgId;
    USHORT usFamilyBufLen;
    USHORT usReserved;
} FONTDLG, *PFONTDLG;

PMAPI HWND WinFontDlg(HWND hwndParent, HWND hwndOwner, PFONTDLG pfntd);
PMAPI MRESULT WinDefFontDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

PM_EXTERN_C_END

#endif
