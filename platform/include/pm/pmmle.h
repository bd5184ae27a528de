/* Multi-line entry control: styles, messages, notifications and records.
 * Positions (IPT) count characters from 0; a line break of any form is one
 * character. */
#ifndef PM_PMMLE_H
#define PM_PMMLE_H

#include "pmtypes.h"

PM_EXTERN_C_BEGIN

typedef LONG IPT;
typedef IPT* PIPT;

#define MLS_WORDWRAP 0x00000001L
#define MLS_BORDER 0x00000002L
#define MLS_VSCROLL 0x00000004L
#define MLS_HSCROLL 0x00000008L
#define MLS_READONLY 0x00000010L
#define MLS_IGNORETAB 0x00000020L
#define MLS_DISABLEUNDO 0x00000040L

#define MLFIE_CFTEXT 0
#define MLFIE_NOTRANS 1
#define MLFIE_WINFMT 2
#define MLFIE_RTF 3

#define MLFQS_MINMAXSEL 0
#define MLFQS_MINSEL 1
#define MLFQS_MAXSEL 2
#define MLFQS_ANCHORSEL 3
#define MLFQS_CURSORSEL 4

#define MLFSEARCH_CASESENSITIVE 0x00000001
#define MLFSEARCH_SELECTMATCH 0x00000002
#define MLFSEARCH_CHANGEALL 0x00000004

typedef struct _MLE_SEARCHDATA {
    USHORT cb;
    PCSZ pchFind;
    PCSZ pchReplace;
    SHORT cchFind;
    SHORT cchReplace;
    IPT iptStart; /* -1: from the cursor */
    IPT iptStop; /* -1: to the end */
    USHORT cchFound;
} MLE_SEARCHDATA, *PMLE_SEARCHDATA;

#define MLM_SETTEXTLIMIT 0x01b0
#define MLM_QUERYTEXTLIMIT 0x01b1
#define MLM_SETFORMATRECT 0x01b2
#define MLM_QUERYFORMATRECT 0x01b3
#define MLM_SETWRAP 0x01b4
#define MLM_QUERYWRAP 0x01b5
#define MLM_SETTABSTOP 0x01b6
#define MLM_QUERYTABSTOP 0x01b7
#define MLM_SETREADONLY 0x01b8
#define MLM_QUERYREADONLY 0x01b9
#define MLM_QUERYCHANGED 0x01ba
#define MLM_SETCHANGED 0x01bb
#define MLM_QUERYLINECOUNT 0x01bc
#define MLM_CHARFROMLINE 0x01bd
#define MLM_LINEFROMCHAR 0x01be
#define MLM_QUERYLINELENGTH 0x01bf
#define MLM_QUERYTEXTLENGTH 0x01c0
#define MLM_FORMAT 0x01c1
#define MLM_SETIMPORTEXPORT 0x01c2
#define MLM_IMPORT 0x01c3
#define MLM_EXPORT 0x01c4
#define MLM_DELETE 0x01c6
#define MLM_QUERYFORMATLINELENGTH 0x01c7
#define MLM_QUERYFORMATTEXTLENGTH 0x01c8
#define MLM_INSERT 0x01c9
#define MLM_SETSEL 0x01ca
#define MLM_QUERYSEL 0x01cb
#define MLM_QUERYSELTEXT 0x01cc
#define MLM_QUERYUNDO 0x01cd
#define MLM_UNDO 0x01ce
#define MLM_RESETUNDO 0x01cf
#define MLM_QUERYFONT 0x01d0
#define MLM_SETFONT 0x01d1
#define MLM_SETTEXTCOLOR 0x01d2
#define MLM_QUERYTEXTCOLOR 0x01d3
#define MLM_SETBACKCOLOR 0x01d4
#define MLM_QUERYBACKCOLOR 0x01d5
#define MLM_QUERYFIRSTCHAR 0x01d6
#define MLM_SETFIRSTCHAR 0x01d7
#define MLM_CUT 0x01d8
#define MLM_COPY 0x01d9
#define MLM_PASTE 0x01da
#define MLM_CLEAR 0x01db
#define MLM_ENABLEREFRESH 0x01dc
#define MLM_DISABLEREFRESH 0x01dd
#define MLM_SEARCH 0x01de
#define MLM_QUERYIMPORTEXPORT 0x01df

/* Snapshots, this layer's own. MLM_SNAPSHOT returns (as a pointer) an
 * HMLESNAP: the text's bytes as they stand now, the bytes MLM_EXPORT gives,
 * taken in a moment without a copy of them while the control goes on being
 * edited; NULL when memory is short. One other thread may read it, in
 * order, with MleReadSnapshot (0 at the end), and says with
 * MleEndSnapshotRead when it is done with it (at the end or before);
 * until then it counts as work in flight, for which the headless backend's
 * clock stands still. MleFreeSnapshot lets it go, on the control's thread
 * once its reader is done; a snapshot may outlive its control. Until then
 * the control copies a part of its text only where an edit changes it, and
 * memory it gives up is given back afterwards. */
typedef struct _MLESNAPSHOT* HMLESNAP;
#define MLM_SNAPSHOT 0x01e0
PMAPI ULONG MleReadSnapshot(HMLESNAP hsnap, PVOID pb, ULONG cb);
PMAPI VOID MleEndSnapshotRead(HMLESNAP hsnap);
PMAPI VOID MleFreeSnapshot(HMLESNAP hsnap);

#define MLN_OVERFLOW 0x0001
#define MLN_PIXHORZOVERFLOW 0x0002
#define MLN_PIXVERTOVERFLOW 0x0003
#define MLN_TEXTOVERFLOW 0x0004
#define MLN_VSCROLL 0x0005
#define MLN_HSCROLL 0x0006
#define MLN_CHANGE 0x0007
#define MLN_SETFOCUS 0x0008
#define MLN_KILLFOCUS 0x0009
#define MLN_MARGIN 0x000a
#define MLN_SEARCHPAUSE 0x000b
#define MLN_MEMERROR 0x000c
#define MLN_UNDOOVERFLOW 0x000d
#define MLN_CLPBDFAIL 0x000f

PM_EXTERN_C_END

#endif
