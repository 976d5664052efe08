/*
 * Joins a number edit and its arrows into one control. The constructor makes both objects, and
 * OnCreate later gives them windows and makes the edit the arrows' buddy. Arrow clicks and the
 * page keys then go through the spin's Step, which reads and sets the edit's number. The resulting
 * text change comes back as OnEditUpdate, which does nothing until a subclass overrides it.
 */
#include "formgate/wizard/PymNumSpinEdit.h"

#include <cstdio>

#include "formgate/wizard/PymNumEdit.h"
#include "formgate/wizard/PymSpin.h"
#include "formula/engine/FormulaText.h"
#include "platform/controls/CommCtrl.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObject.h"
#include "platform/window/WinUser.h"

namespace {

constexpr UINT kEditId = 1;
constexpr UINT kSpinId = 2;
constexpr int kSpinWidth = 15;

// The message map needs a variable to refer to here, since a registered id is known only at run
// time.
const UINT g_editUpdate = CPymNumSpinEdit::EditUpdateMessage();

}  // namespace

IMPLEMENT_DYNAMIC(CPymNumSpinEdit, CWnd)

BEGIN_MESSAGE_MAP(CPymNumSpinEdit, CWnd)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_KEYDOWN()
    ON_WM_SETFOCUS()
    ON_WM_CTLCOLOR()
    ON_REGISTERED_MESSAGE(g_editUpdate, OnEditUpdateMessage)
END_MESSAGE_MAP()

UINT CPymNumSpinEdit::EditUpdateMessage()
{
    static const UINT message = ::RegisterWindowMessageA("PYM NumEdit EditUpdate");
    return message;
}

CPymNumSpinEdit::CPymNumSpinEdit() : m_spin(std::make_unique<CPymSpin>()), m_edit(std::make_unique<CPymNumRangeEdit>()) {}

CPymNumSpinEdit::~CPymNumSpinEdit()
{
    // The window goes while m_spin and m_edit still exist, because their windows are its children.
    if (m_hWnd)
        DestroyWindow();
}

BOOL CPymNumSpinEdit::Create(CWnd* parent, int width, int height, UINT id)
{
    if (!CreateEx(0, nullptr, "", WS_CHILD | WS_CLIPSIBLINGS | WS_TABSTOP, 0, 0, width, height,
                  parent ? parent->GetSafeHwnd() : nullptr, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id))))
        return FALSE;
    // The defaults come after CreateEx, as OnCreate has made the child windows by then and
    // SetRange writes only to windows that exist.
    m_edit->SetPrecision(3);
    SetRange(0, 100, 0, true);
    SetStep(1.0);
    SetTextColor(255, 0, 0);
    return TRUE;
}

int CPymNumSpinEdit::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    // Returning -1 here or below makes the window creation fail, so Create returns FALSE.
    if (CWnd::OnCreate(lpCreateStruct) == -1)
        return -1;
    const CRect none(0, 0, 0, 0);
    if (!m_edit->CreateEx(WS_EX_CLIENTEDGE, "EDIT", "",
                          WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | ES_RIGHT | ES_AUTOHSCROLL, none, this, kEditId))
        return -1;
    if (!m_spin->Create(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | UDS_ALIGNRIGHT | UDS_ARROWKEYS, none, this, kSpinId))
        return -1;
    // CPymSpin::Step finds the edit through this buddy link; without it the arrows and page keys
    // change nothing.
    m_spin->SendMessage(UDM_SETBUDDY, reinterpret_cast<WPARAM>(m_edit->m_hWnd));
    return 0;
}

void CPymNumSpinEdit::LayoutChildren(int width, int height, int threshold)
{
    if (!m_edit->m_hWnd || !m_spin->m_hWnd)
        return;
    // A control narrower than the threshold gives its whole width to the edit.
    const int spin = width >= threshold ? kSpinWidth : 0;
    m_edit->MoveWindow(0, 0, width - spin, height);
    m_spin->MoveWindow(width - spin, 0, spin, height);
}

void CPymNumSpinEdit::OnSize(UINT nType, int cx, int cy)
{
    CWnd::OnSize(nType, cx, cy);
    LayoutChildren(cx, cy, 60);
}

void CPymNumSpinEdit::MoveWindow(int x, int y, int w, int h, BOOL repaint)
{
    CWnd::MoveWindow(x, y, w, h, repaint);
    // The move may already have laid out the children through OnSize with threshold 60. This
    // second pass keeps the arrows from 20 up: at width 40 the edit gets 25 and the spin 15.
    LayoutChildren(w, h, 20);
}

void CPymNumSpinEdit::SetRange(double min, double max, double value, bool wrap)
{
    CString text;
    text.Format("%.3f", value);
    text = TrimNumberText(text);
    // The bounds are set before the text, because the text change calls OnEditUpdate, which may
    // read the number against them.
    m_edit->SetRange(min, max);
    m_edit->SetWrap(wrap);
    // The low word is the upper end. The range is one wider on each side, so 0..100 is sent as
    // -1..101.
    if (m_spin->m_hWnd)
        m_spin->SendMessage(UDM_SETRANGE, 0, MAKELPARAM(static_cast<int>(max + 1), static_cast<int>(min - 1)));
    // The text is set directly, so a value outside the range is shown as given and limited only
    // when read.
    if (m_edit->m_hWnd)
        m_edit->SetWindowText(text);
}

void CPymNumSpinEdit::SetStep(double step) { m_spin->SetStep(step); }

void CPymNumSpinEdit::SetTextColor(BYTE r, BYTE g, BYTE b) { m_textColor = RGB(r, g, b); }

void CPymNumSpinEdit::SetFont(CFont* font, BOOL redraw)
{
    if (m_edit->m_hWnd)
        m_edit->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font ? font->GetSafeHandle() : nullptr), redraw);
}

BOOL CPymNumSpinEdit::PreTranslateMessage(MSG* pMsg)
{
    // With the focus in the edit, key messages are addressed to the edit, so the page keys are
    // caught here before dispatch. OnKeyDown covers those that reach this window itself. A step of
    // 0.5 moves the number by 5.
    if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_PRIOR || pMsg->wParam == VK_NEXT)) {
        m_spin->Step(pMsg->wParam == VK_PRIOR ? 10 : -10);
        return TRUE;
    }
    return CWnd::PreTranslateMessage(pMsg);
}

void CPymNumSpinEdit::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    if (nChar == VK_PRIOR || nChar == VK_NEXT) {
        m_spin->Step(nChar == VK_PRIOR ? 10 : -10);
        return;
    }
    CWnd::OnKeyDown(nChar, nRepCnt, nFlags);
}

void CPymNumSpinEdit::OnSetFocus(CWnd*)
{
    if (m_edit->m_hWnd)
        m_edit->SetFocus();
}

HBRUSH CPymNumSpinEdit::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    HBRUSH brush = CWnd::OnCtlColor(pDC, pWnd, nCtlColor);
    // Only the edit's text colour changes; the background brush stays the base class's.
    if (pWnd == m_edit.get() && pDC)
        pDC->SetTextColor(m_textColor);
    return brush;
}

LRESULT CPymNumSpinEdit::OnEditUpdate(WPARAM, LPARAM) { return 0; }
