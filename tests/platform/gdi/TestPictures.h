#pragma once
// Where the drawing tests put pictures for a person to look at: one folder
// per run below the test's temporary folder, so runs never overwrite each
// other's pictures.

#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <string>

#include <gtest/gtest.h>

#include "platform/testing/Pixels.h"

namespace gdi_test {

inline std::string PicturePath(const std::string& name)
{
    static const std::filesystem::path folder = [] {
        std::filesystem::path p =
            std::filesystem::path(::testing::TempDir()) / ("tidemark-gdi-pictures-" + std::to_string(::getpid()));
        std::filesystem::create_directories(p);
        return p;
    }();
    return (folder / name).string();
}

// Saves the bitmap under the name and says where; false when it could not.
inline bool KeepPicture(HBITMAP bitmap, const std::string& name)
{
    const std::string path = PicturePath(name);
    if (!tidemark::testing::SavePng(bitmap, path))
        return false;
    std::cout << "picture: " << path << "\n";
    return true;
}

}  // namespace gdi_test
