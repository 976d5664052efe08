/*
 * Parses dialog text into the shared template registry; text that does not parse registers nothing
 * and the caller gets no sign.
 */
#include "comm/tools/ToolDialogTemplate.h"

#include <utility>

#include "platform/controls/DialogTemplate.h"

void RegisterToolTemplate(UINT id, const char* text)
{
    if (tidemark::controls::FindDialogTemplate(id))
        return;
    if (auto parsed = tidemark::controls::ParseDialogTemplate(text))
        tidemark::controls::RegisterDialogTemplate(std::move(*parsed));
}
