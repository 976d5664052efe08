/*
 * Exercises the Windows library calls on a shared object built beside the test program. Modules
 * are loaded by Windows names such as TestModule.dll, and their exports are looked up and called
 * through typed function pointers. Some tests first copy the module under another name or into
 * another folder, so one build serves every lookup case. Each successful load is paired with a
 * FreeLibrary, because the first test expects the name to be unknown again after its last
 * reference.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/base/DataRoot.h"
#include "platform/base/Library.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

using AddFunction = int (*)(int, int);
using BumpFunction = int (*)();

// The test module is built next to the test program.
fs::path BuiltModule() { return fs::path(ExecutableFolder()) / "libTestModule.so"; }

// An existing copy is overwritten, so a file left by an earlier run does not make the copy throw.
void CopyModule(const fs::path& target)
{
    fs::create_directories(target.parent_path());
    fs::copy_file(BuiltModule(), target, fs::copy_options::overwrite_existing);
}

// An export as the function type it has (through void (*)(), which converts to any function type).
template <class Function>
Function Export(HMODULE module, const char* name)
{
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

int Bump(HMODULE module) { return Export<BumpFunction>(module, "TestModuleBump")(); }

} // namespace

TEST(Library, FoundNextToTheExecutableWithItsExports)
{
    HMODULE module = LoadLibraryA("TestModule.dll");
    ASSERT_NE(module, nullptr);
    auto add = Export<AddFunction>(module, "TestModuleAdd");
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add(2, 3), 5);
    // GetModuleHandleA finds a loaded module by the same name and adds no reference, so the single
    // FreeLibrary below is enough to unload it.
    EXPECT_EQ(GetModuleHandleA("TestModule.dll"), module);

    // Clearing the last error first proves that the failed lookup itself sets the code.
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(module, "NoSuchExport"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    EXPECT_EQ(GetProcAddress(module, "malloc"), nullptr)
        << "a symbol of a library it depends on (the C library, through the platform layer) is no export of the module";

    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_EQ(GetModuleHandleA("TestModule.dll"), nullptr) << "freed for good after its last reference";
}

TEST(Library, MissingLibraryGivesNullAndTheLastError)
{
    for (const char* name : {"NoSuchModule.dll", "", "/no/such/folder/TestModule.dll"}) {
        SetLastError(0);
        EXPECT_EQ(LoadLibraryA(name), nullptr) << name;
        EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND) << name;
    }
    EXPECT_EQ(GetModuleHandleA("NoSuchModule.dll"), nullptr);
}

TEST(Library, WindowsNamesFindTheBuiltFiles)
{
    testing_support::TempDir temp;
    CopyModule(fs::path(DataRoot()) / "libRootModule.so");
    // Found through "plugins\\CaseModule.dll": the folder differs in case, and the file adds
    // "lib", drops the capitals and ends in .so.
    CopyModule(temp / "Plugins" / "libcasemodule.so");

    struct Case {
        const char* what;
        std::string name;
    } cases[] = {
        {"program folder", "RootModule.dll"},
        {"other case", "ROOTMODULE.DLL"},
        {"no extension", "RootModule"},
        {"path with backslashes and a lower-case file", temp.str() + "plugins\\CaseModule.dll"},
    };
    for (const auto& c : cases) {
        HMODULE module = LoadLibraryExA(c.name.c_str(), nullptr, 0);
        ASSERT_NE(module, nullptr) << c.what << ": " << c.name;
        EXPECT_NE(GetProcAddress(module, "TestModuleAdd"), nullptr) << c.what;
        FreeLibrary(module);
    }
}

TEST(Library, TwoLibrariesNeverShareTheirGlobals)
{
    CopyModule(fs::path(DataRoot()) / "libSecondCopy.so");
    HMODULE first = LoadLibraryA("TestModule.dll");
    HMODULE second = LoadLibraryA("SecondCopy.dll");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(first, second);

    // The first module is measured from its own first result, so earlier bumps do not matter. The
    // second must start at exactly 1: a counter shared with the first would already be higher
    // after two bumps there.
    int before = Bump(first);
    EXPECT_EQ(Bump(first), before + 1);
    EXPECT_EQ(Bump(second), 1) << "the second copy must keep its own counter";
    EXPECT_EQ(Bump(first), before + 2);
    FreeLibrary(second);
    FreeLibrary(first);
}
