#include "apps/datagen/TopPage.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>

#include "core/FolderTable.h"
#include "platform/base/File.h"
#include "platform/base/FileSystem.h"
#include "platform/base/TextEncoding.h"

namespace {

// Each link is a tool-bar command: "<any>&工具条&<number>".
constexpr std::string_view kPage = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>top</title>
<style>
html, body { margin: 0; height: 55px; overflow: hidden; }
body { background: linear-gradient(#1d3557, #0b1a2e); font: 13px sans-serif; color: #e0e6ee;
       display: flex; align-items: center; white-space: nowrap; }
.name { color: #f4c430; font-weight: bold; font-size: 16px; padding: 0 12px 0 10px; }
a { color: #e0e6ee; text-decoration: none; display: inline-block; margin: 0 1px; padding: 6px 5px;
    border: 1px solid #3d5a80; border-radius: 3px; background: #24406a; }
a:hover { background: #3d5a80; color: #ffffff; }
.group { margin-right: 10px; }
</style></head>
<body>
<span class="name">Tidemark 行情</span>
<span class="group">
<a id="day" href="top&工具条&3025">日线</a><a href="top&工具条&3034">周线</a><a href="top&工具条&3035">月线</a><a href="top&工具条&3029">5分钟</a><a href="top&工具条&3026">前复权</a>
</span>
<span class="group">
<a href="top&工具条&3004">多股同列</a><a href="top&工具条&3005">多周期</a><a href="top&工具条&3027">画线</a>
</span>
<span class="group">
<a href="top&工具条&3016">条件选股</a><a href="top&工具条&3017">一键选股</a><a id="formulas" href="top&工具条&3015">公式管理</a><a id="data" href="top&工具条&3021">数据维护</a>
</span>
<span class="group">
<a id="sectors" href="top&工具条&3006">热门板块</a><a id="ranking" href="top&工具条&3007">指标排列</a><a id="strength" href="top&工具条&3008">强弱分析</a><a id="interval" href="top&工具条&3009">区间分析</a>
</span>
<span class="group"><a href="top&工具条&3012">返回</a></span>
</body></html>
)";

// Each link is a command of the main-menu page: "<any>&Tech&<code>&<market
// type in hex>", "<any>&Fenshi&...", "<any>&report&<market type>".
constexpr std::string_view kMainMenu = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>主菜单</title>
<style>
html, body { margin: 0; background: #000000; color: #e0e6ee; font: 16px sans-serif; }
h1 { color: #f4c430; font-size: 24px; text-align: center; margin: 28px 0 20px; }
.columns { display: flex; justify-content: center; gap: 60px; }
h2 { color: #7fb2e5; font-size: 17px; border-bottom: 1px solid #3d5a80; padding-bottom: 4px; }
a { display: block; color: #ffff00; text-decoration: none; padding: 5px 8px; margin: 2px 0; }
a:hover, a:focus { background: #24406a; outline: none; }
p.hint { text-align: center; color: #8090a0; font-size: 13px; margin-top: 30px; }
</style></head>
<body>
<h1>主菜单</h1>
<div class="columns">
<div><h2>个股走势</h2>
<a id="tech600000" href="menu&Tech&600000&1101">600000 浦发银行 日线</a>
<a id="fenshi600000" href="menu&Fenshi&600000&1101">600000 浦发银行 分时走势</a>
<a href="menu&Tech&600036&1101">600036 招商银行 日线</a>
<a href="menu&Tech&600519&1101">600519 贵州茅台 日线</a>
</div>
<div><h2>报价分析</h2>
<a id="board1101" href="menu&report&1101">上证Ａ股报价表</a>
<a href="menu&report&1201">深证Ａ股报价表</a>
</div>
<div><h2>网页</h2>
<a id="website" href="menu&url&127.0.0.1:8002/index.htm">演示网站</a>
</div>
</div>
<p class="hint">输入代码或拼音打开个股，Esc 返回</p>
</body></html>
)";

// The demo web site that scripts/run serves on 127.0.0.1:8002 ("WebSite"
// of the data root), shown in the browser page: stock links, a page that
// opens in a new tab, a link that closes its tab, a page that cannot be
// reached.
constexpr std::string_view kSiteIndex = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>演示网站</title>
<style>
body { background: #ffffff; color: #202020; font: 15px sans-serif; margin: 24px; }
h1 { font-size: 22px; color: #1d3557; }
a { display: block; margin: 6px 0; color: #1d4ed8; }
</style></head>
<body>
<h1>演示网站</h1>
<a href="stock:sh.600000">600000 浦发银行（个股页）</a>
<a href="stock:sh.600036">600036 招商银行（个股页）</a>
<a href="news.htm" target="_blank">公司新闻（新标签页）</a>
<a href="http://127.0.0.1:1/">无法连接的网页（本地出错页）</a>
</body></html>
)";

constexpr std::string_view kSiteNews = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>公司新闻</title></head>
<body style="font: 15px sans-serif; margin: 24px">
<h1 style="font-size: 22px">公司新闻</h1>
<p>浦发银行发布季度报告。</p>
<a href="closewindow.htm">关闭本页</a>
</body></html>
)";

// The information tree bar's information menu page ("leftInfo.htm" of the
// first face folder), which it shows until the service list made one for
// the user's grade: the demo broker's columns as links written as the
// service list's page writes them, "<any>&" then the hexadecimal bytes of
// "<group>&<column>&<number>&<view>". View 1 shows a chosen title's text
// under the list (view 2 would show the list alone).
constexpr std::string_view kLeftInfoPage = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>资讯菜单</title>
<style>
html, body { margin: 0; background: #0b1a2e; color: #e0e6ee; font: 13px sans-serif; }
h1 { color: #f4c430; font-size: 14px; margin: 8px 6px; }
a { display: block; color: #ffffff; text-decoration: none; margin: 4px 6px; padding: 6px 8px;
    background: #1e5a8c; border-radius: 3px; }
a:hover { background: #2b77b5; }
</style></head>
<body>
<h1>资讯栏</h1>
<a id="morning" href="info&E8B584E8AEAF26E699A8E4BC9AE7BAAAE8A68126312631">晨会纪要</a>
<a href="info&E8B584E8AEAF26E99A94E5A49CE5A496E79B9826342631">隔夜外盘</a>
<a href="info&E8B584E8AEAF26E4B8AAE882A1E7A094E7A9B626322631">个股研究</a>
<a href="info&E8B584E8AEAF26E4B893E5AEB6E592A8E8AFA226332631">专家咨询</a>
</body></html>
)";

// The page a tab shows when its page cannot be reached.
constexpr std::string_view kErrorPage = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>无法显示网页</title></head>
<body style="font: 15px sans-serif; margin: 24px; background: #fff7e6">
<h1 style="font-size: 20px">无法显示网页</h1>
<p>网页无法连接，请检查网络或稍后再试。</p>
</body></html>
)";

// What names the information menu page as an earlier demo's: its columns
// shown as lists alone, so a chosen title showed no text.
constexpr std::string_view kLeftInfoMark = "<h1>资讯栏</h1>";
constexpr std::string_view kListOnlyLink = "E8B584E8AEAF26E699A8E4BC9AE7BAAAE8A68126312632";

// What names a page as the demo's, and the link an earlier demo page lacks.
constexpr std::string_view kDemoMark = R"(<span class="name">Tidemark 行情</span>)";
constexpr std::string_view kLastLink = "工具条&3009";

std::string ReadPage(const CString& path)
{
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::typeBinary))
        return {};
    std::string text(static_cast<size_t>(std::min<ULONGLONG>(file.GetLength(), 1 << 20)), '\0');
    text.resize(file.Read(text.data(), static_cast<UINT>(text.size())));
    return text;
}

bool WritePageOnce(const CString& folder, const CString& path, std::string_view page, std::string* error)
{
    if (::GetFileAttributesA(path.GetString()) != INVALID_FILE_ATTRIBUTES)
        return true;
    ::CreateDirectoryA(folder.GetString(), nullptr);
    CFile file;
    if (!file.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary)) {
        if (error)
            *error = std::string("cannot create ") + path.GetString();
        return false;
    }
    file.Write(page.data(), static_cast<UINT>(page.size()));
    file.Close();
    return true;
}

}  // namespace

bool WriteMainMenuPage(std::string* error)
{
    const CString folder = GetFolderPath(FOLDER_SELF_MENU);
    return WritePageOnce(folder, folder + "webmenu.htm", kMainMenu, error);
}

bool WriteDemoSite(std::string* error)
{
    const CString site = GetProgramFolder() + "WebSite\\";
    const CString settings = GetFolderPath(FOLDER_SETTING);
    return WritePageOnce(site, site + "index.htm", kSiteIndex, error) &&
           WritePageOnce(site, site + "news.htm", kSiteNews, error) &&
           WritePageOnce(settings, settings + "default.htm", kErrorPage, error);
}

namespace {

// The titles of the information menu page's columns, as the information
// server keeps a column's list: "<column name>\\<number>" below the system
// information's folder, 256-byte title records (date, key, GBK title, the
// file of its text with the text's offset and length), and the texts in
// "<number>.txt" beside it. Without them a column's link opens the forum
// page on an empty list and its title download waits for an answer that
// never comes; without the texts a title opens on nothing.
struct DemoTitle {
    const char* title;
    const char* text;
};
struct DemoColumn {
    const char* name;
    int number;
    std::array<DemoTitle, 3> titles;
};
constexpr DemoColumn kLeftInfoColumns[] = {
    {"晨会纪要", 1,
     {{{"早盘要点：银行板块领涨", "【早盘要点】\r\n银行板块早盘领涨，成交温和放大。\r\n演示数据，非真实资讯。\r\n"},
       {"今日关注：季度报告披露", "【今日关注】\r\n多家公司今日披露季度报告。\r\n演示数据，非真实资讯。\r\n"},
       {"隔夜消息汇总", "【隔夜消息】\r\n隔夜市场消息平稳，无重大事项。\r\n演示数据，非真实资讯。\r\n"}}}},
    {"个股研究", 2,
     {{{"浦发银行：息差企稳", "【个股研究】\r\n浦发银行净息差企稳，资产质量改善。\r\n演示数据，非真实研究。\r\n"},
       {"贵州茅台：渠道改革推进", "【个股研究】\r\n贵州茅台渠道改革稳步推进。\r\n演示数据，非真实研究。\r\n"},
       {"招商银行：零售业务稳健", "【个股研究】\r\n招商银行零售业务保持稳健。\r\n演示数据，非真实研究。\r\n"}}}},
    {"专家咨询", 3,
     {{{"专家答疑：如何看待缩量", "【专家答疑】\r\n缩量整理时宜观察量能能否持续。\r\n演示数据，非投资建议。\r\n"},
       {"专家答疑：仓位管理", "【专家答疑】\r\n仓位宜分批建立，留有余地。\r\n演示数据，非投资建议。\r\n"},
       {"专家答疑：止损的设定", "【专家答疑】\r\n止损位应在买入前设定并严格执行。\r\n演示数据，非投资建议。\r\n"}}}},
    {"隔夜外盘", 4,
     {{{"美股三大指数小幅收涨", "【隔夜外盘】\r\n美股三大指数小幅收涨。\r\n演示数据，非真实行情。\r\n"},
       {"欧洲股市涨跌互现", "【隔夜外盘】\r\n欧洲主要股市涨跌互现。\r\n演示数据，非真实行情。\r\n"},
       {"国际油价小幅回落", "【隔夜外盘】\r\n国际油价小幅回落。\r\n演示数据，非真实行情。\r\n"}}}},
};

constexpr size_t kTitleRecordSize = 256;
constexpr size_t kTitleFileAt = 75;
constexpr size_t kTitleFileSize = 80;

int32_t TodayDate()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
}

// A list an earlier demo wrote names no file for its texts: it gives way to
// one that does. Any other list is the server's and stays.
bool KeepsList(const CString& path)
{
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::typeBinary | CFile::shareDenyNone))
        return false;
    std::array<char, kTitleRecordSize> record{};
    if (file.Read(record.data(), static_cast<UINT>(record.size())) != record.size())
        return true;
    return record[kTitleFileAt] != '\0';
}

bool WriteWhole(const CString& path, const std::string& bytes, std::string* error)
{
    CFile file;
    if (!file.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary | CFile::shareDenyNone)) {
        if (error)
            *error = std::string("cannot write ") + path.GetString();
        return false;
    }
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    file.Close();
    return true;
}

bool WriteLeftInfoColumns(std::string* error)
{
    const CString system = GetFolderPath(FOLDER_INFO_DATA) + "_系统信息_\\";
    const int32_t date = TodayDate();
    for (const DemoColumn& column : kLeftInfoColumns) {
        const CString folder = system + column.name + "\\";
        const std::string number = std::to_string(column.number);
        const CString path = folder + CString(number.c_str());
        if (KeepsList(path))
            continue;
        CreateFolderPath(folder, TRUE);
        const std::string textFile = number + ".txt";
        std::string records;
        std::string texts;
        // The list shows the highest key first: the first title is the last written.
        int32_t key = 1;
        for (auto it = column.titles.rbegin(); it != column.titles.rend(); ++it) {
            const std::string text = Utf8ToGbk(it->text);
            std::string record(kTitleRecordSize, '\0');
            std::memcpy(record.data() + 3, &date, 4);
            std::memcpy(record.data() + 7, &key, 4);
            CopyToGbkField(record.data() + 11, 64, it->title);
            CopyToGbkField(record.data() + kTitleFileAt, kTitleFileSize, textFile.c_str());
            const auto offset = static_cast<int32_t>(texts.size());
            const auto length = static_cast<int32_t>(text.size());
            std::memcpy(record.data() + 155, &offset, 4);
            std::memcpy(record.data() + 159, &length, 4);
            records += record;
            texts += text;
            ++key;
        }
        if (!WriteWhole(folder + CString(textFile.c_str()), texts, error) || !WriteWhole(path, records, error))
            return false;
    }
    return true;
}

}  // namespace

bool WriteTopPage(std::string* error)
{
    const CString face = GetFaceFolder(1);
    const CString path = face + "top.htm";
    // A demo page of an earlier generator, without the analysis reports'
    // links, gives way to this one; any other page is the user's and stays.
    if (const std::string old = ReadPage(path);
        old.find(kDemoMark) != std::string::npos && old.find(kLastLink) == std::string::npos)
        ::DeleteFileA(path.GetString());
    const CString leftInfo = face + "leftInfo.htm";
    if (const std::string old = ReadPage(leftInfo);
        old.find(kLeftInfoMark) != std::string::npos && old.find(kListOnlyLink) != std::string::npos)
        ::DeleteFileA(leftInfo.GetString());
    ::CreateDirectoryA((GetProgramFolder() + "Face").GetString(), nullptr);
    return WritePageOnce(face, path, kPage, error) && WritePageOnce(face, leftInfo, kLeftInfoPage, error) &&
           WriteLeftInfoColumns(error);
}
