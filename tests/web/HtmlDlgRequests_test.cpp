// The web dialog's requests byte by byte, and the files of a server packet
// as they land in the temporary folder.

#include "web/HtmlDlgRequests.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "outside/download/DownloadAbi.h"
#include "outside/relaywire/CommEvent.h"
#include "tests/support/TempDir.h"

namespace {

// The length is passed on explicitly, so zero bytes inside the range are kept and can be compared.
// The range must lie within the vector.
std::string Text(const std::vector<uint8_t>& b, size_t at, size_t n)
{
    return std::string(reinterpret_cast<const char*>(b.data() + at), n);
}

TEST(AddUserRequestTest, TheAccountFormGivesTheRequestsBytes)
{
    const std::vector<uint8_t> b = BuildAddUserRequest(
        "PymAddUsrCommand=2&user=u&password=p&checkpassword=p&limit=3&overtime=10&comment=", 7);
    // The offsets checked below add up to this size: the user name at 23 and the password at 39
    // have 16 bytes each, limit and overtime are the single bytes 56 and 57, and the comment takes
    // the 128 bytes from 62 to 189.
    ASSERT_EQ(b.size(), 190u);
    EXPECT_EQ(b[0] | (b[1] << 8), 0x0B30);
    EXPECT_EQ(b[2], 7) << "the serial";
    EXPECT_EQ(b[16] | (b[17] << 8), 1) << "one item";
    EXPECT_EQ(b[18], 2);
    // Comparing two bytes shows that the text is followed by a zero and not by the next key's
    // text.
    EXPECT_EQ(Text(b, 23, 2), std::string("u\0", 2));
    EXPECT_EQ(Text(b, 39, 2), std::string("p\0", 2));
    EXPECT_EQ(b[56], 3);
    EXPECT_EQ(b[57], 10);
    for (size_t i = 62; i < 190; ++i)
        ASSERT_EQ(b[i], 0) << "the comment is empty at " << i;
    for (size_t i : {3u, 15u, 19u, 22u, 55u, 58u, 61u})
        EXPECT_EQ(b[i], 0) << "reserved byte " << i;
}

TEST(AddUserRequestTest, MissingAndBareKeysTakeTheirDefaults)
{
    struct Row {
        const char* keys;
        uint8_t department, limit, overtime;
    } rows[] = {
        {"user=u", 0, 0, 0},                                  // missing keys leave zero
        {"PymAddUsrCommand&limit&overtime", 0xFF, 1, 5},       // keys without "=" take the defaults
        {" LIMIT = 4 & Overtime=255 ", 0, 4, 255},             // names without case, blanks trimmed
    };
    for (const Row& row : rows) {
        const std::vector<uint8_t> b = BuildAddUserRequest(row.keys, 1);
        // A refused form gives an empty vector, so the size has to be asserted before single bytes
        // are read.
        ASSERT_EQ(b.size(), 190u) << row.keys;
        EXPECT_EQ(b[18], row.department) << row.keys;
        EXPECT_EQ(b[56], row.limit) << row.keys;
        EXPECT_EQ(b[57], row.overtime) << row.keys;
    }
}

TEST(AddUserRequestTest, ANumberThatDoesNotFitItsByteIsRefused)
{
    CString error;
    // Cut down to a byte, 300 would go out as 44, and -1 as 255; both are refused instead. The
    // second call leaves out the error text, which is optional.
    EXPECT_TRUE(BuildAddUserRequest("user=u&overtime=300", 1, &error).empty());
    EXPECT_NE(error.Find("最大超时"), -1) << error.GetString();
    EXPECT_TRUE(BuildAddUserRequest("user=u&limit=-1", 1).empty());
}

TEST(AddUserRequestTest, LongTextsFillTheirFieldsAndStopThere)
{
    const std::vector<uint8_t> b = BuildAddUserRequest("user=abcdefghijklmnopqrst&password=x", 1);
    // The name has 20 letters and the field 16, from 23 to 38, so "qrst" is dropped. A full field
    // has no terminating zero, and the password starts right behind it.
    EXPECT_EQ(Text(b, 23, 16), "abcdefghijklmnop");
    EXPECT_EQ(b[39], 'x') << "the password field is not overrun";
}

// Each letter carries four bits, counted from 'A', with the low half first: B is 1 and E is 4,
// giving 0x41. The "&" separates pieces, so one at the end adds an empty second piece that still
// takes up a slot.
TEST(ExpressRequestTest, EachPieceDecodesIntoItsSlot)
{
    // "AB" as letter pairs: 'A'+1,'A'+4 is 0x41; 'A'+2,'A'+4 is 0x42.
    const std::vector<uint8_t> b = BuildExpressRequest("BECE&", 9);
    ASSERT_EQ(b.size(), 800u) << "two pieces: 280 + 2 * 260";
    EXPECT_EQ(b[0], 9);
    EXPECT_EQ(b[2], 9);
    EXPECT_EQ(b[16], 2) << "the count is the number of pieces";
    EXPECT_EQ(Text(b, 20, 3), std::string("AB\0", 3));
    for (size_t i = 280; i < 800; ++i)
        ASSERT_EQ(b[i], 0) << "the empty piece leaves its slot zero at " << i;
}

TEST(HtmlDlgSerialTest, RequestsCountOnAndWrap)
{
    // The counter is shared by the whole process, so the test measures from whatever value it
    // finds. One call and 254 more bring it to first + 255; the next makes 256 steps, which is the
    // first value again in a byte.
    const uint8_t first = NextHtmlDlgSerial();
    EXPECT_EQ(static_cast<uint8_t>(NextHtmlDlgSerial()), static_cast<uint8_t>(first + 1));
    for (int i = 0; i < 254; ++i)
        NextHtmlDlgSerial();
    EXPECT_EQ(NextHtmlDlgSerial(), first) << "after 255 the serial wraps";
}

// A file packet: the type, the count at 16, then each item's 260-byte name,
// its 32-bit length and its bytes.
std::string FilePacket(uint16_t type, const std::vector<std::pair<std::string, std::string>>& items,
                       int32_t count = -1)
{
    std::string p(20, '\0');
    p[0] = static_cast<char>(type & 0xFF);
    p[1] = static_cast<char>(type >> 8);
    // A negative count stands for the true number of items; a test can pass another one to make
    // the packet claim more than it holds.
    const int32_t n = count < 0 ? static_cast<int32_t>(items.size()) : count;
    std::memcpy(p.data() + 16, &n, 4);
    for (const auto& [name, data] : items) {
        std::string head(264, '\0');
        // Names longer than 260 bytes are cut and shorter ones padded with zeros, so the length is
        // found at 260 in each item.
        std::memcpy(head.data(), name.data(), std::min<size_t>(name.size(), 260));
        const int32_t length = static_cast<int32_t>(data.size());
        std::memcpy(head.data() + 260, &length, 4);
        p += head + data;
    }
    return p;
}

// A file that cannot be opened reads as an empty string, so comparing with expected text also
// shows that the file exists.
std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

TEST(ServerFilesTest, EveryItemIsStoredSafelyInTheFolder)
{
    testing_support::TempDir dir;
    const CString folder = (dir.str() + "/SelfTemp/").c_str();
    // Both types store into the same folder, so the second round meets the files of the first and
    // still has to find free names.
    for (uint16_t type : {uint16_t{0x0508}, uint16_t{0x0509}}) {
        const std::string packet =
            FilePacket(type, {{"a.htm", "first"}, {"..\\..\\evil.htm", "second"}, {"a.htm", "third"}});
        const std::vector<CString> stored =
            StoreServerFiles(reinterpret_cast<const uint8_t*>(packet.data()), packet.size(), folder);
        ASSERT_EQ(stored.size(), 3u) << "type " << type;
        // The files are read after the whole packet is stored: had the third item, also named
        // a.htm, overwritten the first, this would read "third".
        EXPECT_EQ(ReadAll(stored[0].GetString()), "first");
        EXPECT_EQ(ReadAll(stored[1].GetString()), "second") << "each item, not the first again";
        EXPECT_EQ(ReadAll(stored[2].GetString()), "third");
        for (const CString& path : stored)
            EXPECT_EQ(std::filesystem::path(path.GetString()).parent_path(),
                      std::filesystem::path(folder.GetString()).parent_path())
                << path.GetString();
        EXPECT_NE(stored[0], stored[2]) << "a name already there gets a number";
    }
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "evil.htm"));
}

TEST(ServerFilesTest, APacketThatEndsEarlyKeepsTheWholeItemsBeforeIt)
{
    testing_support::TempDir dir;
    const CString folder = (dir.str() + "/").c_str();
    std::string packet = FilePacket(0x0508, {{"one.txt", "1111"}, {"two.txt", "2222"}}, 5);
    // The second item still announces four bytes but only "22" is left, and the count claims five
    // items. Reading has to stop at the packet's real end, whatever the count says.
    packet.resize(packet.size() - 2);  // the second item's data cut short
    const std::vector<CString> stored =
        StoreServerFiles(reinterpret_cast<const uint8_t*>(packet.data()), packet.size(), folder);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(ReadAll(stored[0].GetString()), "1111");
    // This packet is complete and differs in its type, so the type alone decides that nothing is
    // stored.
    const std::string other = FilePacket(0x0507, {{"x.txt", "x"}});
    EXPECT_TRUE(StoreServerFiles(reinterpret_cast<const uint8_t*>(other.data()), other.size(), folder).empty())
        << "other types store nothing";
}

TEST(ServerFilesTest, OnlyTheServerFilesEventOfThisBuildIsRead)
{
    testing_support::TempDir dir;
    const CString folder = (dir.str() + "/").c_str();
    std::string packet = FilePacket(0x0009, {{"b.htm", "body"}});
    CommEvent event;
    event.m_nEvent = DOWNLOAD_EVENT_SERVER_FILES;
    event.m_nTotal = static_cast<int32_t>(packet.size());
    // The event only points into the packet, so the string must stay alive and unchanged while the
    // event or a copy of it is in use.
    event.m_pData = reinterpret_cast<uint8_t*>(packet.data());
    unsigned type = 0;
    const std::vector<CString> stored = StoreServerFilesOf(&event, folder, &type);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(ReadAll(stored[0].GetString()), "body");
    EXPECT_EQ(type, 9u);

    struct Case {
        const char* name;
        void (*spoil)(CommEvent&);
    } cases[] = {
        {"a data event", [](CommEvent& e) { e.m_nEvent = COMM_EVENT_DATA; }},
        {"a 32-bit build's record", [](CommEvent& e) { e.m_nSize = 36; }},
        {"no packet", [](CommEvent& e) { e.m_pData = nullptr; }},
        {"an empty packet", [](CommEvent& e) { e.m_nTotal = 0; }},
    };
    for (const Case& c : cases) {
        // Each case starts from a copy of the event that was just accepted and spoils one field,
        // so the refusal can come from that field alone.
        CommEvent spoilt = event;
        c.spoil(spoilt);
        EXPECT_TRUE(StoreServerFilesOf(&spoilt, folder).empty()) << c.name;
    }
    // A null event is answered with an empty list, and the type argument may be left out.
    EXPECT_TRUE(StoreServerFilesOf(nullptr, folder).empty());
}

}  // namespace
