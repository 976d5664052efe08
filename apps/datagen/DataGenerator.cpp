#include "apps/datagen/DataGenerator.h"
#include "apps/datagen/SystemFormulas.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "apps/datagen/CompanyInfo.h"
#include "apps/datagen/QuoteImage.h"
#include "apps/datagen/RankingAnswer.h"
#include "apps/datagen/MoneyFlowBars.h"
#include "apps/datagen/ToolDefaults.h"
#include "comm/local/AnswerStorage.h"
#include "comm/CommSiteConfig.h"
#include "comm/local/HisDataBaseFile.h"
#include "comm/local/HistoryFiles.h"
#include "comm/local/LocalDataRoots.h"
#include "comm/local/MarketIntradayFile.h"
#include "comm/local/MassDataFile.h"
#include "comm/local/PeriodMerger.h"
#include "core/DateValues.h"
#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "core/MarketTable.h"
#include "core/MarketTableLoader.h"
#include "platform/base/File.h"
#include "platform/base/Profile.h"
#include "platform/base/TextEncoding.h"
#include "pages/ReportTabMenus.h"

namespace {

constexpr int kPriceUnit = 1000;  // prices are stored in thousandths of a yuan
constexpr int kMinutesPerDay = 240;

// --- deterministic randomness -------------------------------------------------
// mt19937_64 is fully specified; the distributions are our own so the numbers
// are the same with every standard library.
class Random {
public:
    explicit Random(uint64_t seed) : m_engine(seed) {}
    double Uniform() { return static_cast<double>(m_engine() >> 11) * (1.0 / 9007199254740992.0); }
    double Normal()
    {
        if (m_hasSpare) {
            m_hasSpare = false;
            return m_spare;
        }
        double u1 = 0.0;
        while (u1 <= 1e-300)
            u1 = Uniform();
        double u2 = Uniform();
        double radius = std::sqrt(-2.0 * std::log(u1));
        m_spare = radius * std::sin(2.0 * M_PI * u2);
        m_hasSpare = true;
        return radius * std::cos(2.0 * M_PI * u2);
    }
    bool Chance(double p) { return Uniform() < p; }

private:
    std::mt19937_64 m_engine;
    double m_spare = 0.0;
    bool m_hasSpare = false;
};

uint64_t HashText(const std::string& text)
{
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

// --- calendar -------------------------------------------------------------------

int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d)
{
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

int32_t CivilFromDays(int64_t z)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t y = yoe + era * 400;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const int64_t m = mp + (mp < 10 ? 3 : -9);
    y += m <= 2;
    return static_cast<int32_t>(y * 10000 + m * 100 + d);
}

bool IsHoliday(int32_t date)
{
    int md = date % 10000;
    return md <= 103 || (md >= 501 && md <= 503) || (md >= 1001 && md <= 1007);
}

// Trading days from the same day `years` years before date up to date.
std::vector<int32_t> TradingCalendar(int32_t date, int years)
{
    int64_t last = DaysFromCivil(date / 10000, date / 100 % 100, date % 100);
    int64_t first = DaysFromCivil(date / 10000 - years, date / 100 % 100, std::min(date % 100, 28));
    std::vector<int32_t> days;
    for (int64_t d = first; d <= last; ++d) {
        int weekday = static_cast<int>(((d % 7) + 7 + 4) % 7);  // 0 Sunday
        int32_t civil = CivilFromDays(d);
        if (weekday != 0 && weekday != 6 && (!IsHoliday(civil) || civil == date))
            days.push_back(civil);
    }
    return days;
}

// Minute of day at which trading minute i (0..239) ends: 9:31..11:30, 13:01..15:00.
int MinuteEnd(int i) { return i < 120 ? 9 * 60 + 31 + i : 13 * 60 + 1 + (i - 120); }

// A 24-byte tick as the tick readers take it: the minute index of the
// trading day (0 is the opening 9:30, so minute i ends at index i + 1), the
// second within that minute, the price, the day's cumulative volume in
// shares, the best bid and ask, and the day's cumulative trade count.
void PutTick(uint8_t* out, int minuteOfDay, int second, int32_t price, int64_t cumulativeShares, int32_t bid,
             int32_t ask, int32_t trades)
{
    const uint16_t index = static_cast<uint16_t>(minuteOfDay + 1);
    const uint8_t seconds = static_cast<uint8_t>(second);
    const int32_t rest[5] = {price, static_cast<int32_t>(std::min<int64_t>(cumulativeShares, INT32_MAX)), bid, ask,
                             trades};
    std::memset(out, 0, INTRADAY_TICK_SIZE);
    std::memcpy(out, &index, 2);
    out[3] = seconds;
    std::memcpy(out + 4, rest, sizeof(rest));
}

// --- the listings -------------------------------------------------------------------

struct Listing {
    uint16_t type;
    const char* code;
    const char* name;
    const char* pinyin;
    double price;  // yuan (points for indices) at the start of the series
};

const Listing kIndices[] = {
    {0x1100, "1A0001", "上证指数", "SZZS", 2100.0}, {0x1100, "1A0002", "A股指数", "AGZS", 2200.0},
    {0x1100, "1A0003", "B股指数", "BGZS", 250.0},   {0x1200, "2A01", "深证成指", "SZCZ", 8000.0},
    {0x1200, "2A02", "成份A指", "CFAZ", 8500.0},    {0x1200, "2A03", "成份B指", "CFBZ", 5000.0},
};

const Listing kStocks[] = {
    {0x1101, "600000", "浦发银行", "PFYH", 9.5},   {0x1201, "000001", "平安银行", "PAYH", 7.5},
    {0x1101, "600519", "贵州茅台", "GZMT", 180.0}, {0x1201, "000002", "万科A", "WKA", 8.0},
    {0x1101, "600036", "招商银行", "ZSYH", 12.0},  {0x1201, "000858", "五粮液", "WLY", 22.0},
    {0x1101, "601318", "中国平安", "ZGPA", 35.0},  {0x1201, "000333", "美的集团", "MDJT", 30.0},
    {0x1101, "601398", "工商银行", "GSYH", 4.2},   {0x1201, "000651", "格力电器", "GLDQ", 25.0},
    {0x1101, "600276", "恒瑞医药", "HRYY", 30.0},  {0x1201, "002594", "比亚迪", "BYD", 50.0},
    {0x1101, "601988", "中国银行", "ZGYH", 3.0},   {0x1201, "300750", "宁德时代", "NDSD", 60.0},
    {0x1101, "601857", "中国石油", "ZGSY", 9.0},   {0x1201, "002415", "海康威视", "HKWS", 20.0},
    {0x1101, "600028", "中国石化", "ZGSH", 4.5},   {0x1201, "000063", "中兴通讯", "ZXTX", 15.0},
    {0x1101, "600030", "中信证券", "ZXZQ", 12.0},  {0x1201, "300059", "东方财富", "DFCF", 8.0},
    {0x1101, "600887", "伊利股份", "YLGF", 15.0},  {0x1201, "000725", "京东方A", "JDFA", 2.5},
    {0x1101, "601166", "兴业银行", "XYYH", 10.0},  {0x1201, "000568", "泸州老窖", "LZLJ", 25.0},
    {0x1101, "600104", "上汽集团", "SQJT", 15.0},  {0x1101, "600016", "民生银行", "MSYH", 6.0},
    {0x1101, "601088", "中国神华", "ZGSH", 15.0},  {0x1101, "600585", "海螺水泥", "HLSN", 15.0},
    {0x1101, "600690", "海尔智家", "HEZJ", 10.0},  {0x1101, "600050", "中国联通", "ZGLT", 4.0},
    {0x1101, "600019", "宝钢股份", "BGGF", 5.0},   {0x1101, "600048", "保利发展", "BLFZ", 7.0},
    {0x1101, "600009", "上海机场", "SHJC", 18.0},  {0x1101, "600004", "白云机场", "BYJC", 9.0},
};

// The B shares of the linked A/B/H companies ("UniteAnalyseStock.ini"),
// each listed when its A share is: Shanghai's in US dollars, Shenzhen's in
// Hong Kong dollars, below the A share's price as B shares trade.
struct BListing {
    Listing share;
    uint16_t aType;
    const char* aCode;
};
const BListing kBShares[] = {
    {{0x1102, "900901", "海螺B股", "HLBG", 1.6}, 0x1101, "600585"},
    {{0x1202, "200002", "万科B", "WKB", 6.2}, 0x1201, "000002"},
};

// The companies of the linked A/B/H analysis: the A share and the H share
// of each.
struct LinkedCompany {
    uint16_t aType;
    const char* a;
    const char* h;
};
const LinkedCompany kLinkedCompanies[] = {
    {0x1101, "601318", "02318"}, {0x1101, "601398", "01398"}, {0x1101, "600036", "03968"},
    {0x1201, "000002", "02202"}, {0x1101, "601988", "03988"}, {0x1101, "600585", "00914"},
    {0x1201, "000063", "00763"}, {0x1101, "601857", "00857"},
};

// The futures market's one contract.
const Listing kFuturesContract = {0x4501, "IF2406", "股指2406", "GZ2406", 3600.0};

// The H shares of the linked A/B/H companies ("UniteAnalyseStock.ini") on
// the Hong Kong main board, named as Hong Kong lists them.
const Listing kHShares[] = {
    {0x2101, "02318", "中國平安", "ZGPA", 45.0}, {0x2101, "01398", "工商銀行", "GSYH", 4.5},
    {0x2101, "03968", "招商銀行", "ZSYH", 30.0}, {0x2101, "02202", "萬科企業", "WKQY", 6.0},
    {0x2101, "03988", "中國銀行", "ZGYH", 3.2},  {0x2101, "00914", "海螺水泥", "HLSN", 18.0},
    {0x2101, "00763", "中興通訊", "ZXTX", 20.0}, {0x2101, "00857", "中國石油股份", "ZGSY", 6.5},
};

struct StockPlan {
    StockCode code;
    std::string name;    // UTF-8
    std::string pinyin;
    bool index = false;
    double startPrice = 10.0;
    double sigma = 0.02;     // daily volatility
    double baseVolume = 0;   // lots per day
    double limit = 0.10;     // daily price limit, 0 for none
    int dividendDaysAgo = 0;  // trading days before today of a fixed dividend, 0 for none
};

std::vector<StockPlan> PlanListings(const DataGenOptions& options)
{
    std::vector<StockPlan> plans;
    for (const Listing& l : kIndices) {
        StockPlan p;
        p.code.Set(l.type, l.code);
        p.name = l.name;
        p.pinyin = l.pinyin;
        p.index = true;
        p.startPrice = l.price;
        p.sigma = 0.013;
        p.baseVolume = l.type == 0x1100 ? 2.0e8 : 1.5e8;
        p.limit = 0;
        plans.push_back(p);
    }
    std::set<std::string> taken;
    int wanted = std::max(options.stocks, 0);
    for (const Listing& l : kStocks) {
        if (static_cast<int>(taken.size()) >= wanted)
            break;
        StockPlan p;
        p.code.Set(l.type, l.code);
        p.name = l.name;
        p.pinyin = l.pinyin;
        p.startPrice = l.price;
        p.limit = std::strncmp(l.code, "300", 3) == 0 ? 0.20 : 0.10;
        // The demo's first stock goes ex-dividend within the day chart's
        // first screen, so its chart always carries an ex-rights mark.
        if (l.type == 0x1101 && std::strcmp(l.code, "600000") == 0)
            p.dividendDaysAgo = 12;
        taken.insert(std::to_string(l.type) + l.code);
        plans.push_back(p);
    }
    // Synthetic stocks alternate between the markets, on codes no real
    // listing above uses.
    int next[2] = {600100, 100};
    for (int k = static_cast<int>(taken.size()); k < wanted; ++k) {
        int market = k % 2;
        uint16_t type = market == 0 ? 0x1101 : 0x1201;
        char code[8];
        do {
            std::snprintf(code, sizeof(code), "%06d", next[market]++);
        } while (taken.count(std::to_string(type) + code));
        taken.insert(std::to_string(type) + code);
        StockPlan p;
        p.code.Set(type, code);
        char name[32];
        std::snprintf(name, sizeof(name), "样本%04d", k);
        p.name = name;
        char pinyin[16];
        std::snprintf(pinyin, sizeof(pinyin), "YB%04d", k);
        p.pinyin = pinyin;
        plans.push_back(p);
    }
    // The B shares last, so the A shares' order (and the day databases of
    // the first of them) stays as it was.
    for (const BListing& b : kBShares) {
        if (!taken.count(std::to_string(b.aType) + b.aCode))
            continue;
        StockPlan p;
        p.code.Set(b.share.type, b.share.code);
        p.name = b.share.name;
        p.pinyin = b.share.pinyin;
        p.startPrice = b.share.price;
        plans.push_back(p);
    }
    for (StockPlan& p : plans) {
        Random r(HashText(p.code.GetCode().str()) ^ 0x5eed);
        if (!p.index) {
            if (p.startPrice == 10.0)
                p.startPrice = std::exp(std::log(3.0) + r.Uniform() * std::log(30.0));  // 3 to 90 yuan
            p.sigma = 0.015 + r.Uniform() * 0.02;
            p.baseVolume = 2.0e4 + r.Uniform() * 4.0e5 / std::sqrt(p.startPrice);
        }
    }
    return plans;
}

// --- price series -------------------------------------------------------------------

struct ExRightsEvent {
    int32_t date;
    float bonus;     // shares per share
    float dividend;  // yuan per share
};

struct Minute {
    int32_t open, high, low, close;
    int32_t volume;  // lots
    int32_t amount;  // thousands of yuan
};

struct DayPath {
    int32_t date;
    int32_t prevClose;
    std::vector<Minute> minutes;  // 240 when the day has minute data
};

// The trades of minute i of a day (the tick database's and the intraday
// file's), as the quote image counts them.
std::vector<MinuteTrade> TradesOf(const DayPath& day, int i)
{
    const Minute& m = day.minutes[static_cast<size_t>(i)];
    KLineRecord bar{};
    bar.m_nOpen = m.open;
    bar.m_nHigh = m.high;
    bar.m_nLow = m.low;
    bar.m_nClose = m.close;
    bar.m_nVolume = m.volume;
    return MinuteTrades(bar, i == 0 ? day.prevClose : day.minutes[static_cast<size_t>(i) - 1].close, i == 0);
}

struct Series {
    std::vector<KLineRecord> days;
    std::vector<DayPath> recent;  // the newest days with minutes, oldest first
    std::vector<ExRightsEvent> events;
};

// How much of its distance from the listing's price (in log terms) a
// day's move takes back.
constexpr double kReversion = 0.004;

int32_t Scaled(double yuan) { return static_cast<int32_t>(std::llround(yuan * kPriceUnit)); }

// Rounds to the price tick (0.01 yuan).
double ToTick(double yuan) { return std::max(0.01, std::round(yuan * 100.0) / 100.0); }

int32_t AmountOf(int32_t volumeLots, int32_t averagePrice)
{
    // lots * 100 shares * price (1/1000 yuan) / 1000 -> yuan; / 1000 -> thousands.
    return static_cast<int32_t>(std::min<int64_t>(INT32_MAX, static_cast<int64_t>(volumeLots) * averagePrice / 10000));
}

// The intraday path of one day: a Brownian bridge from open to close that
// stays inside the day's limits; volumes follow the usual U shape.
std::vector<Minute> MinutePath(Random& random, double open, double close, double sigma, double down, double up,
                               double dayVolume, bool index)
{
    std::vector<Minute> minutes(kMinutesPerDay);
    std::array<double, kMinutesPerDay + 1> path{};
    double walk = 0.0;
    std::array<double, kMinutesPerDay + 1> raw{};
    for (int i = 1; i <= kMinutesPerDay; ++i) {
        walk += random.Normal();
        raw[static_cast<size_t>(i)] = walk;
    }
    double step = sigma * open / std::sqrt(static_cast<double>(kMinutesPerDay));
    for (int i = 0; i <= kMinutesPerDay; ++i) {
        double t = static_cast<double>(i) / kMinutesPerDay;
        double bridge = raw[static_cast<size_t>(i)] - t * raw[kMinutesPerDay];
        double price = open + (close - open) * t + bridge * step;
        path[static_cast<size_t>(i)] = std::clamp(price, down, up);
    }
    path[kMinutesPerDay] = close;
    double weights = 0.0;
    std::array<double, kMinutesPerDay> shape{};
    for (int i = 0; i < kMinutesPerDay; ++i) {
        double x = (i + 0.5) / kMinutesPerDay;
        shape[static_cast<size_t>(i)] = (1.0 + 3.0 * (x - 0.5) * (x - 0.5) * 4.0) * std::exp(0.3 * random.Normal());
        weights += shape[static_cast<size_t>(i)];
    }
    for (int i = 0; i < kMinutesPerDay; ++i) {
        double a = ToTick(path[static_cast<size_t>(i)]);
        double b = ToTick(path[static_cast<size_t>(i) + 1]);
        double wiggle = std::abs(random.Normal()) * step * 0.3;
        Minute& m = minutes[static_cast<size_t>(i)];
        m.open = Scaled(a);
        m.close = Scaled(b);
        m.high = Scaled(std::min(ToTick(std::max(a, b) + wiggle), up));
        m.low = Scaled(std::max(ToTick(std::min(a, b) - wiggle), down));
        m.high = std::max({m.high, m.open, m.close});
        m.low = std::min({m.low, m.open, m.close});
        m.volume = std::max(1, static_cast<int32_t>(dayVolume * shape[static_cast<size_t>(i)] / weights));
        m.amount = AmountOf(m.volume, index ? 10 * kPriceUnit : (m.open + m.close) / 2);
    }
    return minutes;
}

Series GenerateSeries(const StockPlan& plan, const std::vector<int32_t>& calendar, int minuteDays, uint32_t seed)
{
    Random random(HashText(plan.code.GetCode().str() + std::to_string(plan.code.m_wMarket)) ^ (uint64_t{seed} << 17));
    Series series;
    series.days.reserve(calendar.size());
    double close = plan.startPrice;
    double drift = 0.0001;
    // An index has no share price: its turnover is priced at a typical 10 yuan share.
    auto amountOf = [&plan](int32_t volume, int32_t price) { return AmountOf(volume, plan.index ? 10 * kPriceUnit : price); };
    int lastDividendYear = 0;
    size_t firstMinuteDay = calendar.size() > static_cast<size_t>(minuteDays) ? calendar.size() - minuteDays : 0;
    for (size_t i = 0; i < calendar.size(); ++i) {
        int32_t date = calendar[i];
        double reference = close;
        // A dividend (now and then with bonus shares) in early summer.
        int year = date / 10000;
        int md = date % 10000;
        if (!plan.index && i > 0 && md >= 615 && year != lastDividendYear) {
            lastDividendYear = year;
            if (random.Chance(0.6)) {
                ExRightsEvent e{date, 0.0f, static_cast<float>(std::round(close * (0.005 + 0.025 * random.Uniform()) * 1000) / 1000)};
                if (random.Chance(0.15))
                    e.bonus = static_cast<float>(std::array<double, 4>{0.1, 0.2, 0.3, 0.5}[static_cast<size_t>(random.Uniform() * 4) % 4]);
                reference = ToTick((close - e.dividend) / (1.0 + e.bonus));
                series.events.push_back(e);
            }
        }
        const bool plannedDividend = plan.dividendDaysAgo > 0 && i + plan.dividendDaysAgo == calendar.size() &&
                                     (series.events.empty() || series.events.back().date != date);
        if (plannedDividend) {
            ExRightsEvent e{date, 0.0f, static_cast<float>(std::round(close * 30.0) / 1000)};
            reference = ToTick(close - e.dividend);
            series.events.push_back(e);
        }
        double sigma = plan.sigma;
        // The walk leans back toward the listing's price, so ten years of it
        // keep a share's price within what shares trade at (not a few cents
        // or thousands of yuan).
        double r = drift + sigma * random.Normal() - kReversion * std::log(reference / plan.startPrice);
        if (random.Chance(0.015))
            r *= 3.0;  // news days
        double up = plan.limit > 0 ? ToTick(reference * (1.0 + plan.limit)) : reference * 10.0;
        double down = plan.limit > 0 ? ToTick(reference * (1.0 - plan.limit)) : 0.01;
        double newClose = std::clamp(ToTick(reference * (1.0 + r)), down, up);
        double open = std::clamp(ToTick(reference * (1.0 + sigma * 0.35 * random.Normal())), down, up);
        double dayVolume = plan.baseVolume * std::exp(0.35 * random.Normal()) * (1.0 + 2.0 * std::abs(r) / sigma);
        if (plan.limit > 0 && (newClose >= up || newClose <= down))
            dayVolume *= 0.6;  // a sealed limit trades little

        KLineRecord bar{};
        bar.m_nDate = date;
        if (i >= firstMinuteDay) {
            DayPath day{date, Scaled(reference), MinutePath(random, open, newClose, sigma, down, up, dayVolume, plan.index)};
            bar.m_nOpen = day.minutes.front().open;
            bar.m_nClose = day.minutes.back().close;
            bar.m_nHigh = bar.m_nOpen;
            bar.m_nLow = bar.m_nOpen;
            int64_t volume = 0;
            int64_t amount = 0;
            for (const Minute& m : day.minutes) {
                bar.m_nHigh = std::max(bar.m_nHigh, m.high);
                bar.m_nLow = std::min(bar.m_nLow, m.low);
                volume += m.volume;
                amount += m.amount;
            }
            bar.m_nVolume = static_cast<int32_t>(std::min<int64_t>(volume, INT32_MAX));
            bar.m_nAmount = static_cast<int32_t>(std::min<int64_t>(amount, INT32_MAX));
            series.recent.push_back(std::move(day));
        } else {
            double high = std::min(ToTick(std::max(open, newClose) * (1.0 + std::abs(random.Normal()) * sigma * 0.5)), up);
            double low = std::max(ToTick(std::min(open, newClose) * (1.0 - std::abs(random.Normal()) * sigma * 0.5)), down);
            bar.m_nOpen = Scaled(open);
            bar.m_nClose = Scaled(newClose);
            bar.m_nHigh = std::max({Scaled(high), bar.m_nOpen, bar.m_nClose});
            bar.m_nLow = std::min({Scaled(low), bar.m_nOpen, bar.m_nClose});
            bar.m_nVolume = static_cast<int32_t>(std::min(dayVolume, 2.0e9));
            bar.m_nAmount = amountOf(bar.m_nVolume, (bar.m_nOpen + bar.m_nHigh + bar.m_nLow + bar.m_nClose) / 4);
        }
        series.days.push_back(bar);
        close = newClose;
    }
    return series;
}

// --- writers --------------------------------------------------------------------------

class Failure {
public:
    explicit Failure(std::string text) : text(std::move(text)) {}
    std::string text;
};

void WriteWholeFile(const CString& path, const void* bytes, size_t size)
{
    if (path.IsEmpty())
        throw Failure("no path for a file");
    CFile file;
    CFileException error;
    if (!file.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary | CFile::shareDenyNone, &error))
        throw Failure(std::string("cannot create ") + path.GetString());
    if (size)
        file.Write(bytes, static_cast<UINT>(size));
    file.Close();
}

void WriteBars(const StockCode& code, int kind, int16_t period, const KLineRecord* bars, int count)
{
    if (count <= 0)
        return;
    WriteWholeFile(GetHistoryFilePath(&code, kind, HISTORY_PATH_CODE, nullptr, &period), bars,
                   static_cast<size_t>(count) * sizeof(KLineRecord));
}

void WriteMerged(const StockCode& code, std::vector<KLineRecord>& input, uint16_t base, int16_t multiplier, int kind,
                 int16_t period)
{
    KLineRequestBody body{};
    body.m_nPeriod = multiplier;
    body.m_wKind = base;
    body.m_code = code;
    if (KLineBuffer* merged = ReadHistoryData(input.data(), static_cast<int>(input.size()), &body, MERGE_HOLDER_B, 0))
        WriteBars(code, kind, period, merged->m_pRecords, merged->m_nCount);
}

CMarketData* BuildMarket(uint16_t key, const char* name, const char* indexName, const char* stockName,
                         const std::vector<const StockPlan*>& stocks, const std::vector<Series>& series,
                         const std::vector<size_t>& seriesIndex, int32_t date, const char* bShareName = nullptr)
{
    auto* market = new CMarketData(key);
    CopyToGbkField(market->m_szName, sizeof(market->m_szName), name);
    market->m_wType = key;
    market->m_nTradeDate = date;
    // The stocks come sorted by their sub-market (the type's low digit):
    // indices, the A shares, then the B shares when there are any.
    int counts[3] = {};
    for (const StockPlan* p : stocks)
        ++counts[std::min(p->code.m_wMarket & 0xF, 2)];
    const int subMarkets = counts[2] > 0 && bShareName ? 3 : 2;
    market->m_nSubMarkets = static_cast<int16_t>(subMarkets);
    const char* names[3] = {indexName, stockName, bShareName};
    int first = 0;
    for (int sub = 0; sub < subMarkets; ++sub) {
        SubMarketInfo& s = market->m_subMarkets[sub];
        CopyToGbkField(s.m_szName, sizeof(s.m_szName), names[sub]);
        CopyToGbkField(market->m_szSubNames[sub], sizeof(market->m_szSubNames[sub]), names[sub]);
        s.m_wType = static_cast<uint16_t>(key | sub);
        // Without a B sub-market every share counts as the stocks'.
        const int count = sub == 1 && subMarkets == 2 ? counts[1] + counts[2] : counts[sub];
        s.m_nStockCount = static_cast<int16_t>(count);
        s.m_nFirstIndex = static_cast<int16_t>(first);
        first += count;
        s.m_nPriceUnit = kPriceUnit;
        s.m_nLastMinute = kMinutesPerDay;
        s.m_nCurMinute = kMinutesPerDay;
        s.m_sessions[0] = {570, 690};
        s.m_sessions[1] = {780, 900};
        // Shanghai's B shares are quoted in US dollars to the tenth of a cent.
        s.m_nDecimals = sub == 2 && key == 0x1100 ? 3 : 2;
    }
    CPtrArray* array = market->AllocMarketStocks(static_cast<int>(stocks.size()));
    for (size_t i = 0; i < stocks.size(); ++i) {
        auto* info = static_cast<CStockInfo*>(array->GetAt(static_cast<int>(i)));
        const StockPlan& plan = *stocks[i];
        const std::vector<KLineRecord>& days = series[seriesIndex[i]].days;
        info->m_code = plan.code;
        info->SetName(plan.name.c_str());
        std::memset(info->m_szPinyin, 0, sizeof(info->m_szPinyin));
        std::memcpy(info->m_szPinyin, plan.pinyin.data(), std::min<size_t>(plan.pinyin.size(), 16));
        size_t n = days.size();
        info->m_nRefPrice = n >= 2 ? days[n - 2].m_nClose : (n ? days[0].m_nOpen : 0);
        int64_t volume = 0;
        int counted = 0;
        for (size_t d = n >= 6 ? n - 6 : 0; d + 1 < n; ++d, ++counted)
            volume += days[d].m_nVolume;
        info->m_nAvgVolume5 = counted ? static_cast<int32_t>(volume / counted) : 0;
        market->AddStockKeys(info->GetCode(), info->GetName(), info->GetPinyin(), static_cast<int>(i));
    }
    AddMarket(market);
    return GetMarketInfo(key);
}

// The one-minute bars of a day, stamped with their packed minute time.
std::vector<KLineRecord> MinuteBars(const DayPath& day)
{
    const int year = day.date / 10000, month = day.date / 100 % 100, dom = day.date % 100;
    std::vector<KLineRecord> bars;
    bars.reserve(day.minutes.size());
    for (size_t m = 0; m < day.minutes.size(); ++m) {
        const Minute& mm = day.minutes[m];
        const int end = MinuteEnd(static_cast<int>(m));
        KLineRecord r{};
        r.m_nDate = static_cast<int32_t>(MakePackedMinuteTime(year, month, dom, end / 60, end % 60));
        r.m_nOpen = mm.open;
        r.m_nHigh = mm.high;
        r.m_nLow = mm.low;
        r.m_nClose = mm.close;
        r.m_nVolume = mm.volume;
        r.m_nAmount = mm.amount;
        bars.push_back(r);
    }
    return bars;
}

// Today's quote image, minutes and tick head in the market's intraday file,
// in the units the quote readers take (shares, yuan).
void WriteToday(const StockPlan& plan, const CStockInfo& info, const Series& series)
{
    const DayPath& today = series.recent.back();
    const std::vector<KLineRecord> bars = MinuteBars(today);
    const QuoteImage image = BuildQuoteImage(plan.code, bars.data(), static_cast<int>(bars.size()), info.m_nRefPrice);
    const std::vector<uint8_t> records = BuildMinuteRecords(plan.code, bars.data(), static_cast<int>(bars.size()), info.m_nRefPrice);
    WriteIntradayBlock(&plan.code, image.block, image.common, nullptr, 0, records.data(), static_cast<int>(bars.size()));

    // The last 18 trades of the day, as the tick database has them.
    struct Placed {
        int minute;
        MinuteTrade trade;
        int64_t lots;  // the day's so far
        int32_t count;
    };
    std::vector<Placed> last;
    int64_t lots = 0;
    int32_t count = 0;
    for (int i = 0; i < kMinutesPerDay; ++i)
        for (const MinuteTrade& t : TradesOf(today, i)) {
            lots += t.lots;
            last.push_back({i, t, lots, ++count});
            if (last.size() > static_cast<size_t>(INTRADAY_TICK_HEAD_COUNT))
                last.erase(last.begin());
        }
    std::vector<uint8_t> ticks(INTRADAY_TICK_HEAD_COUNT * INTRADAY_TICK_SIZE, 0);
    for (size_t k = 0; k < last.size(); ++k)
        PutTick(ticks.data() + k * INTRADAY_TICK_SIZE, last[k].minute, last[k].trade.second, last[k].trade.price,
                last[k].lots * QuoteVolumeUnit(plan.code), last[k].trade.bid, last[k].trade.ask, last[k].count);
    WriteIntradayBlock(&plan.code, nullptr, nullptr, ticks.data(), INTRADAY_TICK_HEAD_COUNT, nullptr, 0);
}

// What today's day of a share gives the ranking page.
RankingSample RankingSampleOf(const StockPlan& plan, const CStockInfo& info, const Series& series)
{
    const DayPath& today = series.recent.back();
    const std::vector<KLineRecord> bars = MinuteBars(today);
    const QuoteImage image = BuildQuoteImage(plan.code, bars.data(), static_cast<int>(bars.size()), info.m_nRefPrice);
    RankingSample s;
    s.code = plan.code;
    s.previousClose = info.m_nRefPrice;
    s.last = image.block[3];
    s.high = image.block[1];
    s.low = image.block[2];
    for (size_t k = 0; k < 6; ++k)
        s.closingMinutes[k] = bars.size() + k >= 6 ? bars[bars.size() + k - 6].m_nClose : bars.front().m_nOpen;
    for (int level = 0; level < 5; ++level) {
        s.bidVolume += image.block[7 + 2 * level];
        s.askVolume += image.block[17 + 2 * level];
    }
    for (const KLineRecord& bar : bars) {
        s.volume += bar.m_nVolume;
        s.amount += bar.m_nAmount * 1000.0;
    }
    s.averageVolume = info.m_nAvgVolume5;
    return s;
}

// The day's rankings of each Shanghai and Shenzhen share market and of both
// together (0x1301, as the ranking page asks for all A shares), stored as a
// received ranking answer is: the stored file is named by the answer's
// minutes, and a page asks for the file of its list's number (0, or 1 for
// the main menu's ranking lists), so both are written.
void WriteRankings(const std::vector<RankingSample>& samples)
{
    constexpr int kRows = 30;
    for (uint16_t market : {uint16_t{0x1301}, uint16_t{0x1101}, uint16_t{0x1201}}) {
        std::vector<RankingSample> members;
        for (const RankingSample& s : samples)
            if (s.code.m_wMarket == market || (market == 0x1301 && (s.code.m_wMarket & 0xF) == 1))
                members.push_back(s);
        if (members.empty())
            continue;
        for (int minutes : {0, 1}) {
            const std::vector<uint8_t> answer = BuildRankingAnswer(market, members, kRows, minutes);
            WriteAnswer(answer.data(), static_cast<int>(answer.size()), 0);
        }
    }
}

// Days of the minute-trend database: a multi-day minute chart shows up to twelve.
constexpr int kTrendDays = 12;

// Trend: one 20-byte item per minute (price, cumulative volume in the
// quote's unit, the leading index's rate (none) and two words), with a
// 140-byte day header.
void WriteTrendDay(CHisDataBaseFile& trend, const StockPlan& plan, const DayPath& day)
{
    uint8_t header[140] = {};
    int32_t headerFields[7] = {day.date, day.prevClose, day.minutes.front().open, 0, 0, day.minutes.back().close, 0};
    std::memcpy(header + 16, headerFields, sizeof(headerFields));
    int32_t count = kMinutesPerDay;
    std::memcpy(header + 136, &count, 4);
    const int32_t unit = QuoteVolumeUnit(plan.code);
    std::vector<int32_t> items;
    int64_t volume = 0;
    for (int i = 0; i < kMinutesPerDay; ++i) {
        for (const MinuteTrade& t : TradesOf(day, i))
            volume += t.lots;
        items.insert(items.end(), {day.minutes[static_cast<size_t>(i)].close,
                                   static_cast<int32_t>(std::min<int64_t>(volume * unit, INT32_MAX)), 0, 0, 0});
    }
    trend.WriteDay(items.data(), kMinutesPerDay, header, day.date);
}

// Trend, tick and detail databases of the newest days (the trends of a few more).
void WriteDatabases(const StockPlan& plan, const Series& series, int days)
{
    CHisDataBaseFile trend(GetHistoryFilePath(&plan.code, HISTORY_KIND_TREND, 0, nullptr, nullptr), HISDB_TREND);
    CHisDataBaseFile ticks(GetHistoryFilePath(&plan.code, HISTORY_KIND_TICK, 0, nullptr, nullptr), HISDB_TICK);
    CHisDataBaseFile detail(GetHistoryFilePath(&plan.code, HISTORY_KIND_DETAIL, 0, nullptr, nullptr), HISDB_DETAIL);
    if (!trend.Open(TRUE) || !ticks.Open(TRUE) || !detail.Open(TRUE))
        throw Failure("cannot open the day databases of " + plan.code.GetCode().str());
    const auto firstOf = [&series](int n) {
        return series.recent.size() > static_cast<size_t>(n) ? series.recent.size() - static_cast<size_t>(n) : 0;
    };
    for (size_t d = firstOf(std::max(days, kTrendDays)); d < series.recent.size(); ++d)
        WriteTrendDay(trend, plan, series.recent[d]);
    for (size_t d = firstOf(days); d < series.recent.size(); ++d) {
        const DayPath& day = series.recent[d];
        std::vector<int32_t> detailItems;
        std::vector<uint8_t> tickItems;
        int32_t tradeCount = 0;
        // Volumes in the quote's unit (shares), the trend's cumulative, as
        // the intraday file's minutes carry them.
        const int32_t unit = QuoteVolumeUnit(plan.code);
        int64_t volume = 0;
        for (int i = 0; i < kMinutesPerDay; ++i) {
            const Minute& m = day.minutes[static_cast<size_t>(i)];
            // Ticks: every trade of the minute, with the bid and ask after it.
            const std::vector<MinuteTrade> trades = TradesOf(day, i);
            for (const MinuteTrade& t : trades) {
                volume += t.lots;
                tickItems.resize(tickItems.size() + INTRADAY_TICK_SIZE);
                PutTick(tickItems.data() + tickItems.size() - INTRADAY_TICK_SIZE, i, t.second, t.price, volume * unit,
                        t.bid, t.ask, ++tradeCount);
            }
            // Bid/ask snapshot of the minute's end: minute index and lot size,
            // the day's volume so far, the last price and the previous close,
            // then five bid and five ask levels (price, volume in shares)
            // from the book the minute's last trade left.
            const int32_t bid1 = trades.back().bid;
            const int32_t ask1 = trades.back().ask;
            const int32_t indexAndLot = static_cast<int32_t>(static_cast<uint32_t>(i) | (static_cast<uint32_t>(unit) << 16));
            detailItems.insert(detailItems.end(), {indexAndLot, static_cast<int32_t>(std::min<int64_t>(volume * unit, INT32_MAX)),
                                                   m.close, day.prevClose});
            for (int level = 0; level < 5; ++level)
                detailItems.insert(detailItems.end(), {bid1 - 10 * level, (40 + level * 13) * unit});
            for (int level = 0; level < 5; ++level)
                detailItems.insert(detailItems.end(), {ask1 + 10 * level, (45 + level * 11) * unit});
        }
        detail.WriteDay(detailItems.data(), kMinutesPerDay, nullptr, day.date);
        ticks.WriteDay(tickItems.data(), tradeCount, nullptr, day.date);
    }
}

// An index's minutes of the newest days as its detail table asks for them:
// 16 bytes each (index value, cumulative volume, cumulative turnover in
// hundreds of yuan as a float, the numbers of rising and falling stocks).
void WriteIndexMinutes(const StockPlan& plan, const Series& series, int days)
{
    CHisDataBaseFile minutes(GetHistoryFilePath(&plan.code, HISTORY_KIND_TICK, 0, nullptr, nullptr), HISDB_TICK16);
    if (!minutes.Open(TRUE))
        throw Failure("cannot open the minute database of " + plan.code.GetCode().str());
    const size_t first = series.recent.size() > static_cast<size_t>(days) ? series.recent.size() - days : 0;
    for (size_t d = first; d < series.recent.size(); ++d) {
        const DayPath& day = series.recent[d];
        std::vector<uint8_t> items(day.minutes.size() * 16, 0);
        int64_t volume = 0;
        double amount = 0;  // thousands of yuan
        for (size_t i = 0; i < day.minutes.size(); ++i) {
            const Minute& m = day.minutes[i];
            volume += m.volume;
            amount += m.amount;
            const LeadingMinute leading = LeadingOf(m.close, day.prevClose, static_cast<int>(i));
            const int32_t head[2] = {m.close, static_cast<int32_t>(std::min<int64_t>(volume, INT32_MAX))};
            const float turnover = static_cast<float>(amount * 10.0);
            const int16_t counts[2] = {RisingStocks(leading), FallingStocks(leading)};
            uint8_t* item = items.data() + i * 16;
            std::memcpy(item, head, sizeof(head));
            std::memcpy(item + 8, &turnover, 4);
            std::memcpy(item + 12, counts, sizeof(counts));
        }
        minutes.WriteDay(items.data(), static_cast<int>(day.minutes.size()), nullptr, day.date);
    }
}

// The 39 finance values of a stock (total and circulating shares in ten
// thousands, earnings and net assets per share, ...).
std::array<float, 39> FinanceValues(const StockPlan& plan, const KLineRecord& last)
{
    Random random(HashText("finance" + plan.code.GetCode().str()));
    std::array<float, 39> v{};
    // The tradable shares turn over 0.5 % to 3 % of themselves on a usual
    // day, whose lots run near 2.8 times the base (the walk's moves add to it).
    const double turnover = 0.005 + random.Uniform() * 0.025;
    const float circulating =
        static_cast<float>(std::max(100.0, std::round(plan.baseVolume * 2.8 * 100.0 / turnover / 10000.0)));
    float total = std::round(circulating / static_cast<float>(0.5 + random.Uniform() * 0.5));
    v[2] = total;                                          // 总股本(万)
    v[8] = circulating;                                    // 流通A股(万)
    float price = static_cast<float>(last.m_nClose) / kPriceUnit;
    float eps = price / static_cast<float>(8 + random.Uniform() * 30);
    v[11] = total * 10.0f * static_cast<float>(1 + random.Uniform() * 4);  // 总资产(千)
    v[34] = std::round(eps * 1000) / 1000;                 // 每股收益(元)
    v[35] = std::round(price / static_cast<float>(1 + random.Uniform() * 5) * 100) / 100;  // 每股净资产(元)
    v[38] = std::round(eps / std::max(v[35], 0.01f) * 10000) / 100;  // 净资收益率%
    return v;
}

// The finance values of the stock at i as its company reports them: a B
// share carries its A share's record (one company, one report), and the
// record of a company with B or H shares counts them (a quarter and a third
// of its circulating A shares) in its B or H shares and in its total.
std::array<float, 39> CompanyFinanceValues(const std::vector<StockPlan>& plans, const std::vector<Series>& series,
                                           size_t i)
{
    const auto find = [&](uint16_t type, const char* code) {
        for (size_t k = 0; k < plans.size(); ++k)
            if (plans[k].code.m_wMarket == type && plans[k].code.GetCode().str() == code)
                return k;
        return plans.size();
    };
    size_t company = i;
    bool withB = false;
    for (const BListing& b : kBShares) {
        const size_t a = find(b.aType, b.aCode);
        const size_t bShare = find(b.share.type, b.share.code);
        if (a == plans.size() || bShare == plans.size() || (i != a && i != bShare))
            continue;
        company = a;
        withB = true;
    }
    std::array<float, 39> v = FinanceValues(plans[company], series[company].days.back());
    if (withB) {
        v[6] = std::round(v[8] / 4);  // B股(万)
        v[2] += v[6];
    }
    const StockCode& a = plans[company].code;
    if (std::any_of(std::begin(kLinkedCompanies), std::end(kLinkedCompanies), [&](const LinkedCompany& c) {
            return c.aType == a.m_wMarket && a.GetCode().str() == c.a;
        })) {
        v[7] = std::round(v[8] / 3);  // H股(万)
        v[2] += v[7];
    }
    return v;
}

void WriteFinanceAndExRights(const std::vector<StockPlan>& plans, const std::vector<Series>& series, int databaseStocks,
                             int& events)
{
    CString setting = GetFolderPath(FOLDER_SETTING);
    std::vector<uint8_t> finance(8, 0);
    std::vector<uint8_t> exRights(12, 0);
    int withDatabase = 0;
    for (size_t i = 0; i < plans.size(); ++i) {
        const StockPlan& plan = plans[i];
        if (plan.index)
            continue;
        std::array<float, 39> values = CompanyFinanceValues(plans, series, i);
        uint8_t record[166] = {};
        std::memcpy(record + 4, plan.code.m_szCode, 6);
        std::memcpy(record + 10, values.data(), sizeof(values));
        finance.insert(finance.end(), record, record + sizeof(record));
        if (withDatabase++ < databaseStocks) {
            // The per-stock finance file of the local answers: a valid flag and the values.
            uint8_t fin[160] = {};
            int32_t valid = 1;
            std::memcpy(fin, &valid, 4);
            std::memcpy(fin + 4, values.data(), sizeof(values));
            WriteWholeFile(GetHistoryFilePath(&plan.code, HISTORY_KIND_FINANCE, 0, nullptr, nullptr), fin, sizeof(fin));
        }
        if (series[i].events.empty())
            continue;
        uint8_t block[16] = {};
        std::memcpy(block + 2, plan.code.m_szCode, 6);
        exRights.insert(exRights.end(), block, block + 16);
        for (const ExRightsEvent& e : series[i].events) {
            CTime midnight(e.date / 10000, e.date / 100 % 100, e.date % 100, 0, 0, 0);
            int32_t time = static_cast<int32_t>(midnight.GetTime());
            float fields[4] = {e.bonus, 0.0f, 0.0f, e.dividend};
            uint8_t event[20] = {};
            std::memcpy(event, &time, 4);
            std::memcpy(event + 4, fields, 16);
            exRights.insert(exRights.end(), event, event + 20);
            ++events;
        }
        int32_t end = -1;
        const auto* endBytes = reinterpret_cast<const uint8_t*>(&end);
        exRights.insert(exRights.end(), endBytes, endBytes + 4);
    }
    WriteWholeFile(setting + "curfinance.fin", finance.data(), finance.size());
    WriteWholeFile(setting + "default.PWR", exRights.data(), exRights.size());
}

// The pinyin table ("pyjc.dat", sections "A" to "Z"; key L lists the
// characters read with the initial L) of every character in the names,
// taken from the listings' initials, so the program finds the stocks by the
// letters a user types.
void WritePinyinTable(const std::vector<StockPlan>& plans)
{
    std::map<char, std::vector<std::string>> byLetter;
    for (const StockPlan& plan : plans) {
        std::vector<std::string> characters;
        for (size_t i = 0; i < plan.name.size();) {
            const auto lead = static_cast<unsigned char>(plan.name[i]);
            const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            characters.push_back(plan.name.substr(i, length));
            i += length;
        }
        if (characters.size() != plan.pinyin.size())
            continue;
        for (size_t k = 0; k < characters.size(); ++k) {
            const char letter = plan.pinyin[k];
            if (characters[k].size() == 1 || letter < 'A' || letter > 'Z')
                continue;  // letters and digits of a name have no reading
            std::vector<std::string>& list = byLetter[letter];
            if (std::find(list.begin(), list.end(), characters[k]) == list.end())
                list.push_back(characters[k]);
        }
    }
    std::string text;
    for (const auto& [letter, list] : byLetter) {
        text += std::string("[") + letter + "]\n" + letter + "=";
        for (size_t k = 0; k < list.size(); ++k)
            text += (k ? "," : "") + list[k];
        text += "\n";
    }
    WriteWholeFile(GetFolderPath(FOLDER_SETTING) + "pyjc.dat", text.data(), text.size());
}

void WriteMassDataOf(const std::vector<StockPlan>& plans, const std::vector<Series>& series)
{
    // The day's big orders of the A-share sub-markets: for each of the first
    // 50 stocks of a market a trade whose size in lots runs from 200 to 1099
    // (so the default class, 400 to 799 lots, keeps about half), at a
    // minute index of the day, at the stock's last close; every fifth stock
    // has a second one, 30 minutes later, inside the class.
    std::map<uint16_t, std::vector<uint8_t>> records;  // by market key
    std::map<uint16_t, int> perMarket;
    auto add = [&records](int32_t minute, const StockCode& code, int32_t price, int32_t lots, int32_t trades) {
        uint8_t record[24] = {};
        std::memcpy(record, &minute, 4);
        std::memcpy(record + 4, &code, 8);
        std::memcpy(record + 12, &price, 4);
        std::memcpy(record + 16, &lots, 4);
        std::memcpy(record + 20, &trades, 4);
        std::vector<uint8_t>& list = records[static_cast<uint16_t>(code.m_wMarket & 0xFFF0)];
        list.insert(list.end(), record, record + 24);
    };
    for (size_t i = 0; i < plans.size(); ++i) {
        const StockCode& code = plans[i].code;
        if (plans[i].index || (code.m_wMarket & 0xF) != 1 || series[i].days.empty())
            continue;
        const int sequence = perMarket[code.m_wMarket]++;
        if (sequence >= 50)
            continue;
        const int32_t price = series[i].days.back().m_nClose;
        const int32_t minute = (sequence * 17) % 211;
        add(minute, code, price, 200 + (sequence * 137) % 900, 1 + (sequence * 5) % 9);
        if (sequence % 5 == 0)
            add(minute + 30, code, price, 400 + sequence, 2);
    }
    // One run per market, each replacing its market's file.
    std::vector<uint8_t> all;
    for (const auto& [key, list] : records)
        all.insert(all.end(), list.begin(), list.end());
    if (!all.empty() && !WriteMassData(all.data(), static_cast<int>(all.size() / 24)))
        throw Failure("cannot write the mass-data files");
}

// The tips of the tip-of-the-day dialog: one a line, body TAB heading.
void WriteDailyTips()
{
    static constexpr const char* kTips[] = {
        "在任何画面直接键入股票代码或拼音首字母，键盘精灵会列出相符的股票，回车即可打开。\t您是否知道...",
        "F5 在分时走势图和日K线图之间切换，F10 打开个股资料。\t您是否知道...",
        "在K线图上按上下方向键缩放，左右方向键移动光标，Esc 取消光标。\t您是否知道...",
        "行情报价表中点击列标题可以按该列排序，再点一次改变排序方向。\t您是否知道...",
        "在行情报价表中按 Insert 把当前股票加入自选板块，F6 查看自选股。\t您是否知道...",
        "右击状态栏的指数可以设定状态栏显示的指数和轮换时间。\t您是否知道...",
        "F3、F4 分别打开上海和深圳市场的大盘走势。\t您是否知道...",
    };
    std::string text;
    for (const char* tip : kTips)
        text += std::string(tip) + "\r\n";
    WriteWholeFile(GetFolderPath(FOLDER_SETTING) + "tips.txt", text.data(), text.size());
}

// The companies of the linked A/B/H analysis ("UniteAnalyseStock.ini") and
// of the A/H comparison ("HACompare.txt"): a
// few demo companies whose A share is among the demo's stocks, each with
// its Hong Kong H share and, for some, a B share. The H shares stand on the
// Hong Kong board of a root made with it; the B shares are the demo's own
// (kBShares), listed with their A shares.
void WriteUniteAnalysePairs(const std::vector<StockPlan>& plans)
{
    constexpr uint16_t kHongKongMain = 0x2101;
    const auto listed = [&](uint16_t type, const char* code) {
        return std::any_of(plans.begin(), plans.end(), [&](const StockPlan& p) {
            return !p.index && p.code.m_wMarket == type && p.code.GetCode().str() == code;
        });
    };
    std::string text;
    std::string comparison;  // "HACompare.txt": the A and H code of each
    int section = 0;
    for (const LinkedCompany& c : kLinkedCompanies) {
        if (!listed(c.aType, c.a))
            continue;
        text += "[" + std::to_string(section++) + "]\r\n";
        text += "A-Type=" + std::to_string(c.aType) + "\r\nA-Code=" + c.a + "\r\n";
        for (const BListing& b : kBShares)
            if (b.aType == c.aType && std::strcmp(b.aCode, c.a) == 0 && listed(b.share.type, b.share.code))
                text += "B-Type=" + std::to_string(b.share.type) + "\r\nB-Code=" + b.share.code + "\r\n";
        text += "H-Type=" + std::to_string(kHongKongMain) + "\r\nH-Code=" + c.h + "\r\n";
        comparison += std::string(c.a) + "," + c.h + "\r\n";
    }
    WriteWholeFile(GetFolderPath(FOLDER_SETTING) + "UniteAnalyseStock.ini", text.data(), text.size());
    WriteWholeFile(GetFolderPath(FOLDER_SETTING) + "HACompare.txt", comparison.data(), comparison.size());
}

// The news lines of the scrolling ticker: one section a line, its values
// the heading, the text and, where there is one, a link.
// The colour schemes the settings offer ("ColorTempl.cfg"): the program's
// own black, a deep blue and a white one. Colour entries only, in the form
// the colour page saves: "name-id=1;id;pen style;width;COLORREF".
void WriteColorSchemes()
{
    struct Entry {
        int id;
        const char* name;
        int penStyle;
        int width;
        uint32_t black, blue, white;
    };
    const Entry entries[] = {
        {4, "背景", -1, 0, 0x000000, 0x800000, 0xFFFFFF},
        {5, "固定文本", -1, 0, 0xE5E5E5, 0xF0F0F0, 0x000000},
        {6, "名称文本", -1, 0, 0x00FFFF, 0x00FFFF, 0x800000},
        {7, "代码文本", -1, 0, 0x00FFFF, 0x00FFFF, 0x800000},
        {9, "上涨", -1, 0, 0x3C3CFF, 0x3C3CFF, 0x0000E0},
        {10, "下跌", -1, 0, 0x00E600, 0x00E600, 0x008000},
        {11, "平盘", -1, 0, 0xFFFFFF, 0xFFFFFF, 0x000000},
        {17, "横线", -1, 0, 0x000080, 0xA00000, 0xC0C0C0},
        {18, "竖线", -1, 0, 0x000080, 0xA00000, 0xC0C0C0},
        {21, "图形边框线", 0, 1, 0x000080, 0xA00000, 0x808080},
        {48, "Tab背景", -1, 0, 0x000000, 0x800000, 0xFFFFFF},
        {49, "Tab文本", -1, 0, 0xE5E5E5, 0xF0F0F0, 0x000000},
        // The boards' texts: left at their light defaults, the white
        // scheme's headers and plain values stood nearly invisible.
        {12, "总手;手数", -1, 0, 0x00C4C4, 0x00C4C4, 0x006060},
        {13, "现手", -1, 0, 0x00C4C4, 0x00C4C4, 0x006060},
        {14, "成交额", -1, 0, 0x00C4C4, 0x00C4C4, 0x006060},
        {15, "日期/时间", -1, 0, 0xFFFFFF, 0xFFFFFF, 0x000000},
        {78, "报表横线", 0, 1, 0x000080, 0xA00000, 0xC0C0C0},
        {79, "报表竖线", 0, 1, 0x000080, 0xA00000, 0xC0C0C0},
        {125, "报表表头文本", -1, 0, 0xE5E5E5, 0xF0F0F0, 0x000000},
        {126, "报表固定文本", -1, 0, 0xE5E5E5, 0xF0F0F0, 0x000000},
        {127, "报表动态文本", -1, 0, 0xE5E5E5, 0xF0F0F0, 0x000000},
        {128, "报表标题条文本", -1, 0, 0x00FFFF, 0x00FFFF, 0x800000},
    };
    std::string text;
    const char* schemes[] = {"经典黑", "深海蓝", "白底"};
    for (int scheme = 0; scheme < 3; ++scheme) {
        text += std::string("[") + schemes[scheme] + "]\r\n";
        for (const Entry& e : entries) {
            const uint32_t colour = scheme == 0 ? e.black : scheme == 1 ? e.blue : e.white;
            text += std::string(e.name) + "-" + std::to_string(e.id) + "=1;" + std::to_string(e.id) + ";" +
                    std::to_string(e.penStyle) + ";" + std::to_string(e.width) + ";" + std::to_string(colour) + "\r\n";
        }
    }
    WriteWholeFile(GetFolderPath(FOLDER_SETTING) + "ColorTempl.cfg", text.data(), text.size());
}

// The rankings a user keeps in the ranking menu (profile section
// "排名菜单项目"), as the display-fields dialog's ranking job saves them
// for the columns chosen there: one record a column, keyed by its id, a
// descending ranking named by the column's caption, command ids from 27221.
// The board's tabs of the Shanghai and Shenzhen markets ("ReportTab.ini")
// carry the fixed item 排名 that opens that menu.
void WriteRankingMenu()
{
    const CString tabs = GetFolderPath(FOLDER_SETTING) + "ReportTab.ini";
    WriteIniString("1000", "上证A股", "82;100;1101;上证A股", tabs.GetString());
    WriteIniString("1000", "深证A股", "82;100;1201;深证A股", tabs.GetString());
    WriteIniString("1000", "排名", "82;100;1101;排名;80", tabs.GetString());

    struct Column {
        int id;
        const char* caption;
    };
    const Column columns[] = {{10057, "涨幅%"}, {10070, "振幅"}, {10060, "量比"}, {10067, "金额"}, {10122, "换手率"}};
    const CString profile = GetFolderPath(FOLDER_SETTING) + "LumoStar.ini";
    int32_t command = 27221;
    for (const Column& column : columns) {
        RankMenuItem record{};
        record.id = column.id;
        record.commandA = command++;
        std::strncpy(record.nameA, column.caption, sizeof(record.nameA) - 1);
        WriteIniHex("排名菜单项目", std::to_string(column.id).c_str(), &record, sizeof(record), profile.GetString());
    }
}

// The font schemes the settings offer ("FontTempl.cfg"): the program's own
// sizes and a larger one for the boards' texts, in the form the font page
// saves: "name-id=2;id;height;width;escapement;orientation;weight;italic;
// underline;strike-out;charset;out precision;clip precision;quality;pitch;face".
void WriteFontSchemes()
{
    struct Entry {
        int id;
        const char* name;
        const char* face;
        int size;
        bool bold;
    };
    const Entry entries[] = {
        {2003, "固定文本", "宋体", 16, true},       {2004, "名称标题文本", "宋体", 16, true},
        {2005, "报表字段文本", "宋体", 16, true},   {2006, "报表固定文本", "宋体", 16, true},
        {2007, "报表动态文本", "System", 16, true}, {2019, "报价代码字体", "system", 16, true},
    };
    std::string text;
    const std::pair<const char*, int> schemes[] = {{"标准字体", 0}, {"特大字体", 4}};
    for (const auto& [scheme, larger] : schemes) {
        text += std::string("[") + scheme + "]\r\n";
        for (const Entry& e : entries)
            text += std::string(e.name) + "-" + std::to_string(e.id) + "=2;" + std::to_string(e.id) + ";" +
                    std::to_string(-(e.size + larger)) + ";0;0;0;" + (e.bold ? "700" : "400") + ";0;0;0;134;0;0;0;0;" +
                    e.face + "\r\n";
    }
    WriteWholeFile(GetFolderPath(FOLDER_SETTING) + "FontTempl.cfg", text.data(), text.size());
}

void WriteTickerNews()
{
    const std::string text =
        "[1]\r\ntitle=【早盘】\r\nbody=两市小幅高开，银行板块领涨\r\n"
        "[2]\r\ntitle=【公告】\r\nbody=浦发银行发布季度报告\r\nlink=个股资料\r\n"
        "[3]\r\ntitle=【提示】\r\nbody=右击滚动条可以选择显示的内容\r\n";
    WriteWholeFile(GetFolderPath(FOLDER_SETTING) + "dynnews.ini", text.data(), text.size());
}

}  // namespace

// The day bars (with their weeks and months) and the minute bars of the
// newest days of a stock.
void WriteHistory(const StockPlan& plan, Series& s, const DataGenOptions& options, DataGenReport& done)
{
    WriteBars(plan.code, HISTORY_KIND_DAY, 1, s.days.data(), static_cast<int>(s.days.size()));
    WriteMerged(plan.code, s.days, BASE_PERIOD_DAY, 7, HISTORY_KIND_DAY, 7);
    WriteMerged(plan.code, s.days, BASE_PERIOD_DAY, 30, HISTORY_KIND_DAY, 30);
    done.dayBars += static_cast<long long>(s.days.size());

    // Minute bars of the newest days.
    std::vector<KLineRecord> oneMinute;
    size_t firstOne = s.recent.size() > static_cast<size_t>(options.oneMinuteDays)
                          ? s.recent.size() - options.oneMinuteDays
                          : 0;
    size_t firstFive = s.recent.size() > static_cast<size_t>(options.fiveMinuteDays)
                           ? s.recent.size() - options.fiveMinuteDays
                           : 0;
    std::vector<KLineRecord> forMerging;
    // Sized once: grown bar by bar, a large root spent much of its time
    // moving these and faulting in the pages of each new block.
    oneMinute.reserve((s.recent.size() - firstOne) * kMinutesPerDay);
    forMerging.reserve((s.recent.size() - firstFive) * kMinutesPerDay);
    for (size_t d = std::min(firstOne, firstFive); d < s.recent.size(); ++d) {
        for (const KLineRecord& r : MinuteBars(s.recent[d])) {
            if (d >= firstOne)
                oneMinute.push_back(r);
            if (d >= firstFive)
                forMerging.push_back(r);
        }
    }
    WriteBars(plan.code, HISTORY_KIND_ONE_MINUTE, 1, oneMinute.data(), static_cast<int>(oneMinute.size()));
    done.minuteBars += static_cast<long long>(oneMinute.size());
    struct MinuteFile {
        int16_t multiplier;
        int16_t period;
    };
    // The merger changes its input only to adjust day bars for ex-rights,
    // which these are not: every period merges the one list.
    for (MinuteFile f : {MinuteFile{5, 1}, MinuteFile{15, 3}, MinuteFile{30, 6}, MinuteFile{60, 12}, MinuteFile{120, 24}})
        WriteMerged(plan.code, forMerging, BASE_PERIOD_ONE_MINUTE, f.multiplier, HISTORY_KIND_MINUTE, f.period);
}

// The futures market: its table and intraday file, and the contract's bars
// and today, whose minutes carry the open interest.
void WriteFuturesMarket(const DataGenOptions& options, const std::vector<int32_t>& calendar, int minuteDays,
                        int32_t date, DataGenReport& done)
{
    StockPlan plan;
    plan.code.Set(kFuturesContract.type, kFuturesContract.code);
    plan.name = kFuturesContract.name;
    plan.pinyin = kFuturesContract.pinyin;
    plan.startPrice = kFuturesContract.price;
    plan.sigma = 0.012;
    plan.baseVolume = 6.0e4;
    std::vector<Series> series{GenerateSeries(plan, calendar, minuteDays, options.seed)};
    CMarketData* market = BuildMarket(0x4500, "股指期货", "期货指数", "股指期货", {&plan}, series, {0}, date);
    if (!market || !SaveMarketFile(market))
        throw Failure("cannot write the futures market table");
    if (!OpenMarketIntradayFile(market, TRUE))
        throw Failure("cannot open the intraday file of the futures market");
    ++done.markets;
    WriteHistory(plan, series.front(), options, done);
    if (CStockInfo* info = FindStockByCode(&plan.code, FALSE))
        WriteToday(plan, *info, series.front());
    ++done.stocks;
}

// The Hong Kong brokers and their seats ("broker.ini", GBK) that the broker
// queues name: a run of seats from CS to CE and single ones in CO.
void WriteBrokerTable()
{
    struct Broker {
        const char* nc;
        const char* ne;
        int first, last;
        const char* others;
    };
    static constexpr Broker kBrokers[] = {
        {"中银国际", "BOCI Securities", 1000, 1003, "2001,2002"},
        {"汇丰证券", "HSBC Broking", 1500, 1502, ""},
        {"恒生证券", "Hang Seng Securities", 3000, 3001, "3105"},
    };
    std::string text = "[BROKER]\r\nNUM=" + std::to_string(std::size(kBrokers)) + "\r\n";
    for (size_t i = 0; i < std::size(kBrokers); ++i) {
        const Broker& b = kBrokers[i];
        const std::string n = std::to_string(i);
        text += "NC" + n + "=" + b.nc + "\r\nNE" + n + "=" + b.ne + "\r\nCS" + n + "=" + std::to_string(b.first) +
                "\r\nCE" + n + "=" + std::to_string(b.last) + "\r\n";
        if (*b.others)
            text += "CO" + n + "=" + b.others + "\r\n";
    }
    const std::string gbk = Utf8ToGbk(text);
    WriteWholeFile(GetFolderPath(FOLDER_SETTING) + "broker.ini", gbk.data(), gbk.size());
}

// The Hong Kong main board: its table with the H shares, their bars and
// their today, so their charts and the quotes replayed from their minutes
// show the prices the linked analysis sets beside their A shares.
void WriteHongKongMarket(const DataGenOptions& options, const std::vector<int32_t>& calendar, int minuteDays,
                         int32_t date, DataGenReport& done)
{
    std::vector<StockPlan> plans;
    for (const Listing& l : kHShares) {
        StockPlan plan;
        plan.code.Set(l.type, l.code);
        plan.name = l.name;
        plan.pinyin = l.pinyin;
        plan.startPrice = l.price;
        plan.baseVolume = 2.0e5;
        plan.limit = 0;  // no daily limit in Hong Kong
        plans.push_back(plan);
    }
    std::vector<Series> series;
    std::vector<const StockPlan*> stocks;
    std::vector<size_t> index;
    for (size_t i = 0; i < plans.size(); ++i) {
        series.push_back(GenerateSeries(plans[i], calendar, minuteDays, options.seed));
        stocks.push_back(&plans[i]);
        index.push_back(i);
    }
    CMarketData* market = BuildMarket(0x2100, "香港主板", "港股指数", "香港主板", stocks, series, index, date);
    if (!market || !SaveMarketFile(market))
        throw Failure("cannot write the Hong Kong market table");
    if (!OpenMarketIntradayFile(market, TRUE))
        throw Failure("cannot open the intraday file of the Hong Kong market");
    ++done.markets;
    for (size_t i = 0; i < plans.size(); ++i) {
        WriteHistory(plans[i], series[i], options, done);
        if (CStockInfo* info = FindStockByCode(&plans[i].code, FALSE))
            WriteToday(plans[i], *info, series[i]);
        ++done.stocks;
    }
}

bool GenerateDataRoot(const DataGenOptions& options, DataGenReport* report, std::string* error)
{
    auto fail = [&](const std::string& text) {
        if (error)
            *error = text;
        return false;
    };
    int32_t date = options.date;
    if (date / 10000 < 1991 + options.years || date / 10000 > 2032 || date % 100 < 1 || date % 100 > 31)
        return fail("the date must lie between 1991 + years and 2032");
    if (options.years < 1 || options.years > 30 || options.stocks < 0 || options.stocks > 20000)
        return fail("years must be 1 to 30 and stocks 0 to 20000");
    std::vector<int32_t> calendar = TradingCalendar(date, options.years);
    if (calendar.empty() || calendar.back() != date)
        return fail("the date is not a trading day (a weekday)");

    DataGenReport done;
    try {
        ResetLocalDataRoots();
        InitLocalDataRoots();
        CloseAllIntradayFiles();
        RemoveMarket(0x1100);
        RemoveMarket(0x1200);
        RemoveMarket(0x4500);
        RemoveMarket(0x2100);

        std::vector<StockPlan> plans = PlanListings(options);
        int minuteDays = std::max({options.fiveMinuteDays, options.oneMinuteDays, options.databaseDays, 1});
        std::vector<Series> series;
        series.reserve(plans.size());
        for (const StockPlan& plan : plans)
            series.push_back(GenerateSeries(plan, calendar, minuteDays, options.seed));

        // Market tables first: the minute merges use their trading sessions.
        struct MarketPlan {
            uint16_t key;
            const char* name;
            const char* indexName;
            const char* stockName;
            const char* bShareName;
        };
        const MarketPlan markets[] = {{0x1100, "上海证券交易所", "上证指数", "上证A股", "上证B股"},
                                      {0x1200, "深圳证券交易所", "深证指数", "深证A股", "深证B股"}};
        for (const MarketPlan& plan : markets) {
            std::vector<const StockPlan*> members;
            std::vector<size_t> index;
            for (int sub = 0; sub < 3; ++sub)  // indices first, then the A and the B shares
                for (size_t i = 0; i < plans.size(); ++i)
                    if ((plans[i].code.m_wMarket & 0xFFF0) == plan.key &&
                        std::min(plans[i].code.m_wMarket & 0xF, 2) == sub) {
                        members.push_back(&plans[i]);
                        index.push_back(i);
                    }
            CMarketData* market = BuildMarket(plan.key, plan.name, plan.indexName, plan.stockName, members, series,
                                              index, date, plan.bShareName);
            if (!market || !SaveMarketFile(market))
                throw Failure("cannot write the market table " + std::to_string(plan.key));
            if (!OpenMarketIntradayFile(market, TRUE))
                throw Failure("cannot open the intraday file of market " + std::to_string(plan.key));
            ++done.markets;
        }

        int withDatabase = 0;
        std::vector<RankingSample> rankingSamples;
        for (size_t i = 0; i < plans.size(); ++i) {
            const StockPlan& plan = plans[i];
            Series& s = series[i];
            WriteHistory(plan, s, options, done);

            CStockInfo* info = FindStockByCode(&plan.code, FALSE);
            if (info)
                WriteToday(plan, *info, s);
            if (info && !plan.index && !s.recent.empty())
                rankingSamples.push_back(RankingSampleOf(plan, *info, s));
            if (!plan.index && withDatabase++ < options.databaseStocks && options.databaseDays > 0)
                WriteDatabases(plan, s, options.databaseDays);
            if (plan.index && options.databaseDays > 0)
                WriteIndexMinutes(plan, s, options.databaseDays);
            ++done.stocks;
            if (options.progress)
                options.progress(done.stocks, static_cast<int>(plans.size()));
        }
        if (options.futures)
            WriteFuturesMarket(options, calendar, minuteDays, date, done);
        if (options.hongKong) {
            WriteHongKongMarket(options, calendar, minuteDays, date, done);
            WriteBrokerTable();
        }
        WriteFinanceAndExRights(plans, series, options.databaseStocks, done.exRightsEvents);
        WriteDailyTips();
        WriteTickerNews();
        WriteColorSchemes();
        WriteFontSchemes();
        if (options.ranking)
            WriteRankingMenu();
        WriteUniteAnalysePairs(plans);
        if (!WriteSystemFormulas())
            throw Failure("cannot write the system formulas");
        if (!WriteToolDefaults())
            throw Failure("cannot write the tools' default settings");
        if (!WriteMoneyFlowBars())
            throw Failure("cannot write the money-flow page's bar pictures");
        WriteMassDataOf(plans, series);
        WritePinyinTable(plans);
        WriteRankings(rankingSamples);
        std::vector<CompanyInfoStock> infoStocks;
        for (size_t i = 0; i < plans.size(); ++i) {
            if (plans[i].index)
                continue;
            // The finance record's figures, so F10 and the finance tab agree.
            const std::array<float, 39> finance = CompanyFinanceValues(plans, series, i);
            // A B share's tradable shares are the company's B shares.
            const float circulating = (plans[i].code.m_wMarket & 0xF) == 2 ? finance[6] : finance[8];
            infoStocks.push_back({plans[i].code, plans[i].name, finance[2], circulating, finance[34], finance[35]});
        }
        if (std::string infoError; !WriteCompanyInformation(infoStocks, date, &infoError, options.afterHoursInfo))
            throw Failure(infoError);
        if (options.quotePort != 0) {
            std::string siteError;
            if (!WriteLoopbackQuoteSite(options.quotePort, &siteError))
                throw Failure(siteError);
        }
    } catch (const Failure& f) {
        return fail(f.text);
    } catch (const CException& e) {
        return fail(std::string("file error: ") + e.what());
    } catch (const std::bad_alloc&) {
        return fail("out of memory");
    }
    if (report)
        *report = done;
    return true;
}

bool WriteLoopbackQuoteSite(uint16_t port, std::string* error, const std::string& user)
{
    auto fail = [&](const std::string& text) {
        if (error)
            *error = text;
        return false;
    };
    if (port == 0)
        return fail("the quote port must not be 0");
    const CString ini = GetCommunicationIniPath();
    CommonSiteInfo common{};
    if (!ReadCommonSiteInfo(&common, ini))
        return fail("Communication.ini holds an unreadable common record");
    SiteRecord site{};
    ReadSiteRecord(kLoopbackQuoteSite, &site, 1, ini);
    site.SetSiteName(kLoopbackQuoteSite);
    site.SetAddress("127.0.0.1");
    site.m_wPort = port;
    if (!user.empty())
        CopyToGbkField(site.m_szUserId, sizeof(site.m_szUserId), user.c_str());
    if (!WriteSiteRecord(kLoopbackQuoteSite, &site, ini))
        return fail("cannot write the quote site into Communication.ini");
    // A user's own choice of site and channels stays as it is.
    if (common.GetCurrentSite(1).IsEmpty())
        CopyToGbkField(common.m_szCurrentSite[0], sizeof(common.m_szCurrentSite[0]), kLoopbackQuoteSite);
    if (std::none_of(std::begin(common.m_byChannelEnable), std::end(common.m_byChannelEnable),
                     [](uint8_t on) { return on != 0; }))
        common.m_byChannelEnable[0] = 1;
    if (!WriteCommonInfo(&common, ini))
        return fail("cannot write the common site record into Communication.ini");
    // The information site is the loopback server's HTTP side, on the same
    // port; a site the user named stays.
    constexpr const char* kInfoSite = "资讯站点";
    CCommSiteConfig sites(ini);
    ServerEntry entry;
    if (sites.ReadServerEntry(kInfoSite, entry, -1) < 0) {
        entry.m_strName = kInfoSite;
        entry.m_strAddress = ("127.0.0.1:" + std::to_string(port)).c_str();
        entry.m_nPort = port;
        if (!sites.WriteServerEntry(kInfoSite, entry, -1))
            return fail("cannot write the information site into Communication.ini");
    }
    return true;
}

int32_t LastTradingDayBefore(int32_t today)
{
    int64_t d = DaysFromCivil(today / 10000, today / 100 % 100, today % 100);
    for (;;) {
        --d;
        const int weekday = static_cast<int>(((d % 7) + 7 + 4) % 7);  // 0 Sunday
        const int32_t civil = CivilFromDays(d);
        if (weekday != 0 && weekday != 6 && !IsHoliday(civil))
            return civil;
    }
}
