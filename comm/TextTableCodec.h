#pragma once
// The text-table protocol of the information service inside packets 0x0C0A.
// A table is a list of fields separated by the byte 0x01: column count C,
// row count R, the C column names, then R rows of C values. A query is
// framed with a 19-byte packet head naming the function; an answer comes
// framed with an optional "2003" wrapper, a 16-byte transport head and the
// same packet head. Text on the wire is GBK; the decoded map holds UTF-8.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/DataBuffer.h"
#include "platform/base/Array.h"
#include "platform/base/CString.h"
#include "platform/base/Map.h"

#pragma pack(push, 1)
struct TextTablePacketHead {
    uint8_t m_byOne;          // 1
    uint8_t m_byZero;         // direction: 0 in requests, 1 in answers
    uint16_t m_wOne;          // 1
    int16_t m_nFunction;      // service function; -30000: answer with a verification block
    uint8_t m_byEights[4];    // 0x08 each
    uint8_t m_byZero2;
    uint32_t m_dwBodyLength;  // length of the text that follows
    uint32_t m_dwStatus;      // answers: 0 = success
};
#pragma pack(pop)
static_assert(sizeof(TextTablePacketHead) == 19);

constexpr int TEXT_TABLE_ENVELOPE_SIZE = 24;
constexpr int TEXT_TABLE_TRANSPORT_HEAD = 16;
constexpr int16_t TEXT_TABLE_VERIFY_FUNCTION = -30000;
constexpr int TEXT_TABLE_VERIFY_BLOCK = 528;
// Rotations of the transport head's check value: the second word (the
// length) by 19, the third (the sender's serial) by 25, as the service
// frames its answers.
constexpr int TEXT_TABLE_ROTATE_SECOND = 19;
constexpr int TEXT_TABLE_ROTATE_THIRD = 25;

// Sizes the block to 19 + the text's GBK length and writes the packet head
// and the text (no terminator); returns the frame length, 0 on failure.
int BuildTextTableRequest(int function, const char* query, DataBlock* out);
// The 0x0C0A request packet around a frame: 24-byte envelope (owner key,
// total length, frame length), then the frame. Non-zero on success.
int WrapTextTableRequest(const DataBlock* frame, DataBlock* out, uint32_t owner);
// Formats the query from the template (see the implementation), frames and
// wraps it; returns the request packet's length, 0 on failure.
int FormatTextTableQuery(const CStringArray* arguments, const char* pattern, DataBlock* out, uint32_t owner,
                         int function);
// The query text of a template before framing (commas become 0x01, line
// breaks go); false when the arguments do not fit the template.
bool FormatTextTableText(const CStringArray* arguments, const char* pattern, std::string& out);

// Decodes an answer frame into a map from column name to a new CStringArray
// of the column's values (FreeTextTableMap releases them). Returns 0, the
// status of the packet head, or a negative error code with its text.
int ParseTextTableReply(CMapStringToPtr& out, const uint8_t* frame, int length, CString& error);
int SplitTextTableReply(CMapStringToPtr& out, const TextTablePacketHead& head, const uint8_t* payload, int length,
                        CString& error);
// The fields of a table text: every piece before a separator, empty ones
// included, and a non-empty remainder after the last one (so a text whose
// fields each end in a separator gives no empty field at its end). 0 and
// the array untouched for an empty text or separator.
int SplitTextToArray(const CString& text, CStringArray& out, const CString& separator);
// Head and tail around the first separator (the whole text and an empty
// tail without one); 0 for an empty text or separator.
int SplitAtSeparator(const CString& text, CString& head, CString& tail, const CString& separator);

// Deletes the arrays of a decoded map and empties it.
void FreeTextTableMap(CMapStringToPtr& map);

// The check value of a transport head from its second and third words.
uint32_t TextTableCheckValue(uint32_t second, uint32_t third);
// A complete answer frame (no wrapper) as a server sends it: transport head,
// packet head with the function and status, and the table text in GBK.
std::string BuildTextTableAnswerFrame(int function, uint32_t status, std::string_view tableText,
                                      bool withWrapper = false);
