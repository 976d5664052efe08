#pragma once
// The program-wide objects the page frames keep for the whole run (the
// bindings of outside data libraries by name) and their release at a
// shut-down that did not end the process by itself. Objects of the shell,
// the information views and the tool dialogs are released through the
// hooks their owners install.

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

class COutDataLib;

// The binding of an outside data library, made and loaded on first use of
// its name and kept under that name until ReleaseOutDataLibs. NULL for an
// empty name.
COutDataLib* GetOutDataLib(const CString& name);
// The information data feed's binding ("brevane.dll").
COutDataLib* GetInfoDataLib();
// Unloads and deletes every binding.
void ReleaseOutDataLibs();
int OutDataLibCount();
// Hands a packet of the information channel to the information feed
// library ("brevane.dll", code 0x101) and copies out what it answers (the
// answer stays the library's). False without the library or an answer.
bool CallInfoFeed(const uint8_t* packet, int length, std::vector<uint8_t>* answer);

struct ProgramReleaseHooks {
    // The batch calculation: a running scan ends before what it reads goes.
    std::function<void()> batchCalculation;
    // The scans and the alarm pass stopped and waited for, nothing released.
    std::function<void()> stopCalculations;
    // The tick-detail grid's shared state.
    std::function<void()> tickDetailState;
    // The chat and trading bindings, the favourites menus, the linked-analysis
    // dialog, the download and wait prompts and the other program-wide dialogs.
    std::function<void()> programObjects;
    // The news and quote ticker.
    std::function<void()> tickerShutDown;
};
void SetProgramReleaseHooks(ProgramReleaseHooks hooks);
const ProgramReleaseHooks& GetProgramReleaseHooks();

// The program's second user-interface thread, told to end at release (0:
// none).
void SetSecondUiThreadId(DWORD threadId);

// Stops the background calculations (reports, screening, alarms) and waits
// for their threads: the program's end calls it before it closes the pages
// and frees the libraries those threads still read.
void StopProgramCalculations();

// Releases the program-wide objects in a fixed order: stock tables and the
// drawing library's stores first, then the formula library, the second
// user-interface thread, the column catalogue, the local data server's
// connection and the outside bindings, the ticker last.
void ReleaseProgramObjects();
