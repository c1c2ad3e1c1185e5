/*
 * Measures the memory cost of one update check by running it in a second start of the same
 * executable. The parent hands over the url and limit in an environment variable, keeps its event
 * loop turning until the child ends, then parses what the child printed. The child runs the check
 * under a watchdog and prints its headline and memory figures. Results come back as text and an
 * exit code, so the labels printed on one side and the prefixes parsed on the other must stay
 * alike.
 */
#include "tests/update/check_in_child.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cstdio>

#include "update/novelo_window_controller.h"
#include "widgets/eliding_label.h"

namespace korvalt::test {

namespace {

// A field of /proc/self/status in KiB, or -1.
long long statusKib(const char* field) {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  const QByteArray prefix(field);
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith(prefix)) return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
  }
  return -1;
}

// Starts the peak (VmHWM) afresh at the present resident size.
void resetPeak() {
  // On Linux, writing 5 here resets VmHWM to the current resident size. Without it the peak would
  // still hold whatever program start and window building had used.
  QFile clear(QStringLiteral("/proc/self/clear_refs"));
  if (clear.open(QIODevice::WriteOnly)) clear.write("5");
}

}  // namespace

int runCheckInChild(const QString& url, long long limitKib) {
  NoveloWindowController controller(makeUpdateWindow());
  // Only the size of the answer may end this check.
  controller.setTransferTimeout(std::chrono::minutes(10));
  controller.setTotalTimeout(std::chrono::minutes(10));

  // The timer fires from the event loop below, every 5 ms while the check runs. _Exit runs no
  // destructors and need not flush stdio, hence the explicit fflush before it.
  QTimer watchdog;
  QObject::connect(&watchdog, &QTimer::timeout, [limitKib] {
    if (statusKib("VmRSS:") > limitKib) {
      std::printf("over limit\n");
      std::fflush(stdout);
      std::_Exit(3);
    }
  });
  watchdog.start(5);

  QEventLoop loop;
  QObject::connect(&controller, &NoveloWindowController::resultShown, &loop, &QEventLoop::quit);
  // Reset and baseline come after the window is built and just before the check, so peak minus
  // baseline is the growth during the check.
  resetPeak();
  const long long baseline = statusKib("VmRSS:");
  controller.startUpdateCheck(QStringLiteral("Korvalt"), QStringLiteral("1.2"), url, 0, QString());
  loop.exec();
  const long long peak = statusKib("VmHWM:");
  std::printf("headline %s\nbaseline_kib %lld\npeak_kib %lld\n", qPrintable(controller.lblInfoBoldLine->text()),
              baseline, peak);
  std::fflush(stdout);
  return 0;
}

ChildCheck checkInChild(const QString& url, long long limitKib) {
  QProcess child;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QString::fromLatin1(kCheckInChildVariable), url + u' ' + QString::number(limitKib));
  child.setProcessEnvironment(environment);
  child.start(QCoreApplication::applicationFilePath(), {});
  ChildCheck result;
  if (!child.waitForStarted()) return result;
  // The limit only keeps a broken build from hanging the tests.
  if (!QTest::qWaitFor([&] { return child.state() == QProcess::NotRunning; }, 120000)) {
    // A killed child counts as crashed, so the exit status test below leaves ran false.
    child.kill();
    child.waitForFinished();
  }
  result.output = QString::fromUtf8(child.readAllStandardOutput() + child.readAllStandardError());
  for (const QString& line : result.output.split(u'\n')) {
    // Each mid() length is that of its prefix with the blank: 9 for "headline ", 13 for
    // "baseline_kib ", 9 for "peak_kib ".
    if (line.startsWith(QLatin1String("headline "))) result.headline = line.mid(9);
    if (line.startsWith(QLatin1String("baseline_kib "))) result.baselineKib = line.mid(13).toLongLong();
    if (line.startsWith(QLatin1String("peak_kib "))) result.peakKib = line.mid(9).toLongLong();
  }
  // Exit code 3 from the watchdog fails here, and so does a peak of 0 (no such line printed) or -1
  // (status unreadable).
  result.ran = child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 && result.peakKib > 0;
  return result;
}

}  // namespace korvalt::test
