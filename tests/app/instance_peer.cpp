// A running program for the hand-over tests, in a process of its own whose
// main thread is busy: it listens on the name given, keeps its main thread
// blocked until the release file given exists, then prints "took" and the
// paths of each hand-over it takes and ends a second later.
//
//   instance_peer <server name> <release file>

#include <QCoreApplication>
#include <QFile>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <thread>

#include "app/instance_channel.h"

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  const QStringList arguments = QCoreApplication::arguments();
  if (arguments.size() != 3) return 2;

  korvalt::InstanceChannel channel(arguments[1]);
  if (!channel.listen()) return 1;
  QObject::connect(&channel, &korvalt::InstanceChannel::filesOpened, [](const QStringList& paths) {
    std::printf("took %s\n", paths.join(QLatin1Char(' ')).toUtf8().constData());
    std::fflush(stdout);
  });
  std::puts("listening");
  std::fflush(stdout);

  while (!QFile::exists(arguments[2])) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  QTimer::singleShot(1000, &app, &QCoreApplication::quit);
  return QCoreApplication::exec();
}
