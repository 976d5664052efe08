/*
 * Puts an editing tool bar on a print preview and feeds its edits into the shared PrintOptions
 * record. OnCreate clears the title and fills margin edits from that record. Later each EN_UPDATE
 * from an edit is caught in OnCmdMsg, copied by TakeEdit and followed by an invalidation, so the
 * pages are drawn with the new values. Printing hands a command to the main window and then takes
 * the same way out as closing.
 */
#include "controls/PymNewsPreView.h"

#include <cstdlib>
#include <memory>

#include "platform/controls/WinControls.h"
#include "platform/frame/DialogBar.h"
#include "platform/frame/FrameWnd.h"
#include "platform/window/WinApp.h"
#include "controls/PrintOptions.h"

IMPLEMENT_DYNCREATE(CPymNewsPreView, CPreviewView)

BEGIN_MESSAGE_MAP(CPymNewsPreView, CPreviewView)
    ON_WM_CREATE()
    ON_COMMAND(CPymNewsPreView::kCloseCommand, OnClosePreview)
    ON_COMMAND(CPymNewsPreView::kPrintCommand, OnPrintPreview)
    ON_WM_KEYDOWN()
END_MESSAGE_MAP()

namespace {

// The leading digits of the text; none give 0.
int32_t PlainDecimal(const CString& text) { return static_cast<int32_t>(std::atoi(text.GetString())); }

}  // namespace

CPymNewsPreView::CPymNewsPreView() = default;

CPymNewsPreView::~CPymNewsPreView() = default;

int CPymNewsPreView::OnCreate(LPCREATESTRUCT)
{
    PrintOptions* options = GetPrintOptions();
    // The title starts empty in each preview, while the margins stay as PrintOptions holds them.
    options->title.Empty();
    if (Default() == -1)
        return -1;
    CFrameWnd* frame = GetParentFrame();
    auto bar = std::make_unique<CDialogBar>();
    // If Create fails, the unique_ptr frees the bar on return and m_pToolBar is not assigned,
    // which is the case OnCmdMsg tests for.
    if (!frame || !bar->Create(frame, kToolBarTemplate, CBRS_TOP, kToolBarId))
        return 0;  // the preview opens without its tool bar
    // With m_bAutoDelete set the bar deletes itself along with its window, so the unique_ptr must
    // give it up below.
    bar->m_bAutoDelete = TRUE;
    bar->SetBarStyle(bar->GetBarStyle() | CBRS_TOOLTIPS);
    m_pToolBar = bar.release();
    CString number;
    number.Format("%i", options->leftMargin);
    m_pToolBar->SetDlgItemText(kLeftEdit, number);
    number.Format("%i", options->topMargin);
    m_pToolBar->SetDlgItemText(kTopEdit, number);
    for (UINT id : {kLeftEdit, kTopEdit, kTitleEdit})
        if (CWnd* edit = m_pToolBar->GetDlgItem(static_cast<int>(id)))
            edit->EnableWindow(m_editable);
    // The new bar takes room at the top, so the frame has to place its views again.
    if (frame)
        frame->RecalcLayout();
    return 0;
}

// The caller has checked that the tool bar exists. The value is stored at every keystroke:
// deleting "12" digit by digit stores 1, then 0 for the empty text.
void CPymNewsPreView::TakeEdit(UINT id)
{
    CString text;
    m_pToolBar->GetDlgItemText(static_cast<int>(id), text);
    PrintOptions* options = GetPrintOptions();
    switch (id) {
    case kTitleEdit:
        options->title = text;
        break;
    case kLeftEdit:
        options->leftMargin = PlainDecimal(text);
        break;
    case kTopEdit:
        options->topMargin = PlainDecimal(text);
        break;
    case kRightEdit:
        options->rightMargin = PlainDecimal(text);
        break;
    case kBottomEdit:
        options->bottomMargin = PlainDecimal(text);
        break;
    default:
        break;
    }
}

// The edit ids run without a gap from kTitleEdit to kBottomEdit, so two comparisons pick them out;
// a new edit needs an id inside that range and a case in TakeEdit.
BOOL CPymNewsPreView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (nID < kTitleEdit || nID > kBottomEdit)
        return CPreviewView::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    // Every request for the tool bar's edits stops here.
    if (nCode == EN_UPDATE && m_pToolBar && m_pToolBar->m_hWnd) {
        TakeEdit(nID);
        Invalidate(TRUE);
    }
    return TRUE;
}

void CPymNewsPreView::ClosePreview()
{
    // The focus goes to the outermost window before the preview goes.
    CWnd* outer = this;
    while (CWnd* parent = outer->GetParent())
        outer = parent;
    outer->SetFocus();
    // Posted, not sent: the handler that called this returns before either window starts to close.
    PostMessage(WM_CLOSE);
    if (CWnd* parent = GetParent())
        parent->PostMessage(WM_CLOSE);
}

void CPymNewsPreView::OnClosePreview() { ClosePreview(); }

void CPymNewsPreView::OnPrintPreview()
{
    // SendMessage returns only after the main window has handled the command, so the preview is
    // still there during that handling.
    if (CWinThread* thread = AfxGetThread())
        if (CWnd* main = thread->GetMainWnd(); main && main->m_hWnd)
            main->SendMessage(WM_COMMAND, kFramePrintCommand, 0);
    ClosePreview();
}

void CPymNewsPreView::OnKeyDown(UINT nChar, UINT, UINT)
{
    if (nChar == VK_ESCAPE) {
        ClosePreview();
        return;
    }
    Default();
}
