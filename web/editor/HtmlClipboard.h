#pragma once
// The editor's copy: the selection goes to the clipboard as the registered
// "HTML Format" block (a header of four byte offsets, then a small document
// around the fragment) and as plain text.

#include "platform/base/CString.h"
#include "platform/base/Com.h"

// The "HTML Format" block for a fragment (7-bit text), without its NUL:
// StartHTML 97, StartFragment 111, EndFragment 136 + L, EndHTML 172 + L.
CString BuildHtmlClipboardBlock(const CString& html);

// Writes the block and the text (CF_TEXT); S_OK, or E_FAIL when the
// clipboard cannot be opened (it is then left as it was).
HRESULT CopyHtmlToClipboard(const CString& html, const CString& text);
