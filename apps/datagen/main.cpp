// tidemark_datagen: writes a demonstration data root.
//   tidemark_datagen --root DIR [--seed N] [--stocks N] [--years N] [--date YYYYMMDD] [--progress]
//                    [--quote-port N] [--site-user NAME] [--site-only] [--top-page] [--futures] [--hong-kong] [--ranking]

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "apps/datagen/DataGenerator.h"
#include "apps/datagen/TopPage.h"
#include "platform/base/DataRoot.h"

namespace {

// Returns 2, the exit code for bad arguments, so main can end with it directly. A failed write
// exits with 1 instead.
int Usage()
{
    std::fprintf(stderr,
                 "usage: tidemark_datagen [--root DIR] [--seed N] [--stocks N] [--years N] [--date YYYYMMDD] [--progress]\n"
                 "                        [--quote-port N] [--site-user NAME] [--site-only] [--top-page] [--futures] [--hong-kong] [--ranking]\n"
                 "                        [--after-hours-info]\n"
                 "  writes market tables, history files and today's intraday data into the data root;\n"
                 "  the history ends on --date, else on $TIDEMARK_DEMO_DATE, else on the last trading day\n"
                 "  before today;\n"
                 "  --progress shows the stocks written on standard error;\n"
                 "  --quote-port N names the loopback quote server on 127.0.0.1:N in Communication.ini\n"
                 "  (scripts/run's default is 8001); --site-user NAME logs in to it as NAME;\n"
                 "  --site-only writes only that site;\n"
                 "  --top-page writes the page of the bar under the menu (Face/1/top.htm), the information tree\n"
                 "  bar's information menu page (Face/1/leftInfo.htm), the main menu's\n"
                 "  web page (SelfMenu/webmenu.htm), the demo web site (WebSite/) and the browser's error page\n"
                 "  (Setting/default.htm) when the root has none;\n"
                 "  --futures adds a futures market with one contract and its open interest\n"
                 "  --hong-kong adds the Hong Kong main board with the H shares of the linked companies\n"
                 "  --ranking gives the board's tab strip its 排名 item and the ranking menu five rankings\n"
                 "  --after-hours-info gives every stock after-hours information titles over two days\n");
    return 2;
}

// Takes the whole text as one decimal number from low to high, both included, and sets out only on
// success.
bool ParseInt(const char* text, long long low, long long high, long long& out)
{
    char* end = nullptr;
    long long value = std::strtoll(text, &end, 10);
    // Empty text would read as 0, so it is tested on its own, and *end refuses trailing
    // characters, as in 12x. For a number too large strtoll gives the largest long long, which is
    // above every high passed here.
    if (!text[0] || *end || value < low || value > high)
        return false;
    out = value;
    return true;
}

// The demo's last trading day: TIDEMARK_DEMO_DATE (YYYYMMDD) when set, so a
// test can fix it, else the last trading day before today, so the history
// reaches up to now and every date-based default finds bars.
bool DefaultDate(int32_t& out)
{
    // An empty variable counts as unset. Any other text that is no number in the range makes the
    // function fail instead of falling back to the clock.
    if (const char* fixed = std::getenv("TIDEMARK_DEMO_DATE"); fixed && *fixed) {
        long long value = 0;
        if (!ParseInt(fixed, 19900101, 20321231, value))
            return false;
        out = static_cast<int32_t>(value);
        return true;
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0, so 5 March 2024 gives (124 + 1900) * 10000 + (2
    // + 1) * 100 + 5 = 20240305.
    out = LastTradingDayBefore((local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    // The root is set first because the page writers below work on the current data root. The
    // option loop then only steps over --root.
    SetDataRootFromArgs(argc, argv);
    DataGenOptions options;
    // Set before the options are read, so --date replaces it. A bad TIDEMARK_DEMO_DATE therefore
    // ends the run even when --date is given.
    if (!DefaultDate(options.date)) {
        std::fprintf(stderr, "tidemark_datagen: TIDEMARK_DEMO_DATE is no date YYYYMMDD\n");
        return 2;
    }
    bool siteOnly = false;
    std::string siteUser;
    // The browser starts for the page: only the demo root asks for it.
    bool topPage = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--root" && i + 1 < argc) {
            // Steps over the directory as well, or it would be taken for an option. A --root in
            // last place fails the test above and ends in Usage.
            ++i;
            continue;
        }
        if (arg.rfind("--root=", 0) == 0)
            continue;
        if (arg == "--progress") {
            // One line redrawn in place, at most once per percent.
            options.progress = [last = -1](int written, int total) mutable {
                // With a total of 300, written 1 and 2 both give 0 percent and 3 gives 1, so the
                // call for 2 draws nothing. A total of 0 counts as 100 percent, which avoids a
                // division by zero.
                const int percent = total > 0 ? written * 100 / total : 100;
                // The last call gets through even at an unchanged percentage, since it prints the
                // newline that ends the redrawn line.
                if (percent == last && written != total)
                    return;
                last = percent;
                std::fprintf(stderr, "\rwriting stocks: %d of %d (%d%%)%s", written, total, percent,
                             written == total ? "\n" : "");
                std::fflush(stderr);
            };
            continue;
        }
        if (arg == "--site-only") {
            siteOnly = true;
            continue;
        }
        if (arg == "--futures") {
            options.futures = true;
            continue;
        }
        if (arg == "--hong-kong") {
            options.hongKong = true;
            continue;
        }
        if (arg == "--ranking") {
            options.ranking = true;
            continue;
        }
        if (arg == "--after-hours-info") {
            options.afterHoursInfo = true;
            continue;
        }
        if (arg == "--top-page") {
            topPage = true;
            continue;
        }
        // The options from here on take a value, so whatever stands in last place, known or not,
        // is a usage error.
        if (i + 1 >= argc)
            return Usage();
        if (arg == "--site-user") {
            siteUser = argv[++i];
            continue;
        }
        long long value = 0;
        // The value is consumed before the name is known. A value out of range makes its own test
        // false and falls through the remaining names to Usage: --years 30 is taken, --years 31
        // ends there.
        const char* next = argv[++i];
        if (arg == "--seed" && ParseInt(next, 0, UINT32_MAX, value))
            options.seed = static_cast<uint32_t>(value);
        else if (arg == "--stocks" && ParseInt(next, 0, 20000, value))
            options.stocks = static_cast<int>(value);
        else if (arg == "--years" && ParseInt(next, 1, 30, value))
            options.years = static_cast<int>(value);
        else if (arg == "--date" && ParseInt(next, 19900101, 20321231, value))
            options.date = static_cast<int32_t>(value);
        else if (arg == "--quote-port" && ParseInt(next, 0, UINT16_MAX, value))
            options.quotePort = static_cast<uint16_t>(value);
        else
            return Usage();
    }
    std::string error;
    // The writers run in this order and stop at the first failure, which leaves its reason in
    // error. On success the run goes on to the site or the whole root.
    if (topPage && (!WriteTopPage(&error) || !WriteMainMenuPage(&error) || !WriteDemoSite(&error))) {
        std::fprintf(stderr, "tidemark_datagen: %s\n", error.c_str());
        return 1;
    }
    if (siteOnly) {
        // Port 0 is refused before the writer is called, so error is still empty and the message
        // names the missing port instead.
        if (options.quotePort == 0 || !WriteLoopbackQuoteSite(options.quotePort, &error, siteUser)) {
            std::fprintf(stderr, "tidemark_datagen: %s\n", error.empty() ? "--site-only needs a quote port" : error.c_str());
            return 1;
        }
        return 0;
    }
    DataGenReport report;
    if (!GenerateDataRoot(options, &report, &error)) {
        std::fprintf(stderr, "tidemark_datagen: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s: %d markets, %d stocks, %lld day bars, %lld one-minute bars, %d ex-rights events\n",
                DataRoot().c_str(), report.markets, report.stocks, report.dayBars, report.minuteBars,
                report.exRightsEvents);
    return 0;
}
