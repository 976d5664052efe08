// The report table's column sets, tab captions and caption overrides.

#include "draw/base/PublicData.h"
#include "grid/table/ColumnSets.h"
#include "grid/table/QKGridTable.h"
#include "platform/base/Archive.h"
#include "platform/base/Profile.h"

namespace {

constexpr const char* kTabCaptionSection = "报表TAB对应的抬头";
constexpr const char* kDefaultSet = "缺省";

// The word a report without a chosen set shows, by its market.
CString MarketWord(const ReportRequestParam& request)
{
    // Decided before the market is read, so a block shows this word whatever its stock's market
    // value is.
    if (request.IsBlock())
        return "股票";
    const uint16_t type = request.stock.m_wMarket;
    // The top four bits choose the group. In group 0x5000 the value 0x5102 masks to 0x5100 and
    // gives 股票, while 0x5201 gives 期货.
    switch (type & 0xF000) {
    case 0x4000:
    case 0x5000: return (type & 0xFFF0) == 0x5100 ? "股票" : "期货";
    case 0x2000: return "港股";
    case 0x8000: return "外汇";
    case 0x1000: {
        // The low four bits split this group: 0x1004 gives 基金, 0x1003 and 0x1007 give 债券 because
        // both low bits are set, and 0x1001 gives 股票.
        const int sub = type & 0x000F;
        if (sub == 4 || sub == 8)
            return "基金";
        return (type & 0x3) == 3 ? "债券" : "股票";
    }
    default: return "股票";
    }
}

}  // namespace

CString CQKGridTable::GetTabSettingsSection() const
{
    CString section;
    // Markets of one group share a section: 0x1302 is cut to 0x1000 and gives "1000-报表标签设置".
    section.Format("%hx-报表标签设置", static_cast<unsigned short>(m_request.stock.m_wMarket & 0xF000));
    return section;
}

// Looks at the applied set first, then the profile entry for the tab, then the market word. TRUE
// means a set was chosen; FALSE may still have filled text with the market word. Without a tab
// name, text stays as the caller left it.
BOOL CQKGridTable::GetTabCaption(CString* text)
{
    if (m_tabName.IsEmpty())
        return FALSE;
    if (!m_columnSetName.IsEmpty()) {
        if (text)
            *text = m_columnSetName;
        return TRUE;
    }
    char value[256] = {};
    ::GetPrivateProfileStringA(kTabCaptionSection, m_tabName, "", value, sizeof(value), GetProgramProfilePath());
    CString stored = value;
    if (stored == kDefaultSet)
        stored.Empty();
    if (!stored.IsEmpty()) {
        if (text)
            *text = stored;
        return TRUE;
    }
    if (text)
        *text = MarketWord(m_request);
    return FALSE;
}

CString CQKGridTable::GetTabGroupName()
{
    CString caption;
    GetTabCaption(&caption);
    return caption;
}

void CQKGridTable::SetTabGroupName(const CString& name) { ApplyColumnSet(name); }

void CQKGridTable::SaveTabCaption(const CString& setName)
{
    // A table in a split page's cell does not write, so it leaves the tab's stored choice alone.
    if (m_tabName.IsEmpty() || CanDropToView())
        return;
    const char* profile = GetProgramProfilePath();
    ::WritePrivateProfileStringA(kTabCaptionSection, m_tabName, setName, profile);
    ::WritePrivateProfileStringA(GetTabSettingsSection(), m_tabName, setName, profile);
}

// An empty name asks for the tab's stored set, or the default one if none is stored. A name whose
// set has no columns returns FALSE before anything is changed, so the table keeps its present
// columns.
BOOL CQKGridTable::ApplyColumnSet(const CString& requested)
{
    CString name = requested.IsEmpty() ? CString(kDefaultSet) : requested;
    if (requested.IsEmpty()) {
        CString caption;
        if (GetTabCaption(&caption))
            name = caption;
    }
    std::vector<int> ids;
    if (name != kDefaultSet) {
        ids = ReadColumnSet(name);
        if (ids.empty())
            return FALSE;
    } else {
        ids = DefaultColumnSet();
    }
    m_columnSetName = name;
    SaveTabCaption(name);
    const ArrangedColumns arranged = ArrangeColumns(ids);
    SetColumnIDs(arranged.ids, arranged.fixedCount);
    // SetRecords gets a copy, so its argument is not the member it works on.
    const std::vector<const CStockInfo*> records = m_records;
    SetRecords(records);
    return TRUE;
}

void CQKGridTable::SaveColumnOrder(const std::vector<int>& ids)
{
    CString caption = kDefaultSet;
    // The result is ignored on purpose of the test below: a market word such as 股票 also counts
    // when a set of that name exists. Without a tab name the caption stays at the default and
    // nothing is written.
    GetTabCaption(&caption);
    if (caption == kDefaultSet || ReadColumnSet(caption).empty())
        return;
    WriteColumnSet(caption, ids);
    SaveTabCaption(caption);
}

void CQKGridTable::LoadColumnCaptions(const ReportRequestParam* request)
{
    // Cleared before the request is tested, so a null request removes the overrides.
    m_captionOverrides.RemoveAll();
    if (request) {
        const CString list = request->IsBlock() ? request->GetBlockName() : CString();
        for (const auto& [id, caption] : ReadColumnCaptionMap(request->stock.m_wMarket, list))
            SetCaptionOverride(id, caption);
    }
    if (::IsWindow(m_hWnd))
        InvalidateGrid();
}

int CQKGridTable::SerializeTabNames(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << m_columnSetName << m_tabName;
        return 0;
    }
    CString setName;
    CString tabName;
    ar >> setName >> tabName;
    // Set before ApplyColumnSet, which saves the set under the current tab name. The two strings
    // are read in the order they were stored.
    m_tabName = tabName;
    return setName.IsEmpty() ? 0 : ApplyColumnSet(setName);
}
