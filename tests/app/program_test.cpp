// The program itself, started as a user would start it.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QProcess>
#include <QProcessEnvironment>

#include "app/instance_channel.h"
#include "app/local_paths.h"
#include "tests/app/app_test_support.h"

namespace korvalt {
namespace {

// Starts the real executable once per signal and checks that the signal ends it with a normal exit
// and code 0, not by its default action of killing the process. Each round has its own runtime
// directory, and the same path is used to reach the program's channel. The signal goes out only
// after a hand-over was taken.
TEST(Program, ATerminationSignalQuitsItTheOrdinaryWay) {
  for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(number);
    test::TempDir runtime;
    // Leaves the directory with mode 0700, which XDG_RUNTIME_DIR is required to have.
    std::filesystem::permissions(runtime.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), toQString(runtime.path()));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(KORVALT_EXECUTABLE), {});
    ASSERT_TRUE(program.waitForStarted());

    // Once it has answered a later launch, its event loop runs.
    InstanceChannel later(toQString(runtime / ("korvalt-" + std::to_string(::getuid()))));
    const bool answered = test::waitUntil([&] { return later.handOver({}) == InstanceChannel::HandOver::taken; });
    if (answered) ::kill(static_cast<pid_t>(program.processId()), number);
    // Waiting and killing come before the assertions, so a failed round leaves no process running.
    const bool ended = program.waitForFinished(20000);
    if (!ended) program.kill();
    ASSERT_TRUE(answered);
    ASSERT_TRUE(ended);
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
  }
}

}  // namespace
}  // namespace korvalt
