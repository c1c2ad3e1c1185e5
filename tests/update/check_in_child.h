#pragma once
// One update check run in a child process of the test program, so that its
// peak memory is the child's own and a runaway cannot harm the tests.

#include <QString>
#include <QStringList>

namespace korvalt::test {

// The environment variable that turns a start of the test program into the child.
inline constexpr const char* kCheckInChildVariable = "KORVALT_TEST_CHECK_IN_CHILD";

// In the child: checks the version file at url with time-outs too long to
// end it, then prints "headline", "baseline_kib" and "peak_kib" lines (the
// resident size before the check and its peak during it) and returns 0.
// Ends with 3 as soon as the resident size passes limitKib.
int runCheckInChild(const QString& url, long long limitKib);

struct ChildCheck {
  bool ran = false;  // the child ended normally and reported
  QString headline;
  long long baselineKib = 0;
  long long peakKib = 0;
  QString output;  // everything it printed, for failure messages
};

// In the test: starts the child for url and waits for it, keeping this
// process's event loop (and a server on it) running meanwhile.
ChildCheck checkInChild(const QString& url, long long limitKib);

}  // namespace korvalt::test
