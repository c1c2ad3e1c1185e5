# Warning flags for the project's own code only; linked PRIVATE so that
# third-party headers and consumers are not affected.
option(KORVALT_WARNINGS_AS_ERRORS "Treat compiler warnings as errors (on in the presets and CI)" OFF)

add_library(korvalt_warnings INTERFACE)
target_compile_options(korvalt_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wconversion -Wshadow)
if(KORVALT_WARNINGS_AS_ERRORS)
  target_compile_options(korvalt_warnings INTERFACE -Werror)
endif()
# GCC 12 at -O2/-O3 reports overlaps and overflows inside libstdc++'s own
# string and vector code that cannot happen (known GCC 12 false alarms), which
# breaks the Release build; those two checks are left to the other compilers.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(korvalt_warnings INTERFACE -Wno-restrict -Wno-stringop-overflow)
endif()
