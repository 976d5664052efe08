#pragma once
// The moving cost distribution: for the bar under the cursor, the volume of a
// look-back window spread over the price rows of the figure's plot, split
// into age layers, and its painting beside the bars. The rows are sized to
// the plot, whatever its height. User-interface thread only.

#include <array>
#include <cstdint>
#include <vector>

#include "platform/base/WinTypes.h"

struct KLineRecord;
class CColorItem;
class CDC;
class CFont;
class CWinApp;

// Bits of the chart option word that choose the layers and the placement.
constexpr uint32_t COST_GROW_LEFT = 0x200000;
constexpr uint32_t COST_FIFTHS = 0x800000;
constexpr uint32_t COST_LIST_A = 0x1000000;
constexpr uint32_t COST_LIST_B = 0x2000000;

constexpr int COST_LAYERS = 11;
constexpr int32_t COST_NO_VALUE = -2147483647 - 1;

#pragma pack(push, 1)
// The program-wide settings, stored whole as one 148-byte profile value.
struct CostDistributionSettings {
    int32_t mode = 1;  // 1 triangular, 2 uniform
    std::array<int32_t, 4> reserved{};
    std::array<int32_t, 10> shortDays{5, 10, 15, 20, 25, 30, 35, 40, 45, 50};
    std::array<int32_t, 10> listA{10, 20, 30, 40, 50, 60, 70, 80, 90, 100};
    std::array<int32_t, 10> listB{10, 20, 30, 40, 50, 60, 70, 80, 90, 100};
    int32_t countA = 10;
    int32_t countB = 10;
};
static_assert(sizeof(CostDistributionSettings) == 148);

// The pane's cost record.
struct CostRecord {
    uint8_t valid = 0;
    int32_t unknown = 1;
    int32_t fixedDays = 500;
    uint8_t reserved[12] = {};
    double maxDensity = 0.0;
};
static_assert(sizeof(CostRecord) == 29);
#pragma pack(pop)

// What the computation needs of the figure: its value range and plot height.
struct CostScale {
    double high = 0.0;
    double low = 0.0;
    int plotHeight = 0;
};

// What the painting needs of the figure and the public data.
struct CostPaintTarget {
    RECT plot{};                        // the engine's plot rectangle
    RECT legend{};                      // where legend and statistics go
    COLORREF background = RGB(0, 0, 0);  // colour item 4
    CFont* font = nullptr;              // font item 2025, NULL keeps the DC's
    int64_t tradableCapital = COST_NO_VALUE;
};

class CCostDistribution {
public:
    CostDistributionSettings& Settings() { return m_settings; }
    const CostDistributionSettings& Settings() const { return m_settings; }
    // The settings as the 148-byte value "MoveCostData" of section "UserData";
    // a value of any other size is refused and the settings stay.
    BOOL SaveSettings(CWinApp& app) const;
    BOOL LoadSettings(CWinApp& app);

    // capital: total share capital in units of 10,000 shares, COST_NO_VALUE
    // without finance data. FALSE when nothing could be computed.
    BOOL Calc(const KLineRecord* bars, int count, CostRecord* record, int cursor, const CostScale& scale,
              uint32_t options, int64_t capital);

    // 0 when the record is invalid (nothing drawn), 1 after painting. The
    // colour table holds the 11 layer colours; entry 0 gives pen style and width.
    int Paint(CDC* dc, const CostRecord& record, const std::array<CColorItem, COST_LAYERS>& colors,
              const CostPaintTarget& target, uint32_t options) const;

    // Results of the last computation.
    int Rows() const { return static_cast<int>(m_layers[0].size()); }
    double Layer(int k, int row) const { return m_layers[static_cast<size_t>(k)][static_cast<size_t>(row)]; }
    int32_t Date() const { return m_date; }
    double ProfitRatio() const { return m_profitRatio; }
    double CloseRow() const { return m_closeRow; }
    const std::array<double, 10>& PercentA() const { return m_percentA; }
    const std::array<double, 10>& PercentB() const { return m_percentB; }

private:
    int LayerOf(int age, int previous, int window, uint32_t options) const;
    void Spread(std::vector<double>& rows, int top, int bottom, int64_t weight) const;
    void Stack(CostRecord* record, uint32_t options);
    void Summarise(const KLineRecord& bar, const CostScale& scale, double span, uint32_t options);
    void PaintLayers(CDC* dc, const CostPaintTarget& target, const std::array<CColorItem, COST_LAYERS>& colors,
                     double maxDensity, uint32_t options) const;
    void PaintLegend(CDC* dc, const CostPaintTarget& target, const std::array<CColorItem, COST_LAYERS>& colors,
                     uint32_t options) const;

    CostDistributionSettings m_settings;
    std::array<std::vector<double>, COST_LAYERS> m_layers;
    int32_t m_date = 0;
    double m_profitRatio = 0.0;
    double m_closeRow = 0.0;
    std::array<double, 10> m_percentA{};
    std::array<double, 10> m_percentB{};
};
