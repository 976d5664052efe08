/*
 * Checks the run log's line format, its size limit and its locking between threads by writing
 * through the log functions and reading the file back. The tests share the one real log path, so
 * each first removes or replaces the file, and they must not run at the same time.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "core/RunLog.h"
#include "platform/base/PathMap.h"

namespace {

std::string LogPath() { return ToNativePath(GetRunLogPath().str()); }

std::string ReadLog()
{
    std::ifstream in(LogPath(), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void MakeLogOfSize(uintmax_t size)
{
    std::filesystem::remove(LogPath());
    // resize_file needs an existing file, so an empty one is created before it is stretched.
    std::ofstream(LogPath(), std::ios::binary).close();
    std::filesystem::resize_file(LogPath(), size);
}

TEST(RunLogTest, LineAndErrorLineForm)
{
    std::filesystem::remove(LogPath());
    WriteErrorLog("QKTools", "StockManager", 3247, "打开港股静态文件失败");
    std::string log = ReadLog();
    std::regex line(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\t模块：QKTools  文件：StockManager 行：3247 \r\n\t\t\t描述：打开港股静态文件失败\r\n)");
    EXPECT_TRUE(std::regex_match(log, line)) << log;
    EXPECT_TRUE(GetRunLogPath().str().ends_with("Setting\\runlog.dat"));
}

TEST(RunLogTest, TenMegabyteRuleAtTheExactBoundary)
{
    MakeLogOfSize(RUN_LOG_MAX_BYTES);
    WriteRunLog("kept");
    EXPECT_GT(std::filesystem::file_size(LogPath()), static_cast<uintmax_t>(RUN_LOG_MAX_BYTES)) << "appended";

    MakeLogOfSize(RUN_LOG_MAX_BYTES + 1);
    WriteRunLog("fresh");
    std::string log = ReadLog();
    // The new line alone takes 27 bytes: 19 for the time, a tab, five letters and the line end.
    EXPECT_LT(log.size(), 64u) << "emptied before the new line";
    EXPECT_NE(log.find("\tfresh\r\n"), std::string::npos);
    std::filesystem::remove(LogPath());
}

TEST(RunLogTest, ConcurrentWritersNeverMixLines)
{
    std::filesystem::remove(LogPath());
    constexpr int kThreads = 8, kLines = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            std::string text = "writer " + std::to_string(t) + " " + std::string(300, static_cast<char>('a' + t));
            for (int i = 0; i < kLines; ++i)
                WriteRunLog(text.c_str());
        });
    }
    for (auto& th : threads)
        th.join();
    std::istringstream in(ReadLog());
    // getline drops the \n but leaves the \r, so the pattern ends with it. The letter class alone
    // would accept a mixture, so the text is also compared with its writer's own letter: writer 2
    // must have 300 times c.
    std::regex line(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\twriter (\d) ([a-h]{300})\r)");
    int count = 0;
    for (std::string l; std::getline(in, l); ++count) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(l, m, line)) << "mixed line: " << l.substr(0, 80);
        EXPECT_EQ(m[2].str(), std::string(300, static_cast<char>('a' + std::stoi(m[1].str()))));
    }
    // A lost line, or a file emptied midway, would leave fewer than 1600.
    EXPECT_EQ(count, kThreads * kLines);
    std::filesystem::remove(LogPath());
}

}  // namespace
