#pragma once
// Information pushes as the loopback server's "push" command takes them
// (the packet's bytes in hex): a notice and a real-time commentary.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/TextEncoding.h"

namespace e2e {

inline std::string HexOf(const std::vector<uint8_t>& bytes)
{
    std::string hex;
    char digits[3];
    for (uint8_t byte : bytes) {
        std::snprintf(digits, sizeof digits, "%02x", byte);
        hex += digits;
    }
    return hex;
}

// The 340-byte notice (0x0906) with its serial and title, addressed to a
// department (10000, the default one, or another); with a path, the
// column's file on the server; with a class, of an information class.
inline std::string NoticePacketHex(const char* title, int32_t serial, int32_t addressee = 10000,
                                   const char* path = nullptr, int32_t infoClass = 0)
{
    std::vector<uint8_t> notice(340, 0);
    const uint16_t type = 0x0906;
    std::memcpy(notice.data(), &type, 2);
    std::memcpy(notice.data() + 16, &serial, 4);
    if (path)
        std::memcpy(notice.data() + 20, path, std::min<size_t>(std::strlen(path), 75));
    const std::string gbk = Utf8ToGbk(title);
    std::memcpy(notice.data() + 95, gbk.data(), std::min<size_t>(gbk.size(), 63));
    std::memcpy(notice.data() + 283, &infoClass, 4);
    std::memcpy(notice.data() + 315, &addressee, 4);
    return HexOf(notice);
}

// A commentary packet (0x0A08) of provider 1 with one item at 10:30, its
// text GBK; with a title, the item has more text than it shows.
inline std::string CommentaryHex(const char* text, const char* title = nullptr)
{
    const std::string gbk = Utf8ToGbk(text);
    std::vector<uint8_t> p(20 + 76 + gbk.size() + 1, 0);
    const uint16_t type = 0x0A08, provider = 1, length = static_cast<uint16_t>(gbk.size() + 1);
    const int16_t count = 1;
    const int32_t date = 20240510, time = 103000;
    std::memcpy(p.data(), &type, 2);
    std::memcpy(p.data() + 16, &provider, 2);
    std::memcpy(p.data() + 18, &count, 2);
    std::memcpy(p.data() + 20, &date, 4);
    std::memcpy(p.data() + 24, &time, 4);
    std::memcpy(p.data() + 94, &length, 2);
    std::memcpy(p.data() + 96, gbk.data(), gbk.size());
    if (title) {
        const std::string heading = Utf8ToGbk(title);
        const uint16_t more = 1;
        std::memcpy(p.data() + 28, heading.data(), std::min<size_t>(heading.size(), 63));
        std::memcpy(p.data() + 92, &more, 2);
    }
    return HexOf(p);
}

}  // namespace e2e
