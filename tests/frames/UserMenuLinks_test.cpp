/*
 * Checks which link a user-menu command leads to, first by asking FindUserMenuLink directly and
 * then by sending the command to a live page frame. Both tests write the same menu text, one to a
 * file of its own and one to the settings file the frame reads. That second file may already hold
 * content, so it is saved first and put back afterwards.
 */
#include "frames/UserMenuLinks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "core/FolderTable.h"
#include "frames/ChildFrame.h"
#include "frames/QKBaseView.h"
#include "frames/QKChildFrame.h"
#include "platform/base/PathMap.h"
#include "tests/frames/FramesTestSupport.h"
#include "pages/QKDoc.h"
#include "pages/QKMultiDocTemplate.h"

using namespace frames_test;

namespace {

// An entry holds a name, a kind and a link, parted by commas. Kinds are out of order, kind 1 comes
// twice, and entry c has no commas at all, so a lookup must match the kind and get past a short
// entry.
constexpr const char* kMenu =
    "[新增菜单]\n"
    "a=题材,3,http://links.invalid/theme\n"
    "b=组合,1,http://links.invalid/portfolio\n"
    "c=短\n"
    "d=私募,2,http://links.invalid/private\n"
    "e=组合二,1,http://links.invalid/second\n"
    "f=其它,5,http://links.invalid/other\n";

std::filesystem::path SettingsFile(const char* name)
{
    return std::filesystem::path(ToNativePath(static_cast<const char*>(GetFolderPath(FOLDER_SETTING)))) / name;
}

TEST(UserMenuLinks, EachCommandFindsTheLinkOfItsOwnKind)
{
    const std::filesystem::path file = SettingsFile("UserMenuLinksTable.ini");
    std::ofstream(file) << kMenu;
    const CString path = file.string().c_str();
    // The kind is the command less 30333: 30335 gives 2, the private link. 30338 would give 5,
    // which the menu does have, yet it must find nothing.
    const std::vector<std::pair<UINT, const char*>> cases{
        {30334, "http://links.invalid/portfolio"},  // the first of kind 1
        {30335, "http://links.invalid/private"},
        {30336, "http://links.invalid/theme"},
        {30337, ""},  // no entry of kind 4
        {30338, ""},  // not a user-link command
    };
    for (const auto& [id, link] : cases)
        EXPECT_EQ(FindUserMenuLink(path, id), CString(link)) << id;
    std::filesystem::remove(file);
    EXPECT_EQ(FindUserMenuLink(path, 30334), CString()) << "no file, no link";
}

TEST(UserMenuLinks, TheCommandOpensOnlyItsOwnLink)
{
    const std::filesystem::path file = SettingsFile("STockMenu.ini");
    const bool existed = std::filesystem::exists(file);
    std::string saved;
    if (existed) {
        // Read and written back as binary, so the restored bytes match the old ones, line ends
        // included.
        std::ifstream in(file, std::ios::binary);
        saved.assign(std::istreambuf_iterator<char>(in), {});
    }
    std::ofstream(file, std::ios::trunc) << kMenu;

    MainFrameScope main;
    ASSERT_TRUE(main.get());
    ProcessTemplate(RUNTIME_CLASS(CChildFrame), RUNTIME_CLASS(CQKBaseView))->OpenDocumentFile(nullptr, TRUE, nullptr);
    auto* frame = dynamic_cast<CQKChildFrame*>(GetActivePageFrame());
    ASSERT_TRUE(frame);
    std::vector<std::string> opened;
    // The opener records the link instead of opening it. It refers to a local vector, so it is
    // removed as soon as the command has been handled.
    SetInfoLinkOpener([&](CQKChildFrame&, const CString& link) { opened.push_back(static_cast<const char*>(link)); });
    frame->SendMessage(WM_COMMAND, 30335, 0);
    SetInfoLinkOpener(nullptr);
    frame->DestroyWindow();

    if (existed)
        std::ofstream(file, std::ios::binary | std::ios::trunc) << saved;
    else
        std::filesystem::remove(file);
    EXPECT_EQ(opened, std::vector<std::string>{"http://links.invalid/private"});
}

}  // namespace
