#pragma once
// Worker base of the page views' batch jobs, as far as the channel records
// use it: an owner window, an event, a thread handle, a state (3 = stopping)
// and a result. Stop does nothing when no thread was started.

#include "platform/base/WinTypes.h"

class CBatchThread {
public:
    CBatchThread() = default;
    virtual ~CBatchThread();
    CBatchThread(const CBatchThread&) = delete;
    CBatchThread& operator=(const CBatchThread&) = delete;

    virtual void Stop();

    HWND m_hOwner = nullptr;
    HANDLE m_hEvent = nullptr;
    HANDLE m_hThread = nullptr;
    int m_nState = 0;
    void* m_pResult = nullptr;
};

constexpr int BATCH_THREAD_STOPPING = 3;
