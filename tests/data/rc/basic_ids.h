/* Ids of the resource fixture, shared with the test code. */
#ifndef BASIC_IDS_H
#define BASIC_IDS_H
#define ID_MENU 100
#define ID_FILE (ID_MENU + 1)
#define ID_NEW 102
#define ID_OPEN 0x67
#define ID_WRAP 104
#define ID_TOOLS 110
#define ID_DLG 200
#define ID_TEXT 201
#define ID_ENTRY 202
#define ID_VSET 203
#define ID_STR_A 300
#endif
