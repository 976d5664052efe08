// The information service's dialogs in the running program, reached by a
// link of the bar under the menu (the tool-bar table's "any other number"):
// 30277 opens the appointment dialog, which asks the loopback server for
// its offers and lists them in blue on its pale tree with the first offer's
// description; 28502 (更换当前资讯商) opens the provider settings over the
// providers of "infopath.ini".

#include <gtest/gtest.h>

#include <QImage>

#include <csignal>
#include <filesystem>
#include <fstream>

#include "tests/apps/tidemark/ProgramUnderTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/apps/tidemark/TopPageLinks.h"

namespace {

using namespace e2e;
namespace fs = std::filesystem;

class InfoServiceDialogsTest : public ConnectedScreenTest {
protected:
    // The program logged in with a top page whose one link runs the command.
    void StartWithLink(int command, const std::function<void(const std::string&)>& more = {})
    {
        StartConnected({"--speed", "0"}, {}, [&](const std::string& root) {
            const fs::path face = fs::path(root) / "Face" / "1" / "top.htm";
            fs::create_directories(face.parent_path());
            std::ofstream(face, std::ios::binary) << OneLinkTopPage(command);
            if (more)
                more(root);
        });
    }

    std::optional<XSession::Window> ClickLinkFor(const std::string& title, const std::string& picture)
    {
        const QImage bar = GrabUntil(*m_program, [&](const QImage& s) { return OneLinkCentre(s, *m_window).has_value(); },
                                     60s);
        const std::optional<QPoint> link = OneLinkCentre(bar, *m_window);
        if (!link) {
            ADD_FAILURE() << "no link in the bar; see " << KeepPicture(bar, picture + "-no-link.png");
            return std::nullopt;
        }
        m_x->Click(m_window->id, link->x() - m_window->x, link->y() - m_window->y);
        std::optional<XSession::Window> dialog = m_x->WaitForWindowTitled(*m_program, title, 60s);
        if (!dialog)
            ADD_FAILURE() << "no " << title << "; see " << KeepPicture(m_x->GrabScreen(), picture + "-none.png");
        return dialog;
    }

    void Stop()
    {
        m_program->Signal(SIGTERM);
        EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0);
    }
};

bool IsOfferBlue(QRgb c) { return qBlue(c) > 200 && qRed(c) < 80 && qGreen(c) < 80; }
bool IsPale(QRgb c) { return qRed(c) == 247 && qGreen(c) == 247 && qBlue(c) == 255; }

TEST_F(InfoServiceDialogsTest, TheAppointmentLinkListsTheServersOffersInBlue)
{
    StartWithLink(30277);
    if (HasFatalFailure())
        return;
    const std::optional<XSession::Window> dialog = ClickLinkFor("预约功能申请", "info-appointment");
    ASSERT_TRUE(dialog);
    // The tree's first rows (template 7 7 120 180 of 330 x 258) and the
    // description (135 19 188 108) once the offers are in: blue ink on the
    // pale background in both.
    const DialogScale scale{*dialog, 330, 258};
    const QRect tree = scale.OnScreen(9, 9, 125, 40);
    const QRect text = scale.OnScreen(137, 21, 321, 60);
    const auto listed = [&](const QImage& s) {
        return CountIn(s, tree, IsOfferBlue) > 60 && CountIn(s, tree, IsPale) > tree.width() * tree.height() / 2 &&
               CountIn(s, text, IsOfferBlue) > 150;
    };
    const QImage shown = GrabUntil(*m_program, listed, 30s);
    Save(shown, "info-appointment.png");
    EXPECT_TRUE(listed(shown)) << CountIn(shown, tree, IsOfferBlue) << " " << CountIn(shown, text, IsOfferBlue)
                               << " no offers; see " << KeepPicture(shown, "info-appointment-empty.png");
    Stop();
}

TEST_F(InfoServiceDialogsTest, TheProviderLinkOpensTheSettingsOverTheProviders)
{
    StartWithLink(28502, [](const std::string& root) {
        const fs::path paths = fs::path(root) / "Setting" / "infopath.ini";
        fs::create_directories(paths.parent_path());
        std::ofstream(paths, std::ios::binary) << "[演示资讯]\r\n上证F10资讯路径=f10\\$code;f10\\%s\r\n"
                                                  "[第二资讯]\r\n上证F10资讯路径=f10\\$code;f10\\%s\r\n";
    });
    if (HasFatalFailure())
        return;
    const std::optional<XSession::Window> dialog = ClickLinkFor("资讯配置", "info-providers");
    ASSERT_TRUE(dialog);
    // Two lines in the check list, each with a ticked box: dark ink in the
    // list's upper part.
    const QRect list(dialog->x + 14, dialog->y + dialog->height / 4, dialog->width * 6 / 10, dialog->height / 4);
    const auto dark = [](QRgb c) { return qGray(c) < 90; };
    const auto filled = [&](const QImage& s) { return CountIn(s, list, dark) > 80; };
    const QImage shown = GrabUntil(*m_program, filled, 30s);
    Save(shown, "info-providers.png");
    EXPECT_TRUE(filled(shown)) << "no providers listed; see " << KeepPicture(shown, "info-providers-empty.png");
    Stop();
}

}  // namespace
