// A second launch hands its files to the running program and ends.

#include "instance_channel.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <cstring>
#include <thread>

#include "app_test_support.h"
#include "local_paths.h"

namespace korvalt {
namespace {

using test::waitUntil;

// What a program that crashed while listening leaves behind: a socket file
// nobody accepts on.
void leaveStaleSocket(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof(address.sun_path));
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
  ::close(fd);
}

TEST(InstanceChannel, TheFirstLaunchListensAlsoOverAStaleSocketAndALaterOneHandsOver) {
  for (const bool stale : {false, true}) {
    SCOPED_TRACE(stale ? "stale socket" : "no socket");
    test::TempDir dir;
    const QString name = toQString(dir / "korvalt-test");
    if (stale) leaveStaleSocket((dir / "korvalt-test").string());

    InstanceChannel running(name);
    QSignalSpy opened(&running, &InstanceChannel::filesOpened);
    EXPECT_FALSE(running.handOverOrListen({QStringLiteral("/first.wav")}));

    // The later launch blocks until the running program has read its
    // message, so it runs beside this thread's event loop.
    const QStringList paths{QStringLiteral("/s/a.wav"), QString::fromUtf8("/s/r\u00e9sum\u00e9\nline.aif")};
    bool handedOver = false;
    std::thread later([&] { handedOver = InstanceChannel(name).handOverOrListen(paths); });
    ASSERT_TRUE(waitUntil([&] { return opened.count() == 1; }));
    later.join();
    EXPECT_TRUE(handedOver);
    EXPECT_EQ(opened.at(0).at(0).toStringList(), paths);
  }
}

TEST(InstanceChannel, ASecondProgramHandsItsFilesOverWithAbsolutePathsAndEnds) {
  test::TempDir runtime;
  std::filesystem::permissions(runtime.path(), std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace);
  std::filesystem::create_directories(runtime / "work");
  const QString name = toQString(runtime / ("korvalt-" + std::to_string(::getuid())));

  InstanceChannel running(name);
  ASSERT_TRUE(running.listen());
  QSignalSpy opened(&running, &InstanceChannel::filesOpened);

  QProcess second;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), toQString(runtime.path()));
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  second.setProcessEnvironment(environment);
  second.setWorkingDirectory(toQString(runtime / "work"));
  second.start(QStringLiteral(KORVALT_EXECUTABLE), {QStringLiteral("kick.wav"), QStringLiteral("/elsewhere/pad.aif")});
  ASSERT_TRUE(second.waitForStarted());

  const bool delivered = waitUntil([&] { return opened.count() == 1 && second.state() == QProcess::NotRunning; });
  if (!delivered) second.kill();
  ASSERT_TRUE(delivered);
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_EQ(opened.at(0).at(0).toStringList(),
            (QStringList{toQString(runtime / "work" / "kick.wav"), QStringLiteral("/elsewhere/pad.aif")}));
}

}  // namespace
}  // namespace korvalt
