/*
 * Answers request packets from local data and hands the answers to the owner window in the form of
 * connection events. AnswerPacket splits a batch into its members, and AnswerRequest checks each
 * request's size and picks the builder by packet type. PostAnswer and SendAnswer deliver an answer
 * by SendMessage, so the window has handled it when they return. Once m_bClosed is set nothing
 * more is sent. PacketBuffer is the owned byte storage with range-checked writes.
 */
#include "comm/local/QKDisk.h"

#include <cstring>
#include <new>

#include "comm/Packet.h"
#include "comm/local/LocalDataRoots.h"
#include "comm/local/LocalServerLinks.h"
#include "core/DataBuffer.h"
#include "platform/window/WinUser.h"

// --- PacketBuffer ----------------------------------------------------------

uint8_t* PacketBuffer::Alloc(int size)
{
    // Zero-filled, so bytes that are never written go out as 0. AllocToWrite leaves them undefined
    // and suits callers that fill the whole buffer.
    uint8_t* data = AllocToWrite(size);
    if (data)
        std::memset(data, 0, static_cast<size_t>(size));
    return data;
}

uint8_t* PacketBuffer::AllocToWrite(int size)
{
    // The old block goes first: earlier pointers into the buffer become invalid, and after a
    // failure the buffer is empty with size 0.
    Free();
    if (size <= 0)
        return nullptr;
    m_pData.reset(new (std::nothrow) uint8_t[static_cast<size_t>(size)]);
    if (!m_pData)
        return nullptr;
    m_nSize = size;
    return m_pData.get();
}

void PacketBuffer::Free()
{
    m_pData.reset();
    m_nSize = 0;
}

void PacketBuffer::PutBytes(int offset, const void* bytes, int count)
{
    // Comparing with m_nSize - count avoids an overflow in offset + count. With size 16 and count
    // 8, offsets 0 to 8 are accepted; a write that does not fit is dropped as a whole, without
    // notice.
    if (!m_pData || !bytes || offset < 0 || count <= 0 || offset > m_nSize - count)
        return;
    std::memcpy(m_pData.get() + offset, bytes, static_cast<size_t>(count));
}

// --- CQKDisk ---------------------------------------------------------------

CQKDisk::CQKDisk() = default;

CQKDisk::CQKDisk(HWND owner, UINT message) : m_hOwner(owner), m_nMessage(message) { InitLocalDataRoots(); }

CQKDisk::~CQKDisk()
{
    // Abort closes the file without throwing, which a destructor must not do.
    if (m_pFile)
        m_pFile->Abort();
}

// Carries over the type, serial, owner and stock, by which an answer can be matched to its
// request; the other header fields keep their defaults. The request must have 16 readable bytes
// and the answer room for a whole header.
void CQKDisk::CopyAnswerHeader(uint8_t* answer, const uint8_t* request)
{
    if (!answer || !request)
        return;
    AnswerHeader header{};
    std::memcpy(&header.m_wType, request, 2);
    header.m_bySerial = request[2];
    std::memcpy(&header.m_dwOwner, request + 4, 4);
    std::memcpy(&header.m_stock, request + 8, 8);
    std::memcpy(answer, &header, sizeof(header));
}

bool CQKDisk::IsValidRequest(const uint8_t* request, int minimum, int type)
{
    if (!request)
        return false;
    uint16_t actual = 0;
    std::memcpy(&actual, request, 2);
    if (type != 0 && actual != static_cast<uint16_t>(type))
        return false;
    int16_t count = 0;
    // The count at offset 16 has two meanings: 3 stands for three 8-byte items, 24 bytes, and -20
    // for a body of 20 bytes. Zero passes whatever the minimum. The packet's real length is not
    // known here, so 18 bytes must be readable.
    std::memcpy(&count, request + 16, 2);
    if (count > 0)
        return count * 8 >= minimum;
    if (count < 0)
        return -static_cast<int>(count) >= minimum;
    return true;
}

LRESULT CQKDisk::SendToOwner(WPARAM wParam, void* event)
{
    if (m_bClosed || !m_hOwner || !IsWindow(m_hOwner))
        return 0;
    // SendMessage returns only after the handler has run, which is why the event may live on the
    // sender's stack.
    return SendMessage(m_hOwner, m_nMessage, wParam, reinterpret_cast<LPARAM>(event));
}

// Sends at once, despite its name. The window gets a writable copy, so the caller's bytes stay
// unchanged; the copy is freed right afterwards, and a handler must not keep the pointer.
void CQKDisk::PostAnswer(const uint8_t* answer, int length)
{
    if (!answer || length < 1 || m_bClosed)
        return;
    DataBlock copy;
    if (!copy.Alloc(length))
        return;
    std::memcpy(copy.data, answer, static_cast<size_t>(length));
    SendAnswer(copy.data, length);
    copy.Free();
}

// Delivers one answer as two events, partial with 0 bytes received and then complete with all of
// them. Both point to the same finished data.
void CQKDisk::SendAnswer(uint8_t* answer, int length)
{
    if (!answer || length < 1 || m_bClosed)
        return;
    CommEvent event{};
    event.m_hConnection = m_dwHandle;
    event.m_nEvent = COMM_EVENT_DATA;
    event.m_nState = COMM_DATA_PARTIAL;
    event.m_nTotal = length;
    event.m_nReceived = 0;
    event.m_pData = answer;
    if (m_hOwner && IsWindow(m_hOwner))
        SendToOwner(0, &event);
    event.m_nState = COMM_DATA_COMPLETE;
    event.m_nReceived = length;
    // The handler of the first send may have destroyed the window.
    if (m_hOwner && IsWindow(m_hOwner))
        SendToOwner(0, &event);
}

// A batch holds its header, n 16-bit sizes and then the members in the same order; sizes 24 and 40
// need BATCH_HEADER_SIZE + 4 + 64 bytes. All sizes are checked before the first member is
// answered, so a malformed batch gives 0 and no partial answers. Otherwise the result is 1, even
// if AnswerRequest refused a request.
int CQKDisk::AnswerPacket(const uint8_t* packet, int length, int mode)
{
    if (!packet || length < 2)
        return 1;
    uint16_t type = 0;
    std::memcpy(&type, packet, 2);
    if (type != PKT_BATCH) {
        AnswerRequest(packet, length, mode);
        return 1;
    }
    if (length < BATCH_HEADER_SIZE)
        return 0;
    int16_t n = 0;
    std::memcpy(&n, packet + 16, 2);
    if (n <= 0)
        return 1;
    int64_t header = BATCH_HEADER_SIZE + 2LL * n;
    if (header > length)
        return 0;
    int64_t total = header;
    std::vector<int16_t> sizes(static_cast<size_t>(n));
    std::memcpy(sizes.data(), packet + BATCH_HEADER_SIZE, sizes.size() * 2);
    for (int16_t size : sizes) {
        // A negative size cannot be walked past; refuse the batch as a whole.
        if (size < 0)
            return 0;
        total += size;
    }
    if (total > length)
        return 0;
    const uint8_t* member = packet + header;
    for (int16_t size : sizes) {
        // An entry of size 0 has no bytes and is passed over.
        if (size > 0)
            AnswerRequest(member, size, mode);
        member += size;
    }
    return 1;
}

// Gives -2 for a request that is too short, 0 for one not served and 1 once a builder was called,
// whatever the builder then did.
int CQKDisk::AnswerRequest(const uint8_t* request, int length, int mode)
{
    if (!request || length < REQUEST_HEADER_SIZE)
        return -2;
    uint16_t type = 0;
    std::memcpy(&type, request, 2);
    // In mode 0 only the 0x0500 family and PKT_0A08 are answered. The mask drops the low byte and
    // the top three bits, leaving the family.
    if (mode == 0 && (type & 0x1F00) != 0x0500 && type != PKT_0A08)
        return 0;
    int16_t count = 0;
    std::memcpy(&count, request + 16, 2);
    // A positive count fixes the length needed, so 3 items take 24 bytes beyond the request
    // header. For a negative count only the general minimum is tested here.
    int minimum = count < 0 ? MIN_BODY_REQUEST_SIZE : count * 8 + REQUEST_HEADER_SIZE;
    if (length < minimum)
        return -2;

    // The size rule of each family: a positive count of at least so many
    // items, a negative one of at least so many body bytes; 0 passes (the
    // builders still check that the request covers every field they read).
    auto minimumItems = [&](int items, int bodyBytes) {
        return count == 0 || (count > 0 ? count >= items : -static_cast<int>(count) >= bodyBytes);
    };

    switch (type & 0x1F00) {
    case 0x0100:
    case 0x0A00:
    case 0x0200:
        // This builder is looked up at run time and may not be set, in which case the request
        // counts as not served. It gets this object so that it can send its answer through it.
        if (QuoteAnswerFn builder = GetQuoteAnswerBuilder()) {
            builder(*this, request, length, mode);
            return 1;
        }
        return 0;
    case 0x0300:
        // Tests the full type, so a value with one of the masked top bits set, such as 0x8301,
        // reaches this family but is refused.
        switch (type) {
        case 0x0301:
        case 0x0302:
        case 0x0303:
            if (!minimumItems(1, 8))
                return 0;
            AnswerMinutes(request, length, type);
            return 1;
        case 0x0304:
            if (!minimumItems(2, 12))
                return 0;
            AnswerDayTrend(request, length);
            return 1;
        case 0x0305:
            AnswerTicks(request, length, type);
            return 1;
        default:
            return 0;
        }
    case 0x0400:
        if (!minimumItems(3, 20))
            return 0;
        AnswerKLine(request, length);
        return 1;
    case 0x0500:
        // 50 items and 400 bytes are the same size in the two ways of counting: count 10 is
        // refused, while 0 still passes.
        if (type < 0x0501 || type > 0x0504 || !minimumItems(50, 400))
            return 0;
        AnswerInfoFile(request, length, type);
        return 1;
    case 0x0600:
        switch (type) {
        case 0x0601:
            AnswerTicks(request, length, type);
            return 1;
        case 0x0604:
            if (!minimumItems(2, 16))
                return 0;
            AnswerTicks(request, length, type);
            return 1;
        case 0x0606:
            AnswerDayStatistics(request, length);
            return 1;
        case 0x0602:
            if (!minimumItems(2, 16))
                return 0;
            AnswerDetail(request, length);
            return 1;
        case 0x0603:
            AnswerLastTicks(request, length);
            return 1;
        case 0x0605:
            if (!minimumItems(1, 8))
                return 0;
            AnswerTicks16(request, length);
            return 1;
        case 0x060B:
            if (!minimumItems(1, 8))
                return 0;
            AnswerMinutes(request, length, type);
            return 1;
        default:
            return 0;
        }
    case 0x0700:
        // These types share AnswerMinutes with 0x0301 to 0x0303 and 0x060B; the type passed along
        // tells it which answer is wanted.
        if (type < 0x0702 || type > 0x0706 || !minimumItems(1, 8))
            return 0;
        AnswerMinutes(request, length, type);
        return 1;
    case 0x0800:
        if (type != PKT_FINANCE)
            return 0;
        AnswerFinance(request, length);
        return 1;
    case 0x0900:
        if (type != PKT_0901 || !minimumItems(18, 138))
            return 0;
        AnswerMassData(request, length);
        return 1;
    default:
        return 0;
    }
}
