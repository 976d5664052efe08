#pragma once
// What the tests of the server's answers over a generated data root share:
// fields read out of an answer, stock codes, and a fixture whose server
// loads the root's markets before each test, as it does when it starts.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "apps/datagen/DataGenerator.h"
#include "apps/loopback_server/LoopbackServer.h"
#include "comm/local/MarketIntradayFile.h"
#include "core/MarketTable.h"
#include "platform/base/DataRoot.h"

namespace loopback_test {

using Bytes = std::vector<uint8_t>;

// The field at the offset; zero past the answer's end.
template <class T>
T At(const Bytes& b, size_t offset)
{
    T v{};
    if (offset + sizeof(T) <= b.size())
        std::memcpy(&v, b.data() + offset, sizeof(T));
    return v;
}

inline StockCode Code(uint16_t type, const char* code)
{
    StockCode c{};
    c.Set(type, code);
    return c;
}

class ServedRootTest : public ::testing::Test {
protected:
    // A root of twelve stocks over a year, made once for the suite; the
    // markets it loaded are let go for the server to load.
    static void GenerateSmallRoot()
    {
        DataGenOptions options;
        options.stocks = 12;
        options.years = 1;
        std::string error;
        ASSERT_TRUE(GenerateDataRoot(options, nullptr, &error)) << error;
        CloseAllIntradayFiles();
        FreeAllMarkets();
    }
    void SetUp() override
    {
        loopback::ServerOptions options;
        options.dataRoot = DataRoot();
        server = std::make_unique<loopback::LoopbackServer>(options);
        ASSERT_TRUE(server->ServeDataRoot());
    }
    void TearDown() override
    {
        server.reset();
        CloseAllIntradayFiles();
        FreeAllMarkets();
    }

    std::unique_ptr<loopback::LoopbackServer> server;
};

}  // namespace loopback_test
