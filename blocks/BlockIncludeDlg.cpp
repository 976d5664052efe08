/*
 * Shows the blocks that contain one stock and lets a row open that block's quotes in the active
 * page. The kept stock drives the window: setting it and filling the list are separate steps, so
 * the stock has to be set before a refresh has anything to show. It comes from the shared-window
 * callbacks or, on the refresh button, from the current view of the active page. An activated row
 * goes back to the active page frame as a drag record that carries the block's name.
 */
#include "blocks/BlockIncludeDlg.h"

#include "core/StockInfo.h"
#include "core/startup/RegisteredMessages.h"
#include "draw/base/PublicData.h"
#include "formula/engine/DragCodes.h"
#include "formula/engine/SharedRecords.h"
#include "frames/FrameTools.h"
#include "frames/QKBaseView.h"
#include "frames/QKChildFrame.h"
#include "frames/SharedWindows.h"
#include "platform/base/TextEncoding.h"
#include "pages/PageFrameBase.h"

namespace {

constexpr WPARAM kShowBlockQuotes = 0x1005;

// The first bytes of the name as stored (GBK), never half a character.
CString GbkLeft(const CString& text, size_t bytes)
{
    return CString(TruncateUtf8ToGbkBytes(text.GetString(), bytes).c_str());
}

}  // namespace

BEGIN_MESSAGE_MAP(CBlockIncludeDlg, CPymBaseDialog)
    ON_BN_CLICKED(CBlockIncludeDlg::kRefresh, OnRefresh)
    ON_NOTIFY(LVN_ITEMACTIVATE, CBlockIncludeDlg::kList, OnItemActivate)
END_MESSAGE_MAP()

CBlockIncludeDlg::CBlockIncludeDlg(CStockInfo* stock, CWnd* parent) : CPymBaseDialog(IDD, parent), m_stock(stock)
{
    // Create runs OnInitDialog before it returns, so the columns exist when the window appears,
    // but the list stays empty until RefreshBlockList is called. If Create fails, the object is
    // left without a window.
    if (Create(IDD, parent))
        AnimatedShowWindow(SW_SHOW);
}

BOOL CBlockIncludeDlg::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    if (CWnd* parent = GetParent())
        CenterWindow(parent);
    m_list.SubclassDlgItem(kList, this);
    m_list.SetExtendedStyle((m_list.GetExtendedStyle() & ~LVS_EX_ONECLICKACTIVATE) | LVS_EX_GRIDLINES |
                            LVS_EX_FULLROWSELECT | LVS_EX_TWOCLICKACTIVATE | LVS_EX_UNDERLINEHOT);
    m_list.InsertColumn(0, "板块名称", LVCFMT_CENTER, 150);
    m_list.InsertColumn(1, "支数", LVCFMT_LEFT, 60);
    return TRUE;
}

int CBlockIncludeDlg::SetStock(CStockInfo* stock)
{
    if (!stock)
        return 0;
    m_stock = stock;
    return 1;
}

int CBlockIncludeDlg::RefreshBlockList()
{
    if (!m_stock)
        return 0;
    CString caption;
    // The name is cut to 8 GBK bytes, which is four Chinese characters: a name of five shows its
    // first four.
    caption.Format("%s(%s)所属板块", GbkLeft(m_stock->GetName(), 8).GetString(), m_stock->GetCode().GetString());
    SetWindowText(caption);
    m_list.DeleteAllItems();
    CPublicData* data = GetPublicData();
    CStringArray blocks;
    // Without a category: 自选板块, then every block file.
    data->LoadCategoryStocks(nullptr, nullptr, &m_stock->m_code, &blocks);
    for (INT_PTR i = 0; i < blocks.GetSize(); ++i) {
        const int row = m_list.InsertItem(m_list.GetItemCount(), blocks[i]);
        CString count;
        count.Format("%i", data->LoadUserBlockFile(nullptr, blocks[i], FALSE, nullptr, nullptr, nullptr));
        m_list.SetItemText(row, 1, count);
    }
    return 1;
}

void CBlockIncludeDlg::OnRefresh()
{
    // A missing or dead frame or view ends in a null stock. SetStock refuses that, so the title
    // and the list stay as they were.
    auto* frame = dynamic_cast<CQKChildFrame*>(GetActivePageFrame());
    CQKBaseView* view = frame && ::IsWindow(frame->m_hWnd) ? frame->GetActiveBaseView() : nullptr;
    CStockInfo* stock = view && ::IsWindow(view->m_hWnd) ? view->GetCurStockInfo(0) : nullptr;
    if (SetStock(stock))
        RefreshBlockList();
}

void CBlockIncludeDlg::OnItemActivate(NMHDR*, LRESULT* result)
{
    *result = 0;
    const int row = m_list.GetNextItem(-1, LVNI_SELECTED);
    HWND frame = ActivePageFrameWindow();
    if (row < 0 || !frame)
        return;
    DragDataRecord record{};
    record.Reset();
    record.code = static_cast<int32_t>(kShowBlockQuotes);
    record.SetText(m_list.GetItemText(row, 0));
    tidemark::window::SendPayload<drag::SelectBlock>(frame, RWM_COMPILE_DRAG_DATA, &record);
}

// Closing only hides: the one window lives as long as the program.
void CBlockIncludeDlg::OnCancel() { ShowWindow(SW_HIDE); }

void InstallBlockIncludeWindow()
{
    // The whole set is fetched, three entries are replaced and the set is stored again, so makers
    // installed for other windows survive.
    SharedWindowMakers makers = GetSharedWindowMakers();
    makers.makeBlockInclude = [](CStockInfo* stock, CWnd* parent) -> CPymBaseDialog* {
        auto* window = new CBlockIncludeDlg(stock, parent);
        // A failed Create is seen only by the absent window; the object is deleted here so that
        // the caller gets null instead of a dialog it cannot show.
        if (!::IsWindow(window->m_hWnd)) {
            delete window;
            return nullptr;
        }
        return window;
    };
    makers.setBlockIncludeStock = [](CPymBaseDialog* window, CStockInfo* stock) {
        // The cast relies on the window having come from makeBlockInclude above.
        static_cast<CBlockIncludeDlg*>(window)->SetStock(stock);
    };
    makers.refreshBlockInclude = [](CPymBaseDialog* window) {
        static_cast<CBlockIncludeDlg*>(window)->RefreshBlockList();
    };
    SetSharedWindowMakers(std::move(makers));
}
