// Opening pages by stock and page kind: the user page a page style names
// for the stock's market, else the technical-analysis template's page, else
// this page itself.

#include "core/MarketTable.h"
#include "core/StockInfo.h"
#include "draw/base/PublicData.h"
#include "frames/QKChildFrame.h"
#include "platform/controls/WinDialogs.h"
#include "ui/pages/PageFrameBase.h"
#include "ui/pages/PageInfo.h"
#include "ui/pages/PageSettings.h"
#include "ui/pages/PymDlgNewPage.h"
#include "ui/pages/QKMultiDocTemplate.h"
#include "views/PageNames.h"
#include "views/ViewCutPage.h"

namespace {

bool IsPlaceholder(const CStockInfo* stock)
{
    return stock->m_code.GetCode() == "000001" && stock->GetName().IsEmpty();
}

// The K-line block of a stock: kind 36 for a Shanghai or Shenzhen index,
// else 105; daily period, high word 3, the other bytes kept.
void MakeKLineBlock(PageStockRecord* block, const StockCode& code)
{
    block->m_code = code;
    block->m_nPageKind = IsIndexType(code.m_wMarket) ? 36 : 105;
    const auto param = static_cast<uint32_t>(block->m_nParam);
    const uint32_t low = (param & 0xFF00u) | 6u;
    const uint32_t high = ((param >> 16) & 0xFF00u) | 3u;
    block->m_nParam = static_cast<int32_t>((high << 16) | low);
}

}  // namespace

int CViewCutPage::OpenPageRecord(const StockCode* code, int command, CString* name)
{
    CString found;
    const int result = views::PageNameForStock(code, command, GetPublicData()->TestSystemFlag(0x7), found);
    if (result != 1)
        return result;
    if (name)
        *name = found;
    PageInfo page;
    if (!GetPageSettings().ReadPage(found, &page))
        OfferSavePageAs(found);
    return 1;
}

void CViewCutPage::OfferSavePageAs(const CString& name)
{
    CPymDlgNewPage dialog(this);
    dialog.m_nMode = CPymDlgNewPage::kSaveAs;
    dialog.m_page.m_strName = name;
    dialog.DoModal();
}

CViewCutPage* CViewCutPage::OpenPageByName(const CString& name)
{
    PageInfo page;
    if (!GetPageSettings().ReadPage(name, &page))
        return nullptr;
    CQKMultiDocTemplate* pageTemplate = FindTemplateById(page.GetTemplateId());
    CPageFrameBase* frame = pageTemplate ? pageTemplate->OpenPageByName(&page) : nullptr;
    return frame ? dynamic_cast<CViewCutPage*>(frame->GetActiveView()) : nullptr;
}

int CViewCutPage::ShowTechnicalAnalysis(const StockCode* given)
{
    CStockInfo* stock = given ? FindStockByCode(given, FALSE) : CurrentStock();
    if (!stock || IsPlaceholder(stock))
        return 0;
    CViewCutPage* target = nullptr;
    CString name;
    if (OpenPageRecord(&stock->m_code, 30222, &name)) {
        if (!dynamic_cast<CPageFrameBase*>(GetParentFrame()))
            return 0;
        target = OpenPageByName(name);
        if (!target) {
            CString text;
            text.Format("页面文件 [%s] 不存在,请重新建立！", name.GetString());
            ::MessageBoxA(m_hWnd, text, "", MB_OK);
            return 0;
        }
    } else {
        CFrameWnd* own = GetParentFrame();
        CPageFrameBase* frame = OpenPageByTemplateId(-1, FALSE);
        if (!frame)
            frame = OpenPageByTemplateId(-1, TRUE);
        if (frame && frame != own)
            target = dynamic_cast<CViewCutPage*>(frame->GetActiveView());
        if (!target)
            target = this;
    }
    PageStockRecord block = target->m_context;
    MakeKLineBlock(&block, stock->m_code);
    target->ChangeStock(&block, 1, 1, 0, 0);
    target->LayoutContent(RECT{}, -1);
    target->RequestData();
    if (CFrameWnd* frame = target->GetParentFrame(); frame && frame != GetParentFrame())
        frame->ActivateFrame(-1);
    return 1;
}

void CViewCutPage::ShowMinuteTrend()
{
    CStockInfo* stock = CurrentStock();
    if (!stock || IsPlaceholder(stock))
        return;
    CString name;
    if (OpenPageRecord(&stock->m_code, 30223, &name) == 1 && dynamic_cast<CPageFrameBase*>(GetParentFrame())) {
        if (!OpenPageByName(name)) {
            CString text;
            text.Format("页面文件 [%s] 不存在,请重新建立！", name.GetString());
            ::MessageBoxA(m_hWnd, text, "", MB_OK);
        }
        return;
    }
    // A level-2 market's minute trend belongs on the level-2 page: the
    // stock page opener picks that template for the minute-trend command.
    CViewCutPage* target = this;
    const uint16_t group = stock->m_code.m_wMarket & 0xFFF0;
    if (group == 0x1100 || group == 0x1200) {
        CPageFrameBase* frame = OpenStockPage(stock->m_code.m_wMarket, 30223, -1, TRUE);
        if (auto* page = frame && frame != GetParentFrame() ? dynamic_cast<CViewCutPage*>(frame->GetActiveView())
                                                           : nullptr)
            target = page;
    }
    PageStockRecord block = target->m_context;
    block.m_code = stock->m_code;
    block.m_nPageKind = GetStockKind(&stock->m_code);
    if (block.m_nPageKind == 96)
        block.m_nParam = (block.m_nParam & ~0xFF) | 0x30;
    target->ChangeStock(&block, 1, 1, 0, 0);
    target->LayoutContent(RECT{}, -1);
    target->RequestData();
    if (target != this)
        target->GetParentFrame()->ActivateFrame(-1);
}

void CViewCutPage::ShowStockFromList(const CStockInfo& stock, const std::vector<const CStockInfo*>& list)
{
    PageStockRecord block = BlockForStock(m_context, stock);
    ChangeStock(&block, 1, 1, 0, 0);
    if (!list.empty()) {
        CPtrArray rows;
        for (const CStockInfo* row : list)
            rows.Add(const_cast<CStockInfo*>(row));
        SetStockList(&m_context, &rows, -1);
    }
    LayoutContent(RECT{}, -1);
    RequestData();
}
