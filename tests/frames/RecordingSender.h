#pragma once
// A request sender whose channels and local data server are stand-ins that
// record what reached them.

#include <vector>

#include "frames/RequestSender.h"

// Stands in for the channels and the local data server: which channels are
// connected, what a channel write returns, and what reached where.
class RecordingSender : public CRequestSender {
public:
    std::vector<int> connected;        // channel numbers with a connection
    int writeResult = 1;
    bool relay = false;
    bool hasOption = true;
    CString option = "1";

    std::vector<int> written;          // channel numbers written to
    std::vector<int> relayed;
    std::vector<LocalSendDescriptor> local;

protected:
    bool FindOpenChannel(int channel, ChannelPick& pick) override
    {
        if (connected.empty())
            return false;
        // The requested channel when connected, else the first other one.
        pick.number = connected.front();
        for (int number : connected)
            if (number == channel)
                pick.number = number;
        pick.handle = 100 + static_cast<uint32_t>(pick.number);
        return true;
    }
    bool IsRelayMode() override { return relay; }
    int SendToRelay(const ChannelPick& pick, const uint8_t*, int) override
    {
        relayed.push_back(pick.number);
        return writeResult;
    }
    int WriteToChannel(const ChannelPick& pick, const uint8_t*, int) override
    {
        written.push_back(pick.number);
        return writeResult;
    }
    bool HasLocalServer() override { return true; }
    int SendToLocalServer(const LocalSendDescriptor& descriptor) override
    {
        local.push_back(descriptor);
        return 1;
    }
    bool ReadLocalDiskOption(CString& text) override
    {
        text = option;
        return hasOption;
    }
    uint32_t CommonTradingDate() override { return 20261211; }
};
