#pragma once
// Sector statistics: for every block of the sector table one row of the
// sector report's columns (change, weighted change, volume, amount, deal
// and turnover ratios, price-earnings, leading and lagging stock, number of
// stocks), each a sector function of the formula library over the quotes
// of the block's members, sent to the report block by block.

#include "platform/base/WinTypes.h"

DWORD SectorStatisticsThread(LPVOID status);
