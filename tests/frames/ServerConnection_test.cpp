/*
 * Checks which steps the connection commands take and in what order. RecordingConnection turns
 * each action into a line of text in one list, while its public fields decide what the queries
 * about channel and site answer. A test sets the fields, runs a command and compares the whole
 * list, so an extra, missing or misplaced step fails it.
 */
#include "frames/ServerConnection.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Records the steps the commands take instead of touching channels.
class RecordingConnection : public CServerConnection {
public:
    RecordingConnection() : CServerConnection(nullptr) {}

    bool hasQuoteChannel = true;
    bool quoteOpen = false;
    bool siteReadable = true;
    int enabledClasses = 3;  // switched-on market classes of the site
    BOOL connectResult = TRUE;
    std::vector<std::string> steps;

protected:
    bool HasChannel(int channel) override { return channel == QUOTE_CHANNEL && hasQuoteChannel; }
    bool IsChannelOpen(int) override { return quoteOpen; }
    // The structure is filled even when siteReadable is false, so only the return value tells the
    // caller that the site could not be read.
    bool ReadCommonInfo(CommonSiteInfo& info) override
    {
        std::memset(&info, 0, sizeof(info));
        for (int i = 0; i < enabledClasses; ++i)
            info.m_byChannelEnable[i] = 1;
        return siteReadable;
    }
    void SetKeepAliveTimers(BOOL on) override { steps.push_back(on ? "timers on" : "timers off"); }
    void PrepareChannel(int channel) override { steps.push_back("prepare " + std::to_string(channel)); }
    void SetStatusTipAfterFailure() override { steps.push_back("status tip"); }
    void LoginChannel(int channel, int, BOOL all) override
    {
        steps.push_back("login " + std::to_string(channel) + (all ? " all" : ""));
    }
    void DisconnectAll() override { steps.push_back("disconnect all"); }
    void DisconnectChannel(int channel) override { steps.push_back("disconnect " + std::to_string(channel)); }
    BOOL ConnectChannel(int channel) override
    {
        steps.push_back("connect " + std::to_string(channel));
        return connectResult;
    }
    void OnConnectionLost() override { steps.push_back("lost"); }
};

using Steps = std::vector<std::string>;

TEST(ServerConnection, LogsInOnTheQuoteChannelWhateverTheClassCount)
{
    // The number of enabled classes must not change the path: one login on channel 1 with the all
    // flag covers 1, 3 or 6 of them.
    for (int classes : {1, 3, 6}) {
        RecordingConnection connection;
        connection.enabledClasses = classes;
        connection.ConnectServer();
        EXPECT_EQ(connection.steps,
                  (Steps{"timers off", "prepare 1", "status tip", "login 1 all", "timers on"}))
            << classes << " classes";
    }
}

TEST(ServerConnection, UnreadableSiteReconnectsTheChannelItself)
{
    RecordingConnection connection;
    connection.siteReadable = false;
    connection.ConnectServer();
    // Without site data there is no status tip and no login. The channel is dropped and connected
    // again, still between stopping and restarting the timers.
    EXPECT_EQ(connection.steps,
              (Steps{"timers off", "prepare 1", "disconnect 1", "connect 1", "timers on"}));
}

TEST(ServerConnection, NothingWithoutQuoteChannel)
{
    RecordingConnection connection;
    connection.hasQuoteChannel = false;
    connection.ConnectServer();
    // Both entry points must check for the quote channel before their first step, or "timers off"
    // would already be in the list.
    connection.ReconnectQuoteChannel(TRUE);
    EXPECT_TRUE(connection.steps.empty());
}

TEST(ServerConnection, ReconnectSkipsAnOpenChannelAndReportsAFailedOne)
{
    RecordingConnection open;
    open.quoteOpen = true;
    open.ReconnectQuoteChannel(FALSE);
    EXPECT_TRUE(open.steps.empty());

    RecordingConnection failing;
    failing.connectResult = FALSE;
    // With FALSE only the channel is connected: no timers, no login. The failed connect is then
    // reported as a lost connection.
    failing.ReconnectQuoteChannel(FALSE);
    EXPECT_EQ(failing.steps, (Steps{"connect 1", "lost"}));

    RecordingConnection full;
    // TRUE runs the same five steps as ConnectServer.
    full.ReconnectQuoteChannel(TRUE);
    EXPECT_EQ(full.steps, (Steps{"timers off", "prepare 1", "status tip", "login 1 all", "timers on"}));
}

TEST(ServerConnection, DisconnectStopsTimersFirst)
{
    RecordingConnection connection;
    connection.DisconnectServer();
    EXPECT_EQ(connection.steps, (Steps{"timers off", "disconnect all"}));
}

} // namespace
