#include "settings/tools/UniteListCtrl.h"

#include "core/ControlPaintData.h"

namespace {

// The list background of the control colour groups (the seventh pair).
constexpr size_t kListColourSlot = 6;

}  // namespace

BEGIN_MESSAGE_MAP(CUniteListCtrl, CListCtrl)
    ON_WM_CREATE()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CUniteListCtrl::~CUniteListCtrl()
{
    if (m_hWnd)
        DestroyWindow();
}

void CUniteListCtrl::TakeLook()
{
    if (!m_images.GetSafeHandle() && m_images.Create(16, 16, ILC_COLOR32 | ILC_MASK, 1, 1))
        SetImageList(&m_images, LVSIL_SMALL);
    SetExtendedStyle(GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP);
    const auto& colours = GetControlPaintData().m_slots[kListColourSlot];
    SetBkColor(colours.background);
    // The pair's text colour, so the rows stay readable on a dark background.
    SetTextBkColor(colours.background);
    SetTextColor(colours.text);
}

// A dialog's list is subclassed, not created: it takes its look then.
void CUniteListCtrl::PreSubclassWindow()
{
    CListCtrl::PreSubclassWindow();
    TakeLook();
}

int CUniteListCtrl::OnCreate(LPCREATESTRUCT create)
{
    if (CListCtrl::OnCreate(create) == -1)
        return -1;
    TakeLook();
    return 0;
}

void CUniteListCtrl::SubclassHeader()
{
    const auto handle = reinterpret_cast<HWND>(SendMessage(LVM_GETHEADER));
    if (!handle || m_header)
        return;
    auto own = std::make_unique<CReportHeaderCtrl>();
    if (own->SubclassWindow(handle))
        m_header = std::move(own);
}

void CUniteListCtrl::OnDestroy()
{
    if (m_header && m_header->m_hWnd)
        m_header->UnsubclassWindow();
    m_header.reset();
    CListCtrl::OnDestroy();
}
