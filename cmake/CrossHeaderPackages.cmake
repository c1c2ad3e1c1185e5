# Cross-built, the header-only libraries of the build machine serve as they
# are: their own headers, copied into the build tree, and not the machine's
# /usr/include, which holds the headers of its own C library.
function(korvalt_cross_header_package name version header_dir)
  if(NOT EXISTS /usr/include/${header_dir})
    return()
  endif()
  set(root ${CMAKE_BINARY_DIR}/cross-headers)
  file(COPY /usr/include/${header_dir} DESTINATION ${root}/include)
  set(dir ${root}/${name})
  file(WRITE ${dir}/${name}Config.cmake
    "if(NOT TARGET ${name}::${name})\n"
    "  add_library(${name}::${name} INTERFACE IMPORTED)\n"
    "  set_target_properties(${name}::${name} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${root}/include)\n"
    "endif()\n")
  file(WRITE ${dir}/${name}ConfigVersion.cmake
    "set(PACKAGE_VERSION ${version})\n"
    "if(PACKAGE_FIND_VERSION VERSION_GREATER PACKAGE_VERSION)\n"
    "  set(PACKAGE_VERSION_COMPATIBLE FALSE)\n"
    "else()\n"
    "  set(PACKAGE_VERSION_COMPATIBLE TRUE)\n"
    "endif()\n")
  set(${name}_DIR ${dir} CACHE PATH "" FORCE)
endfunction()

if(CMAKE_CROSSCOMPILING)
  korvalt_cross_header_package(nlohmann_json 3.11 nlohmann)
endif()
