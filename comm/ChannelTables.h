#pragma once
// Program-wide channel tables beside the managers: whether each channel of
// the program-wide manager is connected, and the market-class mask each
// channel's login answer declared. Plain arrays, user-interface thread only.

#include <cstdint>

#include "comm/SiteRecord.h"
#include "platform/base/WinTypes.h"

// Stores value for channel 0-6 and returns it; -1 clears the table (returns 0).
int SetChannelState(int channel, int value);
// 1 while the channel is connected; 0 for other numbers.
int GetChannelState(int channel);
// Stores the mask for channel 0-6 and returns it; -1 clears both tables.
int SetChannelClassMask(int channel, int mask);
int GetChannelClassMask(int channel);
// The channel's own bit (channel 1 bit 0x01, 2 bit 0x02, ... 6 bit 0x20) in
// its entry of the class-mask table; 0 for channel 0 and numbers outside 0..6.
BOOL IsChannelFlagSet(int channel);
// 0 outside 0..6; else whether the channel's mask admits its own number.
BOOL IsChannelMarketEnabled(int channel);
// The random-site flag of a kind as a signed byte: kinds 1-6 from the
// per-kind flags, 7 from its own flag; only the low 8 bits of kind count.
int GetSiteRandomFlag(const CommonSiteInfo* info, int kind);
// Sum of the six channel-enable bytes of the common record, or 1 when
// "Communication.ini" or its common record is missing.
int GetEnabledChannelCount();
