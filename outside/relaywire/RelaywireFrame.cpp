#include "outside/relaywire/RelaywireFrame.h"

#include <cstring>

namespace relaywire {

bool IsKnownFrameKind(uint8_t kind)
{
    return kind >= static_cast<uint8_t>(FrameKind::Hello) && kind <= static_cast<uint8_t>(FrameKind::Pong);
}

void AppendFrame(std::vector<uint8_t>& out, FrameKind kind, const void* payload, size_t length)
{
    FrameHead head{FRAME_MAGIC, FRAME_VERSION, static_cast<uint8_t>(kind), static_cast<uint32_t>(length)};
    const auto* h = reinterpret_cast<const uint8_t*>(&head);
    out.insert(out.end(), h, h + sizeof(head));
    if (length)
        out.insert(out.end(), static_cast<const uint8_t*>(payload), static_cast<const uint8_t*>(payload) + length);
}

void FrameReader::Feed(const void* data, size_t length)
{
    if (m_start > 0 && m_start == m_buffer.size()) {
        m_buffer.clear();
        m_start = 0;
    }
    auto* bytes = static_cast<const uint8_t*>(data);
    m_buffer.insert(m_buffer.end(), bytes, bytes + length);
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
        m_error = true;
        return Result::Error;
    }
    if (Buffered() < sizeof(head) + head.length)
        return Result::NeedMore;
    const uint8_t* payload = m_buffer.data() + m_start + sizeof(head);
    frame.kind = static_cast<FrameKind>(head.kind);
    frame.payload.assign(payload, payload + head.length);
    m_start += sizeof(head) + head.length;
    // Compact now and then so a long-lived reader does not grow without end.
    if (m_start > (1u << 20) && m_start * 2 > m_buffer.size()) {
        m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(m_start));
        m_start = 0;
    }
    return Result::Frame;
}

} // namespace relaywire
