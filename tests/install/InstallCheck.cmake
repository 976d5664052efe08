# Installs the build folder BUILD into the prefix PREFIX, then runs the
# installed resource check from there (with no TIDEMARK_RESOURCES), which must
# find the prefix's share/tidemark and load from it. Run by CTest:
#   cmake -DBUILD=<build folder> -DPREFIX=<empty folder> -P InstallCheck.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${PREFIX}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${rc}):\n${out}\n${err}")
endif()

# The platform layer's sockets and print support lie beside it, where it opens them.
foreach(expected bin/tidemark_resources lib/libtmplatform.so lib/libtmplatformnet.so lib/libtmplatformprint.so
                 share/tidemark/strings/tidemark.txt
                 share/tidemark/bitmaps/16129.bmp share/tidemark/dialogs share/tidemark/menus)
  if(NOT EXISTS "${PREFIX}/${expected}")
    message(FATAL_ERROR "the install lacks ${expected}")
  endif()
endforeach()
# Where the browser is built, its two libraries go with the program: the
# linked one, and the engine's, which the linked one loads from beside itself.
if(EXISTS "${BUILD}/bin/libtmwebengine.so")
  foreach(expected lib/libtmplatformweb.so lib/libtmwebengine.so)
    if(NOT EXISTS "${PREFIX}/${expected}")
      message(FATAL_ERROR "the install lacks ${expected}")
    endif()
  endforeach()
endif()
foreach(unexpected share/tidemark/tools share/tidemark/README.md bin/test_platform_base)
  if(EXISTS "${PREFIX}/${unexpected}")
    message(FATAL_ERROR "the install should not hold ${unexpected}")
  endif()
endforeach()

execute_process(COMMAND "${CMAKE_COMMAND}" -E env --unset=TIDEMARK_RESOURCES "${PREFIX}/bin/tidemark_resources"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the installed program did not load its resources (${rc}):\n${out}\n${err}")
endif()
file(REAL_PATH "${PREFIX}/share/tidemark" shared)
string(FIND "${out}" "resources: ${shared}\n" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the installed program took its resources from elsewhere:\n${out}")
endif()
file(REMOVE_RECURSE "${PREFIX}")
message(STATUS "installed to ${PREFIX}; the program found ${shared}")
