/*
 * Builds and parses the frames of the connection's byte stream, each a head with magic, version,
 * kind and payload length, then the payload. Outgoing, WriteFrame offers a frame to the socket and
 * reports how many bytes went; the caller queues the rest with AppendFrameTail. Incoming, bytes
 * enter a FrameReader through Reserve and then Commit, and Next takes out one whole frame per
 * call. Unread bytes lie between m_start and m_end.
 */
#include "outside/relaywire/RelaywireFrame.h"

#include <sys/socket.h>
#include <sys/uio.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace relaywire {

bool IsKnownFrameKind(uint8_t kind)
{
    // Relies on Hello and Pong being the lowest and highest kinds; Next rejects a kind outside
    // them.
    return kind >= static_cast<uint8_t>(FrameKind::Hello) && kind <= static_cast<uint8_t>(FrameKind::Pong);
}

FrameHead MakeFrameHead(FrameKind kind, size_t length)
{
    return FrameHead{FRAME_MAGIC, FRAME_VERSION, static_cast<uint8_t>(kind), static_cast<uint32_t>(length)};
}

void AppendFrame(std::vector<uint8_t>& out, FrameKind kind, const void* payload, size_t length)
{
    AppendFrameTail(out, kind, payload, length, 0);
}

size_t WriteFrame(int socket, FrameKind kind, const void* payload, size_t length)
{
    FrameHead head = MakeFrameHead(kind, length);
    iovec parts[2] = {{&head, sizeof(head)}, {const_cast<void*>(payload), length}};
    msghdr message{};
    message.msg_iov = parts;
    // An empty payload may be null, so its part is left out.
    message.msg_iovlen = length ? 2 : 1;
    ssize_t n;
    do {
        n = sendmsg(socket, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    // A full socket and a failed one both give 0: the frame is queued whole, and the later flush
    // meets the error.
    return n > 0 ? static_cast<size_t>(n) : 0;
}

void AppendFrameTail(std::vector<uint8_t>& out, FrameKind kind, const void* payload, size_t length, size_t written)
{
    const FrameHead head = MakeFrameHead(kind, length);
    const auto* h = reinterpret_cast<const uint8_t*>(&head);
    if (written < sizeof(head))
        out.insert(out.end(), h + written, h + sizeof(head));
    // With a payload of 10 and 4 of its bytes written after the head, skip is 4 and the last 6 are
    // appended.
    const size_t skip = written > sizeof(head) ? written - sizeof(head) : 0;
    const auto* p = static_cast<const uint8_t*>(payload);
    if (length > skip)
        out.insert(out.end(), p + skip, p + length);
}

void FrameReader::Feed(const void* data, size_t length)
{
    if (length == 0)
        return;
    std::memcpy(Reserve(length), data, length);
    Commit(length);
}

uint8_t* FrameReader::Reserve(size_t length)
{
    if (m_start == m_end) {
        m_start = m_end = 0;
        // A buffer grown for one large frame is not kept for small ones.
        if (m_buffer.size() > (4u << 20) && length < m_buffer.size() / 2)
            std::vector<uint8_t>().swap(m_buffer);
    }
    if (m_buffer.size() - m_end < length) {
        // Move what is unread to the front before growing.
        if (m_start > 0) {
            // With 100 bytes of buffer, 60 to 90 unread and 50 wanted, the move leaves 70 free and
            // nothing grows.
            std::memmove(m_buffer.data(), m_buffer.data() + m_start, m_end - m_start);
            m_end -= m_start;
            m_start = 0;
        }
        if (m_buffer.size() - m_end < length)
            m_buffer.resize(m_end + length);
    }
    return m_buffer.data() + m_end;
}

void FrameReader::Commit(size_t used) { m_end = std::min(m_end + used, m_buffer.size()); }

size_t FrameReader::Missing() const
{
    const size_t buffered = Buffered();
    if (buffered < sizeof(FrameHead))
        return sizeof(FrameHead) - buffered;
    FrameHead head;
    std::memcpy(&head, m_buffer.data() + m_start, sizeof(head));
    // The announced length is capped, as Next has not yet checked this head.
    const size_t whole = sizeof(head) + std::min<size_t>(head.length, MAX_FRAME_PAYLOAD);
    return whole > buffered ? whole - buffered : 0;
}

FrameReader::Result FrameReader::Next(Frame& frame)
{
    if (m_error)
        return Result::Error;
    if (Buffered() < sizeof(FrameHead))
        return Result::NeedMore;
    FrameHead head;
    std::memcpy(&head, m_buffer.data() + m_start, sizeof(head));
    if (head.magic != FRAME_MAGIC || head.version != FRAME_VERSION || !IsKnownFrameKind(head.kind) ||
        head.length > MAX_FRAME_PAYLOAD) {
        // The error stays: after a bad head the next frame's start is unknown.
        m_error = true;
        return Result::Error;
    }
    // Nothing is consumed yet, so a later call reads the same head again.
    if (Buffered() < sizeof(head) + head.length)
        return Result::NeedMore;
    const uint8_t* payload = m_buffer.data() + m_start + sizeof(head);
    frame.kind = static_cast<FrameKind>(head.kind);
    frame.payload.assign(payload, payload + head.length);
    m_start += sizeof(head) + head.length;
    return Result::Frame;
}

} // namespace relaywire
