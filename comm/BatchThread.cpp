/*
 * Stops a worker by setting the stopping state before signalling the event, then waits without
 * limit before closing the thread handle.
 */
#include "comm/BatchThread.h"

#include "platform/base/KernelObject.h"
#include "platform/base/Sync.h"

CBatchThread::~CBatchThread()
{
    if (m_hEvent)
        CloseHandle(m_hEvent);
    if (m_hThread)
        CloseHandle(m_hThread);
}

void CBatchThread::Stop()
{
    if (!m_hThread)
        return;
    m_nState = BATCH_THREAD_STOPPING;
    if (m_hEvent)
        SetEvent(m_hEvent);
    WaitForSingleObject(m_hThread, INFINITE);
    CloseHandle(m_hThread);
    m_hThread = nullptr;
}
