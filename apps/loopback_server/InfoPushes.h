#pragma once
// The information pushes of the loopback server's replay: a real-time
// commentary (0x0A08) and a notice for the user's department (0x0906),
// as the quote servers push them during the trading day.

#include <cstdint>
#include <vector>

namespace loopback {

// One commentary item of provider 1 at the replay's date and time (HHMMSS),
// its text naming the time.
std::vector<uint8_t> BuildCommentaryPush(int32_t date, int32_t time, int number);
// A 340-byte notice (serial `number`) of the column "GG" for department
// 10000, titled "[公告]" and a text naming the number.
std::vector<uint8_t> BuildNoticePush(int32_t date, int32_t time, int number);

}  // namespace loopback
