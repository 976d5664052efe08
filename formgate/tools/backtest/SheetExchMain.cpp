/*
 * Runs the strategy test as a wizard around one CExchCalcMain. The settings pages edit that
 * engine's settings in place, and OnExecute starts or stops the run or opens a result, choosing by
 * the text on the run button. The engine reports back through a window message that WindowProc
 * hands to OnEngine, which switches the controls between idle and running and passes the news on
 * to the active page. Strip, wizard buttons and active page must agree, so page changes go through
 * FollowStrip or StripClicked. The page of optimisation runs exists after such a test until the
 * user steps back or clicks the strip.
 */
#include "formgate/tools/backtest/SheetExchMain.h"

#include "formgate/entry/FormgateGlobals.h"
#include "formgate/tools/backtest/DlgSingleExchCalcResult.h"
#include "formgate/tools/backtest/ExchPageBuy.h"
#include "formgate/tools/backtest/ExchPageClose.h"
#include "formgate/tools/backtest/ExchPageMarket.h"
#include "formgate/tools/backtest/ExchPageMethod.h"
#include "formgate/tools/backtest/ExchPageOptimize.h"
#include "formgate/tools/backtest/ExchPageTest.h"
#include "formgate/wizard/TitleDialog.h"
#include "formula/engine/LibraryGlobals.h"
#include "platform/window/WinUser.h"

namespace {

// Gives null for a code without a text, and OnEngine then shows no message box.
const char* FailureText(LPARAM code)
{
    switch (code) {
    case 1: return "计算失败:未知的原因!";
    case 100: return "计算失败:没有用于计算的数据!";
    case 101: return "计算失败:传入无效的参数!";
    case 102: return "计算失败:没有指定公式或公式不正确!";
    case 103: return "计算失败:单支股票的计算不成功!";
    case 104: return "计算失败:系统内存不足或其它内存错误!";
    case 105: return "计算失败:对各股票评测结果的统计不成功!";
    default: return nullptr;
    }
}

void LogError(int line, const char* description)
{
    LogFormgateError("SheetExchMain", line, description);
}

}  // namespace

CSheetExchMain::CSheetExchMain(CWnd* parent)
    : CPageSheetDialog(IDD, parent), m_engine(std::make_unique<CExchCalcMain>())
{
}

CSheetExchMain::~CSheetExchMain()
{
    // The result window is bound to the engine, so it goes before m_engine is destroyed. The
    // global pointer is cleared only if it still names this engine, since something else may have
    // replaced it.
    if (m_result && m_result->m_hWnd)
        m_result->DestroyWindow();
    m_result.reset();
    if (CurrentTestEngine() == m_engine.get())
        CurrentTestEngine() = nullptr;
}

BOOL CSheetExchMain::OnInitDialog()
{
    SetPageFrameId(IDC_FRAME);
    // The engine is published and given its notify target before any page is created, so both are
    // in place when the pages attach to its settings.
    CurrentTestEngine() = m_engine.get();
    m_engine->SetNotifyTarget(m_hWnd, GetFormulaMessages().compileData);
    ExchSettings& settings = m_engine->Settings();
    auto* method = new CExchPageMethod(this);
    method->AttachSettings(settings.method);
    AddPage(method, 134);
    auto* buy = new CExchPageBuy(this);
    buy->AttachSettings(settings.buy);
    AddPage(buy, 135);
    auto* close = new CExchPageClose(this);
    close->AttachSettings(settings.close);
    AddPage(close, 136);
    auto* market = new CExchPageMarket(this);
    market->AttachSettings(settings.market);
    AddPage(market, 137);
    AddPage(new CExchPageTest(this), 138);

    m_progress.Create(WS_CHILD | WS_VISIBLE | PBS_SMOOTH, CRect(0, 0, 10, 10), this, IDC_PROGRESS);
    m_progress.ShowWindow(SW_HIDE);
    m_strip.CreateStrip(this, IDC_STRIP, 5);
    // The strip's keys 134 to 138 must stay equal to the page ids passed to AddPage above, because
    // FollowStrip marks an item by the active page's id.
    const char* marks[] = {"①", "②", "③", "④", "⑤"};
    for (int i = 0; i < 5; ++i)
        m_strip.SetItem(i, marks[i], 0, 134 + i);
    // A lambda without captures converts to the plain function pointer the strip wants; the sheet
    // itself travels as the user value.
    m_strip.SetCallback([](void* self, int index, int) { return static_cast<CSheetExchMain*>(self)->StripClicked(index); },
                        this);
    m_strip.SelectIndex(0);
    CRect client;
    GetClientRect(&client);
    CRect place(client.left + 4, client.bottom - 20, client.left + 104, client.bottom - 10);
    // Strip and progress bar share one rectangle, as only one of them shows at a time. With the
    // client's left at 0 and a back button at left 200, top 300, bottom 324, it becomes 4, 301 to
    // 192, 323; without the button the small default above stays.
    if (CWnd* back = GetDlgItem(kBackId)) {
        CRect button;
        back->GetWindowRect(&button);
        ScreenToClient(&button);
        place = CRect(client.left + 4, button.top + 1, button.left - 8, button.bottom - 1);
    }
    m_progress.MoveWindow(&place);
    m_strip.MoveWindow(&place);
    m_strip.ShowWindow(SW_SHOW);
    return CPageSheetDialog::OnInitDialog();
}

CString CSheetExchMain::RunText() const
{
    CString text;
    GetDlgItemText(kExecuteId, text);
    return text;
}

void CSheetExchMain::FollowStrip()
{
    // The page of optimisation runs has an id that no strip item carries, so selecting by it
    // leaves every mark unselected.
    if (CTitleDialog* active = GetActivePage())
        m_strip.SelectKey(active->GetPageId());
}

void CSheetExchMain::OnWizardNext()
{
    // Turning the page and marking the strip are guarded apart, so the strip still follows the
    // active page when the turn itself throws.
    try {
        CPageSheetDialog::OnWizardNext();
    } catch (...) {
        LogError(266, "Other exception...");
    }
    try {
        FollowStrip();
    } catch (...) {
        LogError(233, "SetCurTab Other exception...");
    }
}

void CSheetExchMain::OnWizardBack()
{
    try {
        // From the page of runs, Back removes that page and shows the last settings page instead
        // of taking the ordinary step.
        if (RemoveOptimizePage()) {
            ShowLastPage();
        } else {
            CPageSheetDialog::OnWizardBack();
        }
        EnableNext(GetActiveIndex() < GetPageCount() - 1);
    } catch (...) {
        LogError(218, "Other exception...");
    }
    try {
        FollowStrip();
    } catch (...) {
        LogError(233, "SetCurTab Other exception...");
    }
}

CExchPageOptimize* CSheetExchMain::OptimizePage() const
{
    return dynamic_cast<CExchPageOptimize*>(FindPageById(kOptimizePage));
}

bool CSheetExchMain::RemoveOptimizePage()
{
    // The result tells whether the page was there, which callers need to know because its removal
    // already changes the active page.
    CExchPageOptimize* page = OptimizePage();
    if (!page)
        return false;
    try {
        page->OnKillActive(0);
        const bool wasActive = GetActivePage() == page;
        if (wasActive)
            page->ShowWindow(SW_HIDE);
        RemovePage(page);
        // OnExecute reads its task from this text, so the button must offer a new run once the
        // page of runs is gone.
        SetExecuteText("执行");
    } catch (...) {
        LogError(__LINE__, "exception...");
    }
    return true;
}

int CSheetExchMain::StripClicked(int index)
{
    // The active index is read before the removal, which may change it. The return value goes to
    // the strip: 0 moves its mark, anything else leaves it.
    const int active = GetActiveIndex();
    const bool removed = RemoveOptimizePage();
    if (index == active && !removed)
        return 1;
    CTitleDialog* target = GetPageAt(index);
    if (!target)
        return 1;
    int direction = 0;
    CTitleDialog* current = GetActivePage();
    // The page being left may refuse by answering -1 for its neighbour. Going from index 1 to 3
    // asks page 1 for its next page and passes direction 1; the pages between are not asked. After
    // a removal there is no page to ask.
    if (!removed && current) {
        if (index > active) {
            if (current->GetNextPageId() == -1)
                return -1;
            direction = 1;
        } else if (current->GetBackPageId() == -1) {
            return -1;
        }
    }
    if (!ActivatePage(target, direction))
        return 1;
    const int last = GetPageCount() - 1;
    EnableBack(index > 0);
    EnableNext(index < last);
    EnableExecute(index == last);
    return 0;
}

void CSheetExchMain::OnExecute()
{
    try {
        // The active page's controls are written to the settings first, so a test started below
        // uses what is on screen.
        if (auto* page = dynamic_cast<CExchPageBase*>(GetActivePage())) {
            page->SaveControls();
            page->ApplySettings();
        }
        const CString text = RunText();
        // The button's text is the state: stop, run, or otherwise details of the selected
        // optimisation row.
        if (text == "停止") {
            StopExchTest();
        } else if (text == "执行") {
            if (StartExchTest(m_engine.get()) != 0)
                ExchMessage(this, "开始交易评测计算失败!");
        } else if (CExchPageOptimize* page = OptimizePage()) {
            page->ShowSelected();
        }
    } catch (...) {
        LogError(575, "Other Exception: run");
    }
}

void CSheetExchMain::ResetControls()
{
    // More than five pages means that the page of runs exists, so the button opens details instead
    // of starting a test.
    SetExecuteText(GetPageCount() > 5 ? "详情" : "执行");
    m_strip.ShowWindow(SW_SHOW);
    m_progress.ShowWindow(SW_HIDE);
    m_progress.SetPos(0);
}

void CSheetExchMain::ShowResult(int item)
{
    // The window is built and bound at the first result and reused afterwards; ShowItem alone
    // changes what it shows.
    if (!m_result) {
        m_result = std::make_unique<CDlgSingleExchCalcResult>(GetParent());
        m_result->Bind(m_engine.get(), item);
        m_result->CenterWindow(this);
    }
    m_result->ShowItem(item);
}

void CSheetExchMain::ShowResults()
{
    if (m_engine->Settings().optimize.SelectedCount() > 0) {
        CExchPageOptimize* page = OptimizePage();
        if (!page) {
            page = new CExchPageOptimize(this);
            AddPage(page, kOptimizePage);
            // A page that cannot be activated is taken out again, because a sixth page left behind
            // would make ResetControls offer details.
            if (!ActivatePage(page, -1)) {
                RemovePage(page);
                ExchMessage(this, "显示计算结果失败!");
                return;
            }
            EnableNext(FALSE);
            EnableBack(TRUE);
        } else {
            ActivatePage(page, -1);
        }
        // A page kept from an earlier run is filled anew too, so its rows match the latest test.
        page->Refill();
    } else {
        ShowResult(0);
    }
}

void CSheetExchMain::NewFormula(CExpression* formula)
{
    // The engine's condition is replaced before the page attaches to it again, and the page
    // reloads its controls only if its window was already created.
    m_engine->ResetBuyCondition(formula, kExchFirstLine);
    if (auto* buy = dynamic_cast<CExchPageBuy*>(FindPageById(135))) {
        buy->AttachSettings(m_engine->Settings().buy);
        if (buy->m_hWnd)
            buy->Load();
    }
}

LRESULT CSheetExchMain::OnEngine(WPARAM code, LPARAM value)
{
    switch (code) {
    case COMPILE_DATA_EXCH_PROGRESS:
        m_progress.SetPos(static_cast<int>(value));
        break;
    case COMPILE_DATA_EXCH_STARTED:
        SetExecuteText("停止");
        m_strip.ShowWindow(SW_HIDE);
        m_progress.SetPos(0);
        m_progress.ShowWindow(SW_SHOW);
        // Settings are locked and formula parameters saved for the length of the run; both the
        // failed and the finished case undo this.
        m_engine->SetEditable(false);
        m_engine->SaveFormulaParams();
        break;
    case COMPILE_DATA_EXCH_FAILED:
        ResetControls();
        m_engine->SetEditable(true);
        if (const char* text = FailureText(value))
            ExchMessage(this, text);
        m_engine->RestoreFormulaParams();
        break;
    case COMPILE_DATA_EXCH_FINISHED:
        m_engine->RestoreFormulaParams();
        // A result that cannot be shown must not leave the sheet running.
        try {
            ShowResults();
        } catch (...) {
            LogError(__LINE__, "ShowResults exception...");
        }
        // This follows ShowResults because the button text depends on whether the page of runs has
        // been added.
        ResetControls();
        m_engine->SetEditable(true);
        break;
    case COMPILE_DATA_EXCH_FORMULA: {
        auto* formula = reinterpret_cast<CExpression*>(value);
        // A missing formula, or the one already in use, ends here and is not passed to the page.
        if (!formula || formula == m_engine->Formula())
            return 0;
        NewFormula(formula);
        break;
    }
    default: break;
    }
    // The active page is looked up after the switch, so a finished test reports to the page that
    // ShowResults has just activated.
    if (CTitleDialog* page = GetActivePage())
        return page->SendMessage(GetFormulaMessages().compileData, code, value);
    return 0;
}

LRESULT CSheetExchMain::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // These message numbers come from a run-time structure, so they are compared here instead of
    // being listed as case labels.
    const FormulaMessages& messages = GetFormulaMessages();
    if (message == messages.compileData)
        return OnEngine(wParam, lParam);
    if (message == messages.compileDragData) {
        if (CTitleDialog* page = GetActivePage())
            page->SendMessage(message, wParam, lParam);
        return 0;
    }
    // Return acts as Next while that button is enabled and as the run button otherwise, which on
    // the last page starts the test.
    if (message == WM_KEYDOWN && wParam == VK_RETURN) {
        CWnd* next = GetDlgItem(kNextId);
        if (next && next->IsWindowEnabled())
            OnWizardNext();
        else
            OnExecute();
        return 0;
    }
    return CPageSheetDialog::WindowProc(message, wParam, lParam);
}

BOOL CSheetExchMain::PreTranslateMessage(MSG* msg)
{
    if (CTitleDialog* page = GetActivePage())
        if (page->PreTranslateMessage(msg))
            return TRUE;
    return CPageSheetDialog::PreTranslateMessage(msg);
}

BOOL CSheetExchMain::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The close button takes the cancel path, so a running test is stopped before the dialog ends.
    if (LOWORD(wParam) == IDC_CLOSE) {
        OnCancel();
        return TRUE;
    }
    return CPageSheetDialog::OnCommand(wParam, lParam);
}

void CSheetExchMain::OnCancel()
{
    StopExchTest();
    CPageSheetDialog::OnCancel();
}
