/*
 * Decides how well a typed text fits a stock. The record overload prepares the upper-cased texts
 * and passes them to the view overload, which does the comparing.
 */
#include "formgate/keyboard/StockTextMatch.h"

#include <string>

#include "core/StockInfo.h"

namespace {

constexpr unsigned kShenzhenAShares = 0x1201;

}  // namespace

std::string UpperAscii(std::string_view text)
{
    std::string upper(text);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

int MatchStockText(const StockMatchTexts& stock, unsigned marketType, std::string_view text)
{
    if (marketType == kShenzhenAShares && text.size() >= 2 && text.starts_with("00")) {
        // With code "001702" and text "0002", "1702" holds "02", so the result is 0 although the
        // code does not begin with the text.
        std::string_view code = stock.code.size() > 2 ? stock.code.substr(2) : std::string_view();
        std::string_view shortText = text.size() == 2 ? text : text.substr(2);
        if (code.find(shortText) != std::string_view::npos)
            return 0;
    }
    if (stock.code.starts_with(text) || stock.name.starts_with(text) || stock.pinyin.starts_with(text))
        return 0;
    // Starts are ruled out by now, so a position found here is above 0; an empty text has already
    // returned 0.
    for (std::string_view field : {stock.code, stock.name, stock.pinyin})
        if (auto at = field.find(text); at != std::string_view::npos)
            return static_cast<int>(at);
    return -1;
}

int MatchStockText(const CStockInfo& stock, std::string_view text)
{
    // Named strings, because the views passed below point into them.
    const std::string code = UpperAscii(stock.GetCode().GetString());
    const std::string name = UpperAscii(stock.GetName().GetString());
    const std::string pinyin = UpperAscii(stock.GetPinyin().GetString());
    return MatchStockText({code, name, pinyin}, stock.m_code.m_wMarket, text);
}
