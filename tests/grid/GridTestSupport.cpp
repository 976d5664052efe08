/*
 * Builds the stock records and the process-wide setup that the grid tests run on. A global test
 * environment points the column catalogue at a file in a temporary folder, and frees the catalogue
 * before the folder goes. MakeStocks returns records that the caller owns and Pointers lends them
 * out, while InstallMarketStocks puts similar records into the market tables, which keep them.
 */
#include "GridTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "core/MarketData.h"
#include "core/MarketTable.h"
#include "grid/columns/ColumnCatalogue.h"
#include "tests/support/TempDir.h"

namespace grid_test {

namespace {

// Points the catalogue at a settings file of this process before any test
// builds it, so no test reads or writes the program folder's file.
class CatalogueEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        m_dir = std::make_unique<testing_support::TempDir>();
        m_file = (m_dir->path() / "ColProperty.cfg").string();
        SetColumnPropertyFile(m_file.c_str());
    }
    void TearDown() override
    {
        FreeColumnCatalogue();
        m_dir.reset();
    }
    std::string m_file;

private:
    std::unique_ptr<testing_support::TempDir> m_dir;
};

// Registered while statics are initialised, so it is in place before the tests run. googletest
// owns and deletes the object; this pointer just serves CatalogueFile, whose result is empty until
// SetUp has run.
CatalogueEnvironment* g_environment =
    static_cast<CatalogueEnvironment*>(::testing::AddGlobalTestEnvironment(new CatalogueEnvironment));

}  // namespace

ScopedProfileApp::ScopedProfileApp(const std::string& ini) : CWinApp("GridTest")
{
    // The base constructor's name is heap memory, so it is freed before being replaced. The new
    // one comes from strdup so that it can be released with free in the same way.
    std::free(const_cast<char*>(m_pszProfileName));
    m_pszProfileName = ::strdup(ini.c_str());
}

std::string CatalogueFile() { return g_environment->m_file; }

std::vector<std::unique_ptr<CStockInfo>> MakeStocks(int count, int32_t previousClose)
{
    std::vector<std::unique_ptr<CStockInfo>> stocks;
    for (int k = 0; k < count; ++k) {
        auto stock = std::make_unique<CStockInfo>();
        char code[16];
        // Codes and names count up together: k = 2 gives 600002 and 股票0002.
        std::snprintf(code, sizeof(code), "%06d", 600000 + k);
        stock->m_code.Set(0x1101, code);
        char name[32];
        std::snprintf(name, sizeof(name), "股票%04d", k);
        stock->SetName(name);
        stock->m_nRefPrice = previousClose;
        stock->m_nAvgVolume5 = 5000;
        stocks.push_back(std::move(stock));
    }
    return stocks;
}

std::vector<const CStockInfo*> Pointers(const std::vector<std::unique_ptr<CStockInfo>>& stocks)
{
    std::vector<const CStockInfo*> out;
    for (const auto& s : stocks)
        out.push_back(s.get());
    return out;
}

std::vector<const CStockInfo*> InstallMarketStocks(int count, int32_t previousClose)
{
    FreeAllMarkets();
    auto* market = new CMarketData(0x1100);
    CPtrArray* array = market->AllocMarketStocks(count);
    std::vector<const CStockInfo*> records;
    for (int k = 0; k < count; ++k) {
        // The array and its records belong to the market. The pointers handed back are borrowed
        // and end with FreeAllMarkets.
        auto* stock = static_cast<CStockInfo*>(array->GetAt(k));
        const std::string code = std::to_string(600000 + k);
        stock->m_code.Set(0x1101, code.c_str());
        // The number is not padded here: k = 2 gives 股票2, where MakeStocks gives 股票0002.
        stock->SetName(("股票" + std::to_string(k)).c_str());
        stock->m_nRefPrice = previousClose;
        // The last argument is the record's index in the array, so a lookup by code can find its
        // way back to the record.
        market->AddStockKeys(code.c_str(), "", "", k);
        records.push_back(stock);
    }
    market->m_nSubMarkets = 2;
    market->m_subMarkets[1].m_wType = 0x1101;
    // The count is narrowed to 16 bits, so it must not exceed 32767. The stocks are described in
    // slot 1, which is why two sub-markets are declared.
    market->m_subMarkets[1].m_nStockCount = static_cast<int16_t>(count);
    market->m_subMarkets[1].m_nPriceUnit = 1000;
    market->m_subMarkets[1].m_nDecimals = 2;
    EXPECT_TRUE(AddMarket(market));
    return records;
}

}  // namespace grid_test
