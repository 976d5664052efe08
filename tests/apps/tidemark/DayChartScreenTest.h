#pragma once

// A running program on a small generated root, showing the day chart of
// 600000: where the chart tests start.

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include "tests/apps/tidemark/ProgramScreenTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/support/TempDir.h"

namespace e2e {

class DayChartScreenTest : public ProgramScreenTest {
protected:
    void SetUp() override
    {
        ProgramScreenTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(GenerateDataRoot(m_root.str(), 40, m_rootOptions));
        m_window = Start(m_program, m_root.str(), &ShowsBoard);
        ASSERT_TRUE(m_window) << "the program did not show its board";
        const std::optional<QImage> chart = OpenDayChart(*m_program, *m_window, "600000");
        ASSERT_TRUE(chart && ShowsDayChart(*chart)) << "no day chart of 600000";
    }
    void TearDown() override
    {
        if (m_program && !m_program->Ended()) {
            m_program->Signal(SIGTERM);
            m_program->Wait(std::chrono::seconds(30));
        }
        ProgramScreenTest::TearDown();
    }

    // More options of the data generator, set before SetUp.
    std::vector<std::string> m_rootOptions;
    testing_support::TempDir m_root;
    std::optional<Process> m_program;
    std::optional<XSession::Window> m_window;
};

}  // namespace e2e
