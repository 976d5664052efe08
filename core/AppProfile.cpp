/*
 * A single atomic pointer, null until set, hands the profile reader between threads.
 */
#include "core/AppProfile.h"

#include <atomic>

namespace {
std::atomic<AppProfileStringReader> g_reader{nullptr};
}

void SetAppProfileReader(AppProfileStringReader reader) { g_reader.store(reader); }

AppProfileStringReader GetAppProfileReader() { return g_reader.load(); }
