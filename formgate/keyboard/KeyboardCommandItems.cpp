/*
 * Keeps an ordered list of code and name pairs. Loading empties the list, takes the page style's
 * name from one ini file and uses it as the section name in the other; when no usable line comes
 * of that, the built-in tables fill the list. Built-in items pass through the same add routine as
 * the host's, so they are trimmed, upper-cased and free of duplicates, while items from the file
 * stay as read. Items are shared and constant, so removing one only drops this list's hold on it.
 */
#include "formgate/keyboard/KeyboardCommandItems.h"

#include <cstdlib>
#include <cstring>

#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "core/SplitString.h"

namespace {

struct BuiltinItem {
    const char* code;
    const char* name;
};

constexpr BuiltinItem kFixedItems[] = {
    {"1", "上Ａ报价"}, {"2", "上Ｂ报价"}, {"3", "深Ａ报价"}, {"4", "深Ｂ报价"}, {"5", "上债报价"},
    {"6", "深债报价"}, {"7", "ＬＯＦ报价"}, {"9", "中小盘报价"},
    {"01", "热键F1 成交明细"}, {"02", "热键F2 分价表"}, {"03", "热键F3 上证领先指数"},
    {"04", "热键F4 深证领先指数"}, {"05", "热键F5"}, {"06", "热键F6 自选板块"}, {"07", "热键F7 周期逆切换"},
    {"08", "热键F8 周期切换"}, {"09", "热键Ctrl+X 画线工具"}, {"10", "热键F10 个股资讯"},
    {"15", "个股公告信息"}, {"31", "板块排名"},
    // The page's Enter shows the user's n-th block for 51 to 58; without
    // lines of their own the codes never reach it (a stock or "5" is chosen).
    {"51", "用户板块1"}, {"52", "用户板块2"}, {"53", "用户板块3"}, {"54", "用户板块4"},
    {"55", "用户板块5"}, {"56", "用户板块6"}, {"57", "用户板块7"}, {"58", "用户板块8"},
    {"60", "Ａ股涨幅"}, {"80", "Ａ股综和"},
    {"61", "上Ａ涨幅"}, {"62", "上Ｂ涨幅"}, {"63", "深Ａ涨幅"}, {"64", "深Ｂ涨幅"}, {"65", "上债涨幅"},
    {"66", "深债涨幅"}, {"67", "上金涨幅"}, {"68", "深金涨幅"}, {"69", "中小盘涨幅"},
    {"71", "上证信息"}, {"72", "深证信息"}, {"73", "券商信息1"}, {"74", "券商信息2"}, {"75", "财经信息"},
    {"76", "紧急公告"},
    {"81", "上Ａ综和"}, {"82", "上Ｂ综和"}, {"83", "深Ａ综和"}, {"84", "深Ｂ综和"}, {"85", "上债综和"},
    {"86", "深债综和"}, {"89", "中小盘综和"},
};

// Minute composite rankings: prefix and market name, then seven periods.
constexpr BuiltinItem kMinuteMarkets[] = {
    {"80", "Ａ股"}, {"81", "上Ａ"}, {"82", "上Ｂ"}, {"83", "深Ａ"},
    {"84", "深Ｂ"}, {"85", "上债"}, {"86", "深债"}, {"89", "中小盘"},
};
// The period's digits follow the market's: "80" and "05" give the code "8005" with the name
// "Ａ股综和五分钟". Eight markets by seven periods make 56 items, which with the 52 fixed ones give 108.
constexpr BuiltinItem kMinutePeriods[] = {
    {"01", "一分钟"}, {"02", "二分钟"}, {"03", "三分钟"}, {"04", "四分钟"},
    {"05", "五分钟"}, {"10", "十分钟"}, {"15", "十五分钟"},
};

CString Normalised(const CString& text)
{
    CString copy(text);
    copy.Trim();
    copy.MakeUpper();
    return copy;
}

}  // namespace

void KeyboardCommandItems::Load()
{
    const CString settings = GetFolderPath(FOLDER_SETTING);
    LoadFrom(settings + "KeyShortCut.ini", settings + "windowstyle.ini");
}

void KeyboardCommandItems::LoadFrom(const CString& shortcutFile, const CString& styleFile)
{
    // Everything goes, items added by the host included, so those have to be added again after a
    // reload.
    m_items.clear();
    CString style;
    ReadIniString("页面风格", "当前风格", style, styleFile.GetString());
    CStringArray keys;
    if (!style.IsEmpty() && ReadIniSectionKeys(style.GetString(), keys, shortcutFile.GetString())) {
        for (int i = 0; i < keys.GetSize(); ++i) {
            CString value;
            if (!ReadIniString(style.GetString(), keys[i].GetString(), value, shortcutFile.GetString()))
                continue;
            CStringArray fields;
            // A line needs four fields at least; a shorter one is skipped without stopping the
            // load, and fields after the fourth are ignored.
            if (SplitString(value, ";", fields) < 4)
                continue;
            auto item = std::make_shared<KeyboardCommandItem>();
            item->code = keys[i];
            // Fields count from 1: the name, two link words and the link's market half.
            item->name = fields[0];
            // Only items read here get a link; AddOrRemove leaves it null.
            item->link = std::make_unique<ViewLinkInfo>();
            // atol gives 0 for a field that does not start with a number.
            item->link->first = static_cast<int32_t>(std::atol(fields[1].GetString()));
            item->link->second = static_cast<int32_t>(std::atol(fields[2].GetString()));
            item->link->stock.m_wMarket = static_cast<uint16_t>(std::atol(fields[3].GetString()));
            m_items.push_back(std::move(item));
        }
    }
    // This also covers a section that exists but whose lines were all skipped.
    if (m_items.empty())
        AddBuiltins();
}

void KeyboardCommandItems::AddBuiltins()
{
    for (const BuiltinItem& item : kFixedItems)
        AddOrRemove(item.code, item.name, false);
    for (const BuiltinItem& market : kMinuteMarkets)
        for (const BuiltinItem& period : kMinutePeriods)
            AddOrRemove(CString(market.code) + period.code, CString(market.name) + "综和" + period.name, false);
}

int KeyboardCommandItems::Find(const CString& code, const CString& name) const
{
    // Both texts must match, so one code may stand in the list under several names.
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i]->code.CompareNoCase(code) == 0 && m_items[i]->name.CompareNoCase(name) == 0)
            return static_cast<int>(i);
    return -1;
}

void KeyboardCommandItems::AddOrRemove(const CString& code, const CString& name, bool remove)
{
    const CString trimmedCode = Normalised(code);
    const CString trimmedName = Normalised(name);
    // The search uses the normalised texts, so " ab " finds an item stored as "AB", for adding and
    // removing alike.
    const int found = Find(trimmedCode, trimmedName);
    if (remove) {
        // Removing an item that is not there changes nothing.
        if (found >= 0)
            m_items.erase(m_items.begin() + found);
        return;
    }
    if (found >= 0)
        return;
    auto item = std::make_shared<KeyboardCommandItem>();
    item->code = trimmedCode;
    item->name = trimmedName;
    m_items.push_back(std::move(item));
}
