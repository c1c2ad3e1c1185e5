// A second launch hands its files to the running program and ends.

#include "app/instance_channel.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <signal.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "tests/app/app_test_support.h"
#include "tests/support/chunk_builder.h"
#include "app/local_paths.h"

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

// The hand-overs under way in a folder, by the files that stand for them.
QStringList requestFiles(const test::TempDir& dir) {
  QStringList files;
  const QDir folder(toQString(dir.path()));
  for (const QString& name : folder.entryList({QStringLiteral("*.request-*")}, QDir::Files | QDir::Hidden)) {
    files << folder.filePath(name);
  }
  return files;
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

// A later launch's hand-over, run beside this thread's event loop, which the
// running side needs in order to answer.
InstanceChannel::HandOver handOverFromAnotherThread(const QString& name, const QStringList& paths,
                                                   std::chrono::milliseconds answerTimeout) {
  InstanceChannel::HandOver result = InstanceChannel::HandOver::noneRunning;
  std::atomic<bool> done = false;
  std::thread later([&] {
    InstanceChannel channel(name);
    channel.setAnswerTimeout(answerTimeout);
    result = channel.handOver(paths);
    done = true;
  });
  const bool ended = waitUntil([&] { return done.load(); });
  later.join();
  EXPECT_TRUE(ended);
  return result;
}

TEST(InstanceChannel, AHandOverCountsOnlyOnceTheRunningProgramHasTakenTheFiles) {
  using HandOver = InstanceChannel::HandOver;
  enum class Running { takes, quitting, neverAnswers, busy, answersLate, nothing, socketLeftBehind };
  struct Case {
    const char* name;
    Running running;
    HandOver expected;
  };
  // Long enough for any answer; the one that never comes is waited for briefly.
  constexpr std::chrono::milliseconds kAnswerPatience(10000);
  constexpr std::chrono::milliseconds kBriefly(200);
  const Case cases[] = {
      {"a program that takes them", Running::takes, HandOver::taken},
      {"a program that is quitting", Running::quitting, HandOver::notTaken},
      {"a program that never answers", Running::neverAnswers, HandOver::notTaken},
      {"a program busy until the launch gave up", Running::busy, HandOver::notTaken},
      {"a program that took them but answers too late", Running::answersLate, HandOver::taken},
      {"no program", Running::nothing, HandOver::noneRunning},
      {"a socket left behind", Running::socketLeftBehind, HandOver::noneRunning},
  };
  const QStringList paths{QStringLiteral("/s/a.wav")};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    const QString name = toQString(dir / "korvalt-test");
    std::unique_ptr<InstanceChannel> running;
    QLocalServer mute;  // accepts and never answers
    if (c.running == Running::takes || c.running == Running::quitting || c.running == Running::busy) {
      running = std::make_unique<InstanceChannel>(name);
      ASSERT_TRUE(running->listen());
      if (c.running == Running::quitting) running->setAccepting([] { return false; });
    } else if (c.running == Running::neverAnswers || c.running == Running::answersLate) {
      ASSERT_TRUE(mute.listen(name));
    } else if (c.running == Running::socketLeftBehind) {
      leaveStaleSocket((dir / "korvalt-test").string());
    }
    if (c.running == Running::answersLate) {
      // Takes the request the way the running program does, once it has come,
      // and the answer is lost.
      QObject::connect(&mute, &QLocalServer::newConnection, &mute, [&] {
        while (QLocalSocket* socket = mute.nextPendingConnection()) {
          QObject::connect(socket, &QLocalSocket::readyRead, socket, [&] {
            for (const QString& request : requestFiles(dir)) QFile::remove(request);
          });
        }
      });
    }
    std::unique_ptr<QSignalSpy> opened;
    if (running) opened = std::make_unique<QSignalSpy>(running.get(), &InstanceChannel::filesOpened);

    if (c.running == Running::busy) {
      // The running side shares this thread, so it reads the request only
      // after the launch gave up, and must then leave the files to it.
      InstanceChannel later(name);
      later.setAnswerTimeout(kBriefly);
      EXPECT_EQ(later.handOver(paths), c.expected);
      EXPECT_FALSE(waitUntil([&] { return opened->count() > 0; }, 1000));
    } else {
      const bool brief = c.running == Running::neverAnswers || c.running == Running::answersLate;
      EXPECT_EQ(handOverFromAnotherThread(name, paths, brief ? kBriefly : kAnswerPatience), c.expected);
    }
    if (opened) {
      EXPECT_EQ(opened->count(), c.expected == HandOver::taken ? 1 : 0);
    }
    EXPECT_TRUE(requestFiles(dir).isEmpty());
    if (c.expected == HandOver::taken) continue;

    // The launch that kept its files listens in the other's place, and the
    // next launch reaches it.
    InstanceChannel replacement(name);
    ASSERT_TRUE(replacement.listen());
    QSignalSpy replaced(&replacement, &InstanceChannel::filesOpened);
    EXPECT_EQ(handOverFromAnotherThread(name, paths, kAnswerPatience), HandOver::taken);
    ASSERT_EQ(replaced.count(), 1);
    EXPECT_EQ(replaced.at(0).at(0).toStringList(), paths);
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

TEST(InstanceChannel, ASecondProgramThatIsNotTakenConvertsItsFilesInAWindowOfItsOwn) {
  test::TempDir runtime;
  std::filesystem::permissions(runtime.path(), std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace);
  const auto source = runtime / "work" / "kick.wav";
  test::writeFile(source, test::ChunkFile::wav()
                              .chunk("fmt ", test::fmtPcm(1, 44100, 16))
                              .chunk("data", test::Bytes(400, 0x11))
                              .build());
  const QString name = toQString(runtime / ("korvalt-" + std::to_string(::getuid())));

  // A program on its way out: it still listens but takes nothing.
  InstanceChannel quitting(name);
  ASSERT_TRUE(quitting.listen());
  quitting.setAccepting([] { return false; });
  QSignalSpy opened(&quitting, &InstanceChannel::filesOpened);

  QProcess second;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), toQString(runtime.path()));
  environment.insert(QStringLiteral("XDG_CONFIG_HOME"), toQString(runtime / "config"));
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  second.setProcessEnvironment(environment);
  second.start(QStringLiteral(KORVALT_EXECUTABLE), {toQString(source)});
  ASSERT_TRUE(second.waitForStarted());

  // It says so, converts the file itself and takes the name for later launches.
  const bool converted = waitUntil([&] { return std::filesystem::exists(runtime / "work" / "kick.aif"); });
  const bool listening =
      converted && waitUntil([&] { return InstanceChannel(name).handOver({}) == InstanceChannel::HandOver::taken; });
  if (listening) ::kill(static_cast<pid_t>(second.processId()), SIGTERM);
  const bool ended = second.waitForFinished(20000);
  if (!ended) second.kill();
  EXPECT_TRUE(converted);
  EXPECT_TRUE(listening);
  ASSERT_TRUE(ended);
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_EQ(opened.count(), 0);
  EXPECT_TRUE(QString::fromUtf8(second.readAllStandardError())
                  .contains(QStringLiteral("The running Korvalt did not answer; opening a new window.")));
}

// Two launches of the program, or one and a stand-in for a running one,
// sharing a runtime folder (the socket's), settings and a folder with a sample.
class LaunchFolders {
 public:
  LaunchFolders() {
    std::filesystem::permissions(m_runtime.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    test::writeFile(source(), test::ChunkFile::wav()
                                  .chunk("fmt ", test::fmtPcm(1, 44100, 16))
                                  .chunk("data", test::Bytes(400, 0x11))
                                  .build());
  }

  QString name() const { return toQString(m_runtime / ("korvalt-" + std::to_string(::getuid()))); }
  std::filesystem::path source() const { return m_runtime / "work" / "kick.wav"; }
  std::filesystem::path output() const { return m_runtime / "work" / "kick.aif"; }
  QStringList requests() const { return requestFiles(m_runtime); }
  std::filesystem::path releaseFile() const { return m_runtime / "release"; }

  // Everything in the sample's folder: the sample and whatever was made of it.
  std::set<std::string> work() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_runtime / "work")) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  // handOverTimeout: how long a launch with files waits for the running one.
  void start(QProcess& program, const QStringList& arguments, std::chrono::milliseconds handOverTimeout) const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), toQString(m_runtime.path()));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), toQString(m_runtime / "config"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("KORVALT_HANDOVER_TIMEOUT_MS"), QString::number(handOverTimeout.count()));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(KORVALT_EXECUTABLE), arguments);
  }

 private:
  test::TempDir m_runtime;
};

// Lets a stopped program go on and ends it as a termination signal does;
// true if it ended well.
bool endProgram(QProcess& program) {
  if (program.state() != QProcess::NotRunning) {
    const auto pid = static_cast<pid_t>(program.processId());
    ::kill(pid, SIGCONT);
    ::kill(pid, SIGTERM);
    if (!program.waitForFinished(20000)) {
      program.kill();
      program.waitForFinished();
      return false;
    }
  }
  return program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0;
}

const QString kNotAnswered = QStringLiteral("The running Korvalt did not answer; opening a new window.");
constexpr std::chrono::milliseconds kGivesUpSoon(300);
constexpr std::chrono::milliseconds kWaitsLong(20000);
// How long a program that woke up gets to act on a request it must not take.
constexpr int kWakeUpMilliseconds = 1500;

TEST(InstanceChannel, FilesHandedToAStoppedProgramAreConvertedOnceWhenItGoesOn) {
  for (const bool whileWaiting : {true, false}) {
    SCOPED_TRACE(whileWaiting ? "going on while the launch waits" : "going on after the launch gave up");
    LaunchFolders folders;
    QProcess first;
    folders.start(first, {}, kWaitsLong);
    ASSERT_TRUE(first.waitForStarted());
    const bool listening =
        waitUntil([&] { return InstanceChannel(folders.name()).handOver({}) == InstanceChannel::HandOver::taken; });
    ::kill(static_cast<pid_t>(first.processId()), SIGSTOP);

    QProcess second;
    folders.start(second, {toQString(folders.source())}, whileWaiting ? kWaitsLong : kGivesUpSoon);
    QByteArray secondErrors;
    if (whileWaiting) {
      // Asked and waiting: the first takes and converts them, the second ends.
      EXPECT_TRUE(listening && waitUntil([&] { return folders.requests().size() == 1; }));
      ::kill(static_cast<pid_t>(first.processId()), SIGCONT);
      EXPECT_TRUE(waitUntil([&] { return second.state() == QProcess::NotRunning; }));
      EXPECT_TRUE(waitUntil([&] { return std::filesystem::exists(folders.output()); }));
    } else {
      // Given up: the second converts them, and the first, woken, leaves them.
      EXPECT_TRUE(listening && waitUntil([&] {
        secondErrors += second.readAllStandardError();
        return QString::fromUtf8(secondErrors).contains(kNotAnswered) && std::filesystem::exists(folders.output());
      }));
      ::kill(static_cast<pid_t>(first.processId()), SIGCONT);
      waitUntil([&] { return folders.work().size() > 2; }, kWakeUpMilliseconds);
    }
    EXPECT_EQ(folders.work(), (std::set<std::string>{"kick.wav", "kick.aif"}));
    EXPECT_TRUE(folders.requests().isEmpty());
    EXPECT_TRUE(endProgram(first));
    // The first, ending, leaves the name to the program that took it.
    EXPECT_EQ(InstanceChannel(folders.name()).handOver({}),
              whileWaiting ? InstanceChannel::HandOver::noneRunning : InstanceChannel::HandOver::taken);
    EXPECT_TRUE(endProgram(second));
  }
}

TEST(InstanceChannel, FilesHandedToAProgramWithItsMainThreadBlockedAreTakenOnce) {
  for (const bool whileWaiting : {true, false}) {
    SCOPED_TRACE(whileWaiting ? "unblocked while the launch waits" : "unblocked after the launch gave up");
    LaunchFolders folders;
    // It prints what it takes, and ends a second after it is released.
    QProcess first;
    first.start(QStringLiteral(INSTANCE_PEER_EXECUTABLE), {folders.name(), toQString(folders.releaseFile())});
    QByteArray said;
    const bool listening = waitUntil([&] {
      said += first.readAllStandardOutput();
      return said.contains("listening\n");
    });

    QProcess second;
    folders.start(second, {toQString(folders.source())}, whileWaiting ? kWaitsLong : kGivesUpSoon);
    QByteArray secondErrors;
    if (whileWaiting) {
      EXPECT_TRUE(listening && waitUntil([&] { return folders.requests().size() == 1; }));
    } else {
      EXPECT_TRUE(listening && waitUntil([&] {
        secondErrors += second.readAllStandardError();
        return QString::fromUtf8(secondErrors).contains(kNotAnswered) && std::filesystem::exists(folders.output());
      }));
    }
    test::writeFile(folders.releaseFile(), std::string());
    const bool firstEnded = waitUntil([&] { return first.state() == QProcess::NotRunning; });
    said += first.readAllStandardOutput();
    EXPECT_TRUE(firstEnded);
    if (whileWaiting) {
      EXPECT_TRUE(waitUntil([&] { return second.state() == QProcess::NotRunning; }));
      EXPECT_EQ(said.toStdString(), "listening\ntook " + folders.source().string() + "\n");
      EXPECT_EQ(folders.work(), std::set<std::string>{"kick.wav"});
    } else {
      EXPECT_EQ(said.toStdString(), "listening\n");
      // Ending, it left the name to the program that took it.
      EXPECT_EQ(InstanceChannel(folders.name()).handOver({}), InstanceChannel::HandOver::taken);
      EXPECT_EQ(folders.work(), (std::set<std::string>{"kick.wav", "kick.aif"}));
    }
    EXPECT_TRUE(folders.requests().isEmpty());
    EXPECT_TRUE(endProgram(second));
  }
}

}  // namespace
}  // namespace korvalt
