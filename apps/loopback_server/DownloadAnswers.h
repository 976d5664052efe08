#pragma once
// The download service of the loopback quote server: answers the download
// list request (0x0403) from the history files below a data root's "data\"
// folder, as the download dialog expects: the list of markets present, then
// per requested stock or market one answer per bar file (the whole file when
// the range is everything, else the bars inside the range as a merge
// answer), then the end answer. It also answers the auto-update's file
// requests (0x0401) from the data root's "update" folder and the
// information attachment requests (0x0507) from its "attach" folder.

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

// The answer to an information attachment request (0x0507): the file the
// request's path field (offset 228) names in the data root's "attach"
// folder, after the request's 420 bytes with its length at 416. Empty when
// the name is not a plain file name there.
std::vector<uint8_t> AnswerAttachmentRequest(const uint8_t* request, int length, const std::string& dataRoot);

// The line a test reads for a bar replacement (a 0x0403 block of kind 2, as
// the server data correction sends it): "REPLACE-BARS", the period code, the
// market type and code, then date, open, high, low, close, amount and volume
// of each bar; "REPLACE-BARS BAD" when the bars run past the block.
std::string DescribeReplacedBars(const uint8_t* request, int length);

// A server notice (0x0104): the text (UTF-8, sent in GBK) with its length
// at +16 and its bytes from +20.
std::vector<uint8_t> BuildServerNotice(const std::string& text);
// The notice that ends a client's initial transfer (0x0103), the header alone.
std::vector<uint8_t> BuildTransferEndNotice();

}  // namespace loopback
