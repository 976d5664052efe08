#pragma once
// The screening dialogs as services of the request dispatcher: the
// condition picker (0x7xx, 0x8xx), condition screening (0x900 selects,
// 0xAxx ranks), indicator screening (0x920) and intelligent screening
// (0x930). Each runs modally; a screening dialog stands in the request's
// out slot while it runs, where the host looks for the receiver of its
// notices.

void RegisterScreeningTools();
void UnregisterScreeningTools();
