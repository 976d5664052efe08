// The program's own command table: this test program links the libraries
// as the program does (whole, so the registrations the views make at load
// come with them) and installs the program's hooks, then looks at what each
// function command of the page frames does in the program.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/FolderTable.h"
#include "draw/base/PublicData.h"
#include "draw/figures/CostDistribution.h"
#include "draw/figures/TechKLine.h"
#include "frames/ChildFrame.h"
#include "frames/FunctionCommands.h"
#include "frames/QKBaseView.h"
#include "frames/QKChildFrame.h"
#include "platform/base/DataRoot.h"
#include "platform/base/PathMap.h"
#include "platform/testing/Dialogs.h"
#include "tests/core/ProgramIconFiles.h"
#include "tests/frames/FramesTestSupport.h"
#include "pages/QKDoc.h"
#include "pages/QKMultiDocTemplate.h"
#include "shell/ProgramHooks.h"

namespace {

namespace tt = tidemark::testing;

// The ids of the frames' command ranges that have an own action.
std::vector<UINT> OwnCommandIds()
{
    std::vector<UINT> ids;
    for (UINT id = INDEX_TREND_FIRST; id <= FUNCTION_COMMAND_LAST; ++id) {
        const FunctionCommandRoute route = GetFunctionCommandRoute(id);
        if (route == FunctionCommandRoute::Own || route == FunctionCommandRoute::OwnThenToView)
            ids.push_back(id);
    }
    return ids;
}

// Own commands whose actions the program does not have yet: the frame
// does nothing for them. An action that is built takes its id off the list.
const std::set<UINT> kNotBuiltYet{
    28464, 28465, 28466, 28467, 28468, 28469, 28470, 28471, 28472, 28473, 28474, 28475,
    28476, 28477, 28478, 28479, 28480, 28481, 28482, 28483, 28484, 28485, 28486, 28487,
    28488, 28489, 30013, 30021, 30091, 30095, 30097, 30098, 30099, 30101, 30102,
    30103, 30209, 30211, 30212, 30213, 30230, 30237, 30238, 30239, 30241, 30242, 30243,
    30244, 30254, 30259, 30265, 30267, 30272, 30274,
};

std::string Join(const std::vector<UINT>& ids)
{
    std::ostringstream out;
    for (UINT id : ids)
        out << id << ' ';
    return out.str();
}

TEST(ProgramCommandTable, EveryOwnCommandHasTheProgramsActionUnlessListedAsNotBuilt)
{
    frames_test::EnsureGui();
    InstallProgramHooks();
    std::vector<UINT> withoutAction;
    std::vector<UINT> builtButListed;
    for (UINT id : OwnCommandIds()) {
        const bool hasAction = IsFunctionCommandRegistered(id) || HasBuiltInFunctionCommand(id);
        if (!hasAction && !kNotBuiltYet.count(id))
            withoutAction.push_back(id);
        if (hasAction && kNotBuiltYet.count(id))
            builtButListed.push_back(id);
    }
    EXPECT_TRUE(withoutAction.empty()) << "own commands that do nothing in the program: " << Join(withoutAction);
    EXPECT_TRUE(builtButListed.empty()) << "built now, take them off the list: " << Join(builtButListed);
}

// The block manager's two commands open it in the program, each in its
// own mode.
TEST(ProgramCommandTable, TheBlockCommandsOpenTheProgramsBlockManager)
{
    frames_test::MainFrameScope main;
    ASSERT_TRUE(main.get());
    main->ShowWindow(SW_SHOW);
    static auto* pageTemplate = new CQKMultiDocTemplate(129, RUNTIME_CLASS(CQKDoc), RUNTIME_CLASS(CChildFrame),
                                                        RUNTIME_CLASS(CQKBaseView));
    pageTemplate->OpenDocumentFile(nullptr, TRUE, nullptr);
    auto* frame = dynamic_cast<CQKChildFrame*>(GetActivePageFrame());
    ASSERT_TRUE(frame);
    std::vector<std::string> captions;
    for (UINT id : {30233u, 30208u}) {
        tt::OnNextDialog([&captions](tt::DialogDriver& d) {
            captions.push_back(d.Caption());
            d.End(IDCANCEL);
        });
        frame->SendMessage(WM_COMMAND, id, 0);
    }
    EXPECT_EQ(tt::ClearPendingHooks(), 0);
    EXPECT_EQ(captions, (std::vector<std::string>{"自定义板块", "添加到板块..."}));
    frame->DestroyWindow();
}

// 更改图标 in the program: the icon file's images go into a copy of the
// program file, NewLumo.exe in the program folder, and the dialog says so
// and stays open; a second "更改" finds the copy there and says it cannot
// copy. The program file itself is never changed.
TEST(ProgramCommandTable, TheIconCommandWritesACopyOfTheProgramWithTheChosenIcon)
{
    using namespace program_icon_files;
    auto write = [](const std::string& path, const Bytes& bytes) {
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
    };
    auto read = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    char module[MAX_PATH] = {};
    ::GetModuleFileNameA(nullptr, module, sizeof module);
    const std::string programPath = ToNativePath(module);
    const Bytes program = MakeProgram({{32, 100, 0x11}, {16, 40, 0x22}});
    write(programPath, program);
    const std::string iconPath = ToNativePath((GetProgramFolder() + "mine.ico").GetString());
    write(iconPath, MakeIconFile({{32, 90, 0x33}, {16, 40, 0x44}}));
    const CString newFile = GetProgramFolder() + "NewLumo.exe";
    ::DeleteFileA(newFile.GetString());

    frames_test::MainFrameScope main;
    ASSERT_TRUE(main.get());
    InstallProgramHooks();
    static auto* pageTemplate = new CQKMultiDocTemplate(129, RUNTIME_CLASS(CQKDoc), RUNTIME_CLASS(CChildFrame),
                                                        RUNTIME_CLASS(CQKBaseView));
    pageTemplate->OpenDocumentFile(nullptr, TRUE, nullptr);
    auto* frame = dynamic_cast<CQKChildFrame*>(GetActivePageFrame());
    ASSERT_TRUE(frame);
    std::string caption;
    tt::MessageBoxSeen changed;
    tt::MessageBoxSeen again;
    tt::OnNextDialog([&](tt::DialogDriver& d) {
        caption = d.Caption();
        d.SetText(10036, iconPath);
        tt::AnswerNextMessageBox(IDOK, &changed);
        d.Click(IDOK);
        tt::AnswerNextMessageBox(IDOK, &again);
        d.Click(IDOK);
        d.End(IDCANCEL);
    });
    frame->SendMessage(WM_COMMAND, 30144, 0);
    EXPECT_EQ(tt::ClearPendingHooks(), 0);
    EXPECT_EQ(caption, "更改图标");
    EXPECT_EQ(changed.caption, "更改提示");
    EXPECT_EQ(changed.text, std::string("更改成功，更改后的文件是：") + newFile.GetString() + "!");
    const Bytes copy = read(ToNativePath(newFile.GetString()));
    ASSERT_EQ(copy.size(), program.size()) << "the copy keeps the program's length";
    const size_t firstImage = 0x200 + 0x280;
    EXPECT_EQ(copy[firstImage], 0x33);
    EXPECT_EQ(copy[firstImage + 89], 0x33);
    EXPECT_EQ(copy[firstImage + 90], 0x11) << "the smaller image leaves the rest of the old one";
    EXPECT_EQ(copy[firstImage + 100], 0x44);
    EXPECT_EQ(read(programPath), program) << "the program file itself changed";
    EXPECT_EQ(again.caption, "失败");
    EXPECT_NE(again.text.find("NewLumo.exe"), std::string::npos) << again.text;
    frame->DestroyWindow();
    ::DeleteFileA(newFile.GetString());
    ::DeleteFileA(module);
}

// The cost distribution's settings option in the program: the frame runs
// "成本分布设置" over itself, and a count added there is in the profile
// for the next start; in the five-fifths style nothing opens.
TEST(ProgramCommandTable, TheCostSettingsOptionRunsTheSettingsDialogAndKeepsItsLists)
{
    frames_test::MainFrameScope main;
    ASSERT_TRUE(main.get());
    InstallProgramHooks();
    static auto* pageTemplate = new CQKMultiDocTemplate(129, RUNTIME_CLASS(CQKDoc), RUNTIME_CLASS(CChildFrame),
                                                        RUNTIME_CLASS(CQKBaseView));
    pageTemplate->OpenDocumentFile(nullptr, TRUE, nullptr);
    auto* frame = dynamic_cast<CQKChildFrame*>(GetActivePageFrame());
    ASSERT_TRUE(frame);
    CPublicData* data = GetPublicData();
    const uint32_t savedOptions = data->m_dwOptionLow;
    CostDistributionSettings& settings = CDrawTechKLine::CostDistribution().Settings();
    const CostDistributionSettings savedSettings = settings;
    data->m_dwOptionLow = (savedOptions & ~0x3800000u) | COST_LIST_A;
    settings.listA.fill(-1);
    settings.listA[0] = 4;
    settings.countA = 1;

    std::string caption;
    std::vector<std::string> shown;
    tt::OnNextDialog([&](tt::DialogDriver& d) {
        caption = d.Caption();
        tt::OnNextDialog([](tt::DialogDriver& input) {
            input.SetText(10246, "9");
            input.Click(IDOK);
        });
        d.Click(1306);
        HWND list = d.Item(1005);
        for (int i = 0; i < static_cast<int>(::SendMessageA(list, LB_GETCOUNT, 0, 0)); ++i) {
            char text[64] = {};
            ::SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
            shown.emplace_back(text);
        }
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(frame->OpenFormulaExpress(30068, reinterpret_cast<void*>(intptr_t{27})), 1);
    EXPECT_EQ(caption, "成本分布设置");
    EXPECT_EQ(shown, (std::vector<std::string>{"4天前成本分布", "9天前成本分布"}));
    // What the next start reads.
    settings.listA.fill(-1);
    settings.countA = 0;
    ASSERT_TRUE(CDrawTechKLine::CostDistribution().LoadSettings(*AfxGetApp()));
    EXPECT_EQ(settings.countA, 2);
    EXPECT_EQ(settings.listA[1], 9);

    // The five-fifths style has no settings: no dialog.
    data->m_dwOptionLow = (savedOptions & ~0x3800000u) | COST_FIFTHS;
    tt::OnNextDialog([](tt::DialogDriver& d) { d.End(IDCANCEL); });
    EXPECT_EQ(frame->OpenFormulaExpress(30068, reinterpret_cast<void*>(intptr_t{27})), 1);
    EXPECT_EQ(tt::ClearPendingHooks(), 1) << "a dialog opened in the five-fifths style";

    settings = savedSettings;
    CDrawTechKLine::CostDistribution().SaveSettings(*AfxGetApp());
    data->m_dwOptionLow = savedOptions;
    frame->DestroyWindow();
}

// 板块组合计算 opens the block combination calculator over the page frame.
TEST(ProgramCommandTable, TheBlockCombinationCommandOpensTheCalculator)
{
    frames_test::MainFrameScope main;
    ASSERT_TRUE(main.get());
    main->ShowWindow(SW_SHOW);
    InstallProgramHooks();
    static auto* pageTemplate = new CQKMultiDocTemplate(129, RUNTIME_CLASS(CQKDoc), RUNTIME_CLASS(CChildFrame),
                                                        RUNTIME_CLASS(CQKBaseView));
    pageTemplate->OpenDocumentFile(nullptr, TRUE, nullptr);
    auto* frame = dynamic_cast<CQKChildFrame*>(GetActivePageFrame());
    ASSERT_TRUE(frame);
    std::string caption;
    tt::OnNextDialog([&caption](tt::DialogDriver& d) {
        caption = d.Caption();
        d.End(IDCANCEL);
    });
    frame->SendMessage(WM_COMMAND, 30020, 0);
    EXPECT_EQ(tt::ClearPendingHooks(), 0);
    EXPECT_EQ(caption, "板块组合计算");
    frame->DestroyWindow();
}

// 系统选股 (27189) makes its window once: a second command while it stands
// makes no other.
TEST(ProgramCommandTable, TheServerScreeningCommandMakesOneWindow)
{
    frames_test::MainFrameScope main;
    ASSERT_TRUE(main.get());
    main->ShowWindow(SW_SHOW);
    InstallProgramHooks();
    static auto* pageTemplate = new CQKMultiDocTemplate(129, RUNTIME_CLASS(CQKDoc), RUNTIME_CLASS(CChildFrame),
                                                        RUNTIME_CLASS(CQKBaseView));
    pageTemplate->OpenDocumentFile(nullptr, TRUE, nullptr);
    auto* frame = dynamic_cast<CQKChildFrame*>(GetActivePageFrame());
    ASSERT_TRUE(frame);
    frame->SendMessage(WM_COMMAND, 27189, 0);
    const HWND first = ::FindWindowA(nullptr, "系统选股");
    ASSERT_TRUE(first) << "27189 made no screening window";
    frame->SendMessage(WM_COMMAND, 27189, 0);
    int windows = 0;
    ::EnumWindows(
        [](HWND window, LPARAM count) -> BOOL {
            char title[32] = {};
            ::GetWindowTextA(window, title, sizeof title);
            *reinterpret_cast<int*>(count) += std::string(title) == "系统选股";
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&windows));
    EXPECT_EQ(windows, 1);
    ::DestroyWindow(first);
    frame->DestroyWindow();
}

}  // namespace
