// The publishing dialog driven by its buttons: the attachments' limits with
// their messages, one dialog in the program, the form cleared when the
// service takes an item, and all information rights for a user who has none.

#include "info/send/InfoSend.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "comm/Packet.h"
#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "core/startup/RegisteredMessages.h"
#include "info/InfoServiceUser.h"
#include "platform/base/TextEncoding.h"
#include "platform/controls/ListCtrl.h"
#include "platform/testing/Dialogs.h"
#include "platform/testing/Window.h"
#include "tests/platform/web/WebTestSupport.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/TempDir.h"

namespace {

using tidemark::testing::AnswerNextFileDialog;
using tidemark::testing::AnswerNextMessageBox;
using tidemark::testing::MessageBoxSeen;
using tidemark::testing::TakeShownMessageBoxes;

// The dialog exists once in the program and closing it just hides it, so each test has to destroy
// it to leave the next one an empty form. The user record is shared too and is put back as it was.
class InfoSendTest : public testing::Test {
protected:
    void SetUp() override
    {
        web_test::EnsureGui();
        m_kept = GetInfoServiceUser();
        // The test of a user without information rights leaves 0x10000000 out and sees the whole
        // word filled; the other tests start with both bits.
        GetInfoServiceUser().rightsWord = 0x10000000u | 0x800000u;
        TakeShownMessageBoxes();
    }
    void TearDown() override
    {
        // The dialog goes first, then the messages it left behind, and the user record is put back
        // last, when no dialog is there to use it.
        if (CInfoSend* dialog = GetInfoSendDialog())
            dialog->DestroyWindow();
        testing_support::DrainQueue();
        GetInfoServiceUser() = m_kept;
    }

    // Makes a file of exactly the given length, the figure that the attachment limits work with.
    // The temporary stream closes with the statement, so the full length is on disk when the
    // dialog reads it.
    std::string File(const std::string& name, size_t length)
    {
        const std::string path = m_dir.str() + name;
        std::ofstream(path, std::ios::binary) << std::string(length, 'x');
        return path;
    }
    // 添加附件 with the file chosen in the open-file dialog.
    void Add(CInfoSend& dialog, const std::string& path)
    {
        // The file dialog opens inside SendMessage, so its answer must be waiting before the
        // command is sent.
        AnswerNextFileDialog({path});
        dialog.SendMessage(WM_COMMAND, CInfoSend::kAddAttachment);
    }

    testing_support::TempDir m_dir;
    InfoServiceUser m_kept;
};

}  // namespace

TEST_F(InfoSendTest, AFifthAttachmentIsRefusedWithItsMessage)
{
    CInfoSend* dialog = OpenInfoSendDialog(nullptr);
    ASSERT_TRUE(dialog);
    for (int i = 0; i < 4; ++i)
        Add(*dialog, File("a" + std::to_string(i) + ".txt", 10));
    ASSERT_EQ(dialog->Attachments().size(), 4u);
    MessageBoxSeen seen;
    // No file is made ready for the fifth attachment, just the answer to the box: the count is
    // checked before a file is asked for.
    AnswerNextMessageBox(IDOK, &seen);
    dialog->SendMessage(WM_COMMAND, CInfoSend::kAddAttachment);
    EXPECT_EQ(seen.text, "不能超过4个附件！！");
    EXPECT_EQ(dialog->Attachments().size(), 4u);
    dialog->SendMessage(WM_COMMAND, CInfoSend::kDeleteAllAttachments);
    EXPECT_TRUE(dialog->Attachments().empty());
}

TEST_F(InfoSendTest, FourMegabytesTogetherAreAcceptedAndOneByteMoreIsRefusedWithTheSpaceLeft)
{
    CInfoSend* dialog = OpenInfoSendDialog(nullptr);
    ASSERT_TRUE(dialog);
    // 0x300000 and 0x100000 bytes make 4194304, exactly 4 MB, and both are taken. The limit itself
    // is thus allowed, with 0 bytes left for the next file.
    Add(*dialog, File("big.pdf", 0x300000));
    Add(*dialog, File("rest.pdf", 0x100000));
    ASSERT_EQ(dialog->Attachments().size(), 2u);
    MessageBoxSeen seen;
    AnswerNextMessageBox(IDOK, &seen);
    Add(*dialog, File("one.txt", 1));
    EXPECT_EQ(seen.text, "上传附件（one.txt）1字节大于剩余附件空间0字节！");
    // A program and a name held already are dropped without a word.
    Add(*dialog, File("setup.exe", 1));
    // The name differs from big.pdf in its letters' case alone, which is not enough to make it
    // another attachment.
    Add(*dialog, File("BIG.PDF", 1));
    EXPECT_EQ(dialog->Attachments().size(), 2u);
}

TEST_F(InfoSendTest, TheMenuBringsBackTheOneDialogAndThePublishAnswerClearsItsForm)
{
    CInfoSend* dialog = OpenInfoSendDialog(nullptr);
    ASSERT_TRUE(dialog);
    Add(*dialog, File("a.txt", 5));
    dialog->SendMessage(WM_COMMAND, IDCANCEL);
    EXPECT_FALSE(dialog->IsWindowVisible()) << "closing only hides it";
    EXPECT_EQ(OpenInfoSendDialog(nullptr), dialog);
    EXPECT_TRUE(dialog->IsWindowVisible());

    // A bare head of 20 bytes. The bytes 06 and 0C are the type 0x0C06, low byte first.
    std::vector<uint8_t> packet(20, 0);
    packet[0] = 0x06;
    packet[1] = 0x0C;
    CommEvent event;
    event.m_nState = 4;
    event.m_nTotal = static_cast<int32_t>(packet.size());
    event.m_pData = packet.data();
    dialog->SendMessage(RWM_PYM_COMM_DATA, 0, reinterpret_cast<LPARAM>(&event));
    // The attachment added before the dialog was hidden is gone, so the answer has cleared the
    // form.
    EXPECT_TRUE(dialog->Attachments().empty());
}

TEST_F(InfoSendTest, AUserWithoutInformationRightsGetsThemAllAndTheFiveStarLevel)
{
    // Set before the dialog opens, since the rights are looked at and filled up by the time
    // OpenInfoSendDialog returns.
    GetInfoServiceUser().rightsWord = 0x800000u;
    CInfoSend* dialog = OpenInfoSendDialog(nullptr);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(GetInfoServiceUser().rightsWord, 0xFFFFFFFFu);
    // The combo is checked by the value kept with the selected entry, not by its position, so the
    // order of the entries is free to change.
    const LRESULT star = dialog->SendDlgItemMessage(CInfoSend::kStarCombo, CB_GETCURSEL);
    EXPECT_EQ(dialog->SendDlgItemMessage(CInfoSend::kStarCombo, CB_GETITEMDATA, star), 0x8000000);
    EXPECT_TRUE(TakeShownMessageBoxes().empty());
}

TEST_F(InfoSendTest, ALeftTitleGoesFirstIntoTheKeptTitlesOnce)
{
    const CString profile = GetFolderPath(FOLDER_SETTING) + "LumoStar.ini";
    // Each kept title stands in quotes, with the mark ;,?. before the first, between two and after
    // the last.
    WriteIniString("SendInfoSaveTitle", "SaveTitle", ";,?.\"早盘\";,?.\"午评\";,?.", profile);
    CInfoSend* dialog = OpenInfoSendDialog(nullptr);
    ASSERT_TRUE(dialog);
    dialog->SetDlgItemText(CInfoSend::kTitleCombo, "午评");
    // The notification is sent by hand, as setting the text doesn't move the focus. Leaving the
    // field is what stores the title: 午评 moves from second place to first and is not added again,
    // so the count stays at 2.
    dialog->SendMessage(WM_COMMAND, MAKEWPARAM(CInfoSend::kTitleCombo, CBN_KILLFOCUS),
                        reinterpret_cast<LPARAM>(dialog->GetDlgItem(CInfoSend::kTitleCombo)->GetSafeHwnd()));
    EXPECT_EQ(ReadIniStringOr("SendInfoSaveTitle", "SaveTitle", "", profile),
              CString(";,?.\"午评\";,?.\"早盘\";,?."));
    EXPECT_EQ(dialog->SendDlgItemMessage(CInfoSend::kTitleCombo, CB_GETCOUNT), 2);
}

TEST_F(InfoSendTest, TheFormattingBarFitsTheEditorsPlaceAndTheEditorFillsTheRestBelowIt)
{
    CInfoSend* dialog = OpenInfoSendDialog(nullptr);
    ASSERT_TRUE(dialog);
    CHtmlEditor* editor = dialog->GetEditor();
    ASSERT_TRUE(editor);
    CRect place;
    dialog->GetDlgItem(10415)->GetWindowRect(&place);
    // GetWindowRect gives screen coordinates. The place, the bar and the editor are all turned
    // into the dialog's own, or their edges could not be compared.
    dialog->ScreenToClient(&place);
    // Once ready the editor has moved its panes itself.
    ASSERT_TRUE(web_test::BrowserFrame::WaitForCondition([&] { return editor->IsReady(); }));
    // Lets layout messages still in the queue run before the positions are taken.
    testing_support::DrainQueue();

    CHyperToolBar& bar = dialog->GetToolBar();
    CRect barRect;
    bar.GetWindowRect(&barRect);
    dialog->ScreenToClient(&barRect);
    EXPECT_EQ(barRect.left, place.left);
    EXPECT_LE(barRect.right, place.right);
    // Every item, the last one (paste) included, lies inside the bar.
    CRect client;
    bar.GetClientRect(&client);
    CRect last;
    // Items are laid out in order, so if the last one fits, the bar was made high enough for its
    // rows. A top above 0 shows that it stands below the first row.
    bar.GetItemRect(bar.GetLastItemIndex(), &last);
    EXPECT_LE(last.right, client.right);
    EXPECT_LE(last.bottom, client.bottom);
    EXPECT_GT(last.top, 0) << "the bar wraps into a second row";

    CRect editorRect;
    editor->GetWindowRect(&editorRect);
    dialog->ScreenToClient(&editorRect);
    // The editor starts where the bar ends and shares the other three edges with the place, so
    // there is neither a gap nor an overlap between the two.
    EXPECT_EQ(editorRect.top, barRect.bottom);
    EXPECT_EQ(editorRect.left, place.left);
    EXPECT_EQ(editorRect.right, place.right);
    EXPECT_EQ(editorRect.bottom, place.bottom);
    // The button's state may change some time after the editor is ready, so it is waited for. The
    // check of 33375 then shows that not every button was turned off.
    EXPECT_TRUE(web_test::BrowserFrame::WaitForCondition([&] { return !bar.GetToolBarCtrl().IsButtonEnabled(33374); }));
    EXPECT_TRUE(bar.GetToolBarCtrl().IsButtonEnabled(33375));
}

namespace {

// An answer packet to the dialog as the page frames hand it over.
LRESULT Answer(CInfoSend& dialog, std::vector<uint8_t> packet)
{
    // The packet was passed by value and lives until this function returns, which is long enough
    // because SendMessage waits for the dialog. The tests read the result as 1 for an answer taken
    // and 0 for one passed over.
    CommEvent event;
    event.m_nState = 4;
    event.m_nTotal = static_cast<int32_t>(packet.size());
    event.m_pData = packet.data();
    return dialog.SendMessage(RWM_PYM_COMM_DATA, 0, reinterpret_cast<LPARAM>(&event));
}

// The type given in the call sets how many bytes are written: PutAt<uint16_t> writes two. Nothing
// checks the range, so the vector must already reach to at + sizeof value. Copying bytes works at
// odd offsets as well.
template <typename T>
void PutAt(std::vector<uint8_t>& p, size_t at, T value)
{
    std::memcpy(p.data() + at, &value, sizeof value);
}

// The service's text answer: the lines as GBK after a 20-byte head.
std::vector<uint8_t> ActionAnswer(uint32_t owner, const std::string& utf8Lines)
{
    // The text is converted first because the length at offset 16 counts GBK bytes: a Chinese
    // character takes two there and three in UTF-8.
    const std::string text = Utf8ToGbk(utf8Lines);
    std::vector<uint8_t> p(20 + text.size(), 0);
    PutAt<uint16_t>(p, 0, 0x0C0A);
    PutAt<uint32_t>(p, 4, owner);
    PutAt<uint32_t>(p, 16, static_cast<uint32_t>(text.size()));
    std::memcpy(p.data() + 20, text.data(), text.size());
    return p;
}

// An information-file answer of the type: the 420 bytes, then the data.
std::vector<uint8_t> FileAnswer(uint16_t type, uint32_t owner, uint8_t serial, const std::string& data)
{
    std::vector<uint8_t> p(420 + data.size(), 0);
    PutAt<uint16_t>(p, 0, type);
    // The serial has a single byte in the packet, so callers cut theirs down to 8 bits.
    p[2] = serial;
    PutAt<uint32_t>(p, 4, owner);
    // The length at 416 counts the data without the 420 bytes before them: "hello" makes a packet
    // of 425 bytes with 5 in this place.
    PutAt<uint32_t>(p, 416, static_cast<uint32_t>(data.size()));
    std::memcpy(p.data() + 420, data.data(), data.size());
    return p;
}

// An attachment answer: it repeats its request, whose item path ends in
// the attachment's id.
std::vector<uint8_t> AttachmentAnswer(uint32_t owner, uint8_t serial, const std::string& id, const std::string& data)
{
    std::vector<uint8_t> p = FileAnswer(0x0507, owner, serial, data);
    const std::string path = "Info\\5\\" + id;
    // The path, such as Info\5\7001, goes into bytes that are still zero, so it is ended without a
    // further step.
    std::memcpy(p.data() + 228, path.data(), path.size());
    return p;
}

InfoTitleRecord ServerItem(int32_t user, int32_t department, int32_t date, int32_t status, const char* title,
                           int32_t attachmentId = 0)
{
    InfoTitleRecord r{};
    r.head[0] = InfoItem::kServiceItem;
    r.date = date;
    // The same time for all items, so the day alone decides their order in the list.
    r.secondKey = 93000;
    r.SetTitle(title);
    InfoItem::SetInt(r, InfoItem::kServiceNumber, 5);
    InfoItem::SetInt(r, InfoItem::kStatus, status);
    InfoItem::SetInt(r, InfoItem::kDepartment, department);
    // The user's number lies 4 bytes after the department's. The attachment ids follow one another
    // in the same steps of 4, which a later test uses for a second id.
    InfoItem::SetInt(r, InfoItem::kDepartment + 4, user);
    InfoItem::SetInt(r, InfoItem::kAttachmentIds, attachmentId);
    return r;
}

// The body of a list answer: 16 bytes, then the records as they lie in memory. With 256 bytes to a
// record, three records make 16 + 768 = 784.
std::string Records(const std::vector<InfoTitleRecord>& records)
{
    std::string data(16, '\0');
    for (const InfoTitleRecord& r : records)
        data.append(reinterpret_cast<const char*>(&r), sizeof r);
    return data;
}

// Without the list control this gives an empty text, so the comparison fails instead of the test
// crashing.
CString RowText(CInfoSend& dialog, int row, int column)
{
    auto* list = static_cast<CListCtrl*>(dialog.GetDlgItem(CInfoSend::kServerList));
    return list ? list->GetItemText(row, column) : CString();
}

// The index -1 stands for all rows. Clearing them first leaves one selected row, which the buttons
// of the dialog then act on.
void SelectRow(CInfoSend& dialog, int row)
{
    auto* list = static_cast<CListCtrl*>(dialog.GetDlgItem(CInfoSend::kServerList));
    list->SetItemState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    list->SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

}  // namespace

TEST_F(InfoSendTest, TheServiceDetailFillsTheCategoriesAndRewritesTheCategoryFile)
{
    const CString file = GetFolderPath(FOLDER_SETTING) + "ServiceTree.ini";
    // An entry from before, there to show that the section is replaced and not just added to.
    WriteIniString("资讯类别", "99", "old", file);
    CInfoSend* dialog = OpenInfoSendDialog(nullptr);
    ASSERT_TRUE(dialog);
    // Entries are parted by \x02 and their fields by |; the third field is the category's number.
    // The literal is broken after \x02 because the digits of 100 would otherwise be read as part
    // of the hex escape.
    const std::string list = "ServiceList=100|资讯栏|5|晨会纪要|d\x02" "100|资讯栏|7|个股点评|d";
    // The two answers that must be passed over come first, while the combo is still empty, so an
    // entry taken from either would show in the count.
    EXPECT_EQ(Answer(*dialog, ActionAnswer(dialog->OwnerKey() + 1, "Action=getservicedetail\r\nerrorno=1\r\n-\r\n" + list)), 0)
        << "another requester's answer";
    EXPECT_EQ(Answer(*dialog, ActionAnswer(dialog->OwnerKey(), "Action=getservicedetail\r\nerrorno=0\r\n-\r\n" + list)), 0)
        << "no errorno above 0";
    EXPECT_EQ(dialog->SendDlgItemMessage(CInfoSend::kCategoryCombo, CB_GETCOUNT), 0);

    EXPECT_EQ(Answer(*dialog, ActionAnswer(dialog->OwnerKey(), "Action=getservicedetail\r\nerrorno=1\r\n-\r\n" + list)), 1);
    ASSERT_EQ(dialog->SendDlgItemMessage(CInfoSend::kCategoryCombo, CB_GETCOUNT), 2);
    // The category's number 7 is kept with the entry, while the list shows names.
    EXPECT_EQ(dialog->SendDlgItemMessage(CInfoSend::kCategoryCombo, CB_GETITEMDATA, 1), 7);
    EXPECT_EQ(ReadIniStringOr("资讯类别", "5", "", file), "5\\5;5\\%s");
    EXPECT_EQ(ReadIniStringOr("资讯类别", "7", "", file), "7\\7;7\\%s");
    EXPECT_EQ(ReadIniStringOr("资讯类别", "99", "gone", file), "gone") << "the section is written anew";
}

TEST_F(InfoSendTest, TheItemListShowsThePublishersOwnItemsAndAnItemNotYetAuditedIsVoided)
{
    GetInfoServiceUser().userId = 42;
    GetInfoServiceUser().departmentId = 3;
    CInfoSend* dialog = OpenInfoSendDialog(nullptr);
    ASSERT_TRUE(dialog);
    // The items come oldest first and carry different states: 甲 is returned with 0x08, 乙 is
    // audited with 0x01, and the third belongs to user 41.
    const std::string records = Records({ServerItem(42, 3, 20240301, 0x08, "[晨会纪要] 甲", 7001),
                                         ServerItem(42, 3, 20240302, 0x01, "[晨会纪要] 乙"),
                                         ServerItem(41, 3, 20240303, 0x00, "[晨会纪要] 别人的")});
    // The value the dialog compares an answer with, cut to the byte the packet has for it. Adding
    // 1 gives a different byte even at 255, where it turns to 0.
    const uint8_t serial = static_cast<uint8_t>(NextRequestSerial(0));
    Answer(*dialog, FileAnswer(0x0502, dialog->OwnerKey(), static_cast<uint8_t>(serial + 1), records));
    EXPECT_TRUE(dialog->ServerItems().empty()) << "an answer to an older request";
    // One byte too many, 785 instead of 784, and the whole body is refused rather than read up to
    // the last full record.
    Answer(*dialog, FileAnswer(0x0502, dialog->OwnerKey(), serial, records + "x"));
    EXPECT_TRUE(dialog->ServerItems().empty()) << "a body that is not 16 + 256 x k";

    Answer(*dialog, FileAnswer(0x0502, dialog->OwnerKey(), serial, records));
    ASSERT_EQ(dialog->ServerItems().size(), 2u) << "another user's item is not his";
    EXPECT_EQ(RowText(*dialog, 0, 1), "已审核") << "the newest first";
    EXPECT_EQ(RowText(*dialog, 1, 1), "未审核");
    EXPECT_EQ(RowText(*dialog, 1, 2), "已退回");
    CString returned;
    dialog->GetDlgItemText(CInfoSend::kReturnedText, returned);
    // Counts the items with the returned state, here 甲 alone.
    EXPECT_EQ(returned, "存在退回资讯  [个数:1]");
    if (const char* pictures = std::getenv("TIDEMARK_TEST_PICTURES")) {
        testing_support::DrainQueue();
        tidemark::testing::SaveWindowPng(dialog->m_hWnd, std::string(pictures) + "/infosend-server-items.png");
    }

    // An audited item cannot be voided; the returned one can.
    SelectRow(*dialog, 0);
    MessageBoxSeen seen;
    AnswerNextMessageBox(IDOK, &seen);
    dialog->SendMessage(WM_COMMAND, CInfoSend::kVoidButton);
    EXPECT_EQ(seen.text, "不能修改该资讯!!");
    SelectRow(*dialog, 1);
    // No box is made ready this time, as the returned item is voided without one. The row changes
    // at once, with no answer delivered from the service.
    dialog->SendMessage(WM_COMMAND, CInfoSend::kVoidButton);
    EXPECT_EQ(RowText(*dialog, 1, 3), "已作废");
    // Voiding adds 0x04 and keeps the 0x08, so the status becomes 0x0C and the item still counts
    // as returned.
    EXPECT_EQ(InfoItem::Int(dialog->ServerItems()[1].record, InfoItem::kStatus), 0x08 | 0x04);
}

TEST_F(InfoSendTest, AnItemLoadedBackShowsItsSignatureAndItsAttachmentTakesItsData)
{
    GetInfoServiceUser().userId = 42;
    GetInfoServiceUser().departmentId = 3;
    CInfoSend* dialog = OpenInfoSendDialog(nullptr);
    ASSERT_TRUE(dialog);
    Answer(*dialog, FileAnswer(0x0502, dialog->OwnerKey(), static_cast<uint8_t>(NextRequestSerial(0)),
                               Records({ServerItem(42, 3, 20240301, 0x08, "[晨会纪要] 甲", 7001)})));
    ASSERT_EQ(dialog->ServerItems().size(), 1u);
    SelectRow(*dialog, 0);
    CString title;
    dialog->GetDlgItemText(CInfoSend::kTitleCombo, title);
    // The list has "[晨会纪要] 甲"; the bracketed category and the blank are taken off before the title
    // goes into the form.
    EXPECT_EQ(title, "甲") << "the title without its category";

    // The signature travels behind the text as the raw bytes of a request header, closed by a line
    // break. Its role and name are GBK in there and have to come out in the two fields of the
    // form.
    InfoRequestHeader signature;
    signature.Set(1, Utf8ToGbk("作者").c_str(), Utf8ToGbk("张三").c_str());
    std::string text = "<p>正文</p>";
    text.append(reinterpret_cast<const char*>(signature.bytes), sizeof signature.bytes);
    text += "\r\n";
    // An attachment's entry is 80 bytes with the name in front and zeros behind, then a line
    // break. The replace swaps 5 bytes for 5, so the length stays 80; a longer name would need its
    // own count.
    std::string entry(80, '\0');
    entry.replace(0, 5, "a.txt");
    text += entry + "\r\n";
    // The serial is taken after the row is selected and then serves both the text's answer and the
    // attachment's.
    const uint8_t serial = static_cast<uint8_t>(NextRequestSerial(0));
    Answer(*dialog, FileAnswer(0x0503, dialog->OwnerKey(), serial, text));
    CString name;
    dialog->GetDlgItemText(CInfoSend::kNameEdit, name);
    EXPECT_EQ(name, "张三");
    CString role;
    dialog->GetDlgItemText(CInfoSend::kRoleCombo, role);
    EXPECT_EQ(role, "作者");
    ASSERT_EQ(dialog->Attachments().size(), 1u);
    // The text brings the attachment's name alone; the data come with a separate answer.
    EXPECT_FALSE(HasAttachmentData(dialog->Attachments()[0]));

    // 7001 is the id the item was given above, and it ties these data to the first attachment.
    Answer(*dialog, AttachmentAnswer(dialog->OwnerKey(), serial, "7001", "hello"));
    ASSERT_EQ(dialog->Attachments().size(), 1u);
    EXPECT_TRUE(HasAttachmentData(dialog->Attachments()[0]));
    EXPECT_EQ(dialog->Attachments()[0].length, 5u);
    auto* list = static_cast<CListCtrl*>(dialog->GetDlgItem(CInfoSend::kAttachmentList));
    // 5 bytes are 5 / 1024 = 0.0049 KB, shown with three decimals as 0.005.
    EXPECT_EQ(list->GetItemText(0, 0), "a.txt    [0.005 KB]");
}

TEST_F(InfoSendTest, AnAttachmentArrivingAfterTheUserChoseAnotherRowIsStoredUnderItsOwnRow)
{
    GetInfoServiceUser().userId = 42;
    GetInfoServiceUser().departmentId = 3;
    CInfoSend* dialog = OpenInfoSendDialog(nullptr);
    ASSERT_TRUE(dialog);
    InfoTitleRecord item = ServerItem(42, 3, 20240301, 0x08, "[晨会纪要] 甲", 7001);
    // Puts a second id right behind the first, so the ids 7001 and 7002 stand in the same order as
    // a.txt and b.txt in the text.
    InfoItem::SetInt(item, InfoItem::kAttachmentIds + 4, 7002);
    Answer(*dialog, FileAnswer(0x0502, dialog->OwnerKey(), static_cast<uint8_t>(NextRequestSerial(0)), Records({item})));
    ASSERT_EQ(dialog->ServerItems().size(), 1u);
    SelectRow(*dialog, 0);
    // This text has no signature; the attachments' entries follow its line break directly.
    std::string text = "<p>正文</p>\r\n";
    for (const char* name : {"a.txt", "b.txt"}) {
        std::string entry(80, '\0');
        entry.replace(0, 5, name);
        text += entry + "\r\n";
    }
    const uint8_t serial = static_cast<uint8_t>(NextRequestSerial(0));
    Answer(*dialog, FileAnswer(0x0503, dialog->OwnerKey(), serial, text));
    ASSERT_EQ(dialog->Attachments().size(), 2u);

    // The user picks the second row while the first one's data travel.
    auto* list = static_cast<CListCtrl*>(dialog->GetDlgItem(CInfoSend::kAttachmentList));
    list->SetItemState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    list->SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    // The answer names 7001, the first id, so the data belong to a.txt although the row of b.txt
    // is selected.
    Answer(*dialog, AttachmentAnswer(dialog->OwnerKey(), serial, "7001", "first"));
    ASSERT_EQ(dialog->Attachments().size(), 2u);
    EXPECT_EQ(std::string(dialog->Attachments()[0].data.begin(), dialog->Attachments()[0].data.end()), "first");
    EXPECT_FALSE(HasAttachmentData(dialog->Attachments()[1])) << "the selected row took another row's data";
    EXPECT_EQ(list->GetItemText(0, 0), "a.txt    [0.005 KB]");
    // Position 0 means that the row begins with the name; what follows it is left open, as this
    // file has no data yet.
    EXPECT_EQ(list->GetItemText(1, 0).Find("b.txt"), 0);

    // An answer naming no attachment of the item is not taken.
    Answer(*dialog, AttachmentAnswer(dialog->OwnerKey(), serial, "9999", "stray"));
    // 9999 is neither of the item's ids. The second attachment is selected and still empty, so it
    // is the one that would wrongly take the data.
    EXPECT_FALSE(HasAttachmentData(dialog->Attachments()[1]));
}
