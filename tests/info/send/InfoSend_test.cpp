// The publishing dialog driven by its buttons: the attachments' limits with
// their messages, one dialog in the program, the form cleared when the
// service takes an item, and all information rights for a user who has none.

#include "info/send/InfoSend.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "comm/Packet.h"
#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "core/startup/RegisteredMessages.h"
#include "info/InfoServiceUser.h"
#include "platform/testing/Dialogs.h"
#include "tests/platform/web/WebTestSupport.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/TempDir.h"

namespace {

using tidemark::testing::AnswerNextFileDialog;
using tidemark::testing::AnswerNextMessageBox;
using tidemark::testing::MessageBoxSeen;
using tidemark::testing::TakeShownMessageBoxes;

class InfoSendTest : public testing::Test {
protected:
    void SetUp() override
    {
        web_test::EnsureGui();
        m_kept = GetInfoServiceUser();
        GetInfoServiceUser().rightsWord = 0x10000000u | 0x800000u;
        TakeShownMessageBoxes();
    }
    void TearDown() override
    {
        if (CInfoSend* dialog = GetInfoSendDialog())
            dialog->DestroyWindow();
        testing_support::DrainQueue();
        GetInfoServiceUser() = m_kept;
    }

    std::string File(const std::string& name, size_t length)
    {
        const std::string path = m_dir.str() + name;
        std::ofstream(path, std::ios::binary) << std::string(length, 'x');
        return path;
    }
    // 添加附件 with the file chosen in the open-file dialog.
    void Add(CInfoSend& dialog, const std::string& path)
    {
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
    Add(*dialog, File("big.pdf", 0x300000));
    Add(*dialog, File("rest.pdf", 0x100000));
    ASSERT_EQ(dialog->Attachments().size(), 2u);
    MessageBoxSeen seen;
    AnswerNextMessageBox(IDOK, &seen);
    Add(*dialog, File("one.txt", 1));
    EXPECT_EQ(seen.text, "上传附件（one.txt）1字节大于剩余附件空间0字节！");
    // A program and a name held already are dropped without a word.
    Add(*dialog, File("setup.exe", 1));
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

    std::vector<uint8_t> packet(20, 0);
    packet[0] = 0x06;
    packet[1] = 0x0C;
    CommEvent event;
    event.m_nState = 4;
    event.m_nTotal = static_cast<int32_t>(packet.size());
    event.m_pData = packet.data();
    dialog->SendMessage(RWM_PYM_COMM_DATA, 0, reinterpret_cast<LPARAM>(&event));
    EXPECT_TRUE(dialog->Attachments().empty());
}

TEST_F(InfoSendTest, AUserWithoutInformationRightsGetsThemAllAndTheFiveStarLevel)
{
    GetInfoServiceUser().rightsWord = 0x800000u;
    CInfoSend* dialog = OpenInfoSendDialog(nullptr);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(GetInfoServiceUser().rightsWord, 0xFFFFFFFFu);
    const LRESULT star = dialog->SendDlgItemMessage(CInfoSend::kStarCombo, CB_GETCURSEL);
    EXPECT_EQ(dialog->SendDlgItemMessage(CInfoSend::kStarCombo, CB_GETITEMDATA, star), 0x8000000);
    EXPECT_TRUE(TakeShownMessageBoxes().empty());
}

TEST_F(InfoSendTest, ALeftTitleGoesFirstIntoTheKeptTitlesOnce)
{
    const CString profile = GetFolderPath(FOLDER_SETTING) + "LumoStar.ini";
    WriteIniString("SendInfoSaveTitle", "SaveTitle", ";,?.\"早盘\";,?.\"午评\";,?.", profile);
    CInfoSend* dialog = OpenInfoSendDialog(nullptr);
    ASSERT_TRUE(dialog);
    dialog->SetDlgItemText(CInfoSend::kTitleCombo, "午评");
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
    dialog->ScreenToClient(&place);
    // Once ready the editor has moved its panes itself.
    ASSERT_TRUE(web_test::BrowserFrame::WaitForCondition([&] { return editor->IsReady(); }));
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
    bar.GetItemRect(bar.GetLastItemIndex(), &last);
    EXPECT_LE(last.right, client.right);
    EXPECT_LE(last.bottom, client.bottom);
    EXPECT_GT(last.top, 0) << "the bar wraps into a second row";

    CRect editorRect;
    editor->GetWindowRect(&editorRect);
    dialog->ScreenToClient(&editorRect);
    EXPECT_EQ(editorRect.top, barRect.bottom);
    EXPECT_EQ(editorRect.left, place.left);
    EXPECT_EQ(editorRect.right, place.right);
    EXPECT_EQ(editorRect.bottom, place.bottom);
    EXPECT_TRUE(web_test::BrowserFrame::WaitForCondition([&] { return !bar.GetToolBarCtrl().IsButtonEnabled(33374); }));
    EXPECT_TRUE(bar.GetToolBarCtrl().IsButtonEnabled(33375));
}
