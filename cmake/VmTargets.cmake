# Helpers that keep the layers of the build in one place.
#
# vm_glob_sources(<out-var> <dir> [RECURSE]) collects the .cpp/.h files of a folder.
# Libraries are globbed so that a new unit needs no CMake edit; CONFIGURE_DEPENDS
# makes the build notice added files.
function(vm_glob_sources out dir)
  cmake_parse_arguments(G "RECURSE" "" "EXCLUDE" ${ARGN})
  if(G_RECURSE)
    file(GLOB_RECURSE files CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h ${dir}/*.qrc)
  else()
    file(GLOB files CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h ${dir}/*.qrc)
  endif()
  foreach(ex IN LISTS G_EXCLUDE)
    list(FILTER files EXCLUDE REGEX "${ex}")
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# vm_add_library(<name> <dir> LINKS <libs...> [RECURSE] [EXCLUDE <regex>...])
# Creates the static library only when the folder holds sources.
function(vm_add_library name dir)
  cmake_parse_arguments(L "RECURSE" "" "LINKS;EXCLUDE" ${ARGN})
  if(L_RECURSE)
    vm_glob_sources(srcs ${dir} RECURSE EXCLUDE ${L_EXCLUDE})
  else()
    vm_glob_sources(srcs ${dir} EXCLUDE ${L_EXCLUDE})
  endif()
  set(cpps ${srcs})
  list(FILTER cpps INCLUDE REGEX "\\.cpp$")
  if(NOT cpps)
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${L_LINKS})
  target_compile_options(${name} PRIVATE ${VM_WARNINGS})
endfunction()
