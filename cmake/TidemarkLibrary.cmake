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
  if(NOT srcs)
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_LIBS})
endfunction()

# tidemark_programs_depend_on(<target>...): every program of the build, in any
# folder, builds the targets with it. For libraries the platform layer opens
# at run time instead of linking them: nothing links them, yet a program that
# prints or fetches needs them beside it.
function(tidemark_programs_depend_on)
  set(dirs ${PROJECT_SOURCE_DIR})
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(type STREQUAL "EXECUTABLE")
        add_dependencies(${target} ${ARGN})
      endif()
    endforeach()
  endwhile()
endfunction()
