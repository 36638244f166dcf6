// Ids of the framework tests' own resources.
#pragma once

#define IDD_PROBE 200
#define IDD_PANEL 201
#define IDD_MISSING 299

#define IDC_NAME 1001
#define IDC_AGREE 1002
#define IDC_SIZE_SMALL 1003
#define IDC_SIZE_MEDIUM 1004
#define IDC_SIZE_LARGE 1005
#define IDC_LIST 1006
#define IDC_COMBO 1007
#define IDC_TREE 1008
#define IDC_REPORT 1009
#define IDC_RICH 1010
#define IDC_PROGRESS 1011
#define IDC_SCROLL 1012
#define IDC_LABEL 1013
// IDC_TOOL_FIRST and IDC_TOOL_LAST bound three consecutive ids, 1020 to 1022.
#define IDC_TOOL_FIRST 1020
#define IDC_TOOL_LAST 1022
#define IDC_PANEL_TEXT 1100

// The string table entry str_test loads and uses as a format.
#define IDS_GREETING 300
