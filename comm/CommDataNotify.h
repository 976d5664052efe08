#pragma once
// The interface through which a communication manager hands channel events to
// a page frame. Slot 1 receives the events of channels 1, 2, 4, 5 and 6, slot
// 2 those of channel 3 (information); the further slots are reserved.

#include "comm/Packet.h"
#include "platform/base/WinTypes.h"

class CCommDataNotify {
public:
    virtual ~CCommDataNotify() = default;

    // Reconnects a channel of the program-wide manager to the current site of
    // its kind, after disconnecting every channel when asked to.
    virtual void ReconnectChannel(int channel, int ignored, BOOL disconnectAllFirst);

    virtual LRESULT OnChannelEvent(WPARAM wParam, CommEvent* event) { return 0; }
    virtual LRESULT OnInfoChannelEvent(WPARAM wParam, CommEvent* event) { return 0; }
    virtual LRESULT OnNotifySlot3(WPARAM wParam, CommEvent* event) { return 0; }
    virtual LRESULT OnNotifySlot4(WPARAM wParam, CommEvent* event) { return 0; }
    virtual LRESULT OnNotifySlot5(WPARAM wParam, CommEvent* event) { return 0; }
};
