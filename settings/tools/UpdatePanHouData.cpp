/*
 * Lets an operator enter one bar for a stock and passes it to the download dialog that created
 * this window, which sends it to the server. The stock comes only from a drag record, which the
 * keyboard wizard also produces, and is copied into m_stock; the code edit merely displays it.
 * OnSend then has BuildBar turn the edits into a KLineRecord and hands that over with the
 * operation given at construction.
 */
#include "settings/tools/UpdatePanHouData.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "comm/tools/DataDownload.h"
#include "core/MarketTable.h"
#include "core/SubMarket.h"
#include "core/startup/RegisteredMessages.h"
#include "formula/engine/DragCodes.h"
#include "formula/engine/SharedRecords.h"
#include "frames/QKChildFrame.h"

namespace {

// Decimal text truncated toward zero, as the operator typed it.
int32_t Truncated(double value)
{
    // Casting a NaN or an out-of-range double to int32_t is undefined, so NaN and infinity become
    // 0 and the rest is clamped first: -3.7 gives -3, 1e12 gives 2147483647.
    if (!std::isfinite(value))
        return 0;
    return static_cast<int32_t>(std::trunc(std::fmax(std::fmin(value, 2147483647.0), -2147483648.0)));
}

// strtod reads the leading number and gives 0 when there is none, so a blank edit enters the bar
// as 0.
double Number(const CWnd& edit)
{
    CString text;
    edit.GetWindowText(text);
    return std::strtod(text.GetString(), nullptr);
}

}  // namespace

BEGIN_MESSAGE_MAP(CUpdatePanHouData, CPymBaseDialog)
    ON_BN_CLICKED(kClear, OnClear)
    ON_BN_CLICKED(kSend, OnSend)
    ON_REGISTERED_MESSAGE(RWM_COMPILE_DRAG_DATA, OnCompileDragData)
END_MESSAGE_MAP()

CUpdatePanHouData::CUpdatePanHouData(CDataDownload* creator, int operation)
    : CPymBaseDialog(IDD, creator), m_creator(creator), m_operation(operation)
{
}

BOOL CUpdatePanHouData::CreateModeless()
{
    if (!Create(IDD, m_creator))
        return FALSE;
    AnimatedShowWindow(SW_SHOW);
    return TRUE;
}

void CUpdatePanHouData::DoDataExchange(CDataExchange* pDX)
{
    CPymBaseDialog::DoDataExchange(pDX);
    DDX_Control(pDX, kCode, m_code);
    DDX_Control(pDX, kDate, m_date);
    // The six edits need consecutive control ids, in the order BuildBar reads them: open, high,
    // low, close, volume, amount.
    for (int i = 0; i < 6; ++i)
        DDX_Control(pDX, kFirstValue + i, m_values[i]);
}

BOOL CUpdatePanHouData::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    m_code.SetFocus();
    // FALSE keeps the focus just set; TRUE would let the dialog manager move it to its default
    // control.
    return FALSE;
}

BOOL CUpdatePanHouData::PreTranslateMessage(MSG* pMsg)
{
    // Keys of the keyboard wizard standing over the dialog are the wizard's:
    // Enter there must not press 修改到服务器.
    if (pMsg->hwnd != m_hWnd && !::IsChild(m_hWnd, pMsg->hwnd))
        return FALSE;
    // A code typed in the code edit goes to the keyboard wizard, which hands
    // the chosen stock back as a drag record.
    if ((pMsg->message == WM_KEYDOWN || pMsg->message == WM_CHAR) && pMsg->hwnd == m_code.GetSafeHwnd() &&
        CQKChildFrame::OnKeyToWizard(this, pMsg))
        return TRUE;
    return CPymBaseDialog::PreTranslateMessage(pMsg);
}

LRESULT CUpdatePanHouData::OnCompileDragData(WPARAM wParam, LPARAM lParam)
{
    const DragDataRecord* record = lParam ? drag::StockRecordOf(wParam, lParam) : nullptr;
    if (!record)
        return 0;
    CStockInfo* stock = FindStockByCode(&record->stock, FALSE);
    if (!stock)
        return 0;
    m_stock.CopyFrom(stock);
    m_code.SetWindowText(m_stock.GetCode() + "-" + m_stock.GetName());
    m_code.SetFocus();
    return 1;
}

// The stock and its code stay, so another bar of the same stock can be typed at once.
void CUpdatePanHouData::OnClear()
{
    m_date.SetWindowText("");
    for (CPymEdit& value : m_values)
        value.SetWindowText("");
}

KLineRecord CUpdatePanHouData::BuildBar() const
{
    KLineRecord bar{};
    // Prices are stored as integers scaled by the stock's price unit: with a unit of 100, 12.5
    // becomes 1250.
    const double unit = GetStockPriceUnit(&m_stock.m_code);
    bar.m_nDate = Truncated(Number(m_date));
    bar.m_nOpen = Truncated(Number(m_values[0]) * unit);
    bar.m_nHigh = Truncated(Number(m_values[1]) * unit);
    bar.m_nLow = Truncated(Number(m_values[2]) * unit);
    bar.m_nClose = Truncated(Number(m_values[3]) * unit);
    bar.m_nVolume = Truncated(Number(m_values[4]));
    // The amount is stored in thousands with the remainder cut off: 2500999 becomes 2500.
    bar.m_nAmount = Truncated(Number(m_values[5]) * 0.001);
    return bar;
}

void CUpdatePanHouData::OnSend()
{
    if (m_stock.GetCode().IsEmpty()) {
        m_code.SetFocus();
        return;
    }
    const KLineRecord bar = BuildBar();
    // This window is modeless, so the creator's window is checked before it is used; if it is
    // gone, nothing is sent.
    if (m_creator && ::IsWindow(m_creator->GetSafeHwnd()))
        m_creator->SendBarsToServer(m_operation, m_stock.m_code, &bar, 1);
}
