/*
 * Unwraps a service answer layer by layer: packet head, optional "2003" wrapper, frame head, body
 * head. ReadServiceAnswer checks state, type, owner and length, then passes the data to
 * ReadServiceAnswerData. The body it hands out points into the caller's buffer and must not
 * outlive it.
 */
#include "info/InfoServiceAnswer.h"

#include <arpa/inet.h>

#include <cstring>
#include <string_view>

#include "comm/Packet.h"
#include "comm/PacketTypes.h"
#include "comm/TextTableCodec.h"
#include "info/InfoServiceRequest.h"
#include "platform/base/TextEncoding.h"

namespace {

// An answer of the verification function carries its text after a block.
constexpr int kVerifyTextOffset = 563;

template <typename T>
T Read(const uint8_t* p)
{
    T value{};
    std::memcpy(&value, p, sizeof value);
    return value;
}

// Text ends at its first zero byte; a length of 0 or less returns before the pointer is used.
CString GbkText(const uint8_t* data, int length)
{
    if (length <= 0)
        return {};
    std::string_view text(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
    text = text.substr(0, text.find('\0'));
    return CString(GbkToUtf8(text));
}

}  // namespace

bool ReadServiceAnswer(const CommEvent* event, uint32_t owner, ServiceAnswer& out)
{
    if (!event || event->m_nState != COMM_DATA_COMPLETE || !event->m_pData || event->m_nTotal < 20)
        return false;
    const uint8_t* packet = event->m_pData;
    if (Read<uint16_t>(packet) != PKT_TEXT_TABLE || Read<uint32_t>(packet + 4) != owner)
        return false;
    const uint32_t length = Read<uint32_t>(packet + 16);
    if (length > static_cast<uint32_t>(event->m_nTotal - 20))
        return false;
    return ReadServiceAnswerData(packet + 20, static_cast<int>(length), out);
}

bool ReadServiceAnswerData(const uint8_t* data, int length, ServiceAnswer& out)
{
    out = ServiceAnswer{};
    if (!data || length <= 0)
        return false;
    if (length >= 4 && std::memcmp(data, "2003", 4) == 0) {
        if (length < 8)
            return false;
        // A wrong wrapper length is only noted; parsing goes on with the bytes really there.
        out.wrapperMismatch = Read<uint32_t>(data + 4) != static_cast<uint32_t>(length - 8);
        data += 8;
        length -= 8;
    }
    if (length < kServiceFrameHeadSize + kServiceBodyHeadSize)
        return false;
    const uint32_t total = Read<uint32_t>(data + 4);
    // The check word is computed from total as it stands in the packet; only the size test needs
    // host order.
    if (Read<uint32_t>(data + 12) != TextTableCheckValue(total, Read<uint32_t>(data + 8)) || ntohl(total) < 19)
        return false;
    const uint8_t* body = data + kServiceFrameHeadSize;
    // Byte 1 is 1 in an answer and 0 in a request.
    if (body[1] != 1 || Read<uint32_t>(body + 11) < 1)
        return false;
    out.function = Read<int16_t>(body + 4);
    out.returnCode = Read<int32_t>(body + 15);
    out.body = body;
    out.bodyLength = length - kServiceFrameHeadSize;
    // A negative return code still yields true, so callers must look at returnCode themselves.
    if (out.returnCode < 0)
        out.failureText = out.function == TEXT_TABLE_VERIFY_FUNCTION
                              ? GbkText(data + kVerifyTextOffset, length - kVerifyTextOffset)
                              : GbkText(body + kServiceBodyHeadSize, out.bodyLength - kServiceBodyHeadSize);
    return true;
}
