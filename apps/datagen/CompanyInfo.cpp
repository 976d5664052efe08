/*
 * Turns a list of stocks into the demonstration root's information files. WriteCompanyInformation
 * first writes the path entries, then goes through the stocks: ItemsOf, NewsOf and, on request,
 * AfterHoursOf compose UTF-8 texts, and WriteItems or WriteDatedItems store them in GBK as a pair
 * of files, a list of fixed-size title records and the text they point into. The report marks and
 * the market's announcements follow; the favourites records come last because they are copied out
 * of the list just written. Helpers throw on failure, and the entry point turns that into false
 * and a message.
 */
#include "apps/datagen/CompanyInfo.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>
#include <stdexcept>

#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "platform/base/File.h"
#include "platform/base/Time.h"
#include "platform/base/TextEncoding.h"

namespace {

constexpr int kTitleRecordSize = 256;
constexpr int kListHeadSize = 16;

struct Item {
    const char* title;
    std::string text;
};

// Shares given in ten thousands, as a reader writes them: 亿股 from 10,000
// on, else 万股.
std::string SharesText(float tenThousands)
{
    char text[32];
    // 12345 gives 1.23亿股, while 9999.5 stays 9999.50万股.
    if (tenThousands >= 10000.0f)
        std::snprintf(text, sizeof text, "%.2f亿股", tenThousands / 10000.0);
    else
        std::snprintf(text, sizeof text, "%.2f万股", static_cast<double>(tenThousands));
    return text;
}

std::string YuanText(float yuan)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f元", static_cast<double>(yuan));
    return text;
}

// The company (F10) texts of a stock, quoting its finance record.
std::vector<Item> ItemsOf(const CompanyInfoStock& stock)
{
    const std::string code = stock.code.GetCode().GetString();
    return {
        {"公司概况", "【公司概况】\r\n公司名称：" + stock.name + "股份有限公司\r\n股票代码：" + code +
                         "\r\n主营业务：演示数据，非真实公司资料。\r\n"},
        {"股本结构", "【股本结构】\r\n总股本：" + SharesText(stock.totalShares) + "\r\n流通股：" +
                         SharesText(stock.circulatingShares) + "\r\n"},
        {"财务数据", "【财务数据】\r\n每股收益：" + YuanText(stock.earningsPerShare) + "\r\n每股净资产：" +
                         YuanText(stock.netAssetsPerShare) + "\r\n"},
    };
}

// The stock's news of the day (intraday information).
std::vector<Item> NewsOf(const CompanyInfoStock& stock)
{
    return {
        {"盘中快讯：成交放量", "【盘中快讯】\r\n" + stock.name + "今日成交较前五日均量放大。\r\n演示数据，非真实新闻。\r\n"},
        {"机构观点：维持评级", "【机构观点】\r\n研究员维持对" + stock.name + "的评级。\r\n演示数据，非真实新闻。\r\n"},
    };
}

// The stock's after-hours information over two days: the day's two items
// and one of the day before, each with its time.
struct DatedItem {
    // The date is YYYYMMDD; the time is a figure such as 153000 for after-hours items, or the
    // running count that WriteItems assigns.
    int32_t date;
    int32_t time;
    Item item;
};
std::vector<DatedItem> AfterHoursOf(const CompanyInfoStock& stock, int32_t date, int32_t dayBefore)
{
    return {
        {date, 153000, {"盘后公告：董事会决议", "【盘后公告】\r\n" + stock.name + "董事会通过年度利润分配预案。\r\n演示数据，非真实公告。\r\n"}},
        {date, 170500, {"盘后点评：资金流向", "【盘后点评】\r\n" + stock.name + "今日主力资金小幅净流入。\r\n演示数据，非真实点评。\r\n"}},
        {dayBefore, 160000, {"盘后提示：股东大会", "【盘后提示】\r\n" + stock.name + "将召开年度股东大会。\r\n演示数据，非真实提示。\r\n"}},
    };
}

// The day before a YYYYMMDD date.
int32_t DayBefore(int32_t date)
{
    // Starting at noon keeps a clock change of an hour from landing on the wrong date. 20240301
    // gives 20240229; weekends and holidays are not skipped.
    const CTime day(date / 10000, date / 100 % 100, date % 100, 12, 0, 0);
    const CTime before = day - CTimeSpan(1, 0, 0, 0);
    return before.GetYear() * 10000 + before.GetMonth() * 100 + before.GetDay();
}

// The market's announcements (the real-time announcements of the favourites).
std::vector<Item> Announcements()
{
    return {
        {"关于交易时间的公告", "【公告】\r\n演示交易所：节假日前后交易时间不变。\r\n演示数据，非真实公告。\r\n"},
        {"关于新股申购的提示", "【提示】\r\n演示交易所：新股申购请留意申购额度。\r\n演示数据，非真实公告。\r\n"},
    };
}

void WriteFile(const CString& path, const std::string& bytes)
{
    CFile file;
    // modeCreate empties an existing file, so a repeated run replaces the old content instead of
    // adding to it.
    if (!file.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary | CFile::shareDenyNone))
        throw std::runtime_error(std::string("cannot create ") + path.GetString());
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    file.Close();
}

template <typename T>
void Put(std::string& record, size_t offset, T value)
{
    // Copied bytewise because offsets such as 3 and 155 are not aligned for an int32_t. The caller
    // must keep offset plus the value's size within the record.
    std::memcpy(record.data() + offset, &value, sizeof value);
}

// The list (16-byte head, a title record per item) and the text file of
// the items, each item a range of the text file.
void WriteDatedItems(const CString& folder, const CString& name, const std::vector<DatedItem>& items)
{
    // The folder has to end in a backslash, since the file names are appended to it directly.
    CreateFolderPath(folder, TRUE);
    std::string list(kListHeadSize, '\0');
    std::string texts;
    for (const auto& [date, time, item] : items) {
        // Converted before it is measured: the offset and length below count GBK bytes, and a
        // Chinese character that takes three bytes in UTF-8 takes two there.
        const std::string gbk = Utf8ToGbk(item.text);
        std::string record(kTitleRecordSize, '\0');
        Put<int32_t>(record, 3, date);
        Put<int32_t>(record, 7, time);
        CopyToGbkField(record.data() + 11, 64, item.title);
        CopyToGbkField(record.data() + 75, 80, (name + ".txt").GetString());
        // The offset is taken before this item's text is appended. After a first text of 100
        // bytes, the second record gets offset 100.
        Put<int32_t>(record, 155, static_cast<int32_t>(texts.size()));
        Put<int32_t>(record, 159, static_cast<int32_t>(gbk.size()));
        list += record;
        texts += gbk;
    }
    WriteFile(folder + name + ".lst", list);
    WriteFile(folder + name + ".txt", texts);
}

// The items of one day, their times counting from 1.
void WriteItems(const CString& folder, const CString& name, const std::vector<Item>& items, int32_t date)
{
    std::vector<DatedItem> dated;
    int32_t second = 1;
    for (const Item& item : items)
        dated.push_back({date, second++, item});
    WriteDatedItems(folder, name, dated);
}

// The announcements' records in the favourites file the ticker and the
// browser read, each naming the path entry its text comes from.
void WriteAnnouncementRecords(const CString& list, const CString& favourites)
{
    CFile in;
    if (!in.Open(list, CFile::modeRead | CFile::typeBinary | CFile::shareDenyNone))
        throw std::runtime_error(std::string("cannot read ") + list.GetString());
    std::string bytes(static_cast<size_t>(in.GetLength()), '\0');
    in.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    in.Close();
    // The %s is stored as it stands; the line is joined together, not formatted.
    const std::string treeLine = Utf8ToGbk(std::string("%s特色资讯路径;") + kDemoInfoProvider + ";" +
                                           kDemoAnnouncementKey + ";infopath.ini");
    std::string records;
    // Two announcements make a list of 16 + 2 * 256 = 528 bytes, so the records start at 16 and
    // 272. An incomplete record at the end would be left out.
    for (size_t at = kListHeadSize; at + kTitleRecordSize <= bytes.size(); at += kTitleRecordSize) {
        std::string record(520, '\0');
        std::memcpy(record.data(), bytes.data() + at, kTitleRecordSize);
        // At most 255 bytes from 264 on reach up to byte 518, so the last of the 520 bytes stays
        // zero and ends the text.
        std::memcpy(record.data() + 264, treeLine.data(), std::min<size_t>(treeLine.size(), 255));
        records += record;
    }
    CreateFolderPath(favourites.Left(favourites.ReverseFind('\\') + 1), TRUE);
    WriteFile(favourites, records);
}

}  // namespace

// Stops at the first failure and leaves the files written up to then in place.
bool WriteCompanyInformation(const std::vector<CompanyInfoStock>& stocks, int32_t date, std::string* error,
                             bool afterHours)
{
    try {
        const CString settings = GetFolderPath(FOLDER_SETTING) + "infopath.ini";
        // Except for the report entry, the files go below a folder named after the entry's key, so
        // a key and the folder names used further down must change together.
        const std::pair<const char*, const char*> entries[] = {
            {"上证F10资讯路径", "F10\\$code.lst;F10\\%s;txt"},
            {"深证F10资讯路径", "F10\\$code.lst;F10\\%s;txt"},
            {"上证分时资讯路径", "NEWS\\$code.lst;NEWS\\%s;txt"},
            {"深证分时资讯路径", "NEWS\\$code.lst;NEWS\\%s;txt"},
            {kDemoAnnouncementKey, "NOTICE\\notice.lst;NOTICE\\%s;txt"},
            {"%s报表资讯路径", "REPORT\\infomarks.txt"},
        };
        for (const auto& [key, value] : entries) {
            if (!WriteIniString(kDemoInfoProvider, key, value, settings))
                throw std::runtime_error("cannot write infopath.ini");
        }
        if (afterHours) {
            for (const char* key : {"上证盘后资讯路径", "深证盘后资讯路径"})
                if (!WriteIniString(kDemoInfoProvider, key, "AFTER\\$code.lst;AFTER\\%s;txt", settings))
                    throw std::runtime_error("cannot write infopath.ini");
        }
        // The report information marks every other stock of each market
        // (the board's 雷).
        std::string marked;
        bool markNext[2] = {true, true};
        for (const CompanyInfoStock& stock : stocks) {
            // Dropping the low digit puts A and B shares under one exchange: 0x1101 and 0x1102
            // both become 0x1100.
            const uint16_t market = stock.code.m_wMarket & 0xFFF0;
            if (market != 0x1100 && market != 0x1200)
                continue;
            const bool shanghai = market == 0x1100;
            // exchange yields the old flag and stores its opposite, so the first, third and fifth
            // stock of a market are marked, however the two markets are mixed in the list.
            if (bool& mark = markNext[shanghai ? 0 : 1]; std::exchange(mark, !mark)) {
                CString code = stock.code.GetCode();
                code.Trim();
                marked += std::string(marked.empty() ? "" : "\r\n") + code.GetString();
            }
            const CString providerFolder = GetFolderPath(FOLDER_INFO_DATA) + kDemoInfoProvider + "\\";
            CString code = stock.code.GetCode();
            // The code becomes the file name, where padding blanks must not end up.
            code.Trim();
            WriteItems(providerFolder + (shanghai ? "上证F10资讯路径\\" : "深证F10资讯路径\\"), code, ItemsOf(stock), date);
            WriteItems(providerFolder + (shanghai ? "上证分时资讯路径\\" : "深证分时资讯路径\\"), code, NewsOf(stock), date);
            if (afterHours)
                WriteDatedItems(providerFolder + (shanghai ? "上证盘后资讯路径\\" : "深证盘后资讯路径\\"), code,
                                AfterHoursOf(stock, date, DayBefore(date)));
        }
        const CString reports = GetFolderPath(FOLDER_INFO_DATA) + kDemoInfoProvider + "\\REPORT\\";
        CreateFolderPath(reports, TRUE);
        // Written even when no stock is marked, so marks from an earlier run do not remain.
        WriteFile(reports + "infomarks.txt", marked);
        const CString notices = GetFolderPath(FOLDER_INFO_DATA) + kDemoInfoProvider + "\\" + kDemoAnnouncementKey + "\\";
        WriteItems(notices, "notice", Announcements(), date);
        // Needs notice.lst from the call above, and replaces the whole favourites file.
        WriteAnnouncementRecords(notices + "notice.lst",
                                 GetFolderPath(FOLDER_INFO_DATA) + "实时解盘\\当前实时公告.fav");
    } catch (const std::exception& e) {
        // The caller may pass null when it has no use for the reason.
        if (error)
            *error = e.what();
        return false;
    }
    return true;
}
