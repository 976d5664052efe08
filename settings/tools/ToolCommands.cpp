#include "settings/tools/ToolCommands.h"

#include "frames/FunctionCommands.h"
#include "core/StockInfo.h"
#include "draw/base/QKView.h"
#include "frames/QKChildFrame.h"
#include "platform/window/WinApp.h"
#include "settings/tools/DlgFloatProfitCalc.h"
#include "settings/tools/DlgFuturesCalc.h"
#include "settings/tools/DlgInvestCalc.h"
#include "settings/tools/MemoInfoDataBrowseDlg.h"
#include "settings/tools/ReplayDlg.h"
#include "settings/tools/Stock2HKDlg.h"

namespace {

constexpr UINT kInvestCalculator = 30025;
constexpr UINT kFloatProfitCalculator = 30269;
constexpr UINT kFuturesCalculator = 30028;
constexpr UINT kHistoryReplay = 30280;
constexpr UINT kAHCompare = 28792;
constexpr UINT kMemo = 30014;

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
    // 备忘录: the memo browser on the active page's stock.
    RegisterFunctionCommand(kMemo, [](CQKChildFrame& frame, UINT) {
        CQKView* view = frame.GetActiveViewObject();
        const CStockInfo* stock = view ? view->GetCurStockInfo(0) : nullptr;
        ShowMemoBrowser(&frame, stock ? &stock->m_code : nullptr, false);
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
    RegisterFunctionCommand(kFloatProfitCalculator, [](CQKChildFrame&, UINT) { CDlgFloatProfitCalc().DoModal(); });
}
