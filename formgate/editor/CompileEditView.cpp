/*
 * Turns input on the formula source view into edits, completion lists, help tips and compiles. The
 * completion command takes the word around the caret and its character range to the completion
 * list, which later sends the chosen text back as an insert message that replaces the current
 * selection. Rich edit positions count UTF-16 units while the strings are UTF-8, so columns go
 * through the Char functions before a string is cut. The list, tip, menu and period dialog are
 * made on first use. SetTables has to run before BuildKeywords, or the keyword list comes out
 * empty.
 */
#include "formgate/editor/CompileEditView.h"

#include <cstdint>

#include "formgate/editor/CompletionList.h"
#include "formgate/editor/DlgDisablePeriod.h"
#include "formgate/editor/DlgFormulaEdit.h"
#include "formgate/editor/ScriptEditViewFormula.h"
#include "formgate/editor/EditorMessages.h"
#include "formgate/entry/ControlColorScheme.h"
#include "formgate/manager/DlgPassword.h"
#include "formula/engine/ExpValue.h"
#include "formula/engine/Expression.h"
#include "formula/engine/FunExpresion.h"
#include "formula/engine/SymbolMap.h"
#include "platform/controls/ListCtrl.h"
#include "platform/gdi/DC.h"
#include "platform/window/WinUser.h"
#include "controls/PymMenu.h"
#include "controls/QKDataTip.h"

namespace {

constexpr UINT kCompileCommand = 1006;
constexpr UINT kPeriodsCommand = 1007;
constexpr UINT kCompleteCommand = 32774;
constexpr UINT kCopyCommand = 57634;
constexpr UINT kContextMenu = 130;

// Letters, digits and double-byte characters that are no full-width symbol
// or ideographic space (U+3000 to U+303F, U+FF00 to U+FF0F and kin).
bool IsWordChar(const std::string& ch, bool allowPoint)
{
    // ch must hold at least one byte; the strings made by Characters do.
    const unsigned char c = static_cast<unsigned char>(ch[0]);
    if (ch.size() == 1)
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
               (allowPoint && c == '.');
    if (ch.size() == 3 && c == 0xE3 && static_cast<unsigned char>(ch[1]) == 0x80)
        return false;  // U+3000 ... U+303F: ideographic space and punctuation
    // The three bytes are put back together into the code point. EF BC 91 gives 0xF000 | 0xF00 |
    // 0x11 = 0xFF11, a full-width digit and so a word character; EF BC 88 gives 0xFF08, a bracket,
    // which ends a word.
    if (ch.size() == 3 && c == 0xEF && (static_cast<unsigned char>(ch[1]) == 0xBC || static_cast<unsigned char>(ch[1]) == 0xBD)) {
        // Full-width forms: letters and digits are words, symbols are not.
        const unsigned code = ((c & 0x0F) << 12) | ((static_cast<unsigned char>(ch[1]) & 0x3F) << 6) |
                              (static_cast<unsigned char>(ch[2]) & 0x3F);
        return (code >= 0xFF10 && code <= 0xFF19) || (code >= 0xFF21 && code <= 0xFF3A) ||
               (code >= 0xFF41 && code <= 0xFF5A);
    }
    // Other multi-byte characters count as word characters, so a name in Chinese is picked up
    // whole.
    return true;
}

std::vector<std::string> Characters(const CString& text)
{
    std::vector<std::string> out;
    const std::string& s = text.str();
    for (size_t i = 0; i < s.size();) {
        // A sequence cut off at the end of the text is clipped to the bytes that are left. The
        // loop relies on Utf8Length giving at least 1 to move on.
        const size_t n = std::min(Utf8Length(static_cast<unsigned char>(s[i])), s.size() - i);
        out.push_back(s.substr(i, n));
        i += n;
    }
    return out;
}

}  // namespace

// A marker with all bits set, distinct from null. It points to no object, so a caller has to
// compare with it before using a compile result.
CExpression* const CCompileEditView::kEmptySource = reinterpret_cast<CExpression*>(static_cast<intptr_t>(-1));

BEGIN_MESSAGE_MAP(CCompileEditView, CRichEditView)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_MESSAGE(WM_INSERT_FORMULA, OnInsertFormula)
    ON_MESSAGE(WM_FORMULA_PASSWORD, OnFormulaPassword)
    ON_COMMAND(kCompileCommand, OnCompile)
    ON_COMMAND(kPeriodsCommand, OnPeriods)
    ON_COMMAND(kCompleteCommand, OnCompleteAtCaret)
    ON_COMMAND(kCopyCommand, OnCopy)
    ON_WM_KEYDOWN()
    ON_WM_CHAR()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONDOWN()
    ON_WM_RBUTTONUP()
    ON_WM_RBUTTONDBLCLK()
    ON_WM_RBUTTONDOWN()
    ON_WM_SETCURSOR()
END_MESSAGE_MAP()

CCompileEditView::CCompileEditView()
{
    // The style is added before the window is created. With no word wrap, long lines scroll
    // sideways instead of breaking.
    m_dwDefaultStyle |= WS_BORDER | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL |
                        ES_WANTRETURN;
    m_nWordWrap = WrapNone;
    SetMargins(CRect(720, 720, 720, 720));
}

// Defined here because the unique_ptr members need the complete classes, which the header only
// declares.
CCompileEditView::~CCompileEditView() = default;

// ---- text positions ----

int CCompileEditView::CharCount(const CString& text)
{
    // Counts UTF-16 units: a character of four UTF-8 bytes is a surrogate pair and counts 2. A
    // letter, a Chinese character and an emoji give 1 + 1 + 2 = 4, though they take 8 bytes.
    int count = 0;
    for (const std::string& ch : Characters(text))
        count += ch.size() == 4 ? 2 : 1;
    return count;
}

CString CCompileEditView::CharLeft(const CString& text, int count)
{
    std::string out;
    int n = 0;
    for (const std::string& ch : Characters(text)) {
        // The width is added before the test, so a pair that would pass count is left out whole:
        // count 1 on a text starting with an emoji gives an empty string. A count beyond the end
        // gives the whole text.
        n += ch.size() == 4 ? 2 : 1;
        if (n > count)
            break;
        out += ch;
    }
    return CString(out);
}

CString CCompileEditView::CharMid(const CString& text, int first)
{
    // The byte length of the left part is the cut, so CharLeft and CharMid with the same number
    // always join up to the full text. A pair that straddles the cut goes to the right part.
    const CString left = CharLeft(text, first);
    return CString(text.str().substr(static_cast<size_t>(left.GetLength())));
}

// ---- creation ----

void CCompileEditView::SetTables(CSymbolMap* formulas, CSymbolMap* shared, CSymbolMap* builtins)
{
    // The view keeps plain pointers and frees none of them, so the tables must stay alive as long
    // as it uses them.
    m_formulas = formulas;
    m_shared = shared;
    m_builtins = builtins;
}

void CCompileEditView::BuildKeywords()
{
    CString list;
    if (m_builtins)
        m_builtins->ForEach([&](const CString& key, CValue* value) {
            // FromValue gives null for a value that is no function, so the category is read only
            // after that test.
            if (CFunExpresion* function = CFunExpresion::FromValue(value); function && function->GetCategory() != 0)
                list += " " + key + " ";
        });
    SetKeywords(list);
}

int CCompileEditView::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CRichEditView::OnCreate(lpcs) == -1)
        return -1;
    CRichEditCtrl& edit = GetRichEditCtrl();
    // 32 tab stops every 0.2 inch.
    PARAFORMAT pf{};
    pf.cbSize = sizeof pf;
    pf.dwMask = PFM_TABSTOPS;
    pf.cTabCount = MAX_TAB_STOPS;
    // Tab positions are distances from the margin in twips, not widths: 288, 576 and so on up to
    // 32 * 288 = 9216.
    for (int i = 0; i < MAX_TAB_STOPS; ++i)
        pf.rgxTabs[i] = (i + 1) * 288;
    edit.SetParaFormat(pf);
    CHARFORMAT cf{};
    cf.cbSize = sizeof cf;
    // Starts from the control's present default format, so that what is not changed below, such as
    // the text size, is kept.
    edit.GetDefaultCharFormat(cf);
    cf.dwMask |= CFM_BOLD | CFM_PROTECTED | CFM_CHARSET | CFM_FACE;
    // Protected text makes the control ask its parent before a change; the notification comes only
    // because ENM_PROTECTED is in the event mask below.
    cf.dwEffects |= CFE_BOLD | CFE_PROTECTED;
    // With the auto-colour effect set the control would ignore the colour in cf and use the
    // system's text colour.
    cf.dwEffects &= ~CFE_AUTOCOLOR;
    cf.bCharSet = 134;
    std::snprintf(cf.szFaceName, sizeof cf.szFaceName, "%s", "宋体");
    edit.SetDefaultCharFormat(cf);
    // The default format alone does not cover the insertion point, so the same format is also set
    // on the selection.
    edit.SetSelectionCharFormat(cf);
    edit.SetEventMask(ENM_CHANGE | ENM_SELCHANGE | ENM_PROTECTED);
    const ControlColorScheme& scheme = GetLibraryColorScheme();
    // Without a brush for this group the control keeps its own background.
    if (scheme.brushes[6])
        edit.SetBackgroundColor(FALSE, scheme.GroupColour(6));
    return 0;
}

void CCompileEditView::OnDestroy()
{
    // Only the windows of the list and the tip end here; the two objects live until the view
    // itself is deleted. The handle tests skip a window that was never made or is already gone.
    if (m_completion && m_completion->m_hWnd)
        m_completion->DestroyWindow();
    if (m_dataTip && m_dataTip->m_hWnd)
        m_dataTip->DestroyWindow();
    m_contextMenu.reset();
    if (m_periods && m_periods->m_hWnd)
        m_periods->DestroyWindow();
    m_periods.reset();
    CRichEditView::OnDestroy();
}

// ---- words and help ----

CString CCompileEditView::GetWordAtPoint(CString*, int, int, int, int*, int*) { return "没有帮助!"; }

CString CCompileEditView::GetFunctionHelp(CString word)
{
    // word is a copy, so it can be put in upper case for the lookup: "ma" finds the entry "MA". No
    // table, an unknown word or a value that is no function gives an empty text.
    word.MakeUpper();
    CValue* value = nullptr;
    if (!m_builtins || !m_builtins->Lookup(word, value))
        return CString();
    CFunExpresion* function = CFunExpresion::FromValue(value);
    return function ? function->GetHelpText() : CString();
}

CString CCompileEditView::ExtractWord(const CString& text, bool backwards)
{
    const std::vector<std::string> chars = Characters(text);
    std::string out;
    if (backwards) {
        // Backwards takes the run of word characters that ends the text, and a point stops it.
        // Forwards takes the run that starts the text and lets points through.
        size_t i = chars.size();
        while (i > 0 && IsWordChar(chars[i - 1], false))
            --i;
        for (size_t k = i; k < chars.size(); ++k)
            out += chars[k];
    } else {
        for (const std::string& ch : chars) {
            if (!IsWordChar(ch, true))
                break;
            out += ch;
        }
    }
    return CString(out);
}

CString CCompileEditView::GetWordAround(const CString& line, int column)
{
    // In "X:=MA.DIF+1" column 5 gives "MA" on the left and ".DIF" on the right, so "MA.DIF".
    // Column 6, just after the point, gives only "DIF", because the backward part stops at the
    // point.
    return ExtractWord(CharLeft(line, column), true) + ExtractWord(CharMid(line, column), false);
}

// ---- the completion list ----

CSize CCompileEditView::CharBox()
{
    CClientDC dc(this);
    // The text is measured in the view's font, and the old font goes back in before dc is
    // released.
    CFont* old = dc.SelectObject(GetFont());
    const CSize box = dc.GetTextExtent("a", 1);
    if (old)
        dc.SelectObject(old);
    return box;
}

CPoint CCompileEditView::PointBelowCaret()
{
    long selStart = 0;
    long selEnd = 0;
    GetRichEditCtrl().GetSel(selStart, selEnd);
    // The end of the selection stands for the caret. The result is in client coordinates, as
    // ShowCompletionAt expects.
    CPoint point = GetRichEditCtrl().GetCharPos(selEnd);
    point.y += CharBox().cy;
    return point;
}

bool CCompileEditView::IsCompletionVisible() const
{
    // The object may not exist yet, or may have outlived its window after OnDestroy, so both are
    // tested before the window is asked.
    return m_completion && m_completion->m_hWnd && m_completion->IsWindowVisible();
}

void CCompileEditView::HideCompletionList()
{
    if (IsCompletionVisible())
        m_completion->ShowWindow(SW_HIDE);
}

void CCompileEditView::ShowCompletionAt(CPoint point, BOOL show, const CString& givenWord, int noListAll, int start,
                                        int end)
{
    if (!m_completion) {
        auto list = std::make_unique<CCompletionList>(this);
        const DWORD style = WS_POPUP | WS_BORDER | DS_MODALFRAME | LVS_REPORT | LVS_SINGLESEL | LVS_SORTASCENDING |
                            LVS_NOSORTHEADER;
        // If creation fails the local pointer frees the list and m_completion stays null, so the
        // next call tries again.
        if (!list->CreateEx(WS_EX_TOOLWINDOW, style, CRect(0, 0, 200, 170), this, 0))
            return;
        list->InsertColumn(0, "请您选择", LVCFMT_LEFT, 10000);
        list->SetExtendedStyle(LVS_EX_FULLROWSELECT);
        m_completion = std::move(list);
    }
    CString word = givenWord;
    // With noListAll 0 the given word is dropped and the word at the point is looked up instead.
    // start and end go in by address, so that an override can set the range too.
    if (!noListAll)
        word = GetWordAtPoint(&word, 2, point.x, point.y, &start, &end);
    if (m_completion->Fill(word, noListAll, start, end) > 0) {
        // A popup window is placed in screen coordinates. It is moved and shown without
        // activation, so the focus stays in the view and typing goes on.
        ClientToScreen(&point);
        m_completion->SetWindowPos(nullptr, point.x, point.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        if (show && !m_completion->IsWindowVisible())
            m_completion->ShowWindow(SW_SHOWNOACTIVATE);
    } else {
        // Nothing matches any more, so a list still open from an earlier word must not stay up.
        HideCompletionList();
    }
}

void CCompileEditView::ShowCompletionFor(int start, int end, const CString& word, int noListAll)
{
    if (word.IsEmpty() && !m_completion)
        return;  // nothing to list and no list to hide
    ShowCompletionAt(PointBelowCaret(), TRUE, word, noListAll, start, end);
}

void CCompileEditView::OnCompleteAtCaret()
{
    long selStart = 0;
    long selEnd = 0;
    GetRichEditCtrl().GetSel(selStart, selEnd);
    CRichEditCtrl& edit = GetRichEditCtrl();
    const int line = static_cast<int>(edit.LineFromChar(selEnd));
    CString lineText;
    edit.GetLine(line, lineText);
    // Turns the position in the whole text into a column of this line.
    const int column = static_cast<int>(selEnd) - edit.LineIndex(line);
    const CString before = ExtractWord(CharLeft(lineText, column), true);
    const CString word = GetWordAround(lineText, column);
    // Only the part before the caret moves the start back. With the caret at 120 inside "MACD",
    // after "MA", start is 120 - 2 = 118 and the end is 118 + 4 = 122.
    const int start = static_cast<int>(selEnd) - CharCount(before);
    ShowCompletionAt(PointBelowCaret(), TRUE, word, word.IsEmpty() ? 0 : 1, start, start + CharCount(word));
    // With no word at the caret the list is refilled with all built-in functions. The empty range
    // makes Accept insert at the caret and replace nothing.
    if (word.IsEmpty() && m_completion)
        m_completion->Fill(CString(), 0, start, start);
}

// ---- messages ----

LRESULT CCompileEditView::OnInsertFormula(WPARAM wParam, LPARAM lParam)
{
    using namespace tidemark::window;
    InsertFormulaRecord* body = PayloadOf<insert_formula::Body>(wParam, lParam);
    InsertFormulaRecord* record = body ? body : PayloadOf<insert_formula::Text>(wParam, lParam);
    // While editing is off, or for neither kind of payload, the message is ignored and the record
    // stays untouched.
    if (!(m_modeFlags & 1) || !record)
        return 0;
    CRichEditCtrl& edit = GetRichEditCtrl();
    if (body) {
        CExpression* formula = body->formula;
        // The pointer is taken out of the sender's record, which holds null after the call.
        body->formula = nullptr;
        if (!formula)
            return 0;
        const CString name = formula->GetName();
        CString text;
        text.Format("\n\n{ 插入%s公式体开始 }\n\n %s \n\n{ 插入%s公式体结束 }\n", name.GetString(),
                    formula->GetSource().GetString(), name.GetString());
        edit.SetSel(-1, -1);
        // TRUE lets the user undo the inserted body; the plain text below goes in with FALSE and
        // cannot be undone this way.
        edit.ReplaceSel(text, TRUE);
        if (CDlgFormulaEdit* dialog = ActiveFormulaEditor())
            dialog->AppendParameters(formula);
    } else if (const CString* text = record->text) {
        long selStart = 0;
        long selEnd = 0;
        // The start is read before the replacement moves the selection. With 118 to 120 selected,
        // text "MACD" and offset 4, the caret ends at 118 + 4 = 122.
        edit.GetSel(selStart, selEnd);
        edit.ReplaceSel(*text, FALSE);
        edit.SetSel(selStart + record->offset, selStart + record->offset);
    }
    SetFocus();
    return 0;
}

LRESULT CCompileEditView::OnFormulaPassword(WPARAM wParam, LPARAM lParam)
{
    // The tree's pair {record; tree item}: only the record is read.
    struct TreePair {
        // Must stay the first member, since the sender's pair is read through this layout.
        const FormulaTreeItem* record;
        void* item;
    };
    const auto* pair = reinterpret_cast<const TreePair*>(lParam);
    if (!pair || !pair->record)
        return 0;
    return AnswerFormulaPassword(this, pair->record, wParam != 0);
}

void CCompileEditView::OnCompile()
{
    CompileFormula(ActiveFormulaEditor(), 0);
}

void CCompileEditView::OnPeriods()
{
    // The dialog is modeless and made once, then reset each time it is shown. A failed Create
    // leaves m_periods null, so the next command tries again.
    if (!m_periods) {
        auto periods = std::make_unique<CDlgDisablePeriod>(this);
        if (!periods->Create(CDlgDisablePeriod::IDD, this))
            return;
        m_periods = std::move(periods);
    }
    m_periods->Reset();
    m_periods->ShowWindow(SW_SHOW);
    m_periods->SetForegroundWindow();
}

void CCompileEditView::OnCopy() { SendMessage(WM_COPY); }

void CCompileEditView::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    if (m_modeFlags & 1) {
        switch (nChar) {
        case VK_PRIOR:
        case VK_NEXT:
        case VK_END:
        case VK_HOME:
        case VK_UP:
        case VK_DOWN:
            // While the list is open these keys move its selection instead of the caret. The list
            // takes the focus and gets the same key again, with the repeat count and flags packed
            // as in the original message.
            if (IsCompletionVisible()) {
                m_completion->SetFocus();
                m_completion->SendMessage(WM_KEYDOWN, nChar, MAKELPARAM(nRepCnt, nFlags));
                return;
            }
            break;
        case VK_F2:
        case VK_F3:
        // Swallowed, so the base class never sees these keys; F7 compiles and is still passed on.
        case VK_F5: return;
        case VK_F7: CompileFormula(ActiveFormulaEditor(), 0); break;
        default: break;
        }
    }
    CRichEditView::OnKeyDown(nChar, nRepCnt, nFlags);
}

void CCompileEditView::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    // These three key codes equal their character codes 8, 13 and 27, so they can be compared with
    // a typed character. They raise the flag only while the list is open and otherwise leave it as
    // it was. It is set before the base class changes the text, so code that runs on that change
    // already sees it.
    if (nChar == VK_BACK || nChar == VK_RETURN || nChar == VK_ESCAPE)
        m_completionPending = IsCompletionVisible() ? 1 : m_completionPending;
    else
        m_completionPending = 1;
    CRichEditView::OnChar(nChar, nRepCnt, nFlags);
}

void CCompileEditView::OnMouseMove(UINT nFlags, CPoint point)
{
    CRichEditView::OnMouseMove(nFlags, point);
    // No tip while a button, Shift or Ctrl is down, for example while text is being selected by
    // dragging.
    if (nFlags & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON | MK_SHIFT | MK_CONTROL))
        return;
    if (!m_dataTip) {
        m_dataTip = std::make_unique<CQKDataTip>();
        if (!m_dataTip->Create(this, 0)) {
            m_dataTip.reset();
            return;
        }
    }
    CString word;
    const CString help = GetWordAtPoint(&word, 1, point.x, point.y, nullptr, nullptr);
    if (help.IsEmpty())
        return;
    CPoint screen = point;
    ClientToScreen(&screen);
    // Shown 30 pixels right of the pointer and 5 below it, in screen coordinates.
    m_dataTip->Show(screen.x + 30, screen.y + 5, word, help, this, 0);
}

void CCompileEditView::HideDataTip()
{
    if (m_dataTip && m_dataTip->m_hWnd)
        m_dataTip->Hide();
}

void CCompileEditView::OnLButtonDown(UINT nFlags, CPoint point)
{
    HideCompletionList();
    m_cursorState = 0;
    CRichEditView::OnLButtonDown(nFlags, point);
}

void CCompileEditView::OnRButtonUp(UINT nFlags, CPoint point)
{
    HideCompletionList();
    // Hands the message to the window procedure directly, past the handler of CRichEditView.
    Default();
}

void CCompileEditView::OnRButtonDblClk(UINT nFlags, CPoint point)
{
    HideCompletionList();
    Default();
}

void CCompileEditView::OnRButtonDown(UINT nFlags, CPoint point)
{
    HideCompletionList();
    if (m_modeFlags & 1) {
        if (!m_contextMenu) {
            m_contextMenu = std::make_unique<CPymMenu>();
            if (!m_contextMenu->LoadMenu(kContextMenu))
                m_contextMenu.reset();
        }
        if (CMenu* popup = m_contextMenu ? m_contextMenu->GetSubMenu(0) : nullptr) {
            // TrackPopupMenu returns only when the menu closes; until then state 1 makes
            // OnSetCursor show the arrow, and 0 brings back the I-beam.
            m_cursorState = 1;
            long selStart = 0;
            long selEnd = 0;
            GetRichEditCtrl().GetSel(selStart, selEnd);
            // The menu is kept between clicks, so Cut and Copy are set each time: grey when the
            // selection is empty.
            const UINT grey = selStart == selEnd ? MF_GRAYED : MF_ENABLED;
            popup->EnableMenuItem(ID_EDIT_CUT, MF_BYCOMMAND | grey);
            popup->EnableMenuItem(kCopyCommand, MF_BYCOMMAND | grey);
            CPoint screen = point;
            ClientToScreen(&screen);
            popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, this);
            m_cursorState = 0;
        }
    }
    Default();
}

BOOL CCompileEditView::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message)
{
    ::SetCursor(::LoadCursor(nullptr, m_cursorState == 1 ? IDC_ARROW : IDC_IBEAM));
    // TRUE ends the handling, so the control does not put its own cursor back.
    return TRUE;
}

CExpression* CCompileEditView::CompileFormula(CDlgFormulaEdit* dialog, int)
{
    // The result pane selects an error's place only when its list was empty, so rows left from the
    // last compile would keep the first new error from being selected. This runs even when dialog
    // is null.
    if (CDlgFormulaEdit* active = ActiveFormulaEditor(); active && active->GetView() && active->GetView()->GetResultList())
        active->GetView()->GetResultList()->DeleteAllItems();
    if (!dialog)
        return nullptr;
    // Makes the dialog the active editor when there is none, before its compile starts.
    if (!ActiveFormulaEditor())
        SetActiveFormulaEditor(dialog);
    return dialog->Compile();
}
