/*
 * Turns a publisher's item and its attachments into the byte blocks the information service takes,
 * and reads the service's answers back into lists. A new file is tested by CheckNewAttachment and
 * wrapped by MakeInfoAttachment; BuildInfoPublishBody then lays out record, text, names and data,
 * and FrameInfoServicePacket puts a header before them. ParseServerItemList supplies the record
 * and index from which BuildInfoVoidBody voids an item. The functions keep no state; the caller
 * holds the vectors and passes them in.
 */
#include "info/InfoPublishing.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "info/InfoRequests.h"
#include "info/ServiceGradeTables.h"
#include "platform/base/Profile.h"
#include "platform/base/TextEncoding.h"

namespace {

template <typename T>
void Put(std::vector<uint8_t>& out, size_t at, T value)
{
    std::memcpy(out.data() + at, &value, sizeof value);
}

CString Extension(const CString& fileName)
{
    const int dot = fileName.ReverseFind('.');
    return dot < 0 ? CString() : fileName.Mid(dot + 1);
}

// The attachments that travel with the item, in table order.
std::vector<const InfoAttachment*> Published(const std::vector<InfoAttachment>& attachments)
{
    std::vector<const InfoAttachment*> out;
    // At most five are taken because the publish body has five length fields, at offsets 264 to
    // 283.
    for (const InfoAttachment& a : attachments)
        if (!IsReturnNote(a) && out.size() < 5)
            out.push_back(&a);
    return out;
}

CString Unquoted(CString title)
{
    if (title.GetLength() > 0 && title[title.GetLength() - 1] == '"')
        title = title.Left(title.GetLength() - 1);
    if (title.GetLength() > 0 && title[0] == '"')
        title = title.Mid(1);
    title.Trim();
    return title;
}

}  // namespace

uint32_t UsedAttachmentBytes(const std::vector<InfoAttachment>& held)
{
    return std::accumulate(held.begin(), held.end(), uint32_t{0},
                           [](uint32_t sum, const InfoAttachment& a) { return sum + a.length; });
}

// The first failing test gives the answer, so a fifth file that is also empty is reported as
// TooMany.
AttachmentCheck CheckNewAttachment(const std::vector<InfoAttachment>& held, const CString& fileName, uint64_t length)
{
    if (held.size() >= static_cast<size_t>(InfoPublishing::kMaxAttachments))
        return AttachmentCheck::TooMany;
    const CString extension = Extension(fileName);
    for (const char* program : {"EXE", "COM", "BAT"})
        if (extension.CompareNoCase(program) == 0)
            return AttachmentCheck::Refused;
    if (length == 0)
        return AttachmentCheck::Refused;
    for (const InfoAttachment& a : held)
        if (a.Name().CompareNoCase(fileName) == 0)
            return AttachmentCheck::Duplicate;
    // The 64-bit length widens the sum, so a huge file cannot wrap round to a small total. Exactly
    // 4194304 bytes still fit: with 4194000 held, 304 more are accepted and 305 get NoSpace.
    if (UsedAttachmentBytes(held) + length > InfoPublishing::kAttachmentSpace)
        return AttachmentCheck::NoSpace;
    return AttachmentCheck::Accepted;
}

InfoAttachment MakeInfoAttachment(const CString& fileName, std::vector<uint8_t> data, uint32_t timeId)
{
    InfoAttachment a;
    // The length is taken before data is moved away below; afterwards the vector would no longer
    // give it.
    a.length = static_cast<uint32_t>(data.size());
    a.timeId = timeId;
    a.number = 0;
    CopyToGbkField(a.name, sizeof a.name, fileName.str(), false);
    a.data = std::move(data);
    return a;
}

CString AttachmentRowText(const InfoAttachment& attachment)
{
    CString text;
    text.Format("%s    [%.3f KB]", attachment.Name().GetString(), attachment.length / 1024.0);
    return text;
}

bool IsReturnNote(const InfoAttachment& attachment)
{
    return attachment.Name().CompareNoCase("资讯退回信息.TXT") == 0;
}

// Bit 0x80 in the number makes the attachment count as not held, whatever its data; so does a
// length of 0.
bool HasAttachmentData(const InfoAttachment& attachment)
{
    return (attachment.number & 0x80) == 0 && attachment.length != 0 && attachment.data.size() >= attachment.length;
}

std::vector<uint8_t> BuildInfoPublishBody(const InfoTitleRecord& record, const std::string& content,
                                          const std::vector<InfoAttachment>& attachments)
{
    const std::vector<const InfoAttachment*> sent = Published(attachments);
    // The text part counts the content, its CR LF and 82 bytes per attachment (an 80-byte name
    // field and CR LF). With 10 bytes of content and one attachment of 100 bytes it is 94, and the
    // body is 284 + 94 + 100 + 1 = 479 bytes.
    const size_t textLength = content.size() + 2 + 82 * sent.size();
    size_t dataLength = 0;
    for (const InfoAttachment* a : sent)
        dataLength += a->length;
    std::vector<uint8_t> body(284 + textLength + dataLength + 1, 0);
    std::memcpy(body.data() + 4, &record, sizeof record);
    Put<uint32_t>(body, 260, static_cast<uint32_t>(textLength));
    // Unused length fields stay 0. Lengths, names and data all follow the order of sent, which
    // ties them together.
    for (size_t i = 0; i < sent.size(); ++i)
        Put<uint32_t>(body, 264 + 4 * i, sent[i]->length);
    size_t at = 284;
    std::memcpy(body.data() + at, content.data(), content.size());
    at += content.size();
    body[at++] = '\r';
    body[at++] = '\n';
    for (const InfoAttachment* a : sent) {
        std::memcpy(body.data() + at, a->name, sizeof a->name);
        body[at + 80] = '\r';
        body[at + 81] = '\n';
        at += 82;
    }
    for (const InfoAttachment* a : sent) {
        // Data shorter than the stated length leave zeros behind them. The position still moves by
        // the full length, so the next attachment starts where the length table puts it.
        std::memcpy(body.data() + at, a->data.data(), std::min<size_t>(a->length, a->data.size()));
        at += a->length;
    }
    return body;
}

std::vector<uint8_t> BuildInfoVoidBody(const InfoTitleRecord& record, int32_t index, uint32_t value)
{
    std::vector<uint8_t> body(264, 0);
    Put<uint32_t>(body, 0, value);
    Put<int32_t>(body, 4, index);
    InfoTitleRecord voided = record;
    InfoItem::SetInt(voided, InfoItem::kStatus, InfoItem::Int(voided, InfoItem::kStatus) | 0x04);
    std::memcpy(body.data() + 8, &voided, sizeof voided);
    return body;
}

std::vector<uint8_t> FrameInfoServicePacket(uint16_t type, const uint8_t* data, size_t length)
{
    if (!data || length == 0)
        return {};
    // Rounds up to a multiple of 8: 13 bytes become 16 and the packet 36, while the length field
    // keeps 13 so that padding can be told from data.
    const size_t padded = (length + 7) / 8 * 8;
    std::vector<uint8_t> packet(20 + padded, 0);
    Put<uint16_t>(packet, 0, type);
    Put<uint32_t>(packet, 4, static_cast<uint32_t>(length));
    Put<uint16_t>(packet, 16, 0xFFFF);
    std::memcpy(packet.data() + 20, data, length);
    return packet;
}

std::vector<CString> ParseTitleHistory(const CString& value)
{
    std::vector<CString> titles;
    int start = 0;
    // Tokenize sets start to -1 once no piece is left, and runs of separators give no empty
    // pieces.
    for (CString piece = value.Tokenize(InfoPublishing::kTitleSeparators, start); start >= 0;
         piece = value.Tokenize(InfoPublishing::kTitleSeparators, start)) {
        const CString title = Unquoted(piece);
        if (!title.IsEmpty() && titles.size() < static_cast<size_t>(InfoPublishing::kMaxTitles))
            titles.push_back(title);
    }
    return titles;
}

CString AddTitleToHistory(std::vector<CString>& titles, const CString& title)
{
    if (!title.IsEmpty()) {
        // Erasing first moves a title used before to the front instead of listing it twice; at the
        // limit the oldest drops off the end.
        std::erase(titles, title);
        titles.insert(titles.begin(), title);
        if (titles.size() > static_cast<size_t>(InfoPublishing::kMaxTitles))
            titles.resize(InfoPublishing::kMaxTitles);
    }
    // Each title stands in quotes between full separator groups: A and B become ;,?."A";,?."B";,?.
    // and an empty list leaves one group, which ParseTitleHistory reads as no titles.
    CString value = InfoPublishing::kTitleSeparators;
    for (const CString& t : titles)
        value += "\"" + t + "\"" + InfoPublishing::kTitleSeparators;
    return value;
}

std::vector<ServerItemEntry> ParseServerItemList(const uint8_t* data, uint32_t length, int32_t userId,
                                                 int32_t departmentId)
{
    constexpr uint32_t kHead = 16;
    std::vector<ServerItemEntry> items;
    // A body of 784 bytes holds (784 - 16) / 256 = 3 records; one of 785 is refused whole rather
    // than read in part.
    if (!data || length < kHead || (length - kHead) % sizeof(InfoTitleRecord) != 0)
        return items;
    const uint32_t count = (length - kHead) / sizeof(InfoTitleRecord);
    for (uint32_t i = 0; i < count; ++i) {
        ServerItemEntry entry;
        std::memcpy(&entry.record, data + kHead + i * sizeof(InfoTitleRecord), sizeof entry.record);
        const uint8_t state = InfoItem::Byte(entry.record, InfoItem::kContentKind);
        if (InfoItem::Byte(entry.record, InfoItem::kKind) != InfoItem::kServiceItem || (state != 0 && state != 2) ||
            InfoItem::Int(entry.record, InfoItem::kDepartment + 4) != userId ||
            InfoItem::Int(entry.record, InfoItem::kDepartment) != departmentId)
            continue;
        entry.serviceNumber = InfoItem::Int(entry.record, InfoItem::kServiceNumber);
        // The index counts the skipped records too, since it is the place in the answer and not in
        // items.
        entry.index = static_cast<int32_t>(i);
        items.push_back(entry);
    }
    return items;
}

CString AuditStateText(int32_t status) { return (status & 0x01) ? "已审核" : "未审核"; }
CString ReturnStateText(int32_t status) { return (status & 0x08) ? "已退回" : ""; }
CString VoidStateText(int32_t status) { return (status & 0x04) ? "已作废" : ""; }

COLORREF ServerItemTextColour(int32_t status)
{
    if (status == 0)
        return RGB(63, 127, 255);
    // The order of the tests ranks the bits: voided wins over audited, audited over returned, so
    // status 0x05 gets the voided colour.
    if (status & 0x04)
        return RGB(200, 200, 0);
    if (status & 0x01)
        return RGB(0, 255, 100);
    if (status & 0x08)
        return RGB(255, 0, 0);
    return RGB(0, 127, 255);
}

int CountReturnedItems(const std::vector<ServerItemEntry>& items)
{
    return static_cast<int>(std::count_if(items.begin(), items.end(), [](const ServerItemEntry& e) {
        return InfoItem::Int(e.record, InfoItem::kStatus) == 0x08;
    }));
}

void SortServerItems(std::vector<ServerItemEntry>& items, bool descending,
                     const std::function<CString(const ServerItemEntry&)>& columnText)
{
    // Each row's text is built once here, not at every comparison. The texts compare as bytes, so
    // "10" sorts before "9".
    std::vector<std::pair<CString, ServerItemEntry>> keyed;
    keyed.reserve(items.size());
    for (const ServerItemEntry& e : items)
        keyed.emplace_back(columnText(e), e);
    std::stable_sort(keyed.begin(), keyed.end(), [descending](const auto& a, const auto& b) {
        const int order = std::strcmp(a.first.GetString(), b.first.GetString());
        // Descending turns the comparison round; reversing the sorted result instead would also
        // swap rows with equal texts.
        return descending ? order > 0 : order < 0;
    });
    for (size_t i = 0; i < items.size(); ++i)
        items[i] = keyed[i].second;
}

void WriteServiceTreeFile(const CMapIntToTextItem& categories, const CString& path)
{
    constexpr const char* kSection = "资讯类别";
    // A null key removes the whole section, so categories no longer in the map do not linger.
    WritePrivateProfileStringA(kSection, nullptr, nullptr, path);
    for (int index = 0; index < categories.GetCount(); ++index) {
        int32_t id = 0;
        if (!FindKeyByIndex(index, id, categories))
            continue;
        CString key;
        CString value;
        key.Format("%d", id);
        // Id 12 gives 12\12;12\%s, the doubled percent sign leaving a literal %s in the file.
        value.Format("%d\\%d;%d\\%%s", id, id, id);
        WritePrivateProfileStringA(kSection, key, value, path);
    }
}

uint32_t AttachmentAnswerId(const uint8_t* packet, int length)
{
    if (!packet || length < kInfoRequestSize)
        return 0;
    const char* field = reinterpret_cast<const char*>(packet + kInfoRequestPath);
    const std::string path(field, strnlen(field, 192));
    const size_t slash = path.find_last_of("\\/");
    const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
    // Ten digits at most keep stoull from overflowing; the range test below then turns 9999999999,
    // which passes here, into 0.
    if (last.empty() || last.size() > 10 ||
        !std::all_of(last.begin(), last.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    const unsigned long long id = std::stoull(last);
    return id <= 0xFFFFFFFFull ? static_cast<uint32_t>(id) : 0;
}
