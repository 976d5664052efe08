/*
 * Builds the 420-byte information-file requests and takes their answers apart. A request gets its
 * path from the path resolvers and its provider, key and ini file as one tree line; an answer
 * repeats such a line, which the list parser compares with the format its view expects. Answer
 * bodies follow a 420-byte head, and each reader checks or clamps the stated length against the
 * bytes received before touching them. Records found by LocateTitleRecords stay inside the packet,
 * so ParseInfoListAnswer copies them before handing them on.
 */
#include "info/InfoRequests.h"

#include <algorithm>
#include <cstring>

#include "comm/Packet.h"
#include "comm/local/InfoServiceParts.h"
#include "core/SplitString.h"
#include "info/InfoPaths.h"
#include "platform/base/TextEncoding.h"

namespace {

constexpr char kVendorTag[9] = {'K', 'O', 'R', 'V', 'A', 0x01, 0x02, 'Q', 'K'};

// Copies the bytes in host order, which also works at offsets that are not aligned for T. The
// caller keeps offset plus the size of T within the packet.
template <typename T>
void Put(std::vector<uint8_t>& packet, int offset, T value)
{
    std::memcpy(packet.data() + offset, &value, sizeof value);
}

// Copy-at-most-N: a shorter text is terminated, a longer one fills the field.
void PutText(std::vector<uint8_t>& packet, int offset, int width, const char* utf8)
{
    CopyToGbkField(reinterpret_cast<char*>(packet.data() + offset), static_cast<size_t>(width), utf8 ? utf8 : "",
                   false);
}

// Compares the whole name without case, so a name with a folder in front does not match. A null
// name counts as empty and gives false.
bool IsInfoChannelFile(const char* iniFile)
{
    const CString name = iniFile ? iniFile : "";
    return name.CompareNoCase("secrettree.ini") == 0 || name.CompareNoCase("baseinfotree.ini") == 0;
}

// The length test comes first, so data shorter than the text is never read past its end.
bool StartsWith(const uint8_t* data, int length, const char* text)
{
    const int n = static_cast<int>(std::strlen(text));
    return length >= n && std::memcmp(data, text, static_cast<size_t>(n)) == 0;
}

}  // namespace

CString InfoTitleRecord::Title() const { return CString(ReadGbkField(title, sizeof title)); }
CString InfoTitleRecord::FilePath() const { return CString(ReadGbkField(filePath, sizeof filePath)); }
void InfoTitleRecord::SetTitle(const char* utf8) { CopyToGbkField(title, sizeof title, utf8 ? utf8 : ""); }
void InfoTitleRecord::SetFilePath(const char* utf8) { CopyToGbkField(filePath, sizeof filePath, utf8 ? utf8 : ""); }

// Fills all 70 bytes: 9 of tag, 1 of kind (255 until Set replaces it) and 60 spaces for the two
// texts.
void InfoRequestHeader::Init()
{
    std::memcpy(bytes, kVendorTag, sizeof kVendorTag);
    bytes[9] = 255;
    std::memset(bytes + 10, ' ', 60);
}

// Copies the texts byte for byte, without conversion: at most 20 bytes at 10 to 29 and 40 at 30 to
// 69. Init runs first, so a shorter text is padded with spaces and no terminator is written.
void InfoRequestHeader::Set(uint8_t kind, const char* textA, const char* textB)
{
    Init();
    bytes[9] = kind;
    const std::string a = textA ? textA : "";
    const std::string b = textB ? textB : "";
    std::memcpy(bytes + 10, a.data(), std::min<size_t>(a.size(), 20));
    std::memcpy(bytes + 30, b.data(), std::min<size_t>(b.size(), 40));
}

bool InfoRequestHeader::IsHeader() const { return std::memcmp(bytes, kVendorTag, sizeof kVendorTag) == 0; }

std::vector<uint8_t> BuildInfoFileRequest(const StockCode* stock, uint8_t serial, uint16_t type, const char* keyFormat,
                                          uint32_t owner, const InfoTitleRecord* title, const char* provider,
                                          const char* key, const char* iniFile)
{
    // The mask ignores the top three bits and the low byte, so 0x0508 or 0x2501 gets past this
    // test; the switch's default then returns the empty packet.
    if ((type & 0x1F00) != 0x0500 || type == 0x0505 || type == 0x0506)
        return {};
    std::vector<uint8_t> packet(kInfoRequestSize, 0);
    Put<uint16_t>(packet, 0, type);
    packet[2] = serial;
    // The channel sits above the two low bits: 3 gives 12 for the two named ini files, 1 gives 4
    // for the rest.
    packet[3] = static_cast<uint8_t>((IsInfoChannelFile(iniFile) ? 3 : 1) << 2);
    Put<uint32_t>(packet, 4, owner);
    Put<uint16_t>(packet, 16, 50);
    const CString treeLine = MakeInfoTreeLine(keyFormat, provider, key, iniFile);
    switch (type) {
    case 0x0501:
    case 0x0502: {
        CString listPath;
        if (!ResolveInfoListPath(stock, keyFormat, &listPath, nullptr, provider, key, iniFile, nullptr))
            return {};
        PutText(packet, kInfoRequestPath, 192, listPath);
        if (stock)
            std::memcpy(packet.data() + 8, stock, sizeof(StockCode));
        PutText(packet, kInfoRequestTreeLine, 128, treeLine);
        return packet;
    }
    case 0x0503:
    case 0x0507: {
        CString itemPath;
        if (!title || !ResolveInfoItemPath(stock, title, keyFormat, &itemPath, nullptr, provider, key, iniFile, nullptr))
            return {};
        // Commentary items without an ini file travel on the channel of their own record, so the
        // value set above is cleared before the record's connection kind is applied.
        if (CString(provider) == "实时解盘" && (!iniFile || !*iniFile)) {
            packet[3] = 0;
            SetRequestChannel(packet.data(), kInfoRequestSize, title->connectKind);
        }
        // The title is already GBK in the record and is copied raw, all 64 bytes, up to the path
        // field at 228.
        std::memcpy(packet.data() + kInfoRequestTitle, title->title, 64);
        PutText(packet, kInfoRequestPath, 192, itemPath);
        if (stock)
            std::memcpy(packet.data() + 8, stock, sizeof(StockCode));
        PutText(packet, kInfoRequestTreeLine, 128, treeLine);
        Put<int32_t>(packet, kInfoRequestStart, title->offset);
        // The end is an absolute position, not a length: an item at offset 1000 with length 250
        // asks for 1000 to 1250.
        Put<int32_t>(packet, kInfoRequestEnd, title->offset + title->length);
        return packet;
    }
    case 0x0504:
        // The key format carries the user-defined file's path here.
        if (!title)
            return {};
        std::memcpy(packet.data() + kInfoRequestTitle, title->title, 64);
        PutText(packet, kInfoRequestPath, 192, keyFormat);
        return packet;
    default:
        return {};
    }
}

CString MakeInfoRequestCaption(const uint8_t* request, int length)
{
    if (!request || length < kInfoRequestSize)
        return CString();
    const CString title(ReadGbkField(reinterpret_cast<const char*>(request + kInfoRequestTitle), 64));
    return title + "-" + FileNamePartOf(ReadGbkField(reinterpret_cast<const char*>(request + kInfoRequestPath), 192).c_str());
}

// The result points into data and is valid only as long as that buffer. A known signature or a
// remainder of 16 means a 16-byte head: 528 bytes give two records from offset 16, while 520
// unsigned bytes leave a remainder of 8 and give none.
std::vector<const InfoTitleRecord*> LocateTitleRecords(const uint8_t* data, int length)
{
    std::vector<const InfoTitleRecord*> records;
    if (!data || length <= 0)
        return records;
    int head = 0;
    const bool named = StartsWith(data, length, "quenlor") || StartsWith(data, length, "SONGHE") ||
                       StartsWith(data, length, "NewsSend");
    if (named || length % 256 == 16)
        head = 16;
    if (length < head || (length - head) % 256 != 0)
        return records;
    for (int at = head; at + 256 <= length; at += 256)
        records.push_back(reinterpret_cast<const InfoTitleRecord*>(data + at));
    return records;
}

// Every check comes before the first write, so a return of 0 leaves both outputs as they were.
// With flag set and no outputs, the call only tells whether the answer fits the view.
int ParseInfoListAnswer(int viewKind, const CommEvent* answer, std::vector<std::unique_ptr<InfoTitleRecord>>* titles,
                        std::vector<InfoDateGroup>* groups, bool flag)
{
    if ((!titles && !groups && !flag) || !answer || answer->m_nState != COMM_DATA_COMPLETE || !answer->m_pData)
        return 0;
    const uint8_t* packet = answer->m_pData;
    const int total = answer->m_nTotal;
    if (total < kInfoAnswerData)
        return 0;
    uint16_t type = 0;
    std::memcpy(&type, packet, 2);
    if (type != 0x0501 && type != 0x0502)
        return 0;
    CString format, provider, key, file;
    SplitInfoTreeParts(ReadGbkField(reinterpret_cast<const char*>(packet + kInfoAnswerTreeLine), 128).c_str(), format,
                      provider, key, file);
    const char* wanted = InfoKeyFormatOfViewKind(viewKind);
    if (format.IsEmpty() || !wanted || format.CompareNoCase(wanted) != 0)
        return 0;
    int32_t length = 0;
    std::memcpy(&length, packet + kInfoAnswerLength, 4);
    if (length <= 0 || length > total - kInfoAnswerData)
        return 0;
    const std::vector<const InfoTitleRecord*> records = LocateTitleRecords(packet + kInfoAnswerData, length);
    if (records.empty())
        return 0;
    if (titles) {
        // The titles are replaced, whereas the groups below are added to what the caller already
        // holds.
        titles->clear();
        for (const InfoTitleRecord* record : records)
            titles->push_back(std::make_unique<InfoTitleRecord>(*record));
    }
    if (groups) {
        for (const InfoTitleRecord* record : records) {
            // Records without a date are left out of the groups but remain in titles.
            if (record->date == 0)
                continue;
            auto copy = std::make_unique<InfoTitleRecord>(*record);
            // A title of 63 or 64 bytes is cut to 62 in the copy, which also terminates one that
            // fills its field.
            if (strnlen(copy->title, 64) >= 63)
                copy->title[62] = 0;
            // Only the last group is compared, so dates A, A, B, A make three groups. An answer
            // that starts with the date of the last group held continues that group.
            if (groups->empty() || groups->back().date != record->date)
                groups->push_back(InfoDateGroup{record->date, {}});
            groups->back().records.push_back(std::move(copy));
        }
    }
    return 1;
}

CString InfoAnswerText(const CommEvent* answer)
{
    if (!answer || answer->m_nState != COMM_DATA_COMPLETE || !answer->m_pData || answer->m_nTotal < kInfoAnswerData)
        return CString();
    int32_t length = 0;
    std::memcpy(&length, answer->m_pData + kInfoAnswerLength, 4);
    // A wrong length is clamped rather than refused, so a text cut short is still shown. The upper
    // bound cannot be negative because the total was checked above.
    length = std::clamp<int32_t>(length, 0, answer->m_nTotal - kInfoAnswerData);
    const std::string_view bytes(reinterpret_cast<const char*>(answer->m_pData + kInfoAnswerData),
                                 static_cast<size_t>(length));
    return CString(DecodeFileText(bytes.substr(0, bytes.find('\0'))));
}

std::optional<std::span<const uint8_t>> InfoAnswerData(const uint8_t* packet, int length)
{
    if (!packet || length < kInfoAnswerData)
        return std::nullopt;
    // Read as unsigned, a negative length becomes a huge one and is refused. Length 0 gives an
    // empty span, which differs from nullopt.
    uint32_t size = 0;
    std::memcpy(&size, packet + kInfoAnswerLength, 4);
    if (size > static_cast<uint32_t>(length - kInfoAnswerData))
        return std::nullopt;
    return std::span<const uint8_t>(packet + kInfoAnswerData, size);
}

int LoadReportInfoLines(const char* text, int length, std::map<CString, int>* lines)
{
    if (!text || length <= 0 || !lines)
        return 0;
    lines->clear();
    CStringArray pieces;
    SplitString(CString(GbkToUtf8(std::string_view(text, static_cast<size_t>(length))).c_str()), "\r\n", pieces);
    // Equal lines share one entry, and the map holds them in key order, not in text order.
    for (INT_PTR i = 0; i < pieces.GetSize(); ++i)
        lines->try_emplace(pieces[i], 0);
    return 130;
}

bool IsReportInfoAnswer(const uint8_t* packet, int length)
{
    if (!packet || length < kInfoAnswerData)
        return false;
    uint16_t type = 0;
    std::memcpy(&type, packet, 2);
    if (type != 0x0501 && type != 0x0502)
        return false;
    CString format, provider, key, file;
    SplitInfoTreeParts(ReadGbkField(reinterpret_cast<const char*>(packet + kInfoAnswerTreeLine), 128).c_str(), format,
                       provider, key, file);
    return format.CompareNoCase(kInfoKeyReport) == 0;
}

namespace {

// Shifts in the highest byte first, so the result does not depend on the host's byte order: 0x12,
// 0x34 gives 0x1234.
template <class T>
T FromNetwork(const uint8_t* at)
{
    T value = 0;
    for (size_t i = 0; i < sizeof(T); ++i)
        value = static_cast<T>((value << 8) | at[i]);
    return value;
}

}  // namespace

std::optional<InfoServiceStatus> ReadInfoServiceStatus(const uint8_t* packet, int length)
{
    if (!packet || length < kInfoServiceStatusSize)
        return std::nullopt;
    InfoServiceStatus status;
    status.head = FromNetwork<uint16_t>(packet);
    // Each pair is a 16-bit number followed directly by a 32-bit one, 6 bytes in all. Four pairs
    // from 2 end at 26, where the two single numbers begin; the 16 tail bytes from 34 complete the
    // 50.
    constexpr int kPairs[] = {2, 8, 14, 20};
    for (size_t i = 0; i < 4; ++i) {
        status.shorts[i] = FromNetwork<uint16_t>(packet + kPairs[i]);
        status.longs[i] = FromNetwork<uint32_t>(packet + kPairs[i] + 2);
    }
    status.first = FromNetwork<uint32_t>(packet + 26);
    status.second = FromNetwork<uint32_t>(packet + 30);
    std::memcpy(status.tail.data(), packet + 34, status.tail.size());
    return status;
}
