/*
 * Builds a list window with one row for each company of the pair file and one column for each
 * column in use. LoadPairs fills m_pairs, LoadColumns fills m_columns and makes m_rows over both,
 * FillColumn writes the cell texts, and the two Rebuild methods copy them to the list control.
 * That order matters, because a row points into m_pairs and its cells are matched to m_columns by
 * index alone. Header clicks and menu commands change rows and columns first and then rebuild the
 * list, so the control is only a view of them.
 */
#include "settings/tools/DlgUniteAnalysis.h"
#include "platform/base/ShownPath.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

#include "comm/local/QuoteAnswers.h"
#include "core/FileReplace.h"
#include "core/FinanceTable.h"
#include "core/FolderTable.h"
#include "core/MarketTable.h"
#include "core/StockInfo.h"
#include "core/SubMarket.h"
#include "core/startup/RegisteredMessages.h"
#include "formula/engine/DragCodes.h"
#include "formula/engine/SharedRecords.h"
#include "grid/columns/ColumnCatalogue.h"
#include "controls/ReportHeaderCtrl.h"
#include "platform/controls/Menu.h"
#include "platform/base/Archive.h"
#include "platform/base/File.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Profile.h"
#include "platform/base/TextEncoding.h"
#include "platform/controls/MessageBox.h"
#include "pages/PageFrameBase.h"

namespace {

constexpr int kColumnWidth = 70;
constexpr DWORD kValueSize = 100;  // 99 characters and the terminator
constexpr const char* kShareKeys[3] = {"A", "B", "H"};

// The index of a share in UnitePair::shares and in each three-entry table here, so one index picks
// the matching key, column id and finance item; a reordered table would mix up the shares.
enum Share : size_t { kA = 0, kB = 1, kH = 2 };

// The columns that have a filler, by id.
constexpr uint16_t kCodeColumns[3] = {11223, 11237, 11251};
constexpr uint16_t kNameColumns[3] = {11224, 11238, 11252};
constexpr uint16_t kRatioColumns[3] = {11228, 11242, 11256};
// The finance item each ratio column divides by the total share capital.
constexpr int kRatioItems[3] = {FINANCE_COL_FLOATING_A_SHARES, FINANCE_COL_B_SHARES, 11156};
constexpr uint16_t kTotalColumn = 11267;
// The latest price of each share, in the currency it trades in: yuan for the
// A share, US dollars for a Shanghai B share, Hong Kong dollars for a
// Shenzhen B share and the H share. A/B and A/H stay empty: the program has
// no exchange rate, and yuan over dollars is no price ratio.
constexpr uint16_t kPriceColumns[3] = {11225, 11239, 11253};

bool IsNoValue(double value) { return static_cast<int64_t>(value) == static_cast<int64_t>(FINANCE_NO_VALUE); }

// A share's latest price: the last trade of its quote, before the first
// trade its previous close; nullopt when neither is known.
std::optional<double> LatestPrice(const UnitePair::Share& share)
{
    if (!share.record)
        return std::nullopt;
    int32_t price = 0;
    // The snapshot offsets count bytes while m_market is indexed by four-byte fields, so the
    // distance from kOpen is divided by 4.
    if (const StockSnapshot* quote = GetStockSnapshot(&share.code))
        price = quote->m_market[(snapshot_offset::kLast - snapshot_offset::kOpen) / 4];
    if (price <= 0)
        price = share.record->m_nRefPrice;
    // Prices are whole numbers in units of the stock: 1234 at a unit of 100 is 12.34. A unit of
    // zero or less gives no price instead of a bad division.
    const int32_t unit = GetStockPriceUnit(&share.code);
    if (price <= 0 || unit <= 0)
        return std::nullopt;
    return static_cast<double>(price) / unit;
}

// A missing section or key comes back as empty text, which LoadPairs takes as not named. Blanks
// around the value are dropped, so a value of blanks counts as missing too.
CString ProfileValue(const CString& section, const CString& key, const CString& file)
{
    char value[kValueSize] = {};
    GetPrivateProfileStringA(section, key, "", value, kValueSize, file);
    CString text(value);
    text.Trim();
    return text;
}

// Each column at least as wide as its longest text, so that no name is cut
// to "..."; the first column's cells stand after the row's image.
void WidenToText(CListCtrl& list, const std::vector<UniteColumn>& columns, const std::vector<UniteRow>& rows)
{
    constexpr int kMargin = 12;
    constexpr int kImagePlace = 16;
    // A first-column text 50 wide needs 50 + 12 + 16 = 78 and widens the column past 70; the same
    // text in another column needs 62 and leaves the width alone.
    for (size_t c = 0; c < columns.size(); ++c) {
        int widest = list.GetStringWidth(columns[c].caption.GetString());
        for (const UniteRow& row : rows)
            if (c < row.cells.size())
                widest = std::max(widest, list.GetStringWidth(row.cells[c].GetString()));
        widest += kMargin + (c == 0 ? kImagePlace : 0);
        if (widest > kColumnWidth)
            list.SetColumnWidth(static_cast<int>(c), widest);
    }
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlgUniteAnalysis, CPymBaseDialog)
    ON_WM_SIZE()
    ON_WM_TIMER()
    ON_COMMAND_RANGE(kFirstColumnCommand, kLastColumnCommand, OnColumnCommand)
    ON_REGISTERED_MESSAGE(RWM_COMPILE_DATA, OnCompileData)
    ON_NOTIFY(LVN_COLUMNCLICK, kListId, OnColumnClick)
    ON_NOTIFY(NM_DBLCLK, kListId, OnDoubleClick)
END_MESSAGE_MAP()

CDlgUniteAnalysis::CDlgUniteAnalysis(CWnd* parent, std::function<void(CDlgUniteAnalysis*)> gone)
    : CPymBaseDialog(kTemplateId, parent),
      m_pairFile(PairFilePath()),
      m_columnFile(ColumnFilePath()),
      m_gone(std::move(gone))
{
    // Create comes last because creating the dialog runs OnInitDialog, which reads both file paths
    // and fills the members.
    m_self = this;
    SetOwnerLink(&m_self);
    Create(kTemplateId, parent);
}

CDlgUniteAnalysis::~CDlgUniteAnalysis() { FreeAll(); }

CString CDlgUniteAnalysis::PairFilePath() { return GetFolderPath(FOLDER_SETTING) + "UniteAnalyseStock.ini"; }
CString CDlgUniteAnalysis::ColumnFilePath() { return GetFolderPath(FOLDER_SETTING) + "UniteAnalyseColName.def"; }

std::vector<UniteColumn> CDlgUniteAnalysis::DefaultColumns()
{
    return {{11224, "A股名称"}, {11225, "A股价"}, {11228, "A比例"}, {11238, "B股名称"},
            {11239, "B股价"},   {11242, "B比例"}, {11252, "H股名称"}, {11253, "H股价"},
            {11256, "H比例"},   {11265, "A/B"},   {11266, "A/H"},   {11267, "总股本"}};
}

void CDlgUniteAnalysis::DoDataExchange(CDataExchange* pDX)
{
    CPymBaseDialog::DoDataExchange(pDX);
    DDX_Control(pDX, kListId, m_list);
}

BOOL CDlgUniteAnalysis::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_FLATSB);
    m_list.SubclassHeader();
    if (CReportHeaderCtrl* header = m_list.GetReportHeader())
        header->SetColumnMenu([this](int column, CPoint screen) { ShowColumnMenu(column, screen); });
    CRect client;
    GetClientRect(&client);
    m_list.MoveWindow(&client);
    LoadPairs();
    // Shares of markets whose tables come later (a server's Hong Kong board)
    // are looked for again until they are there.
    if (ResolveMissingShares() == 0 && MissingShares())
        SetTimer(kResolveTimer, kResolveInterval, nullptr);
    // The columns the user chose last time; the default ones while the
    // column file is missing or empty. What the user changes is written
    // back when the window closes.
    if (!LoadColumns()) {
        // Rows are made only in LoadColumns, so the defaults are written and read back instead of
        // just being set here.
        m_columns = DefaultColumns();
        SaveColumns();
        LoadColumns();
    }
    RebuildListColumns();
    for (size_t c = 0; c < m_columns.size(); ++c)
        FillColumn(c);
    RebuildListRows();
    return TRUE;
}

// Reads the sections 0, 1, 2 and so on until one names no share, so a gap in the numbering ends
// the list: with sections 0, 1 and 3 only two companies are read. It must run before rows are
// made, since clearing m_pairs would leave their pair pointers dangling.
void CDlgUniteAnalysis::LoadPairs()
{
    m_pairs.clear();
    if (!PathFileExists(m_pairFile)) {
        AfxMessageBox("文件" + ShownPath(m_pairFile) + "不存在!");
        return;
    }
    for (int section = 0;; ++section) {
        CString name;
        name.Format("%d", section);
        auto pair = std::make_unique<UnitePair>();
        for (size_t s = 0; s < 3; ++s) {
            const CString type = ProfileValue(name, CString(kShareKeys[s]) + "-Type", m_pairFile);
            const CString code = ProfileValue(name, CString(kShareKeys[s]) + "-Code", m_pairFile);
            if (type.IsEmpty() || code.IsEmpty())
                continue;
            UnitePair::Share& share = pair->shares[s];
            share.named = true;
            share.code.Set(static_cast<uint16_t>(std::atoi(type)), code.Left(6));
            // Not created when unknown: the placeholder stock would show
            // another company's name and open its pages.
            share.record = FindStockByCode(&share.code, FALSE);
        }
        if (!pair->HasAny())
            break;
        m_pairs.push_back(std::move(pair));
    }
}

bool CDlgUniteAnalysis::SaveColumns() const
{
    return ReplaceFileWithArchive(m_columnFile.GetString(), [this](CArchive& ar) {
               ar << static_cast<int32_t>(m_columns.size());
               for (const UniteColumn& column : m_columns)
                   ar << column.id << column.caption;
           }) != FALSE;
}

// Reads into a local list and takes it over only when all of it was read, so a failure leaves
// m_columns and m_rows as they were. A stored count of 0 is a valid empty list and returns true.
bool CDlgUniteAnalysis::LoadColumns()
{
    CFile file;
    if (!file.Open(m_columnFile, CFile::modeRead) || file.GetLength() == 0)
        return false;
    std::vector<UniteColumn> columns;
    try {
        CArchive ar(&file, CArchive::load);
        int32_t count = 0;
        ar >> count;
        // The bound is the number of column commands, 11323 - 11223 + 1 = 101. Testing it before
        // the resize keeps a damaged count from asking for a huge vector.
        if (count < 0 || count > static_cast<int32_t>(kLastColumnCommand - kFirstColumnCommand + 1))
            return false;
        columns.resize(static_cast<size_t>(count));
        for (UniteColumn& column : columns)
            ar >> column.id >> column.caption;
    } catch (CException&) {
        // A cut or damaged file changes nothing.
        return false;
    }
    m_columns = std::move(columns);
    m_rows.clear();
    for (size_t k = 0; k < m_pairs.size(); ++k)
        m_rows.push_back({std::vector<CString>(m_columns.size()), m_pairs[k].get(), static_cast<int>(k)});
    return true;
}

// Writes only into m_rows; the control shows the texts after RebuildListRows. Prices are taken at
// the time of the call, so a shown price is as old as the last fill.
void CDlgUniteAnalysis::FillColumn(size_t column)
{
    if (column >= m_columns.size())
        return;
    const uint16_t id = m_columns[column].id;
    for (UniteRow& row : m_rows) {
        if (!row.pair || column >= row.cells.size())
            continue;
        const UnitePair::Share* shares = row.pair->shares;
        CString& cell = row.cells[column];
        for (size_t s = 0; s < 3; ++s) {
            if (id == kCodeColumns[s] && shares[s].named) {
                cell = shares[s].code.GetCode();
                cell.TrimRight();  // the pad of a shorter code
            }
            else if (id == kNameColumns[s] && shares[s].record)
            {
                // The name field holds at most 16 bytes and may lack a terminator when full, hence
                // strnlen; it is GBK, while the cells are UTF-8.
                cell = CString(GbkToUtf8(std::string_view(shares[s].record->m_szName,
                                                          strnlen(shares[s].record->m_szName, 16)))
                                   .c_str());
                cell.TrimRight();  // the field's blank padding
            }
        }
        for (size_t s = 0; s < 3; ++s) {
            if (id == kPriceColumns[s]) {
                // The decimals are held at 0 or more because a negative precision counts as none
                // given and would print six places.
                if (const std::optional<double> price = LatestPrice(shares[s]))
                    cell.Format("%.*f", std::max<int>(GetPriceDecimals(&shares[s].code), 0), *price);
            }
        }
        const bool ratio = std::find(std::begin(kRatioColumns), std::end(kRatioColumns), id) != std::end(kRatioColumns);
        // The total and all three ratios rest on the A share's finance record, so a company
        // without an A share gets none of them.
        if ((!ratio && id != kTotalColumn) || !shares[kA].named)
            continue;
        const FinanceRecord* finance = FindFinanceRecord(&shares[kA].code);
        if (!finance)
            continue;
        const double total = GetFinanceField(finance, FINANCE_COL_TOTAL_SHARES).m_dValue;
        const bool noTotal = IsNoValue(total);
        if (id == kTotalColumn) {
            cell.Format("%f", noTotal ? 0.0 : total);
            continue;
        }
        // The place of the id in kRatioColumns picks the finance item: 11242 is at 1, so part is
        // the B share count. With 25 of 100 shares the cell reads 25.00%.
        const size_t s = static_cast<size_t>(std::find(std::begin(kRatioColumns), std::end(kRatioColumns), id) -
                                             std::begin(kRatioColumns));
        const double part = GetFinanceField(finance, kRatioItems[s]).m_dValue;
        // No total (or none to divide by) and no part both read as 0.
        const double value = noTotal || total == 0 || IsNoValue(part) ? 0.0 : part / total;
        cell.Format("%2.2f%%", value * 100);
    }
}

// Empties the control, rows included, so RebuildListRows has to follow. Column 0 is deleted until
// the call fails, as the next column moves down each time.
void CDlgUniteAnalysis::RebuildListColumns()
{
    if (!::IsWindow(m_list.m_hWnd))
        return;
    m_list.DeleteAllItems();
    while (m_list.DeleteColumn(0)) {
    }
    for (size_t c = 0; c < m_columns.size(); ++c)
        m_list.InsertColumn(static_cast<int>(c), m_columns[c].caption, LVCFMT_CENTER, kColumnWidth);
}

void CDlgUniteAnalysis::RebuildListRows()
{
    if (!::IsWindow(m_list.m_hWnd))
        return;
    m_list.DeleteAllItems();
    if (m_columns.empty())
        return;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const UniteRow& row = m_rows[i];
        const int item = m_list.InsertItem(LVIF_TEXT | LVIF_PARAM | LVIF_IMAGE, static_cast<int>(i),
                                           row.cells.empty() ? "" : row.cells[0].GetString(), 0, 0, 0,
                                           static_cast<LPARAM>(i));
        for (size_t c = 1; c < row.cells.size(); ++c)
            m_list.SetItemText(item, static_cast<int>(c), row.cells[c]);
    }
    WidenToText(m_list, m_columns, m_rows);
}

void CDlgUniteAnalysis::OnColumnCommand(UINT id)
{
    const size_t at = static_cast<size_t>(std::max(m_columnPosition, 0));
    const bool inside = m_columnPosition >= 0 && at < m_columns.size();
    // The delete id 11271 lies inside the command range 11223 to 11323, so it arrives here too and
    // must be told apart before the id is taken as a column.
    if (id == kDeleteColumnCommand) {
        if (!inside)
            return;
        m_columns.erase(m_columns.begin() + static_cast<std::ptrdiff_t>(at));
        for (UniteRow& row : m_rows)
            if (at < row.cells.size())
                row.cells.erase(row.cells.begin() + static_cast<std::ptrdiff_t>(at));
        RebuildListColumns();
        RebuildListRows();
        return;
    }
    UniteColumn column;
    column.id = static_cast<uint16_t>(id);
    column.caption = GetColumnCaption(static_cast<int>(id));
    size_t filled = at;
    if (inside) {
        m_columns[at] = column;
    } else {
        // A position outside the columns appends. Each row gets its new cell before FillColumn,
        // which passes over rows too short for the column.
        m_columns.push_back(column);
        for (UniteRow& row : m_rows)
            row.cells.emplace_back("0");
        filled = m_columns.size() - 1;
    }
    FillColumn(filled);
    RebuildListColumns();
    RebuildListRows();
}

// An id without a caption is left out, and a group in which no id has one gets no submenu. False
// means that nothing was added, and ShowColumnMenu then opens no menu.
bool CDlgUniteAnalysis::BuildColumnMenu(CMenu& popup)
{
    struct Range {
        UINT first;
        UINT last;
        const char* title;
    };
    static constexpr Range kRanges[] = {
        {11223, 11236, "A股"}, {11237, 11250, "B股"}, {11251, 11264, "H股"}, {11265, 11270, "其他"}};
    bool any = false;
    if (const CString remove = GetColumnCaption(kDeleteColumnCommand); !remove.IsEmpty()) {
        popup.AppendMenu(MF_STRING, kDeleteColumnCommand, remove);
        any = true;
    }
    for (const Range& range : kRanges) {
        CMenu sub;
        for (UINT id = range.first; id <= range.last; ++id) {
            const CString caption = GetColumnCaption(static_cast<int>(id));
            if (caption.IsEmpty() || (!sub.GetSafeHmenu() && !sub.CreatePopupMenu()))
                continue;
            sub.AppendMenu(MF_STRING, id, caption);
        }
        if (sub.GetSafeHmenu()) {
            // Detach hands the handle over to the popup, which destroys its submenus with itself;
            // otherwise the end of sub would destroy a menu still in use.
            popup.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(sub.Detach()), range.title);
            any = true;
        }
    }
    return any;
}

// The position is sent before the menu opens, because the chosen command reaches OnColumnCommand
// as a message of its own that carries only the id.
void CDlgUniteAnalysis::ShowColumnMenu(int column, CPoint screen)
{
    CMenu popup;
    if (!popup.CreatePopupMenu() || !BuildColumnMenu(popup))
        return;
    // The column the next command acts on, as the list tells its parent.
    SendMessage(RWM_COMPILE_DATA, kSetColumnPosition, column);
    popup.TrackPopupMenu(TPM_LEFTALIGN | TPM_LEFTBUTTON, screen.x, screen.y, this);
}

LRESULT CDlgUniteAnalysis::OnCompileData(WPARAM code, LPARAM value)
{
    if (code == kSetColumnPosition)
        m_columnPosition = static_cast<int>(value);
    return 0;
}

// The first click on a column sorts descending, the next one on the same column ascending, and so
// on in turn. Positions above 254 are refused because m_sortColumn is a byte and its starting
// value 255 stands for no column.
void CDlgUniteAnalysis::SortByColumn(int column)
{
    if (column < 0 || column > 254)
        return;
    if (m_sortColumn == column) {
        m_sortAscending = !m_sortAscending;
    } else {
        m_sortColumn = static_cast<BYTE>(column);
        m_sortAscending = 0;
    }
    const auto key = [column](const UniteRow& row) {
        const size_t c = static_cast<size_t>(column);
        return c < row.cells.size() ? Utf8ToGbk(row.cells[c].GetString()) : std::string();
    };
    // Texts compare as their GBK bytes; numbers too, as text.
    std::stable_sort(m_rows.begin(), m_rows.end(), [&](const UniteRow& a, const UniteRow& b) {
        // As text, "9.50" comes before "10.20" in descending order, since 9 is greater than 1.
        // Bytes are compared unsigned, because with a signed char the GBK lead bytes would be
        // negative and fall below ASCII.
        const std::string ka = key(a), kb = key(b);
        const auto less = [](const std::string& x, const std::string& y) {
            return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(),
                                                [](char p, char q) { return static_cast<unsigned char>(p) <
                                                                            static_cast<unsigned char>(q); });
        };
        // Descending swaps the arguments instead of negating the result: equal keys must be less
        // in neither direction, as std::stable_sort requires, and so keep their former order.
        return m_sortAscending ? less(ka, kb) : less(kb, ka);
    });
    // Each row's position is the index it is shown at, so a double click
    // finds the row under it.
    for (size_t i = 0; i < m_rows.size(); ++i)
        m_rows[i].position = static_cast<int>(i);
    RebuildListRows();
}

// Shows the first share that has a record, tried in the order A, B, H, and then passes on the
// further ones. A double click beside the rows gives item -1, which matches no position.
void CDlgUniteAnalysis::ShowRowShares(int item)
{
    const auto row = std::find_if(m_rows.begin(), m_rows.end(), [item](const UniteRow& r) { return r.position == item; });
    if (row == m_rows.end() || !row->pair)
        return;
    CWnd* host = GetActivePageFrame();
    if (!host || !::IsWindow(host->m_hWnd))
        return;
    const UnitePair::Share* shares = row->pair->shares;
    // A share the market tables do not know cannot be shown.
    size_t shown = 3;
    for (size_t s = 0; s < 3 && shown == 3; ++s)
        if (shares[s].record)
            shown = s;
    if (shown == 3)
        return;
    DragDataRecord record;
    record.Reset();
    record.SetStock(&shares[shown].code);
    tidemark::window::SendPayload<drag::SelectStock>(host->m_hWnd, RWM_COMPILE_DRAG_DATA, &record);
    // After an A share come H and then B, after a B share only H, after an H share none. Shares
    // before the shown one have no record, so leaving them out loses nothing.
    const std::vector<size_t> further = shown == kA ? std::vector<size_t>{kH, kB}
                                        : shown == kB ? std::vector<size_t>{kH}
                                                      : std::vector<size_t>{};
    for (size_t s : further)
        if (shares[s].record && ::IsWindow(host->m_hWnd))
            host->SendMessage(RWM_COMPILE_DATA, 20, reinterpret_cast<LPARAM>(shares[s].record));
}

void CDlgUniteAnalysis::OnColumnClick(NMHDR* header, LRESULT* result)
{
    SortByColumn(reinterpret_cast<NMLISTVIEW*>(header)->iSubItem);
    *result = 0;
}

void CDlgUniteAnalysis::OnDoubleClick(NMHDR* header, LRESULT* result)
{
    ShowRowShares(reinterpret_cast<NMITEMACTIVATE*>(header)->iItem);
    *result = 0;
}

bool CDlgUniteAnalysis::MissingShares() const
{
    for (const auto& pair : m_pairs)
        for (const UnitePair::Share& share : pair->shares)
            if (share.named && !share.record)
                return true;
    return false;
}

// Counts only what this call found, since shares with a record are passed over; OnTimer refills
// the list only when the count is above 0.
int CDlgUniteAnalysis::ResolveMissingShares()
{
    int found = 0;
    for (const auto& pair : m_pairs)
        for (UnitePair::Share& share : pair->shares)
            if (share.named && !share.record && (share.record = FindStockByCode(&share.code, FALSE)) != nullptr)
                ++found;
    return found;
}

void CDlgUniteAnalysis::OnTimer(UINT_PTR id)
{
    if (id != kResolveTimer)
        return;
    if (ResolveMissingShares() > 0) {
        for (size_t c = 0; c < m_columns.size(); ++c)
            FillColumn(c);
        RebuildListRows();
    }
    if (!MissingShares())
        KillTimer(kResolveTimer);
}

void CDlgUniteAnalysis::OnSize(UINT type, int cx, int cy)
{
    CPymBaseDialog::OnSize(type, cx, cy);
    // Size messages can come while the dialog is being created, before DDX has bound the list.
    if (::IsWindow(m_list.m_hWnd))
        m_list.MoveWindow(0, 0, cx, cy);
}

void CDlgUniteAnalysis::OnCancel()
{
    // Closing only hides the window; the columns in use are kept.
    SaveColumns();
    AnimatedShowWindow(SW_HIDE);
}

void CDlgUniteAnalysis::OnBeforeSelfDelete()
{
    CPymBaseDialog::OnBeforeSelfDelete();
    if (m_gone)
        m_gone(this);
}

// Rows go first because they point into m_pairs. The list control keeps its items, but
// ShowRowShares then finds no row for them and returns.
void CDlgUniteAnalysis::FreeAll()
{
    m_rows.clear();
    m_columns.clear();
    m_pairs.clear();
}
