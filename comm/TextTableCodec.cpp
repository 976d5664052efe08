/*
 * Turns query templates into GBK request packets and answer frames back into a map of columns. On
 * the way out the text is formatted, framed behind a packet head and wrapped in an envelope, and a
 * stage that fails ends the chain with 0. On the way in the wrapper, the transport head and the
 * packet head are checked in that order before the text is split, and the map is not touched until
 * the counts agree with the fields. The columns are heap arrays that the caller must release with
 * FreeTextTableMap. No state is kept between calls.
 */
#include "comm/TextTableCodec.h"

#include <arpa/inet.h>

#include <bit>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "comm/PacketTypes.h"
#include "platform/base/TextEncoding.h"

namespace {

// Copies through memcpy because the words may lie unaligned in the buffer, and keeps host byte
// order. It checks no length; callers must know that four bytes are there.
uint32_t ReadU32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

// Each field ends in a separator; a remainder after the last one is a
// field only when it is not empty.
std::vector<std::string_view> SplitFields(std::string_view text, std::string_view separator = "\x01")
{
    // The fields are views into the given text, so its buffer must outlive them. With | as
    // separator, "a||b" gives "a", "" and "b", while "a|" gives just "a".
    std::vector<std::string_view> fields;
    if (text.empty() || separator.empty())
        return fields;
    size_t start = 0;
    for (;;) {
        size_t at = text.find(separator, start);
        if (at == std::string_view::npos) {
            if (start < text.size())
                fields.push_back(text.substr(start));
            return fields;
        }
        fields.push_back(text.substr(start, at - start));
        start = at + separator.size();
    }
}

CString FieldText(std::string_view field) { return CString(GbkToUtf8(field)); }

// Decimal text as a number; anything past the digits is ignored.
long long FieldNumber(std::string_view field)
{
    // The copy supplies the terminating zero that strtoll needs and a view lacks. A field that
    // holds no number yields 0, which is refused later as a column count.
    std::string text(field);
    return std::strtoll(text.c_str(), nullptr, 10);
}

} // namespace

// Works on the words as stored in the frame, the length still in network order, so neither side
// may convert them first. Words 1 and 1 rotate to 0x00080000 and 0x02000000, which gives
// 0x02080000.
uint32_t TextTableCheckValue(uint32_t second, uint32_t third)
{
    return std::rotl(second, TEXT_TABLE_ROTATE_SECOND) ^ std::rotl(third, TEXT_TABLE_ROTATE_THIRD);
}

int SplitTextToArray(const CString& text, CStringArray& out, const CString& separator)
{
    if (text.IsEmpty() || separator.IsEmpty())
        return 0;
    out.RemoveAll();
    for (std::string_view field : SplitFields(text.str(), separator.str()))
        out.Add(CString(std::string(field)));
    return out.GetSize();
}

int SplitAtSeparator(const CString& text, CString& head, CString& tail, const CString& separator)
{
    if (text.IsEmpty() || separator.IsEmpty())
        return 0;
    // A copy, so the caller may pass text itself as head or tail. "a=b=c" split at "=" gives "a"
    // and "b=c"; "a=" and "a" give the same result.
    const std::string whole = text.str();
    const size_t at = whole.find(separator.str());
    if (at == std::string::npos) {
        head = text;
        tail.Empty();
        return 1;
    }
    head = CString(whole.substr(0, at));
    tail = CString(whole.substr(at + separator.str().size()));
    return 1;
}

int BuildTextTableRequest(int function, const char* query, DataBlock* out)
{
    if (!out)
        return 0;
    // Converted first because the head carries the GBK byte count, not that of the UTF-8 input. A
    // null query counts as empty text and gives a frame of 19 bytes.
    std::string body = Utf8ToGbk(query ? query : "");
    int length = static_cast<int>(sizeof(TextTablePacketHead) + body.size());
    out->Free();
    if (!out->Alloc(length))
        return 0;
    TextTablePacketHead head{1, 0, 1, static_cast<int16_t>(function), {8, 8, 8, 8}, 0,
                             static_cast<uint32_t>(body.size()), 0};
    std::memcpy(out->data, &head, sizeof(head));
    std::memcpy(out->data + sizeof(head), body.data(), body.size());
    return length;
}

int WrapTextTableRequest(const DataBlock* frame, DataBlock* out, uint32_t owner)
{
    if (!frame || !frame->data || frame->size <= 0 || !out)
        return 0;
    // The 16-bit limit includes the envelope, so a frame may have at most 65511 bytes. A query of
    // 5 bytes makes a frame of 24 and a packet of 48.
    int total = TEXT_TABLE_ENVELOPE_SIZE + frame->size;
    if (total > 0xFFFF)
        return 0;  // the envelope's length field is 16 bits
    // frame and out must be different blocks: out is released here while frame is still to be
    // copied.
    out->Free();
    if (!out->Alloc(total))
        return 0;
    // Clears the envelope bytes that no field below sets: 2, 3, 8 to 15, 18 and 19.
    std::memset(out->data, 0, TEXT_TABLE_ENVELOPE_SIZE);
    uint16_t type = PKT_TEXT_TABLE;
    uint16_t total16 = static_cast<uint16_t>(total);
    uint32_t frameLength = static_cast<uint32_t>(frame->size);
    std::memcpy(out->data, &type, 2);
    std::memcpy(out->data + 4, &owner, 4);
    std::memcpy(out->data + 16, &total16, 2);
    std::memcpy(out->data + 20, &frameLength, 4);
    std::memcpy(out->data + TEXT_TABLE_ENVELOPE_SIZE, frame->data, static_cast<size_t>(frame->size));
    return total;
}

// The n-th '%' takes the n-th argument, and the letter after it, in either case, picks the
// conversion: D a number, S the text, C the first byte. "%d,%s" with "007" and "600000" gives "7",
// a 0x01 byte and "600000". On failure out is left empty.
bool FormatTextTableText(const CStringArray* arguments, const char* pattern, std::string& out)
{
    out.clear();
    if (!arguments || !pattern)
        return false;
    std::vector<std::string> pieces;
    std::string_view rest(pattern);
    for (;;) {
        size_t at = rest.find('%');
        pieces.emplace_back(rest.substr(0, at));
        if (at == std::string_view::npos)
            break;
        rest.remove_prefix(at + 1);
    }
    const int count = arguments->GetSize();
    // pieces has one entry more than there are '%' signs, so this asks for at least one argument
    // and at most one per sign. With fewer arguments than signs the text ends before the first
    // unmatched '%'.
    if (count < 1 || count >= static_cast<int>(pieces.size()))
        return false;

    // The arguments are appended as text, never used as a format, so a '%'
    // in them stays plain text.
    std::string text = pieces[0];
    for (int i = 0; i < count; ++i) {
        const std::string& piece = pieces[static_cast<size_t>(i) + 1];
        const std::string argument = (*arguments)[i].str();
        char letter = piece.empty() ? 0 : static_cast<char>(std::toupper(static_cast<unsigned char>(piece[0])));
        std::string tail = piece.empty() ? std::string() : piece.substr(1);
        switch (letter) {
        case 'D':
            // strtol normalises the number: "12ab" becomes 12 and an empty argument 0. Leading
            // zeros are lost here but kept by S.
            text += std::to_string(std::strtol(argument.empty() ? "0" : argument.c_str(), nullptr, 10));
            text += tail;
            break;
        case 'S':
            text += argument;
            text += tail;
            break;
        case 'C':
            text += argument.empty() ? '0' : argument[0];
            text += tail;
            break;
        // The argument paired with this '%' is used up without appearing in the text.
        default:
            text += '%';  // not a conversion: kept as written
            text += piece;
            break;
        }
    }
    // Searching from the start each time also catches a pair that an erasure brings together. A
    // lone carriage return or line feed stays.
    for (size_t at; (at = text.find("\r\n")) != std::string::npos;)
        text.erase(at, 2);
    // Runs after the arguments are in place, so a comma inside an argument becomes a separator
    // too.
    for (char& c : text) {
        if (c == ',')
            c = '\x01';
    }
    out = std::move(text);
    return true;
}

int FormatTextTableQuery(const CStringArray* arguments, const char* pattern, DataBlock* out, uint32_t owner,
                         int function)
{
    std::string text;
    if (!FormatTextTableText(arguments, pattern, text))
        return 0;
    DataBlock frame;
    if (!BuildTextTableRequest(function, text.c_str(), &frame))
        return 0;
    // out is not touched before this call, so arguments that do not fit leave its old content. The
    // local frame is released whether or not wrapping succeeded.
    int length = WrapTextTableRequest(&frame, out, owner);
    frame.Free();
    return length;
}

int ParseTextTableReply(CMapStringToPtr& out, const uint8_t* frame, int length, CString& error)
{
    error.Empty();
    // A null frame or a negative length is treated as an empty answer and ends in the -3 case.
    if (!frame || length < 0)
        length = 0;
    if (length >= 4 && std::memcmp(frame, "2003", 4) == 0) {
        if (length < 8)
            return -1;
        // The wrapper's length counts what follows its own 8 bytes: an answer of 53 bytes must say
        // 45.
        if (ReadU32(frame + 4) != static_cast<uint32_t>(length - 8)) {
            error = "Worning!!!!";
            return -2;
        }
        frame += 8;
        length -= 8;
    }
    if (length < TEXT_TABLE_TRANSPORT_HEAD) {
        error = "数据Tcp头长度错误";
        return -3;
    }
    const uint32_t second = ReadU32(frame + 4);
    const uint32_t third = ReadU32(frame + 8);
    if (ReadU32(frame + 12) != TextTableCheckValue(second, third)) {
        error = "数据头校验错误";
        return -4;
    }
    const int headAt = TEXT_TABLE_TRANSPORT_HEAD;
    const int payloadAt = headAt + static_cast<int>(sizeof(TextTablePacketHead));
    // The packet head must be there too, whatever the transport head says.
    if (ntohl(second) < sizeof(TextTablePacketHead) || length < payloadAt) {
        error = "数据包Packet数据长度错误";
        return -5;
    }
    TextTablePacketHead head;
    std::memcpy(&head, frame + headAt, sizeof(head));
    if (head.m_nFunction == TEXT_TABLE_VERIFY_FUNCTION) {
        // In this form the text is whatever follows the block up to the end of the frame; the
        // head's body length is not consulted. At least one byte must follow.
        const int verifyEnd = payloadAt + TEXT_TABLE_VERIFY_BLOCK;  // 563
        if (length <= verifyEnd) {
            error = "验证(-30000)长度错误";
            return -10;
        }
        return SplitTextTableReply(out, head, frame + verifyEnd, length - verifyEnd, error);
    }
    // A body that claims more than arrived is refused, while bytes after the stated body are
    // ignored.
    if (head.m_dwBodyLength > static_cast<uint32_t>(length - payloadAt)) {
        error = "数据包Packet数据长度错误";
        return -5;
    }
    return SplitTextTableReply(out, head, frame + payloadAt, static_cast<int>(head.m_dwBodyLength), error);
}

int SplitTextTableReply(CMapStringToPtr& out, const TextTablePacketHead& head, const uint8_t* payload, int length,
                        CString& error)
{
    std::string_view text(reinterpret_cast<const char*>(payload), payload && length > 0 ? length : 0);
    std::vector<std::string_view> fields = SplitFields(text);
    // A text too short for both counts is taken as a message, and its single field becomes the
    // error text.
    if (fields.size() < 2) {
        error = fields.empty() ? CString() : FieldText(fields[0]);
        return -99;
    }
    // The counts come from the wire and must match the fields present before they size or index
    // anything. Two columns and two rows take 2 + 2 + 4 = 8 fields: (8 - 2) / 2 - 1 = 2. The
    // division lets up to C - 1 surplus fields pass.
    const long long columns = FieldNumber(fields[0]);
    const long long rows = FieldNumber(fields[1]);
    if (columns <= 0) {
        error = "行列返回错误！";
        return -1;
    }
    // Compared as rows + 1 = fields / C without forming rows + 1, which a
    // row count near the top of the range would overflow.
    if (rows < 0 || static_cast<long long>(fields.size() - 2) / columns - 1 != rows) {
        error = "行列返回错误！";
        return -99;
    }
    std::vector<CStringArray*> arrays(static_cast<size_t>(columns));
    for (long long c = 0; c < columns; ++c) {
        CString name = FieldText(fields[static_cast<size_t>(2 + c)]);
        // The map may hold columns from before the call; one of the same name is deleted and
        // replaced, others stay.
        void* old = nullptr;
        if (out.Lookup(name, old))
            delete static_cast<CStringArray*>(old);  // a repeated name: the fresh array takes both columns
        auto fresh = std::make_unique<CStringArray>();
        arrays[static_cast<size_t>(c)] = fresh.get();
        out.SetAt(name, fresh.release());  // owned by the map until FreeTextTableMap
    }
    // Arrays of a name that repeats are the one the map now holds.
    for (long long c = 0; c < columns; ++c) {
        // Without this second lookup an earlier slot of a repeated name would still point at the
        // array deleted above.
        void* current = nullptr;
        out.Lookup(FieldText(fields[static_cast<size_t>(2 + c)]), current);
        arrays[static_cast<size_t>(c)] = static_cast<CStringArray*>(current);
    }
    // Row 0 of the grid is the names, so values start at row 1. With two columns, column 1 of row
    // 2 is field 2 + 4 + 1 = 7, the last of eight.
    for (long long row = 1; row <= rows; ++row) {
        for (long long c = 0; c < columns; ++c)
            arrays[static_cast<size_t>(c)]->Add(FieldText(fields[static_cast<size_t>(2 + row * columns + c)]));
    }
    // The columns are filled for a failing status too, so the map needs releasing then as well.
    if (head.m_dwStatus != 0) {
        void* info = nullptr;
        if (out.Lookup("error_info", info) && static_cast<CStringArray*>(info)->GetSize() > 0)
            error = (*static_cast<CStringArray*>(info))[0];
        return static_cast<int>(head.m_dwStatus);
    }
    return 0;
}

void FreeTextTableMap(CMapStringToPtr& map)
{
    // Each value must be a CStringArray made with new. The pointers dangle until RemoveAll, so the
    // map must not be read in between.
    POSITION pos = map.GetStartPosition();
    while (pos) {
        CString key;
        void* value = nullptr;
        map.GetNextAssoc(pos, key, value);
        delete static_cast<CStringArray*>(value);
    }
    map.RemoveAll();
}

std::string BuildTextTableAnswerFrame(int function, uint32_t status, std::string_view tableText, bool withWrapper)
{
    std::string body = Utf8ToGbk(tableText);
    // The body length leaves out the verification block, whereas the transport head's length below
    // counts it.
    TextTablePacketHead head{1, 1, 1, static_cast<int16_t>(function), {8, 8, 8, 8}, 0,
                             static_cast<uint32_t>(body.size()), status};
    std::string packet(reinterpret_cast<const char*>(&head), sizeof(head));
    if (function == TEXT_TABLE_VERIFY_FUNCTION)
        packet.append(TEXT_TABLE_VERIFY_BLOCK, '\0');
    packet += body;
    // The length goes into network order before the check value is taken, as the parser checks the
    // raw words. Ten bytes of text make a packet of 29 and a frame of 45.
    uint32_t words[4] = {0, htonl(static_cast<uint32_t>(packet.size())), 0x5A5A1234u, 0};
    words[3] = TextTableCheckValue(words[1], words[2]);
    std::string frame(reinterpret_cast<const char*>(words), sizeof(words));
    frame += packet;
    if (!withWrapper)
        return frame;
    uint32_t rest = static_cast<uint32_t>(frame.size());
    return std::string("2003") + std::string(reinterpret_cast<const char*>(&rest), 4) + frame;
}
