/*
 * Answers a screening request from block files on disk. AnswerScreening decodes the condition's
 * name, reads the matching file through BlockCodes and copies its codes unchanged behind a fixed
 * head. A missing, short or wrongly marked file ends up the same as an empty list, so the client
 * still gets an answer.
 */
#include "apps/loopback_server/ScreeningAnswer.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/base/TextEncoding.h"

namespace loopback {

namespace {

constexpr int kRequestLength = 64;
constexpr size_t kNameAt = 24;
constexpr size_t kNameBytes = 32;
constexpr size_t kCountAt = 48;
constexpr size_t kCodesAt = 56;
constexpr int32_t kBlockMagic = 888;

std::vector<uint8_t> BlockCodes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    int32_t magic = 0;
    if (bytes.size() < 4 || (std::memcpy(&magic, bytes.data(), 4), magic != kBlockMagic))
        return {};
    bytes.erase(bytes.begin(), bytes.begin() + 4);
    // Drops a cut-off last code: 21 bytes after the mark leave 16, two codes.
    bytes.resize(bytes.size() / 8 * 8);
    return bytes;
}

}  // namespace

std::string ScreeningCondition(const uint8_t* request, int length)
{
    if (!request || length < kRequestLength)
        return {};
    const char* name = reinterpret_cast<const char*>(request + kNameAt);
    // A name filling all 32 bytes has no terminator, so the length is bounded here.
    return GbkToUtf8(std::string(name, strnlen(name, kNameBytes)));
}

std::vector<uint8_t> AnswerScreening(const uint8_t* request, int length, const std::string& folder)
{
    if (!request || length < kRequestLength)
        return {};
    const std::string name = ScreeningCondition(request, length);
    // A name that is not a plain file name selects nothing.
    std::vector<uint8_t> codes;
    if (!name.empty() && name.find('/') == std::string::npos && name != "." && name != "..")
        codes = BlockCodes(std::filesystem::path(folder) / (name + ".blk"));
    std::vector<uint8_t> answer(kCodesAt + codes.size(), 0);
    std::memcpy(answer.data(), request, 16);
    answer[3] = 0;
    // The stated length counts four bytes beyond the codes: three codes give 4 + 24 = 28.
    const auto stated = static_cast<int32_t>(4 + codes.size());
    std::memcpy(answer.data() + kCountAt, &stated, 4);
    if (!codes.empty())
        std::memcpy(answer.data() + kCodesAt, codes.data(), codes.size());
    return answer;
}

}  // namespace loopback
