#include "settings/tools/ToolCommands.h"

#include <memory>

#include "comm/tools/DataDownload.h"
#include "frames/FrameCommandActions.h"
#include "frames/FunctionCommandUpdate.h"
#include "frames/FunctionCommands.h"
#include "frames/FrameNotifyHooks.h"
#include "core/StockInfo.h"
#include "draw/base/QKView.h"
#include "frames/QKChildFrame.h"
#include "info/InfoTextCtrl.h"
#include "platform/window/WinApp.h"
#include "settings/tools/Advance.h"
#include "settings/tools/DlgBrokerList.h"
#include "settings/tools/DlgFloatProfitCalc.h"
#include "settings/tools/DlgFuturesCalc.h"
#include "settings/tools/FutureDlg.h"
#include "settings/tools/InputMultiPeriod.h"
#include "settings/tools/PromptDialogs.h"
#include "settings/tools/DlgInvestCalc.h"
#include "settings/tools/DlgSelDatetime.h"
#include "settings/tools/MemoInfoDataBrowseDlg.h"
#include "settings/tools/ReplayDlg.h"
#include "settings/tools/Stock2HKDlg.h"
#include "settings/tools/TLFXdlg.h"
#include "settings/tools/UpdatePanHouData.h"
#include "settings/tools/WexQZReportDlg.h"

namespace {

constexpr UINT kInvestCalculator = 30025;
constexpr UINT kFloatProfitCalculator = 30269;
constexpr UINT kFuturesCalculator = 30028;
constexpr UINT kHistoryReplay = 30280;
constexpr UINT kAHCompare = 28792;
constexpr UINT kMemo = 30014;
constexpr UINT kBrokerList = 30201;
constexpr UINT kArbitrage = 30268;
constexpr UINT kFutureBars = 30281;
constexpr UINT kFeedback = 29003;
constexpr UINT kHongKongOptions = 30270;

CDlgInvestCalc* g_investCalculator = nullptr;
CStock2HKDlg* g_ahCompare = nullptr;

// 股市计算器: made once with the frame as parent; each command shows it,
// centred on the main window and on top.
void ShowInvestCalculator(CQKChildFrame& frame)
{
    if (!g_investCalculator) {
        g_investCalculator = new CDlgInvestCalc(&frame, [](CDlgInvestCalc* gone) {
            if (g_investCalculator == gone)
                g_investCalculator = nullptr;
        });
        if (!::IsWindow(g_investCalculator->m_hWnd)) {
            delete g_investCalculator;
            g_investCalculator = nullptr;
            return;
        }
    }
    g_investCalculator->AnimatedShowWindow(SW_SHOW);
    g_investCalculator->CenterWindow(AfxGetMainWnd());
    g_investCalculator->BringWindowToTop();
}

}  // namespace

CDlgInvestCalc* GetInvestCalculator() { return g_investCalculator; }

void InstallToolCommands()
{
    RegisterFunctionCommand(kInvestCalculator, [](CQKChildFrame& frame, UINT) { ShowInvestCalculator(frame); });
    RegisterFunctionCommand(kFuturesCalculator, [](CQKChildFrame&, UINT) { CDlgFuturesCalc().DoModal(); });
    // 历史播放器: the page view's K-line charts replayed, modal.
    RegisterFunctionCommand(kHistoryReplay, [](CQKChildFrame& frame, UINT) {
        if (CQKView* view = frame.GetActiveViewObject())
            CReplayDlg(view, nullptr).DoModal();
    });
    // 未来预测: hypothetical bars on the page view's K-line charts, modal.
    RegisterFunctionCommand(kFutureBars, [](CQKChildFrame& frame, UINT) {
        if (CQKView* view = frame.GetActiveViewObject())
            CFutureDlg(view, nullptr).DoModal();
    });
    // Only a chart page (kinds 4 and 5) has bars to extend.
    RegisterFunctionCommandUpdate(kFutureBars, [](CQKChildFrame& frame, CCmdUI* ui) {
        CQKView* view = frame.GetActiveViewObject();
        const int kind = view ? view->GetPaneKind(nullptr) : -1;
        ui->Enable(kind == 4 || kind == 5);
    });
    // 备忘录: the memo browser on the active page's stock.
    RegisterFunctionCommand(kMemo, [](CQKChildFrame& frame, UINT) {
        CQKView* view = frame.GetActiveViewObject();
        const CStockInfo* stock = view ? view->GetCurStockInfo(0) : nullptr;
        ShowMemoBrowser(&frame, stock ? &stock->m_code : nullptr, false);
    });
    // 备忘录... of an information text: the memo browser on its page's stock,
    // the selected text, if any, a new memo of it.
    SetInfoTextMemoCommand([](CWnd* text, const CString& selection) {
        CQKView* page = nullptr;
        for (CWnd* up = text ? text->GetParent() : nullptr; up && !page; up = up->GetParent())
            page = dynamic_cast<CQKView*>(up);
        const CStockInfo* stock = page ? page->GetCurStockInfo(0) : nullptr;
        CWnd* frame = text ? text->GetParentFrame() : nullptr;
        CMemoInfoDataBrowseDlg* browser = ShowMemoBrowser(frame, stock ? &stock->m_code : nullptr, false);
        if (browser && !selection.IsEmpty())
            browser->NewMemoFromText("", selection);
    });
    // HA股价差比较: one window; while it stands the command does nothing.
    RegisterFunctionCommand(kAHCompare, [](CQKChildFrame& frame, UINT) {
        if (g_ahCompare)
            return;
        g_ahCompare = new CStock2HKDlg(&frame, &g_ahCompare);
        if (!::IsWindow(g_ahCompare->m_hWnd)) {
            delete g_ahCompare;
            g_ahCompare = nullptr;
        }
    });
    // 港股经纪追踪: the one broker seat list, made with this frame as parent.
    RegisterFunctionCommand(kBrokerList, [](CQKChildFrame& frame, UINT) { ShowBrokerList(&frame); });
    // 发送反馈意见: the feedback dialog, modal, headed by the program's version.
    RegisterFunctionCommand(kFeedback, [](CQKChildFrame&, UINT) {
        CAdvance dialog;
        dialog.m_header = FeedbackHeaderText();
        dialog.DoModal();
    });
    // 多日线 asks for its period first; cancelling ends the command.
    SetMultiPeriodPrompt([](CQKChildFrame&) { return CInputMultiPeriod().DoModal() == IDOK; });
    // 港股期权: the one options window, made with this frame as parent.
    RegisterFunctionCommand(kHongKongOptions, [](CQKChildFrame& frame, UINT) { ShowHongKongOptions(&frame); });
    // 套利分析: the setup, modal, which opens the arbitrage page on OK.
    RegisterFunctionCommand(kArbitrage, [](CQKChildFrame&, UINT) { CTLFXdlg().DoModal(); });
    RegisterFunctionCommand(kFloatProfitCalculator, [](CQKChildFrame&, UINT) { CDlgFloatProfitCalc().DoModal(); });
    // 时间股票设置 of the analysis reports.
    InstallReportPeriodSettings();
    // 修改服务器端日线数据 of the download dialog's server mode: the bar editor,
    // modeless over the download dialog, gone with its window.
    SetBarEditorOpener([](CDataDownload* creator, int operation, CPymBaseDialog** slot) {
        auto editor = std::make_unique<CUpdatePanHouData>(creator, operation);
        editor->SetOwnerLink(slot);
        if (editor->CreateModeless())
            *slot = editor.release();
    });
    // The page frame's notice of an automatic grade update asks in the
    // closing prompt, over the main window; 下次不再提示。 is the state kept.
    FrameNotifyHooks hooks = GetFrameNotifyHooks();
    hooks.closePrompt = [](const CString& text, int countdown, int* state) {
        CDlgClosePrompt prompt(text, countdown, AfxGetMainWnd());
        const bool confirmed = prompt.DoModal() == IDOK;
        if (state)
            *state = prompt.m_dontAskAgain;
        return confirmed ? 1 : 0;
    };
    SetFrameNotifyHooks(std::move(hooks));
}
