#pragma once

#include "platform/window/WinApp.h"

// A channel's idle event while a dialog waits on it: runs the thread's idle
// work until a message arrives, then handles that one message. 1 when a
// message was handled (the wait goes on), 0 when there was none.
LRESULT RunChannelIdle();

