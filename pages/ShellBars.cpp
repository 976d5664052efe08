/*
 * Holds the installed shell interface and the registered bar creators for the whole program, and
 * wraps lookups in a frame's untyped bar map.
 */
#include "pages/ShellBars.h"

#include <map>
#include <vector>

namespace {

IShellBars* g_shellBars = nullptr;

std::map<UINT, FrameBarCreator>& Creators()
{
    // Built on the first call, so a registration made during static initialisation elsewhere
    // already finds a constructed map.
    static std::map<UINT, FrameBarCreator> creators;
    return creators;
}

}  // namespace

void SetShellBars(IShellBars* bars) { g_shellBars = bars; }
IShellBars* GetShellBars() { return g_shellBars; }

CControlBar* FindFrameBar(CMapWordToPtr* map, UINT type)
{
    // The map's keys are 16 bits wide, so only the low word of the type counts.
    void* value = nullptr;
    if (!map || !map->Lookup(static_cast<WORD>(type), value))
        return nullptr;
    return static_cast<CControlBar*>(value);
}

void ForEachFrameBar(CMapWordToPtr* map, const std::function<void(CControlBar*)>& visit)
{
    if (!map)
        return;
    std::vector<CControlBar*> bars;
    POSITION pos = map->GetStartPosition();
    while (pos) {
        WORD type = 0;
        void* value = nullptr;
        map->GetNextAssoc(pos, type, value);
        if (value)
            bars.push_back(static_cast<CControlBar*>(value));
    }
    for (CControlBar* bar : bars)
        visit(bar);
}

// Registering a type again replaces its former creator.
void RegisterFrameBarCreator(UINT type, FrameBarCreator creator) { Creators()[type] = creator; }

FrameBarCreator FindFrameBarCreator(UINT type)
{
    const auto found = Creators().find(type);
    return found == Creators().end() ? nullptr : found->second;
}
