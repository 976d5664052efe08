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

// The head of a frame of the given kind and payload length.
FrameHead MakeFrameHead(FrameKind kind, size_t length);

// Appends one frame to out.
void AppendFrame(std::vector<uint8_t>& out, FrameKind kind, const void* payload, size_t length);

// Writes one frame to a connected non-blocking socket, head and payload in
// one call (no copy, one packet for a small frame); the bytes the socket took,
// 0 when it took none or failed (the caller's next write or read meets the
// failure). AppendFrameTail then keeps the rest for later.
size_t WriteFrame(int socket, FrameKind kind, const void* payload, size_t length);
void AppendFrameTail(std::vector<uint8_t>& out, FrameKind kind, const void* payload, size_t length, size_t written);

struct Frame {
    FrameKind kind;
    std::vector<uint8_t> payload;
};

// Collects received bytes and cuts them into frames.
class FrameReader {
public:
    enum class Result { Frame, NeedMore, Error };

    void Feed(const void* data, size_t length);
    // Room for `length` more bytes, to receive into directly; Commit then
    // takes in the first `used` of them (used <= length).
    uint8_t* Reserve(size_t length);
    void Commit(size_t used);
    // The next complete frame; Error for a frame that breaks the framing
    // (the reader then stays in error).
    Result Next(Frame& frame);
    size_t Buffered() const { return m_end - m_start; }
    // Bytes still missing to complete the frame begun (its head when fewer
    // than 8 bytes are buffered).
    size_t Missing() const;

private:
    std::vector<uint8_t> m_buffer;  // [m_start, m_end) received, not yet taken
    size_t m_start = 0;
    size_t m_end = 0;
    bool m_error = false;
};

bool IsKnownFrameKind(uint8_t kind);

} // namespace relaywire
