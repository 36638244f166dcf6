// Resource ids of chat.dll.
#pragma once

#define IDD_CHAT_PANE 3001
#define IDD_QUICK_MSG 3004
#define IDR_OUTPUT_MENU 3003
#define IDS_CHAT_NAME 3002

// Control ids of the pane dialog; IDC_SEND is also the WM_COMMAND that Enter in the input sends.
#define IDC_SEND 3000
#define IDC_OUTPUT 3001
#define IDC_INPUT 3002
#define IDC_QUICK_MSG 3003
#define IDC_EMOTION 3004
#define IDC_QUICK_LIST 3003

#define ID_CLEAR_CONTENT 32773
