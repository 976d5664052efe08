/*
 * Builds the main menu once as a tree of nodes and interprets the strings stored in it. The first
 * child of every level is its header text, which ParseMenuHeader decodes into columns, rows, flags
 * and title; the other children are sublevels or entries. For an entry, SplitItemText separates
 * the label from the action after the last '?', and ResolveMenuAction turns that action into the
 * page to open. The strings are the only link between the tree and these functions, so both sides
 * must keep the same separators.
 */
#include "views/MainMenuModel.h"

#include <array>
#include <cstdlib>

#include "core/SplitString.h"
#include "views/PageKinds.h"

namespace {

struct FlagCode {
    const char* code;
    uint32_t bit;
};
// The codes must be upper case, because ParseMenuHeader converts the flag text to upper case
// before it looks for them.
constexpr std::array<FlagCode, 8> kFlagCodes{{
    {"CUR", kMenuCursor}, {"INV", kMenuAlternate}, {"MUL", kMenuMultiple}, {"COL", kMenuByColumn},
    {"CEN", kMenuCentred}, {"VCE", kMenuVCentred}, {"CDF", kMenuTextWidth}, {"RHF", kMenuFontRows},
}};

// Entries whose action is in their text all share the default id 1, so the id does not tell them
// apart; a different id marks a header (0) or a command.
MenuNode Leaf(const char* text, UINT id = 1) { return MenuNode{text, id, {}}; }

MenuNode Level(const char* header, const char* label, std::vector<MenuNode> entries)
{
    // Because the header is pushed first, a level counts as a submenu even without entries, and
    // its real entries start at index 1.
    MenuNode node{label, static_cast<UINT>(-1), {}};
    node.children.push_back(Leaf(header, 0));
    for (MenuNode& entry : entries)
        node.children.push_back(std::move(entry));
    return node;
}

// The technical-analysis entries, each labelled with the period it opens.
std::vector<MenuNode> PeriodEntries()
{
    static const char* const numbers[] = {"１", "２", "３", "４", "５", "６", "７"};
    std::vector<MenuNode> entries;
    for (int period = 1; period <= 7; ++period) {
        CString text;
        // Period 3, for instance, gives a label ending in "15分钟" and the action "36;3".
        text.Format("%s．%s?36;%d", numbers[period - 1], views::PeriodName(period), period);
        entries.push_back(MenuNode{text, 1, {}});
    }
    return entries;
}

MenuNode BuildTree()
{
    std::vector<MenuNode> indexEntries;
    static const char* const indexLabels[] = {
        "　１．上证１８０指数", "　２．上证走势", "　３．上证领先指标", "　４．上证Ａ股走势", "　５．上证Ｂ股走势",
        "　６．上证ＡＤＬ指标", "　７．上证多空指标", "　８．上证买卖力道", "　９．上证分类指数走势",
        "１０．深证综指走势", "１１．深证成指走势", "１２．深证领先指标", "１３．深证Ａ股走势", "１４．深证Ｂ股走势",
        "１５．深证ＡＤＬ指标", "１６．深证多空指标", "１７．深证买卖力道", "１８．深证分类指数走势",
        "１９．上证深证走势"};
    // The index entries carry no '?' action and are told apart by id alone, 28465 to 28483 in
    // label order; inserting a label shifts the ids of those after it.
    UINT id = 28465;
    for (const char* label : indexLabels)
        indexEntries.push_back(Leaf(label, id++));

    MenuNode root = Level("1;-1;curcenvcerhf;智沅行情分析系统", "", {
        Level("2;10;curcenvcecolrhf;大盘分析", "１．大盘分析", std::move(indexEntries)),
        Level("1;-1;curcenvcerhf;报价分析", "２．报价分析",
              {Leaf("１．自选股?114;768"), Leaf("２．分类股?114;256"), Leaf("３．板块股?114;512")}),
        Level("1;-1;curcenvcerhf;即时分析", "３．即时分析",
              {Leaf("１．分时走势图?96;48"), Leaf("２．买卖力道?96;49"), Leaf("３．量比指标?96;50")}),
        Level("1;-1;curcenvcerhf;技术分析", "４．技术分析", PeriodEntries()),
        Level("1;-1;curcenvcerhf;多股同列", "５．多股同列",
              {Leaf("１．自选股?256;768"), Leaf("２．分类股?256;256"), Leaf("３．板块股?256;512")}),
        Level("1;-1;curcenvcerhf;特别报道", "６．特别报道",
              {Leaf("　１．涨跌幅排名?272;64"), Leaf("　２．成交价震幅排名?272;65"), Leaf("　３．成交量排名?272;66"),
               Leaf("　４．成交量变化(量比)排名?272;67"), Leaf("　５．资金流向排名?272;72"),
               Leaf("　６．买卖量差(委比)排名?272;73"), Leaf("　７．综合指标排名?272;74")}),
        Level("1;-1;curcenvcerhf;公告信息", "７．公告信息",
              {Leaf("１．上海证交所信息?80;97"), Leaf("２．深圳证交所信息?80;98"), Leaf("３．券商信息１?80;99"),
               Leaf("４．券商信息２?80;100"), Leaf("５．金融资讯?80;101"), Leaf("６．紧急公告?80;102")}),
        Leaf("８．退出系统", 57665),
    });
    return root;
}

}  // namespace

MenuHeader ParseMenuHeader(const CString& text, const CString& previousTitle)
{
    const std::vector<CString> fields = SplitFields(text, ';');
    MenuHeader header;
    header.cols = std::atoi(fields[0].GetString());
    header.rows = fields.size() > 1 ? std::atoi(fields[1].GetString()) : -1;
    header.title = previousTitle;
    if (fields.size() < 3)
        return header;
    CString flags = fields[2];
    flags.MakeUpper();
    // Codes are found anywhere in the text, so their order is free and they need no separator:
    // "curcenvcecolrhf" gives 0x0100 | 0x2000 | 0x4000 | 0x1000 | 0x8000 = 0xF100.
    for (const FlagCode& code : kFlagCodes)
        if (flags.Find(code.code) >= 0)
            header.flags |= code.bit;
    // A header with flags but no title gets three blanks; the previous title survives only when
    // the flags field is missing too.
    header.title = fields.size() > 3 ? fields[3] : CString("   ");
    return header;
}

CString SplitItemText(CString& text)
{
    // Searching from the right lets a label contain '?' itself. "１．自选股?114;768" returns "１．自选股"
    // and leaves "114;768" in text.
    const int mark = text.ReverseFind('?');
    if (mark < 0) {
        CString label = text;
        text.Empty();
        return label;
    }
    CString label = text.Left(mark);
    text = text.Mid(mark + 1);
    return label;
}

const MenuNode& MainMenuTree()
{
    // Built on the first call and kept until the program ends, so references to its nodes stay
    // valid.
    static const MenuNode tree = BuildTree();
    return tree;
}

MenuTarget ResolveMenuAction(const CString& action, bool stockIsIndex)
{
    MenuTarget target;
    if (action.IsEmpty())
        return target;
    const std::vector<CString> fields = SplitFields(action, ';');
    const int kind = std::atoi(fields[0].GetString());
    const bool hasParam = fields.size() > 1 && !fields[1].IsEmpty();
    const int param = hasParam ? std::atoi(fields[1].GetString()) : 0;
    target.pageKind = kind;
    // Set before the kind is checked, so the branches that reject an action must return a fresh
    // MenuTarget instead of this one.
    target.valid = true;
    switch (kind) {
    case 36:
    case 96:
        target.templateId = -1;
        target.param = (hasParam ? param : 0x30) & 0xFFFF;
        target.pickerMode = 0x800;
        // An index keeps kind 36, while a stock moves to 105 with the period already stored in
        // param: "36;3" opens kind 105 with param 3.
        if (kind == 36 && !stockIsIndex)
            target.pageKind = 105;
        break;
    case 105:
        target.templateId = -1;
        target.pickerMode = 0x800;
        break;
    case 80:
        // Kind 80 has no default parameter, so an action without one is rejected.
        if (!hasParam)
            return MenuTarget{};
        target.templateId = 28491;
        target.param = param;
        break;
    case 114:
        // The quote-analysis lists open in the quote board.
        target.templateId = 26201;
        target.param = hasParam ? param : 0x100;
        target.market = 0x1101;
        break;
    case 130:
        target.templateId = 26201;
        target.param = hasParam ? (param | 0x8000) : 0x8100;
        target.market = 0x1101;
        target.pickerMode = 0x1000;
        break;
    case 132:
        target.templateId = 30066;
        target.param = hasParam ? (param | 0x100) : 0x84;
        target.market = 0x1101;
        break;
    case 256:
        target.templateId = 30066;
        target.param = hasParam ? (param | 0x8000) : 0x8100;
        target.market = 0x1101;
        target.pickerMode = 0x1000;
        target.clearCode = true;
        break;
    case 272:
        target.param = hasParam ? (param | 0x100) : 0x140;
        // Only the low byte selects the page, since 0x100 has been added to param: "272;74" gives
        // 0x14A, whose low byte 74 selects 30066, while "272;64" gives 0x140 and 26201.
        target.templateId = (target.param & 0xFF) == 74 ? 30066 : 26201;
        target.market = 0x1101;
        target.pickerMode = 0x1000;
        break;
    default:
        if (kind >= 16 && kind <= 34) {
            target.templateId = -1;
            target.indexStock = true;
            break;
        }
        return MenuTarget{};
    }
    return target;
}
