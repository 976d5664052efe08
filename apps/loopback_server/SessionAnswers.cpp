/*
 * Answers a client's start-up data requests from the files under the data root and writes the
 * settings texts for its information service. AnswerSessionRequest dispatches on the packet type:
 * finance and ex-rights data are read afresh from their files, while ticker items come from the
 * intraday files. The first two are sent only when the client's date stamp differs from the
 * Shanghai trading date. An empty list means there is nothing to send, whether the client is up to
 * date, a file cannot be used or the type has no data here.
 */
#include "apps/loopback_server/SessionAnswers.h"

#include <cstring>
#include <map>
#include <string>

#include "comm/local/MarketIntradayFile.h"
#include "core/ExRightsTable.h"
#include "core/FinanceTable.h"
#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "core/MarketData.h"
#include "core/MarketTable.h"
#include "platform/base/File.h"

namespace loopback {

namespace {

constexpr uint16_t kFinanceRecords = 0x0801;
constexpr uint16_t kExRightsRecords = 0x0803;
constexpr int kAnswerHeader = 20;
constexpr int kStampOffset = 20;
// 8 bytes of code, 4 of valid flag and 39 values of 4 bytes: 8 + 4 + 156 = 168.
constexpr int kFinanceItemSize = 168;
// Entry bytes of the quote image's market block.
constexpr int kEntryMarketBlock = 40;

// Copies the value's bytes, so the offset need not be aligned. The packet must already reach to at
// + sizeof value.
template <class T>
void Put(std::vector<uint8_t>& packet, size_t at, T value)
{
    std::memcpy(packet.data() + at, &value, sizeof value);
}

// An empty result stands for every failure: no file, an empty one, one over 64 MB or a short read.
// Callers therefore need only check the size.
std::vector<uint8_t> ReadWholeFile(const CString& path)
{
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::typeBinary | CFile::shareDenyNone))
        return {};
    const uint64_t size = file.GetLength();
    if (size == 0 || size > 64u * 1024 * 1024)
        return {};
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (file.Read(bytes.data(), static_cast<UINT>(size)) != size)
        return {};
    return bytes;
}

// The client's stamp is the date it last took the data: a client at the
// Shanghai market's trading date is up to date.
bool IsUpToDate(const uint8_t* request, int length)
{
    // A request without a stamp counts as out of date and gets the data.
    if (length < kStampOffset + 4)
        return false;
    uint32_t stamp = 0;
    std::memcpy(&stamp, request + kStampOffset, 4);
    const CMarketData* shanghai = GetMarketInfo(0x1100);
    // Without a Shanghai market or its trading date no stamp can match, so the data is sent rather
    // than withheld.
    return shanghai && shanghai->m_nTradeDate != 0 && stamp == static_cast<uint32_t>(shanghai->m_nTradeDate);
}

// The header of an answer: the request's type and serial, the rest 0.
std::vector<uint8_t> AnswerHead(const uint8_t* request, size_t size)
{
    std::vector<uint8_t> answer(size, 0);
    std::memcpy(answer.data(), request, 3);
    return answer;
}

// The market type of every stock by its six code characters (the finance
// file keeps only the characters).
std::map<std::string, uint16_t> MarketsByCode()
{
    std::map<std::string, uint16_t> markets;
    CPtrArray list;
    for (int cls = 0; cls <= 0xF000; cls += 0x1000)
        CollectMarkets(static_cast<uint16_t>(cls), &list);
    for (void* m : list) {
        CPtrArray* stocks = static_cast<CMarketData*>(m)->GetStockArray();
        for (INT_PTR i = 0; stocks && i < stocks->GetSize(); ++i) {
            const auto* info = static_cast<const CStockInfo*>(stocks->GetAt(i));
            // emplace keeps the first entry, so when two markets use the same six characters the
            // one collected earlier wins.
            if (info)
                markets.emplace(std::string(info->m_code.m_szCode, sizeof info->m_code.m_szCode), info->m_code.m_wMarket);
        }
    }
    return markets;
}

// 0x0801: count at 16, from 20 {StockCode, valid flag, the 39 values} per
// record of the root's finance file.
std::vector<std::vector<uint8_t>> AnswerFinance(const uint8_t* request, int length)
{
    if (IsUpToDate(request, length))
        return {};
    const std::vector<uint8_t> file = ReadWholeFile(GetFinanceFilePath());
    if (file.size() < FINANCE_FILE_HEADER_SIZE)
        return {};
    // The division leaves out a partial last record, and the cap keeps the count within its signed
    // 16-bit field.
    const size_t records =
        std::min<size_t>((file.size() - FINANCE_FILE_HEADER_SIZE) / sizeof(FinanceFileRecord), INT16_MAX);
    if (records == 0)
        return {};
    const std::map<std::string, uint16_t> markets = MarketsByCode();
    std::vector<uint8_t> answer = AnswerHead(request, kAnswerHeader + records * kFinanceItemSize);
    Put<int16_t>(answer, 16, static_cast<int16_t>(records));
    for (size_t i = 0; i < records; ++i) {
        FinanceFileRecord in;
        std::memcpy(&in, file.data() + FINANCE_FILE_HEADER_SIZE + i * sizeof in, sizeof in);
        StockCode code{};
        std::memcpy(code.m_szCode, in.m_szCode, sizeof code.m_szCode);
        const auto market = markets.find(std::string(in.m_szCode, sizeof in.m_szCode));
        // A record whose stock is in no loaded market is still sent, with market type 0.
        code.m_wMarket = market != markets.end() ? market->second : 0;
        FinanceRecord record{};
        record.m_nValid = 1;
        std::memcpy(record.m_fValues, in.m_fValues, sizeof record.m_fValues);
        // Item 2 starts at 20 + 2 * 168 = 356 and its values' record at 364, behind the code.
        const size_t at = kAnswerHeader + i * kFinanceItemSize;
        Put(answer, at, code);
        Put(answer, at + sizeof code, record);
    }
    return {std::move(answer)};
}

// 0x0803: from 20 the stock lists of the root's ex-rights file as they stand
// behind its header (stock block, events, the end mark).
std::vector<std::vector<uint8_t>> AnswerExRights(const uint8_t* request, int length)
{
    if (IsUpToDate(request, length))
        return {};
    const std::vector<uint8_t> file = ReadWholeFile(GetExRightsFilePath());
    // A file holding just its header has no lists to send, hence the equality.
    if (file.size() <= EXRIGHTS_FILE_HEADER_SIZE)
        return {};
    std::vector<uint8_t> answer = AnswerHead(request, kAnswerHeader);
    answer.insert(answer.end(), file.begin() + EXRIGHTS_FILE_HEADER_SIZE, file.end());
    return {std::move(answer)};
}

std::vector<StockCode> RequestedCodes(const uint8_t* request, int length)
{
    if (length < kAnswerHeader)
        return {};
    uint16_t count = 0;
    std::memcpy(&count, request + 16, 2);
    // The stated count is cut to the codes present: 44 bytes hold (44 - 20) / 8 = 3, so a count of
    // 5 yields 3 codes.
    const int fits = (length - kAnswerHeader) / static_cast<int>(sizeof(StockCode));
    std::vector<StockCode> codes(static_cast<size_t>(std::min<int>(count, fits)));
    if (!codes.empty())
        std::memcpy(codes.data(), request + kAnswerHeader, codes.size() * sizeof(StockCode));
    return codes;
}

}  // namespace

bool IsSessionRequest(uint16_t type)
{
    // This set is wider than what gets data: 0x0505, 0x0708, 0x0806 and 0x0808 are recognised
    // here, but AnswerSessionRequest returns an empty list for them.
    switch (type) {
    case 0x0505:
    case 0x0708:
    case kFinanceRecords:
    case kExRightsRecords:
    case 0x0806:
    case 0x0808:
    case PKT_TICKER:
        return true;
    default:
        return false;
    }
}

std::vector<std::vector<uint8_t>> AnswerSessionRequest(const uint8_t* request, int length)
{
    if (!request || length < kAnswerHeader)
        return {};
    uint16_t type = 0;
    std::memcpy(&type, request, 2);
    switch (type) {
    case kFinanceRecords:
        return AnswerFinance(request, length);
    case kExRightsRecords:
        return AnswerExRights(request, length);
    case PKT_TICKER: {
        std::vector<uint8_t> answer = BuildTickerAnswer(RequestedCodes(request, length));
        if (answer.empty())
            return {};
        // BuildTickerAnswer knows no request and leaves the serial 0, so it is filled in here.
        answer[2] = request[2];
        return {std::move(answer)};
    }
    default:
        return {};
    }
}

std::string InfoPathSettingsText()
{
    const CString file = GetFolderPath(FOLDER_SETTING) + "infopath.ini";
    CStringArray providers;
    // The null section asks for the names of the file's sections, each of which is a provider.
    ReadIniSectionKeys(nullptr, providers, file);
    std::string text;
    for (INT_PTR i = 0; i < providers.GetSize(); ++i) {
        // Each provider becomes a section of its own, with its pairs copied in the order they are
        // read.
        text += "[资讯路径-" + std::string(providers[i].GetString()) + "]\r\n";
        for (const auto& [key, value] : ReadIniSectionPairs(providers[i], file))
            text += std::string(key.GetString()) + "=" + value.GetString() + "\r\n";
    }
    return text;
}

std::string InfoUserSettingsText(const std::string& researchServer)
{
    std::string text = "[资讯用户]\r\n用户编号=demo01\r\n用户名称=演示用户\r\n营业部=10000\r\n当前等级编号=0\r\n"
                       "当前等级名称=普通\r\n日均资产申请=1\r\n会员申请=1\r\n阅读报告=1\r\n";
    // The line is left out altogether when there is no server, rather than sent with an empty
    // value.
    if (!researchServer.empty())
        text += "研究服务器=" + researchServer + "\r\n";
    return text;
}

std::vector<uint8_t> BuildTickerAnswer(const std::vector<StockCode>& codes)
{
    std::vector<uint8_t> answer(kAnswerHeader, 0);
    Put<uint16_t>(answer, 0, PKT_TICKER);
    int16_t count = 0;
    for (const StockCode& code : codes) {
        // The entry buffer starts zeroed for each code, so nothing of the previous stock can show
        // through.
        uint8_t entry[kEntryMarketBlock + 112] = {};
        IntradayBlock block;
        const int blockSize = GetMarketBlockSize(code.m_wMarket);
        // The copies below read up to byte 59 of the market block, so smaller blocks are passed
        // over. Skipped codes leave no gap, and the answer may hold fewer items than were asked
        // for.
        if (blockSize < 60 || count == INT16_MAX || !ReadIntradayBlock(&code, block, entry, sizeof entry))
            continue;
        // The layout of the index-pair items: price, volume and amount, the
        // up and down counts, the three trend words and the total count.
        const uint8_t* market = entry + kEntryMarketBlock;
        uint8_t item[TICKER_ITEM_SIZE] = {};
        std::memcpy(item, &code, sizeof code);
        // Price, volume and amount go to 8 to 19, the counts to 20 to 23, the trend words to 24 to
        // 29 and the total to 30 and 31. The source offsets are relative to the market block, not
        // to the entry.
        std::memcpy(item + 8, market + 12, 12);
        std::memcpy(item + 20, market + 24, 4);
        std::memcpy(item + 24, market + 42, 6);
        std::memcpy(item + 30, market + 58, 2);
        answer.insert(answer.end(), std::begin(item), std::end(item));
        // Counted only once the item is appended, so the count at 16 matches the items sent.
        ++count;
    }
    if (count == 0)
        return {};
    Put<int16_t>(answer, 16, count);
    return answer;
}

}  // namespace loopback
