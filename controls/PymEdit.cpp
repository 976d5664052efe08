/*
 * Connects the edit control's creation and colour messages to the handlers in its class.
 */
#include "controls/PymEdit.h"

IMPLEMENT_DYNAMIC(CPymEdit, CEdit)

BEGIN_MESSAGE_MAP(CPymEdit, CEdit)
    ON_WM_CREATE()
    ON_MESSAGE(WM_REFLECT_BASE + WM_CTLCOLOR, OnReflectedCtlColor)
    ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CPymEdit::CPymEdit() = default;
CPymEdit::~CPymEdit() = default;
