/* Window manager interface of the PM layer: anchor blocks and queues,
 * windows and classes, messages, input, focus, timers, pointers, painting
 * helpers, presentation parameters, frames, menus, accelerators, dialogs,
 * message boxes, the clipboard and the standard controls' messages. */
#ifndef PM_PMWIN_H
#define PM_PMWIN_H

#include "pmtypes.h"

PM_EXTERN_C_BEGIN

/* ---- Special window handles ---------------------------------------- */
#define HWND_DESKTOP ((HWND)1)
#define HWND_OBJECT ((HWND)2)
#define HWND_TOP ((HWND)3)
#define HWND_BOTTOM ((HWND)4)
#define HWND_THREADCAPTURE ((HWND)5)

/* ---- Messages ------------------------------------------------------ */
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_ENABLE 0x0004
#define WM_SHOW 0x0005
#define WM_MOVE 0x0006
#define WM_SIZE 0x0007
#define WM_ADJUSTWINDOWPOS 0x0008
#define WM_CALCVALIDRECTS 0x0009
#define WM_SETWINDOWPARAMS 0x000a
#define WM_QUERYWINDOWPARAMS 0x000b
#define WM_HITTEST 0x000c
#define WM_ACTIVATE 0x000d
#define WM_SETFOCUS 0x000f
#define WM_SETSELECTION 0x0010
#define WM_COMMAND 0x0020
#define WM_SYSCOMMAND 0x0021
#define WM_HELP 0x0022
#define WM_PAINT 0x0023
#define WM_TIMER 0x0024
#define WM_CLOSE 0x0029
#define WM_QUIT 0x002a
#define WM_SYSCOLORCHANGE 0x002b
#define WM_PRESPARAMCHANGED 0x002f
#define WM_CONTROL 0x0030
#define WM_VSCROLL 0x0031
#define WM_HSCROLL 0x0032
#define WM_INITMENU 0x0033
#define WM_MENUSELECT 0x0034
#define WM_MENUEND 0x0035
#define WM_DRAWITEM 0x0036
#define WM_MEASUREITEM 0x0037
#define WM_CONTROLPOINTER 0x0038
#define WM_QUERYDLGCODE 0x003a
#define WM_INITDLG 0x003b
#define WM_MATCHMNEMONIC 0x003d
#define WM_FORMATFRAME 0x0041
#define WM_UPDATEFRAME 0x0042
#define WM_FOCUSCHANGE 0x0043
#define WM_TRACKFRAME 0x0045
#define WM_MINMAXFRAME 0x0046
#define WM_SETICON 0x0047
#define WM_QUERYICON 0x0048
#define WM_SETACCELTABLE 0x0049
#define WM_QUERYACCELTABLE 0x004a
#define WM_TRANSLATEACCEL 0x004b
#define WM_QUERYTRACKINFO 0x004c
#define WM_QUERYBORDERSIZE 0x004d
#define WM_ERASEBACKGROUND 0x004f
#define WM_QUERYFRAMEINFO 0x0050
#define WM_WINDOWPOSCHANGED 0x0055
#define WM_QUERYFRAMECTLCOUNT 0x0059
#define WM_MOUSEFIRST 0x0070
#define WM_MOUSEMOVE 0x0070
#define WM_BUTTON1DOWN 0x0071
#define WM_BUTTON1UP 0x0072
#define WM_BUTTON1DBLCLK 0x0073
#define WM_BUTTON2DOWN 0x0074
#define WM_BUTTON2UP 0x0075
#define WM_BUTTON2DBLCLK 0x0076
#define WM_BUTTON3DOWN 0x0077
#define WM_BUTTON3UP 0x0078
#define WM_BUTTON3DBLCLK 0x0079
#define WM_MOUSELAST 0x0079
#define WM_CHAR 0x007a
#define WM_BUTTON1MOTIONSTART 0x0411
#define WM_BUTTON1MOTIONEND 0x0412
#define WM_BUTTON1CLICK 0x0413
#define WM_BUTTON2MOTIONSTART 0x0414
#define WM_BUTTON2MOTIONEND 0x0415
#define WM_BUTTON2CLICK 0x0416
#define WM_CONTEXTMENU 0x0419
/* The wheel: mp1 = pointer position (x, y in the window), mp2 low = lines
 * (positive: away from the user). A message of this PM layer. */
#define WM_MOUSEWHEEL 0x0420
#define WM_USER 0x1000

/* WM_COMMAND sources (low word of mp2) */
#define CMDSRC_PUSHBUTTON 1
#define CMDSRC_MENU 2
#define CMDSRC_ACCELERATOR 3
#define CMDSRC_FONTDLG 4
#define CMDSRC_FILEDLG 5
#define CMDSRC_OTHER 0

/* ---- Window styles ------------------------------------------------- */
#define WS_VISIBLE 0x80000000UL
#define WS_DISABLED 0x40000000UL
#define WS_CLIPCHILDREN 0x20000000UL
#define WS_CLIPSIBLINGS 0x10000000UL
#define WS_PARENTCLIP 0x08000000UL
#define WS_SAVEBITS 0x04000000UL
#define WS_SYNCPAINT 0x02000000UL
#define WS_MINIMIZED 0x01000000UL
#define WS_MAXIMIZED 0x00800000UL
#define WS_ANIMATE 0x00400000UL
#define WS_GROUP 0x00010000UL
#define WS_TABSTOP 0x00020000UL
#define WS_MULTISELECT 0x00040000UL

/* Class styles */
#define CS_MOVENOTIFY 0x00000001UL
#define CS_SIZEREDRAW 0x00000004UL
#define CS_HITTEST 0x00000008UL
#define CS_PUBLIC 0x00000010UL
#define CS_FRAME 0x00000020UL
#define CS_CLIPCHILDREN 0x20000000UL
#define CS_CLIPSIBLINGS 0x10000000UL
#define CS_PARENTCLIP 0x08000000UL
#define CS_SAVEBITS 0x04000000UL
#define CS_SYNCPAINT 0x02000000UL

/* ---- Anchor block and queue ---------------------------------------- */
PMAPI HAB WinInitialize(ULONG flOptions);
/* Set-up and tear-down nest: WinInitialize, WinCreateMsgQueue, the message loop,
   WinDestroyMsgQueue and last WinTerminate, which takes the anchor block the first call gave. */
PMAPI BOOL WinTerminate(HAB hab);
PMAPI HMQ WinCreateMsgQueue(HAB hab, LONG cmsg);
PMAPI BOOL WinDestroyMsgQueue(HMQ hmq);
/* Waits for a message and returns FALSE for WM_QUIT, which is what ends the usual loop of
   WinGetMsg and WinDispatchMsg. A window of NULLHANDLE and a range of 0 to 0 filter nothing out. */
PMAPI BOOL WinGetMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG msgFilterFirst, ULONG msgFilterLast);
#define PM_REMOVE 0x0001
#define PM_NOREMOVE 0x0000
/* Returns at once, with FALSE when no message waits. With PM_NOREMOVE the message stays queued and
   will be seen again, and the input hooks are not run for it. */
PMAPI BOOL WinPeekMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG msgFilterFirst, ULONG msgFilterLast, ULONG fl);

/* An end the program did not choose (a function of this PM layer): the
 * display went away, or the process got SIGTERM, SIGHUP or SIGINT. The
 * queue then hands out WM_QUIT, message boxes and dialogs return their
 * error result at once, and the program should keep what must not be lost
 * and end without asking. A second signal ends the process at once. */
#define FORCEDEND_NONE 0
#define FORCEDEND_DISPLAY 1 /* the connection to the display is lost */
#define FORCEDEND_SIGNAL 2 /* SIGTERM, SIGHUP or SIGINT */
/* Lets a program that has received WM_QUIT tell a forced end from a normal one. FORCEDEND_NONE is
   0, so a non-zero result means that questions to the user would just come back with an error. */
PMAPI ULONG WinQueryForcedEnd(HAB hab);

/* The PM layer's data folder, where programs keep copies of their own (a
 * function of this PM layer): PM_ROOT when set, else the user's data folder
 * for the layer. It is created, readable by the user only, when missing.
 * FALSE when it cannot be made or its name does not fit the buffer. */
PMAPI BOOL WinQueryDataFolder(ULONG cbBuffer, PSZ pszBuffer);
PMAPI MRESULT WinDispatchMsg(HAB hab, PQMSG pqmsg);
/* Queues the message and returns before it is handled, so whatever mp1 or mp2 points to must still
   exist when the loop dispatches it. A pointer to a local variable belongs in WinSendMsg instead. */
PMAPI BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
/* Calls the window's procedure and returns its result, so data on the caller's stack may be
   passed. The receiver can send messages back before this call returns; keep state consistent
   first. */
PMAPI MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
/* The message belongs to the queue and not to a window, so it comes out with a NULLHANDLE window.
   The message loop or an input hook has to recognise it, as dispatching leads to no window
   procedure. */
PMAPI BOOL WinPostQueueMsg(HMQ hmq, ULONG msg, MPARAM mp1, MPARAM mp2);
PMAPI ULONG WinQueryMsgTime(HAB hab);
PMAPI BOOL WinQueryMsgPos(HAB hab, PPOINTL pptl);
PMAPI BOOL WinInSendMsg(HAB hab);
/* Hooks. HK_INPUT: BOOL EXPENTRY InputHook(HAB hab, PQMSG pqmsg, ULONG fs) is
 * called with each message that WinGetMsg, or WinPeekMsg with PM_REMOVE, is
 * about to hand out (fs = PM_REMOVE); returning TRUE swallows the message.
 * The hook set last is called first. Other hook types are not kept. */
#define HK_SENDMSG 0
#define HK_INPUT 1
/* The real signature of an HK_INPUT hook. WinSetHook takes the neutral PFN, so the hook is cast on
   the way in. */
typedef BOOL(EXPENTRY* PFNINPUTHOOK)(HAB, PQMSG, ULONG);
PMAPI BOOL WinSetHook(HAB hab, HMQ hmq, LONG iHook, PFN pfnHook, HMODULE hmod);
/* Takes the same queue, hook type and function that were given to WinSetHook, since these identify
   the hook to remove. */
PMAPI BOOL WinReleaseHook(HAB hab, HMQ hmq, LONG iHook, PFN pfnHook, HMODULE hmod);

/* ---- Classes and windows ------------------------------------------- */
PMAPI BOOL WinRegisterClass(HAB hab, PCSZ pszClassName, PFNWP pfnWndProc, ULONG flStyle, ULONG cbWindowData);
/* pszClass is a registered name or one of the WC_ constants. pCtlData has the layout its class
   expects, for example FRAMECDATA for WC_FRAME or VSCDATA for WC_VALUESET, and starts with its own
   size in those two. */
PMAPI HWND WinCreateWindow(HWND hwndParent, PCSZ pszClass, PCSZ pszName, ULONG flStyle, LONG x, LONG y, LONG cx,
                           LONG cy, HWND hwndOwner, HWND hwndInsertBehind, ULONG id, PVOID pCtlData, PVOID pPresParams);
PMAPI BOOL WinDestroyWindow(HWND hwnd);
/* WM_CREATE: mp1 = the control data, mp2 = PCREATESTRUCT. */
typedef struct _CREATESTRUCT {
    /* The members are the arguments of WinCreateWindow in reverse order, from pPresParams back to
       hwndParent. Keep both in step when reading one against the other. */
    PVOID pPresParams;
    PVOID pCtlData;
    ULONG id;
    HWND hwndInsertBehind;
    HWND hwndOwner;
    LONG cy;
    LONG cx;
    LONG y;
    LONG x;
    ULONG flStyle;
    PSZ pszText;
    PSZ pszClass;
    HWND hwndParent;
} CREATESTRUCT, *PCREATESTRUCT;

PMAPI BOOL WinIsWindow(HAB hab, HWND hwnd);
/* The anchor block of the thread that made the window; NULLHANDLE for none. */
PMAPI HAB WinQueryAnchorBlock(HWND hwnd);
/* A window procedure hands on the messages it does not handle, so that they get their default
   treatment. Dialog procedures use WinDefDlgProc instead. */
PMAPI MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
/* Returns the procedure that was in place before. The new one must keep it and call it for the
   messages it does not handle, or the window loses its former behaviour. */
PMAPI PFNWP WinSubclassWindow(HWND hwnd, PFNWP pfnwp);
PMAPI ULONG WinQueryClassName(HWND hwnd, LONG cchMax, PCH pch);

/* Describes a registered class. A program that builds its own class on an existing one reads the
   procedure to call on to, and the number of window data bytes that are already taken. */
typedef struct _CLASSINFO {
    ULONG flClassStyle;
    PFNWP pfnWindowProc;
    ULONG cbWindowData;
} CLASSINFO, *PCLASSINFO;
PMAPI BOOL WinQueryClassInfo(HAB hab, PCSZ pszClassName, PCLASSINFO pClassInfo);

/* Window words */
#define QWL_USER 0
/* Negative indexes name the window's built-in values, while those from 0 up are byte offsets into
   the cbWindowData bytes reserved at registration. QWL_USER and QWS_USER share offset 0, so
   writing one overwrites the other. */
#define QWS_ID (-1)
#define QWS_USER 0
#define QWL_STYLE (-2)
#define QWP_PFNWP (-3)
#define QWL_HMQ (-4)
#define QWS_XRESTORE (-5)
#define QWS_YRESTORE (-6)
#define QWS_CXRESTORE (-7)
#define QWS_CYRESTORE (-8)
#define QWS_XMINIMIZE (-9)
#define QWS_YMINIMIZE (-10)
#define QWS_FLAGS (-11)
#define QWL_DEFBUTTON (-12)
#define QWS_RESULT (-13)
#define QWL_HWNDFOCUSSAVE (-14)
PMAPI ULONG WinQueryWindowULong(HWND hwnd, LONG index);
PMAPI BOOL WinSetWindowULong(HWND hwnd, LONG index, ULONG ul);
PMAPI USHORT WinQueryWindowUShort(HWND hwnd, LONG index);
PMAPI BOOL WinSetWindowUShort(HWND hwnd, LONG index, USHORT us);
PMAPI PVOID WinQueryWindowPtr(HWND hwnd, LONG index);
/* Stores a full pointer, which WinSetWindowULong cannot do where pointers have 64 bits. At index
   QWL_USER the class must then have reserved at least sizeof(PVOID) bytes of window data. */
PMAPI BOOL WinSetWindowPtr(HWND hwnd, LONG index, PVOID p);
/* Changes the bits in flMask and leaves the rest: the new value is (old & ~flMask) | (flData &
   flMask). Clearing WS_GROUP in 0x80030000 takes flData 0 and flMask 0x00010000 and leaves
   0x80020000. */
PMAPI BOOL WinSetWindowBits(HWND hwnd, LONG index, ULONG flData, ULONG flMask);

/* Relationships */
#define QW_NEXT 0
#define QW_PREV 1
#define QW_TOP 2
#define QW_BOTTOM 3
#define QW_OWNER 4
#define QW_PARENT 5
#define QW_NEXTTOP 6
#define QW_PREVTOP 7
#define QW_FRAMEOWNER 8
PMAPI HWND WinQueryWindow(HWND hwnd, LONG cmd);
/* Finds a child by its identifier. On a frame, the FID_ values reach its parts, such as FID_CLIENT
   for the client window. */
PMAPI HWND WinWindowFromID(HWND hwndParent, ULONG id);
PMAPI BOOL WinSetParent(HWND hwnd, HWND hwndNewParent, BOOL fRedraw);
PMAPI BOOL WinSetOwner(HWND hwnd, HWND hwndNewOwner);
PMAPI BOOL WinIsChild(HWND hwnd, HWND hwndParent);
PMAPI HWND WinQueryDesktopWindow(HAB hab, HDC hdc);
PMAPI HWND WinQueryObjectWindow(HWND hwndDesktop);
PMAPI HWND WinWindowFromPoint(HWND hwnd, PPOINTL pptl, BOOL fChildren);

/* An enumeration in progress. WinBeginEnumWindows makes it, WinGetNextWindow is called until it
   returns NULLHANDLE, and WinEndEnumWindows must release it even when the loop is left early. */
typedef LHANDLE HENUM;
PMAPI HENUM WinBeginEnumWindows(HWND hwnd);
PMAPI HWND WinGetNextWindow(HENUM henum);
PMAPI BOOL WinEndEnumWindows(HENUM henum);

/* Text */
PMAPI BOOL WinSetWindowText(HWND hwnd, PCSZ pszText);
/* cchBufferMax includes the terminating zero, while WinQueryWindowTextLength does not count it. A
   text of length 12 needs a buffer of 13. */
PMAPI LONG WinQueryWindowText(HWND hwnd, LONG cchBufferMax, PCH pchBuffer);
PMAPI LONG WinQueryWindowTextLength(HWND hwnd);

/* WM_SETWINDOWPARAMS / WM_QUERYWINDOWPARAMS */
typedef struct _WNDPARAMS {
    /* Holds the WPM_ bits that say which of the other fields take part. The receiver must leave
       the fields without a bit alone, as they may hold nothing useful. */
    ULONG fsStatus;
    ULONG cchText;
    PSZ pszText;
    ULONG cbPresParams;
    PVOID pPresParams;
    ULONG cbCtlData;
    PVOID pCtlData;
} WNDPARAMS, *PWNDPARAMS;
/* The bits can be combined, so one message can carry several parts: WPM_TEXT with WPM_PRESPARAMS
   is 0x0005. The last three ask for sizes, which lets a caller allocate buffers before it fetches
   the contents. */
#define WPM_TEXT 0x0001
#define WPM_CTLDATA 0x0002
#define WPM_PRESPARAMS 0x0004
#define WPM_CCHTEXT 0x0008
#define WPM_CBCTLDATA 0x0010
#define WPM_CBPRESPARAMS 0x0020

/* Positions */
#define SWP_SIZE 0x0001
/* The flags decide which arguments count: x and y need SWP_MOVE, cx and cy need SWP_SIZE, and
   hwndInsertBehind needs SWP_ZORDER. Placing, sizing and showing at once is 0x000B. */
#define SWP_MOVE 0x0002
#define SWP_ZORDER 0x0004
#define SWP_SHOW 0x0008
#define SWP_HIDE 0x0010
#define SWP_NOREDRAW 0x0020
#define SWP_NOADJUST 0x0040
#define SWP_ACTIVATE 0x0080
#define SWP_DEACTIVATE 0x0100
#define SWP_EXTSTATECHANGE 0x0200
#define SWP_MINIMIZE 0x0400
#define SWP_MAXIMIZE 0x0800
#define SWP_RESTORE 0x1000
#define SWP_FOCUSACTIVATE 0x2000
#define SWP_FOCUSDEACTIVATE 0x4000
PMAPI BOOL WinSetWindowPos(HWND hwnd, HWND hwndInsertBehind, LONG x, LONG y, LONG cx, LONG cy, ULONG fl);
/* Takes an array of cswp records, with the window and the flags of a move in its own record. It
   suits windows that share edges, such as the parts of a frame. */
PMAPI BOOL WinSetMultWindowPos(HAB hab, PSWP pswp, ULONG cswp);
PMAPI BOOL WinQueryWindowPos(HWND hwnd, PSWP pswp);
PMAPI BOOL WinQueryWindowRect(HWND hwnd, PRECTL prcl);
/* Converts cwpt points in place. A RECTL has the layout of two POINTL records, so it can be
   converted by passing its address with a count of 2. */
PMAPI BOOL WinMapWindowPoints(HWND hwndFrom, HWND hwndTo, PPOINTL prgptl, LONG cwpt);
PMAPI BOOL WinShowWindow(HWND hwnd, BOOL fShow);
PMAPI BOOL WinEnableWindow(HWND hwnd, BOOL fEnable);
PMAPI BOOL WinIsWindowVisible(HWND hwnd);
PMAPI BOOL WinIsWindowEnabled(HWND hwnd);
PMAPI BOOL WinEnableWindowUpdate(HWND hwnd, BOOL fEnable);

/* ---- Painting ------------------------------------------------------ */
PMAPI BOOL WinInvalidateRect(HWND hwnd, const RECTL* prcl, BOOL fIncludeChildren);
PMAPI BOOL WinValidateRect(HWND hwnd, const RECTL* prcl, BOOL fIncludeChildren);
PMAPI BOOL WinQueryUpdateRect(HWND hwnd, PRECTL prcl);
PMAPI BOOL WinUpdateWindow(HWND hwnd);
/* Starts the answer to WM_PAINT and marks the update region as painted; if that is left out, the
   window still counts as needing paint and WM_PAINT comes again. Pair it with WinEndPaint on the
   handle returned here. */
PMAPI HPS WinBeginPaint(HWND hwnd, HPS hps, PRECTL prclPaint);
PMAPI BOOL WinEndPaint(HPS hps);
/* For drawing outside WM_PAINT. The handle goes back through WinReleasePS, not WinEndPaint, and
   the update region is left as it is. */
PMAPI HPS WinGetPS(HWND hwnd);
PMAPI BOOL WinReleasePS(HPS hps);
PMAPI HPS WinGetScreenPS(HWND hwndDesktop);
/* The y axis points up, so a positive dy moves the contents upward. The strip uncovered by the
   move must be repainted; SW_INVALIDATERGN adds it to the update region. */
PMAPI BOOL WinScrollWindow(HWND hwnd, LONG dx, LONG dy, const RECTL* prclScroll, const RECTL* prclClip, HRGN hrgnUpdate,
                           PRECTL prclUpdate, ULONG fs);
#define SW_SCROLLCHILDREN 0x0001
#define SW_INVALIDATERGN 0x0002

/* Rectangle helpers */
PMAPI BOOL WinSetRect(HAB hab, PRECTL prcl, LONG xLeft, LONG yBottom, LONG xRight, LONG yTop);
PMAPI BOOL WinSetRectEmpty(HAB hab, PRECTL prcl);
PMAPI BOOL WinIsRectEmpty(HAB hab, const RECTL* prcl);
/* Follows the exclusive edges of RECTL: in {0, 0, 10, 5} the point (9, 4) is inside, while (10, 4)
   and (9, 5) are outside. */
PMAPI BOOL WinPtInRect(HAB hab, const RECTL* prcl, const POINTL* pptl);
/* Moves both opposite edges outward, so the width grows by twice cx: {10, 10, 20, 20} with 2 and 3
   becomes {8, 7, 22, 23}. Negative amounts shrink the rectangle. */
PMAPI BOOL WinInflateRect(HAB hab, PRECTL prcl, LONG cx, LONG cy);
PMAPI BOOL WinOffsetRect(HAB hab, PRECTL prcl, LONG cx, LONG cy);
PMAPI BOOL WinIntersectRect(HAB hab, PRECTL prclDst, const RECTL* prcl1, const RECTL* prcl2);
/* Gives the smallest rectangle that holds both sources, gaps included: {0, 0, 2, 2} and {8, 8, 10,
   10} make {0, 0, 10, 10}. */
PMAPI BOOL WinUnionRect(HAB hab, PRECTL prclDst, const RECTL* prcl1, const RECTL* prcl2);
PMAPI BOOL WinCopyRect(HAB hab, PRECTL prclDst, const RECTL* prclSrc);
PMAPI BOOL WinEqualRect(HAB hab, const RECTL* prcl1, const RECTL* prcl2);

/* Drawing helpers of the window manager (implemented with the graphics) */
PMAPI BOOL WinFillRect(HPS hps, const RECTL* prcl, LONG lColor);
#define DB_PATCOPY 0x0000
#define DB_PATINVERT 0x0001
#define DB_DESTINVERT 0x0002
#define DB_AREAMIXMODE 0x0003
/* A mask for the drawing mode in the low three bits. The modes above are the numbers 0 to 3, so
   compare the masked value and don't test them as single bits; the values below are flags. */
#define DB_ROP 0x0007
#define DB_INTERIOR 0x0008
#define DB_AREAATTRS 0x0010
#define DB_STANDARD 0x0100
#define DB_DLGBORDER 0x0200
#define DB_RAISED 0x0400
#define DB_DEPRESSED 0x0800
PMAPI BOOL WinDrawBorder(HPS hps, const RECTL* prcl, LONG cx, LONG cy, LONG clrFore, LONG clrBack, ULONG flCmd);
#define DT_LEFT 0x00000000
/* Measures instead of drawing: the rectangle receives the extent of the text. DT_LEFT and DT_TOP
   are 0 and cannot be tested for; they hold when the other flags of their direction are absent. */
#define DT_QUERYEXTENT 0x00000002
#define DT_UNDERSCORE 0x00000010
#define DT_STRIKEOUT 0x00000020
#define DT_TEXTATTRS 0x00000040
#define DT_EXTERNALLEADING 0x00000080
#define DT_CENTER 0x00000100
#define DT_RIGHT 0x00000200
#define DT_TOP 0x00000000
#define DT_VCENTER 0x00000400
#define DT_BOTTOM 0x00000800
#define DT_HALFTONE 0x00001000
#define DT_MNEMONIC 0x00002000
#define DT_WORDBREAK 0x00004000
#define DT_ERASERECT 0x00008000
/* Takes -1 as cchText for a zero-terminated text and returns the number of characters that were
   placed. With DT_WORDBREAK a caller draws a paragraph line by line, moving lpchText on by that
   count until nothing is left. */
PMAPI LONG WinDrawText(HPS hps, LONG cchText, PCSZ lpchText, PRECTL prcl, LONG clrFore, LONG clrBack, ULONG flCmd);
PMAPI BOOL WinInvertRect(HPS hps, const RECTL* prcl);
#define DBM_NORMAL 0x0000
#define DBM_INVERT 0x0001
#define DBM_HALFTONE 0x0002
#define DBM_STRETCH 0x0004
#define DBM_IMAGEATTRS 0x0008
PMAPI BOOL WinDrawBitmap(HPS hpsDst, HBITMAP hbm, const RECTL* pwrcSrc, const POINTL* pptlDst, LONG clrFore,
                         LONG clrBack, ULONG fl);
#define DP_NORMAL 0x0000
#define DP_HALFTONED 0x0001
#define DP_INVERTED 0x0002
#define DP_MINI 0x0004
PMAPI BOOL WinDrawPointer(HPS hps, LONG x, LONG y, HPOINTER hptr, ULONG fs);
PMAPI HBITMAP WinGetSysBitmap(HWND hwndDesktop, ULONG ibm);

/* ---- Input --------------------------------------------------------- */
/* WM_CHAR: mp1 = MPFROMSH2CH(fs, cRepeat, scancode), mp2 = MPFROM2SHORT(usch, usvk).
 * A typed character outside code page 850 comes with usch 0 and KC_CHAR; its
 * Unicode value is then available through WinQueryCharUnicode while the
 * message is processed (a field of this PM layer). */
#define KC_NONE 0x0000
/* The flags say which fields of WM_CHAR are valid: the character with KC_CHAR, the virtual key
   with KC_VIRTUALKEY. Read them with SHORT1FROMMP(mp1), the repeat count with CHAR3FROMMP(mp1) and
   the virtual key with SHORT2FROMMP(mp2). */
#define KC_CHAR 0x0001
#define KC_VIRTUALKEY 0x0002
#define KC_SCANCODE 0x0004
#define KC_SHIFT 0x0008
#define KC_CTRL 0x0010
#define KC_ALT 0x0020
/* Releases arrive as WM_CHAR as well, so a handler that acts on presses must test this bit first.
   Releasing a virtual key can give 0x0042, which still has KC_VIRTUALKEY set. */
#define KC_KEYUP 0x0040
#define KC_PREVDOWN 0x0080
#define KC_LONEKEY 0x0100
#define KC_DEADKEY 0x0200
#define KC_COMPOSITE 0x0400
#define KC_INVALIDCOMP 0x0800
#define KC_TOGGLE 0x1000
#define KC_INVALIDCHAR 0x2000
/* Ask for the value while the WM_CHAR is being handled and before anything that might process
   another message. A handler that reads just the usch field sees 0 for such a character. */
PMAPI ULONG WinQueryCharUnicode(void);

#define VK_BUTTON1 0x01
#define VK_BUTTON2 0x02
#define VK_BUTTON3 0x03
#define VK_BREAK 0x04
#define VK_BACKSPACE 0x05
#define VK_TAB 0x06
#define VK_BACKTAB 0x07
#define VK_NEWLINE 0x08
#define VK_SHIFT 0x09
#define VK_CTRL 0x0a
#define VK_ALT 0x0b
#define VK_ALTGRAF 0x0c
#define VK_PAUSE 0x0d
#define VK_CAPSLOCK 0x0e
#define VK_ESC 0x0f
#define VK_SPACE 0x10
#define VK_PAGEUP 0x11
#define VK_PAGEDOWN 0x12
#define VK_END 0x13
#define VK_HOME 0x14
#define VK_LEFT 0x15
#define VK_UP 0x16
#define VK_RIGHT 0x17
#define VK_DOWN 0x18
#define VK_PRINTSCRN 0x19
#define VK_INSERT 0x1a
#define VK_DELETE 0x1b
#define VK_SCRLLOCK 0x1c
#define VK_NUMLOCK 0x1d
#define VK_ENTER 0x1e
#define VK_SYSRQ 0x1f
#define VK_F1 0x20
#define VK_F2 0x21
#define VK_F3 0x22
#define VK_F4 0x23
#define VK_F5 0x24
#define VK_F6 0x25
#define VK_F7 0x26
#define VK_F8 0x27
#define VK_F9 0x28
#define VK_F10 0x29
#define VK_F11 0x2a
#define VK_F12 0x2b
#define VK_MENU VK_F10

/* Directs mouse messages to hwnd even when the pointer leaves it, as dragging needs. Passing
   NULLHANDLE as hwnd ends the capture, which must happen when the button is released. */
PMAPI BOOL WinSetCapture(HWND hwndDesktop, HWND hwnd);
PMAPI HWND WinQueryCapture(HWND hwndDesktop);
PMAPI BOOL WinQueryPointerPos(HWND hwndDesktop, PPOINTL pptl);
PMAPI BOOL WinSetPointerPos(HWND hwndDesktop, LONG x, LONG y);
/* Reports the key as it was for the message being handled, with bit 0x8000 set while it is down.
   WinGetPhysKeyState reports the key as it is now and takes a scan code instead of a VK_ value. */
PMAPI LONG WinGetKeyState(HWND hwndDesktop, LONG vkey);
PMAPI LONG WinGetPhysKeyState(HWND hwndDesktop, LONG sc);

/* Hit testing */
#define HT_NORMAL 0
#define HT_TRANSPARENT (-1)
#define HT_DISCARD (-2)
#define HT_ERROR (-3)

/* ---- Focus and activation ------------------------------------------ */
PMAPI BOOL WinSetFocus(HWND hwndDesktop, HWND hwndFocus);
PMAPI HWND WinQueryFocus(HWND hwndDesktop);
PMAPI BOOL WinSetActiveWindow(HWND hwndDesktop, HWND hwnd);
PMAPI HWND WinQueryActiveWindow(HWND hwndDesktop);
#define FC_NOSETFOCUS 0x0001
#define FC_NOLOSEFOCUS 0x0002
#define FC_NOSETACTIVE 0x0004
#define FC_NOLOSEACTIVE 0x0008
#define FC_NOSETSELECTION 0x0010
#define FC_NOLOSESELECTION 0x0020
/* The flags suppress single steps of a focus change: FC_NOSETFOCUS, for instance, keeps the
   WM_SETFOCUS message from the window that gains the focus. With 0 the full sequence runs. */
PMAPI BOOL WinFocusChange(HWND hwndDesktop, HWND hwndFocus, ULONG fl);

/* ---- Timers -------------------------------------------------------- */
#define TID_CURSOR 0xffff
#define TID_SCROLL 0xfffe
#define TID_FLASHWINDOW 0xfffd
/* dtTimeout is in milliseconds. The window gets WM_TIMER with idTimer in mp1, and goes on getting
   it until WinStopTimer is called with the same window and identifier. */
PMAPI ULONG WinStartTimer(HAB hab, HWND hwnd, ULONG idTimer, ULONG dtTimeout);
PMAPI BOOL WinStopTimer(HAB hab, HWND hwnd, ULONG idTimer);
/* A 32-bit count of milliseconds wraps after about 49.7 days, so compare times by unsigned
   subtraction: from 0xFFFFFFF0 to 0x00000010 is 0x20, or 32 ms. A plain less-than test fails
   across the wrap. */
PMAPI ULONG WinGetCurrentTime(HAB hab);
/* The code pages of WinCpTranslateString: the windows' own and UTF-8, the
 * code page of host file names. */
#define CP_850 850
/* A character of code page 850 can take three bytes in UTF-8, as the line drawing ones do. A
   buffer of three times the source length plus one is enough: 31 bytes for 10 characters. */
#define CP_UTF8 1208
/* Converts a zero-terminated text between code page 850 and UTF-8 (1208)
 * into pchDest (cbDest bytes with the zero). A character the target cannot
 * hold becomes "?"; invalid UTF-8 bytes are read as code page 850. FALSE
 * when a code page is not one of the two or the result does not fit (the
 * buffer then holds nothing). */
PMAPI BOOL WinCpTranslateString(HAB hab, ULONG cpSrc, PCSZ pszSrc, ULONG cpDst, ULONG cbDest, PSZ pchDest);

/* ---- Cursor (caret) ------------------------------------------------ */
#define CURSOR_SOLID 0x0000
#define CURSOR_HALFTONE 0x0001
#define CURSOR_FRAME 0x0002
#define CURSOR_FLASH 0x0004
/* Moves the existing cursor to x and y and ignores the size given. Without it WinCreateCursor
   makes a new cursor in place of the old one. */
#define CURSOR_SETPOS 0x8000
/* The cursor goes with the focus: a window creates it on gaining the focus and calls
   WinDestroyCursor on losing it, so two windows don't compete for one cursor. */
PMAPI BOOL WinCreateCursor(HWND hwnd, LONG x, LONG y, LONG cx, LONG cy, ULONG fs, const RECTL* prclClip);
PMAPI BOOL WinDestroyCursor(HWND hwnd);
PMAPI BOOL WinShowCursor(HWND hwnd, BOOL fShow);

/* ---- Mouse pointers ------------------------------------------------ */
#define SPTR_ARROW 1
#define SPTR_TEXT 2
#define SPTR_WAIT 3
#define SPTR_SIZE 4
#define SPTR_MOVE 5
#define SPTR_SIZENWSE 6
#define SPTR_SIZENESW 7
#define SPTR_SIZEWE 8
#define SPTR_SIZENS 9
#define SPTR_APPICON 10
#define SPTR_ICONINFORMATION 11
#define SPTR_ICONQUESTION 12
#define SPTR_ICONERROR 13
#define SPTR_ICONWARNING 14
#define SPTR_ILLEGAL 18
#define SPTR_FILE 19
#define SPTR_FOLDER 20
#define SPTR_MULTFILE 21
#define SPTR_PROGRAM 22
/* The highest pointer identifier and not the number of them, since 15 to 17 have no name here. It
   shares the value 22 with SPTR_PROGRAM. */
#define SPTR_CPTR 22
PMAPI HPOINTER WinLoadPointer(HWND hwndDesktop, HMODULE hmod, ULONG idres);
PMAPI BOOL WinDestroyPointer(HPOINTER hptr);
PMAPI BOOL WinSetPointer(HWND hwndDesktop, HPOINTER hptrNew);
PMAPI HPOINTER WinQueryPointer(HWND hwndDesktop);
/* With fLoad FALSE the handle is the system's own and must not go to WinDestroyPointer; with TRUE
   the caller gets a copy to change and later destroy. */
PMAPI HPOINTER WinQuerySysPointer(HWND hwndDesktop, LONG iptr, BOOL fLoad);
PMAPI BOOL WinShowPointer(HWND hwndDesktop, BOOL fShow);

/* ---- System values ------------------------------------------------- */
#define SV_SWAPBUTTON 0
#define SV_DBLCLKTIME 1
#define SV_CXDBLCLK 2
#define SV_CYDBLCLK 3
#define SV_CXSIZEBORDER 4
#define SV_CYSIZEBORDER 5
#define SV_ALARM 6
#define SV_CURSORRATE 9
#define SV_FIRSTSCROLLRATE 10
#define SV_SCROLLRATE 11
#define SV_NUMBEREDLISTS 12
#define SV_WARNINGFREQ 13
#define SV_NOTEFREQ 14
#define SV_ERRORFREQ 15
#define SV_WARNINGDURATION 16
#define SV_NOTEDURATION 17
#define SV_ERRORDURATION 18
#define SV_CXSCREEN 20
#define SV_CYSCREEN 21
#define SV_CXVSCROLL 22
#define SV_CYHSCROLL 23
#define SV_CYVSCROLLARROW 24
#define SV_CXHSCROLLARROW 25
#define SV_CXBORDER 26
#define SV_CYBORDER 27
#define SV_CXDLGFRAME 28
#define SV_CYDLGFRAME 29
#define SV_CYTITLEBAR 30
#define SV_CYVSLIDER 31
#define SV_CXHSLIDER 32
#define SV_CXMINMAXBUTTON 33
#define SV_CYMINMAXBUTTON 34
#define SV_CYMENU 35
#define SV_CXFULLSCREEN 36
#define SV_CYFULLSCREEN 37
#define SV_CXICON 38
#define SV_CYICON 39
#define SV_CXPOINTER 40
#define SV_CYPOINTER 41
#define SV_DEBUG 42
#define SV_CMOUSEBUTTONS 43
/* A second name for SV_CMOUSEBUTTONS; both are 43, so they cannot be separate cases of one switch. */
#define SV_CPOINTERBUTTONS 43
#define SV_POINTERLEVEL 44
#define SV_CURSORLEVEL 45
#define SV_TRACKRECTLEVEL 46
#define SV_CTIMERS 47
#define SV_MOUSEPRESENT 48
#define SV_CXBYTEALIGN 49
#define SV_CYBYTEALIGN 50
#define SV_CXMINMAXICONS 51
#define SV_CYMINMAXICONS 52
#define SV_CSYSVALUES 60
PMAPI LONG WinQuerySysValue(HWND hwndDesktop, LONG iSysValue);
PMAPI BOOL WinSetSysValue(HWND hwndDesktop, LONG iSysValue, LONG lValue);

#define WA_WARNING 0
#define WA_NOTE 1
#define WA_ERROR 2
PMAPI BOOL WinAlarm(HWND hwndDesktop, ULONG rgfType);

/* ---- Presentation parameters --------------------------------------- */
#define PP_FOREGROUNDCOLOR 1L
/* Where a colour has an index form, its identifier is one above that of the RGB form. Odd and even
   don't tell them apart: the RGB forms are odd up to 13, even from 18 to 28 and odd again from 31. */
#define PP_FOREGROUNDCOLORINDEX 2L
#define PP_BACKGROUNDCOLOR 3L
#define PP_BACKGROUNDCOLORINDEX 4L
#define PP_HILITEFOREGROUNDCOLOR 5L
#define PP_HILITEFOREGROUNDCOLORINDEX 6L
#define PP_HILITEBACKGROUNDCOLOR 7L
#define PP_HILITEBACKGROUNDCOLORINDEX 8L
#define PP_DISABLEDFOREGROUNDCOLOR 9L
#define PP_DISABLEDFOREGROUNDCOLORINDEX 10L
#define PP_DISABLEDBACKGROUNDCOLOR 11L
#define PP_DISABLEDBACKGROUNDCOLORINDEX 12L
#define PP_BORDERCOLOR 13L
#define PP_BORDERCOLORINDEX 14L
/* The value is a text with the point size, a dot and the face name, such as "10.Courier", and its
   length includes the terminating zero. */
#define PP_FONTNAMESIZE 15L
#define PP_FONTHANDLE 16L
#define PP_RESERVED 17L
#define PP_ACTIVECOLOR 18L
#define PP_ACTIVECOLORINDEX 19L
#define PP_INACTIVECOLOR 20L
#define PP_INACTIVECOLORINDEX 21L
#define PP_ACTIVETEXTFGNDCOLOR 22L
#define PP_ACTIVETEXTFGNDCOLORINDEX 23L
#define PP_ACTIVETEXTBGNDCOLOR 24L
#define PP_ACTIVETEXTBGNDCOLORINDEX 25L
#define PP_INACTIVETEXTFGNDCOLOR 26L
#define PP_INACTIVETEXTFGNDCOLORINDEX 27L
#define PP_INACTIVETEXTBGNDCOLOR 28L
#define PP_INACTIVETEXTBGNDCOLORINDEX 29L
#define PP_SHADOW 30L
#define PP_MENUFOREGROUNDCOLOR 31L
#define PP_MENUFOREGROUNDCOLORINDEX 32L
#define PP_MENUBACKGROUNDCOLOR 33L
#define PP_MENUBACKGROUNDCOLORINDEX 34L
#define PP_MENUHILITEFGNDCOLOR 35L
#define PP_MENUHILITEFGNDCOLORINDEX 36L
#define PP_MENUHILITEBGNDCOLOR 37L
#define PP_MENUHILITEBGNDCOLORINDEX 38L
#define PP_MENUDISABLEDFGNDCOLOR 39L
#define PP_MENUDISABLEDFGNDCOLORINDEX 40L
#define PP_MENUDISABLEDBGNDCOLOR 41L
#define PP_MENUDISABLEDBGNDCOLORINDEX 42L
#define PP_USER 0x8000L

#define QPF_NOINHERIT 0x0001
/* Says that id1 names a colour index, to be handed back as an RGB value; QPF_ID2COLORINDEX does
   the same for id2. QPF_VALIDFLAGS is the four flags together: 1 + 2 + 4 + 8 = 0x000F. */
#define QPF_ID1COLORINDEX 0x0002
#define QPF_ID2COLORINDEX 0x0004
#define QPF_PURERGBCOLOR 0x0008
#define QPF_VALIDFLAGS 0x000F

/* Presentation parameters passed to WinCreateWindow: a PRESPARAMS block. */
typedef struct _PARAM {
    /* The value of cb bytes begins at ab, 8 bytes into the record. sizeof(PARAM) is 12 because of
       padding, so take the header's size from offsetof(PARAM, ab) when computing lengths. */
    ULONG id;
    ULONG cb;
    BYTE ab[1];
} PARAM, *PPARAM;
/* A block of one or more PARAM records behind a total length. The length leaves out cb itself: a
   single 4-byte colour takes 4 + 4 + 4 = 12 bytes, so cb is 12 and the block has 16. */
typedef struct _PRESPARAMS {
    ULONG cb; /* bytes of aparam that follow */
    PARAM aparam[1];
} PRESPARAMS, *PPRESPARAMS;

/* Stores cbParam bytes under the identifier and tells the window with WM_PRESPARAMCHANGED, so a
   window that caches colours or fonts can refresh them there. */
PMAPI BOOL WinSetPresParam(HWND hwnd, ULONG id, ULONG cbParam, PVOID pbParam);
/* Looks for id1 and then id2 and puts the one it found in *pulId. Returns the number of bytes
   stored, 0 for none. The owners are searched as well unless QPF_NOINHERIT is given. */
PMAPI ULONG WinQueryPresParam(HWND hwnd, ULONG id1, ULONG id2, PULONG pulId, ULONG cbBuf, PVOID pbBuf, ULONG fs);
PMAPI BOOL WinRemovePresParam(HWND hwnd, ULONG id);

/* ---- System colours (values of this PM layer) ----------------------- */
#define SYSCLR_SHADOWHILITEBGND (-100L)
/* These colours are negative numbers, -100 to -60 without a gap. As 32 bits their top byte is
   0xFF, which sets them apart from RGB values of the form 0x00RRGGBB. */
#define SYSCLR_SHADOWHILITEFGND (-99L)
#define SYSCLR_SHADOWTEXT (-98L)
#define SYSCLR_ENTRYFIELD (-97L)
#define SYSCLR_MENUDISABLEDTEXT (-96L)
#define SYSCLR_MENUHILITE (-95L)
#define SYSCLR_MENUHILITEBGND (-94L)
#define SYSCLR_PAGEBACKGROUND (-93L)
#define SYSCLR_FIELDBACKGROUND (-92L)
#define SYSCLR_BUTTONLIGHT (-91L)
#define SYSCLR_BUTTONMIDDLE (-90L)
#define SYSCLR_BUTTONDARK (-89L)
#define SYSCLR_BUTTONDEFAULT (-88L)
#define SYSCLR_TITLEBOTTOM (-87L)
#define SYSCLR_SHADOW (-86L)
#define SYSCLR_ICONTEXT (-85L)
#define SYSCLR_DIALOGBACKGROUND (-84L)
#define SYSCLR_HILITEFOREGROUND (-83L)
#define SYSCLR_HILITEBACKGROUND (-82L)
#define SYSCLR_INACTIVETITLETEXTBGND (-81L)
#define SYSCLR_ACTIVETITLETEXTBGND (-80L)
#define SYSCLR_INACTIVETITLETEXT (-79L)
#define SYSCLR_ACTIVETITLETEXT (-78L)
#define SYSCLR_OUTPUTTEXT (-77L)
#define SYSCLR_WINDOWSTATICTEXT (-76L)
#define SYSCLR_SCROLLBAR (-75L)
#define SYSCLR_BACKGROUND (-74L)
#define SYSCLR_ACTIVETITLE (-73L)
#define SYSCLR_INACTIVETITLE (-72L)
#define SYSCLR_MENU (-71L)
#define SYSCLR_WINDOW (-70L)
#define SYSCLR_WINDOWFRAME (-69L)
#define SYSCLR_MENUTEXT (-68L)
#define SYSCLR_WINDOWTEXT (-67L)
#define SYSCLR_TITLETEXT (-66L)
#define SYSCLR_ACTIVEBORDER (-65L)
#define SYSCLR_INACTIVEBORDER (-64L)
#define SYSCLR_APPWORKSPACE (-63L)
#define SYSCLR_HELPBACKGROUND (-62L)
#define SYSCLR_HELPTEXT (-61L)
#define SYSCLR_HELPHILITE (-60L)
/* Turns a SYSCLR_ value into the RGB colour now in force. Ask again on WM_SYSCOLORCHANGE instead
   of keeping the result. */
PMAPI LONG WinQuerySysColor(HWND hwndDesktop, LONG clr, LONG lReserved);

/* ---- Resources ----------------------------------------------------- */
PMAPI LONG WinLoadString(HAB hab, HMODULE hmod, ULONG id, LONG cchMax, PSZ pchBuffer);
PMAPI HWND WinLoadMenu(HWND hwndFrame, HMODULE hmod, ULONG idMenu);
PMAPI HACCEL WinLoadAccelTable(HAB hab, HMODULE hmod, ULONG idAccelTable);

/* ---- Frames -------------------------------------------------------- */
#define FCF_TITLEBAR 0x00000001UL
#define FCF_SYSMENU 0x00000002UL
#define FCF_MENU 0x00000004UL
#define FCF_SIZEBORDER 0x00000008UL
#define FCF_MINBUTTON 0x00000010UL
#define FCF_MAXBUTTON 0x00000020UL
/* Both button bits together, 0x10 | 0x20. Testing with a plain AND is true for one button alone,
   so compare the masked result with FCF_MINMAX to require both. */
#define FCF_MINMAX 0x00000030UL
#define FCF_VERTSCROLL 0x00000040UL
#define FCF_HORZSCROLL 0x00000080UL
#define FCF_DLGBORDER 0x00000100UL
#define FCF_BORDER 0x00000200UL
#define FCF_SHELLPOSITION 0x00000400UL
#define FCF_TASKLIST 0x00000800UL
#define FCF_NOBYTEALIGN 0x00001000UL
#define FCF_NOMOVEWITHOWNER 0x00002000UL
#define FCF_ICON 0x00004000UL
#define FCF_ACCELTABLE 0x00008000UL
#define FCF_SYSMODAL 0x00010000UL
#define FCF_SCREENALIGN 0x00020000UL
#define FCF_MOUSEALIGN 0x00040000UL
#define FCF_HIDEBUTTON 0x01000000UL
/* FCF_HIDEBUTTON with FCF_MAXBUTTON, so a test for the maximize button alone also matches it. */
#define FCF_HIDEMAX 0x01000020UL
#define FCF_AUTOICON 0x40000000UL
/* Title bar, system menu, menu, size border and both buttons make 0x003F; shell position and task
   list add 0x0C00, icon and accelerator table 0xC000. The menu, icon and table come from
   resources, so a program without a menu removes that bit: 0xCC3F & ~FCF_MENU is 0xCC3B. */
#define FCF_STANDARD 0x0000CC3FUL

/* The FS_ bits belong in the window style and the FCF_ bits in the creation flags, and the two
   sets don't match: 0x0200 is FS_SCREENALIGN here but FCF_BORDER there. */
#define FS_ICON 0x00000001UL
#define FS_ACCELTABLE 0x00000002UL
#define FS_SHELLPOSITION 0x00000004UL
#define FS_TASKLIST 0x00000008UL
#define FS_NOBYTEALIGN 0x00000010UL
#define FS_NOMOVEWITHOWNER 0x00000020UL
#define FS_SYSMODAL 0x00000040UL
#define FS_DLGBORDER 0x00000080UL
#define FS_BORDER 0x00000100UL
#define FS_SCREENALIGN 0x00000200UL
#define FS_MOUSEALIGN 0x00000400UL
#define FS_SIZEBORDER 0x00000800UL
#define FS_AUTOICON 0x00001000UL

#define FID_SYSMENU 0x8002
#define FID_TITLEBAR 0x8003
#define FID_MINMAX 0x8004
#define FID_MENU 0x8005
#define FID_VERTSCROLL 0x8006
#define FID_HORZSCROLL 0x8007
/* The program's own window within the frame. WinWindowFromID with this identifier finds it again
   when just the frame's handle is at hand. */
#define FID_CLIENT 0x8008

/* The control data of WC_FRAME. cb is the size of the whole record, which is 12 bytes: the ULONG
   needs alignment, so two bytes of padding follow cb. */
typedef struct _FRAMECDATA {
    USHORT cb;
    ULONG flCreateFlags;
    USHORT hmodResources;
    USHORT idResources;
} FRAMECDATA, *PFRAMECDATA;

/* Returns the frame and puts the client window into *phwndClient. pflCreateFlags points to FCF_
   bits, and idResources is the one identifier under which the menu, icon and accelerator table are
   looked up. */
PMAPI HWND WinCreateStdWindow(HWND hwndParent, ULONG flStyle, PULONG pflCreateFlags, PCSZ pszClientClass, PCSZ pszTitle,
                              ULONG styleClient, HMODULE hmod, ULONG idResources, PHWND phwndClient);
/* With fClient TRUE the rectangle of a frame becomes that of its client, with FALSE the reverse.
   Use FALSE to size a frame around a client area of known size. */
PMAPI BOOL WinCalcFrameRect(HWND hwndFrame, PRECTL prcl, BOOL fClient);

/* WM_SYSCOMMAND commands */
#define SC_SIZE 0x8000
#define SC_MOVE 0x8001
#define SC_MINIMIZE 0x8002
#define SC_MAXIMIZE 0x8003
#define SC_CLOSE 0x8004
#define SC_NEXT 0x8005
#define SC_APPMENU 0x8006
#define SC_SYSMENU 0x8007
#define SC_RESTORE 0x8008
#define SC_NEXTFRAME 0x8009
#define SC_TASKMANAGER 0x8011

/* Task list */
PMAPI BOOL WinQueryTaskTitle(HWND hwndFrame, PSZ pszTitle, ULONG cbTitle);

/* ---- Menus --------------------------------------------------------- */
#define MIT_END (-1)
/* Four names share -1, so the meaning depends on the message. A result packed as a 16-bit value
   arrives as 0xFFFF; cast it to SHORT before comparing, as 65535 is not equal to -1. */
#define MIT_NONE (-1)
#define MIT_MEMERROR (-1)
#define MIT_ERROR (-1)
#define MIT_FIRST (-2)
#define MIT_LAST (-3)
#define MID_NONE MIT_NONE
#define MID_ERROR (-1)

#define MIS_TEXT 0x0001
#define MIS_BITMAP 0x0002
#define MIS_SEPARATOR 0x0004
#define MIS_OWNERDRAW 0x0008
#define MIS_SUBMENU 0x0010
#define MIS_MULTMENU 0x0020
#define MIS_SYSCOMMAND 0x0040
#define MIS_HELP 0x0080
#define MIS_STATIC 0x0100
#define MIS_BUTTONSEPARATOR 0x0200
#define MIS_BREAK 0x0400
#define MIS_BREAKSEPARATOR 0x0800
#define MIS_GROUP 0x1000
#define MIS_SINGLE 0x2000

/* Attributes are the state of an item, kept apart from its MIS_ style. MM_SETITEMATTR takes a mask
   and the new bits: MPFROM2SHORT(MIA_CHECKED, MIA_CHECKED) sets the check mark and
   MPFROM2SHORT(MIA_CHECKED, 0) removes it, with the other attributes untouched. */
#define MIA_NODISMISS 0x0020
#define MIA_FRAMED 0x1000
#define MIA_CHECKED 0x2000
#define MIA_DISABLED 0x4000
#define MIA_HILITED 0x8000

#define MS_ACTIONBAR 0x0001
#define MS_TITLEBUTTON 0x0002
#define MS_VERTICALFLIP 0x0004
#define MS_CONDITIONALCASCADE 0x0040

/* Describes an item for MM_INSERTITEM, MM_QUERYITEM and MM_SETITEM. iPosition counts from 0, with
   MIT_END to append, and hwndSubMenu has a meaning for items with the MIS_SUBMENU style. The
   item's text is not here; it travels in the message's other parameter. */
typedef struct _MENUITEM {
    SHORT iPosition;
    USHORT afStyle;
    USHORT afAttribute;
    USHORT id;
    HWND hwndSubMenu;
    ULONG hItem;
} MENUITEM, *PMENUITEM;

#define MM_INSERTITEM 0x0180
#define MM_DELETEITEM 0x0181
#define MM_QUERYITEM 0x0182
#define MM_SETITEM 0x0183
#define MM_QUERYITEMCOUNT 0x0184
#define MM_STARTMENUMODE 0x0185
#define MM_ENDMENUMODE 0x0186
/* Takes an item out but keeps its submenu window and bitmap for further use, whereas MM_DELETEITEM
   frees them. After a removal the program is responsible for the submenu. */
#define MM_REMOVEITEM 0x0188
#define MM_SELECTITEM 0x0189
#define MM_QUERYSELITEMID 0x018a
#define MM_QUERYITEMTEXT 0x018b
#define MM_QUERYITEMTEXTLENGTH 0x018c
#define MM_SETITEMHANDLE 0x018d
#define MM_SETITEMTEXT 0x018e
#define MM_ITEMPOSITIONFROMID 0x018f
#define MM_ITEMIDFROMPOSITION 0x0190
#define MM_QUERYITEMATTR 0x0191
#define MM_SETITEMATTR 0x0192
#define MM_ISITEMVALID 0x0193
#define MM_QUERYITEMRECT 0x0194
#define MM_QUERYDEFAULTITEMID 0x0431
#define MM_SETDEFAULTITEMID 0x0432

#define PU_POSITIONONITEM 0x0001
#define PU_HCONSTRAIN 0x0002
#define PU_VCONSTRAIN 0x0004
#define PU_NONE 0x0000
/* The three DOWN values form a two-bit field: button 3 is 0x0018, the same bits as buttons 1 and 2
   together. Compare fs & 0x0018 with the value wanted. PU_MOUSEBUTTON1 to PU_MOUSEBUTTON3 further
   down are separate bits. */
#define PU_MOUSEBUTTON1DOWN 0x0008
#define PU_MOUSEBUTTON2DOWN 0x0010
#define PU_MOUSEBUTTON3DOWN 0x0018
#define PU_SELECTITEM 0x0020
#define PU_MOUSEBUTTON1 0x0040
#define PU_MOUSEBUTTON2 0x0080
#define PU_MOUSEBUTTON3 0x0100
#define PU_KEYBOARD 0x0200
/* x and y are relative to hwndParent, while hwndOwner receives the menu's messages. idItem matters
   with PU_POSITIONONITEM or PU_SELECTITEM. */
PMAPI BOOL WinPopupMenu(HWND hwndParent, HWND hwndOwner, HWND hwndMenu, LONG x, LONG y, LONG idItem, ULONG fs);
PMAPI HWND WinCreateMenu(HWND hwndParent, PVOID lpmt);

/* ---- Accelerators -------------------------------------------------- */
#define AF_CHAR 0x0001
#define AF_VIRTUALKEY 0x0002
#define AF_SCANCODE 0x0004
#define AF_SHIFT 0x0008
#define AF_CONTROL 0x0010
#define AF_ALT 0x0020
/* The AF_ bits from AF_CHAR to AF_ALT equal their KC_ counterparts, but this one does not: 0x0040
   is KC_KEYUP in a WM_CHAR, and KC_LONEKEY is 0x0100. Translate it before matching a key against
   an accelerator. */
#define AF_LONEKEY 0x0040
#define AF_SYSCOMMAND 0x0100
#define AF_HELP 0x0200
/* One key and the command it gives. fs says how key is read: AF_VIRTUALKEY with VK_F3 is the pair
   0x0002, 0x0022, and Ctrl with a character has fs 0x0011. */
typedef struct _ACCEL {
    USHORT fs;
    USHORT key;
    USHORT cmd;
} ACCEL, *PACCEL;
/* A header of 4 bytes followed by cAccel entries of 6 bytes, one of them already counted in
   sizeof. Three entries need 4 + 3 * 6 = 22 bytes. */
typedef struct _ACCELTABLE {
    USHORT cAccel;
    USHORT codepage;
    ACCEL aaccel[1];
} ACCELTABLE, *PACCELTABLE;
PMAPI HACCEL WinCreateAccelTable(HAB hab, PACCELTABLE pAccelTable);
PMAPI BOOL WinDestroyAccelTable(HACCEL haccel);
/* Returns a number of bytes. A call with pAccelTable NULL and a size of 0 gives the size needed,
   so call once to allocate and again to copy. */
PMAPI ULONG WinCopyAccelTable(HACCEL haccel, PACCELTABLE pAccelTable, ULONG cbCopyMax);
PMAPI BOOL WinSetAccelTable(HAB hab, HACCEL haccel, HWND hwndFrame);
PMAPI HACCEL WinQueryAccelTable(HAB hab, HWND hwndFrame);
/* When the key in *pqmsg matches an entry, the WM_CHAR is rewritten as WM_COMMAND, or as
   WM_SYSCOMMAND or WM_HELP when the entry says so, and TRUE is returned. */
PMAPI BOOL WinTranslateAccel(HAB hab, HWND hwnd, HACCEL haccel, PQMSG pqmsg);

/* ---- Dialogs ------------------------------------------------------- */
#define DID_OK 1
#define DID_CANCEL 2
/* The same value as MBID_ERROR. It comes back when a dialog could not be run or was cut short by a
   forced end, so test for DID_OK and not for "other than DID_CANCEL". */
#define DID_ERROR 0xffff

/* Bits a control returns for WM_QUERYDLGCODE, which tell the dialog how to treat it for the
   keyboard and the default button. They can be combined. */
#define DLGC_ENTRYFIELD 0x0001
#define DLGC_BUTTON 0x0002
#define DLGC_RADIOBUTTON 0x0004
#define DLGC_STATIC 0x0008
#define DLGC_DEFAULT 0x0010
#define DLGC_PUSHBUTTON 0x0020
#define DLGC_CHECKBOX 0x0040
#define DLGC_SCROLLBAR 0x0080
#define DLGC_MENU 0x0100
#define DLGC_TABONCLICK 0x0200
#define DLGC_MLE 0x0400

PMAPI HWND WinLoadDlg(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, ULONG idDlg,
                      PVOID pCreateParams);
/* Joins the whole life of a modal dialog: it loads it, runs it until WinDismissDlg and destroys
   it, then returns the result given there. pCreateParams reaches the dialog procedure in mp2 of
   WM_INITDLG. */
PMAPI ULONG WinDlgBox(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, ULONG idDlg,
                      PVOID pCreateParams);
/* Runs a dialog made by WinLoadDlg until it is dismissed. The window still exists afterwards, so
   its fields can be read, and the caller must end it with WinDestroyWindow. */
PMAPI ULONG WinProcessDlg(HWND hwndDlg);
/* Hides the dialog and sets the result, without destroying the window. The code after this call in
   the dialog procedure still runs. */
PMAPI BOOL WinDismissDlg(HWND hwndDlg, ULONG usResult);
/* Gives dialogs their keyboard handling and dismisses them on a WM_COMMAND. A procedure that wants
   to stay open after a button must handle that message itself and not pass it on. */
PMAPI MRESULT WinDefDlgProc(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2);
PMAPI ULONG WinQueryDlgItemText(HWND hwndDlg, ULONG idItem, LONG cchBufferMax, PSZ pchBuffer);
PMAPI BOOL WinSetDlgItemText(HWND hwndDlg, ULONG idItem, PCSZ pszText);
/* Returns FALSE when the text is not a number, so 0 in *pResult alone proves nothing. With fSigned
   FALSE, cast the result to USHORT: 40000 reads as -25536 in a SHORT. */
PMAPI BOOL WinQueryDlgItemShort(HWND hwndDlg, ULONG idItem, PSHORT pResult, BOOL fSigned);
PMAPI BOOL WinSetDlgItemShort(HWND hwndDlg, ULONG idItem, USHORT usValue, BOOL fSigned);
PMAPI MRESULT WinSendDlgItemMsg(HWND hwndDlg, ULONG idItem, ULONG msg, MPARAM mp1, MPARAM mp2);
#define EDI_FIRSTTABITEM 0
#define EDI_LASTTABITEM 1
#define EDI_NEXTTABITEM 2
#define EDI_PREVTABITEM 3
#define EDI_FIRSTGROUPITEM 4
#define EDI_LASTGROUPITEM 5
#define EDI_NEXTGROUPITEM 6
#define EDI_PREVGROUPITEM 7
/* The next and previous codes wrap around at the ends, so a loop over a group or the tab stops
   must stop when it meets its first window again. */
PMAPI HWND WinEnumDlgItem(HWND hwndDlg, HWND hwnd, ULONG code);

/* ---- Message boxes ------------------------------------------------- */
#define MB_OK 0x0000
/* The style is made of fields: buttons in the lowest four bits, the icon in the next four, the
   default button in the four above. Yes and No with a question mark and No as the default is
   0x0004 | 0x0010 | 0x0100 = 0x0114. The button sets are numbers, not flags. */
#define MB_OKCANCEL 0x0001
#define MB_RETRYCANCEL 0x0002
#define MB_ABORTRETRYIGNORE 0x0003
#define MB_YESNO 0x0004
#define MB_YESNOCANCEL 0x0005
#define MB_CANCEL 0x0006
#define MB_ENTER 0x0007
#define MB_ENTERCANCEL 0x0008
#define MB_NOICON 0x0000
#define MB_CUANOTIFICATION 0x0000
#define MB_ICONQUESTION 0x0010
#define MB_ICONEXCLAMATION 0x0020
#define MB_CUAWARNING 0x0020
#define MB_ICONASTERISK 0x0030
#define MB_ICONHAND 0x0040
#define MB_CUACRITICAL 0x0040
#define MB_QUERY MB_ICONQUESTION
#define MB_WARNING MB_CUAWARNING
#define MB_INFORMATION MB_ICONASTERISK
#define MB_CRITICAL MB_CUACRITICAL
#define MB_ERROR MB_CRITICAL
#define MB_DEFBUTTON1 0x0000
#define MB_DEFBUTTON2 0x0100
#define MB_DEFBUTTON3 0x0200
#define MB_APPLMODAL 0x0000
#define MB_SYSTEMMODAL 0x1000
#define MB_HELP 0x2000
#define MB_MOVEABLE 0x4000
#define MBID_OK 1
#define MBID_CANCEL 2
#define MBID_ABORT 3
#define MBID_RETRY 4
#define MBID_IGNORE 5
#define MBID_YES 6
#define MBID_NO 7
#define MBID_HELP 8
#define MBID_ENTER 9
/* Returned when the box could not be shown, and at once during a forced end. Code that asks before
   discarding something should go ahead on MBID_YES alone, so that this value is not taken for
   consent. */
#define MBID_ERROR 0xffff
PMAPI ULONG WinMessageBox(HWND hwndParent, HWND hwndOwner, PCSZ pszText, PCSZ pszCaption, ULONG idWindow,
                          ULONG flStyle);

/* ---- Clipboard ----------------------------------------------------- */
#define CF_TEXT 1
#define CF_BITMAP 2
#define CF_DSPTEXT 3
#define CF_DSPBITMAP 4
#define CF_METAFILE 5
#define CF_DSPMETAFILE 6
#define CF_PALETTE 9
/* UTF-8 text, a format of this PM layer: what other desktop programs copy. */
#define CF_UTF8TEXT 0x0100
#define CFI_OWNERFREE 0x0001
#define CFI_OWNERDISPLAY 0x0002
#define CFI_POINTER 0x0400
#define CFI_HANDLE 0x0200
PMAPI BOOL WinOpenClipbrd(HAB hab);
PMAPI BOOL WinCloseClipbrd(HAB hab);
/* Call it after opening and before storing. Without it, formats of the earlier contents could
   remain beside the new ones and readers might pick the old data. */
PMAPI BOOL WinEmptyClipbrd(HAB hab);
/* With CFI_POINTER, ulData is a pointer (as uintptr_t) to the zero-terminated
 * text; the clipboard keeps its own copy. */
PMAPI BOOL WinSetClipbrdData(HAB hab, uintptr_t ulData, ULONG fmt, ULONG rgfFmtInfo);
/* Returns a pointer (as uintptr_t) to the clipboard's own zero-terminated
 * copy, valid until the clipboard is emptied or closed; 0 when none. */
PMAPI uintptr_t WinQueryClipbrdData(HAB hab, ULONG fmt);
PMAPI BOOL WinQueryClipbrdFmtInfo(HAB hab, ULONG fmt, PULONG prgfFmtInfo);
/* Start with 0 and pass the format last returned to get the next; 0 marks the end. */
PMAPI ULONG WinEnumClipbrdFmts(HAB hab, ULONG fmt);

/* ---- Errors -------------------------------------------------------- */
typedef ULONG ERRORID;
/* Ask right after the call that failed, since a later call can replace the value. The PMERR_ codes
   of the profile calls are among its results. */
PMAPI ERRORID WinGetLastError(HAB hab);

/* ==== Standard control classes ======================================= */
#define WC_FRAME ((PCSZ)0xffff0001)
/* Class numbers dressed as pointers, so they must not be read as text. Code that accepts a class
   has to recognise these values before it treats the argument as a name. */
#define WC_COMBOBOX ((PCSZ)0xffff0002)
#define WC_BUTTON ((PCSZ)0xffff0003)
#define WC_MENU ((PCSZ)0xffff0004)
#define WC_STATIC ((PCSZ)0xffff0005)
#define WC_ENTRYFIELD ((PCSZ)0xffff0006)
#define WC_LISTBOX ((PCSZ)0xffff0007)
#define WC_SCROLLBAR ((PCSZ)0xffff0008)
#define WC_TITLEBAR ((PCSZ)0xffff0009)
#define WC_MLE ((PCSZ)0xffff000a)
#define WC_SPINBUTTON ((PCSZ)0xffff0020)
#define WC_CONTAINER ((PCSZ)0xffff0025)
#define WC_SLIDER ((PCSZ)0xffff0026)
#define WC_VALUESET ((PCSZ)0xffff0027)
#define WC_NOTEBOOK ((PCSZ)0xffff0028)

/* ---- Buttons ------------------------------------------------------- */
#define BS_PUSHBUTTON 0L
#define BS_CHECKBOX 1L
#define BS_AUTOCHECKBOX 2L
#define BS_RADIOBUTTON 3L
#define BS_AUTORADIOBUTTON 4L
#define BS_3STATE 5L
#define BS_AUTO3STATE 6L
#define BS_USERBUTTON 7L
/* A mask for the button's kind, which is a number from 0 to 7. BS_RADIOBUTTON is 3, the bits of
   BS_CHECKBOX and BS_AUTOCHECKBOX together, so compare the masked value. The styles below are
   flags. */
#define BS_PRIMARYSTYLES 0x000fL
#define BS_BITMAP 0x0040L
#define BS_ICON 0x0080L
#define BS_HELP 0x0100L
#define BS_SYSCOMMAND 0x0200L
#define BS_DEFAULT 0x0400L
#define BS_NOPOINTERFOCUS 0x0800L
#define BS_NOBORDER 0x1000L
#define BS_NOCURSORSELECT 0x2000L
#define BS_AUTOSIZE 0x4000L
#define BM_CLICK 0x0120
#define BM_QUERYCHECKINDEX 0x0121
#define BM_QUERYHILITE 0x0122
#define BM_SETHILITE 0x0123
#define BM_QUERYCHECK 0x0124
/* mp1 carries the new state: 0 unchecked, 1 checked and, for the three-state kinds, 2 for
   indeterminate. BM_QUERYCHECK returns the same numbers. */
#define BM_SETCHECK 0x0125
#define BM_SETDEFAULT 0x0126
/* Notifications come with WM_CONTROL, the control's identifier in the low word of mp1 and the code
   in the high word. A click in control 101 gives 0x00010065. Push buttons report through
   WM_COMMAND instead. */
#define BN_CLICKED 1
#define BN_DBLCLICKED 2
#define BN_PAINT 3

/* ---- Statics ------------------------------------------------------- */
#define SS_TEXT 0x0001L
#define SS_GROUPBOX 0x0002L
#define SS_ICON 0x0003L
#define SS_BITMAP 0x0004L
#define SS_FGNDRECT 0x0005L
#define SS_HALFTONERECT 0x0006L
#define SS_BKGNDRECT 0x0007L
#define SS_FGNDFRAME 0x0008L
#define SS_HALFTONEFRAME 0x0009L
#define SS_BKGNDFRAME 0x000aL
#define SS_SYSICON 0x000bL
/* A flag, unlike the numbers 1 to 11 above, which name the kind of static. SS_TEXT also takes DT_
   alignment flags in the same style: centred both ways is 0x0001 | 0x0100 | 0x0400 = 0x0501. */
#define SS_AUTOSIZE 0x0040L
#define SM_SETHANDLE 0x0100
#define SM_QUERYHANDLE 0x0101

/* ---- Entry fields -------------------------------------------------- */
#define ES_LEFT 0x00000000L
#define ES_CENTER 0x00000001L
#define ES_RIGHT 0x00000002L
#define ES_AUTOSCROLL 0x00000004L
#define ES_MARGIN 0x00000008L
#define ES_AUTOTAB 0x00000010L
#define ES_READONLY 0x00000020L
#define ES_COMMAND 0x00000040L
#define ES_UNREADABLE 0x00000080L
#define ES_AUTOSIZE 0x00000200L
#define EM_QUERYCHANGED 0x0140
#define EM_QUERYSEL 0x0141
/* mp1 holds the start in the low word and the end, which is exclusive, in the high word. The first
   three characters are MPFROM2SHORT(0, 3), or 0x00030000. */
#define EM_SETSEL 0x0142
#define EM_SETTEXTLIMIT 0x0143
#define EM_CUT 0x0144
#define EM_COPY 0x0145
#define EM_CLEAR 0x0146
#define EM_PASTE 0x0147
#define EM_QUERYFIRSTCHAR 0x0148
#define EM_SETFIRSTCHAR 0x0149
#define EM_QUERYREADONLY 0x014a
#define EM_SETREADONLY 0x014b
#define EM_SETINSERTMODE 0x014c
#define EN_SETFOCUS 0x0001
#define EN_KILLFOCUS 0x0002
/* The EN_ codes are not those of the multi-line control: 4 is EN_CHANGE here but MLN_TEXTOVERFLOW
   there, where a change is 7. A shared WM_CONTROL handler must look at the identifier first. */
#define EN_CHANGE 0x0004
#define EN_SCROLL 0x0008
#define EN_MEMERROR 0x0010
#define EN_OVERFLOW 0x0020
#define EN_INSERTMODETOGGLE 0x0040

/* ---- List boxes ---------------------------------------------------- */
#define LS_MULTIPLESEL 0x00000001L
#define LS_OWNERDRAW 0x00000002L
#define LS_NOADJUSTPOS 0x00000004L
#define LS_HORZSCROLL 0x00000008L
#define LS_EXTENDEDSEL 0x00000010L
/* Several names share a value: -1 is LIT_NONE, LIT_FIRST and LIT_END, and -3 is LIT_ERROR and
   LIT_SORTDESCENDING, so the message decides the meaning. Cast a result to SHORT before comparing,
   as 16-bit packing turns -1 into 65535. */
#define LIT_MEMERROR (-7)
#define LIT_ERROR (-3)
#define LIT_NONE (-1)
#define LIT_FIRST (-1)
#define LIT_END (-1)
#define LIT_SORTASCENDING (-2)
#define LIT_SORTDESCENDING (-3)
#define LM_QUERYITEMCOUNT 0x0160
#define LM_INSERTITEM 0x0161
#define LM_SETTOPINDEX 0x0162
/* The items behind the deleted one move down by one index. To delete several, go from the highest
   index to the lowest; after deleting 2, the former 3 is the new 2. */
#define LM_DELETEITEM 0x0163
#define LM_SELECTITEM 0x0164
/* mp1 says where to start. In a multiple selection begin with LIT_FIRST, then pass the index last
   returned, until the result is LIT_NONE. */
#define LM_QUERYSELECTION 0x0165
#define LM_SETITEMTEXT 0x0166
#define LM_QUERYITEMTEXTLENGTH 0x0167
#define LM_QUERYITEMTEXT 0x0168
#define LM_SETITEMHANDLE 0x0169
#define LM_QUERYITEMHANDLE 0x016a
#define LM_SEARCHSTRING 0x016b
#define LM_SETITEMHEIGHT 0x016c
#define LM_QUERYTOPINDEX 0x016d
#define LM_DELETEALL 0x016e
#define LN_SELECT 1
#define LN_SETFOCUS 2
#define LN_KILLFOCUS 3
#define LN_SCROLL 4
#define LN_ENTER 5
/* LM_SEARCHSTRING: mp1 = MPFROM2SHORT(LSS_*, start index), mp2 = the text */
#define LSS_SUBSTRING 0x0001
#define LSS_PREFIX 0x0002
#define LSS_CASESENSITIVE 0x0004

/* ---- Scroll bars --------------------------------------------------- */
#define SBS_HORZ 0L
#define SBS_VERT 1L
#define SBS_THUMBSIZE 2L
#define SBS_AUTOTRACK 4L
#define SBS_AUTOSIZE 0x2000L
/* mp1 is the slider position and mp2 the range as two 16-bit values, so longer contents must be
   scaled. For 100 lines with 20 in view the range is 0 to 80, the last first line that fills the
   window. */
#define SBM_SETSCROLLBAR 0x01a0
#define SBM_SETPOS 0x01a1
#define SBM_QUERYPOS 0x01a2
#define SBM_QUERYRANGE 0x01a3
/* Takes the visible and the total amount in mp1: 20 of 100 lines is MPFROM2SHORT(20, 100), or
   0x00640014. */
#define SBM_SETTHUMBSIZE 0x01a6
#define SB_LINEUP 1
#define SB_LINEDOWN 2
#define SB_LINELEFT 1
#define SB_LINERIGHT 2
#define SB_PAGEUP 3
#define SB_PAGEDOWN 4
#define SB_PAGELEFT 3
#define SB_PAGERIGHT 4
/* The command is in the high word of mp2 and the slider position in the low word: tracking at 42
   gives 0x0005002A. The position counts for the two slider commands; line and page steps are
   worked out by the receiver. */
#define SB_SLIDERTRACK 5
#define SB_SLIDERPOSITION 6
#define SB_ENDSCROLL 7

/* ---- Title bars ---------------------------------------------------- */
#define TBM_SETHILITE 0x01e3
#define TBM_QUERYHILITE 0x01e4

/* ---- Spin buttons -------------------------------------------------- */
#define SPBS_ALLCHARACTERS 0x00000000L
#define SPBS_NUMERICONLY 0x00000001L
#define SPBS_READONLY 0x00000002L
#define SPBS_MASTER 0x00000010L
#define SPBS_SERVANT 0x00000000L
#define SPBS_JUSTDEFAULT 0x00000000L
/* The justification is a two-bit field, with centre, 0x0C, being the left and right bits together.
   Mask with 0x0C and compare, or centred text is taken for left-justified. */
#define SPBS_JUSTLEFT 0x00000008L
#define SPBS_JUSTRIGHT 0x00000004L
#define SPBS_JUSTCENTER 0x0000000CL
#define SPBS_NOBORDER 0x00000020L
#define SPBS_FASTSPIN 0x00000100L
#define SPBM_OVERRIDESETLIMITS 0x0200
#define SPBM_QUERYLIMITS 0x0201
#define SPBM_SETTEXTLIMIT 0x0202
#define SPBM_SPINUP 0x0203
#define SPBM_SPINDOWN 0x0204
#define SPBM_QUERYVALUE 0x0205
#define SPBM_SETARRAY 0x0206
/* The upper limit comes first, in mp1, and the lower one in mp2. For hours from 1 to 24, pass
   MPFROMLONG(24) and then MPFROMLONG(1). */
#define SPBM_SETLIMITS 0x0207
#define SPBM_SETCURRENTVALUE 0x0208
#define SPBM_SETMASTER 0x0209
#define SPBQ_UPDATEIFVALID 0
#define SPBQ_ALWAYSUPDATE 1
#define SPBQ_DONOTUPDATE 3
/* The notification codes go on from the message numbers above but are not messages: they arrive in
   the high word of mp1 of WM_CONTROL. */
#define SPBN_UPARROW 0x20a
#define SPBN_DOWNARROW 0x20b
#define SPBN_ENDSPIN 0x20c
#define SPBN_CHANGE 0x20d
#define SPBN_SETFOCUS 0x20e
#define SPBN_KILLFOCUS 0x20f

/* ---- Value sets ---------------------------------------------------- */
#define VS_BITMAP 0x0001
#define VS_ICON 0x0002
#define VS_TEXT 0x0004
#define VS_RGB 0x0008
#define VS_COLORINDEX 0x0010
#define VS_BORDER 0x0020
#define VS_ITEMBORDER 0x0040
#define VS_SCALEBITMAPS 0x0080
#define VS_RIGHTTOLEFT 0x0100
#define VS_OWNERDRAW 0x0200
/* The control data a value set needs at creation, as it has no grid without it. cbSize is the size
   of the record, 8 bytes. */
typedef struct _VSCDATA {
    ULONG cbSize;
    USHORT usRowCount;
    USHORT usColumnCount;
} VSCDATA, *PVSCDATA;
/* These describe one item, the VS_ styles the whole control. The first five values agree, but
   0x0020 is VS_BORDER there and VIA_OWNERDRAW here. */
#define VIA_BITMAP 0x0001
#define VIA_ICON 0x0002
#define VIA_TEXT 0x0004
#define VIA_RGB 0x0008
#define VIA_COLORINDEX 0x0010
#define VIA_OWNERDRAW 0x0020
#define VIA_DISABLED 0x0040
#define VIA_DRAGGABLE 0x0080
#define VIA_DROPONABLE 0x0100
#define VM_QUERYITEM 0x0375
#define VM_QUERYITEMATTR 0x0376
#define VM_QUERYMETRICS 0x0377
#define VM_QUERYSELECTEDITEM 0x0378
/* mp1 names the item as MPFROM2SHORT(row, column), both counted from 1. Row 2, column 3 is
   0x00030002. */
#define VM_SELECTITEM 0x0379
#define VM_SETITEM 0x037a
#define VM_SETITEMATTR 0x037b
#define VM_SETMETRICS 0x037c
#define VN_SELECT 120
#define VN_ENTER 121
#define VN_SETFOCUS 126
#define VN_KILLFOCUS 127

/* ---- Help manager -------------------------------------------------- */
typedef USHORT* PHELPSUBTABLE;
/* Links a window to its help: one entry per application window, with a list of its controls'
   panels and the panel for general help. The table is an array that ends with an entry of zeros. */
typedef struct _HELPTABLE {
    USHORT idAppWindow;
    PHELPSUBTABLE phstHelpSubTable;
    USHORT idExtPanel;
} HELPTABLE, *PHELPTABLE;
/* Set cb to the size of the record before the call. WinCreateHelpInstance reports through
   ulReturnCode, 0 for success, so check that as well as the returned handle. */
typedef struct _HELPINIT {
    ULONG cb;
    ULONG ulReturnCode;
    PSZ pszTutorialName;
    PHELPTABLE phtHelpTable;
    HMODULE hmodHelpTableModule;
    HMODULE hmodAccelActionBarModule;
    ULONG idAccelTable;
    ULONG idActionBar;
    PSZ pszHelpWindowTitle;
    ULONG fShowPanelId;
    PSZ pszHelpLibraryName;
} HELPINIT, *PHELPINIT;
#define CMIC_HIDE_PANEL_ID 0x0000
#define CMIC_SHOW_PANEL_ID 0x0001
#define CMIC_TOGGLE_PANEL_ID 0x0002
/* The two values go in mp2 of HM_DISPLAY_HELP and say how mp1 is read: as a panel's number or as a
   pointer to its name. A mismatch makes a number be read as an address. */
#define HM_RESOURCEID 0
#define HM_PANELNAME 1
#define HM_DISMISS_WINDOW 0x0221
#define HM_DISPLAY_HELP 0x0222
#define HM_EXT_HELP 0x0223
#define HM_SET_ACTIVE_WINDOW 0x0226
#define HM_HELP_INDEX 0x022b
#define HM_HELP_CONTENTS 0x022c
#define HM_KEYS_HELP 0x022d
#define HM_SET_HELP_LIBRARY_NAME 0x022e
#define HM_ERROR 0x022f
#define HM_HELPSUBITEM_NOT_FOUND 0x0224
#define HM_QUERY_KEYS_HELP 0x0225
/* Results of the help manager (HELPINIT ulReturnCode, HM_ message results) */
#define HMERR_NO_FRAME_WND_IN_CHAIN 0x00001001UL
#define HMERR_INVALID_ASSOC_APP_WND 0x00001002UL
#define HMERR_INVALID_ASSOC_HELP_INST 0x00001003UL
#define HMERR_INVALID_DESTROY_HELP_INST 0x00001004UL
#define HMERR_NO_HELP_INST_IN_CHAIN 0x00001005UL
#define HMERR_INVALID_HELP_INSTANCE_HDL 0x00001006UL
#define HMERR_INVALID_QUERY_APP_WND 0x00001007UL
#define HMERR_HELP_INST_CALLED_INVALID 0x00001008UL
#define HMERR_HELPTABLE_UNDEFINE 0x00001009UL
#define HMERR_HELP_INSTANCE_UNDEFINE 0x0000100AUL
#define HMERR_HELPITEM_NOT_FOUND 0x0000100BUL
#define HMERR_INVALID_HELPSUBITEM_SIZE 0x0000100CUL
#define HMERR_HELPSUBITEM_NOT_FOUND 0x0000100DUL
#define HMERR_INDEX_NOT_FOUND 0x00002001UL
#define HMERR_CONTENT_NOT_FOUND 0x00002002UL
#define HMERR_OPEN_LIB_FILE 0x00002003UL
#define HMERR_READ_LIB_FILE 0x00002004UL
#define HMERR_INVALID_LIB_FILE 0x00002006UL
#define HMERR_NO_MEMORY 0x00002007UL
#define HMERR_PANEL_NOT_FOUND 0x00002010UL
#define HMERR_INVALID_INIT_STRUCTURE 0x00002012UL
PMAPI HWND WinCreateHelpInstance(HAB hab, PHELPINIT phinitHMInitStructure);
PMAPI BOOL WinDestroyHelpInstance(HWND hwndHelpInstance);
/* Ties the instance to the window whose help requests it serves, usually the frame. Passing
   NULLHANDLE as the instance undoes this, which comes before WinDestroyHelpInstance. */
PMAPI BOOL WinAssociateHelpInstance(HWND hwndHelpInstance, HWND hwndApp);
PMAPI HWND WinQueryHelpInstance(HWND hwndApp);

PM_EXTERN_C_END

#endif
