#pragma once
// The download service of the loopback quote server: answers the download
// list request (0x0403) from the history files below a data root's "data\"
// folder, as the download dialog expects: the list of markets present, then
// per requested stock or market one answer per bar file (the whole file when
// the range is everything, else the bars inside the range as a merge
// answer), then the end answer. It also answers the auto-update's file
// requests (0x0401) from the data root's "update" folder.

#include <cstdint>
#include <string>
#include <vector>

namespace loopback {

// The answers to one 0x0403 request, in sending order; none for a request
// that is not one (or is malformed).
std::vector<std::vector<uint8_t>> AnswerDownloadRequest(const uint8_t* request, int length,
                                                        const std::string& dataRoot);

// The answer to one 0x0401 request: the file named in it with the request's
// owner key (length 0 when there is no such plain-named file).
std::vector<uint8_t> AnswerUpdateFileRequest(const uint8_t* request, int length, const std::string& dataRoot);

}  // namespace loopback
