// Fuzz entry of the page frame's answer handling: whatever arrives as a
// received packet goes through the frame's receiver with a level-2 block
// open, a few codes in its slot map and a block folder for block files;
// every byte that storage and the views are promised is read. The first
// input byte picks the connection (network or local data server), the rest
// is the packet.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/FolderTable.h"
#include "formula/engine/SharedResultFile.h"
#include "frames/AnswerReceiver.h"
#include "frames/RequestSender.h"

namespace {

constexpr uint32_t kNetwork = 11;
constexpr uint32_t kLocal = 7;

unsigned g_sum = 0;

void Touch(const uint8_t* p, int length)
{
    for (int i = 0; i < length; ++i)
        g_sum += p[i];
}

class TouchingSender : public CRequestSender {
protected:
    bool HasLocalServer() override { return true; }
    int SendToLocalServer(const LocalSendDescriptor& d) override
    {
        Touch(d.m_pData, static_cast<int>(d.m_dwLength));
        return 1;
    }
    bool ReadLocalDiskOption(CString& text) override
    {
        text = "1";
        return true;
    }
    uint32_t CommonTradingDate() override { return 0; }
};

class TouchingReceiver : public CAnswerReceiver {
public:
    using CAnswerReceiver::CAnswerReceiver;

protected:
    void SendToViews(CommEvent* event, WPARAM) override { Touch(event->m_pData, event->m_nTotal); }
};

// The formula library's side of the level-2 block, made once in a data
// root of this run's own (the replay sets one; the fuzzer does not).
SharedResultFile& Consumer()
{
    static SharedResultFile* consumer = [] {
        if (!std::getenv("TIDEMARK_ROOT")) {
            static std::string root = "/tmp/tidemark-fuzz-frames-" + std::to_string(::getpid());
            ::setenv("TIDEMARK_ROOT", root.c_str(), 1);
        }
        auto* file = new SharedResultFile;  // lives for the whole run
        if (file->Create() != 1)
            std::abort();
        return file;
    }();
    return *consumer;
}

// The block folder exists, so block-file answers are really written.
void BlockFolder()
{
    static const bool made = CreateFolderPath(GetFolderPath(FOLDER_MARKET_BLOCK), TRUE) != FALSE;
    (void)made;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;
    Consumer().BeginBatch(4);
    BlockFolder();
    std::vector<uint8_t> packet(data + 1, data + size);

    TouchingSender sender;
    sender.SetLocalConnection(kLocal);
    SharedResultFile host;
    TouchingReceiver receiver(&sender);
    receiver.SetLogDrops(false);
    receiver.SetLevel2Memory(&host);
    receiver.SetLevel2Slots({{"600000", 0}, {"600036", 3000}, {"000001", 3001}});

    CommEvent event;
    event.m_hConnection = (data[0] & 1) ? kLocal : kNetwork;
    event.m_nEvent = COMM_EVENT_DATA;
    event.m_nState = COMM_DATA_COMPLETE;
    event.m_pData = packet.data();
    event.m_nTotal = event.m_nReceived = static_cast<int>(packet.size());
    receiver.HandleDataEvent(&event);
    return 0;
}
