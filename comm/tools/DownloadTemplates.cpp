// The template of the download dialog, made at run time so the dialog needs
// no resource file of its own; a file of the same id in the program's
// resources is replaced by it only when none was found.

#include <mutex>

#include "comm/tools/DataDownload.h"
#include "comm/tools/ToolDialogTemplate.h"
#include "platform/controls/DialogTemplate.h"

namespace {

// Each CONTROL line gives class, id, text, position, size and styles, and the order of the lines
// is the tab order. A label with an & letter hands the focus to the control after it, so each date
// picker must stay directly behind its label. The ids are the link between a control and the code
// that handles it; the texts can change freely.
constexpr const char* kDownloadTemplate = R"dlg(
DIALOG 309 0 0 300 206
CAPTION "数据下载/维护(通讯只要配置主服务器即可)"
FONT 9 "宋体"
STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX
CONTROL SysTreeView32 1589 "" 7 7 130 150 TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_CHECKBOXES | TVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP
CONTROL Static IDC_STATIC "数据种类：" 145 9 40 10 SS_LEFT
CONTROL ComboBox 1007 "" 188 7 105 80 CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP
CONTROL Static IDC_STATIC "&S从" 145 27 20 10 SS_LEFT
CONTROL SysDateTimePick32 10132 "" 188 25 105 13 DTS_SHORTDATEFORMAT | WS_TABSTOP
CONTROL Static IDC_STATIC "&E到" 145 44 20 10 SS_LEFT
CONTROL SysDateTimePick32 10133 "" 188 42 105 13 DTS_SHORTDATEFORMAT | WS_TABSTOP
CONTROL Button 1019 "全部补充" 145 60 80 10 BS_AUTOCHECKBOX | WS_TABSTOP
CONTROL Button 1006 "&B开始" 145 75 70 16 BS_DEFPUSHBUTTON | WS_TABSTOP
CONTROL Button 10065 "重新连接" 223 75 70 16 WS_TABSTOP
CONTROL Button 10064 "通讯设置" 145 95 70 16 WS_TABSTOP
CONTROL Button 10066 "添加商品" 223 95 70 16 WS_TABSTOP
CONTROL Button 10067 "新建下载" 145 115 70 16 WS_TABSTOP
CONTROL Button 10068 "隐藏背后窗口" 223 115 70 16 WS_TABSTOP
CONTROL Button 10070 "设置数据存放路径" 145 135 70 16 NOT WS_VISIBLE | WS_TABSTOP
CONTROL Static 10362 "密码：" 223 137 25 10 NOT WS_VISIBLE | SS_LEFT
CONTROL Edit 10363 "" 250 135 43 13 ES_NUMBER | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP
CONTROL Button 10131 "完成后自动关闭本窗口。" 7 162 140 10 BS_AUTOCHECKBOX | WS_TABSTOP
CONTROL Button 10134 "全部完成主程序关闭。" 150 162 140 10 BS_AUTOCHECKBOX | WS_TABSTOP
CONTROL Edit 1011 "" 7 175 200 12 ES_READONLY | ES_AUTOHSCROLL | WS_BORDER
CONTROL Edit 1020 "" 210 175 83 12 ES_READONLY | ES_AUTOHSCROLL | WS_BORDER
CONTROL msctls_progress32 1010 "" 7 191 286 9 WS_BORDER
)dlg";

}  // namespace

// Has to run before the dialog is created, and may be called again at no cost.
void RegisterDownloadTemplates()
{
    // Threads that arrive together wait here until the first has registered the template, so each
    // returns with it in place.
    static std::once_flag once;
    std::call_once(once, [] {
        // The text has static storage, so its pointer holds for the whole run.
        RegisterToolTemplate(IDD_DATA_DOWNLOAD, kDownloadTemplate);
    });
}
