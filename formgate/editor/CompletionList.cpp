/*
 * Offers completions for a word and hands the chosen one back to the source view. Fill stores the
 * range to replace and loads the rows, from the built-in table or, for a word with a point, from a
 * formula's output lines. Accept cuts the row back to its name and sends it to the view as an
 * insert message. Keys the list has no use for go on to the view, so typing continues while the
 * list has the focus.
 */
#include "formgate/editor/CompletionList.h"

#include "formgate/editor/CompileEditView.h"
#include "formgate/editor/EditorMessages.h"
#include "formula/engine/ExpValue.h"
#include "formula/engine/Expression.h"
#include "formula/engine/FunExpresion.h"
#include "formula/engine/SymbolMap.h"
#include "formula/engine/Value.h"
#include "platform/base/TextEncoding.h"
#include "platform/window/WinUser.h"

BEGIN_MESSAGE_MAP(CCompletionList, CListCtrl)
    ON_WM_KEYDOWN()
    ON_WM_CHAR()
    ON_WM_KILLFOCUS()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_GETDLGCODE()
END_MESSAGE_MAP()

void CCompletionList::AddBuiltins(const CString& word, CSymbolMap* builtins, bool all)
{
    if (!builtins)
        return;
    builtins->ForEach([&](const CString&, CValue* value) {
        CFunExpresion* function = CFunExpresion::FromValue(value);
        if (!function)
            return;
        CString name = function->GetName();
        CString upper = name;
        upper.MakeUpper();
        // word comes in upper case from Fill and may match anywhere in the name: "AC" finds
        // "MACD".
        if (!all && upper.Find(word) < 0)
            return;
        // The row reads name-syntax-help, with empty parts left out. Accept cuts at the first
        // dash, so the name has to come first.
        CString text = name;
        const CString description = function->GetSyntaxText();
        if (!description.IsEmpty())
            text += "-" + description;
        if (!all) {
            const CString help = function->GetHelpText();
            if (!help.IsEmpty())
                text += "-" + help;
        }
        const int item = InsertItem(GetItemCount(), text);
        // The list sorts its rows, so the index returned by InsertItem is used, not the old count.
        // The row only points at the table's function, which must outlive it.
        SetItemData(item, reinterpret_cast<DWORD_PTR>(function));
    });
}

void CCompletionList::AddOutputLines(const CString& formulaName, CSymbolMap* formulas)
{
    CValue* entry = nullptr;
    if (!formulas || !LookupFormula(formulas, formulaName, kFormulaTechnical, entry) || !entry)
        return;
    CExpression* formula = entry->GetCompiledFormula();
    // The name must match exactly, letter case included.
    if (!formula || formula->GetName() != formulaName)
        return;
    CArray<OutputLineRecord> lines;
    formula->GetOutputLines(nullptr, lines);
    for (int i = 0; i < lines.GetSize(); ++i) {
        const CString name(ReadGbkField(lines[i].name, sizeof lines[i].name));
        // These rows carry no item data, which is how Accept tells them from built-in functions.
        if (!name.IsEmpty())
            InsertItem(GetItemCount(), name + "-绘图");
    }
}

int CCompletionList::Fill(const CString& given, int noListAll, int start, int end)
{
    // Kept for Accept, which runs later and selects this range in the view.
    m_start = start;
    m_end = end;
    DeleteAllItems();
    CSymbolMap* builtins = m_view ? m_view->GetBuiltinTable() : nullptr;
    if (given.IsEmpty()) {
        // An empty word with noListAll set leaves the list empty, and the count 0 makes
        // ShowCompletionAt hide it.
        if (!noListAll)
            AddBuiltins(CString(), builtins, true);
        return GetItemCount();
    }
    CString word = given;
    word.MakeUpper();
    // The last point divides the word: "A.B.C" looks for a formula "A.B". What follows the point
    // does not narrow the list.
    if (const int dot = word.ReverseFind('.'); dot >= 0)
        AddOutputLines(word.Left(dot), m_view ? m_view->GetFormulaTable() : nullptr);
    else
        AddBuiltins(word, builtins, false);
    return GetItemCount();
}

void CCompletionList::Accept()
{
    if (!m_view || GetItemCount() == 0) {
        ShowWindow(SW_HIDE);
        return;
    }
    int item = GetSelectionMark();
    // No row is marked, or the mark lies beyond a list that was refilled shorter, so the first row
    // is taken.
    if (item < 0 || item >= GetItemCount()) {
        item = 0;
        SetSelectionMark(0);
    }
    CString text = GetItemText(item, 0);
    text.TrimRight();
    if (const int dash = text.Find('-'); dash >= 0)
        text = text.Left(dash);
    auto* value = reinterpret_cast<CValue*>(GetItemData(item));
    CString insert = text;
    // The offset is the length of the name, so the caret lands behind it. The record points at a
    // local string, so the view has to finish with it before this method returns.
    InsertFormulaRecord record{static_cast<short>(CCompileEditView::CharCount(insert)), &insert, nullptr};
    // A built-in name, or a name with the formula flag, replaces the word;
    // an output line goes in at the caret, after the formula's point.
    if (value && (value->TestFlags(kValueIsFunction) || value->TestFlags(kValueIsExpValue)))
        m_view->GetRichEditCtrl().SetSel(m_start, m_end);
    // The view replaces whatever is selected, so the range has to be selected before this is sent.
    tidemark::window::SendPayload<insert_formula::Text>(m_view->m_hWnd, WM_INSERT_FORMULA, &record);
    // Closes the list even when the view ignored the message because editing is off.
    ShowWindow(SW_HIDE);
    m_view->SetFocus();
}

void CCompletionList::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    switch (nChar) {
    case VK_RETURN: Accept(); return;
    case VK_ESCAPE:
    case VK_LEFT:
    case VK_RIGHT: ShowWindow(SW_HIDE); return;
    case VK_PRIOR:
    case VK_NEXT:
    case VK_END:
    case VK_HOME:
    case VK_UP:
    case VK_DOWN: CListCtrl::OnKeyDown(nChar, nRepCnt, nFlags); return;
    default: break;
    }
    // Any other key belongs to the text. Moving the focus hides the list through OnKillFocus, then
    // the view gets the same key.
    if (m_view) {
        m_view->SetFocus();
        m_view->SendMessage(WM_KEYDOWN, nChar, MAKELPARAM(nRepCnt, nFlags));
    }
}

void CCompletionList::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    if (nChar == VK_RETURN || nChar == VK_ESCAPE)
        return;  // taken by the key-down
    // The character was queued for the list before its key-down moved the focus, so it still
    // arrives here and has to be passed on.
    if (m_view) {
        m_view->SetFocus();
        m_view->SendMessage(WM_CHAR, nChar, MAKELPARAM(nRepCnt, nFlags));
    }
}

void CCompletionList::OnKillFocus(CWnd* pNewWnd)
{
    CListCtrl::OnKillFocus(pNewWnd);
    ShowWindow(SW_HIDE);
}

void CCompletionList::OnLButtonDblClk(UINT nFlags, CPoint point)
{
    CListCtrl::OnLButtonDblClk(nFlags, point);
    Accept();
}

// Without this a dialog around the list could take Enter, Escape and the arrow keys before
// OnKeyDown sees them.
UINT CCompletionList::OnGetDlgCode() { return DLGC_WANTALLKEYS; }
