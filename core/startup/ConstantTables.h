/*
 * Gives the program its fixed texts and small records as compile-time constants, so nothing has to
 * be filled in at run time. The text tables carry no keys: an entry is known by its position, so
 * inserting or reordering one changes what an index means. The texts are views of string literals,
 * which live as long as the program, and their size() counts bytes, not characters. The menu
 * tables are rows of MenuEntry built by two helpers, one for commands and one for dividers.
 */
#pragma once
// Program-wide constant tables: fixed, ordered texts and records that several
// parts of the program share (kept once here; nothing changes them).

#include <array>
#include <cstdint>
#include <string_view>

namespace constant_tables {

using Texts = std::string_view;

// Membership grades of the information service.
inline constexpr std::array<Texts, 2> kGradeCriteria{"日均资产", "日均交易量"};
inline constexpr std::array<Texts, 4> kGradePeriods{"一月", "季度", "半年", "一年"};
inline constexpr std::array<Texts, 4> kGradeHeadings{"指标类型", "最小值", "最大值", "佣金"};
// The array size is written out: one text too many stops the build, but one too few leaves an
// empty view at the end. The doubled percent signs are really stored; a printf-style pass turns
// %%s1 into the literal %s1 and takes no argument for it.
inline constexpr std::array<Texts, 6> kGradeWizardPrompts{
    "请您选择申请等级方式。【选择“退出”，取消申请】",
    "您选择的申请方式是：%%s",
    "请您选择申请等级。【选择“上一步”，返回】",
    "请您选择申请等级和缴费时间。【选择“上一步”，返回】",
    "您选择的申请等级是：%%s1",
    "您选择的申请等级是：%%s1，缴费时间是%%s2，缴费金额为：%%s3"};

// One to five stars, padded with blanks to one width (10 bytes in GBK).
inline constexpr std::array<Texts, 5> kStarRatings{"★        ", "★★      ", "★★★    ", "★★★★  ", "★★★★★"};

// Pieces of the information browser's pages.
inline constexpr Texts kHtmlListSnippet = "<DIV>KRVHTML_Replace_Name_List</DIV>";
// KRVHTML_Replace_Info is also the start of KRVHTML_Replace_Info_Href. Fill in the longer mark
// first: replacing the shorter one everywhere would leave the link target as the info text
// followed by _Href.
inline constexpr Texts kHtmlInfoLinkSnippet =
    "<DIV><STRONG><a href=\"KRVHTML_Replace_Info_Href\"><font color=\"red\">KRVHTML_Replace_Info</font></a><STRONG></DIV>";
inline constexpr Texts kNoPermissionNotice = "对不起，目前您没有权限查看该信息。\r\n可以通过提升会员等级获得相应权限。\r\n";

// Font faces of the HTML editor's font box.
inline constexpr std::array<Texts, 8> kEditorFontFaces{"Arial", "MS Sans Serif", "Times New Roman", "仿宋_GB2312",
                                                       "黑体", "楷体_GB2312", "隶书", "宋体"};

// Attachment kinds: icon markup and file extension, in the same order.
inline constexpr std::array<Texts, 5> kAttachmentIcons{
    "<IMG boder:none border=0 height=16 width=16 src=\"images\\图标TXT.bmp\">",
    "<IMG boder:none border=0 height=16 width=16 src=\"images\\图标HTM.bmp\">",
    "<IMG boder:none border=0 height=16 width=16 src=\"images\\图标PDF.bmp\">",
    "<IMG boder:none border=0 height=16 width=16 src=\"images\\图标DOC.bmp\">",
    "<IMG boder:none border=0 height=16 width=16 src=\"images\\图标XLS.bmp\">"};
// Comparing string_views is case-sensitive, so a lower-case file ending has to be folded to upper
// case before it can match.
inline constexpr std::array<Texts, 5> kAttachmentExtensions{".TXT", ".HTM", ".PDF", ".DOC", ".XLS"};

inline constexpr std::array<Texts, 5> kMarketClassNames{"股票", "港股", "期货", "外盘", "外汇"};
inline constexpr Texts kIndicatorPrompt = "请选择显示指标...";
inline constexpr Texts kPublicDataSeparator = " －";

struct AccountEntry {
    uint16_t value;
    Texts text;
    Texts number;
};
// Filled by position: text and number have the same type, so swapping those two fields in the
// struct would still compile and exchange their contents.
inline constexpr AccountEntry kAddAccountEntry{320, "添加账户", "10045"};

// Column names of the information server's answer tables, in parse order.
inline constexpr std::array<Texts, 15> kGradeFields{
    "l_depart_no", "l_rank_no", "c_index_type", "l_rank_type", "vc_rank_name", "en_index_max", "en_index_min",
    "en_rank_fee", "en_rank_fee1", "en_rank_fee2", "en_rank_fee3", "l_rank_ts", "vc_agreement", "en_commision",
    "l_level"};
inline constexpr std::array<Texts, 9> kServiceFields{"l_service_no", "vc_service_site", "vc_service_name",
                                                     "vc_service_type", "vc_service_content", "vc_send_time",
                                                     "vc_sources", "vc_link", "l_color"};
inline constexpr std::array<Texts, 10> kGradeServiceFields{
    "l_depart_no", "l_rank_no", "vc_rank_name", "l_service_no", "l_title", "vc_service_name", "vc_kind_link",
    "vc_service_site", "vc_service_type", "vc_service_content"};
inline constexpr std::array<Texts, 10> kOperatorFields{
    "vc_operator_no", "vc_operator_name", "l_depart_no", "c_operator_kind", "c_status", "l_registe_date",
    "l_cancel_date", "vc_passwords", "l_login_times", "l_modipwd_date"};
inline constexpr std::array<Texts, 10> kDepartmentFields{
    "l_company_no", "l_depart_no", "vc_branch_no", "vc_region_no", "vc_depart_name", "vc_manager", "vc_address",
    "vc_tel_no", "vc_summary", "l_realcellindex"};
// Starts with the same five names as kServiceFields, then differs: l_color is at 5 here and at 8
// there, so an index into one list does not fit the other.
inline constexpr std::array<Texts, 8> kServiceItemFields{"l_service_no", "vc_service_site", "vc_service_name",
                                                         "vc_service_type", "vc_service_content", "l_color",
                                                         "l_crc_zx", "l_title"};
// Spellings such as l_falg and l_vip_appliction are data: a tidier spelling would be a different
// column name.
inline constexpr std::array<Texts, 16> kUserFields{
    "l_depart_no", "vc_user_no", "vc_user_name", "vc_depart_name", "l_open_star", "l_date_zx", "l_hq_depart",
    "l_getzx_count", "l_getzx_date", "vc_remind_info", "l_pass", "l_falg", "l_zb_appliction", "l_vip_appliction",
    "vc_rank_no", "vc_applicate_rank"};
inline constexpr std::array<Texts, 5> kOperatorFunctionFields{"c_func_type", "vc_operator_no", "l_service_no",
                                                              "vc_operator_name", "vc_service_name"};
inline constexpr std::array<Texts, 4> kDepartmentOperatorFields{"l_depart_no", "vc_operator_no", "vc_operator_name",
                                                                "c_status"};
inline constexpr std::array<Texts, 3> kReservationFields{"l_reservation_no", "vc_reservation_name", "vc_comments"};
inline constexpr std::array<Texts, 2> kGradeAnswerFields{"vc_answer", "vc_applicate_rank"};
inline constexpr std::array<Texts, 2> kErrorReplyFields{"error_no", "error_info"};

// Drop-down menus of the HTML editor's tool bar: appended in order.
inline constexpr uint32_t kMenuByPosition = 0x400;
inline constexpr uint32_t kMenuSeparator = 0x800;
struct MenuEntry {
    Texts text;
    uint32_t id;
    uint32_t flags;
};
// The empty text and id 0 are fillers; flags is what marks a divider.
inline constexpr MenuEntry Separator() { return {"", 0, kMenuSeparator}; }
// Keeps a view of the text, not a copy, so the characters must outlive the entry, as the literals
// below do.
inline constexpr MenuEntry Command(Texts text, uint32_t id) { return {text, id, kMenuByPosition}; }

// Eleven commands and four dividers make the 15 rows. The part after the tab is only displayed by
// a Windows menu; it does not create the shortcut.
inline constexpr std::array<MenuEntry, 15> kTableMenu{
    Command("插入表格\tCtrl + T", 4098), Command("表格属性", 4099), Separator(), Command("向上添加行", 4100),
    Command("向下添加行", 4101), Command("向左添加列", 4102), Command("向右添加列", 4103), Separator(),
    Command("删除当前行", 4104), Command("删除当前列", 4105), Separator(), Command("拆分单元格", 4106),
    Command("合并单元格", 4107), Separator(), Command("表格背景色", 4108)};
inline constexpr std::array<MenuEntry, 2> kRuleMenu{Command("插入分割线", 4096), Command("分割线属性", 4097)};
// Mixes two id ranges, 30 to 36 and 4109 to 4111. No id occurs twice in the five menus, so a
// command can be told by its id alone; a new row needs an unused one.
inline constexpr std::array<MenuEntry, 13> kFileEditMenu{
    Command("打开", 32), Command("加载", 4110), Command("保存", 33), Command("清空", 4109), Separator(),
    Command("剪切", 34), Command("复制", 35), Command("粘贴", 36), Separator(), Command("恢复", 31),
    Command("撤销", 30), Separator(), Command("颜色设置", 4111)};
inline constexpr std::array<MenuEntry, 2> kBackForwardMenu{Command("向后", 4113), Command("向前", 4114)};
inline constexpr std::array<MenuEntry, 1> kParagraphMenu{Command("段落", 4115)};

}  // namespace constant_tables
