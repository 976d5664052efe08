# tidemark_sources(<var> <dir>...): every .cpp below the folders, picked up at
# build time so that adding a file needs no edit here.
function(tidemark_sources out)
  set(all)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp)
    list(APPEND all ${found})
  endforeach()
  set(${out} ${all} PARENT_SCOPE)
endfunction()

# tidemark_static_library(<name> DIRS <dir>... [LIBS <lib>...])
function(tidemark_static_library name)
  cmake_parse_arguments(A "" "" "DIRS;LIBS" ${ARGN})
  tidemark_sources(srcs ${A_DIRS})
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_LIBS})
endfunction()
