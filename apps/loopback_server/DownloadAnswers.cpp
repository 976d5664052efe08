/*
 * Answers download, update file and attachment requests from folders under the data root, and
 * builds two short server notices. A download request is parsed first; it then yields either one
 * market list, or a bar answer for each matching file followed by an end answer. The functions
 * share no state and read the files anew for each request. They differ on failure: a missing
 * update file is answered with size 0, a missing attachment with nothing.
 */
#include "apps/loopback_server/DownloadAnswers.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "comm/PacketTypes.h"
#include "comm/local/MarketFolderName.h"
#include "comm/tools/DownloadProtocol.h"
#include "core/KLineRecord.h"
#include "platform/base/PathMap.h"
#include "platform/base/TextEncoding.h"

namespace loopback {

namespace {

// The markets the service looks for, in list order.
constexpr std::array<uint16_t, 7> kMarkets = {0x1100, 0x1200, 0x2100, 0x4100, 0x4200, 0x4300, 0x4500};

struct BarPlace {
    const char* subfolder;
    const char* extension;
};

// An unknown period returns false and leaves place as it was; the caller then sends the end answer
// alone.
bool PlaceOf(uint32_t period, BarPlace& place)
{
    switch (period) {
    case 0x10: place = {"day", ".day"}; return true;
    case 0x30: place = {"min", ".nmn"}; return true;
    case 0xC0: place = {"min1", ".nmn"}; return true;
    default: return false;
    }
}

// An empty root stays empty rather than becoming "/", so the paths built on it are relative.
std::string RootFolder(const std::string& dataRoot)
{
    return dataRoot.empty() || dataRoot.back() == '/' ? dataRoot : dataRoot + "/";
}

std::string MarketFolder(const std::string& dataRoot, uint16_t market)
{
    return RootFolder(dataRoot) + "data/" + GetMarketFolderName(market).GetString() + "/";
}

// A missing file gives no bars, as the stream then yields no bytes. Bytes after the last whole
// record are dropped by the division.
std::vector<KLineRecord> ReadBars(const std::string& path)
{
    std::ifstream in(ToNativePath(path), std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<KLineRecord> bars(bytes.size() / sizeof(KLineRecord));
    if (!bars.empty())
        std::memcpy(bars.data(), bytes.data(), bars.size() * sizeof(KLineRecord));
    return bars;
}

// Codes of the bar files of one market and period, in name order.
std::vector<std::string> CodesInFolder(const std::string& folder, const char* extension)
{
    std::vector<std::string> codes;
    std::error_code error;
    // With the error code a missing folder opens as an empty listing instead of throwing, so a
    // market without this period simply has no codes.
    for (const auto& entry : std::filesystem::directory_iterator(ToNativePath(folder), error)) {
        const std::filesystem::path name = entry.path().filename();
        if (entry.is_regular_file() && EqualsNoCaseAscii(name.extension().string(), extension) &&
            name.stem().string().size() <= 6)
            codes.push_back(name.stem().string());
    }
    std::sort(codes.begin(), codes.end());
    return codes;
}

// Only when both bounds are DOWNLOAD_ALL does the file go out whole; otherwise the bars from first
// to last, both included, are sent marked for merging. A file with no bars left adds no answer.
void AnswerOneFile(const DownloadRequestFields& request, const StockCode& stock, const std::string& path,
                   std::vector<std::vector<uint8_t>>& answers)
{
    std::vector<KLineRecord> bars = ReadBars(path);
    const bool everything = request.first == DOWNLOAD_ALL && request.last == DOWNLOAD_ALL;
    if (!everything) {
        std::erase_if(bars, [&](const KLineRecord& bar) {
            const uint32_t date = static_cast<uint32_t>(bar.m_nDate);
            return date < request.first || date > request.last;
        });
    }
    if (bars.empty())
        return;
    answers.push_back(BuildDownloadFileAnswer(request.owner, stock,
                                              everything ? DOWNLOAD_ANSWER_WHOLE_FILE : DOWNLOAD_ANSWER_MERGE,
                                              static_cast<uint16_t>(request.period), bars.data(),
                                              static_cast<uint32_t>(bars.size() * sizeof(KLineRecord))));
}

// A code names a file in its folder only: letters and digits.
bool IsPlainCode(const std::string& code)
{
    // Keeps separators and dots out of the file path made from the code. The unsigned char
    // matters: isalnum is undefined for negative values.
    return !code.empty() && std::all_of(code.begin(), code.end(), [](unsigned char c) { return std::isalnum(c); });
}

}  // namespace

std::vector<std::vector<uint8_t>> AnswerDownloadRequest(const uint8_t* request, int length,
                                                        const std::string& dataRoot)
{
    auto fields = ParseDownloadRequest(request, length);
    if (!fields)
        return {};
    std::vector<std::vector<uint8_t>> answers;
    if (fields->kind == DOWNLOAD_REQUEST_LIST) {
        std::vector<DownloadListEntry> entries;
        for (uint16_t market : kMarkets) {
            std::error_code error;
            // The order of the list is that of kMarkets, and a market whose folder is absent or
            // cannot be examined is left out.
            if (std::filesystem::is_directory(ToNativePath(MarketFolder(dataRoot, market)), error))
                entries.push_back({market, GetMarketFolderName(market)});
        }
        // A list request gets this one answer and no end answer.
        answers.push_back(BuildDownloadListAnswer(fields->owner, entries));
        return answers;
    }
    BarPlace place{};
    if (fields->kind == DOWNLOAD_REQUEST_FILES && PlaceOf(fields->period, place)) {
        for (const StockCode& code : fields->codes) {
            const std::string folder = MarketFolder(dataRoot, code.m_wMarket) + place.subfolder + "/";
            std::string text = code.GetCode().GetString();
            // Cuts the code at its first space. If nothing remains, the item stands for every bar
            // file of that market and period; otherwise for one file, which may not exist and then
            // adds no answer.
            text.erase(std::find(text.begin(), text.end(), ' '), text.end());
            std::vector<std::string> codes = text.empty() ? CodesInFolder(folder, place.extension)
                                                          : std::vector<std::string>{text};
            for (const std::string& one : codes) {
                if (!IsPlainCode(one))
                    continue;
                StockCode stock{};
                stock.Set(code.m_wMarket, one.c_str());
                AnswerOneFile(*fields, stock, folder + one + place.extension, answers);
            }
        }
    }
    // Sent last even when no file matched or the kind or period is unknown, so a parsed file
    // request gets at least one answer.
    answers.push_back(BuildDownloadEndAnswer(fields->owner));
    return answers;
}

// Puts a replace request into one line of text: period and market in hex, the code, then seven
// decimal numbers per bar. Period 0x10 and market 0x1100 begin it with "REPLACE-BARS 10 1100 ".
// The request must hold at least the 308 bytes that precede the bars.
std::string DescribeReplacedBars(const uint8_t* request, int length)
{
    constexpr int kPeriodAt = 22, kCodeAt = 46, kBytesAt = 304, kBarsAt = 308;
    uint32_t period = 0, bytes = 0;
    StockCode code{};
    std::memcpy(&period, request + kPeriodAt, 4);
    std::memcpy(&code, request + kCodeAt, sizeof code);
    std::memcpy(&bytes, request + kBytesAt, 4);
    // The bar bytes must be a whole number of records and lie inside the request; the loop below
    // relies on both.
    if (bytes % sizeof(KLineRecord) != 0 || bytes > static_cast<uint32_t>(length - kBarsAt))
        return "REPLACE-BARS BAD";
    char head[64];
    std::snprintf(head, sizeof head, "REPLACE-BARS %x %x ", period, code.m_wMarket);
    std::string line = head + std::string(code.GetCode().GetString());
    for (uint32_t at = 0; at < bytes; at += sizeof(KLineRecord)) {
        KLineRecord bar{};
        std::memcpy(&bar, request + kBarsAt + at, sizeof bar);
        for (int32_t value : {bar.m_nDate, bar.m_nOpen, bar.m_nHigh, bar.m_nLow, bar.m_nClose, bar.m_nAmount, bar.m_nVolume})
            line += " " + std::to_string(value);
    }
    return line;
}

std::vector<uint8_t> AnswerUpdateFileRequest(const uint8_t* request, int length, const std::string& dataRoot)
{
    constexpr size_t kNameAt = 32;
    constexpr size_t kDataAt = 280;
    if (!request || length < static_cast<int>(kNameAt + 256))
        return {};
    const char* field = reinterpret_cast<const char*>(request + kNameAt);
    // The field is 256 bytes wide, and a name that fills it has no terminating zero, hence the
    // bounded length.
    const std::string name(field, strnlen(field, 256));
    std::vector<char> content;
    // Only a bare file name is looked up. A refused name still gets an answer, with size 0 like a
    // missing file.
    const bool plain = !name.empty() && name != "." && name != ".." && name.find_first_of("\\/:") == std::string::npos;
    if (plain) {
        std::ifstream in(ToNativePath(RootFolder(dataRoot) + "update/" + name), std::ios::binary);
        content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // A zeroed 280-byte head with the content behind it: 100 bytes of content make 380, with 100
    // stored at +276.
    std::vector<uint8_t> answer(kDataAt + content.size(), 0);
    const uint16_t type = PKT_UPDATE_FILE;
    const uint32_t size = static_cast<uint32_t>(content.size());
    std::memcpy(answer.data(), &type, 2);
    std::memcpy(answer.data() + 4, request + 4, 4);
    std::memcpy(answer.data() + 276, &size, 4);
    if (size)
        std::memcpy(answer.data() + kDataAt, content.data(), size);
    return answer;
}

std::vector<uint8_t> AnswerAttachmentRequest(const uint8_t* request, int length, const std::string& dataRoot)
{
    constexpr int kRequestSize = 420;
    constexpr int kPathAt = 228;
    constexpr int kPathWidth = 192;
    if (!request || length < kRequestSize)
        return {};
    const char* field = reinterpret_cast<const char*>(request + kPathAt);
    // Converted before the checks below, because the second byte of a GBK character can equal a
    // backslash and would wrongly refuse a valid name.
    const std::string name = GbkToUtf8(std::string_view(field, strnlen(field, kPathWidth)));
    if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\:") != std::string::npos)
        return {};
    std::ifstream in(ToNativePath(RootFolder(dataRoot) + "attach/" + name), std::ios::binary);
    // Only a file that cannot be opened goes unanswered; an empty one gets the 420-byte head with
    // size 0.
    if (!in)
        return {};
    const std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<uint8_t> answer(request, request + kRequestSize);
    answer[3] = 0;
    const uint32_t size = static_cast<uint32_t>(data.size());
    // The size takes the place of the last four bytes of the echoed request; the data follows at
    // +420.
    std::memcpy(answer.data() + 416, &size, 4);
    answer.insert(answer.end(), data.begin(), data.end());
    return answer;
}

std::vector<uint8_t> BuildServerNotice(const std::string& text)
{
    const std::string gbk = Utf8ToGbk(text);
    // The size at +16 counts GBK bytes without the closing zero: a text of 5 bytes gives a 26-byte
    // notice with size 5.
    std::vector<uint8_t> notice(20 + gbk.size() + 1, 0);
    const uint16_t type = PKT_SERVER_NOTICE;
    const uint32_t size = static_cast<uint32_t>(gbk.size());
    std::memcpy(notice.data(), &type, 2);
    std::memcpy(notice.data() + 16, &size, 4);
    std::memcpy(notice.data() + 20, gbk.data(), gbk.size());
    return notice;
}

std::vector<uint8_t> BuildTransferEndNotice()
{
    // The type is the whole message; the other 18 bytes stay zero.
    std::vector<uint8_t> notice(20, 0);
    const uint16_t type = PKT_INIT_DONE;
    std::memcpy(notice.data(), &type, 2);
    return notice;
}

}  // namespace loopback
