# Fuzz entries. Every entry is a replay program over its saved corpus, run by
# CTest in every build; with TIDEMARK_FUZZ (clang) it is also a libFuzzer
# program. A fuzz build instruments every library, not just the entry, so the
# fuzzer gets coverage feedback from the code under test and the sanitizers
# check it.
option(TIDEMARK_FUZZ "Build the libFuzzer programs (clang only)" OFF)
if(TIDEMARK_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "TIDEMARK_FUZZ needs clang (CXX=clang++ CC=clang)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  # Every libFuzzer program, so one target builds them all (CI builds it to
  # keep the fuzz tree compiling with clang).
  add_custom_target(fuzz_entries)
endif()

# tidemark_fuzz_entry(<name> SOURCES <src>... LIBS <lib>... CORPUS <dir> [DEPENDS <target>...])
# makes <name>_fuzz_replay (a CTest test of the same name) and, in a fuzz
# build, <name>_fuzz.
function(tidemark_fuzz_entry name)
  cmake_parse_arguments(A "" "CORPUS" "SOURCES;LIBS;DEPENDS" ${ARGN})
  add_executable(${name}_fuzz_replay ${A_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/FuzzReplayMain.cpp)
  # Every replay program, for a build of the parsers' corpora alone (CI's
  # sanitizer run builds this target).
  if(NOT TARGET fuzz_replays)
    add_custom_target(fuzz_replays)
  endif()
  add_dependencies(fuzz_replays ${name}_fuzz_replay)
  target_include_directories(${name}_fuzz_replay PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name}_fuzz_replay PRIVATE ${A_LIBS})
  add_test(NAME ${name}_fuzz_replay COMMAND ${name}_fuzz_replay ${A_CORPUS})
  set_tests_properties(${name}_fuzz_replay PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 120)
  if(A_DEPENDS)
    add_dependencies(${name}_fuzz_replay ${A_DEPENDS})
  endif()
  if(TIDEMARK_FUZZ)
    add_executable(${name}_fuzz ${A_SOURCES})
    target_include_directories(${name}_fuzz PRIVATE ${PROJECT_SOURCE_DIR})
    target_link_options(${name}_fuzz PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${name}_fuzz PRIVATE ${A_LIBS})
    if(A_DEPENDS)
      add_dependencies(${name}_fuzz ${A_DEPENDS})
    endif()
    add_dependencies(fuzz_entries ${name}_fuzz)
  endif()
endfunction()
