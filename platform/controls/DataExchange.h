#pragma once
// Dialog data exchange: CDataExchange and the DDX_ and DDV_ functions that a
// window's DoDataExchange lists, moving values between member variables and
// the controls with the given ids. UpdateData(TRUE) saves the controls into
// the members and validates them; UpdateData(FALSE) loads the controls.
//
// A value that does not convert or does not validate shows a message box
// (the class library's texts), puts the focus on the control and ends the
// exchange with CUserException, which UpdateData turns into FALSE.

#include "platform/base/CString.h"
#include "platform/base/Exception.h"
#include "platform/base/Time.h"
#include "platform/window/Wnd.h"

class CComboBox;

class CDataExchange {
public:
    CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate);

    BOOL m_bSaveAndValidate;  // TRUE: controls to members
    CWnd* m_pDlgWnd;          // the dialog, page or form
    HWND m_hWndLastControl = nullptr;
    BOOL m_bEditLastControl = FALSE;  // the last control prepared is an edit

    // The control with the id, made ready for exchange; a missing control
    // is an error of the program (it throws CNotSupportedException).
    HWND PrepareCtrl(int nIDC);
    HWND PrepareEditCtrl(int nIDC);
    // Ends a failed exchange: focus (and selection) on the last control,
    // then CUserException.
    [[noreturn]] void Fail();
};

// Text of edits, statics, combo boxes and the like.
void DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
void DDX_Text(CDataExchange* pDX, int nIDC, int& value);
void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value);
void DDX_Text(CDataExchange* pDX, int nIDC, long& value);
void DDX_Text(CDataExchange* pDX, int nIDC, unsigned long& value);
void DDX_Text(CDataExchange* pDX, int nIDC, short& value);
void DDX_Text(CDataExchange* pDX, int nIDC, BYTE& value);
void DDX_Text(CDataExchange* pDX, int nIDC, long long& value);
void DDX_Text(CDataExchange* pDX, int nIDC, float& value);
void DDX_Text(CDataExchange* pDX, int nIDC, double& value);
void DDX_Text(CDataExchange* pDX, int nIDC, LPSTR value, int nMaxLen);

// Check boxes: 0, 1, 2 (indeterminate).
void DDX_Check(CDataExchange* pDX, int nIDC, int& value);
// A group of radio buttons starting at the control (WS_GROUP): the index of
// the checked one, -1 for none.
void DDX_Radio(CDataExchange* pDX, int nIDC, int& value);
// Combo and list boxes: the selected index or text.
void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index);
void DDX_CBString(CDataExchange* pDX, int nIDC, CString& value);
void DDX_CBStringExact(CDataExchange* pDX, int nIDC, CString& value);
void DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index);
void DDX_LBString(CDataExchange* pDX, int nIDC, CString& value);
void DDX_LBStringExact(CDataExchange* pDX, int nIDC, CString& value);
// Scroll bars and sliders: the position.
void DDX_Scroll(CDataExchange* pDX, int nIDC, int& value);
void DDX_Slider(CDataExchange* pDX, int nIDC, int& value);
// Date-time pickers.
void DDX_DateTimeCtrl(CDataExchange* pDX, int nIDC, CTime& value);
void DDX_DateTimeCtrl(CDataExchange* pDX, int nIDC, CString& value);
// Binds the control object to the dialog item (subclasses it once).
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);

// Validation (only when saving). DDV_MaxChars counts GBK bytes, as the edit
// limit it sets does (a Chinese character counts two).
void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars);
void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal);
void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal);
void DDV_MinMaxLong(CDataExchange* pDX, long value, long minVal, long maxVal);
void DDV_MinMaxDWord(CDataExchange* pDX, DWORD value, DWORD minVal, DWORD maxVal);
void DDV_MinMaxShort(CDataExchange* pDX, short value, short minVal, short maxVal);
void DDV_MinMaxByte(CDataExchange* pDX, BYTE value, BYTE minVal, BYTE maxVal);
void DDV_MinMaxFloat(CDataExchange* pDX, float value, float minVal, float maxVal);
void DDV_MinMaxDouble(CDataExchange* pDX, double const& value, double minVal, double maxVal);
void DDV_MinMaxSlider(CDataExchange* pDX, DWORD value, DWORD minVal, DWORD maxVal);
