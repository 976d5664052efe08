/*
 * Builds one data file from the Shanghai and Shenzhen day or minute files: a header, then a block
 * for each source that has records on the wanted dates. Generate settles the data folder, the
 * sources and the dates in that order, and Run reads and writes them. Constructing a generator
 * sets a running flag shared by the whole process, and StopDataGeneration clears it; a stop
 * requested before construction is therefore lost. The result reaches its target name only after
 * the last source has been handled.
 */
#include "comm/local/DataGenerator.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <ctime>

#include "comm/local/InfoServiceParts.h"
#include "comm/local/VbqDataFile.h"
#include "core/AppProfile.h"
#include "core/DateValues.h"
#include "core/FileReplace.h"
#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "core/MarketTable.h"
#include "core/StockInfo.h"
#include "platform/base/File.h"
#include "platform/base/FileSystem.h"
#include "platform/base/ShownPath.h"

namespace {

// Run polls this before each source. It is atomic so that a stop may come from another thread.
std::atomic<int> g_running{0};

CString ProfileDataRoot()
{
    // An installed profile reader decides alone, even when its answer is empty; the ini file is
    // read only when there is no reader.
    if (AppProfileStringReader read = GetAppProfileReader())
        return read("数据读取路径", "盘后数据", "");
    return ReadIniStringOr("数据读取路径", "盘后数据", "", GetFolderPath(FOLDER_SETTING) + "LumoStar.ini");
}

int32_t NextDay(int32_t date)
{
    // The day is passed one too high and CTime is relied on to carry it over: 20240131 is asked
    // for as January 32 and comes back as 20240201.
    CTime next(date / 10000, date / 100 % 100, date % 100 + 1, 0, 0, 0);
    return next.GetYear() * 10000 + next.GetMonth() * 100 + next.GetDay();
}

template <class T>
void Append(std::vector<uint8_t>& out, const T& v)
{
    const auto* p = reinterpret_cast<const uint8_t*>(&v);
    out.insert(out.end(), p, p + sizeof(T));
}

// A block is a marker of all one bits, the stock code, three zero words, the length of the items
// in bytes and the items. The length does not count records: two records of 30 bytes give 60.
void AppendBlock(std::vector<uint8_t>& out, const StockCode& code, const std::vector<uint8_t>& items)
{
    Append(out, static_cast<uint32_t>(0xFFFFFFFFu));
    Append(out, code);
    Append(out, uint32_t{0});
    Append(out, uint32_t{0});
    Append(out, uint32_t{0});
    Append(out, static_cast<uint32_t>(items.size()));
    out.insert(out.end(), items.begin(), items.end());
}

// The generated file is built beside its target and takes its place only
// when it is complete; a stopped or failed run leaves the target alone.
class OutputFile {
public:
    // The temporary name lies in the target's folder, so the final move is a rename on the same
    // volume.
    explicit OutputFile(const CString& path) : m_path(path), m_temporary(path + ".~gen") {}
    ~OutputFile()
    {
        // Still open here means that the run ended early. The exclusively opened file must be
        // closed before it can be deleted, and Abort closes it without throwing, which a
        // destructor needs.
        if (m_file.m_hFile != CFile::hFileNull)
            m_file.Abort();
        if (!m_committed)
            DeleteFileA(m_temporary);
    }
    bool Create()
    {
        return m_file.Open(m_temporary, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary |
                                            CFile::shareExclusive);
    }
    void Write(const std::vector<uint8_t>& bytes)
    {
        if (!bytes.empty())
            m_file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    }
    bool Commit()
    {
        // The file must be closed before it can be renamed. If Close throws or the move fails,
        // m_committed stays false and the destructor removes the temporary file.
        m_file.Close();
        m_committed = MoveFileExA(m_temporary, m_path, MOVEFILE_REPLACE_EXISTING) != 0;
        return m_committed;
    }

private:
    CString m_path;
    CString m_temporary;
    CFile m_file;
    bool m_committed = false;
};

}  // namespace

void StopDataGeneration() { g_running = 0; }

CDataGenerator::CDataGenerator() { g_running = 1; }

// Lists calendar days, weekends included, from the start date on. An invalid start date gives an
// empty list, and so does 0, which Generate treats as a request for all dates.
std::vector<int32_t> CDataGenerator::ListDates(int32_t start, int32_t countOrEnd)
{
    std::vector<int32_t> dates;
    if (countOrEnd == 0)
        return dates;
    // Eight digits mean an inclusive end date, anything smaller a number of days. From 20240130,
    // the value 3 gives 20240130, 20240131 and 20240201, while 20240131 gives the first two.
    const bool toEnd = countOrEnd > 9999999;
    for (int32_t date = start; IsValidDate(date); date = NextDay(date)) {
        if (toEnd ? date > countOrEnd : static_cast<int32_t>(dates.size()) >= countOrEnd)
            break;
        dates.push_back(date);
    }
    return dates;
}

std::vector<uint8_t> CDataGenerator::ReadDateRecords(const char* path, int32_t date, int minute)
{
    std::vector<uint8_t> items;
    std::vector<uint8_t> bytes;
    if (!ReadWholeFileBytes(path, bytes))
        return items;
    // An incomplete record at the end of the file is left out.
    for (size_t at = 0; at + sizeof(KLineRecord) <= bytes.size(); at += sizeof(KLineRecord)) {
        KLineRecord r;
        std::memcpy(&r, bytes.data() + at, sizeof(r));
        // Minute records are matched by month and day: 20240105 looks for 105 in the digits above
        // the last four of the minute time. Day records compare the full date.
        bool take = minute ? r.MinuteTime() / 10000u == static_cast<uint32_t>(date % 10000) : r.m_nDate == date;
        if (!take)
            continue;
        const auto* p = reinterpret_cast<const uint8_t*>(&r);
        // An item is the first 28 bytes of the record and the low 16 bits of its level, 30 bytes
        // in all.
        items.insert(items.end(), p, p + 28);
        uint16_t level = static_cast<uint16_t>(r.m_nLevel & 0xFFFF);
        Append(items, level);
        // A day file yields one record per date, so the first match ends the search; a minute file
        // is read to its end.
        if (!minute)
            break;
    }
    return items;
}

void CDataGenerator::CollectSources(int minute)
{
    m_sources.clear();
    CPtrArray stocks;
    // With stocks loaded, only their existing files become sources; with none, each file found in
    // the market's folder does.
    const int stockCount = CollectStocks(&stocks, 0);
    const struct {
        uint16_t market;
        const char* folder;
    } places[] = {{0x1100, "shase"}, {0x1200, "sznse"}};
    for (const auto& place : places) {
        CString folder = m_strRoot + "\\" + place.folder + (minute ? "\\min" : "\\day");
        size_t before = m_sources.size();
        if (stockCount > 0) {
            for (INT_PTR i = 0; i < stocks.GetSize(); ++i) {
                auto* stock = static_cast<CStockInfo*>(stocks[i]);
                // The mask ignores the low four bits, so 0x1101 belongs to 0x1100.
                if ((stock->m_code.m_wMarket & 0xFFF0) != place.market)
                    continue;
                CString path = folder + "\\" + stock->m_code.GetCode() + ".day";
                if (PathFileExistsA(path))
                    m_sources.push_back({path, place.market});
            }
        } else {
            CFileFind find;
            BOOL more = find.FindFile(folder + "\\*.*");
            while (more) {
                // FindNextFile must run before the getters, which describe the entry it has just
                // fetched. It returns zero on the last entry, which is still valid and handled in
                // this pass.
                more = find.FindNextFile();
                if (!find.IsDirectory() && !find.IsDots())
                    m_sources.push_back({find.GetFilePath(), place.market});
            }
        }
        (place.market == 0x1100 ? m_nShanghai : m_nShenzhen) = static_cast<int>(m_sources.size() - before);
    }
}

CString CDataGenerator::Generate(const DataGenerationRequest& request)
{
    m_hWnd = GetInstallationWindow();
    m_strRoot = ProfileDataRoot();
    if (m_strRoot.IsEmpty())
        m_strRoot = GetProgramFolder() + "data";
    // CollectSources puts its own separator after the root.
    m_strRoot.TrimRight("\\/");
    m_strOutput = request.m_strOutput;
    // Must precede the choice of dates, because a request for all dates takes them from the first
    // source.
    CollectSources(request.m_nMinute);

    const bool allDates = request.m_nCountOrEnd == 0;
    std::vector<int32_t> dates = ListDates(request.m_nStartDate, request.m_nCountOrEnd);
    if (allDates) {
        // Every distinct date of the first source file, in file order.
        if (!m_sources.empty()) {
            std::vector<uint8_t> bytes;
            ReadWholeFileBytes(m_sources.front().path, bytes);
            for (size_t at = 0; at + sizeof(KLineRecord) <= bytes.size(); at += sizeof(KLineRecord)) {
                int32_t date;
                std::memcpy(&date, bytes.data() + at, 4);
                if (std::find(dates.begin(), dates.end(), date) == dates.end())
                    dates.push_back(date);
            }
        } else {
            dates.push_back(request.m_nStartDate);
        }
    }
    if (m_strOutput.IsEmpty() || (dates.empty() && !allDates))
        return "^_^ 请您告诉我您要将结果输出到何处?\r\n\r\n或者您指定的日期为无效日期\r\n\r\n";
    if (dates.size() == 1 || (allDates && dates.size() <= 1))
        return SingleDate(allDates ? 20020101 : dates.front(), request.m_nMinute);
    return MultiDate(dates, request.m_nMinute);
}

CString CDataGenerator::SingleDate(int32_t date, int minute) { return Run({date}, minute, false); }

CString CDataGenerator::MultiDate(const std::vector<int32_t>& dates, int minute) { return Run(dates, minute, true); }

// Each early return leaves the output uncommitted, so its destructor drops the temporary file and
// an existing target stays as it was.
CString CDataGenerator::Run(const std::vector<int32_t>& dates, int minute, bool multi)
{
    CString report;
    OutputFile output(m_strOutput);
    if (!output.Create()) {
        report.Format(":-( 操作文件:%s失败\r\n\r\n", ShownPath(m_strOutput).GetString());
        return report;
    }
    try {
        std::vector<uint8_t> header;
        Append(header, uint32_t{12344321});
        Append(header, static_cast<uint32_t>(std::time(nullptr)));
        Append(header, static_cast<uint32_t>(m_sources.size()));
        Append(header, uint32_t{4000});
        output.Write(header);
        int32_t localFlag = 1;
        // The window's answer is used as the address of a continue flag. A zero answer gives
        // nothing to poll, so a local flag that stays 1 takes its place.
        auto* flag = reinterpret_cast<int32_t*>(SendInstallProgress(m_hWnd, INSTALL_START, -1, 0));
        if (!flag)
            flag = &localFlag;

        int blocks = 0;
        const int total = static_cast<int>(m_sources.size());
        for (int i = 0; i < total; ++i) {
            // Both stop signals are looked at only between sources; the source in progress is
            // finished first.
            if (g_running.load() == 0 || ReadContinueFlag(flag) == 0) {
                report.Format("O_O 用户终止生成%s\r\n\r\n", ShownPath(m_strOutput).GetString());
                return report;
            }
            const Source& source = m_sources[static_cast<size_t>(i)];
            StockCode code{};
            // The stock code is the file name without its extension: "600000.day" gives "600000".
            CString title = FileNamePartOf(source.path);
            if (int dot = title.ReverseFind('.'); dot >= 0)
                title = title.Left(dot);
            code.Set(source.market, title);
            std::vector<uint8_t> items;
            for (int32_t date : dates) {
                // The source is read again for each date, so the items follow the order of the
                // dates, not that of the file.
                std::vector<uint8_t> day = ReadDateRecords(source.path, date, minute);
                items.insert(items.end(), day.begin(), day.end());
                if (!multi)
                    break;
            }
            if (!items.empty()) {
                std::vector<uint8_t> block;
                AppendBlock(block, code, items);
                output.Write(block);
                ++blocks;
            }
            // Sources without matching records count as progress too, so the last step reaches the
            // total.
            SendInstallProgress(m_hWnd, INSTALL_STEP, total, i + 1);
        }
        // A header alone is not worth keeping: without a block nothing is committed.
        if (blocks == 0) {
            report.Format(":-( 没有找到任何数据,生成 %s 失败!\r\n\r\n", ShownPath(m_strOutput).GetString());
            return report;
        }
        if (!output.Commit()) {
            report.Format(":-( 操作文件:%s失败\r\n\r\n", ShownPath(m_strOutput).GetString());
            return report;
        }
        if (multi)
            report.Format("^_^ 数据生成成功,结果文件:%s\r\n\r\n", ShownPath(m_strOutput).GetString());
        else
            report = CString("^_^ 数据生成成功!\r\n\r\n") + "^_^ 结果文件:" + ShownPath(m_strOutput) + "!\r\n\r\n";
        return report;
    } catch (const CException&) {
        report.Format(":-( 数据生成过程中出现异常错误,结果文件:%s可能数据不完整!\r\n\r\n", ShownPath(m_strOutput).GetString());
        return report;
    }
}
