#pragma once
// The express files (0x0708) of the loopback server, when it is given a
// folder of them: a request names a file of the folder and the version of
// the copy the client keeps. A formula file (".fun") is always sent; a
// library is sent only to a client whose version differs from the server's
// (EXPRESS_LIBRARY_VERSION).

#include <cstdint>
#include <string>
#include <vector>

namespace loopback {

constexpr uint16_t PKT_EXPRESS_FILE = 0x0708;
// The version of every library the server serves.
constexpr uint32_t EXPRESS_LIBRARY_VERSION = 7;

// The file a request names (+36, at most 256 bytes) and the version the
// client holds (+24).
std::string RequestedExpressName(const uint8_t* request, int length);
uint32_t RequestedExpressVersion(const uint8_t* request, int length);

// The answer: the request's head, the version at +20, the name at +24, the
// data's length at +280 and the data from +284. Empty for a short request,
// a name that is no plain file of the folder, or a client that holds the
// library already.
std::vector<uint8_t> AnswerExpressFile(const uint8_t* request, int length, const std::string& folder);

}  // namespace loopback
