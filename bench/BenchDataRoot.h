#pragma once
// A data root of the benchmark program's own, made on first use and removed
// when the program ends, so a run never touches a user's files.

#include <cstdlib>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "platform/base/DataRoot.h"

namespace bench {

inline const std::string& BenchDataRoot()
{
    struct Root {
        std::string path;
        Root()
        {
            char pattern[] = "/tmp/tidemark-bench-XXXXXX";
            if (!::mkdtemp(pattern))
                std::abort();
            path = pattern;
            SetDataRoot(path);
        }
        ~Root()
        {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    static Root root;
    return root.path;
}

// Runs the program's benchmarks with off-screen windows and in a data root of
// their own.
inline void RunInOwnDataRoot(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    BenchDataRoot();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}

}  // namespace bench
