/*
 * Packs the web dialog's requests into fixed-layout byte buffers and unpacks the file packets that
 * come back. A caller takes a number from NextHtmlDlgSerial and hands it to a Build function,
 * which starts from a zero-filled vector and writes fields at fixed offsets, so whatever it does
 * not write is sent as zero. In the other direction StoreServerFilesOf checks the event record,
 * and StoreServerFiles then walks the packet and writes its items to disk. The serial counter is
 * the state shared between calls.
 */
#include "web/HtmlDlgRequests.h"

#include <cstdlib>
#include <cstring>

#include "core/FileReplace.h"
#include "outside/download/DownloadAbi.h"
#include "outside/relaywire/CommEvent.h"
#include "core/SplitString.h"
#include "platform/base/File.h"
#include "platform/base/FileSystem.h"
#include "platform/base/TextEncoding.h"

namespace {

// Width of the page field in the download-index request: 16 bytes in front of it plus 260 give the
// 276 of kDownIndexRequestSize.
constexpr size_t kNameBytes = 260;

uint8_t& Serial()
{
    // One counter for the whole process. As a uint8_t it goes from 255 back to 0, so 0 is a
    // possible serial.
    static uint8_t serial = 0;
    return serial;
}

// Low byte first whatever the machine's order: 0x0B30 is stored as 30 0B. The caller must have
// sized the vector, since nothing here checks the offset.
void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v)
{
    b[at] = static_cast<uint8_t>(v & 0xFF);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Text into a field as the server reads it (GBK), filling it without a
// terminator when it is that long.
void PutText(std::vector<uint8_t>& b, size_t at, size_t width, const CString& utf8)
{
    const std::string gbk = Utf8ToGbk(utf8.GetString());
    // The width counts GBK bytes, not characters, so 16 bytes hold eight Chinese characters.
    // Longer text is cut there; after shorter text the buffer's zeros remain.
    std::memcpy(b.data() + at, gbk.data(), std::min(width, gbk.size()));
}

// Two letters a byte: 'A' plus the low nibble, then 'A' plus the high one.
std::string DecodeLetterPairs(const CString& text)
{
    const std::string letters = text.GetString();
    std::string bytes;
    // "BE" gives 1 for the low nibble and 4 for the high one, so 0x41. A last letter without a
    // partner is dropped. Letters are masked rather than checked, and lower case decodes like
    // upper case because the two lie 32 apart.
    for (size_t i = 0; i + 1 < letters.size(); i += 2)
        bytes += static_cast<char>(((letters[i] - 'A') & 0xF) | (((letters[i + 1] - 'A') & 0xF) << 4));
    return bytes;
}

// Tells three cases apart: key absent, key without "=", and key with "=". For a number field
// "limit" takes the default 1, while "limit=" counts as valued, and its empty text reads as 0.
struct FormKey {
    bool present = false;
    bool valued = false;
    CString value;
};

// Names match without regard to case or surrounding blanks, and the first match wins, so a
// repeated key is ignored. The split is at the first "=", which lets a value contain further ones.
FormKey FindKey(const CStringArray& pairs, const char* name)
{
    FormKey key;
    for (INT_PTR i = 0; i < pairs.GetSize(); ++i) {
        const CString& pair = pairs[i];
        const int eq = pair.Find('=');
        CString left = eq < 0 ? pair : pair.Left(eq);
        left.Trim();
        if (left.CompareNoCase(name) != 0)
            continue;
        key.present = true;
        key.valued = eq >= 0;
        if (key.valued) {
            key.value = pair.Mid(eq + 1);
            key.value.Trim();
        }
        return key;
    }
    return key;
}

// A name from the server that stays a plain file name in the folder.
CString SafeFileName(const std::string& raw)
{
    // The check runs on the converted name because the second byte of a GBK character can equal a
    // backslash; in UTF-8 an ASCII byte is that character and nothing else. A refused name is
    // replaced, not skipped, so the item's data is still stored.
    const CString name = GbkToUtf8(raw).c_str();
    if (name.IsEmpty() || name == "." || name == ".." || name.FindOneOf("\\/:*\"<>|") >= 0)
        return "临时.tmp";
    for (const unsigned char c : raw)
        if (c < 0x20)
            return "临时.tmp";
    return name;
}

// If "a.htm" is taken the next tries are "a1.htm", "a2.htm" and so on, up to 9999. The folder is
// joined as it stands and must already end in a separator. A dot in first place does not start an
// extension: ".htm" is followed by ".htm1".
CString UniquePath(const CString& folder, const CString& name)
{
    CString path = folder + name;
    const int dot = name.ReverseFind('.');
    const CString stem = dot > 0 ? name.Left(dot) : name;
    const CString ext = dot > 0 ? name.Mid(dot) : CString();
    for (int n = 1; ::GetFileAttributesA(path.GetString()) != INVALID_FILE_ATTRIBUTES && n < 10000; ++n) {
        CString numbered;
        numbered.Format("%s%d%s", stem.GetString(), n, ext.GetString());
        path = folder + numbered;
    }
    return path;
}

}  // namespace

uint8_t NextHtmlDlgSerial() { return ++Serial(); }

// The fields lie at fixed places: numbers at 18, 56 and 57, user at 23, password at 39, comment at
// 62. The comment's 128 bytes end exactly at 190, the size of the request, so a wider field needs
// a larger kAddUserRequestSize.
std::vector<uint8_t> BuildAddUserRequest(const CString& keys, uint8_t serial, CString* error)
{
    CStringArray pairs;
    SplitString(keys, "&", pairs);
    std::vector<uint8_t> b(kAddUserRequestSize, 0);
    Put16(b, 0, kAddUserRequestType);
    b[2] = serial;
    Put16(b, 16, 1);

    // A number for a byte field: its default without a value, refused
    // outside 0..255 rather than cut to its low byte.
    bool fits = true;
    const auto number = [&](const char* name, size_t at, uint8_t byDefault, const char* label) {
        const FormKey key = FindKey(pairs, name);
        if (!key.present)
            return;
        if (!key.valued) {
            b[at] = byDefault;
            return;
        }
        // Text that is not a number reads as 0 and passes the range check.
        const long value = std::atol(key.value.GetString());
        if (value < 0 || value > 255) {
            fits = false;
            if (error)
                error->Format("\"%s\"超出范围(0-255)！", label);
            return;
        }
        b[at] = static_cast<uint8_t>(value);
    };
    number("PymAddUsrCommand", 18, 0xFF, "部门");
    number("limit", 56, 1, "同时最大登录数");
    number("overtime", 57, 5, "最大超时（分）");
    // The check waits until the three numbers are read, so with several out of range the error
    // names the last of them. The empty vector is what tells the caller of the refusal.
    if (!fits)
        return {};
    const auto text = [&](const char* name, size_t at, size_t width) {
        const FormKey key = FindKey(pairs, name);
        if (key.present)
            PutText(b, at, width, key.value);
    };
    text("user", 23, 16);
    text("password", 39, 16);
    text("comment", 62, 128);
    return b;
}

std::vector<uint8_t> BuildExpressRequest(const CString& text, uint8_t serial)
{
    CStringArray pieces;
    SplitString(text, "&", pieces);
    const size_t n = static_cast<size_t>(pieces.GetSize());
    // One slot more than there are pieces, left zero at the end: two pieces make 20 + 260 * 3 =
    // 800 bytes.
    std::vector<uint8_t> b(20 + kExpressSlotSize * (n + 1), 0);
    Put16(b, 0, 9);
    b[2] = serial;
    Put32(b, 16, static_cast<uint32_t>(n));
    size_t slot = 0;
    for (INT_PTR i = 0; i < pieces.GetSize(); ++i) {
        CString piece = pieces[i];
        // The command word may stand in front of a piece. It has to go before decoding, or its 17
        // letters would be read as letter pairs.
        if (piece.Left(17).CompareNoCase("PymExpressCommand") == 0)
            piece = piece.Mid(17);
        const std::string decoded = DecodeLetterPairs(piece);
        // Decoded text ends at its first zero byte; what follows that byte is not sent.
        const size_t used = decoded.find('\0') == std::string::npos ? decoded.size() : decoded.find('\0');
        if (used == 0)
            continue;  // an empty piece keeps its count but takes no slot
        // At most 259 bytes are copied, so the slot's last byte stays zero and ends the text.
        // Slots fill without gaps because the slot index moves on only after a copy.
        std::memcpy(b.data() + 20 + kExpressSlotSize * slot, decoded.data(), std::min(used, kExpressSlotSize - 1));
        ++slot;
    }
    return b;
}

std::vector<uint8_t> BuildDownIndexRequest(const CString& page, uint8_t serial)
{
    std::vector<uint8_t> b(kDownIndexRequestSize, 0);
    Put16(b, 0, 8);
    b[2] = serial;
    // One byte less than the field, so the page name keeps a terminating zero even when it is cut.
    PutText(b, 16, kNameBytes - 1, page);
    return b;
}

std::vector<CString> StoreServerFiles(const uint8_t* packet, size_t length, const CString& folder)
{
    std::vector<CString> stored;
    if (!packet || length < sizeof(ServerFilesHeader))
        return stored;
    ServerFilesHeader header;
    // Copied out because the packet pointer need not be aligned for the structure.
    std::memcpy(&header, packet, sizeof header);
    const unsigned type = header.type & 0xF;
    if (type != 8 && type != 9)
        return stored;
    ::CreateDirectoryA(folder.GetString(), nullptr);
    size_t at = sizeof header;
    // The count comes from the packet and is only an upper limit: the size checks below end the
    // walk early, and a negative count gives no items.
    for (int32_t i = 0; i < header.count; ++i) {
        ServerFileItemHead item;
        // The offset never passes the length, here or after an item, so this unsigned subtraction
        // cannot wrap.
        if (length - at < sizeof item)
            break;
        std::memcpy(&item, packet + at, sizeof item);
        // Compared by subtraction, so a huge length cannot overflow a sum. With 100 bytes left
        // behind the item head, a length of 101 ends the walk and 100 is accepted.
        if (item.length < 0 || static_cast<size_t>(item.length) > length - at - sizeof item)
            break;  // the item runs past the packet
        // A name that fills its whole field has no terminator, hence the bounded length.
        const CString path = UniquePath(folder, SafeFileName(std::string(item.name, strnlen(item.name, sizeof item.name))));
        // A failed write leaves the path out of the result, but the walk goes on with the next
        // item.
        if (ReplaceFileContent(path.GetString(), packet + at + sizeof item, static_cast<size_t>(item.length)))
            stored.push_back(path);
        at += sizeof item + static_cast<size_t>(item.length);
    }
    return stored;
}

std::vector<CString> StoreServerFilesOf(const CommEvent* event, const CString& folder, unsigned* type)
{
    // Only a whole record of this build and the event that carries a packet.
    if (!event || event->m_nSize != static_cast<int32_t>(sizeof(CommEvent)) ||
        event->m_nEvent != DOWNLOAD_EVENT_SERVER_FILES || !event->m_pData || event->m_nTotal <= 0)
        return {};
    const auto length = static_cast<size_t>(event->m_nTotal);
    // Set before the packet's items are looked at, so the caller learns the type even if nothing
    // gets stored. For a rejected record it keeps the caller's value.
    if (type && length >= sizeof(ServerFilesHeader))
        *type = (event->m_pData[0] | (event->m_pData[1] << 8)) & 0xF;
    return StoreServerFiles(event->m_pData, length, folder);
}
