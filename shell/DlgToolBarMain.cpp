/*
 * Wraps one flat tool bar control so that it fills the whole bar. OnCreate loads the control's
 * command list and creates its window, LayoutContent stretches it over the content area, and
 * ReleaseContent takes the window down. The control object stays with its unique_ptr until the bar
 * itself goes.
 */
#include "shell/DlgToolBarMain.h"

#include <array>

#include "platform/controls/CommCtrl.h"
#include "platform/gdi/DC.h"
#include "controls/ToolBarCtrlEx.h"

IMPLEMENT_DYNAMIC(CDlgToolBarMain, CDlgToolBarBase)

BEGIN_MESSAGE_MAP(CDlgToolBarMain, CDlgToolBarBase)
    ON_WM_CREATE()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

namespace {

constexpr std::array<UINT, 11> kCommands{30088, 30223, 30059, 30072, 30191, 30184,
                                         30074, 30084, 30079, 30080, 30216};
constexpr DWORD kToolBarStyle = WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_WRAPABLE | TBSTYLE_TOOLTIPS |
                                CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NOMOVEY;

}  // namespace

const UINT* CDlgToolBarMain::Commands(int* count)
{
    *count = static_cast<int>(kCommands.size());
    return kCommands.data();
}

CDlgToolBarMain::CDlgToolBarMain() { SetInitialSize(CSize(30, 30), CSize(1, 1)); }

// ReleaseContent is called here because the base destructor can no longer reach this override.
CDlgToolBarMain::~CDlgToolBarMain() { ReleaseContent(); }

int CDlgToolBarMain::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CDlgToolBarBase::OnCreate(lpCreateStruct) == -1)
        return -1;
    m_toolBar = std::make_unique<CToolBarCtrlEx>();
    for (UINT command : kCommands)
        m_toolBar->GetCommandIds().Add(command);
    CRect client;
    GetClientRect(&client);
    m_toolBar->CreateWithButtons(kToolBarStyle, client, this, 0, IDB_MAIN_TOOLS, 24, 24, 24, 24);
    return 0;
}

void CDlgToolBarMain::LayoutContent()
{
    // A layout can arrive before OnCreate has made the control, and then there is nothing to move.
    if (!m_toolBar || !m_toolBar->m_hWnd)
        return;
    CRect area;
    GetClientRect(&area);
    GetEdgeRect(&area, 0, 2);
    m_toolBar->MoveWindow(&area);
    m_toolBar->SendMessage(TB_AUTOSIZE, 0, 0);
    Invalidate();
}

void CDlgToolBarMain::ReleaseContent()
{
    if (m_toolBar && m_toolBar->m_hWnd) {
        m_toolBar->ResetButtons();
        m_toolBar->DestroyWindow();
    }
}
