/*
 * Plays an information publisher from two fixed tables, items and attachments: it lists a
 * category's items, sends an item's text and sends an attachment's content. AnswerPublisherRequest
 * first has IsPublisherRequest check the type, size and tree line, then picks the case by type and
 * wraps the result with AnswerWith, which echoes the request in front of the data. That echo is
 * what lets PublisherAttachmentOf recognise an attachment answer later from its bytes alone. The
 * tables are UTF-8 in the source and converted to GBK as the data is built.
 */
#include "apps/loopback_server/PublisherAnswers.h"

#include <cstring>
#include <string_view>

#include "info/InfoItemText.h"
#include "info/InfoPaths.h"
#include "info/InfoRequests.h"
#include "platform/base/TextEncoding.h"

namespace loopback {

namespace {

constexpr const char* kCategorySection = "资讯类别";
constexpr uint16_t kListType = 0x0502;
constexpr uint16_t kTextType = 0x0503;
constexpr uint16_t kAttachmentType = 0x0507;
constexpr int32_t kOtherUser = 8002;

struct DemoItem {
    int32_t category;
    int32_t user;
    int32_t date;
    int32_t time;
    const char* title;  // "[category] title"
    const char* file;
    int32_t status;
    std::vector<uint32_t> attachments;
};

// The three parts are linked by these values: a list request selects by category, the file field
// is the path a text request must name, and the attachment ids must occur in kAttachments to be
// served.
const std::vector<DemoItem>& DemoItems()
{
    static const std::vector<DemoItem> items = {
        {1, 0, 20241216, 83000, "[晨会纪要] 早盘要点", "zx1001", 0x01, {}},
        {2, 0, 20241215, 150000, "[个股研究] 浦发银行点评", "zx2001", 0x08, {kDemoAttachmentId, kDemoReturnNoteId}},
        {2, kOtherUser, 20241214, 100000, "[个股研究] 他人的点评", "zx2002", 0x00, {}},
    };
    return items;
}

struct DemoAttachment {
    uint32_t id;
    const char* name;
    const char* text;
};

const DemoAttachment kAttachments[] = {
    {kDemoAttachmentId, "点评.txt", "浦发银行：净息差企稳，资产质量平稳，维持推荐评级。附表见正文。"},
    {kDemoReturnNoteId, "资讯退回信息.txt", "请补充数据来源"},
};

std::string Gbk(const char* utf8) { return Utf8ToGbk(utf8); }

// Builds the list record of an item. The fields InfoTitleRecord has no member for are written at
// the byte offsets InfoItem gives, so the record must be zeroed first to leave the unset ones at
// zero.
InfoTitleRecord RecordOf(const DemoItem& item)
{
    InfoTitleRecord record{};
    std::memset(&record, 0, sizeof record);
    auto* bytes = reinterpret_cast<uint8_t*>(&record);
    bytes[InfoItem::kKind] = InfoItem::kServiceItem;
    record.date = item.date;
    record.secondKey = item.time;
    const std::string title = Gbk(item.title);
    // The length is counted in GBK bytes and stops one short of the field, so the zeroed last byte
    // always ends the title.
    std::memcpy(record.title, title.data(), std::min(title.size(), sizeof record.title - 1));
    std::strncpy(record.filePath, item.file, sizeof record.filePath - 1);
    InfoItem::SetInt(record, InfoItem::kServiceNumber, item.category);
    InfoItem::SetInt(record, InfoItem::kStatus, item.status);
    InfoItem::SetInt(record, InfoItem::kStarLevel, 0x800000);
    for (size_t i = 0; i < item.attachments.size() && i < InfoItem::kMaxAttachmentIds; ++i)
        InfoItem::SetInt(record, InfoItem::kAttachmentIds + 4 * static_cast<int>(i),
                         static_cast<int32_t>(item.attachments[i]));
    InfoItem::SetInt(record, InfoItem::kDepartment, kDemoPublisherDepartment);
    InfoItem::SetInt(record, InfoItem::kDepartment + 4, item.user);
    return record;
}

// The item's text: its page, the submitter's signature, CR LF, then one
// 82-byte entry (name, CR LF) per attachment.
std::string TextOf(const DemoItem& item)
{
    std::string text = Gbk("<p>") + Gbk(item.title) + Gbk("</p><p>正文。</p>");
    InfoRequestHeader signature;
    signature.Set(1, Gbk("作者").c_str(), Gbk("张三").c_str());
    // Appended with an explicit length because the signature is a block of raw bytes of fixed
    // size; treating it as a C string would end it at the first zero byte and shift what follows.
    text.append(reinterpret_cast<const char*>(signature.bytes), sizeof signature.bytes);
    text += "\r\n";
    // The item zx2001 has two attachments and so gets two entries, 164 bytes in all. An id that is
    // not in kAttachments adds no entry.
    for (uint32_t id : item.attachments)
        for (const DemoAttachment& a : kAttachments)
            if (a.id == id) {
                std::string entry(80, '\0');
                const std::string name = Gbk(a.name);
                std::memcpy(entry.data(), name.data(), std::min<size_t>(name.size(), 79));
                text += entry + "\r\n";
            }
    return text;
}

// Reads a fixed-width GBK field as UTF-8. A field filled to its full width has no terminating
// zero, so the search for the end is bounded by the width. The caller must have checked that the
// request reaches that far.
std::string Field(const uint8_t* request, int at, int width)
{
    const char* field = reinterpret_cast<const char*>(request + at);
    return GbkToUtf8(std::string_view(field, strnlen(field, static_cast<size_t>(width))));
}

// Gives 0 for a null or too short packet, which matches none of the types handled here, so callers
// need no separate check.
uint16_t TypeOf(const uint8_t* request, int length)
{
    uint16_t type = 0;
    if (request && length >= 2)
        std::memcpy(&type, request, 2);
    return type;
}

// Copies kInfoRequestSize bytes without checking, so the request must have passed
// IsPublisherRequest. The length field counts only the data behind the echoed request, in bytes.
std::vector<uint8_t> AnswerWith(const uint8_t* request, const std::string& data)
{
    std::vector<uint8_t> answer(request, request + kInfoRequestSize);
    answer[3] = 0;
    const auto size = static_cast<uint32_t>(data.size());
    std::memcpy(answer.data() + kInfoAnswerLength, &size, 4);
    answer.insert(answer.end(), data.begin(), data.end());
    return answer;
}

}  // namespace

bool IsPublisherRequest(const uint8_t* request, int length)
{
    const uint16_t type = TypeOf(request, length);
    if (length < kInfoRequestSize || (type != kListType && type != kTextType && type != kAttachmentType))
        return false;
    // The same packet types can ask for other information, so the provider part of the tree line
    // decides whether the request belongs here.
    CString format, provider, key, file;
    SplitInfoTreeParts(Field(request, kInfoRequestTreeLine, 128).c_str(), format, provider, key, file);
    return provider == kCategorySection;
}

// Gives the path the attachment was asked for by, which is its id in decimal, or an empty string
// when the answer is of another kind. It works on the answer because the request's type, tree line
// and path are still in it.
std::string PublisherAttachmentOf(const std::vector<uint8_t>& answer)
{
    if (answer.size() < static_cast<size_t>(kInfoAnswerData) ||
        TypeOf(answer.data(), static_cast<int>(answer.size())) != kAttachmentType ||
        !IsPublisherRequest(answer.data(), kInfoRequestSize))
        return {};
    return Field(answer.data(), kInfoRequestPath, 192);
}

// Sets line for each request it recognises, also when nothing is found; for other requests it
// returns no answer and leaves line as it was.
std::vector<uint8_t> AnswerPublisherRequest(const uint8_t* request, int length, std::string& line)
{
    if (!IsPublisherRequest(request, length))
        return {};
    const std::string path = Field(request, kInfoRequestPath, 192);
    switch (TypeOf(request, length)) {
    case kListType: {
        CString format, provider, key, file;
        SplitInfoTreeParts(Field(request, kInfoRequestTreeLine, 128).c_str(), format, provider, key, file);
        const int category = std::atoi(key.GetString());
        // The records follow 16 zero bytes. An unknown category, or a key that is not a number and
        // so reads as 0, still gets an answer holding just these bytes, unlike an unknown text or
        // attachment, which gets none.
        std::string data(16, '\0');
        int records = 0;
        for (const DemoItem& item : DemoItems())
            if (item.category == category) {
                const InfoTitleRecord record = RecordOf(item);
                data.append(reinterpret_cast<const char*>(&record), sizeof record);
                ++records;
            }
        line = "PUBLISHER LIST " + std::to_string(category) + " " + std::to_string(records);
        return AnswerWith(request, data);
    }
    case kTextType:
        for (const DemoItem& item : DemoItems())
            if (path == item.file) {
                const std::string text = TextOf(item);
                line = "PUBLISHER TEXT " + path + " " + std::to_string(text.size());
                return AnswerWith(request, text);
            }
        line = "PUBLISHER TEXT " + path + " 0";
        return {};
    // Only the attachment type can arrive here, as IsPublisherRequest has let through no more than
    // the three types.
    default:
        for (const DemoAttachment& a : kAttachments)
            if (path == std::to_string(a.id)) {
                const std::string data = Gbk(a.text);
                line = "PUBLISHER ATTACHMENT " + path + " " + std::to_string(data.size());
                return AnswerWith(request, data);
            }
        line = "PUBLISHER ATTACHMENT " + path + " 0";
        return {};
    }
}

}  // namespace loopback
