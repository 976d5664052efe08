#pragma once
// The program's main icon (group icon 10111) inside a program file's
// resource section: replaced by the images of an .ico file, or saved as one.

// Results of ReplaceMainIcon.
enum ReplaceIconResult : int {
    REPLACE_ICON_OK = 1,
    REPLACE_ICON_NO_NAME = 0,
    REPLACE_ICON_NO_PROGRAM = -1,
    REPLACE_ICON_NO_ICON_FILE = -2,
    REPLACE_ICON_NO_RESOURCES = -3,
    REPLACE_ICON_NO_GROUP_ICONS = -4,
    REPLACE_ICON_NO_MEMORY = -5,
    REPLACE_ICON_NO_ICON_IMAGES = -6,
    REPLACE_ICON_NO_MAIN_ICON = -7,
    REPLACE_ICON_SHAPE_DIFFERS = -8,
    REPLACE_ICON_IMAGE_TOO_LARGE = -9,
};

constexpr unsigned kMainIconId = 10111;

// Puts the icon file's images into the program file in place (its length
// never changes); the file is written only when everything fits.
int ReplaceMainIcon(const char* programFile, const char* iconFile);

// Saves the main icon of the program file as an .ico file, creating the
// target's folders; 1 on success.
int ExportMainIconFrom(const char* programFile, const char* iconFile);

// Saves the running program's main icon. A program without a resource
// section of its own (this platform's executables) exports the icon the
// resource folder holds under the main icon's id.
int ExportMainIcon(const char* iconFile);
