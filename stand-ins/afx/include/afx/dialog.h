// Dialogs from .rc templates: modal (DoModal, with a message loop that lets
// every window pre-translate), modeless and child panels (Create), and the
// exchange of control values with members (DoDataExchange).
#pragma once

#include "afx/wnd.h"

#include <string>

namespace afx {

// One pass of data exchange between a dialog's controls and its members.
// Loading (save false) writes the members into the controls; saving reads
// the controls into the members. A missing control fails the pass.
class DataExchange {
public:
    DataExchange(HWND dialog, bool save) : dialog_(dialog), save_(save) {}

    bool Saving() const { return save_; }
    bool Failed() const { return failedId_ != 0; }
    int FailedId() const { return failedId_; }

    void Text(int id, std::wstring& value);
    // BST_UNCHECKED, BST_CHECKED or BST_INDETERMINATE.
    void Check(int id, int& state);
    // A group of radio buttons starting at firstId: the index of the checked
    // one, -1 for none.
    void Radio(int firstId, int& index);
    // Binds the control to a window object (routes it through its map) on
    // the first pass.
    void Control(int id, CWnd& control);

private:
    HWND Item(int id);

    HWND dialog_;
    bool save_;
    int failedId_ = 0;
};

class CDialog : public CWnd {
public:
    explicit CDialog(UINT templateId, HWND parent = nullptr) : templateId_(templateId), parent_(parent) {}

    // Runs the dialog modally: its owner (the parent's top-level window, or
    // the main window) is disabled until it ends. Returns the value given to
    // EndDialog, or -1 when it could not be created or was destroyed.
    INT_PTR DoModal();
    // Creates the dialog modeless (or as a child panel when the template says
    // so) with the given parent.
    bool Create(HWND parent = nullptr);
    // Ends a modal run with the result, or hides a modeless dialog.
    void EndDialog(INT_PTR result);

    // Runs DoDataExchange; false when a control was missing.
    bool UpdateData(bool save = true);

    UINT TemplateId() const { return templateId_; }
    bool IsModal() const { return modal_ != Modal::None; }

    bool PreTranslateMessage(MSG& msg) override;

    const MessageMapBase& GetMessageMap() const override { return messageMap; }
    static const MessageMap<CDialog> messageMap;

protected:
    // Loads the controls from the members; TRUE lets the system set the focus.
    virtual BOOL OnInitDialog();
    // Saves the controls into the members and ends with IDOK.
    virtual void OnOK();
    virtual void OnCancel();
    virtual void DoDataExchange(DataExchange& dx);

private:
    static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void OnOkCommand(UINT);
    void OnCancelCommand(UINT);

    enum class Modal { None, Running, Ended };
    UINT templateId_;
    HWND parent_;
    Modal modal_ = Modal::None;
    INT_PTR result_ = -1;
};

// The extended dialog base of some windows is the same dialog here.
using CDialogEx = CDialog;

}  // namespace afx
