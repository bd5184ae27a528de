/* Resource and command identifiers of wexa, shared by the resource script
 * and the code of wexa and wexa109. */
#ifndef WEXA_RES_H
#define WEXA_RES_H

/* Frame resource: icon, accelerator table, help window id */
#define ID_WEXA 20

/* Menus */
#define ID_MENUBAR 1000
#define ID_TOOLBAR 2000
#define ID_POPUP_EDIT 2101
#define ID_POPUP_FULL 2102

/* Submenus of the menu bar */
#define IDM_FILE 1001
#define IDM_EDIT 1100
#define IDM_OPTIONS 1300
#define IDM_HELP 30005

/* Commands of the menu bar and the accelerator table */
#define IDM_NEW 1002
#define IDM_OPEN 1003
#define IDM_SAVE 1004
#define IDM_SAVEAS 1005
#define IDM_SAVEEXIT 1006
#define IDM_WORDWRAP 1007
#define IDM_EXIT 1008
#define IDM_QUIT 1009
#define IDM_HELPKEY 1010
#define IDM_COPY 1101
#define IDM_CUT 1102
#define IDM_PASTE 1103
#define IDM_DELETE 1104
#define IDM_UNDO 1105
#define IDM_FIND 1107
#define IDM_GOTOLINE 1108
#define IDM_ABOUT 1109
#define IDM_FONT 1301
#define IDM_TABSTOPS 1302
#define IDM_PRINT 1303
#define IDM_COLORS 10002
#define IDM_EXTHELP 30006
#define IDM_HELPFORHELP 30007

/* Toolbar buttons */
#define IDT_NEW 2001
#define IDT_OPEN 2002
#define IDT_SAVE 2003
#define IDT_CUT 2004
#define IDT_COPY 2005
#define IDT_PASTE 2006
#define IDT_DELETE 2007
#define IDT_FIND 2008
#define IDT_PRINT 2009
#define IDT_ABOUT 2100

/* Context menu items */
#define IDC_COPY 2103
#define IDC_CUT 2104
#define IDC_PASTE 2105
#define IDC_DELETE 2106
#define IDC_FIND 2107
#define IDC_TOGGLEMENU 2108

/* Bitmaps */
#define IDB_NEW 2501
#define IDB_OPEN 2502
#define IDB_SAVE 2503
#define IDB_CUT 2504
#define IDB_COPY 2505
#define IDB_PASTE 2506
#define IDB_DELETE 2507
#define IDB_FIND 2508
#define IDB_PRINT 2509
#define IDB_ABOUT 2510
#define IDB_TOGGLEMENU 2511

/* Pointers */
#define IDP_DROP 102
#define IDP_TOOLBAR 103

/* Strings */
#define IDS_OPENPATTERN 20001
#define IDS_OPENTITLE 20002
#define IDS_OPENBUTTON 20003
#define IDS_SAVEASTITLE 20010
#define IDS_SAVEASBUTTON 20011

/* Dialogs and their items */
#define IDD_FIND 900
#define IDD_FIND_TARGET 901
#define IDD_FIND_REPLACEMENT 902
#define IDD_FIND_REPLACE 903
#define IDD_FIND_REPLACEALL 904
#define IDD_FIND_CASE 906
#define IDD_FIND_CASEFRAME 907
#define IDD_GOTOLINE 910
#define IDD_GOTOLINE_NUMBER 911
#define IDD_ABOUT 4000
#define IDD_ABOUT_PANEL 4002
#define IDD_ABOUT_TITLE 4003
#define IDD_ABOUT_FRAME 4004
#define IDD_ABOUT_AUTHORLABEL 4006
#define IDD_ABOUT_AUTHOR 4007
#define IDD_ABOUT_NOTICE 4008
#define IDD_ABOUT_VERSIONLABEL 4009
#define IDD_ABOUT_VERSION 4010
#define IDD_COLORS 10000
#define IDD_COLORS_SET 10001
#define IDD_COLORS_SAMPLE 10003
#define IDD_COLORS_CHOOSE 10004
#define IDD_COLORS_DONE 10005
#define IDD_COLORS_BACK 10010
#define IDD_COLORS_TEXT 10011
#define IDD_TABSTOPS 10100
#define IDD_TABSTOPS_SPIN 10101
#define IDD_TABSTOPS_DONE 10102

/* Help tables */
#define ID_HELPTABLE 30001
#define ID_HELPSUBTABLE 30002
#define ID_DLGHELPSUBTABLE 30003 /* the dialogs: no panels for single items */
#define ID_EXTHELPPANEL 259

/* Windows and timers */
#define ID_EDIT 3000
#define ID_STATUSTIMER 3001

#endif
