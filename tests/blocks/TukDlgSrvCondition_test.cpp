// The server screening window over a condition file of the test's own:
// its tabs and conditions, the request for a condition, and the answers it
// takes, including answers whose count overstates their length.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "blocks/TukDlgSrvCondition.h"
#include "comm/Packet.h"
#include "core/FolderTable.h"
#include "platform/base/PathMap.h"
#include "platform/base/Profile.h"
#include "platform/base/TextEncoding.h"
#include "tests/frames/TestMarkets.h"
#include "tests/support/MessageLoop.h"

namespace {

std::string Native(const CString& path) { return ToNativePath(path.GetString()); }

CString ConditionFile() { return GetFolderPath(FOLDER_SETTING) + "condition.ini"; }

// The value-initialised record starts as zeros, so the bytes that Answer copies raw into a packet
// are the same on every run.
StockCode Code(uint16_t market, const char* text)
{
    StockCode code{};
    code.Set(market, text);
    return code;
}

// A 0x0408 answer: L at +48 as stated, then the codes from +56.
std::vector<uint8_t> Answer(uint32_t owner, int32_t stated, const std::vector<StockCode>& codes)
{
    // The length follows the codes really given, while the stated count goes in unchanged, so the
    // two can disagree. Two codes make 56 + 2 * 8 = 72 bytes whatever L says. The step of 8 needs
    // a StockCode of exactly 8 bytes.
    std::vector<uint8_t> packet(56 + codes.size() * 8, 0);
    const uint16_t type = 0x0408;
    std::memcpy(packet.data(), &type, 2);
    packet[2] = NextRequestSerial(0);
    std::memcpy(packet.data() + 4, &owner, 4);
    std::memcpy(packet.data() + 48, &stated, 4);
    // An empty vector may return a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!codes.empty())
        std::memcpy(packet.data() + 56, codes.data(), codes.size() * 8);
    return packet;
}

// L counts 4 bytes of its own plus 8 for each code, so 4 + 16 states two codes and 4 states none.
// With 804 stated, the 16 bytes after +56 set the limit and two codes come back. A value below 4,
// negative ones included, gives an empty result.
TEST(ScreeningAnswerTest, TheCodesStatedButNeverPastThePacketsEnd)
{
    const std::vector<StockCode> two = {Code(0x1101, "600000"), Code(0x1201, "000001")};
    struct Case {
        const char* what;
        int32_t stated;
        size_t codes;
    } const cases[] = {
        {"as stated", 4 + 16, 2}, {"none stated", 4, 0},        {"more stated than sent", 4 + 800, 2},
        {"fewer stated", 4 + 8, 1}, {"below the minimum", 3, 0}, {"negative", -100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> packet = Answer(7, c.stated, two);
        EXPECT_EQ(ReadScreeningAnswer(packet.data(), packet.size()).size(), c.codes);
    }
    const std::vector<uint8_t> packet = Answer(7, 20, two);
    // 55 is one byte less than the offset where the codes begin, so not even an answer of no codes
    // is complete.
    EXPECT_TRUE(ReadScreeningAnswer(packet.data(), 55).empty()) << "too short for its header";
    EXPECT_EQ(ReadScreeningAnswer(packet.data(), packet.size())[1].GetCode(), CString("000001"));
}

TEST(ScreeningRequestTest, SixtyFourBytesWithTheNameAtTwentyFour)
{
    const std::vector<uint8_t> request = BuildScreeningRequest("均线多头", 9, 0x12345678);
    ASSERT_EQ(request.size(), 64u);
    // The shift binds tighter than the OR, so this puts the low byte first: the type is
    // little-endian, like the length at +16.
    EXPECT_EQ(request[0] | request[1] << 8, 0x0408);
    EXPECT_EQ(request[2], 9);
    uint32_t owner = 0;
    std::memcpy(&owner, request.data() + 4, 4);
    EXPECT_EQ(owner, 0x12345678u);
    EXPECT_EQ(request[16] | request[17] << 8, 64);
    // The string is read up to its first zero byte, so the comparison also fails if the name runs
    // on without a terminator.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(request.data() + 24)), Utf8ToGbk("均线多头"))
        << "the server reads GBK";
    // Forty letters overrun the 32 bytes kept for the name. The explicit length of 40 reads from
    // +24 exactly to the end at +64, and keeps the zeros that a plain C string would stop at.
    const std::vector<uint8_t> longName = BuildScreeningRequest(CString(std::string(40, 'x').c_str()), 1, 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(longName.data() + 24), 40),
              std::string(32, 'x') + std::string(8, '\0'))
        << "32 bytes of the name, the rest of the packet zero";
}

class ServerScreeningTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FreeAllMarkets();
        AddTestMarket(0x1100, {{0x1101, {"600000", "600001"}}});
        std::filesystem::create_directories(std::filesystem::path(Native(ConditionFile())).parent_path());
        // Of the three sections, 技术 holds one condition with a description and one without. The
        // file is written directly and not through the profile functions, so the call with null
        // arguments that follows makes them drop any copy they still hold.
        std::ofstream(Native(ConditionFile()), std::ios::binary | std::ios::trunc)
            << "[说明]\n用法=只读\n[技术]\n均线多头=五日线在十日线上\n空条件=\n[形态]\n突破=\n";
        ::WritePrivateProfileStringA(nullptr, nullptr, nullptr, ConditionFile());
    }
    void TearDown() override
    {
        // The slot is null when a test has already destroyed its window. Otherwise the window goes
        // first and the queue is drained while the markets still exist.
        if (m_window)
            m_window->DestroyWindow();
        testing_support::DrainQueue();
        std::filesystem::remove(Native(ConditionFile()));
        ::WritePrivateProfileStringA(nullptr, nullptr, nullptr, ConditionFile());
        FreeAllMarkets();
    }
    // SendMessage returns only after the window has handled the event, so the event on the stack
    // and a packet passed as a temporary both live long enough. The result is the window's own: 1
    // for an answer it takes, 0 for one it leaves.
    LRESULT Deliver(const std::vector<uint8_t>& packet)
    {
        CommEvent event;
        event.m_nState = 4;
        event.m_nTotal = static_cast<int32_t>(packet.size());
        event.m_nReceived = event.m_nTotal;
        event.m_pData = const_cast<uint8_t*>(packet.data());
        static const UINT commData = RegisterWindowMessageA("PYM Comm Data");
        return m_window->SendMessage(commData, 0, reinterpret_cast<LPARAM>(&event));
    }

    // The window's constructor fills this through the address it is given, and it becomes null
    // again once the window is gone.
    TukDlgSrvCondition* m_window = nullptr;
};

TEST_F(ServerScreeningTest, CategoriesBecomeTabsAndTheAnswerOfItsOwnRequestFillsTheList)
{
    new TukDlgSrvCondition(nullptr, &m_window);
    ASSERT_TRUE(m_window && ::IsWindow(m_window->m_hWnd));
    auto* tabs = static_cast<CTabCtrl*>(m_window->GetDlgItem(TukDlgSrvCondition::kTabs));
    EXPECT_EQ(tabs->GetItemCount(), 2) << "说明 gets no tab";
    // Two conditions means that 技术 is the tab shown at the start, since 形态 has just one. The
    // description below belongs to its first condition.
    ASSERT_EQ(m_window->Conditions().GetItemCount(), 2);
    EXPECT_EQ(m_window->Description(), CString("五日线在十日线上"));

    const std::vector<StockCode> codes = {Code(0x1101, "600001"), Code(0x1101, "600000")};
    EXPECT_EQ(Deliver(Answer(m_window->OwnerKey() + 1, 20, codes)), 0) << "another window's answer";
    EXPECT_EQ(m_window->Result().GetItemCount(), 0);
    // 804 states a hundred codes and the packet holds two. The window still takes the answer and
    // lists what is there, in the packet's order: 600001 comes first although the market has
    // 600000 before it.
    EXPECT_EQ(Deliver(Answer(m_window->OwnerKey(), 4 + 800, codes)), 1);
    ASSERT_EQ(m_window->Result().GetItemCount(), 2);
    EXPECT_EQ(m_window->Result().GetItemText(0, 0), CString("600001"));
    Deliver(Answer(m_window->OwnerKey(), 4, {}));
    EXPECT_EQ(m_window->Result().GetItemCount(), 0) << "an answer of no stocks empties the list";

    // A condition without a description asks nothing and leaves the text shown.
    m_window->Conditions().SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    CString shown;
    m_window->GetDlgItemText(TukDlgSrvCondition::kDescription, shown);
    EXPECT_EQ(shown, CString("五日线在十日线上"));
    m_window->DestroyWindow();
    testing_support::DrainQueue();
    EXPECT_EQ(m_window, nullptr) << "the slot is cleared when the window goes";
}

}  // namespace
