/*
 * Lists the built-in functions by category and sends the chosen one's insert text to the editor's
 * source view. Choosing a category refills the function list, whose rows carry their function's
 * pointer as item data; the help display and the insert button read it back from there. The button
 * and the list's own message both end in Insert. The window owns its object: closing destroys the
 * window, which clears the owner's pointer and deletes the browser.
 */
#include "formgate/editor/DlgFunctionMan.h"

#include <cstdint>

#include "formgate/editor/BuiltinFunctions.h"
#include "formgate/editor/EditorMessages.h"
#include "formula/engine/FunExpresion.h"
#include "formula/engine/LibraryGlobals.h"
#include "formula/engine/SymbolMap.h"
#include "platform/controls/CommCtrl.h"
#include "platform/window/WinUser.h"

BEGIN_MESSAGE_MAP(CFunctionHelpEdit, CPymEdit)
    ON_WM_RBUTTONDOWN()
END_MESSAGE_MAP()

void CFunctionHelpEdit::OnRButtonDown(UINT nFlags, CPoint point)
{
    int start = 0;
    int end = 0;
    GetSel(start, end);
    // A selection the user has made is kept, so that a part of the text can be copied too.
    if (start == end) {
        SetSel(0, -1);
        SendMessage(EM_SCROLLCARET);
    }
    CPymEdit::OnRButtonDown(nFlags, point);
}

IMPLEMENT_DYNAMIC(CDlgFunctionMan, CPymBaseDialog)

BEGIN_MESSAGE_MAP(CDlgFunctionMan, CPymBaseDialog)
    ON_MESSAGE(WM_COMPILE_RESULT, OnCompileResult)
END_MESSAGE_MAP()

CDlgFunctionMan::CDlgFunctionMan(CWnd* editor, CWnd* insertTarget, CSymbolMap* builtins, CSymbolMap* formulas,
                                 CDlgFunctionMan** ownerSlot)
    : CPymBaseDialog(IDD, editor),
      m_editor(editor),
      m_insertTarget(insertTarget),
      m_builtins(builtins),
      m_formulas(formulas),
      m_ownerSlot(ownerSlot)
{
}

CDlgFunctionMan::~CDlgFunctionMan()
{
    // The slot is cleared only while it still names this object, so a pointer to another browser
    // is left alone.
    if (m_ownerSlot && *m_ownerSlot == this)
        *m_ownerSlot = nullptr;
}

BOOL CDlgFunctionMan::CreateAndShow()
{
    if (!Create(IDD, m_editor))
        return FALSE;
    ShowDialog(1);
    return TRUE;
}

void CDlgFunctionMan::PostNcDestroy()
{
    // Closed: the object goes with its window, and the editor makes a new
    // one on its next request.
    if (m_ownerSlot && *m_ownerSlot == this)
        *m_ownerSlot = nullptr;
    // The destructor run by the next line must not reach the owner's slot again. After the delete
    // no member may be touched.
    m_ownerSlot = nullptr;
    delete this;
}

BOOL CDlgFunctionMan::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    m_help.SubclassDlgItem(IDC_HELP_TEXT, this);
    m_categories.SubclassDlgItem(IDC_CATEGORIES, this);
    m_functions.SubclassDlgItem(IDC_FUNCTIONS, this);
    CRect list;
    m_categories.GetClientRect(&list);
    m_categories.InsertColumn(0, "", LVCFMT_LEFT, list.Width());
    // The row number doubles as the category number that OnNotify passes to FillFunctions, so the
    // rows must keep the order of the categories.
    for (int i = 0; i < kCategoryCount; ++i) {
        const CString text = CString(kFunctionCategoryNames[i]) + "函数";
        m_categories.InsertItem(i, text.GetString(), i);
    }
    m_functions.InsertColumn(0, "请选择函数：", LVCFMT_CENTER, 280);
    FillFunctions(0);
    return TRUE;
}

void CDlgFunctionMan::FillFunctions(int category)
{
    // Valid categories are 0 to 11. A row of -1 has bit 0x8000 set and is refused, as is 12; the
    // list then keeps its rows.
    if (!m_builtins || (category & 0x8000) || category > 11 || !m_functions.m_hWnd)
        return;
    m_functions.DeleteAllItems();
    int row = 0;
    ForEachBuiltinFunction(*m_builtins, [&](CFunExpresion* function) {
        if (category != 0 && function->GetCategory() != category)
            return;
        // The id is judged as a signed 16-bit number: 0x8001 becomes -32767 and is skipped, in
        // category 0 as well as in its own.
        if (static_cast<int16_t>(function->GetId()) < 0)
            return;  // the extension functions
        CString text = function->GetName();
        const CString description = function->GetSyntaxText();
        if (!description.IsEmpty())
            text.Format("%s-%s", function->GetName().GetString(), description.GetString());
        // The row number advances only for functions that pass the filters, so the list has no
        // gaps. The row holds a bare pointer, so the function must outlive it.
        m_functions.InsertItem(LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM, row++, text.GetString(), 0, 0, category,
                               reinterpret_cast<LPARAM>(function));
    });
}

CString CDlgFunctionMan::GetHelpText() const
{
    CString text;
    if (m_help.m_hWnd)
        m_help.GetWindowText(text);
    return text;
}

BOOL CDlgFunctionMan::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header && header->code == LVN_ITEMCHANGED) {
        const auto* change = reinterpret_cast<const NMLISTVIEW*>(lParam);
        // The list also reports items that lose their state, with a new state of 0; acting on
        // those would handle the row being left as if it were chosen.
        if (change->uNewState != 0 && change->iItem >= 0) {
            if (header->idFrom == IDC_CATEGORIES) {
                FillFunctions(change->iItem);
            } else if (header->idFrom == IDC_FUNCTIONS) {
                auto* function = CFunExpresion::FromValue(
                    reinterpret_cast<CValue*>(m_functions.GetItemData(change->iItem)));
                if (function)
                    m_help.SetWindowText(function->GetHelpText());
            }
        }
    }
    return CPymBaseDialog::OnNotify(wParam, lParam, pResult);
}

BOOL CDlgFunctionMan::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == IDC_INSERT && HIWORD(wParam) == BN_CLICKED) {
        InsertSelected();
        return TRUE;
    }
    if (LOWORD(wParam) == IDCANCEL) {
        // Destroying the window leads to PostNcDestroy, which deletes this object, so the method
        // returns at once without using a member or the base class.
        DestroyWindow();
        return TRUE;
    }
    return CPymBaseDialog::OnCommand(wParam, lParam);
}

LRESULT CDlgFunctionMan::OnCompileResult(WPARAM, LPARAM lParam)
{
    Insert(CFunExpresion::FromValue(reinterpret_cast<CValue*>(lParam)));
    return 0;
}

void CDlgFunctionMan::InsertSelected()
{
    const int mark = m_functions.m_hWnd ? m_functions.GetSelectionMark() : -1;
    // The selection mark is -1 as long as no row has been marked, and then nothing is inserted.
    if (mark < 0)
        return;
    Insert(CFunExpresion::FromValue(reinterpret_cast<CValue*>(m_functions.GetItemData(mark))));
}

void CDlgFunctionMan::Insert(CFunExpresion* function)
{
    if (!function || !m_insertTarget || !m_insertTarget->m_hWnd)
        return;
    CString text;
    InsertFormulaRecord record;
    // GetInsertText fills the text and returns the caret offset, which the record keeps as a
    // short. The record points to the local text, so the receiver may use both only during the
    // call.
    record.offset = static_cast<short>(function->GetInsertText(&text));
    record.text = &text;
    tidemark::window::SendPayload<insert_formula::Text>(m_insertTarget->m_hWnd, WM_INSERT_FORMULA, &record);
}
