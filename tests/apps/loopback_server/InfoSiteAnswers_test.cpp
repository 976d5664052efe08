// The loopback server's information site: a request packet carried in an
// address as the program's information route writes it is read back, the
// web dialog's add-user request is answered with a one-page file packet, and
// anything else gets 404.

#include "apps/loopback_server/InfoSiteAnswers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "comm/local/FreeFileNames.h"
#include "outside/download/DownloadAbi.h"

namespace {

// The values set here come back in the server's log line: u from offset 23, 2 from 18, 3 from 56
// and 10 from 57. The p at 39 does not appear in that line.
std::vector<uint8_t> AddUserPacket()
{
    std::vector<uint8_t> packet(190, 0);
    const uint16_t type = 0x0B30;
    std::memcpy(packet.data(), &type, 2);
    packet[18] = 2;
    packet[23] = 'u';
    packet[39] = 'p';
    packet[56] = 3;
    packet[57] = 10;
    packet[100] = 0xFB;  // bytes whose letters are "<" and ">"
    packet[101] = 0xFD;
    return packet;
}

// The binary packet is turned into letters and placed after the command name, so the whole request
// travels in the address.
std::string Address(const std::vector<uint8_t>& packet)
{
    CString marked;
    EncodeMarkedBlock(marked, packet.data(), static_cast<int>(packet.size()));
    return std::string("/info/Info.dll?PymInfoCommand&") + marked.GetString();
}

// Percent escapes as an HTTP client writes the characters a URL may not hold.
std::string Escaped(const std::string& address)
{
    // Only the two angle brackets are escaped; all other characters pass through as they are.
    std::string out;
    for (char c : address) {
        if (c == '<' || c == '>')
            out += c == '<' ? "%3C" : "%3E";
        else
            out += c;
    }
    return out;
}

}  // namespace

TEST(InfoSiteAnswersTest, TheAddressGivesBackThePacketItCarries)
{
    const std::vector<uint8_t> packet = AddUserPacket();
    const std::string address = Address(packet);
    // Without a bracket in the address the escaped case would equal the plain one and test
    // nothing.
    ASSERT_NE(address.find_first_of("<>"), std::string::npos) << "the case needs escaped characters";
    struct Case {
        const char* name;
        std::string target;
        bool carries;
    } cases[] = {
        {"as written", address, true},
        {"percent-escaped", Escaped(address), true},
        {"without the command", "/info/Info.dll?Other&" + address.substr(address.find('&') + 1), false},
        {"without the marker", "/info/Info.dll?PymInfoCommand&BCDE", false},
    };
    // An address that carries no request must give an empty vector rather than part of a packet.
    for (const Case& c : cases)
        EXPECT_EQ(loopback::InfoRequestOfAddress(c.target), c.carries ? packet : std::vector<uint8_t>()) << c.name;
}

// Follows one request through to its answer: the log line, the HTTP status, then the file packet
// in the body, which is a header, one item head and the page itself.
TEST(InfoSiteAnswersTest, AnAddedAccountIsAnsweredWithOnePage)
{
    std::string line;
    const std::string answer = loopback::AnswerInfoSite(Address(AddUserPacket()), line);
    EXPECT_EQ(line, "INFO-SITE ADDUSER u 2 3 10");
    // Searching backwards from position 0 can match only at the start, so this tests the prefix.
    ASSERT_EQ(answer.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << answer.substr(0, 40);
    // The body begins four bytes after the start of the blank line that ends the HTTP headers.
    const std::string body = answer.substr(answer.find("\r\n\r\n") + 4);
    ASSERT_TRUE(IsServerFilesPacket(body.data(), body.size()));
    ServerFilesHeader header;
    std::memcpy(&header, body.data(), sizeof header);
    EXPECT_EQ(header.type, 8) << "a page the dialog shows";
    EXPECT_EQ(header.count, 1);
    ServerFileItemHead item;
    std::memcpy(&item, body.data() + sizeof header, sizeof item);
    EXPECT_STREQ(item.name, "adduser.htm");
    // The stated length must cover all that is left of the body after both heads, so nothing
    // trails the page.
    EXPECT_EQ(static_cast<size_t>(item.length), body.size() - sizeof header - sizeof item);
}

// The request is a 20-byte head and slots of 260 bytes. The log line repeats the requested count
// of 2, while the packet counts the one file actually made from the filled slot.
TEST(InfoSiteAnswersTest, AnExpressBatchIsAnsweredWithAFileForEachText)
{
    // Two pieces, the second empty: the count stays 2, one slot is filled.
    std::vector<uint8_t> express(20 + 260 * 3, 0);
    express[0] = 9;
    express[16] = 2;
    std::memcpy(express.data() + 20, "600000", 6);
    std::string line;
    const std::string answer = loopback::AnswerInfoSite(Address(express), line);
    EXPECT_EQ(line, "INFO-SITE EXPRESS 2 600000");
    const std::string body = answer.substr(answer.find("\r\n\r\n") + 4);
    ASSERT_TRUE(IsServerFilesPacket(body.data(), body.size()));
    ServerFilesHeader header;
    std::memcpy(&header, body.data(), sizeof header);
    EXPECT_EQ(header.type, 9);
    EXPECT_EQ(header.count, 1);
    ServerFileItemHead item;
    std::memcpy(&item, body.data() + sizeof header, sizeof item);
    EXPECT_STREQ(item.name, "600000.txt");
}

// The type is stored low byte first, so 02 05 is logged as 0502. An address without any packet is
// also answered with 404 but logged as NONE, and the line from the call before is replaced.
TEST(InfoSiteAnswersTest, OtherRequestsAreNotFound)
{
    std::vector<uint8_t> other(40, 0);
    other[0] = 0x02;
    other[1] = 0x05;
    std::string line;
    EXPECT_EQ(loopback::AnswerInfoSite(Address(other), line).rfind("HTTP/1.1 404", 0), 0u);
    EXPECT_EQ(line, "INFO-SITE 0502 UNSERVED");
    EXPECT_EQ(loopback::AnswerInfoSite("/favicon.ico", line).rfind("HTTP/1.1 404", 0), 0u);
    EXPECT_EQ(line, "INFO-SITE NONE");
}
