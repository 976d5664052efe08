#pragma once
// A page frame logging in to the real loopback quote server: the server on
// a small generated data root, the site file naming it, a page of the
// test's view and the frame's log-in on the quote channel.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "apps/datagen/DataGenerator.h"
#include "comm/CommChannel.h"
#include "frames/ChildFrame.h"
#include "frames/QKChildFrame.h"
#include "platform/base/DataRoot.h"
#include "tests/comm/CommTestSupport.h"
#include "tests/frames/FramesTestSupport.h"
#include "tests/support/GeneratedRoot.h"
#include "tests/support/MessageLoop.h"
#include "controls/DlgWaitProgress.h"
#include "pages/PageFrameBase.h"
#include "pages/QKMultiDocTemplate.h"

namespace frames_test {

// The server on the data root (8 stocks, a year of bars), over real TCP,
// named by the site file the channels read.
inline void StartLoopbackQuoteServer(comm_test::LoopbackProcess& server)
{
    EnsureGui();
    CCommChannel::SetTransportFactory(nullptr);
    testing_support::EnsureGeneratedRoot(8, 1);
    ASSERT_TRUE(server.Start({"--root", DataRoot(), "--mask", "1"}));
    std::string error;
    ASSERT_TRUE(WriteLoopbackQuoteSite(server.Port(), &error)) << error;
}

// A new page of the view class in the standard page frame; null when none opened.
inline CQKChildFrame* OpenLoopbackPage(CRuntimeClass* viewClass)
{
    ProcessTemplate(RUNTIME_CLASS(CChildFrame), viewClass)->OpenDocumentFile(nullptr, TRUE, nullptr);
    return DYNAMIC_DOWNCAST(CQKChildFrame, GetActivePageFrame());
}

// Connects the frame and waits for its log-in on the quote channel; the
// first connect's please-wait window is kept for the log-in to be told in.
inline void ConnectAndLogIn(CQKChildFrame& frame, comm_test::LoopbackProcess& server)
{
    using namespace std::chrono_literals;
    frame.ConnectServer();
    ASSERT_TRUE(testing_support::PumpUntil([] { return ProgramWaitWindow() != nullptr; }, 10s))
        << "no please-wait window";
    ProgramWaitWindow()->m_nKind = CDlgWaitProgress::kReusable;
    ASSERT_TRUE(server.WaitLine("LOGIN 258", 10s)) << "the frame logged in on the quote channel";
}

}  // namespace frames_test
