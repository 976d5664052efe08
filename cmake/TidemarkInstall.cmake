# `cmake --install <build> --prefix <dir>` lays out the program:
#   bin/            the programs
#   lib/            the platform layer, the formula library and the outside
#                   libraries bound by name at run time
#   share/tidemark/ the resources (found there by platform/base/ResourceFolder.h)
# Targets that are not part of this build are skipped; OPTIONAL lets a build
# of a few targets install what it has.
set(TIDEMARK_INSTALLED_PROGRAMS tidemark tidemark_datagen loopback_server formula_eval tidemark_resources)
set(TIDEMARK_INSTALLED_LIBRARIES platform platform_net platform_print platform_web_shell platform_web_engine formgate relaywire packrune)

foreach(target IN LISTS TIDEMARK_INSTALLED_PROGRAMS)
  if(TARGET ${target})
    install(TARGETS ${target} RUNTIME DESTINATION bin OPTIONAL)
  endif()
endforeach()
foreach(target IN LISTS TIDEMARK_INSTALLED_LIBRARIES)
  if(TARGET ${target})
    install(TARGETS ${target} LIBRARY DESTINATION lib OPTIONAL)
  endif()
endforeach()

install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/ DESTINATION share/tidemark
  PATTERN "tools" EXCLUDE
  PATTERN "README.md" EXCLUDE)
