#pragma once
// The program-wide registry of the technical indicators offered in the
// daily chart's bottom pane: formula key -> the formula's value holder, in
// the order they are offered. The public data's UpdateIndicatorList fills
// and empties it.

class CSymbolMap;

// The registry, made on first use.
CSymbolMap* GetGlobalNameMap();
