/*
 * Runs the note window that shows one text or the parameter fields of a formula, with the mode
 * deciding which of three stacked controls is visible, sized and read. The Show methods set the
 * mode first, then visibility, content and layout, since the helpers read the mode. An attached
 * formula is remembered by pointer and by name and type, so that activation and OK can find the
 * object that now stands for it in the formula table. Closing detaches the formula and hides the
 * window, which stays ready for its next use.
 */
#include "formgate/editor/DlgFormulaNote.h"

#include "formgate/entry/FormgateGlobals.h"
#include "formgate/wizard/EditEidolon.h"
#include "formula/engine/Expression.h"
#include "formula/engine/HostLink.h"
#include "formula/engine/SymbolMap.h"
#include "formula/engine/Value.h"
#include "formula/engine/LibraryGlobals.h"
#include "platform/window/WinUser.h"

namespace {

const UINT g_compileUpdateData = GetFormulaMessages().compileUpdateData;

CDlgFormulaNote*& UsageInstance()
{
    static CDlgFormulaNote* instance = nullptr;
    return instance;
}

CDlgFormulaNote*& ParamInstance()
{
    static CDlgFormulaNote* instance = nullptr;
    return instance;
}

// An instance that already stands is returned as it is, so parent and mode count only on the call
// that makes it.
CDlgFormulaNote* MakeInstance(CDlgFormulaNote*& slot, CWnd* parent, int mode, BYTE showState)
{
    if (slot)
        return slot;
    auto note = std::make_unique<CDlgFormulaNote>(parent);
    // The slot is filled only once the window exists; after a failure the note is freed, the slot
    // stays null and the next request tries again.
    if (!note->CreateNote(parent, mode))
        return nullptr;
    slot = note.release();
    return slot;
}

void DestroyInstance(CDlgFormulaNote*& slot)
{
    CDlgFormulaNote* note = slot;
    // The slot is emptied before the tear-down, so a call to ShownUsageDlg made while the window
    // is being destroyed gets null and not a half-destroyed note.
    slot = nullptr;
    if (!note)
        return;
    if (note->m_hWnd) {
        note->AbortModalLoop();
        note->DestroyWindow();
    }
    delete note;
}

}  // namespace

IMPLEMENT_DYNAMIC(CDlgFormulaNote, CPymBaseDialog)

BEGIN_MESSAGE_MAP(CDlgFormulaNote, CPymBaseDialog)
    ON_WM_SIZE()
    ON_WM_ACTIVATE()
    ON_REGISTERED_MESSAGE(g_compileUpdateData, OnCompileUpdateData)
END_MESSAGE_MAP()

CDlgFormulaNote::CDlgFormulaNote(CWnd* parent) : CPymBaseDialog(IDD, parent) {}

CDlgFormulaNote::~CDlgFormulaNote()
{
    // The wizard holds the formula's parameters and the lines: it goes first.
    m_wizard.reset();
}

BOOL CDlgFormulaNote::CreateNote(CWnd* parent, int mode)
{
    // The mode has to be set before Create, because OnInitDialog runs inside that call and already
    // shows and places the controls by it.
    m_mode = mode;
    if (!Create(IDD, parent))
        return FALSE;
    ShowModeControls();
    LayoutControls();
    return TRUE;
}

CDlgFormulaNote* CDlgFormulaNote::GetUsageDlg(CWnd* parent)
{
    return MakeInstance(UsageInstance(), parent, kUsage, kShowNormal);
}

CDlgFormulaNote* CDlgFormulaNote::ShownUsageDlg()
{
    CDlgFormulaNote* note = UsageInstance();
    return note && note->m_hWnd && note->IsWindowVisible() ? note : nullptr;
}

CDlgFormulaNote* CDlgFormulaNote::GetParamDlg(CWnd* parent)
{
    CDlgFormulaNote* note = MakeInstance(ParamInstance(), parent, kParams, kNoAnimation);
    if (note)
        note->m_showState = kNoAnimation;
    return note;
}

void CDlgFormulaNote::DestroyInstances()
{
    DestroyInstance(UsageInstance());
    DestroyInstance(ParamInstance());
}

BOOL CDlgFormulaNote::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    m_usageEdit.SubclassDlgItem(IDC_USAGE, this);
    const CRect none(0, 0, 0, 0);
    // The edit and the wizard are created with an empty rectangle; LayoutControls gives the
    // control of the current mode its real size.
    m_wizardEdit.CreateEx(WS_EX_CLIENTEDGE, "EDIT", "",
                          WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN, none, this,
                          IDC_WIZARD_TEXT);
    m_wizardEdit.SetFont(m_usageEdit.GetFont(), FALSE);
    m_wizard = std::make_unique<CEditEidolon>();
    m_wizard->Create(this, none, IDC_WIZARD);
    m_wizard->SetFont(GetFont(), FALSE);
    CenterWindow(GetParent());
    ShowModeControls();
    LayoutControls();
    return TRUE;
}

void CDlgFormulaNote::ShowModeControls()
{
    if (!m_hWnd || !m_wizard)
        return;
    m_usageEdit.ShowWindow(m_mode == kUsage ? SW_SHOW : SW_HIDE);
    m_wizardEdit.ShowWindow(m_mode == kWizardText ? SW_SHOW : SW_HIDE);
    m_wizard->ShowWindow(m_mode == kParams ? SW_SHOW : SW_HIDE);
}

void CDlgFormulaNote::LayoutControls()
{
    CWnd* ok = m_hWnd ? GetDlgItem(IDOK) : nullptr;
    CWnd* close = m_hWnd ? GetDlgItem(IDCANCEL) : nullptr;
    // WM_SIZE can arrive while the dialog is still being created, before OnInitDialog has made the
    // wizard; there is nothing to place yet.
    if (!ok || !close || !m_wizard)
        return;
    CRect client;
    GetClientRect(&client);
    CRect button;
    ok->GetWindowRect(&button);
    const int W = client.Width();
    const int H = client.Height();
    const int bw = button.Width();
    const int bh = button.Height();
    const int bottom = H - bh - 4;
    // With a client area of 400 by 300 and buttons of 75 by 23, OK starts at 240 and the second
    // button at 320, a gap of 5; in wizard-text mode OK starts at 245 and the two touch. Both
    // stand at y 277, and the content ends at 273.
    ok->MoveWindow(m_mode == kWizardText ? W - 2 * bw - 5 : W - 2 * bw - 10, H - bh, bw, bh);
    close->MoveWindow(W - bw - 5, H - bh, bw, bh);
    // Only the control of the current mode is resized, so a change of mode needs a new layout even
    // when the window keeps its size.
    CWnd* content = m_mode == kUsage ? static_cast<CWnd*>(&m_usageEdit)
                    : m_mode == kWizardText ? static_cast<CWnd*>(&m_wizardEdit)
                                            : static_cast<CWnd*>(m_wizard.get());
    if (content->m_hWnd)
        content->MoveWindow(0, 0, W, bottom);
}

void CDlgFormulaNote::OnSize(UINT nType, int cx, int cy)
{
    CPymBaseDialog::OnSize(nType, cx, cy);
    LayoutControls();
}

void CDlgFormulaNote::ShowUsage(const CString& text, const CString& name)
{
    m_mode = kUsage;
    SetWindowText(name + "指标用法");
    ShowModeControls();
    m_usageEdit.SetWindowText(text);
    LayoutControls();
}

void CDlgFormulaNote::ShowWizardText(const CString& text, const CString& name)
{
    m_mode = kWizardText;
    SetWindowText(name + "参数精灵");
    ShowModeControls();
    m_wizardEdit.SetWindowText(text);
    LayoutControls();
}

void CDlgFormulaNote::ShowParamText(const CString& text, CSymbolMap* parameters, const CString& name)
{
    m_mode = kParams;
    SetWindowText(name + "参数修改");
    ShowModeControls();
    LayoutControls();
    // The fields are laid out last, when the wizard is visible and already has the size of the
    // window.
    m_wizard->Layout(text, parameters, TRUE);
}

void CDlgFormulaNote::ShowParamLines(CStringArray* lines, CSymbolMap* parameters, const CString& name)
{
    m_mode = kParams;
    SetWindowText(name + "参数修改");
    ShowModeControls();
    LayoutControls();
    // The lines are copied into the member because the caller's array may not live as long as the
    // wizard's pointer. When the caller passes the member itself, clearing it first would lose the
    // lines.
    if (lines != &m_lines) {
        m_lines.RemoveAll();
        if (lines)
            m_lines.Append(*lines);
    }
    m_wizard->LayoutLines(lines ? &m_lines : nullptr, parameters, TRUE);
}

void CDlgFormulaNote::ShowFormulaParams(CExpression* formula)
{
    // Nothing reaches the host while the old formula's fields are rebound.
    m_formula = nullptr;
    if (!formula)
        return;
    if (!formula->GetNotes().IsEmpty()) {
        ShowParamText(formula->GetNotes(), formula->GetSymbols(), formula->GetName());
    } else {
        CStringArray& prompts = formula->GetParamPrompts();
        // The list counts only from two entries on; with none or one, the wizard gets an empty
        // text and no parameters.
        if (prompts.GetSize() > 1)
            ShowParamLines(&prompts, formula->GetSymbols(), formula->GetName());
        else
            ShowParamText(CString(), nullptr, formula->GetName());
    }
    AttachFormula(formula);
}

void CDlgFormulaNote::AttachFormula(CExpression* formula)
{
    // The name and type are stored before the table is searched, because TableFormula looks up by
    // them. When the table holds another object or none, the name is emptied again while the
    // pointer stays attached; an empty name thus tells OnActivate and OnOK not to search.
    m_formula = formula;
    m_formulaName = formula ? formula->GetName() : CString();
    m_formulaType = formula ? formula->GetType() : 0;
    // Only a formula of the table can be compiled anew behind the window.
    if (formula && TableFormula() != formula)
        m_formulaName.Empty();
}

CExpression* CDlgFormulaNote::TableFormula() const
{
    CValue* entry = nullptr;
    CSymbolMap* table = GetFormulaTable();
    if (m_formulaName.IsEmpty() || !table || !LookupFormula(table, m_formulaName, m_formulaType, entry) || !entry)
        return nullptr;
    return entry->GetFormula();
}

void CDlgFormulaNote::OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized)
{
    CPymBaseDialog::OnActivate(nState, pWndOther, bMinimized);
    if (nState == WA_INACTIVE || m_mode != kParams || m_formulaName.IsEmpty())
        return;
    // The fields hold the parameters of the formula they were laid out for:
    // when the table holds another formula under that name now (compiled
    // again while the window stood), the fields are bound to it; without
    // one nothing is left to edit.
    CExpression* current = TableFormula();
    // Only the addresses are compared, so the old formula is not read here, even if it has been
    // replaced.
    if (current == m_formula)
        return;
    if (current) {
        ShowFormulaParams(current);
        return;
    }
    Reset();
    m_wizard->Layout(CString(), nullptr, FALSE);
}

void CDlgFormulaNote::Show(int kind)
{
    ShowDialog(kind);
    // Kinds 1 to 5 can show the window; the focus moves only if it really is visible afterwards,
    // so hiding with 0 leaves the focus alone.
    if (kind >= 1 && kind <= 5 && m_mode == kParams && m_wizard && m_wizard->m_hWnd && IsWindowVisible())
        m_wizard->SetFocus();
}

CString CDlgFormulaNote::GetText() const
{
    CString text;
    if (m_mode == kUsage && m_usageEdit.m_hWnd)
        m_usageEdit.GetWindowText(text);
    else if (m_mode == kWizardText && m_wizardEdit.m_hWnd)
        m_wizardEdit.GetWindowText(text);
    // In parameter mode the result is empty, as the fields have no single text.
    return text;
}

void CDlgFormulaNote::Reset()
{
    if (m_mode == kWizardText && m_wizardEdit.m_hWnd)
        m_wizardEdit.SetWindowText("");
    else if (m_mode == kParams && m_wizard)
        m_wizard->ClearText();
    else if (m_mode == kUsage && m_usageEdit.m_hWnd)
        m_usageEdit.SetWindowText("");
    AttachFormula(nullptr);
}

void CDlgFormulaNote::OnOK()
{
    if (m_mode == kParams && m_wizard) {
        m_wizard->ClearText();
    } else if (m_mode == kUsage) {
        UpdateData(TRUE);
        // A formula compiled anew meanwhile takes the text in its place.
        if (!m_formulaName.IsEmpty())
            m_formula = TableFormula();
        if (m_formula)
            m_formula->SetDescription(GetText());
    }
    // Detaching comes after the description is stored; from here on OnCompileUpdateData has no
    // formula to send to the host.
    AttachFormula(nullptr);
    ShowDialog(SW_HIDE);
}

// Unlike OnOK, this leaves the formula's description as it was.
void CDlgFormulaNote::OnCancel()
{
    if (m_mode == kParams && m_wizard)
        m_wizard->ClearText();
    else if (m_mode == kUsage)
        UpdateData(TRUE);
    AttachFormula(nullptr);
    ShowDialog(SW_HIDE);
}

LRESULT CDlgFormulaNote::OnCompileUpdateData(WPARAM, LPARAM)
{
    const HWND host = GetFormgateHostWindow();
    // The message's own arguments are ignored: the formula comes from the attachment, and while
    // none is attached, as during rebinding, the host hears nothing.
    if (host && ::IsWindow(host) && m_formula)
        ::SendMessageA(host, g_compileUpdateData, 0, reinterpret_cast<LPARAM>(m_formula));
    return 0;
}
