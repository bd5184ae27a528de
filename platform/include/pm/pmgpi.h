/* Graphics interface of the PM layer: colours, lines and boxes, text,
 * logical fonts and their metrics, bitmaps. Texts are code page 850. */
#ifndef PM_PMGPI_H
#define PM_PMGPI_H

#include "pmtypes.h"

PM_EXTERN_C_BEGIN

#define GPI_ERROR 0L
#define GPI_OK 1L
#define GPI_ALTERROR (-1L)

/* ---- Colours ------------------------------------------------------- */
#define CLR_NOINDEX (-254L)
#define CLR_ERROR (-255L)
#define CLR_DEFAULT (-3L)
#define CLR_WHITE (-2L)
#define CLR_BLACK (-1L)
#define CLR_BACKGROUND 0L
#define CLR_BLUE 1L
#define CLR_RED 2L
#define CLR_PINK 3L
#define CLR_GREEN 4L
#define CLR_CYAN 5L
#define CLR_YELLOW 6L
#define CLR_NEUTRAL 7L
#define CLR_DARKGRAY 8L
#define CLR_DARKBLUE 9L
#define CLR_DARKRED 10L
#define CLR_DARKPINK 11L
#define CLR_DARKGREEN 12L
#define CLR_DARKCYAN 13L
#define CLR_BROWN 14L
#define CLR_PALEGRAY 15L

#define RGB_ERROR (-255L)
#define RGB_BLACK 0x00000000L
#define RGB_BLUE 0x000000FFL
#define RGB_GREEN 0x0000FF00L
#define RGB_CYAN 0x0000FFFFL
#define RGB_RED 0x00FF0000L
#define RGB_PINK 0x00FF00FFL
#define RGB_YELLOW 0x00FFFF00L
#define RGB_WHITE 0x00FFFFFFL

typedef struct _RGB2 {
    /* Blue comes first so that on a little-endian host the four bytes, read as one LONG with
       fcOptions 0, form 0x00RRGGBB, the layout of the RGB_* values: bRed 0xFF alone gives
       0x00FF0000, which is RGB_RED. */
    BYTE bBlue;
    BYTE bGreen;
    BYTE bRed;
    BYTE fcOptions;
} RGB2, *PRGB2;

/* LCOL_* are bits for flOptions and may be combined; LCOLF_* are plain numbers for lFormat, of
   which one is chosen. */
#define LCOL_RESET 0x0001L
#define LCOL_REALIZABLE 0x0002L
#define LCOL_PURECOLOR 0x0004L
#define LCOL_OVERRIDE_DEFAULT_COLORS 0x0008L
#define LCOLF_DEFAULT 0L
#define LCOLF_INDRGB 1L
#define LCOLF_CONSECRGB 2L
#define LCOLF_RGB 3L
/* LCOLF_RGB makes later colour arguments direct 0x00RRGGBB values in place of CLR_* indexes, so
   CLR_RED (2) would then draw as a nearly black blue. LCOLF_CONSECRGB assigns the table's colours
   to consecutive indexes from lStart. */
PMAPI BOOL GpiCreateLogColorTable(HPS hps, ULONG flOptions, LONG lFormat, LONG lStart, LONG lCount,
                                  const LONG* alTable);
PMAPI LONG GpiQueryRGBColor(HPS hps, ULONG flOptions, LONG lColorIndex);
PMAPI BOOL GpiSetColor(HPS hps, LONG lColor);
/* Negative results can be ordinary colours (CLR_WHITE is -2), so test for failure against
   CLR_ERROR, not by sign. */
PMAPI LONG GpiQueryColor(HPS hps);
PMAPI BOOL GpiSetBackColor(HPS hps, LONG lColor);
PMAPI LONG GpiQueryBackColor(HPS hps);
#define BM_DEFAULT 0L
#define BM_OR 1L
#define BM_OVERPAINT 2L
#define BM_LEAVEALONE 5L
PMAPI BOOL GpiSetBackMix(HPS hps, LONG lMixMode);
#define FM_DEFAULT 0L
#define FM_OR 1L
#define FM_OVERPAINT 2L
#define FM_XOR 4L
#define FM_LEAVEALONE 5L
#define FM_INVERT 10L
/* FM_XOR drawn twice with the same colour restores the pels, as tracking lines need: 0xF0 ^ 0x3C
   is 0xCC, and 0xCC ^ 0x3C is 0xF0 again. */
PMAPI BOOL GpiSetMix(HPS hps, LONG lMixMode);

/* ---- Lines and areas ----------------------------------------------- */
PMAPI BOOL GpiMove(HPS hps, const POINTL* pptl);
/* Starts at the current position and leaves it at *pptl, so a GpiMove sets the start and further
   calls continue the line. */
PMAPI LONG GpiLine(HPS hps, const POINTL* pptl);
/* The first line starts at the current position, not at aptl[0]: lCount points give lCount lines,
   and four points after a GpiMove to a corner can close a rectangle. */
PMAPI LONG GpiPolyLine(HPS hps, LONG lCount, const POINTL* aptl);
PMAPI BOOL GpiQueryCurrentPosition(HPS hps, PPOINTL pptl);
PMAPI BOOL GpiSetCurrentPosition(HPS hps, const POINTL* pptl);
/* DRO_OUTLINEFILL is DRO_FILL and DRO_OUTLINE together (1 | 2 = 3). */
#define DRO_FILL 1L
#define DRO_OUTLINE 2L
#define DRO_OUTLINEFILL 3L
/* The current position is one corner and *pptl the opposite one, both part of the box: from (0,0)
   to (9,9) covers 10 by 10 pels. Zero for lHRound and lVRound gives square corners. */
PMAPI LONG GpiBox(HPS hps, LONG lControl, const POINTL* pptl, LONG lHRound, LONG lVRound);
PMAPI LONG GpiSetPel(HPS hps, const POINTL* pptl);
PMAPI LONG GpiQueryPel(HPS hps, const POINTL* pptl);
PMAPI BOOL GpiErase(HPS hps);
#define LINETYPE_DEFAULT 0L
#define LINETYPE_DOT 1L
#define LINETYPE_SHORTDASH 2L
#define LINETYPE_DASHDOT 3L
#define LINETYPE_DOUBLEDOT 4L
#define LINETYPE_LONGDASH 5L
#define LINETYPE_DASHDOUBLEDOT 6L
#define LINETYPE_SOLID 7L
#define LINETYPE_INVISIBLE 8L
#define LINETYPE_ALTERNATE 9L
PMAPI BOOL GpiSetLineType(HPS hps, LONG lLineType);

/* ---- Clipping ------------------------------------------------------ */
#define RGN_ERROR 0L
/* RGN_NULL is a success that leaves nothing visible; failure is RGN_ERROR, so a nonzero result
   does not mean that drawing will show. */
#define RGN_NULL 1L
#define RGN_RECT 2L
#define RGN_COMPLEX 3L
PMAPI LONG GpiIntersectClipRectangle(HPS hps, const RECTL* prcl);
PMAPI LONG GpiExcludeClipRectangle(HPS hps, const RECTL* prcl);

/* ---- Fonts --------------------------------------------------------- */
#define FACESIZE 32
typedef struct _FATTRS { /* 56 bytes */
    USHORT usRecordLength;
    USHORT fsSelection;
    /* Zero asks for the closest font by the other fields; the lMatch of a FONTMETRICS record from
       GpiQueryFonts asks for that particular font. */
    LONG lMatch;
    CHAR szFacename[FACESIZE];
    USHORT idRegistry;
    USHORT usCodePage;
    LONG lMaxBaselineExt;
    LONG lAveCharWidth;
    USHORT fsType;
    USHORT fsFontUse;
} FATTRS, *PFATTRS;

#define FATTR_SEL_ITALIC 0x0001
#define FATTR_SEL_UNDERSCORE 0x0002
#define FATTR_SEL_OUTLINE 0x0008
#define FATTR_SEL_STRIKEOUT 0x0010
#define FATTR_SEL_BOLD 0x0020
#define FATTR_TYPE_KERNING 0x0004
#define FATTR_TYPE_MBCS 0x0008
#define FATTR_TYPE_DBCS 0x0010
#define FATTR_TYPE_ANTIALIASED 0x0020
#define FATTR_FONTUSE_NOMIX 0x0002
#define FATTR_FONTUSE_OUTLINE 0x0004
#define FATTR_FONTUSE_TRANSFORMABLE 0x0008

#define FM_TYPE_FIXED 0x0001
#define FM_TYPE_LICENSED 0x0002
#define FM_TYPE_KERNING 0x0004
#define FM_TYPE_DBCS 0x0010
/* This mask contains the FM_TYPE_DBCS bit (0x0018 against 0x0010), so compare the masked value
   with the whole constant; a nonzero test would also accept a font with just the DBCS bit.
   FATTR_TYPE_MBCS differs: it is the single bit 0x0008. */
#define FM_TYPE_MBCS 0x0018
#define FM_SEL_ITALIC 0x0001
#define FM_SEL_UNDERSCORE 0x0002
#define FM_SEL_NEGATIVE 0x0004
#define FM_SEL_OUTLINE 0x0008
#define FM_SEL_STRIKEOUT 0x0010
#define FM_SEL_BOLD 0x0020
/* Tells in fsDefn that the glyphs are scalable outlines; FM_SEL_OUTLINE in fsSelection is about a
   hollow look instead. */
#define FM_DEFN_OUTLINE 0x0001
#define FM_DEFN_IFI 0x0002
#define FM_DEFN_WIN 0x0004
#define FM_DEFN_GENERIC 0x8000

typedef struct _PANOSE {
    BYTE bFamilyType;
    BYTE bSerifStyle;
    BYTE bWeight;
    BYTE bProportion;
    BYTE bContrast;
    BYTE bStrokeVariation;
    BYTE bArmStyle;
    BYTE bLetterform;
    BYTE bMidline;
    BYTE bXHeight;
    BYTE fbPassedISO;
    BYTE fbFailedISO;
} PANOSE;

typedef struct _FONTMETRICS {
    CHAR szFamilyname[FACESIZE];
    CHAR szFacename[FACESIZE];
    USHORT idRegistry;
    USHORT usCodePage;
    LONG lEmHeight;
    LONG lXHeight;
    LONG lMaxAscender;
    LONG lMaxDescender;
    LONG lLowerCaseAscent;
    LONG lLowerCaseDescent;
    LONG lInternalLeading;
    LONG lExternalLeading;
    LONG lAveCharWidth;
    LONG lMaxCharInc;
    LONG lEmInc;
    /* The full line height without external leading: lMaxAscender plus lMaxDescender, the latter
       counted as a positive distance below the baseline. */
    LONG lMaxBaselineExt;
    SHORT sCharSlope;
    SHORT sInlineDir;
    SHORT sCharRot;
    USHORT usWeightClass;
    USHORT usWidthClass;
    SHORT sXDeviceRes;
    SHORT sYDeviceRes;
    SHORT sFirstChar;
    SHORT sLastChar;
    SHORT sDefaultChar;
    SHORT sBreakChar;
    /* In tenths of a point: 120 is a 12-point font. */
    SHORT sNominalPointSize;
    SHORT sMinimumPointSize;
    SHORT sMaximumPointSize;
    USHORT fsType;
    USHORT fsDefn;
    USHORT fsSelection;
    USHORT fsCapabilities;
    LONG lSubscriptXSize;
    LONG lSubscriptYSize;
    LONG lSubscriptXOffset;
    LONG lSubscriptYOffset;
    LONG lSuperscriptXSize;
    LONG lSuperscriptYSize;
    LONG lSuperscriptXOffset;
    LONG lSuperscriptYOffset;
    LONG lUnderscoreSize;
    LONG lUnderscorePosition;
    LONG lStrikeoutSize;
    LONG lStrikeoutPosition;
    SHORT sKerningPairs;
    SHORT sFamilyClass;
    LONG lMatch;
    LONG FamilyNameAtom;
    LONG FaceNameAtom;
    PANOSE panose;
} FONTMETRICS, *PFONTMETRICS;

typedef struct _STR8 {
    CHAR str8[8];
} STR8, *PSTR8;

/* Both results are nonzero, so a plain truth test cannot tell a matched font from the default one
   taken in its place. */
#define FONT_DEFAULT 1L
#define FONT_MATCH 2L
#define LCID_ERROR (-1L)
#define LCID_DEFAULT 0L
PMAPI LONG GpiCreateLogFont(HPS hps, const STR8* pName, LONG lLcid, const FATTRS* pfat);
/* Select another set first, usually with GpiSetCharSet(hps, LCID_DEFAULT): an id that is still the
   current character set cannot be deleted. */
PMAPI BOOL GpiDeleteSetId(HPS hps, LONG lLcid);
PMAPI BOOL GpiSetCharSet(HPS hps, LONG llcid);
PMAPI LONG GpiQueryCharSet(HPS hps);
PMAPI BOOL GpiQueryFontMetrics(HPS hps, LONG lMetricsLength, PFONTMETRICS pfmMetrics);
/* Lists the installed fonts (QF_PUBLIC); *pcFonts in: how many records fit,
 * out: how many were written; returns the number not returned. */
#define QF_PUBLIC 0x0001L
#define QF_PRIVATE 0x0002L
/* With *pcFonts 0 the result is the total, which sizes the buffer for a second call.
   lMetricsLength is the size of one record, normally sizeof(FONTMETRICS). */
PMAPI LONG GpiQueryFonts(HPS hps, ULONG flOptions, PCSZ pszFacename, PLONG pcFonts, LONG lMetricsLength,
                         PFONTMETRICS afmMetrics);
/* FIXED holds 16 fraction bits, so whole pels are shifted up: 12 becomes 12 * 65536 = 0x000C0000. */
typedef struct _SIZEF {
    FIXED cx;
    FIXED cy;
} SIZEF, *PSIZEF;
PMAPI BOOL GpiSetCharBox(HPS hps, const SIZEF* psizfxBox);

/* ---- Text ---------------------------------------------------------- */
PMAPI LONG GpiCharString(HPS hps, LONG lCount, PCSZ pchString);
/* lCount is in bytes, not characters: under code page 1208 an "ä" counts as 2. The current
   position moves past the text, so a following GpiCharString continues it. */
PMAPI LONG GpiCharStringAt(HPS hps, const POINTL* pptlStart, LONG lCount, PCSZ pchString);
#define TXTBOX_TOPLEFT 0L
#define TXTBOX_BOTTOMLEFT 1L
#define TXTBOX_TOPRIGHT 2L
#define TXTBOX_BOTTOMRIGHT 3L
#define TXTBOX_CONCAT 4L
#define TXTBOX_COUNT 5L
/* The points are relative to the start of the text and indexed by TXTBOX_*. The x of TXTBOX_CONCAT
   is the advance to the next string; to receive it, lCount2 must be TXTBOX_COUNT, with room for
   five points. */
PMAPI BOOL GpiQueryTextBox(HPS hps, LONG lCount1, PCSZ pchString, LONG lCount2, PPOINTL aptlPoints);
/* alData needs lCount entries; entry i belongs to character lFirstChar + i, so from 65 the width
   of "C" is alData[2]. */
PMAPI BOOL GpiQueryWidthTable(HPS hps, LONG lFirstChar, LONG lCount, PLONG alData);
/* The code page in which GpiCharStringAt, GpiCharString and GpiQueryTextBox
 * read their strings: 850 (the default) or 1208 (UTF-8; a byte that starts
 * no valid sequence is read as its code page 850 character). */
PMAPI BOOL GpiSetCp(HPS hps, USHORT usCodePage);
PMAPI USHORT GpiQueryCp(HPS hps);

/* ---- Bitmaps ------------------------------------------------------- */
PMAPI HBITMAP GpiLoadBitmap(HPS hps, HMODULE hmod, ULONG idBitmap, LONG lWidth, LONG lHeight);
PMAPI BOOL GpiDeleteBitmap(HBITMAP hbm);
typedef struct _BITMAPINFOHEADER2 {
    /* Set by the caller to the size of the record before GpiQueryBitmapInfoHeader. */
    ULONG cbFix;
    ULONG cx;
    ULONG cy;
    USHORT cPlanes;
    USHORT cBitCount;
} BITMAPINFOHEADER2, *PBITMAPINFOHEADER2;
PMAPI BOOL GpiQueryBitmapInfoHeader(HBITMAP hbm, PBITMAPINFOHEADER2 pbmpData);
#define ROP_SRCCOPY 0x00CCL
#define BBO_OR 0L
#define BBO_AND 1L
#define BBO_IGNORE 2L
/* aptlPoints holds two target corners, then two source corners. The target's upper corner is
   included and the source's is not: a 32 by 32 bitmap copied unscaled to the origin takes (0,0),
   (31,31), (0,0), (32,32). The BBO_* choice matters when the picture shrinks and rows or columns
   must be merged or dropped. */
PMAPI LONG GpiWCBitBlt(HPS hpsTarget, HBITMAP hbmSource, LONG lCount, const POINTL* aptlPoints, LONG lRop,
                       ULONG flOptions);

PM_EXTERN_C_END

#endif
