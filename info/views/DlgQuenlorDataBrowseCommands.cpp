// The information-mine browser's tool-bar commands, the program's own link
// keywords in the content, the attachment requests and the upgrade page.

#include <algorithm>
#include <cstring>

#include "comm/Packet.h"
#include "comm/local/InfoServiceParts.h"
#include "core/FolderTable.h"
#include "core/RunLog.h"
#include "core/SplitString.h"
#include "core/startup/RegisteredMessages.h"
#include "frames/QKChildFrame.h"
#include "info/InfoPaths.h"
#include "info/InfoTreeBarItems.h"
#include "info/views/DlgDownloadAttachFile.h"
#include "info/views/DlgInfoSearch.h"
#include "info/views/DlgQuenlorDataBrowse.h"
#include "info/views/ViewInfo.h"
#include "platform/base/File.h"
#include "platform/base/FileReplace.h"
#include "platform/base/TextEncoding.h"
#include "platform/controls/CommonDialogs.h"
#include "platform/controls/Menu.h"
#include "platform/controls/MessageBox.h"

namespace {

// FileStem cuts this to "最近收藏", the name under which AddToFavorites enters the file in the
// information tree.
constexpr const char* kRecentFavorites = "最近收藏.fav";
constexpr WPARAM kGradeWizardNotice = 108;
constexpr LPARAM kGradeWizardSource = 38;
// Menu ids start at 1 because TrackPopupMenu with TPM_RETURNCMD returns 0 when the menu is
// dismissed.
constexpr UINT kDeleteSelected = 1;
constexpr UINT kDeleteAll = 2;
constexpr const char* kUpgradeFallback = "<DIV>KRVHTML_Replace_Name_List</DIV>";

// The program's one download dialog.
CDlgDownloadAttachFile*& g_download = CDlgDownloadAttachFile::ProgramDialog();

// Stays null until SetAppointmentRunner is called; OnClickUrl tests it before the call.
CDlgQuenlorDataBrowse::AppointmentRunner g_appointmentRunner = nullptr;

// The name a list file has in the information tree: its name without
// folder and extension.
CString FileStem(const CString& path)
{
    // ReverseFind gives -1 for a missing separator, so the larger of the two positions plus 1
    // starts at the file name, or at 0 when the path has no folder.
    CString file = path.Mid(std::max(path.ReverseFind('\\'), path.ReverseFind('/')) + 1);
    const int dot = file.ReverseFind('.');
    // Cuts at the last dot, so "a.b.fav" gives "a.b". A name whose sole dot comes first, such as
    // ".fav", is kept whole rather than becoming empty.
    return dot > 0 ? file.Left(dot) : file;
}

// Null when there is no active page frame or it is of another class, so callers must test the
// result.
CQKChildFrame* ActiveFrame() { return dynamic_cast<CQKChildFrame*>(GetActivePageFrame()); }

CString Upper(CString text)
{
    text.MakeUpper();
    return text;
}

}  // namespace

void TellInformationLists(CWnd* sender, const InfoModuleEntry& entry, int kind)
{
    CQKChildFrame* frame = ActiveFrame();
    if (!frame || !::IsWindow(frame->m_hWnd))
        return;
    // Sends one message per operation number, each with a freshly filled record, so nothing a
    // receiver changes in one reaches the next.
    for (int32_t id : {30966, 30967, 30968}) {
        InfoModuleOperateRecord record;
        record.sender = sender ? sender->m_hWnd : nullptr;
        record.operation = id;
        record.messageId = RWM_INFO_MODULE_OPERATE;
        record.kind = kind;
        record.entry = &entry;
        // Must stay a SendMessage: the record lives on this stack and points at the caller's
        // entry, and both have to outlive the handling. A posted message would arrive with
        // dangling pointers.
        frame->SendMessage(RWM_INFO_MODULE_OPERATE, 0, reinterpret_cast<LPARAM>(&record));
    }
}

bool ReadCommentedLines(CStringArray& lines, const CString& path)
{
    // Emptied before the file is opened, so the caller finds no old lines after a false return.
    lines.RemoveAll();
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::typeBinary | CFile::shareDenyNone))
        return false;
    std::string bytes(static_cast<size_t>(file.GetLength()), '\0');
    if (bytes.empty())
        return false;
    // Shrinks the buffer to what was really read, so a short read leaves no trailing zero bytes in
    // the text.
    bytes.resize(file.Read(bytes.data(), static_cast<UINT>(bytes.size())));
    CStringArray all;
    SplitString(CString(GbkToUtf8(bytes)), "\r\n", all);
    for (INT_PTR i = 0; i < all.GetSize(); ++i) {
        const CString& line = all[i];
        // Strings are UTF-8 here, where the full-width semicolon takes three bytes, hence Left(3).
        // The mark must be the very first character; a line indented before its semicolon is kept.
        if (line.Left(1) == ";" || line.Left(3) == "；")
            continue;
        lines.Add(line);
    }
    return lines.GetSize() > 0;
}

// --- names and pages ---------------------------------------------------------------

CString AttachmentServerName(const InfoTitleRecord& item, int index)
{
    const int32_t base = InfoItem::Int(item, InfoItem::kIndexNumber);
    CString name;
    if (base != 0) {
        // %3d pads with blanks that the next line turns into zeros: base 1234 with index 0 gives
        // "1234  1" and then "1234001"; index 11 gives "1234012".
        name.Format("%d%3d", base, index + 1);
        name.Replace(' ', '0');
        return name.Left(79);
    }
    CString directory = item.FilePath();
    const int cut = std::max(directory.ReverseFind('\\'), directory.ReverseFind('/'));
    // Keeps the trailing separator, so "a/b/c.txt" gives "a/b/" and the id can be appended
    // directly. A path without a separator gives an empty directory.
    directory = cut >= 0 ? directory.Left(cut + 1) : CString();
    // The ids lie four bytes apart in the record. An index outside the table yields id 0 instead
    // of reading beyond it.
    const int32_t id = index >= 0 && index < InfoItem::kMaxAttachmentIds
                           ? InfoItem::Int(item, InfoItem::kAttachmentIds + 4 * index)
                           : 0;
    name.Format("%s%i", directory.GetString(), id);
    return name;
}

CString BuildUpgradePage(const CStringArray* lines)
{
    CString source;
    if (lines && lines->GetSize() > 0) {
        // Lines are joined without a break between them, so markup split over several lines of the
        // file becomes one run.
        for (INT_PTR i = 0; i < lines->GetSize(); ++i)
            source += lines->GetAt(i);
    } else {
        source = kUpgradeFallback;
    }
    CString page = "对不起，目前您没有权限查看该信息。\r\n可以通过提升会员等级获得相应权限。\r\n";
    page += "<DIV>  </DIV>\r\n<DIV>  </DIV>\r\n<DIV>  </DIV>";
    page += source;
    CString link;
    // Gives "&QUENLORQUICKUPDATE&,-1". OnClickUrl searches for this keyword, so the two spellings
    // must change together.
    link.Format("&%s&,%i", "QUENLORQUICKUPDATE", -1);
    // The longer placeholder first: the shorter one is its prefix.
    page.Replace("KRVHTML_Replace_Info_Href", link);
    page.Replace("KRVHTML_Replace_Info", "马上升级");
    return page;
}

void CDlgQuenlorDataBrowse::ShowUpgradePage(int show)
{
    if (!m_pContent)
        return;
    if (show) {
        CStringArray lines;
        const bool read = ReadCommentedLines(lines, GetFolderPath(FOLDER_SETTING) + "Send_UpdateGrade.ini");
        const CString page = BuildUpgradePage(read ? &lines : nullptr);
        CString path;
        path.Format("%s%s.htm", GetFolderPath(FOLDER_HTML).GetString(), "UpdateGradeTip");
        // Page text is built in UTF-8 but written as GBK, the reverse of the conversion in
        // ReadCommentedLines.
        const std::string bytes = Utf8ToGbk(page.GetString());
        // The pane is pointed at the file once the write has succeeded; after a failed write it
        // keeps what it showed before.
        if (ReplaceFileContent(path.GetString(), bytes.data(), bytes.size()))
            m_pContent->ShowInfoText(path, 0);
    } else {
        CString empty;
        m_pContent->ShowContent(empty, -1, nullptr);
    }
    RecalcLayout();
}

void CDlgQuenlorDataBrowse::RunUpgradeWizard()
{
    // The page frame opens the user-grade wizard on this notice.
    if (CQKChildFrame* frame = ActiveFrame())
        frame->PostMessage(RWM_PYM_GET_PYMMAIN, RWM_PYM_GET_PYMMAIN + kGradeWizardNotice, kGradeWizardSource);
}

// --- commands ------------------------------------------------------------------------

BOOL CDlgQuenlorDataBrowse::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    // The tool ids run from 32881 to 32885 without a gap, which this range test relies on. A tool
    // command numbered outside it would go to the base class.
    if (id >= ID_INFO_MINE_FAVORITE && id <= ID_INFO_MINE_FIND) {
        OnToolCommand(id);
        return TRUE;
    }
    if (id == ID_INFO_MINE_UPGRADE) {
        RunUpgradeWizard();
        return TRUE;
    }
    return CPymBaseDialog::OnCommand(wParam, lParam);
}

void CDlgQuenlorDataBrowse::OnToolCommand(UINT id)
{
    // Handled before the record check because searching needs no chosen item; the commands below
    // do nothing unless the marked row has a record.
    if (id == ID_INFO_MINE_FIND) {
        OpenInfoSearch(this);
        return;
    }
    if (!RecordAt(m_list.GetSelectionMark()))
        return;
    switch (id) {
    case ID_INFO_MINE_FAVORITE:
        AddToFavorites();
        break;
    case ID_INFO_MINE_SAVE_AS:
        // The embedded page template refuses to save; other templates go on to the file dialog.
        if (m_templateId == IDD_INFO_MINE_PAGE)
            AfxMessageBox("无权保存。");
        else
            SaveItemAs();
        break;
    case ID_INFO_MINE_CLEAR:
        ClearData();
        break;
    default:
        break;
    }
}

void CDlgQuenlorDataBrowse::AddToFavorites()
{
    const CString path = GetFavoritesFolder() + kRecentFavorites;
    const CString file = FileStem(path);
    int chosen = 0;
    int kept = 0;
    for (int i = 0; i < m_list.GetItemCount(); ++i) {
        if (!(m_list.GetItemState(i, LVIS_SELECTED) & LVIS_SELECTED))
            continue;
        const InfoMineRecord* listed = RecordAt(i);
        if (!listed)
            continue;
        ++chosen;
        // Rows from a request share the browser's texts and stock. A favourite may come from any
        // request, so its own tree line and stock replace them below.
        std::array<CString, 4> texts = m_texts;
        StockCode stock = m_stockCode;
        if (listed->favourite) {
            texts = SplitInfoTreeField(listed->record.treeLine, sizeof listed->record.treeLine);
            stock = listed->record.stock;
        }
        // Kept when written now or already among the favourites.
        if (AppendInfoRecord(&listed->Title(), &stock, texts[0], texts[1], texts[2], texts[3], path) ||
            IsInfoRecordInFile(listed->Title(), path))
            ++kept;
    }
    if (chosen == 0)
        return;
    // With 3 rows chosen and 2 kept, the failure message appears but the tree entry is still added
    // for the two. With none kept, the tree is left alone.
    if (kept < chosen) {
        // The user must not believe an item is kept that the disk refused.
        AfxMessageBox("加入资讯收藏夹失败!");
        if (kept == 0)
            return;
    } else {
        AfxMessageBox("成功加入资讯收藏夹!");
    }
    // The same folder, name, kind and path go into the tree here and into the notice below, so
    // both describe one entry.
    AddInfoTreeBarItem("我的收藏", file, 5, path, TRUE);
    // The page frame's information views hear of the new entry.
    TellInformationLists(this, InfoModuleEntry{"我的收藏", file, 5, path});
}

void CDlgQuenlorDataBrowse::SaveItemAs()
{
    const InfoMineRecord* listed = RecordAt(m_list.GetSelectionMark());
    if (!listed || !m_pContent)
        return;
    CString name = listed->Title().Title();
    // Titles are free text and may hold characters Windows forbids in file names, so the
    // suggestion is made valid first.
    MakeValidFileName(name);
    CFileDialog dialog(FALSE, nullptr, name, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, nullptr, this);
    if (dialog.DoModal() != IDOK)
        return;
    CString text;
    m_pContent->GetContentText(text);
    // The extension follows what the pane is showing now, HTML or plain text, not a type picked in
    // the dialog.
    const CString target = dialog.GetPathName() + (m_pContent->IsHtmlShown() ? ".htm" : ".txt");
    const std::string bytes = Utf8ToGbk(text.GetString());
    // A file that cannot be written is skipped, as the user chose it.
    ReplaceFileContent(target.GetString(), bytes.data(), bytes.size());
}

void CDlgQuenlorDataBrowse::ClearData()
{
    CMenu menu;
    if (!menu.CreatePopupMenu())
        return;
    menu.AppendMenu(MF_STRING, kDeleteSelected, "删除选中");
    menu.AppendMenu(MF_STRING, kDeleteAll, "删除所有数据");
    CPoint cursor;
    ::GetCursorPos(&cursor);
    // TPM_RETURNCMD returns the chosen id and TPM_NONOTIFY keeps the menu from notifying the
    // dialog, so the choice is handled right here. A dismissed menu gives 0 and matches neither
    // branch.
    const UINT chosen = menu.TrackPopupMenu(TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, cursor.x, cursor.y, this);
    menu.DestroyMenu();
    const CString path = FavoritesPath();
    if (chosen == kDeleteSelected) {
        if (m_list.GetSelectedCount() == 0)
            return;
        // A favourites file is rewritten as a plain array of InfoRecord images, so the unselected
        // rows are gathered whole, in the order the list shows them.
        std::vector<InfoRecord> kept;
        for (int i = 0; i < m_list.GetItemCount(); ++i)
            if (!(m_list.GetItemState(i, LVIS_SELECTED) & LVIS_SELECTED))
                if (const InfoMineRecord* listed = RecordAt(i))
                    kept.push_back(listed->record);
        // Written whole by replacement: a failed write leaves the file and the list as they were.
        if (path.IsEmpty() || !ReplaceFileContent(path.GetString(), kept.data(), kept.size() * sizeof(InfoRecord)))
            return;
        // Read before the deletion, which can move or drop the focus.
        const int focused = m_list.GetNextItem(-1, LVNI_FOCUSED);
        // Runs from the end because each deletion shifts the later rows up; going forward,
        // deleting row 1 would move row 2 into its place and skip it.
        for (int i = m_list.GetItemCount() - 1; i >= 0; --i)
            if (m_list.GetItemState(i, LVIS_SELECTED) & LVIS_SELECTED)
                m_list.DeleteItem(i);
        if (m_pContent) {
            CString empty;
            m_pContent->ShowContent(empty, -1, nullptr);
        }
        m_title.SetWindowText("");
        // The old index now names the row that moved up: of 5 rows with row 2 deleted, the former
        // row 3 is selected. If the last row went, the index equals the count and nothing is
        // selected.
        if (focused >= 0 && focused < m_list.GetItemCount())
            m_list.SetItemState(focused, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        return;
    }
    if (chosen == kDeleteAll) {
        // "No" is the default button, so a stray Enter deletes nothing.
        if (AfxMessageBox("是否清空所有数据?", MB_YESNO | MB_DEFBUTTON2) != IDYES)
            return;
        // The tree names the list by its file: the entry goes with the file.
        if (!path.IsEmpty())
            RemoveInfoTreeBarItem(INFO_TREE_ROOT, FileStem(path));
        ClearInfoFile(path, true);
        m_list.DeleteAllItems();
        if (m_pContent) {
            CString empty;
            m_pContent->ShowContent(empty, -1, nullptr);
        }
        m_title.SetWindowText("");
    }
}

// --- links and attachments -------------------------------------------------------------

LRESULT CDlgQuenlorDataBrowse::OnClickUrl(WPARAM, LPARAM lParam)
{
    const auto* link = reinterpret_cast<const char*>(lParam);
    if (!link)
        return 1;
    // Upper-cased so that the keywords match however the page spells them.
    const CString text = Upper(link);
    // The number after the keyword's "&".
    auto numberAfter = [&](const char* keyword, int* number) {
        CStringArray parts;
        // Splitting starts at the keyword because an "&" may stand before it: "&QUENLORATTATCH&2"
        // is cut to "QUENLORATTATCH&2", whose second part gives 2. Text that is not a number gives
        // 0 through atoi.
        SplitString(text.Mid(text.Find(keyword)), "&", parts);
        if (parts.GetSize() < 2)
            return false;
        *number = std::atoi(parts[1]);
        return true;
    };
    int number = 0;
    if (text.Find("QUENLORATTATCH") >= 0) {
        if (!numberAfter("QUENLORATTATCH", &number))
            return 0;
        // The result is dropped: the link counts as handled even when no download dialog could be
        // opened.
        RequestAttachment(0, number);
        return 1;
    }
    if (text.Find("QUENLORQUICKUPDATE") >= 0) {
        RunUpgradeWizard();
        return 1;
    }
    if (text.Find("QUENLORRESERVATION") >= 0) {
        if (!numberAfter("QUENLORRESERVATION", &number))
            return 0;
        if (g_appointmentRunner)
            g_appointmentRunner(number);
        return 1;
    }
    return 1;
}

void CDlgQuenlorDataBrowse::SetAppointmentRunner(AppointmentRunner runner) { g_appointmentRunner = runner; }

int CDlgQuenlorDataBrowse::RequestAttachment(int, int n)
{
    // Recorded before any check, so it holds the last number asked for even when the request is
    // refused.
    m_attachmentIndex = n;
    if (!m_pCurrentItem)
        return 0;
    const InfoTitleRecord& item = *m_pCurrentItem;
    const int entries = static_cast<int>(m_attachments.size());
    int index = n;
    if (InfoItem::Int(item, InfoItem::kIndexNumber) != 0) {
        // Items with a base number count attachments from 1, so n = 2 means index 1, and 0 is
        // taken as the first. Other items use n as the index directly.
        index = n > 0 ? n - 1 : 0;
        if (index >= entries)
            return 0;
    } else if (index < 0 || index >= InfoItem::CountAttachments(item) || index >= entries) {
        return 0;
    }
    const CString serverName = AttachmentServerName(item, index);
    const CString displayName = m_attachments[static_cast<size_t>(index)].Name();

    // An open download is closed first, since the program keeps a single dialog and its slot is
    // about to be reused.
    if (g_download && ::IsWindow(g_download->m_hWnd))
        g_download->DestroyWindow();
    // Deletes itself when closed, clearing the slot.
    auto* download = new CDlgDownloadAttachFile(CWnd::GetDesktopWindow(), &g_download);
    g_download = download;
    // Works on a copy because the listed record must keep its own path. Clearing the field first
    // leaves no tail of a longer old path behind the server name.
    InfoTitleRecord copy = item;
    std::memset(copy.filePath, 0, sizeof copy.filePath);
    copy.SetFilePath(serverName);
    // The dialog has to exist before this call, as the request carries its owner key.
    std::vector<uint8_t> request = BuildInfoFileRequest(&m_stockCode, NextRequestSerial(0), 0x0507, m_texts[0],
                                                        download->OwnerKey(), &copy, m_texts[1], m_texts[2],
                                                        m_texts[3]);
    // No window exists yet, so the dialog cannot delete itself; the slot is cleared and the object
    // freed by hand.
    if (request.empty()) {
        g_download = nullptr;
        delete download;
        return 0;
    }
    download->SetCaptionTexts("下载附件", "附件名称");
    download->SetRequest(displayName, std::move(request));
    if (!download->CreateModeless()) {
        // A failed creation may already have made the dialog delete itself and clear the slot. It
        // is freed here just when the slot still points at it, which avoids a double delete.
        if (g_download == download) {
            g_download = nullptr;
            delete download;
        }
        return 0;
    }
    return 1;
}
