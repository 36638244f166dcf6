// Resource ids of the lobby's award tip and wish guide.
#pragma once

// Award tip (a child of the games pane); its controls are created at run time.
#define IDD_AWARD_TIP 179
#define IDC_AWARD_ICON0 7733
#define IDC_AWARD_NAME0 7833
#define IDC_AWARD_PROGRESS0 7933
#define IDC_AWARD_PLUS0 9988

// Wish guide (full lobby size); its buttons are created at run time.
#define IDD_WISH_GUIDE 155
#define IDC_GUIDE_CLOSE 1
#define IDC_GUIDE_CHANGE 2
#define IDC_GUIDE_EXIT 3
#define IDC_GUIDE_FLAG 4
#define IDC_GUIDE_REFRESH 5
#define IDC_GUIDE_RECEIVE 6
#define IDC_GUIDE_OK 7
#define IDC_GUIDE_PICTURE 65535
