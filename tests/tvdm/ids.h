// Ids of the TVDM test program's resources.
#pragma once

#define IDD_SMALL 100
#define IDD_LARGE 101
#define IDD_BOARD 102
#define IDD_MDI 103
#define IDD_MDIDEF 104

#define IDC_TEXT 200
#define IDC_NAME 201
#define IDC_BIG1 202
#define IDC_BIG2 203
#define IDC_PLAIN 204
#define IDC_LIST 205

#define IDS_NAMEHELP 300
#define IDS_LONGHELP 301
