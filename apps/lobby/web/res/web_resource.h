// Templates and controls of the lobby's web dialogs.
#pragma once

#define IDD_HTML_DIALOG 135
#define IDC_HTML_PAPER 1127
#define IDD_RIGHT_FRAME 150
#define IDC_MESSAGE_PANE 1140
