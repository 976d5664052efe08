// The class library's objects of the smaller common controls.

#include <cstring>
#include <string>

#include "platform/controls/AnimateCtrl.h"
#include "platform/controls/ComboBoxEx.h"
#include "platform/controls/DateTimeCtrl.h"
#include "platform/controls/ProgressCtrl.h"
#include "platform/controls/SliderCtrl.h"
#include "platform/controls/SpinButtonCtrl.h"
#include "platform/controls/TabCtrl.h"
#include "platform/controls/ToolTipCtrl.h"
#include "platform/gdi/GdiObject.h"
#include "platform/gdi/ImageList.h"

// Turns method calls on these control objects into window creation and control messages. Each
// control's Create passes its window class name to CWnd, and the tooltip also registers the
// control classes first. Arguments are packed into local structures that stay alive until
// SendMessage returns, and handles answered by a control come back as objects through FromHandle.
// In the setters that take a window or image list, a null object is sent as a null handle. The
// CTime methods convert to and from SYSTEMTIME, and the tooltip methods that name a tool build its
// identity in FillInToolInfo, so adding, changing and deleting agree on it.
IMPLEMENT_DYNAMIC(CTabCtrl, CWnd)
IMPLEMENT_DYNAMIC(CSpinButtonCtrl, CWnd)
IMPLEMENT_DYNAMIC(CSliderCtrl, CWnd)
IMPLEMENT_DYNAMIC(CProgressCtrl, CWnd)
IMPLEMENT_DYNAMIC(CDateTimeCtrl, CWnd)
IMPLEMENT_DYNAMIC(CToolTipCtrl, CWnd)
IMPLEMENT_DYNAMIC(CAnimateCtrl, CWnd)
IMPLEMENT_DYNAMIC(CComboBoxEx, CComboBox)

void InitCommonControls() { tidemark::controls::RegisterControlClasses(); }

// The class mask inside init is not consulted: a non-null pointer leads to the same registration
// as InitCommonControls, and a null one fails without registering.
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init)
{
    if (!init)
        return FALSE;
    tidemark::controls::RegisterControlClasses();
    return TRUE;
}

// ---------------------------------------------------------------------------
// CTabCtrl

CTabCtrl::~CTabCtrl() = default;

BOOL CTabCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create(WC_TABCONTROL, nullptr, dwStyle, rect, pParentWnd, nID);
}

CImageList* CTabCtrl::GetImageList() const
{
    return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(SendMessage(TCM_GETIMAGELIST)));
}

// Returns the list that was set before, so the caller can restore or destroy it. A null pImageList
// detaches the current list.
CImageList* CTabCtrl::SetImageList(CImageList* pImageList)
{
    return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(
        SendMessage(TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(pImageList ? pImageList->GetSafeHandle() : nullptr))));
}

// The mask names text alone, so the zero image and lParam passed along are ignored by the control.
LONG CTabCtrl::InsertItem(int nItem, LPCSTR lpszItem) { return InsertItem(TCIF_TEXT, nItem, lpszItem, 0, 0); }

LONG CTabCtrl::InsertItem(int nItem, LPCSTR lpszItem, int nImage)
{
    return InsertItem(TCIF_TEXT | TCIF_IMAGE, nItem, lpszItem, nImage, 0);
}

// The other text overloads end here. nMask decides which fields count, so a caller passing an
// image or lParam must also set TCIF_IMAGE or TCIF_PARAM.
LONG CTabCtrl::InsertItem(UINT nMask, int nItem, LPCSTR lpszItem, int nImage, LPARAM lParam)
{
    TCITEM item{};
    item.mask = nMask;
    // The structure serves both reading and writing, hence its non-const pointer; an insert only
    // reads the text.
    item.pszText = const_cast<LPSTR>(lpszItem);
    item.iImage = nImage;
    item.lParam = lParam;
    return InsertItem(nItem, &item);
}

// Even this empty body counts as handling the draw, since OnChildNotify reports TRUE after calling
// it.
void CTabCtrl::DrawItem(LPDRAWITEMSTRUCT) {}

// Owner-draw requests go to the parent window, which passes them back to the control here.
// WM_DRAWITEM is answered by DrawItem and ends with TRUE; other messages keep the base class
// handling.
BOOL CTabCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message != WM_DRAWITEM)
        return CWnd::OnChildNotify(message, wParam, lParam, pResult);
    DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    // pResult may be null when the sender wants no result value.
    if (pResult)
        *pResult = TRUE;
    return TRUE;
}

// ---------------------------------------------------------------------------
// CSpinButtonCtrl

CSpinButtonCtrl::~CSpinButtonCtrl() = default;

BOOL CSpinButtonCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create(UPDOWN_CLASSA, nullptr, dwStyle, rect, pParentWnd, nID);
}

// Returns the previous buddy; a null pWndBuddy sends a null handle.
CWnd* CSpinButtonCtrl::SetBuddy(CWnd* pWndBuddy)
{
    return CWnd::FromHandle(reinterpret_cast<HWND>(
        SendMessage(UDM_SETBUDDY, reinterpret_cast<WPARAM>(pWndBuddy ? pWndBuddy->GetSafeHwnd() : nullptr))));
}

CWnd* CSpinButtonCtrl::GetBuddy() const { return CWnd::FromHandle(reinterpret_cast<HWND>(SendMessage(UDM_GETBUDDY))); }

void CSpinButtonCtrl::GetRange(int& lower, int& upper) const
{
    // The packed form has the upper limit in the low word and the lower limit in the high word.
    // Casting through short restores the sign: for -10 to 100 the value is 0xFFF60064, and without
    // the cast the lower limit would read as 65526.
    const DWORD range = GetRange();
    lower = static_cast<short>(HIWORD(range));
    upper = static_cast<short>(LOWORD(range));
}

// ---------------------------------------------------------------------------
// CSliderCtrl

CSliderCtrl::~CSliderCtrl() = default;

BOOL CSliderCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create(TRACKBAR_CLASSA, nullptr, dwStyle, rect, pParentWnd, nID);
}

// ---------------------------------------------------------------------------
// CProgressCtrl

CProgressCtrl::~CProgressCtrl() = default;

BOOL CProgressCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create(PROGRESS_CLASSA, nullptr, dwStyle, rect, pParentWnd, nID);
}

// ---------------------------------------------------------------------------
// CDateTimeCtrl

CDateTimeCtrl::~CDateTimeCtrl() = default;

BOOL CDateTimeCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create(DATETIMEPICK_CLASSA, nullptr, dwStyle, rect, pParentWnd, nID);
}

// A null pointer puts the control in its "no date" state, which the control accepts only with the
// DTS_SHOWNONE style.
BOOL CDateTimeCtrl::SetTime(const CTime* pTimeNew)
{
    if (!pTimeNew)
        return static_cast<BOOL>(SendMessage(DTM_SETSYSTEMTIME, GDT_NONE, 0));
    SYSTEMTIME st{};
    // A time that cannot be expressed as a SYSTEMTIME leaves the control unchanged, because no
    // message is sent.
    if (!pTimeNew->GetAsSystemTime(st))
        return FALSE;
    return static_cast<BOOL>(SendMessage(DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st)));
}

// Here null also means "no date": the flag changes to GDT_NONE together with the pointer.
BOOL CDateTimeCtrl::SetTime(const SYSTEMTIME* pTimeNew)
{
    return static_cast<BOOL>(SendMessage(DTM_SETSYSTEMTIME, pTimeNew ? GDT_VALID : GDT_NONE, reinterpret_cast<LPARAM>(pTimeNew)));
}

DWORD CDateTimeCtrl::GetTime(CTime& timeDest) const
{
    SYSTEMTIME st{};
    // timeDest is written only for GDT_VALID. With GDT_NONE or an error it keeps the caller's old
    // value, so check the result before using it.
    const DWORD result = GetTime(&st);
    if (result == GDT_VALID)
        timeDest = CTime(st);
    return result;
}

// A bound that is null or fails to convert is left out of the flags, and the message is still sent
// with the other one. The return value therefore does not tell that a bound was dropped.
BOOL CDateTimeCtrl::SetRange(const CTime* pMinRange, const CTime* pMaxRange)
{
    // The message takes an array of two, minimum first, whichever bounds are in use; the flags
    // tell the control which entries to read.
    SYSTEMTIME range[2] = {};
    WPARAM flags = 0;
    if (pMinRange && pMinRange->GetAsSystemTime(range[0]))
        flags |= GDTR_MIN;
    if (pMaxRange && pMaxRange->GetAsSystemTime(range[1]))
        flags |= GDTR_MAX;
    return static_cast<BOOL>(SendMessage(DTM_SETRANGE, flags, reinterpret_cast<LPARAM>(range)));
}

BOOL CDateTimeCtrl::SetRange(const SYSTEMTIME* pMinRange, const SYSTEMTIME* pMaxRange)
{
    SYSTEMTIME range[2] = {};
    WPARAM flags = 0;
    if (pMinRange) {
        range[0] = *pMinRange;
        flags |= GDTR_MIN;
    }
    if (pMaxRange) {
        range[1] = *pMaxRange;
        flags |= GDTR_MAX;
    }
    return static_cast<BOOL>(SendMessage(DTM_SETRANGE, flags, reinterpret_cast<LPARAM>(range)));
}

// Bounds the control does not have come back as a default CTime instead of a conversion of an
// unset SYSTEMTIME. The returned flags tell a missing bound from a real one.
DWORD CDateTimeCtrl::GetRange(CTime* pMinRange, CTime* pMaxRange) const
{
    SYSTEMTIME range[2] = {};
    const DWORD flags = GetRange(&range[0], &range[1]);
    if (pMinRange)
        *pMinRange = (flags & GDTR_MIN) ? CTime(range[0]) : CTime();
    if (pMaxRange)
        *pMaxRange = (flags & GDTR_MAX) ? CTime(range[1]) : CTime();
    return flags;
}

DWORD CDateTimeCtrl::GetRange(LPSYSTEMTIME pMinRange, LPSYSTEMTIME pMaxRange) const
{
    // A local pair receives the answer because the message writes both entries, while either of
    // the caller's pointers may be null.
    SYSTEMTIME range[2] = {};
    const DWORD flags = static_cast<DWORD>(SendMessage(DTM_GETRANGE, 0, reinterpret_cast<LPARAM>(range)));
    if (pMinRange)
        *pMinRange = range[0];
    if (pMaxRange)
        *pMaxRange = range[1];
    return flags;
}

CWnd* CDateTimeCtrl::GetMonthCalCtrl() const
{
    return CWnd::FromHandle(reinterpret_cast<HWND>(SendMessage(DTM_GETMONTHCAL)));
}

CFont* CDateTimeCtrl::GetMonthCalFont() const
{
    return CFont::FromHandle(reinterpret_cast<HFONT>(SendMessage(DTM_GETMCFONT)));
}

// ---------------------------------------------------------------------------
// CToolTipCtrl

CToolTipCtrl::~CToolTipCtrl() = default;

BOOL CToolTipCtrl::Create(CWnd* pParentWnd, DWORD dwStyle) { return CreateEx(pParentWnd, dwStyle, 0); }

// Registration comes first because the window class must exist before CreateEx names it. WS_POPUP
// is added to whatever the caller passes, since a tooltip is a top-level window and the parent
// acts as its owner.
BOOL CToolTipCtrl::CreateEx(CWnd* pParentWnd, DWORD dwStyle, DWORD dwStyleEx)
{
    tidemark::controls::RegisterControlClasses();
    return CWnd::CreateEx(dwStyleEx, TOOLTIPS_CLASSA, nullptr, WS_POPUP | dwStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                          CW_USEDEFAULT, CW_USEDEFAULT, pParentWnd ? pParentWnd->GetSafeHwnd() : nullptr, nullptr);
}

// A tool is identified by the pair hwnd and uId, so later calls must repeat the pWnd and nIDTool
// given to AddTool. With nIDTool 0 the window itself is the tool: for a button in a dialog, hwnd
// is the dialog and uId the button's handle. Any other ID names an area inside pWnd.
void CToolTipCtrl::FillInToolInfo(TOOLINFOA& ti, CWnd* pWnd, UINT_PTR nIDTool) const
{
    // Wipes the whole structure, so callers must set the rectangle and text after this call, not
    // before.
    std::memset(&ti, 0, sizeof ti);
    ti.cbSize = sizeof ti;
    HWND hWnd = pWnd ? pWnd->GetSafeHwnd() : nullptr;
    if (nIDTool == 0) {
        ti.hwnd = hWnd ? ::GetParent(hWnd) : nullptr;
        ti.uFlags = TTF_IDISHWND;
        ti.uId = reinterpret_cast<UINT_PTR>(hWnd);
    } else {
        ti.hwnd = hWnd;
        ti.uFlags = 0;
        ti.uId = nIDTool;
    }
}

// The string ID travels inside the pointer value and is not loaded here, so the other overload
// must pass it on without reading it as text.
BOOL CToolTipCtrl::AddTool(CWnd* pWnd, UINT nIDText, LPCRECT lpRectTool, UINT_PTR nIDTool)
{
    return AddTool(pWnd, MAKEINTRESOURCEA(nIDText), lpRectTool, nIDTool);
}

BOOL CToolTipCtrl::AddTool(CWnd* pWnd, LPCSTR lpszText, LPCRECT lpRectTool, UINT_PTR nIDTool)
{
    if (!pWnd)
        return FALSE;
    TOOLINFOA ti{};
    FillInToolInfo(ti, pWnd, nIDTool);
    // Without a rectangle the tool keeps an empty one. That suits a tool that is a whole window,
    // since the control uses the rectangle only for tools identified by ID.
    if (lpRectTool)
        ti.rect = *lpRectTool;
    ti.lpszText = const_cast<LPSTR>(lpszText);
    return static_cast<BOOL>(SendMessage(TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti)));
}

void CToolTipCtrl::DelTool(CWnd* pWnd, UINT_PTR nIDTool)
{
    TOOLINFOA ti{};
    FillInToolInfo(ti, pWnd, nIDTool);
    SendMessage(TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
}

void CToolTipCtrl::GetText(CString& str, CWnd* pWnd, UINT_PTR nIDTool) const
{
    TOOLINFOA ti{};
    FillInToolInfo(ti, pWnd, nIDTool);
    // The buffer starts zeroed, so an unknown tool gives an empty string. At most 1023 characters
    // and the terminator fit.
    char buffer[1024] = {};
    ti.lpszText = buffer;
    SendMessage(TTM_GETTEXTA, sizeof buffer, reinterpret_cast<LPARAM>(&ti));
    str = buffer;
}

// On return ToolInfo.lpszText points into a buffer shared by the calls on this thread. The next
// GetToolInfo there overwrites it, so copy the text if it must last.
BOOL CToolTipCtrl::GetToolInfo(TOOLINFOA& ToolInfo, CWnd* pWnd, UINT_PTR nIDTool) const
{
    FillInToolInfo(ToolInfo, pWnd, nIDTool);
    // The text copied is at most 80 characters (the system's limit).
    static thread_local char buffer[80];
    buffer[0] = '\0';
    ToolInfo.lpszText = buffer;
    return static_cast<BOOL>(SendMessage(TTM_GETTOOLINFOA, 0, reinterpret_cast<LPARAM>(&ToolInfo)));
}

// A null lpRect sends the empty rectangle left by FillInToolInfo.
void CToolTipCtrl::SetToolRect(CWnd* pWnd, UINT_PTR nIDTool, LPCRECT lpRect)
{
    TOOLINFOA ti{};
    FillInToolInfo(ti, pWnd, nIDTool);
    if (lpRect)
        ti.rect = *lpRect;
    SendMessage(TTM_NEWTOOLRECTA, 0, reinterpret_cast<LPARAM>(&ti));
}

void CToolTipCtrl::UpdateTipText(LPCSTR lpszText, CWnd* pWnd, UINT_PTR nIDTool)
{
    TOOLINFOA ti{};
    FillInToolInfo(ti, pWnd, nIDTool);
    ti.lpszText = const_cast<LPSTR>(lpszText);
    SendMessage(TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&ti));
}

// Unlike AddTool with an ID, this loads the string first and sends real text. The CString outlives
// the nested call, which is as long as the pointer is needed.
void CToolTipCtrl::UpdateTipText(UINT nIDText, CWnd* pWnd, UINT_PTR nIDTool)
{
    CString text;
    text.LoadString(nIDText);
    UpdateTipText(text.GetString(), pWnd, nIDTool);
}

// pt is in client coordinates of pWnd. Before the call, lpToolInfo->lpszText must already be null
// or point to a buffer large enough for the tool's text, because the control is given that pointer
// to fill.
BOOL CToolTipCtrl::HitTest(CWnd* pWnd, CPoint pt, LPTOOLINFOA lpToolInfo) const
{
    TTHITTESTINFOA hit{};
    hit.hwnd = pWnd ? pWnd->GetSafeHwnd() : nullptr;
    hit.pt = pt;
    hit.ti.cbSize = sizeof hit.ti;
    if (lpToolInfo)
        hit.ti.lpszText = lpToolInfo->lpszText;
    if (!SendMessage(TTM_HITTESTA, 0, reinterpret_cast<LPARAM>(&hit)))
        return FALSE;
    // Copied only on a hit, so a miss leaves the caller's structure as it was.
    if (lpToolInfo)
        *lpToolInfo = hit.ti;
    return TRUE;
}

// ---------------------------------------------------------------------------
// CAnimateCtrl

CAnimateCtrl::~CAnimateCtrl() = default;

BOOL CAnimateCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create(ANIMATE_CLASSA, nullptr, dwStyle, rect, pParentWnd, nID);
}

// ---------------------------------------------------------------------------
// CComboBoxEx

CComboBoxEx::~CComboBoxEx() = default;

BOOL CComboBoxEx::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create(WC_COMBOBOXEXA, nullptr, dwStyle, rect, pParentWnd, nID);
}

// The edit control exists only for styles that allow typing, so a drop-down list has none to
// return.
CEdit* CComboBoxEx::GetEditCtrl() const
{
    return reinterpret_cast<CEdit*>(CWnd::FromHandle(reinterpret_cast<HWND>(SendMessage(CBEM_GETEDITCONTROL))));
}

CComboBox* CComboBoxEx::GetComboBoxCtrl() const
{
    return reinterpret_cast<CComboBox*>(CWnd::FromHandle(reinterpret_cast<HWND>(SendMessage(CBEM_GETCOMBOCONTROL))));
}

CImageList* CComboBoxEx::GetImageList() const
{
    return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(SendMessage(CBEM_GETIMAGELIST)));
}

// Returns the list in use before the call; a null argument removes the current one.
CImageList* CComboBoxEx::SetImageList(CImageList* pImageList)
{
    return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(
        SendMessage(CBEM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(pImageList ? pImageList->GetSafeHandle() : nullptr))));
}
