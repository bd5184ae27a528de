/* Resource ids of the installer. */
#ifndef INSTALL_RES_H
#define INSTALL_RES_H

#define IDS_INSTALLTITLE 1
#define ID_INSTALL 1 /* menu 1 and the frame's icon, pointer 1 */
#define IDM_DIALOG 104
#define IDP_EXIT 112

#define IDD_INSTALL 103
#define IDD_INSTALL_INSTALL 107
#define IDD_INSTALL_README 108
#define IDD_INSTALL_TITLE 109
#define IDD_INSTALL_EXIT 111
#define IDD_INSTALL_TITLEFRAME 113

#define IDD_TARGETDIR 300
#define IDD_TARGETDIR_ENTRY 301
#define IDD_TARGETDIR_TEXT 302
#define IDD_TARGETDIR_NEXT 304

#define IDD_FINISHED 200
#define IDD_FINISHED_DONE 202

#endif
