// Information file answers (0x0501 to 0x0503) whose tree line names a
// provider or key that climbs out of the information data, sent by the
// loopback server to the running program: each stores nothing and the run
// log says why, while a plain answer sent after them is stored below the
// information data as usual.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/TextEncoding.h"
#include "tests/apps/tidemark/InfoPushPackets.h"
#include "tests/apps/tidemark/ProgramUnderTest.h"
#include "tests/support/WaitBound.h"

namespace {

using namespace e2e;
namespace fs = std::filesystem;

// A file answer of the type for 600000 (market 0x1101): the tree line at
// 32, the file's relative name at 224, its bytes after 420.
std::string FileAnswerHex(uint16_t type, const std::string& treeLine, const std::string& name)
{
    const std::string data = "hostile";
    std::vector<uint8_t> answer(420 + data.size(), 0);
    std::memcpy(answer.data(), &type, 2);
    const uint16_t market = 0x1101;
    std::memcpy(answer.data() + 8, &market, 2);
    std::memcpy(answer.data() + 10, "600000", 6);
    const std::string line = Utf8ToGbk(treeLine.c_str());
    std::memcpy(answer.data() + 32, line.data(), std::min<size_t>(line.size(), 127));
    std::memcpy(answer.data() + 224, name.data(), std::min<size_t>(name.size(), 191));
    const auto length = static_cast<uint32_t>(data.size());
    std::memcpy(answer.data() + 416, &length, 4);
    std::memcpy(answer.data() + 420, data.data(), data.size());
    return HexOf(answer);
}

// The files below the folder whose names begin with the prefix.
std::vector<fs::path> FilesNamed(const fs::path& folder, const std::string& prefix)
{
    std::vector<fs::path> found;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error))
        if (it->is_regular_file() && it->path().filename().string().rfind(prefix, 0) == 0)
            found.push_back(it->path());
    return found;
}

class HostileInfoAnswersTest : public ConnectedScreenTest {
protected:
    std::string RunLog() const { return ReadFile(m_root.str() + "Setting/runlog.dat"); }
};

TEST_F(HostileInfoAnswersTest, ATreeLineThatLeavesTheInformationDataStoresNothing)
{
    ASSERT_NO_FATAL_FAILURE(StartConnected());
    const fs::path root(m_root.str());
    // Every place these reach lies inside the data root, where the search
    // below looks; an absolute one names a folder of the root itself.
    const std::string absolute = (root / "outside").string();
    const std::vector<std::pair<std::string, std::string>> hostile = {
        {"..", "k"},
        {"..\\outside", "k"},
        {"../outside", "k"},
        {"P", "..\\..\\outside"},
        {"P", "a\\..\\..\\..\\outside"},
        {absolute, "k"},
        {"P", absolute},
    };
    int serial = 0;
    for (const uint16_t type : {0x0501, 0x0502, 0x0503})
        for (const auto& [provider, key] : hostile) {
            const std::string line = "%s公司资讯;" + provider + ";" + key + ";infopath.ini";
            ASSERT_TRUE(m_server->Command(
                "push " + FileAnswerHex(type, line, "escape" + std::to_string(serial++) + ".txt")))
                << line;
        }
    // Answers come in order on the one connection: once the plain one is
    // stored, every hostile one before it has been handled.
    ASSERT_TRUE(m_server->Command("push " + FileAnswerHex(0x0501, "%s公司资讯;P;k;infopath.ini", "plain.txt")));
    std::vector<fs::path> plain;
    const auto deadline = testing_support::DeadlineAfter(30s);
    while ((plain = FilesNamed(root, "plain.txt")).empty() && std::chrono::steady_clock::now() < deadline &&
           !m_program->Ended())
        m_x->WaitForWindowTitled(*m_program, "no such window", 100ms);
    ASSERT_EQ(plain.size(), 1u) << "the plain answer was not stored";
    const fs::path infoData = plain.front().parent_path().parent_path().parent_path();
    EXPECT_EQ(plain.front().parent_path().filename(), "k");
    EXPECT_EQ(plain.front().parent_path().parent_path().filename(), "P");

    for (const fs::path& escaped : FilesNamed(root, "escape"))
        ADD_FAILURE() << "a hostile answer was stored at " << escaped << " (the information data is " << infoData
                      << ")";
    EXPECT_FALSE(fs::exists(root / "outside")) << "a folder outside the information data was made";
    const std::string log = RunLog();
    size_t refusals = 0;
    for (size_t at = log.find("资讯目录越出资讯数据目录"); at != std::string::npos;
         at = log.find("资讯目录越出资讯数据目录", at + 1))
        ++refusals;
    EXPECT_EQ(refusals, 3 * hostile.size()) << "each refusal is logged:\n" << log;
    EXPECT_FALSE(m_program->Ended()) << "the program went down";
}

}  // namespace
