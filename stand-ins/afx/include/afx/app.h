// The application object, its message loop and the command-line parser.
#pragma once

#include "afx/wnd.h"

#include <string>
#include <vector>

namespace afx {

// The program's command-line parser: ParseCommandLine hands it every
// argument after the program name, with a leading "/" or "-" removed and
// marked as a switch. The base knows no switches.
class CCommandLineInfo {
public:
    virtual ~CCommandLineInfo() = default;
    virtual void ParseParam(const wchar_t* param, bool isSwitch, bool isLast);
};

// Splits a full command line into its arguments, program name first, by the
// C runtime's rules: blanks separate, double quotes group, backslashes escape
// only before a quote, and two quotes inside quotes stand for one.
std::vector<std::wstring> SplitCommandLine(const wchar_t* commandLine);

// Feeds the arguments of a full command line, after the program name, to
// the parser.
void ParseCommandLine(const wchar_t* commandLine, CCommandLineInfo& info);

// The one application object of a program (a global of a derived class).
// The program entry runs InitInstance; when that returns true, the message
// loop until the main window is gone; then ExitInstance in either case.
class CWinApp {
public:
    CWinApp();
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    virtual bool InitInstance() { return true; }
    // Returns the program's exit code: the code of the loop's end.
    virtual int ExitInstance() { return exitCode_; }
    // The message loop; every queued message is first offered to
    // PreTranslateMessage. Returns when WM_QUIT arrives.
    virtual int Run();
    // Asks the target window and its parents (WalkPreTranslate).
    virtual bool PreTranslateMessage(MSG& msg);

    // Parses this process's own command line.
    void ParseCommandLine(CCommandLineInfo& info) const;

protected:
    int exitCode_ = 0;
};

CWinApp* App();

// The program entry's work: InitInstance, Run, ExitInstance.
int RunApplication();

// What every message loop does before dispatching: the application's
// PreTranslateMessage, or the window walk when there is no application.
bool PreTranslate(MSG& msg);

}  // namespace afx
