/* Basic types of the PM interface: fixed-width integers, handles, records
 * shared by every part of the PM layer and the programs built on it.
 * Handles are 32-bit indexes into the layer's handle tables; message
 * parameters and results are pointer-sized because messages carry pointers. */
#ifndef PM_PMTYPES_H
#define PM_PMTYPES_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define PM_EXTERN_C_BEGIN extern "C" {
#define PM_EXTERN_C_END }
#else
#define PM_EXTERN_C_BEGIN
#define PM_EXTERN_C_END
#endif

/* Default visibility keeps a function exported even when the layer is built with hidden symbols as
   the default. */
#define PMAPI __attribute__((visibility("default")))
#define EXPENTRY

typedef uint32_t ULONG;
typedef int32_t LONG;
typedef uint16_t USHORT;
typedef int16_t SHORT;
typedef uint8_t UCHAR;
typedef uint8_t BYTE;
typedef char CHAR;
/* A BOOL is a 32-bit integer, so test it for zero or non-zero; comparing with TRUE misses a true
   value other than 1. */
typedef uint32_t BOOL;
typedef void VOID;
typedef void* PVOID;
typedef ULONG* PULONG;
typedef LONG* PLONG;
typedef USHORT* PUSHORT;
typedef SHORT* PSHORT;
typedef BYTE* PBYTE;
typedef char* PSZ;
typedef const char* PCSZ;
typedef char* PCH;
typedef BOOL* PBOOL;
typedef LONG FIXED;
typedef ULONG APIRET;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
#ifndef NULL
#define NULL 0
#endif

/* The value is the integer part plus a fraction in 65536ths: MAKEFIXED(12, 0x8000) is 0x000C8000,
   or 12.5. The fraction counts upward for negatives too, so MAKEFIXED(-1, 0x8000) is -0.5. */
#define MAKEFIXED(intpart, fractpart) ((FIXED)(((ULONG)(USHORT)(intpart) << 16) | (USHORT)(fractpart)))
/* Gives the high half as a signed number, which rounds downward: -0.5 yields -1, with FIXEDFRAC
   giving 0x8000. */
#define FIXEDINT(fx) ((SHORT)((ULONG)(fx) >> 16))
#define FIXEDFRAC(fx) ((USHORT)(fx))

typedef ULONG LHANDLE;
typedef LHANDLE HWND;
typedef LHANDLE HAB;
typedef LHANDLE HMQ;
typedef LHANDLE HPS;
typedef LHANDLE HDC;
typedef LHANDLE HPOINTER;
typedef LHANDLE HBITMAP;
typedef LHANDLE HACCEL;
typedef LHANDLE HMODULE;
typedef LHANDLE HINI;
typedef LHANDLE HSTR;
typedef LHANDLE HRGN;
typedef LHANDLE HOBJECT;
typedef LHANDLE HAPP;
typedef HWND* PHWND;
typedef HMODULE* PHMODULE;

#define NULLHANDLE ((LHANDLE)0)

typedef void* MPARAM;
typedef void* MRESULT;
typedef MPARAM* PMPARAM;

typedef MRESULT(EXPENTRY* PFNWP)(HWND, ULONG, MPARAM, MPARAM);
/* A neutral function pointer type; cast it back to the real signature before calling through it. */
typedef void(EXPENTRY* PFN)(void);

/* Packing of message parameters, as the platform does it. */
#define MPVOID ((MPARAM)0)
#define MPFROMP(p) ((MPARAM)(void*)(p))
#define MPFROMHWND(hwnd) ((MPARAM)(uintptr_t)(HWND)(hwnd))
#define MPFROMCHAR(ch) ((MPARAM)(uintptr_t)(USHORT)(ch))
#define MPFROMSHORT(s) ((MPARAM)(uintptr_t)(USHORT)(s))
#define MPFROM2SHORT(s1, s2) ((MPARAM)(uintptr_t)(((ULONG)(USHORT)(s1)) | ((ULONG)(USHORT)(s2) << 16)))
#define MPFROMSH2CH(s, uch1, uch2) \
    ((MPARAM)(uintptr_t)(((ULONG)(USHORT)(s)) | ((ULONG)(UCHAR)(uch1) << 16) | ((ULONG)(UCHAR)(uch2) << 24)))
/* Goes through ULONG, so -1 arrives as 0xFFFFFFFF without sign extension to pointer width. A
   receiver that wants a signed number casts LONGFROMMP to LONG. */
#define MPFROMLONG(l) ((MPARAM)(uintptr_t)(ULONG)(l))

#define PVOIDFROMMP(mp) ((void*)(mp))
#define HWNDFROMMP(mp) ((HWND)(uintptr_t)(mp))
#define CHAR1FROMMP(mp) ((UCHAR)((uintptr_t)(mp)))
#define CHAR2FROMMP(mp) ((UCHAR)((uintptr_t)(mp) >> 8))
#define CHAR3FROMMP(mp) ((UCHAR)((uintptr_t)(mp) >> 16))
#define CHAR4FROMMP(mp) ((UCHAR)((uintptr_t)(mp) >> 24))
#define SHORT1FROMMP(mp) ((USHORT)(uintptr_t)(mp))
#define SHORT2FROMMP(mp) ((USHORT)((uintptr_t)(mp) >> 16))
#define LONGFROMMP(mp) ((ULONG)(uintptr_t)(mp))

#define MRFROMP(p) ((MRESULT)(void*)(p))
#define MRFROMSHORT(s) ((MRESULT)(uintptr_t)(USHORT)(s))
#define MRFROM2SHORT(s1, s2) ((MRESULT)(uintptr_t)(((ULONG)(USHORT)(s1)) | ((ULONG)(USHORT)(s2) << 16)))
#define MRFROMLONG(l) ((MRESULT)(uintptr_t)(ULONG)(l))
#define PVOIDFROMMR(mr) ((void*)(mr))
#define SHORT1FROMMR(mr) ((USHORT)(uintptr_t)(mr))
#define SHORT2FROMMR(mr) ((USHORT)((uintptr_t)(mr) >> 16))
#define LONGFROMMR(mr) ((ULONG)(uintptr_t)(mr))

/* The low half comes first: MAKEULONG(0x5678, 0x1234) is 0x12345678. The shift binds tighter than
   the OR, so just h is moved up. */
#define MAKEULONG(l, h) ((ULONG)(((USHORT)(l)) | ((ULONG)((USHORT)(h))) << 16))
#define MAKELONG(l, h) ((LONG)MAKEULONG(l, h))
#define MAKEUSHORT(l, h) (((USHORT)(l)) | ((USHORT)(h)) << 8)
#define LOUCHAR(w) ((UCHAR)(w))
#define HIUCHAR(w) ((UCHAR)(((USHORT)(w) >> 8) & 0xff))
#define LOUSHORT(l) ((USHORT)((ULONG)(l)))
#define HIUSHORT(l) ((USHORT)(((ULONG)(l) >> 16) & 0xffff))

typedef struct _POINTL {
    LONG x;
    LONG y;
} POINTL, *PPOINTL;

/* With exclusive edges the width is xRight - xLeft: {0, 0, 10, 5} covers x 0 to 9 and y 0 to 4.
   The field order equals two POINTL records, lower left then upper right. */
typedef struct _RECTL { /* right and top edges are exclusive */
    LONG xLeft;
    LONG yBottom;
    LONG xRight;
    LONG yTop;
} RECTL, *PRECTL;

typedef struct _SIZEL {
    LONG cx;
    LONG cy;
} SIZEL, *PSIZEL;

/* Window position record: 36 bytes, the layout the settings record stores. */
typedef struct _SWP {
    /* Height stands before width and y before x, so a positional initializer must follow this
       order and not that of the WinSetWindowPos arguments. */
    ULONG fl;
    LONG cy;
    LONG cx;
    LONG y;
    LONG x;
    HWND hwndInsertBehind;
    HWND hwnd;
    ULONG ulReserved1;
    ULONG ulReserved2;
} SWP, *PSWP;

/* The message parameters are pointer-sized, so with 8-byte pointers the record takes 40 bytes;
   don't assume a fixed size for it. */
typedef struct _QMSG {
    HWND hwnd;
    ULONG msg;
    MPARAM mp1;
    MPARAM mp2;
    ULONG time;
    POINTL ptl;
    ULONG reserved;
} QMSG, *PQMSG;

#define CCHMAXPATH 260
#define CCHMAXPATHCOMP 256

#ifdef __cplusplus
static_assert(sizeof(SWP) == 36, "SWP is 36 bytes");
#endif

#endif
