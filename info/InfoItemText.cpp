/*
 * Reads title records by byte offset and takes an information item's data apart. SplitInfoItemText
 * works from the end of the data: the attachment count from the InfoItem helpers gives the size of
 * the name table, signature blocks before the table are peeled off, and what is left is decoded
 * from GBK to UTF-8. The other functions are separate helpers that format dates and times, find
 * the text of a rights bit and create a user's folder.
 */
#include "info/InfoItemText.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "comm/local/InfoServiceParts.h"
#include "core/FolderTable.h"
#include "platform/base/TextEncoding.h"

namespace InfoItem {

int32_t Int(const InfoTitleRecord& record, int offset)
{
    // Copied bytewise because offsets such as 199 and 211 are not aligned for an int. The offset
    // is not checked: all four bytes must lie inside the record.
    int32_t value = 0;
    std::memcpy(&value, reinterpret_cast<const uint8_t*>(&record) + offset, sizeof value);
    return value;
}

void SetInt(InfoTitleRecord& record, int offset, int32_t value)
{
    std::memcpy(reinterpret_cast<uint8_t*>(&record) + offset, &value, sizeof value);
}

uint8_t Byte(const InfoTitleRecord& record, int offset) { return reinterpret_cast<const uint8_t*>(&record)[offset]; }

CString Text(const InfoTitleRecord& record, int offset, int width)
{
    return CString(ReadGbkField(reinterpret_cast<const char*>(&record) + offset, static_cast<size_t>(width)));
}

bool IsServicePage(const InfoTitleRecord& record)
{
    const uint8_t content = Byte(record, kContentKind);
    return Byte(record, kKind) == kServiceItem && (content == 0 || content == 2);
}

int CountAttachments(const InfoTitleRecord& record)
{
    if (!IsServicePage(record))
        return 0;
    int n = 0;
    // Each comparison adds 0 or 1, reading offsets 211, 215 and so on to 227. A zero id between
    // two others is passed over and does not end the count.
    for (int i = 0; i < kMaxAttachmentIds; ++i)
        n += Int(record, kAttachmentIds + 4 * i) != 0;
    return n;
}

int AttachmentTableCount(const InfoTitleRecord& record)
{
    // Here the int at 211 is a count, not an id. A negative one is raised to 0, since
    // SplitInfoItemText converts the result to an unsigned number.
    if (Int(record, kIndexNumber) != 0)
        return std::max(0, Int(record, kAttachmentIds));
    return CountAttachments(record);
}

}  // namespace InfoItem

CString InfoAttachment::Name() const { return CString(ReadGbkField(name, sizeof name)); }

namespace {

constexpr uint32_t kTableEntry = 82;
constexpr uint32_t kBlockSize = sizeof(InfoRequestHeader);

CString Decode(const uint8_t* data, uint32_t length)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), length);
    // Without a NUL, find gives npos and substr keeps all the bytes.
    return CString(GbkToUtf8(bytes.substr(0, bytes.find('\0'))));
}

}  // namespace

int SplitInfoItemText(const InfoTitleRecord* record, const uint8_t* data, uint32_t length, CString& text,
                      std::vector<InfoAttachment>* attachments, InfoRequestHeader* blockA, InfoRequestHeader* blockB)
{
    text.Empty();
    if (!data || length == 0)
        return 0;
    // Where the text ends and what follows it: the attachment table.
    uint32_t textEnd = length;
    bool withTable = false;
    if (record) {
        // Emptied before the count is known, so an item without attachments does not keep the
        // entries of the one before. Without a record the vector is left as it was.
        if (attachments)
            attachments->clear();
        // The count comes from the server's record: a table that would not
        // fit leaves the whole data as text.
        const uint64_t n = static_cast<uint64_t>(InfoItem::AttachmentTableCount(*record));
        // The product is taken in 64 bits so that a large count cannot wrap, and the strict
        // comparison leaves at least one byte of text. With a length of 1000 and 2 attachments the
        // table takes 164 bytes and textEnd is 836.
        if (n > 0 && n * kTableEntry < length) {
            textEnd = length - static_cast<uint32_t>(n * kTableEntry);
            withTable = true;
            for (uint32_t i = 0; attachments && i < n; ++i) {
                InfoAttachment entry;
                // The record has room for five ids; later table entries get 0.
                entry.timeId = i < InfoItem::kMaxAttachmentIds
                                   ? static_cast<uint32_t>(InfoItem::Int(*record, InfoItem::kAttachmentIds + 4 * static_cast<int>(i)))
                                   : 0;
                // Entry 0 becomes 0x81 and entry 1 becomes 0x82: the 1-based number in the low
                // seven bits, with the header-only mark above it.
                entry.number = static_cast<uint8_t>(((i + 1) & 0x7F) | 0x80);
                std::memcpy(entry.name, data + textEnd + kTableEntry * i, sizeof entry.name);
                attachments->push_back(std::move(entry));
            }
        }
    }
    uint32_t end = textEnd;
    if (blockA && blockB) {
        // The text's own closing CR LF, then the signature blocks before it.
        end = end >= 2 ? end - 2 : 0;
        while (end >= kBlockSize) {
            InfoRequestHeader block;
            std::memcpy(block.bytes, data + end - kBlockSize, kBlockSize);
            if (!block.IsHeader())
                break;
            // Walking backwards, a block nearer the start replaces one of the same kind found
            // earlier. A header of another kind is cut off too but stored nowhere. If no block of
            // a kind is found, the caller's block keeps its contents.
            if (block.bytes[9] == 1)
                *blockA = block;
            else if (block.bytes[9] == 2)
                *blockB = block;
            end -= kBlockSize;
        }
        // When nothing would be left as text, the cut is undone and everything before the table is
        // shown.
        if (end == 0)
            end = textEnd;
    }
    text = Decode(data, end);
    // Added only when end still equals textEnd, that is, when nothing was taken off the end.
    if (withTable && end == textEnd)
        text += "\r\n";
    return 1;
}

CString FormatInfoDateTime(int32_t date, int32_t time)
{
    CString line;
    if (date != 0)
        line.Format("%04d年%02d月%02d日", date / 10000, date / 100 % 100, date % 100);
    // The digits are split in decimal: 93005 gives 9, 930 % 100 = 30 and 5, so "09:30:05".
    if (time != 0) {
        CString part;
        part.Format("%02d:%02d:%02d", time / 10000, time / 100 % 100, time % 100);
        line += part;
    }
    return line;
}

CString FormatInfoTitleLine(const InfoTitleRecord& record)
{
    CString line;
    if (record.date != 0)
        line.Format("%04d年%02d月%02d日", record.date / 10000, record.date / 100 % 100, record.date % 100);
    // A time of 0 reads as one second past midnight, as the server's lists show it.
    const int32_t time = record.secondKey != 0 ? record.secondKey : 1;
    CString part;
    part.Format("%02d:%02d:%02d", time / 10000, time / 100 % 100, time % 100);
    return line + part + "  " + record.Title();
}

std::map<uint32_t, CString>& RightsLevelTable()
{
    // One table for the whole program, built on the first call. Callers get a reference to it
    // without a lock, so a change shows to all of them.
    static std::map<uint32_t, CString> table;
    return table;
}

CString GetRightsLevelText(uint32_t word, const std::map<uint32_t, CString>& table, uint32_t userWord)
{
    if (word == 0)
        word = userWord;
    static constexpr std::array<uint32_t, 5> kBits = {0x08000000, 0x04000000, 0x02000000, 0x01000000, 0x00800000};
    // The bits are tried from the highest down, so 0x06000000 is looked up as 0x04000000. If the
    // table lacks that bit the result is empty; lower bits are not tried.
    for (uint32_t bit : kBits) {
        if (word & bit) {
            const auto found = table.find(bit);
            return found != table.end() ? found->second : CString();
        }
    }
    return CString();
}

CString GetUserTempFolder(const CString& user, int category)
{
    // The user text comes from the information server's login answer: it
    // names one folder and no more.
    if (category <= 0 || user.IsEmpty() || !IsPlainFileName(user))
        return CString();
    CString folder;
    folder.Format("%sTemp\\%s\\%d\\", GetProgramFolder().GetString(), user.GetString(), category);
    CreateFolderPath(folder, TRUE);
    return folder;
}
