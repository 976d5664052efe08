/*
 * Holds the program's look and settings: colours, fonts, options, cursors, the display option
 * words and the font zoom. InitDefaults builds the items from the constant tables and saves
 * copies, from which RestoreDefaults later puts back the listed ones. The Get functions find
 * listed items by id, while ColorMember and FontMember also reach unlisted ones. GetPublicData
 * makes the one program-wide object, whose constructor loads the zoom but no items, so
 * LoadPublicDataAtStartUp has to run before lookups can find the defaults. The zoom is kept in the
 * registry and saved at each change.
 */
#include "draw/base/PublicData.h"

#include "draw/base/IndicatorRegistry.h"

#include <cmath>

#include "core/FolderTable.h"
#include "core/MarketTable.h"
#include "draw/base/MainContext.h"
#include "core/RunLog.h"
#include "platform/base/Registry.h"
#include "platform/base/ResourceHandle.h"
#include "platform/gdi/GdiObject.h"
#include "platform/gdi/WinGdi.h"
#include "platform/gdi/WinUserDraw.h"
#include "platform/window/WinUser.h"
#include "formula/engine/DataSource.h"
#include "formula/engine/HostLink.h"
#include "formula/engine/SymbolMap.h"
#include "platform/gdi/ImageList.h"
#include "controls/QKDataTip.h"

namespace {

// Colour values that come from the system when the defaults are built.
constexpr COLORREF kSystemColorMark = 0x80000000u;
// A COLORREF uses the low 24 bits, 0x00BBGGRR, so bit 31 is free to say that the rest is a system
// colour index. COLOR_BTNFACE, 15, becomes 0x8000000F, and ResolveColor takes the 15 out again for
// GetSysColor.
constexpr COLORREF SysColor(int index) { return kSystemColorMark | static_cast<COLORREF>(index); }

// One row of the colour table. The id is also the slot in m_colors, except for 97 to 119, which
// become separate indicator line items. Only listed rows enter m_colorList, and only those can be
// restored.
struct ColorDefault {
    int id;
    const char* name;
    COLORREF color;
    int penStyle;
    int penWidth;
    bool listed;
};

// Values are 0x00BBGGRR: 0x3C3CFF for id 9 is red 0xFF with green and blue 0x3C. Rows 97 to 119
// must stay in id order without gaps, since their place in m_indicatorLines is taken as the id
// minus 97.
constexpr ColorDefault kColorDefaults[] = {
    {2, "松鹤菜单文本", 0x00FFFF, -1, 0, false},
    {3, "松鹤菜单标题文本", 0xFFFF00, -1, 0, false},
    {4, "背景", 0x000000, -1, 0, true},
    {5, "固定文本", 0xE5E5E5, -1, 0, true},
    {6, "名称文本", 0x00FFFF, -1, 0, true},
    {7, "代码文本", 0x00FFFF, -1, 0, true},
    {8, "图元内顶部标题文本", 0x00FFFF, -1, 0, false},
    {9, "上涨", 0x3C3CFF, -1, 0, true},
    {10, "下跌", 0x00E600, -1, 0, true},
    {11, "平盘", 0xFFFFFF, -1, 0, true},
    {12, "总手;手数", 0x00C4C4, -1, 0, true},
    {13, "现手", 0x00C4C4, -1, 0, true},
    {14, "成交额", 0x00C4C4, -1, 0, true},
    {15, "日期/时间", 0xFFFFFF, -1, 0, true},
    {16, "买卖差值", 0xFF54FF, -1, 0, true},
    {17, "横线", 0x000080, -1, 0, true},
    {18, "竖线", 0x000080, -1, 0, true},
    {19, "分时图，网格横线", 0x000080, 0, 1, true},
    {20, "分时图，网格竖线", 0x000080, -1, 0, true},
    {21, "图形边框线", 0x000080, 0, 1, true},
    {22, "图形坐标刻度线", 0x000080, 0, 1, true},
    {23, "日线横坐标文本", 0x0000A8, -1, 0, true},
    {24, "日线纵坐标文本", 0x0000A8, -1, 0, true},
    {25, "成交量纵坐标文本", 0x00CCCC, -1, 0, true},
    {26, "量比纵坐标文本", 0x00CCCC, -1, 0, true},
    {27, "买卖力道纵坐标文本", 0x00CCCC, -1, 0, true},
    {28, "ＡＤＬ纵坐标文本", 0x00CCCC, -1, 0, true},
    {29, "多空纵坐标文本", 0x00CCCC, -1, 0, true},
    {30, "分时图, 价格线", 0xFFFFFF, -1, 0, true},
    {31, "分时图, 中间横线", 0x000080, 0, 2, true},
    {32, "均线", 0x54FFFF, -1, 0, true},
    {33, "成交量跌", 0xFFFF00, -1, 0, true},
    {34, "成交量涨", 0x54FFFF, -1, 0, true},
    {35, "量比指标", 0xFFFFFF, -1, 0, true},
    {36, "ＡＤＬ指标线", 0xFFFFFF, 0, 0, true},
    {37, "多空指标线", 0xFFFFFF, 0, 0, true},
    {38, "买卖力道之买量", 0xFFFFFF, -1, 0, true},
    {39, "买卖力道之卖量", 0x54FFFF, -1, 0, true},
    {40, "日线顶部横线", 0x0000A8, -1, 0, true},
    {41, "上涨线(阳线)", 0x3C3CFF, -1, 0, true},
    {42, "下跌线(阴线)", 0xE6FF00, -1, 0, true},
    {43, "上涨填充(阳线)", 0x000000, -1, 0, true},
    {44, "下跌填充(阴线)", 0xE6FF00, -1, 0, true},
    {46, "图形标题", 0xC0C000, -1, 0, false},
    {47, "图形背景", 0x00C000, -1, 0, false},
    {48, "Tab背景", 0x000000, -1, 0, true},
    {49, "Tab文本", 0xE5E5E5, -1, 0, true},
    {50, "Tab击活背景", 0x000000, -1, 0, true},
    {51, "Tab击活文本", 0x3C3CFF, -1, 0, true},
    {52, "Tab边框", 0x000080, 0, 1, true},
    {53, "Tab左右滚动条", 0x000080, -1, 0, true},
    {54, "移动标记背景", 0x6A240A, -1, 0, false},
    {55, "移动光标线", 0x808080, 0, 1, true},
    {56, "参数修改背景", 0xC0C0C0, -1, 0, true},
    {57, "对话框背景", SysColor(COLOR_BTNFACE), -1, 0, false},
    {58, "对话框前景", SysColor(COLOR_BTNTEXT), -1, 0, false},
    {59, "对话框静态文本背景", SysColor(COLOR_BTNFACE), -1, 0, false},
    {60, "对话框静态文本前景", SysColor(COLOR_BTNTEXT), -1, 0, false},
    {61, "编辑框背景", 0xFFFFFF, -1, 0, false},
    {62, "编辑框前景", SysColor(COLOR_BTNTEXT), -1, 0, false},
    {63, "列表框背景", 0xFFFFFF, -1, 0, false},
    {64, "列表框前景", SysColor(COLOR_BTNTEXT), -1, 0, false},
    {65, "滚动条背景", 0x000000, -1, 0, true},
    {66, "滚动条前景", 0x000080, -1, 0, true},
    {67, "按钮背景", 0xFFFFFF, -1, 0, false},
    {68, "按钮前景", SysColor(COLOR_BTNTEXT), -1, 0, false},
    {69, "列表树背景", 0xFFFFFF, -1, 0, false},
    {70, "列表树前景", SysColor(COLOR_BTNTEXT), -1, 0, false},
    {71, "列表控件背景", 0xFFFFFF, -1, 0, false},
    {72, "列表控件前景", SysColor(COLOR_BTNTEXT), -1, 0, false},
    {73, "Tab菜单背景", 0xFF0000, -1, 0, true},
    {74, "Tab菜单前景", 0xFFFFFF, -1, 0, true},
    {75, "状态条文本", 0x000000, -1, 0, true},
    {76, "进 度 条", 0x0080FF, -1, 0, true},
    {77, "跑马灯文本", 0xFF54FF, -1, 0, false},
    {78, "报表横线", 0x000080, 0, 1, true},
    {79, "报表竖线", 0x000080, 0, 1, true},
    {80, "成本分布", 0x202020, -1, 0, true},
    {81, "火焰山", 0x0000FF, -1, 0, true},
    {82, "活跃度", 0xFF0000, -1, 0, true},
    {83, "资讯背景颜色", 0x000000, -1, 0, true},
    {84, "资讯前景颜色", 0x00FFFF, -1, 0, true},
    {85, "资讯标题背景颜色", 0x008000, -1, 0, false},
    {86, "资讯标题前景颜色", 0x00FF00, -1, 0, false},
    {87, "日线图，网格横线", 0x0000A8, 2, 0, true},
    {88, "日线图，网格竖线", 0x0000A8, 2, 0, true},
    {89, "加亮背景颜色", 0x000000, 2, 0, true},
    {90, "加亮前景颜色", 0x00FFFF, 2, 0, true},
    {91, "主标题线条", 0xC0C0C0, 2, 1, true},
    {92, "主标题文本填充", 0xC8D0D4, -1, 0, true},
    {93, "主标题条主文本", 0x0000FF, -1, 0, true},
    {94, "主标题条副文本", 0xFF0000, -1, 0, true},
    {95, "报表降序加亮", 0x000000, -1, 0, true},
    {96, "报表升序加亮", 0x000000, -1, 0, true},
    {97, "缺省指标线1", 0xFFFFFF, 0, 1, true},
    {98, "缺省指标线2", 0x00EAEA, 0, 1, true},
    {99, "缺省指标线3", 0xAE00AE, 0, 1, true},
    {100, "缺省指标线4", 0xFFFF00, 0, 1, true},
    {101, "缺省指标线5", 0xFF0000, 0, 1, true},
    {102, "缺省指标线6", 0x00FF00, 0, 1, true},
    {103, "缺省指标线7", 0x808080, 0, 1, true},
    {104, "缺省指标线8", 0x008080, 0, 1, true},
    {105, "缺省指标线9", 0x000080, 0, 1, true},
    {106, "缺省指标线10", 0x808000, 0, 1, true},
    {107, "缺省指标线11", 0x800000, 0, 1, true},
    {108, "缺省指标线12", 0x008000, 0, 1, true},
    {109, "缺省指标线13", 0xFF0000, 0, 1, true},
    {110, "缺省指标线14", 0xC07B7B, 0, 1, true},
    {111, "缺省指标线15", 0x666666, 0, 1, true},
    {112, "缺省指标线16", 0x0000FF, 0, 1, true},
    {113, "缺省指标线17", 0x5BADFF, 0, 1, true},
    {114, "缺省指标线18", 0x32CD32, 0, 1, true},
    {115, "缺省指标线19", 0x71B33C, 0, 1, true},
    {116, "缺省指标线20", 0x00FFFF, 0, 1, true},
    {117, "缺省指标线21", 0x00FF00, 0, 1, true},
    {118, "缺省指标线22", 0x8B8368, 0, 1, true},
    {119, "缺省指标线23", 0xFFFFFF, 0, 1, true},
    {120, "状态条背景", SysColor(COLOR_BTNFACE), -1, 0, true},
    {121, "tip提示标题背景", SysColor(COLOR_INFOBK), -1, 0, true},
    {122, "tip提示标题前景", SysColor(COLOR_INFOTEXT), -1, 0, true},
    {123, "tip提示文本背景", SysColor(COLOR_INFOBK), -1, 0, true},
    {124, "tip提示文本前景", SysColor(COLOR_INFOTEXT), -1, 0, true},
    {125, "报表表头文本", 0xE5E5E5, -1, 0, true},
    {126, "报表固定文本", 0xE5E5E5, -1, 0, true},
    {127, "报表动态文本", 0xE5E5E5, -1, 0, true},
    {128, "报表标题条文本", 0x00FFFF, -1, 0, true},
    {129, "港股买盘标题背景", 0x0000C0, -1, 0, true},
    {130, "港股卖盘标题背景", 0xFF8080, -1, 0, true},
    {131, "港股相关证券标题背景", 0xE18080, -1, 0, true},
    {132, "港股相关证券标题前景", 0xE10000, -1, 0, true},
    {133, "可翻页箭头色", 0x0000FF, -1, 0, true},
    {134, "不可翻页箭头色", 0x767676, -1, 0, true},
    {135, "拆分边框色", 0x000080, 0, 1, true},
    {136, "经纪名色一", 0x000000, -1, 0, true},
    {137, "经纪名色二", 0xFF0000, -1, 0, true},
    {138, "经纪名色三", 0x0000FF, -1, 0, true},
    {139, "报表动态提示背景颜色", 0x000000, -1, 0, true},
    {140, "报表动态提示前景颜色", 0x00FFFF, -1, 0, true},
};
// Ids 2 to 140 make 139 numbers, less the absent 45.
static_assert(std::size(kColorDefaults) == 138);

struct FontDefault {
    int id;
    const char* name;
    const char* face;
    int size;
    bool bold;
    bool listed;
};

// The ids are neither in order nor unique: -1 stands in three rows and 0 in two, so a search for
// one of those stops at the first. A font that code has to find needs an id of its own.
constexpr FontDefault kFontDefaults[] = {
    {2000, "松鹤菜单体文本", "楷体_GB2312", 14, true, false},
    {2002, "松鹤菜单标题文本", "楷体_GB2312", 35, true, false},
    {2001, "指数条", "宋体", 12, true, true},
    {2003, "固定文本", "宋体", 16, true, true},
    {2004, "名称标题文本", "宋体", 16, true, true},
    {2005, "报表字段文本", "宋体", 16, true, true},
    {2006, "报表固定文本", "宋体", 16, true, true},
    {2007, "报表动态文本", "System", 16, true, true},
    {2008, "Tab标签文本", "宋体", 12, false, true},
    {-1, "F10资讯Tab标签文本", "宋体", 16, false, false},
    {-1, "页面Tab标签文本", "宋体", 12, false, false},
    {-1, "报价页面Tab标签文本", "宋体", 12, false, false},
    {2009, "资讯浏览", "宋体", 14, false, true},
    {2010, "横向坐标", "Arial", 12, false, true},
    {2011, "纵向坐标", "Arial", 12, false, true},
    {2012, "放大倍数", "Arial", 12, false, false},
    {2013, "图元顶部标题", "Arial", 12, false, true},
    {2014, "图元内文本", "Arial", 12, false, true},
    {2015, "浮动小窗口文本", "Arial", 14, false, false},
    {2016, "打印标题文本", "宋体", 14, false, true},
    {2017, "打印页脚文本", "宋体", 12, false, true},
    {2018, "报表动态提示文本", "Arial", 14, false, true},
    {2019, "报价代码字体", "system", 16, true, true},
    {2020, "标题代码字体", "system", 16, true, true},
    {0, "", "宋体", 16, true, false},
    {0, "", "宋体", 14, false, false},
    {2021, "TIP提示标题字体", "Arial", 12, true, true},
    {2022, "TIP提示文本字体", "Arial", 12, false, true},
    {2023, "右边小图表格字体", "System", 14, true, true},
    {2024, "表格大字报价字体", "Courier New", 19, true, false},
    {2025, "成本分布云文本", "System", 16, true, true},
    {2026, "港股龙虎榜字体", "System", 16, true, true},
    {2027, "港股买卖盘字体", "System", 16, true, true},
};
// Each row fills the m_fonts slot of its own position, so table and array must be equally long.
static_assert(std::size(kFontDefaults) == PUBLIC_FONT_COUNT);

// One row of the option table. The id serves GetOptionItem, the key serves FindOptionItem and
// ReadPublicOptionValue. Rows of type 1 have a single bit as key, rows of type 2 a number from
// 26165 to 26228, so the two kinds share one map without a clash.
struct OptionDefault {
    int id;
    const char* name;
    uint8_t type;
    uint32_t key;
    const char* value;
};

constexpr OptionDefault kOptionDefaults[] = {
    {4000, "分时图, 横坐标", 1, 0x8, "1"},
    {4001, "分时图, 纵坐标", 1, 0x10, "0"},
    {4002, "日线图, 最大最小值加亮显示", 1, 0x1, "0"},
    {4003, "日线图, 横坐标", 1, 0x2, "1"},
    {4004, "日线图, 纵坐标", 1, 0x4, "1"},
    {4005, "日线图, 从右边开始缩放", 1, 0x20, "1"},
    {4006, "日线图, 纵向从底部开始缩放", 1, 0x40, "1"},
    {4007, "分时图, 纵坐标右边显示", 1, 0x800, "0"},
    {4008, "日线图, 曲线任意拖放", 1, 0x1000, ""},
    {4009, "日线图, 不同股票图形叠加", 1, 0x2000, ""},
    {4010, "日线图, 可删除副图", 1, 0x4000, ""},
    {4011, "日线图, 纵向年月日星期显示", 1, 0x8000, ""},
    {4012, "日线图, 当前点需要数据提示", 1, 0x10000, ""},
    {4013, "日线图, 显示除权详细文本", 1, 0x20000, ""},
    {4014, "日线图, 自动除权", 1, 0x40000, ""},
    {4015, "日线图, 向后除权", 1, 0x80000, ""},
    {4016, "日线图, 纵坐标右边显示", 1, 0x100000, "0"},
    {4017, "行情报价, 有行情更新时高亮显示", 1, 0x4000000, "1"},
    {4019, "自动换页时间", 2, 26165, "1"},
    {4020, "涨速比较时间", 2, 26166, ""},
    {4021, "公告新闻保存", 2, 26167, ""},
    {4022, "买入交易费率", 2, 26168, ""},
    {4023, "卖出交易费率", 2, 26169, ""},
    {4024, "多日线天数", 2, 26170, "10"},
    {4025, "主力大单门限", 2, 26177, "500"},
    {4026, "登陆获取最快站点", 2, 26178, "2"},
    {4027, "预警时间间隔", 2, 26171, ""},
    {4028, "多分钟线5分钟数", 2, 26172, "120"},
    {4029, "日线资料存储", 2, 26173, ""},
    {4030, "分笔成交存储", 2, 26174, ""},
    {4031, "默认主图", 2, 26186, "K线"},
    {4032, "多图组合", 2, 26187, "2*2"},
    {4033, "报价分析表格线", 2, 26188, "4,无表格线"},
    {4034, "报表分析表格线", 2, 26189, "4,无表格线"},
    {4035, "财务分析系列表格线", 2, 26190, "1,横向表格线"},
    {4036, "未完成的收益测试", 2, 26191, ""},
    {4037, "多分时组合", 2, 26192, "10"},
    {4038, "中价计算方法", 2, 26193, ""},
    {4039, "计算条件选股, 交易系统时权息校正", 2, 26207, ""},
    {4040, "权息校正时调整成交量成交额", 2, 26208, ""},
    {4041, "自动从本地盘读取数据", 2, 26209, "1"},
    {4042, "开机自动启动预警", 2, 26210, "1"},
    {4043, "关闭系统时候显示提示", 2, 26211, "1"},
    {4044, "系统登录连接后自动更新:系统板块/除权数据/财务数据", 2, 26212, "1"},
    {4045, "快速隐藏时候显示提示", 2, 26213, "1"},
    {4046, "快速隐藏热键", 2, 26228, "131194"},
    {4047, "窗口风格", 2, 26194, "1, 单窗口风格"},
    {4048, "TIP提示文本显示最大行数", 2, 26175, "10"},
    {4049, "TIP提示自动激活等待时间", 2, 26176, "800"},
    {4050, "状态栏使用Windows标准风格", 2, 26214, "0"},
    {4051, "多分时组图中，不使用多图组合", 2, 26215, "1"},
    {4052, "拆分页面, 标题栏自动隐藏", 1, 0x40000000, "1"},
};
static_assert(std::size(kOptionDefaults) == 52);

// Both bounds are inclusive, which makes 23 lines. BuildColorItems and ColorMember rely on the
// same range.
constexpr int kFirstIndicatorLineId = 97;
constexpr int kLastIndicatorLineId = 119;

// Resource ids for the cursor indices from 1 up; index 0 is the system arrow. Entry i serves index
// i + 1, so 28546, given twice, answers for both 8 and 9.
constexpr UINT kCursorIds[PUBLIC_CURSOR_COUNT - 1] = {28559, 28558, 28541, 28542, 28543, 28544,
                                                       28545, 28546, 28546, 28547, 28548};

// System colours are read once, while the items are built, so a later change of the system's
// colours reaches neither the items nor their saved copies.
COLORREF ResolveColor(COLORREF value)
{
    return (value & kSystemColorMark) ? ::GetSysColor(static_cast<int>(value & 0xFFFF)) : value;
}

// Makes an independent font from the LOGFONT, since two CFont objects must not own one GDI handle:
// the first to be destroyed would delete it under the other. Null when there is no font, no
// handle, or a GDI call fails.
std::unique_ptr<CFont> CopyFont(const CFont* font)
{
    if (!font || !font->GetSafeHandle())
        return nullptr;
    LOGFONT lf{};
    if (!const_cast<CFont*>(font)->GetLogFont(&lf))
        return nullptr;
    auto copy = std::make_unique<CFont>();
    if (!copy->CreateFontIndirect(&lf))
        return nullptr;
    return copy;
}

}  // namespace

// Shared by all CPublicData objects: InitDefaults adds the preset bits, and RestoreDefaults goes
// back to these two words.
uint32_t CPublicData::s_defaultOptionLow = 0;
uint32_t CPublicData::s_defaultOptionHigh = 0;

CFontItem::CFontItem() = default;
CFontItem::~CFontItem() = default;

// Takes ownership and releases the font held before, so the caller must neither delete the font
// nor pass the one the item already has.
void CFontItem::SetFont(CFont* font) { m_font.reset(font); }

// Installs its own data source as the program-wide default through a bare pointer and reads the
// saved zoom. The default items are not built before InitDefaults.
CPublicData::CPublicData()
    : m_strFavoriteBlock("自选板块"), m_defaultSource(std::make_unique<CQKDataSource>(nullptr, 0x120000))
{
    SetDefaultDataSource(m_defaultSource.get());
    LoadFontZoom();
}

CPublicData::~CPublicData()
{
    // The source is withdrawn before the member that owns it is destroyed, or the program-wide
    // pointer would dangle. A source installed by someone else since then is left in place.
    if (GetDefaultDataSource() == m_defaultSource.get())
        SetDefaultDataSource(nullptr);
    // The formula tables' values belong to the formula library; only the
    // tables go. The built-ins are this side's own (LoadChartImages
    // registers them), so they go with their table; a formula manager that
    // closed before emptied the table already.
    if (GetFormulaTable() == m_pFormulaTable && m_pFormulaTable)
        SetEngineTables(nullptr, nullptr, nullptr);
    delete m_pFormulaTable;
    delete m_pSecondTable;
    CSymbolMap::DeleteAll(m_pBuiltinTable, true);
}

namespace {
// The program's own object; only it hands its look to program-wide windows.
const CPublicData* g_programData = nullptr;
}

CPublicData* GetPublicData()
{
    // Made on first use rather than during static initialisation, so the
    // registry it reads belongs to the data root the program settled on.
    static CPublicData data;
    // Set before the caller gets the object, so that InitDefaults, called through the returned
    // pointer, recognises the program's own object by its address.
    g_programData = &data;
    return &data;
}

// The order at start-up: the stock hook, the object, its default items, then the window style,
// which thus runs with the option items already in place. A second call builds no items twice but
// loads the window style again.
void LoadPublicDataAtStartUp()
{
    SetStockHook(&CopyActiveStockHook);
    CPublicData* data = GetPublicData();
    data->InitDefaults();
    data->LoadWindowStyle();
}

// Looks an option up by its key, not its id: 26170 finds item 4024, whose preset is "10". A null
// value pointer only asks whether the key exists. FALSE means an unknown key and leaves the
// caller's string alone, while an option with empty text still gives TRUE. Nothing is built here,
// so InitDefaults must have run for the table's keys to be found.
BOOL ReadPublicOptionValue(int key, CString* value)
{
    COptionItem* item = GetPublicData()->FindOptionItem(static_cast<uint32_t>(key));
    if (!item)
        return FALSE;
    if (value)
        *value = item->m_strValue;
    return TRUE;
}

// --- items -------------------------------------------------------------------

BOOL CPublicData::InitDefaults()
{
    if (m_bDefaultsBuilt)
        return TRUE;
    // Set before the building, so a call that comes back here meanwhile returns at once instead of
    // adding the items twice.
    m_bDefaultsBuilt = TRUE;
    GetGlobalNameMap();
    SyncBlockDef();
    BuildColorItems();
    BuildFontItems();
    BuildOptionItems();
    m_byByteSetting = 20;
    m_byMaxPriceDecimals = 3;
    // The preset bits are added to what the shared default already holds, so bits put there
    // earlier survive, and the object starts from the result.
    s_defaultOptionLow |= DEFAULT_OPTION_WORD;
    m_dwOptionLow = s_defaultOptionLow;
    m_dwOptionHigh = s_defaultOptionHigh;
    // Taken only now because they point at the items just built; a colour changed later is
    // therefore seen through them.
    m_pTipBackground = ColorMember(139);
    m_pTipText = ColorMember(140);
    m_pTipFont = FontMember(2018);
    // The tip keeps the addresses of these colours: only the program's own
    // object, which lives to the end, may hand them over.
    if (this == g_programData)
        SetDataTipStyle(FontOf(2022), FontOf(2021), &ColorMember(123)->m_crColor, &ColorMember(124)->m_crColor,
                        &ColorMember(121)->m_crColor, &ColorMember(122)->m_crColor);
    return TRUE;
}

// Indicator lines are separate heap objects, so the pointers in m_colorList stay good while
// m_indicatorLines grows. The other rows fill the m_colors slot of their id, which must therefore
// lie inside that array.
void CPublicData::BuildColorItems()
{
    for (const ColorDefault& d : kColorDefaults) {
        std::vector<CColorItem*>* list = d.listed ? &m_colorList : nullptr;
        if (d.id >= kFirstIndicatorLineId && d.id <= kLastIndicatorLineId) {
            auto item = std::make_unique<CColorItem>();
            // Indicator lines get pen style 0 and width 1 from here; the row's own pen fields are
            // not used.
            AddColorItem(*item, d.id, ResolveColor(d.color), d.name, list, 0, 1);
            m_indicatorLines.push_back(std::move(item));
            continue;
        }
        AddColorItem(m_colors[static_cast<size_t>(d.id)], d.id, ResolveColor(d.color), d.name, list, d.penStyle,
                     d.penWidth);
    }
}

void CPublicData::BuildFontItems()
{
    for (size_t i = 0; i < std::size(kFontDefaults); ++i) {
        const FontDefault& d = kFontDefaults[i];
        // The item owns the font that MakeFont returns from here on.
        AddFontItem(m_fonts[i], d.id, MakeFont(d.face, d.size, d.bold ? 2 : 0), d.name,
                    d.listed ? &m_fontList : nullptr);
    }
}

// Each row is both listed and mapped, and the 52 keys differ, so every default option can be found
// by id and by key.
void CPublicData::BuildOptionItems()
{
    for (const OptionDefault& d : kOptionDefaults)
        AddOptionItem(d.id, d.name, d.key, TRUE, d.type, d.value, TRUE);
}

HCURSOR CPublicData::GetCursor(int index)
{
    if (index < 0 || index >= PUBLIC_CURSOR_COUNT)
        return nullptr;
    // The cursors are loaded at the first valid request. The flag is set whether or not loading
    // works, so a cursor that failed stays null and is not tried again.
    if (!m_cursorsLoaded) {
        m_cursorsLoaded = true;
        LoadCursors();
    }
    return m_cursors[static_cast<size_t>(index)];
}

void CPublicData::LoadCursors()
{
    m_cursors[0] = ::LoadCursor(nullptr, IDC_ARROW);
    HINSTANCE instance = AfxGetResourceHandle();
    for (size_t i = 0; i < std::size(kCursorIds); ++i)
        m_cursors[i + 1] = ::LoadCursor(instance, MAKEINTRESOURCE(kCursorIds[i]));
}

// Fills the caller's item and, if a list is given, enters its address there and a copy by value in
// m_colorCopies. The item must stay at its address as long as the list is used. Without a list
// there is no saved copy, and RestoreDefaults passes the item by.
void CPublicData::AddColorItem(CColorItem& item, int id, COLORREF color, const char* name,
                               std::vector<CColorItem*>* list, int penStyle, int penWidth)
{
    item.m_nId = static_cast<int16_t>(id);
    item.m_crColor = color;
    item.m_nPenStyle = penStyle;
    item.m_nPenWidth = penWidth;
    item.m_strName = name ? name : "";
    if (!list)
        return;
    list->push_back(&item);
    m_colorCopies.push_back(item);
}

// Works like AddColorItem, but also takes ownership of the font. The saved copy gets a font of its
// own, so it outlives a replacement of the item's font.
void CPublicData::AddFontItem(CFontItem& item, int id, CFont* font, const char* name, std::vector<CFontItem*>* list)
{
    item.m_nId = static_cast<int16_t>(id);
    item.SetFont(font);
    item.m_strName = name ? name : "";
    if (!list)
        return;
    list->push_back(&item);
    FontItemCopy copy;
    copy.m_nId = item.m_nId;
    copy.m_font = CopyFont(item.GetFont());
    copy.m_strName = item.m_strName;
    m_fontCopies.push_back(std::move(copy));
}

// Makes the item on the heap and returns a borrowed pointer, which stays good as the vectors grow
// because they move only the unique_ptr. Just listed items can enter the map: toMap has no effect
// when toList is FALSE. A copy is saved in either case.
COptionItem* CPublicData::AddOptionItem(int id, const char* name, uint32_t key, BOOL toList, uint8_t type,
                                        const char* value, BOOL toMap)
{
    auto item = std::make_unique<COptionItem>();
    item->m_strName = name ? name : "";
    item->m_nId = static_cast<int16_t>(id);
    item->m_byType = type;
    item->m_dwKey = key;
    item->m_strValue = value ? value : "";
    m_optionCopies.push_back(*item);
    COptionItem* raw = item.get();
    if (toList) {
        if (toMap)
            m_optionMap.emplace(key, raw);  // an earlier item keeps its key
        m_options.push_back(std::move(item));
        return raw;
    }
    // Not listed: the object still owns it, at the end of the list's storage.
    m_unlistedOptions.push_back(std::move(item));
    return raw;
}

// The id is first tried as a list position, and the item there counts only if its own id agrees.
// Unlisted colours leave gaps, so positions lag behind ids: id 4 is at position 0, while position
// 4 holds id 9, and the search below finds it. Null for an unknown or unlisted id.
CColorItem* CPublicData::GetColorItem(int id)
{
    if (id >= 0 && static_cast<size_t>(id) < m_colorList.size() && m_colorList[static_cast<size_t>(id)]->m_nId == id)
        return m_colorList[static_cast<size_t>(id)];
    for (CColorItem* item : m_colorList)
        if (item->m_nId == id)
            return item;
    return nullptr;
}

// Sees listed fonts only; for 2012, which is not listed, the answer is null, while FontMember
// finds it.
CFontItem* CPublicData::GetFontItem(int id)
{
    for (CFontItem* item : m_fontList)
        if (item->m_nId == id)
            return item;
    return nullptr;
}

COptionItem* CPublicData::GetOptionItem(int id)
{
    for (const auto& item : m_options)
        if (item->m_nId == id)
            return item.get();
    return nullptr;
}

COptionItem* CPublicData::FindOptionItem(uint32_t key)
{
    auto it = m_optionMap.find(key);
    return it == m_optionMap.end() ? nullptr : it->second;
}

// Counts from 0, so index 0 is colour id 97 and index 22 is id 119. Past the last line built the
// answer is null.
CColorItem* CPublicData::GetIndicatorLineColor(int index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_indicatorLines.size())
        return nullptr;
    return m_indicatorLines[static_cast<size_t>(index)].get();
}

// Reaches a colour by id, listed or not. Ids 97 to 119 come from the indicator lines, so 100 is
// entry 3; the others are slots of m_colors. Null for 45 and for ids outside the range.
CColorItem* CPublicData::ColorMember(int id)
{
    if (id >= kFirstIndicatorLineId && id <= kLastIndicatorLineId) {
        if (static_cast<size_t>(id - kFirstIndicatorLineId) < m_indicatorLines.size())
            return m_indicatorLines[static_cast<size_t>(id - kFirstIndicatorLineId)].get();
        // Before the lines are built the slot of the same id answers. That is a different object
        // from the one returned later, so a pointer taken this early must not be kept.
        return &m_colors[static_cast<size_t>(id)];
    }
    if (id < 2 || id > PUBLIC_COLOR_MAX_ID || id == 45)
        return nullptr;
    return &m_colors[static_cast<size_t>(id)];
}

// An unknown id gives 0, which is also black, the preset of colour 4. Callers that must tell the
// two apart need ColorMember.
COLORREF CPublicData::ColorOf(int id)
{
    CColorItem* item = ColorMember(id);
    return item ? item->m_crColor : 0;
}

// Searches by id because positions do not follow ids: 2002 stands before 2001.
CFontItem* CPublicData::FontMember(int id)
{
    for (CFontItem& item : m_fonts)
        if (item.m_nId == id)
            return &item;
    return nullptr;
}

// The pointer is borrowed from the item and lasts only until that item's font is set or restored.
CFont* CPublicData::FontOf(int id)
{
    CFontItem* item = FontMember(id);
    return item ? item->GetFont() : nullptr;
}

// Writes the saved values into the existing items, matched by id, so pointers to the items stay
// good. Names are not touched, and neither is the font zoom.
void CPublicData::RestoreDefaults()
{
    for (const CColorItem& copy : m_colorCopies) {
        if (CColorItem* item = GetColorItem(copy.m_nId)) {
            item->m_nPenStyle = copy.m_nPenStyle;
            item->m_nPenWidth = copy.m_nPenWidth;
            item->m_crColor = copy.m_crColor;
        }
    }
    for (const FontItemCopy& copy : m_fontCopies) {
        // Copied again rather than moved, so the saved font is still there for the next restore.
        // The item's former CFont goes away here, so a pointer taken from GetFont has to be
        // fetched anew.
        if (CFontItem* item = GetFontItem(copy.m_nId))
            item->m_font = CopyFont(copy.m_font.get());
    }
    for (const COptionItem& copy : m_optionCopies) {
        if (COptionItem* item = GetOptionItem(copy.m_nId))
            item->m_strValue = copy.m_strValue;
    }
    // Undoes what SetStyleFlags and ClearStyleFlags changed since the defaults were built.
    m_dwOptionLow = s_defaultOptionLow;
    m_dwOptionHigh = s_defaultOptionHigh;
}

// --- display option word --------------------------------------------------------

void CPublicData::SetStyleFlags(uint32_t low, uint32_t high)
{
    // Bits are only added, and a 0 leaves its word as it is. The options' texts do not follow:
    // just the two words in memory change.
    m_dwOptionLow |= low;
    m_dwOptionHigh |= high;
}

void CPublicData::ClearStyleFlags(uint32_t low, uint32_t high)
{
    // Clears the given bits alone: 0x5 without 0x4 leaves 0x1.
    m_dwOptionLow &= ~low;
    m_dwOptionHigh &= ~high;
}

// --- font zoom ----------------------------------------------------------------

BOOL CPublicData::IsFontZoomAtLimit(int direction) const
{
    // Direction 0 asks about shrinking, another value about growing. The answer is TRUE as soon as
    // one more step of 0.1 would reach or pass the limit.
    double factor = m_fFontZoom;
    if (direction == 0)
        return factor - 0.1 <= FONT_ZOOM_MIN ? TRUE : FALSE;
    return factor + 0.1 >= FONT_ZOOM_MAX ? TRUE : FALSE;
}

// Moves the zoom by tenths, so +2 from 1.0 gives 1.2, and 0 resets it to 1.0. TRUE means the zoom
// changed, even if saving it failed; FALSE means nothing changed and nothing was written.
BOOL CPublicData::StepFontZoom(int steps)
{
    float before = m_fFontZoom;
    if (steps == 0) {
        m_fFontZoom = 1.0f;
    } else {
        double candidate = static_cast<double>(m_fFontZoom) + steps * 0.1;
        // A step that would leave the range is dropped whole, not cut to the limit, so a large
        // step can have no effect where a smaller one would.
        if (candidate >= FONT_ZOOM_MIN && candidate <= FONT_ZOOM_MAX)
            m_fFontZoom = static_cast<float>(candidate);
    }
    if (m_fFontZoom == before)
        return FALSE;
    SaveFontZoom();
    return TRUE;
}

// The zoom is 1.0 unless a usable value is found, so a missing key or value needs no handling by
// the caller.
void CPublicData::LoadFontZoom()
{
    m_fFontZoom = 1.0f;
    HKEY key = nullptr;
    if (::RegOpenKeyEx(HKEY_CURRENT_USER, FONT_SETTINGS_KEY, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    float value = 0.0f;
    DWORD size = sizeof(value);
    DWORD type = 0;
    LSTATUS rc = ::RegQueryValueEx(key, FONT_ZOOM_VALUE, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    ::RegCloseKey(key);
    // The value must be exactly the four bytes of a float. NaN has to be caught here, since it
    // would pass both range comparisons below. Zero counts as not set and leaves 1.0, whereas a
    // negative number is raised to the minimum.
    if (rc != ERROR_SUCCESS || size != sizeof(value) || !std::isfinite(value) || value == 0.0f)
        return;
    // A damaged or foreign value must not leave the zoom commands stuck
    // outside their range.
    if (value < FONT_ZOOM_MIN || value > FONT_ZOOM_MAX) {
        CString line;
        line.Format("Font Zoom %g out of range, brought to %g", static_cast<double>(value),
                    static_cast<double>(value < FONT_ZOOM_MIN ? FONT_ZOOM_MIN : FONT_ZOOM_MAX));
        WriteErrorLog(MODULE_DRAW_BASE, "PublicData", __LINE__, line.GetString());
        // Only the value in memory is corrected; the registry keeps the old one until a zoom step
        // saves.
        value = value < FONT_ZOOM_MIN ? FONT_ZOOM_MIN : FONT_ZOOM_MAX;
    }
    m_fFontZoom = value;
}

// Creates the key if it is missing and stores the float's raw four bytes as REG_BINARY, the form
// and size LoadFontZoom expects. FALSE when the key cannot be opened or the value cannot be
// written.
BOOL CPublicData::SaveFontZoom() const
{
    HKEY key = nullptr;
    DWORD disposition = 0;
    if (::RegCreateKeyEx(HKEY_CURRENT_USER, FONT_SETTINGS_KEY, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                         nullptr, &key, &disposition) != ERROR_SUCCESS)
        return FALSE;
    float value = m_fFontZoom;
    LSTATUS rc = ::RegSetValueEx(key, FONT_ZOOM_VALUE, 0, REG_BINARY, reinterpret_cast<const BYTE*>(&value),
                                 sizeof(value));
    ::RegCloseKey(key);
    return rc == ERROR_SUCCESS;
}
