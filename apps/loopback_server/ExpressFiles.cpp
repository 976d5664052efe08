/*
 * Reads a file name and a held version from fixed places in a request and answers with that file's
 * bytes behind a 284-byte head. Both readers check the request themselves and fall back to an
 * empty name or version 0, so the answer builder refuses a short request simply by finding no
 * name. The folder is read anew for each request and nothing is kept between calls.
 */
#include "apps/loopback_server/ExpressFiles.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace loopback {

namespace {

// The name field ends at 36 + 256 = 292, the end of the request, so this one length covers both
// fields that are read.
constexpr int kRequestSize = 292;
constexpr int kVersionAt = 24;
constexpr int kNameAt = 36;
constexpr int kNameSize = 256;
constexpr size_t kAnswerNameAt = 24;
constexpr size_t kAnswerLengthAt = 280;
constexpr size_t kAnswerDataAt = 284;

bool IsFormulaFile(const std::string& name)
{
    if (name.size() < 4)
        return false;
    std::string tail = name.substr(name.size() - 4);
    for (char& c : tail)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".fun";
}

}  // namespace

std::string RequestedExpressName(const uint8_t* request, int length)
{
    if (!request || length < kRequestSize)
        return {};
    const char* name = reinterpret_cast<const char*>(request + kNameAt);
    // A name that fills all 256 bytes has no terminator; strnlen keeps the read inside the field.
    return std::string(name, strnlen(name, kNameSize));
}

uint32_t RequestedExpressVersion(const uint8_t* request, int length)
{
    uint32_t version = 0;
    if (request && length >= kRequestSize)
        std::memcpy(&version, request + kVersionAt, 4);
    return version;
}

std::vector<uint8_t> AnswerExpressFile(const uint8_t* request, int length, const std::string& folder)
{
    const std::string name = RequestedExpressName(request, length);
    // Only a plain name of the folder: no path of the client's choosing.
    if (name.empty() || name.find_first_of("/\\") != std::string::npos || name == "." || name == "..")
        return {};
    const bool formula = IsFormulaFile(name);
    // Decided before the file is opened, so a library of the same version costs no disk access.
    if (!formula && RequestedExpressVersion(request, length) == EXPRESS_LIBRARY_VERSION)
        return {};
    std::ifstream in(std::filesystem::path(folder) / name, std::ios::binary);
    if (!in)
        return {};
    const std::vector<uint8_t> data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<uint8_t> answer(kAnswerDataAt + data.size(), 0);
    std::memcpy(answer.data(), request, 20);
    answer[3] = 0;
    const uint32_t version = formula ? 0 : EXPRESS_LIBRARY_VERSION;
    std::memcpy(answer.data() + 20, &version, 4);
    // A name of 256 bytes ends at 280, just before the length field.
    std::memcpy(answer.data() + kAnswerNameAt, name.data(), name.size());
    const auto size = static_cast<uint32_t>(data.size());
    std::memcpy(answer.data() + kAnswerLengthAt, &size, 4);
    std::copy(data.begin(), data.end(), answer.begin() + kAnswerDataAt);
    return answer;
}

}  // namespace loopback
