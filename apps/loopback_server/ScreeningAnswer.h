#pragma once
// The server's ready-made screenings (0x0408): the condition named at +24
// (GBK, at most 32 bytes) selects the stocks of the block file
// "<folder>/<name>.blk" (888, then 8-byte codes). The answer: the request's
// header, L = 4 + 8 × codes at +48, the codes from +56. A condition without
// a file selects nothing (L = 4).

#include <cstdint>
#include <string>
#include <vector>

namespace loopback {

constexpr uint16_t PKT_SCREENING = 0x0408;

// The condition's name as UTF-8.
std::string ScreeningCondition(const uint8_t* request, int length);
// No answer for a request shorter than its 64 bytes.
std::vector<uint8_t> AnswerScreening(const uint8_t* request, int length, const std::string& folder);

}  // namespace loopback
