/* Ids of the print dialog and its progress window, shared by the editor
 * and the printing program. */
#ifndef WEXA_PRINT_RES_H
#define WEXA_PRINT_RES_H

#define IDD_PRINT 5000
#define IDD_PRINT_QUEUES 5001
#define IDD_PRINT_COPIES 5002
#define IDD_PRINT_ALL 5003
#define IDD_PRINT_RANGE 5004
#define IDD_PRINT_FROM 5005
#define IDD_PRINT_TO 5006
#define IDD_PRINT_WRAP 5007
#define IDD_PRINT_CUT 5008
#define IDD_PRINT_TOFILE 5009
#define IDD_PRINT_FILE 5010
#define IDD_PRINT_PREVIEW 5011
#define IDD_PRINT_PAGES 5012

#define IDD_PRINTING 5100
#define IDD_PRINTING_TEXT 5101

#endif
