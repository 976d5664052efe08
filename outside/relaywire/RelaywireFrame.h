#pragma once
// The wire framing of our transport stand-in, spoken by the stand-in and by
// the loopback quote server: every frame is an 8-byte head (magic "RW",
// version, kind, payload length) and its payload.
//
//   client -> server  HELLO   connection kind, user, password, login packet
//   server -> client  WELCOME the login answer (a packet laid out like 0x0102)
//   server -> client  REFUSED a reason text (UTF-8)
//   both ways         DATA    one packet
//   client -> server  PING    keep-alive; the server answers PONG
//
// A frame with a wrong magic or version, an unknown kind or a payload longer
// than MAX_FRAME_PAYLOAD is a protocol error: the connection is closed.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace relaywire {

constexpr uint16_t FRAME_MAGIC = 0x5752;  // "RW"
constexpr uint8_t FRAME_VERSION = 1;
constexpr uint32_t MAX_FRAME_PAYLOAD = 64u * 1024 * 1024;

enum class FrameKind : uint8_t {
    Hello = 1,
    Welcome = 2,
    Refused = 3,
    Data = 4,
    Ping = 5,
    Pong = 6,
};

#pragma pack(push, 1)
struct FrameHead {
    uint16_t magic;
    uint8_t version;
    uint8_t kind;
    uint32_t length;
};
static_assert(sizeof(FrameHead) == 8);

// Payload head of HELLO; the login packet follows (loginLength bytes).
struct HelloBody {
    uint32_t connectKind;
    char user[64];      // GBK, as in the site record
    char password[64];
    uint16_t options;   // the site record's option word
    uint16_t loginLength;
};
static_assert(sizeof(HelloBody) == 136);
#pragma pack(pop)

// Appends one frame to out.
void AppendFrame(std::vector<uint8_t>& out, FrameKind kind, const void* payload, size_t length);

struct Frame {
    FrameKind kind;
    std::vector<uint8_t> payload;
};

// Collects received bytes and cuts them into frames.
class FrameReader {
public:
    enum class Result { Frame, NeedMore, Error };

    void Feed(const void* data, size_t length);
    // The next complete frame; Error for a frame that breaks the framing
    // (the reader then stays in error).
    Result Next(Frame& frame);
    size_t Buffered() const { return m_buffer.size() - m_start; }

private:
    std::vector<uint8_t> m_buffer;
    size_t m_start = 0;
    bool m_error = false;
};

bool IsKnownFrameKind(uint8_t kind);

} // namespace relaywire
