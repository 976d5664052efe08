// Command 30143: the quote channel's transport gets the batch-timing switch.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "comm/CommDataManager.h"
#include "comm/Packet.h"
#include "core/startup/RegisteredMessages.h"
#include "frames/ChildFrame.h"
#include "frames/FrameCommandActions.h"
#include "frames/QKBaseView.h"
#include "tests/frames/FramesTestSupport.h"
#include "pages/QKDoc.h"
#include "pages/QKMultiDocTemplate.h"

using namespace frames_test;

namespace {

// A transport that keeps the options it is given.
class COptionsTransport : public CRelaywireApi {
public:
    // The base is built with its NoLibrary tag, and the overrides below answer the calls in its
    // place.
    COptionsTransport() : CRelaywireApi(NoLibrary{}) {}
    int PymCommInit(const char*, SiteRecord*) override { return 1; }
    uint32_t PymConnect(SiteRecord*) override { return 0; }
    int PymSetCommOptions(intptr_t, SiteRecord*, intptr_t value, int option, SiteRecord*) override
    {
        // The value argument is a CPtrArray pointer carried as an integer. Both elements are
        // copied out during the call, so nothing here relies on the list living longer. A missing
        // list, or one without exactly two elements, is recorded as two nulls, which makes the
        // handle check fail instead of reading out of range.
        const auto* list = reinterpret_cast<const CPtrArray*>(value);
        const bool pair = list && list->GetSize() == 2;
        options.push_back({option, pair ? list->GetAt(0) : nullptr, pair ? list->GetAt(1) : nullptr});
        return 1;
    }
    struct Call {
        int option;
        void* handle;
        void* traceSwitch;
    };
    // Static because the factory hands each transport over to its caller, leaving the test no
    // instance to ask. Every instance therefore adds to the same record.
    static inline std::vector<Call> options;
};

std::unique_ptr<CRelaywireApi> MakeRecording() { return std::make_unique<COptionsTransport>(); }
std::unique_ptr<CRelaywireApi> MakeNone() { return nullptr; }

TEST(TransportTrace, TheSwitchGoesToTheQuoteChannelsTransportOrTheUserHearsTheLinkIsGone)
{
    MainFrameScope main;
    ProcessTemplate(RUNTIME_CLASS(CChildFrame), RUNTIME_CLASS(CQKBaseView))->OpenDocumentFile(nullptr, TRUE, nullptr);
    auto* frame = dynamic_cast<CQKChildFrame*>(GetActivePageFrame());
    ASSERT_TRUE(frame);
    std::vector<std::string> boxes;
    SetFrameMessageBox([&boxes](HWND, const CString& text, const char*, UINT, const char*) {
        boxes.push_back(text.GetString());
        return IDOK;
    });
    for (bool bound : {true, false}) {
        // The factory is changed and the old channels closed before connecting, so the channel of
        // this round comes from this round's factory.
        CCommChannel::SetTransportFactory(bound ? &MakeRecording : &MakeNone);
        GetCommDataManager()->CloseAll();
        // A relayed channel is made without asking its transport.
        GetCommDataManager()->ConnectChannels(main->m_hWnd, RWM_PYM_COMM_DATA, TRUE, FALSE, FALSE, FALSE, FALSE,
                                              FALSE, bound ? FALSE : TRUE, nullptr);
        CCommChannel* channel = GetCommDataManager()->GetChannel(1);
        ASSERT_TRUE(channel) << bound;
        // A recognisable made-up handle: the bound round expects the same 0x4D3 as the first
        // element of the recorded list.
        channel->SetHandle(0x4D3);
        // Cleared after connecting, so the expected count of one covers the command alone and not
        // options set while the channel was made.
        COptionsTransport::options.clear();
        boxes.clear();
        frame->SendMessage(WM_COMMAND, 30143, 0);
        if (bound) {
            ASSERT_EQ(COptionsTransport::options.size(), 1u);
            EXPECT_EQ(COptionsTransport::options[0].option, 5);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(COptionsTransport::options[0].handle), 0x4D3u);
            EXPECT_EQ(COptionsTransport::options[0].traceSwitch, GetTraceSwitch());
            EXPECT_TRUE(boxes.empty());
        } else {
            EXPECT_EQ(boxes, std::vector<std::string>{"与服务器的连接已断开"});
        }
        // The made-up handle is taken back before the next CloseAll, which would otherwise meet a
        // handle that no transport gave out.
        channel->SetHandle(0);
    }
    GetCommDataManager()->CloseAll();
    // The first flag is now FALSE where the loop passed TRUE, so no quote channel is asked for and
    // the command must stay silent.
    GetCommDataManager()->ConnectChannels(main->m_hWnd, RWM_PYM_COMM_DATA, FALSE, FALSE, FALSE, FALSE, FALSE, FALSE,
                                          FALSE, nullptr);
    CCommChannel::SetTransportFactory(nullptr);
    boxes.clear();
    frame->SendMessage(WM_COMMAND, 30143, 0);
    EXPECT_TRUE(boxes.empty()) << "without a quote channel nothing happens";
    // The callback holds a reference to the local boxes, so it must be gone before the test
    // returns.
    SetFrameMessageBox(nullptr);
}

}  // namespace
