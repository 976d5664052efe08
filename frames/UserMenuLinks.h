#pragma once
// The user's own menu of information links ("STockMenu.ini", section
// "新增菜单": each value "name,kind,link,..."). Commands 30334-30337 each
// open the link of their own kind: 30334 kind 1 to 30337 kind 4.

#include <functional>

#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

class CQKChildFrame;

constexpr UINT USER_LINK_FIRST = 30334;
constexpr UINT USER_LINK_LAST = 30337;

// The link of the command's own entry in the file: the first entry of its
// kind with a link; empty when the file has none.
CString FindUserMenuLink(const CString& iniPath, UINT id);

// Opens an information link on the frame (the information tree's opener,
// installed where it is built); nothing without one.
using InfoLinkOpener = std::function<void(CQKChildFrame& frame, const CString& link)>;
void SetInfoLinkOpener(InfoLinkOpener opener);
void OpenUserMenuLink(CQKChildFrame& frame, UINT id);
