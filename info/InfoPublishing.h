#pragma once
// What a publisher sends to the information service: the attachments he
// adds (four at most, 4 MB together), the publish packet 0x0C06 with the
// item's record, text, attachment table and data, the void packet 0x0C08,
// the framing of both, and the history of his titles kept in the profile.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "info/InfoItemText.h"
#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

class CMapIntToTextItem;

namespace InfoPublishing {
inline constexpr int kMaxAttachments = 4;
inline constexpr uint32_t kAttachmentSpace = 0x400000;
inline constexpr int kMaxTitles = 20;
inline constexpr uint16_t kPublishType = 0x0C06;
inline constexpr uint16_t kVoidType = 0x0C08;
// Separates the titles of the profile value; a title holding one of its
// characters comes back as several titles.
inline constexpr const char* kTitleSeparators = ";,?.";
}  // namespace InfoPublishing

enum class AttachmentCheck {
    Accepted,
    TooMany,    // four are held already
    Refused,    // a program (EXE, COM, BAT) or an empty file
    Duplicate,  // a held attachment has the name (any case)
    NoSpace,    // the data would pass the 4 MB the item may carry
};

uint32_t UsedAttachmentBytes(const std::vector<InfoAttachment>& held);
// Whether a file of this name and length may join the held attachments.
AttachmentCheck CheckNewAttachment(const std::vector<InfoAttachment>& held, const CString& fileName, uint64_t length);
// A held attachment: its data known, its number 0 until it is published.
InfoAttachment MakeInfoAttachment(const CString& fileName, std::vector<uint8_t> data, uint32_t timeId);
// "name    [n.nnn KB]" of the attachment list.
CString AttachmentRowText(const InfoAttachment& attachment);
// The note a returned item carries as its attachment "资讯退回信息.TXT": it is
// shown, never published again.
bool IsReturnNote(const InfoAttachment& attachment);
// Whether the attachment's data are held (not only its header).
bool HasAttachmentData(const InfoAttachment& attachment);

// The body of 0x0C06: 0, the record, the text length T, five data lengths,
// the text (content, CR LF, one 82-byte name entry per attachment), the
// data one after another, a closing 0. A returned item's note is left out.
std::vector<uint8_t> BuildInfoPublishBody(const InfoTitleRecord& record, const std::string& content,
                                          const std::vector<InfoAttachment>& attachments);
// 264 bytes: the value, the record's index in its list answer, the record
// with the voided bit set.
std::vector<uint8_t> BuildInfoVoidBody(const InfoTitleRecord& record, int32_t index, uint32_t value);
// A 20-byte header (type, length, item count -1) and the data padded to 8
// bytes; empty without data.
std::vector<uint8_t> FrameInfoServicePacket(uint16_t type, const uint8_t* data, size_t length);

// The titles of the profile value, without their quotes, the newest first,
// at most twenty.
std::vector<CString> ParseTitleHistory(const CString& value);
// Puts the title first (once), keeps twenty, and returns the new value.
CString AddTitleToHistory(std::vector<CString>& titles, const CString& title);

// One of the publisher's items on the server, as the item lists list it.
struct ServerItemEntry {
    int32_t serviceNumber = 0;  // the record's byte 199
    InfoTitleRecord record{};
    int32_t index = 0;          // the record's place in the answer it came from
};

// The attachment id an attachment answer (0x0507) names: the answer
// repeats its request, whose item path ends in the id in decimal. 0 when the
// path ends in anything else.
uint32_t AttachmentAnswerId(const uint8_t* packet, int length);

// The publisher's own items of an item-list body (a 16-byte head, then
// 256-byte records): items of the service (kind 127) with content state 0
// or 2 whose user and department are his. None when the length is not
// 16 + 256 x k.
std::vector<ServerItemEntry> ParseServerItemList(const uint8_t* data, uint32_t length, int32_t userId,
                                                 int32_t departmentId);
// The status columns: "已审核"/"未审核", "已退回"/"", "已作废"/"".
CString AuditStateText(int32_t status);
CString ReturnStateText(int32_t status);
CString VoidStateText(int32_t status);
// The text colour of an item's row by its status: not yet looked at, voided,
// audited, returned.
COLORREF ServerItemTextColour(int32_t status);
// The items whose status is exactly "returned" (0x08).
int CountReturnedItems(const std::vector<ServerItemEntry>& items);
// Sorts by the rows' text of the column, ascending or descending; equal
// texts keep their order.
void SortServerItems(std::vector<ServerItemEntry>& items, bool descending,
                     const std::function<CString(const ServerItemEntry&)>& columnText);
// Rewrites section "资讯类别" of the category file: one key per category of
// the map, in its order, with the value "id\id;id\%s".
void WriteServiceTreeFile(const CMapIntToTextItem& categories, const CString& path);
