// Resource ids of the salary dialog and the new-player guide.
#pragma once

// Salary dialog
#define IDD_SALARY 178
#define IDC_SALARY_LIST 1195
#define IDC_SALARY_FIGURES 4000
#define IDC_SALARY_GRADES 4001
#define IDC_SALARY_CLAIM 4003

// New-player guide
#define IDD_YINDAO 152
#define IDC_YINDAO_SKIP 1
#define IDC_YINDAO_BAOMING 1142
#define IDC_YINDAO_ADD 1096
#define IDC_YINDAO_TUTORIAL 1145
#define IDC_YINDAO_SIGNUP 1076
#define IDC_YINDAO_START 1104
#define IDC_YINDAO_NEXT 1105
#define IDC_YINDAO_START2 1148
#define IDC_YINDAO_BACK 1149
#define IDC_YINDAO_CLOSE 1150
