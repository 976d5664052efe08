#pragma once
// The text of an information item as the server returns it (answer 0x0503):
// the content, the optional signature blocks and the table of attachment
// names at its end; the fields of a title record the information-mine
// browser reads; the title line of a list; the star texts of the rights
// levels; and the folder of a user's per-category files.

#include <cstdint>
#include <map>
#include <vector>

#include "info/InfoRequests.h"
#include "platform/base/CString.h"

// Byte offsets of the title record fields beyond those InfoTitleRecord names.
namespace InfoItem {
inline constexpr int kKind = 0;            // byte; 127 marks an information-service item
inline constexpr int kAuthor = 163;        // 8 characters
inline constexpr int kSource = 171;        // 12 characters
inline constexpr int kServiceNumber = 199; // i32; the read marks' category
inline constexpr int kStatus = 203;        // i32; 0x01 audited, 0x04 voided, 0x08 returned
inline constexpr int kStarLevel = 207;     // i32; one of the rights bits
inline constexpr int kAttachmentIds = 211; // 5 x i32, 0 = none
inline constexpr int kDepartment = 231;    // i32; -1 = every department
inline constexpr int kIndexNumber = 247;   // i32; also the attachment base number
inline constexpr int kContentKind = 255;   // byte; 0 HTML, 2 MHT, else plain text
inline constexpr uint8_t kServiceItem = 127;
inline constexpr int kMaxAttachmentIds = 5;

int32_t Int(const InfoTitleRecord& record, int offset);
void SetInt(InfoTitleRecord& record, int offset, int32_t value);
uint8_t Byte(const InfoTitleRecord& record, int offset);
// A text field of the record (GBK, up to its first NUL), as UTF-8.
CString Text(const InfoTitleRecord& record, int offset, int width);
// An information-service item whose content is HTML or MHT.
bool IsServicePage(const InfoTitleRecord& record);
// For such an item the number of non-zero attachment ids; 0 for any other.
int CountAttachments(const InfoTitleRecord& record);
// The attachment count the item text carries a table for: the int at 211
// when the base number is set, else CountAttachments (never negative).
int AttachmentTableCount(const InfoTitleRecord& record);
}  // namespace InfoItem

// One attachment of a shown item: its header as the item text names it;
// the data come later with the attachment's own answer.
struct InfoAttachment {
    uint32_t length = 0;
    uint32_t timeId = 0;
    uint8_t number = 0;  // 1-based, bit 0x80 while only the header is known
    char name[80] = {};  // GBK, NUL-padded
    std::vector<uint8_t> data;

    CString Name() const;
};

// Splits an item text: without a record the whole data are the text; with
// one, the last 82 bytes per attachment of the record are its name table
// (80-byte name, CR LF) and the text is what precedes it plus CR LF. With
// both blocks, signature blocks at the text's end are taken off it (kind 1
// to blockA, kind 2 to blockB). The text is decoded from GBK. 0 without data.
int SplitInfoItemText(const InfoTitleRecord* record, const uint8_t* data, uint32_t length, CString& text,
                      std::vector<InfoAttachment>* attachments, InfoRequestHeader* blockA, InfoRequestHeader* blockB);

// "YYYY年MM月DD日" (none for date 0), "HH:MM:SS", two blanks, the title.
CString FormatInfoTitleLine(const InfoTitleRecord& record);
// "YYYY年MM月DD日HH:MM:SS" of a list line: each part only when non-zero.
CString FormatInfoDateTime(int32_t date, int32_t time);

// The star texts of the five rights bits, which the information-mine
// browser fills when it starts.
std::map<uint32_t, CString>& RightsLevelTable();
// The text of the highest of the five rights bits set in the word, empty
// when none is; word 0 stands for the user's own rights word.
CString GetRightsLevelText(uint32_t word, const std::map<uint32_t, CString>& table, uint32_t userWord = 0);

// "<program folder>Temp\<user>\<category>\", created; empty for a category
// of 0 or less, an empty user, or a user text that is not a plain name.
CString GetUserTempFolder(const CString& user, int category);
