#pragma once
// The information site of the loopback server: the same port answers a
// plain HTTP GET as well as the quote frames. An information request
// travels in the address ("...PymInfoCommand&" and the marked packet as
// letters); the site answers the web dialog's add-user request (0x0B30)
// with a file packet of one page, which the program's downloader hands to
// the dialog that shows it; the page's express link ("下载公式", the text
// 600000) sends an express batch (type 9), answered with one file per text
// ("<text>.txt").

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace loopback {

// Whether the bytes a connection opened with are an HTTP GET.
bool IsHttpGet(const char* bytes, size_t length);

// The request packet an address carries after "PymInfoCommand&" (percent
// escapes undone, the 0xFEFEFEFE marker checked and dropped); empty when
// the address carries none.
std::vector<uint8_t> InfoRequestOfAddress(const std::string& target);

// The whole HTTP answer to a GET of the target: 200 with the file packet
// for a request the site serves, 404 for any other. `line` tells a test
// what was asked ("INFO-SITE ADDUSER <user> <department> <limit> <overtime>",
// "INFO-SITE EXPRESS <count> <texts>", "INFO-SITE <type> UNSERVED").
std::string AnswerInfoSite(const std::string& target, std::string& line);

}  // namespace loopback
