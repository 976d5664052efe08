/*
 * Keeps one process-wide atomic handle; while it is null, readers get the program's module
 * instead, so storing null undoes an earlier set.
 */
#include "platform/base/ResourceHandle.h"

#include <atomic>

#include "platform/base/Library.h"

namespace {

std::atomic<HINSTANCE> g_resourceHandle{nullptr};

}  // namespace

HINSTANCE AfxGetInstanceHandle() { return GetModuleHandleA(nullptr); }

HINSTANCE AfxGetResourceHandle()
{
    HINSTANCE handle = g_resourceHandle.load();
    return handle ? handle : AfxGetInstanceHandle();
}

void AfxSetResourceHandle(HINSTANCE hInstResource) { g_resourceHandle.store(hInstResource); }
