/*
 * Shows the outcome of a compile as rows of text. Once its list is ready the pane registers its
 * window for the engine's errors, and each message then adds one row. Byte offsets are turned into
 * rich edit positions through the view's text, so SetView has to come before the first error.
 */
#include "formgate/editor/DlgCompileResult.h"

#include "formgate/editor/CompileEditView.h"
#include "formgate/editor/EditorMessages.h"
#include "formula/engine/CompileError.h"
#include "platform/window/WinUser.h"

BEGIN_MESSAGE_MAP(CDlgCompileResult, CPymBaseDialog)
    ON_MESSAGE(WM_COMPILE_RESULT, OnCompileResult)
    ON_WM_SIZE()
END_MESSAGE_MAP()

CDlgCompileResult::CDlgCompileResult(CWnd* parent) : CPymBaseDialog(IDD, parent) {}

CDlgCompileResult::~CDlgCompileResult()
{
    // A pane that is no longer the registered one leaves the registration alone.
    if (GetCompileErrorWindow() == m_hWnd && m_hWnd)
        SetCompileErrorWindow(nullptr);
}

BOOL CDlgCompileResult::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    m_list.SubclassDlgItem(IDC_LIST, this);
    m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    m_list.InsertColumn(0, "aa0", LVCFMT_LEFT, 10000);
    if (m_images.Create(134, 16, 0, RGB(0, 128, 128)))
        m_list.SetImageList(&m_images, LVSIL_SMALL);
    // Every compile error of the engine comes here as it is found.
    SetCompileErrorWindow(m_hWnd);
    return TRUE;
}

int CDlgCompileResult::CharPosition(const CString& source, int byteOffset)
{
    const std::string& text = source.str();
    // A negative offset counts as 0 and one past the end as the end.
    const size_t stop = std::min(text.size(), static_cast<size_t>(std::max(byteOffset, 0)));
    int position = 0;
    for (size_t i = 0; i < stop;) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
        // The rich edit holds one character for a CR LF pair.
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            n = 2;
        // In "a", CR LF, "中b" the byte offset 6 of "b" gives 1 + 1 + 1 = 3.
        position += n == 4 ? 2 : 1;
        i += n;
    }
    return position;
}

LRESULT CDlgCompileResult::OnCompileResult(WPARAM, LPARAM lParam)
{
    if (!m_list.m_hWnd)
        return 0;
    // The count before inserting is the new row's index and also tells whether this is the first
    // row.
    const int n = m_list.GetItemCount();
    const auto* error = reinterpret_cast<const CompileError*>(lParam);
    if (!error) {
        m_list.InsertItem(n, "公式编译（测试）通过!", 1);
        return 0;
    }
    CString token = error->message;
    // Line breaks are removed so that the message fits on one row.
    token.Remove('\r');
    token.Remove('\n');
    // Places in the text as the view counts them.
    CString source;
    if (m_view)
        m_view->GetWindowText(source);
    // A negative offset is kept as it is and prevents the selection below.
    const int start = error->start >= 0 ? CharPosition(source, error->start) : error->start;
    const int end = error->end >= 0 ? CharPosition(source, error->end) : error->end;
    CString line;
    line.Format("错误号:%i;错误信息:%s (%s)错误行列:%i-%i", error->code, FormulaErrorText(error->code).GetString(),
                token.GetString(), start, end);
    m_list.InsertItem(n, line, 0);
    // Only the first row moves the selection; later errors leave it there.
    if (n == 0 && start >= 0 && end >= 0 && m_view)
        m_view->GetRichEditCtrl().SetSel(start, end);
    return 0;
}

void CDlgCompileResult::OnSize(UINT nType, int cx, int cy)
{
    CPymBaseDialog::OnSize(nType, cx, cy);
    // A size message can arrive before OnInitDialog has attached the list.
    if (m_list.m_hWnd)
        m_list.MoveWindow(0, 0, cx, cy);
}
