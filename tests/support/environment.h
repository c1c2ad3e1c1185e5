#pragma once
// Setting and removing an environment variable of the test process, on
// systems with setenv and on Windows.

#include <cstdlib>

namespace korvalt::test {

inline void setEnvironment(const char* name, const char* value) {
#ifdef _WIN32
  ::_putenv_s(name, value);
#else
  ::setenv(name, value, 1);
#endif
}

inline void unsetEnvironment(const char* name) {
#ifdef _WIN32
  ::_putenv_s(name, "");  // an empty value removes it
#else
  ::unsetenv(name);
#endif
}

}  // namespace korvalt::test
