# Warning flags for the project's own code only; linked PRIVATE so that
# third-party headers and consumers are not affected.
add_library(korvalt_warnings INTERFACE)
target_compile_options(korvalt_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wconversion -Wshadow -Werror)
