/*
 * Holds two tables indexed by channel 0 to 6 and answers questions about them, and also reads
 * random-site flags and enable bytes from site settings. Clearing the masks clears the states too,
 * but clearing the states leaves the masks.
 */
#include "comm/ChannelTables.h"

#include <algorithm>

#include "comm/CommSiteConfig.h"
#include "comm/Packet.h"
#include "platform/base/FileSystem.h"

namespace {

int g_channelState[7] = {};
int g_channelMask[7] = {};

bool InTable(int channel) { return channel >= 0 && channel <= 6; }

} // namespace

int SetChannelState(int channel, int value)
{
    if (channel == -1) {
        std::fill(std::begin(g_channelState), std::end(g_channelState), 0);
        return 0;
    }
    if (!InTable(channel))
        return 0;
    g_channelState[channel] = value;
    return value;
}

int GetChannelState(int channel) { return InTable(channel) ? g_channelState[channel] : 0; }

int SetChannelClassMask(int channel, int mask)
{
    if (channel == -1) {
        std::fill(std::begin(g_channelState), std::end(g_channelState), 0);
        std::fill(std::begin(g_channelMask), std::end(g_channelMask), 0);
        return 0;
    }
    if (!InTable(channel))
        return 0;
    g_channelMask[channel] = mask;
    return mask;
}

int GetChannelClassMask(int channel) { return InTable(channel) ? g_channelMask[channel] : 0; }

// Channel 3 tests 1 << 2, which is 0x04. Channel 0 is refused because its shift count would be -1.
BOOL IsChannelFlagSet(int channel)
{
    if (!InTable(channel) || channel == 0)
        return FALSE;
    return (g_channelMask[channel] & (1 << (channel - 1))) != 0;
}

BOOL IsChannelMarketEnabled(int channel)
{
    if (!InTable(channel))
        return FALSE;
    return ChannelServesMarketClass(channel, g_channelMask[channel]);
}

int GetSiteRandomFlag(const CommonSiteInfo* info, int kind)
{
    if (!info)
        return 0;
    // A kind of 0x103 counts as 3 and reads index 2. A flag byte of 0xFF comes back as -1.
    int k = kind & 0xFF;
    if (k >= 1 && k <= 6)
        return static_cast<int8_t>(info->m_byRandomSite[k - 1]);
    if (k == 7)
        return static_cast<int8_t>(info->m_byRandomSite7);
    return 0;
}

int GetEnabledChannelCount()
{
    CString path = GetCommunicationIniPath();
    if (!PathFileExistsA(path))
        return 1;
    CommonSiteInfo info{};
    if (!ReadCommonSiteInfo(&info, path))
        return 1;
    // The byte values are added, so an enable byte of 2 counts as two.
    int sum = 0;
    for (uint8_t enabled : info.m_byChannelEnable)
        sum += enabled;
    return sum;
}
