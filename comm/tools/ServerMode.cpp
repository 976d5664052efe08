/*
 * Plain functions that keep no state between calls: each takes values or a byte buffer and returns
 * a new list, rule, path, count or buffer, except SwapBarWordOrder, which changes its buffer in
 * place. The packet builders start from a zero-filled vector and write fields at fixed byte
 * offsets, so bytes they do not set stay zero and numbers go out in the host's byte order.
 * CheckTodayFileSet measures the files under the names that TodayFilePath makes.
 */
#include "comm/tools/ServerMode.h"

#include <cstring>

#include "comm/local/HistoryFiles.h"
#include "comm/local/MarketFolderName.h"
#include "comm/tools/DownloadProtocol.h"
#include "platform/base/FileSystem.h"

const char* const kTodayFileKinds[9] = {"real",       "tick",     "trend", "stockinfo", "bourseinfo",
                                        "initinfo",   "other",    "cdp",   "broker"};

namespace {

constexpr const char* kSeparator = "------------------------------------------------------";

int64_t SizeOf(const CString& path)
{
    // A missing file gives -1 and an empty one 0; CheckTodayFileSet needs the difference, since
    // bourseinfo may be empty but not missing.
    if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES)
        return -1;
    return GetFileSizeOf(path);
}

template <class T>
void Put(std::vector<uint8_t>& out, size_t at, T value)
{
    // Copied bytewise because some offsets are unaligned, such as the 32-bit period at 22. The
    // buffer must already reach at + sizeof(T).
    std::memcpy(out.data() + at, &value, sizeof(T));
}

}  // namespace

std::vector<DownloadKindItem> DownloadKindList(bool serverMode)
{
    const std::vector<DownloadKindItem> bars = {
        {"1分钟数据", DOWNLOAD_ITEM_ONE_MINUTE, 1, 0xC0},
        {"5分钟数据", DOWNLOAD_ITEM_FIVE_MINUTE, 1, 0x30},
        {"日线", DOWNLOAD_ITEM_DAY, 1, 0x10},
    };
    if (!serverMode)
        return bars;
    std::vector<DownloadKindItem> list = {{"当日数据(服务器使用)", 100, 4, 0}};
    list.insert(list.end(), bars.begin(), bars.end());
    list.push_back({"历史分时(服务器使用)", 101, 1, 0x304});
    // Item data 0 falls through both ranges of EnableRuleOfKind, so a separator enables nothing.
    list.push_back({kSeparator, 0, 0, 0});
    list.push_back({"删除1分钟数据(针对服务器)", 105, 0x10, 0xC0});
    list.push_back({"删除5分钟数据(针对服务器)", 106, 0x10, 0x30});
    list.push_back({"删除日线(针对服务器)", 107, 0x10, 0x10});
    list.push_back({kSeparator, 0, 0, 0});
    list.push_back({"修改服务器端日线数据", 111, 0, 0x10});
    return list;
}

KindEnableRule EnableRuleOfKind(int item)
{
    if (item >= DOWNLOAD_ITEM_ONE_MINUTE && item <= DOWNLOAD_ITEM_DAY)
        return {true, true, true};
    if (item >= 105 && item <= 107)
        return {false, true, false};
    return {false, false, false};  // 0, 100, 101, 108 and the editors 109 to 111
}

CString TodayFilePath(const CString& folder, uint16_t marketType, const char* kind)
{
    CString path;
    // The folder is joined as it is and must end with its separator. %hx prints the type without
    // padding, so 0x000A gives ".a".
    path.Format("%s%s-%s.%hx", folder.GetString(), GetMarketFolderName(marketType).GetString(), kind, marketType);
    return path;
}

std::optional<int> CheckTodayFileSet(const CString& folder, uint16_t marketType, bool tickFiles)
{
    auto size = [&](const char* kind) { return SizeOf(TodayFilePath(folder, marketType, kind)); };
    auto positiveMultiple = [](int64_t s, int64_t unit) { return s > 0 && s % unit == 0; };
    if (tickFiles && size("tick") < 0)
        return std::nullopt;
    // trend must hold something but has no fixed unit, bourseinfo need only exist, and the other
    // four must be a whole, non-zero number of records.
    if (size("trend") <= 0 || !positiveMultiple(size("real"), 112) || !positiveMultiple(size("stockinfo"), 712) ||
        size("bourseinfo") < 0 || !positiveMultiple(size("initinfo"), 32) || !positiveMultiple(size("other"), 24))
        return std::nullopt;
    // 336 bytes of "real" mean 3 stocks.
    return static_cast<int>(size("real") / 112);
}

std::vector<uint8_t> EmptyTickFile(int stocks)
{
    constexpr size_t kBlock = 14008;
    // Two stocks give 28016 bytes with -1 at bytes 4 and 14012; a count of zero or less gives an
    // empty file.
    std::vector<uint8_t> file(kBlock * static_cast<size_t>(stocks > 0 ? stocks : 0), 0);
    const int32_t none = -1;
    for (size_t at = 0; at < file.size(); at += kBlock)
        std::memcpy(file.data() + at + 4, &none, 4);
    return file;
}

std::vector<uint8_t> BuildReplaceBarsRequest(uint32_t owner, uint32_t period, const StockCode& code,
                                             const std::vector<KLineRecord>& bars)
{
    const size_t bytes = bars.size() * sizeof(KLineRecord);
    // 308 bytes lie before the bars and 17 zero bytes after them. Two bars of 40 bytes make 405
    // bytes, with 80 stored at byte 304.
    std::vector<uint8_t> request(325 + bytes, 0);
    Put<uint16_t>(request, 0, 0x0403);
    Put<uint32_t>(request, 4, owner);
    Put<uint16_t>(request, 16, 298);
    Put<uint16_t>(request, 20, 2);
    Put<uint32_t>(request, 22, period);
    std::memcpy(request.data() + 46, &code, sizeof code);
    Put<uint32_t>(request, 304, static_cast<uint32_t>(bytes));
    // data() of an empty vector may be null, which memcpy must not be given.
    if (bytes)
        std::memcpy(request.data() + 308, bars.data(), bytes);
    return request;
}

std::vector<uint8_t> BuildForwardPacket(uint32_t targetPassword, uint16_t requestKind, const uint8_t* answer,
                                        int length)
{
    if (!answer || length <= 0)
        return {};
    // The answer starts at byte 20 and 8 zero bytes follow it: 100 bytes make a packet of 128.
    std::vector<uint8_t> packet(static_cast<size_t>(length) + 28, 0);
    Put<uint16_t>(packet, 0, 0x0406);
    Put<uint32_t>(packet, 4, targetPassword);
    Put<uint16_t>(packet, 18, requestKind);
    std::memcpy(packet.data() + 20, answer, static_cast<size_t>(length));
    return packet;
}

void SwapBarWordOrder(uint8_t* records, size_t length)
{
    // Whole records only: of 90 bytes the first 80 are swapped and the last 10 stay. Within a
    // record bytes 32 to 39 are left alone, and a second call restores the data.
    for (size_t at = 0; at + sizeof(KLineRecord) <= length; at += sizeof(KLineRecord))
        for (size_t field = 0; field < 8; ++field) {
            uint8_t* p = records + at + field * 4;
            std::swap(p[0], p[3]);
            std::swap(p[1], p[2]);
        }
}

std::vector<uint8_t> ConvertTrendRecords(const uint8_t* data, size_t length)
{
    std::vector<uint8_t> out;
    size_t at = 0;
    while (at < length) {
        // Compares what is left rather than at + 170, so the unsigned sum cannot wrap. A cut
        // record discards the records already converted too.
        if (length - at < 170)
            return {};
        uint16_t items;
        std::memcpy(&items, data + at + 168, 2);
        const size_t record = 170 + 20 * static_cast<size_t>(items);
        if (length - at < record)
            return {};
        // Bytes 120 to 167 of the head are dropped. With 3 items a record shrinks from 230 to 182
        // bytes.
        out.insert(out.end(), data + at, data + at + 120);
        out.insert(out.end(), data + at + 168, data + at + 170);
        out.insert(out.end(), data + at + 170, data + at + record);
        at += record;
    }
    return out;
}
