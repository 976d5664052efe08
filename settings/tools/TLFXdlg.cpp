/*
 * Builds the source text of the "TLFX" formula from two instruments, a price field, an operator
 * and two expressions, has the formula library compile it, and opens the arbitrage page on the
 * first instrument. An instrument arrives from the picker, a drag record or the active page; each
 * route ends in SetTarget, which fills the slot and edit box last made the target. OnOK runs the
 * rest in order: find the formula entry, compile into it, open the page, change its stock, send it
 * its formulas. A step that fails returns early, so the dialog stays open.
 */
#include "settings/tools/TLFXdlg.h"

#include "blocks/DlgSelectStock.h"
#include "core/MarketTable.h"
#include "core/StockInfo.h"
#include "core/startup/RegisteredMessages.h"
#include "draw/base/IndicatorSetRecord.h"
#include "draw/base/PageStockRecord.h"
#include "draw/base/PublicData.h"
#include "draw/panes/CutTechAnalysis.h"
#include "formula/engine/DragCodes.h"
#include "formula/engine/SharedRecords.h"
#include "frames/FormulaLibrary.h"
#include "frames/QKBaseView.h"
#include "frames/QKChildFrame.h"
#include "platform/controls/ComboBox.h"
#include "platform/controls/DataExchange.h"
#include "platform/controls/MessageBox.h"
#include "platform/window/WinApp.h"
#include "pages/PageFrameBase.h"
#include "pages/QKMultiDocTemplate.h"

namespace {

constexpr const char* kFormulaName = "TLFX";
constexpr uint8_t kIndicatorFormula = 1;
constexpr uint16_t kDomesticFutures = 0x4000;
// A line with this mark is neither drawn nor counted in its pane's range
// (NOTDRAWLINE | NOTMAXMIN): its value shows in the title only.
constexpr const char* kOwnPaneMark = ",1073807360";

CString WithoutBlanksAndDots(CString name)
{
    name.Remove(' ');
    name.Remove('.');
    return name;
}

CString CodeAndName(const CStockInfo* stock)
{
    if (!stock)
        return CString();
    CString name = stock->GetName();
    name.TrimRight();
    return CString(stock->GetCode()).TrimRight() + " " + name;
}

}  // namespace

// With names "AB 1" and "CD.2", codes X and Y, field 1, operator "-", the default expressions and
// method 0, the text is AB1:"X$close",1073807360; then CD2:"Y$close",1073807360; then
// 计算结果:AB1-CD2; with CRLF after each. The source is assigned only on success, so a negative return
// leaves the caller's string as it was.
int ArbitrageFormulaText(const ArbitrageChoice& choice, CString& source)
{
    static const char* const kFields[] = {"open", "close", "HIGH", "low"};
    const CString name1 = WithoutBlanksAndDots(choice.name1), name2 = WithoutBlanksAndDots(choice.name2);
    if (name1.IsEmpty() || name2.IsEmpty())
        return -2;
    if (choice.op.IsEmpty())
        return -3;
    if (choice.expression1.Find("d1") < 0)
        return -4;
    if (choice.expression2.Find("d2") < 0)
        return -5;
    // A radio group with no button chosen gives -1; that and any other index outside 0 to 3 falls
    // back to close instead of reading outside the array.
    const char* field = kFields[choice.field >= 0 && choice.field < 4 ? choice.field : 1];
    // The mark goes to one side only: method 0 puts it on the two instrument lines and leaves the
    // result drawn, any other value leaves them drawn and marks the result.
    const char* suffix = choice.method == 0 ? kOwnPaneMark : "";
    CString line1, line2, result;
    line1.Format("%s:\"%s$%s\"%s;\r\n", name1.GetString(), choice.code1.GetString(), field, suffix);
    line2.Format("%s:\"%s$%s\"%s;\r\n", name2.GetString(), choice.code2.GetString(), field, suffix);
    CString expression1 = choice.expression1, expression2 = choice.expression2;
    // The result line refers to the instrument lines by label, so the same cleaned names must be
    // used here as in line1 and line2.
    expression1.Replace("d1", name1);
    expression2.Replace("d2", name2);
    result.Format(choice.method == 0 ? "计算结果:%s%s%s;\r\n" : "计算结果:%s%s%s,1073807360;\r\n",
                  expression1.GetString(), choice.op.GetString(), expression2.GetString());
    source = line1 + line2 + result;
    return 1;
}

BEGIN_MESSAGE_MAP(CTLFXdlg, CPymBaseDialog)
    ON_BN_CLICKED(kPick1, OnPick1)
    ON_BN_CLICKED(kPick2, OnPick2)
    ON_REGISTERED_MESSAGE(RWM_COMPILE_DRAG_DATA, OnCompileDragData)
END_MESSAGE_MAP()

CTLFXdlg::CTLFXdlg(CWnd* parent) : CPymBaseDialog(IDD, parent) {}

void CTLFXdlg::DoDataExchange(CDataExchange* pDX)
{
    CPymBaseDialog::DoDataExchange(pDX);
    DDX_Radio(pDX, kField, m_field);
    DDX_Radio(pDX, kMethod, m_method);
}

BOOL CTLFXdlg::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    if (auto* op = static_cast<CComboBox*>(GetDlgItem(kOperator)))
        op->SetCurSel(1);
    // The target edit and target slot are a pair and must change together, or a stock would be
    // stored for one instrument and shown for the other.
    m_targetEdit = kInstrument1;
    m_target = &m_instrument1;
    if (auto* frame = dynamic_cast<CQKChildFrame*>(GetActivePageFrame())) {
        CQKView* view = frame->GetActiveViewObject();
        if (const CStockInfo* current = view ? view->GetCurStockInfo(0) : nullptr)
            SetTarget(FindStockByCode(&current->m_code, TRUE));
    }
    // The expressions start as the bare variables because ArbitrageFormulaText refuses an
    // expression that lacks its own.
    SetDlgItemText(kExpression1, "d1");
    SetDlgItemText(kExpression2, "d2");
    UpdateData(FALSE);
    return TRUE;
}

// A null stock, such as a failed lookup, keeps the instrument chosen before and its text.
void CTLFXdlg::SetTarget(CStockInfo* stock)
{
    if (!stock)
        return;
    *m_target = stock;
    SetDlgItemText(m_targetEdit, CodeAndName(stock));
}

// The target moves before the picker runs and stays moved after a cancel, so the next dropped
// stock lands in the instrument whose button was pressed last.
void CTLFXdlg::Pick(int editId, CStockInfo** slot)
{
    m_targetEdit = editId;
    m_target = slot;
    PageStockRecord link{};
    CDlgSelectStock picker(this);
    picker.m_wMode = CDlgSelectStock::kReturnCode;
    picker.m_wMarketFilter = kDomesticFutures;
    picker.m_pLink = &link;
    if (picker.DoModal() != IDOK || !GetActivePageFrame())
        return;
    SetTarget(FindStockByCode(&link.m_code, TRUE));
}

void CTLFXdlg::OnPick1() { Pick(kInstrument1, &m_instrument1); }

void CTLFXdlg::OnPick2() { Pick(kInstrument2, &m_instrument2); }

LRESULT CTLFXdlg::OnCompileDragData(WPARAM wParam, LPARAM lParam)
{
    if (!lParam)
        return 0;
    // Without an active page frame the record is answered with 1 but not taken; 0 is kept for
    // messages that carry no stock record.
    if (!GetActivePageFrame())
        return 1;
    const DragDataRecord* record = drag::StockRecordOf(wParam, lParam);
    if (!record)
        return 0;
    SetTarget(FindStockByCode(&record->stock, TRUE));
    return 1;
}

// An unset instrument leaves its name empty and an unselected operator leaves op empty, so these
// cases come back from ArbitrageFormulaText as -2 and -3 rather than being tested here.
int CTLFXdlg::BuildArbitrageFormula(CExpression* formula)
{
    if (!formula)
        return -1;
    UpdateData(TRUE);
    ArbitrageChoice choice;
    if (m_instrument1) {
        choice.name1 = m_instrument1->GetName();
        choice.code1 = CString(m_instrument1->GetCode()).TrimRight();
    }
    if (m_instrument2) {
        choice.name2 = m_instrument2->GetName();
        choice.code2 = CString(m_instrument2->GetCode()).TrimRight();
    }
    choice.field = m_field;
    choice.method = m_method;
    if (auto* op = static_cast<CComboBox*>(GetDlgItem(kOperator)); op && op->GetCurSel() >= 0)
        op->GetLBText(op->GetCurSel(), choice.op);
    GetDlgItemText(kExpression1, choice.expression1);
    GetDlgItemText(kExpression2, choice.expression2);
    CString source;
    const int made = ArbitrageFormulaText(choice, source);
    if (made == -4)
        MessageBox("请使用默认的变量名\" d1 \"！");
    else if (made == -5)
        MessageBox("请使用默认的变量名\" d2 \"！");
    if (made < 0)
        return made;
    CFormulaLibrary& library = CFormulaLibrary::Get();
    if (!library.IsBound() || !library.onMessage)
        return -6;
    // The source is a local passed by address, so the library's handler may use it only during
    // this call.
    return library.onMessage(RWM_COMPILE_DRAG_DATA, reinterpret_cast<WPARAM>(&source),
                             reinterpret_cast<LPARAM>(formula));
}

void CTLFXdlg::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    if (!m_instrument1 || !m_instrument2) {
        MessageBox("必须选择代码！");
        return;
    }
    CExpression* formula = GetPublicData()->FindFormula(kFormulaName, kIndicatorFormula);
    if (!formula) {
        MessageBox("套利分析公式没有定义！");
        return;
    }
    const int built = BuildArbitrageFormula(formula);
    // Zero, the library's failed compile, counts as an error along with the negative codes. The
    // page is opened only after this test, so it never opens on a formula that failed to compile.
    if (built <= 0) {
        CString text;
        text.Format("解析套利分析公式错误 [%i]", built);
        MessageBox(text);
        return;
    }
    auto* frame = dynamic_cast<CQKChildFrame*>(OpenPageByTemplateId(kArbitragePage, TRUE));
    if (!frame) {
        MessageBox("套利分析页面不存在！");
        return;
    }
    CQKBaseView* page = frame->GetActiveBaseView();
    if (!page) {
        MessageBox("打开套利分析页面错误！");
        return;
    }
    // The favourites' list for the page, or the arbitrage formula alone.
    CWinApp* app = AfxGetApp();
    IndicatorSetRecord set{app ? app->GetProfileString("我的收藏夹", "套利分析", "") : CString()};
    if (set.text.IsEmpty())
        set.text = kFormulaName;
    // Starts from a copy of the page's own record so that the fields other than the code keep
    // their values.
    PageStockRecord record = *page->GetContextBlock();
    record.m_code = m_instrument1->m_code;
    page->ChangeStock(&record, 1, 1, 0, 0);
    tidemark::window::SendPayload<indicator_set::ToPage>(page->m_hWnd, RWM_COMPILE_DRAG_DATA, &set);
    frame->RequestAllCells();
    EndDialog(IDOK);
}
