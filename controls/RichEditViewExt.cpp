/*
 * Creates the view as a plain child window, adjusts its edge and event mask, and leaves mouse
 * activation to default handling.
 */
#include "controls/RichEditViewExt.h"

IMPLEMENT_DYNCREATE(CRichEditViewExt, CRichEditView)

BEGIN_MESSAGE_MAP(CRichEditViewExt, CRichEditView)
    ON_WM_MOUSEACTIVATE()
END_MESSAGE_MAP()

BOOL CRichEditViewExt::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    if (!CRichEditView::Create(nullptr, nullptr, style, rect, parent, id, nullptr))
        return FALSE;
    ModifyStyleEx(0, WS_EX_CLIENTEDGE, SWP_FRAMECHANGED);
    // Rich edit sends no EN_CHANGE unless its mask asks for it; the other bits stay.
    GetRichEditCtrl().SetEventMask(GetRichEditCtrl().GetEventMask() | ENM_CHANGE);
    return TRUE;
}

int CRichEditViewExt::OnMouseActivate(CWnd*, UINT, UINT) { return static_cast<int>(Default()); }
