/*
 * Runs whole update checks against a local test server and compares what the window shows with
 * what the server received. A test registers its answers by path, builds a controller, attaches a
 * spy to resultShown and only then starts the check; the answer is handled while the test waits in
 * the event loop. The server's list of requests and its count of closed connections show whether a
 * download was made, followed or given up. The memory test moves its checks into child processes,
 * and the last test goes through the command, the shared controller and the stored settings
 * instead of a controller of its own.
 */
#include <gtest/gtest.h>

#include <QDialog>
#include <QHostAddress>
#include <QLabel>
#include <QNetworkInterface>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <cstdio>
#include <memory>

#include "tests/update/check_in_child.h"
#include "update/novelo_window_controller.h"
#include "update/shared_update_controller.h"
#include "widgets/eliding_label.h"
#include "update/spinning_wheel.h"
#include "tests/update/test_http_server.h"
#include "update/update_command.h"
#include "update/update_settings.h"
#include "tests/update/update_test_support.h"

namespace korvalt {
namespace {

using test::TestHttpServer;

const QString kNewer = QStringLiteral("A new version of Korvalt is available!");
// The 1.2 here is the version that check() passes as installed, so the two must change together.
const QString kUpToDate = QStringLiteral("You are using the latest version 1.2.");
const QString kFailure = QStringLiteral("There is currently no newer version or the service is not available.");
const QString kWaiting = QStringLiteral("Please wait a moment.");

// The second section has a higher version, 7.0, but no links. A parser that mixed up the sections
// would lose the download link that the tests expect in the button's tooltip.
const std::u16string kNewerFile =
    u"$APP$:Korvalt $VERMAC$:2.0$ $URLMAC$:https://www.korvalt.example/downloads/Korvalt-2.0.dmg$ "
    u"$INFOMAC$:Loops kept$ $URLINFO$:https://www.korvalt.example/korvalt$\n"
    u"$APP$:Feldmark $VERMAC$:7.0$\n";
// Offers exactly the 1.2 that check() reports as installed, so equal versions must count as up to
// date.
const std::u16string kCurrentFile = u"$APP$:Korvalt $VERMAC$:1.2$ $URLINFO$:https://www.korvalt.example/korvalt$\n";

// One u"" in front makes the whole run of adjacent literals UTF-16, so the narrow version macro
// can be joined to the u"" pieces of a version file.
#define KORVALT_VERSION_U16 u"" KORVALT_VERSION

// Waits end as soon as their condition holds, so a passing test doesn't spend this time; only a
// failing one does.
constexpr int kPatience = 10000;  // ms: an upper bound for the loopback, never a measured time

// The transfer time-out equals the tests' own waits. Tests about time-outs replace it before they
// start the check. The tests that use this declare their server first, so the controller is
// destroyed before the server it talks to.
std::unique_ptr<NoveloWindowController> makeController() {
  auto controller = std::make_unique<NoveloWindowController>(makeUpdateWindow());
  controller->setTransferTimeout(std::chrono::milliseconds(kPatience));
  return controller;
}

// Name and version match the Korvalt sections above. The call returns with the window still
// waiting, so callers have to wait for resultShown before they look at the result.
void check(NoveloWindowController& controller, const QUrl& url) {
  controller.startUpdateCheck(QStringLiteral("Korvalt"), QStringLiteral("1.2"), url.toString(), 0, QString());
}

// The status alone doesn't decide the outcome: a 404 that carries a readable newer version is
// offered, while a 200 with unusable content is a failure. Each case gets a new server and
// controller, so exactly one request can be expected.
TEST(UpdateRequest, ShowsWhatTheServerAnswers) {
  struct Case {
    const char* name;
    TestHttpServer::Answer answer;
    QString headline;
    QString downloadTip;
  };
  // The bad cases are built from good content where possible, so one property explains each
  // failure. Two stray bytes after a valid file reject all of it, and 2 * 1024 * 1024 added
  // spaces, 2097152 characters, do the same by size although a newer version stands at the front.
  // An empty tip means that no download is offered.
  const Case cases[] = {
      {"200 with a newer version", {200, test::publishedFile(kNewerFile)}, kNewer,
       QStringLiteral("Download https://www.korvalt.example/downloads/Korvalt-2.0.dmg")},
      {"200 with the installed version", {200, test::publishedFile(kCurrentFile)}, kUpToDate, QString()},
      {"404 with a page of the server", {404, "<html><body>Not Found</body></html>"}, kFailure, QString()},
      {"404 that still carries a newer version", {404, test::publishedFile(kNewerFile)}, kNewer,
       QStringLiteral("Download https://www.korvalt.example/downloads/Korvalt-2.0.dmg")},
      {"200 with the file of other programs only", {200, test::publishedFile(u"$APP$:Feldmark $VERMAC$:7.0$")},
       kFailure, QString()},
      {"200 with an unscrambled file", {200, "$APP$:Korvalt $VERMAC$:2.0$"}, kFailure, QString()},
      {"200 with bytes that are no UTF-8", {200, test::publishedFile(kNewerFile) + "\xff\xfe"}, kFailure, QString()},
      {"500 without a body", {500, ""}, kFailure, QString()},
      {"200 with a newer version inside more than a version file can be",
       {200, test::publishedFile(kNewerFile + std::u16string(2 * 1024 * 1024, u' '))}, kFailure, QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestHttpServer server;
    server.answer(QStringLiteral("/resources/downloadversion.txt"), c.answer);
    auto controller = makeController();
    QSignalSpy shown(controller.get(), &NoveloWindowController::resultShown);
    check(*controller, server.url(QStringLiteral("/resources/downloadversion.txt")));
    // These checks come before the wait below runs the event loop, so even a very fast answer
    // can't have replaced the waiting state yet.
    EXPECT_EQ(controller->lblInfoBoldLine->text(), kWaiting);
    EXPECT_TRUE(controller->window()->isVisible());
    EXPECT_TRUE(controller->progressWheel1->isSpinning());
    // The wait needs an emission after this call; one that came earlier would not count, and the
    // wait would run into its limit.
    ASSERT_TRUE(shown.wait(kPatience));
    EXPECT_EQ(controller->lblInfoBoldLine->text(), c.headline);
    EXPECT_EQ(controller->btnDownloadUpdate->toolTip(), c.downloadTip);
    EXPECT_FALSE(controller->progressWheel1->isSpinning());
    EXPECT_FALSE(controller->isDownloading());

    // One plain GET that the local cache may not answer.
    ASSERT_EQ(server.requests().size(), 1);
    // The request line is compared as sent because method and path are case-sensitive. Header
    // names are not, so the text is lowered before they are searched.
    const QByteArray head = server.requests().front();
    EXPECT_TRUE(head.startsWith("GET /resources/downloadversion.txt HTTP/1.1\r\n")) << head.toStdString();
    EXPECT_FALSE(head.toLower().contains("content-length")) << head.toStdString();
    EXPECT_TRUE(head.toLower().contains("cache-control: no-cache")) << head.toStdString();
  }
}

// A link that can't be opened doesn't spoil the check: the newer version is still announced, and
// just the buttons are affected.
TEST(UpdateRequest, LinksThatWouldNotOpenLeaveTheirButtonsDisabled) {
  // The first of each pair becomes the download link, the second the product page, so both buttons
  // face a refused link in every round.
  const std::u16string links[][2] = {
      {u"javascript:alert(1)", u"https://user:pw@www.korvalt.example/korvalt"},
      {u"file:///usr/bin/xterm", u"smb://host/share/korvalt"},
      {u"data:text/html,hello", u"https://www.korvalt.example/a b"},
  };
  for (const auto& link : links) {
    SCOPED_TRACE(QString::fromStdU16String(link[0]).toStdString());
    TestHttpServer server;
    server.answer(QStringLiteral("/v"), {200, test::publishedFile(u"$APP$:Korvalt $VERMAC$:2.0$ $URLMAC$:" + link[0] +
                                                                   u"$ $URLINFO$:" + link[1] + u"$\n")});
    // Has to exist before the key press below. Should a link be opened after all, it lands in this
    // list instead of starting a program.
    test::LinkRecorder opened;
    auto controller = makeController();
    QSignalSpy shown(controller.get(), &NoveloWindowController::resultShown);
    check(*controller, server.url(QStringLiteral("/v")));
    ASSERT_TRUE(shown.wait(kPatience));
    EXPECT_EQ(controller->lblInfoBoldLine->text(), kNewer);
    // The window still shows what the file says.
    EXPECT_TRUE(controller->txtDisplayReleaseNotes->toPlainText().contains(QString::fromStdU16String(link[0])));
    EXPECT_FALSE(controller->btnDownloadUpdate->isEnabled());
    EXPECT_FALSE(controller->btnGotoProductWebsite->isEnabled());
    // Return triggers the default button of a dialog, so this tries the keyboard path, which the
    // two checks for disabled buttons don't cover.
    QTest::keyClick(controller->window(), Qt::Key_Return);
    EXPECT_TRUE(opened.opened.isEmpty());
  }
}

// A process's peak memory never goes down again, so one case could hide the next. Each case
// therefore runs in its own child, and its growth is its peak minus its own baseline.
TEST(UpdateRequest, AnEndlessAnswerFailsAtTheCapWithMemoryNearIt) {
  // Far above what a check needs, far below what an unbounded one reaches.
  constexpr long long kGrowthBoundKib = 16 * 1024;
  // 1024 * 1024 KiB is 1 GiB, 64 times the 16 MiB growth bound, which leaves a check that breaks
  // the bound room to report its peak.
  constexpr long long kChildLimitKib = 1024 * 1024;
  struct Case {
    const char* name;
    TestHttpServer::Answer answer;
    QString headline;
  };
  // The first case shows that the child can complete an ordinary check. The other three send
  // without end and differ in the length they declare: none, 4 GiB or 4096. The cap must therefore
  // hold for what arrives, whatever was announced. The LL matters because 4 << 30 doesn't fit a
  // 32-bit int.
  const Case cases[] = {
      {"a version file, for comparison", {200, test::publishedFile(kNewerFile)}, kNewer},
      {"an endless answer without a length", TestHttpServer::Answer::flood(), kFailure},
      {"an endless answer that declares 4 GiB", TestHttpServer::Answer::flood(4LL << 30), kFailure},
      {"an endless answer that declares a version file's size", TestHttpServer::Answer::flood(4096), kFailure},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestHttpServer server;
    server.answer(QStringLiteral("/v"), c.answer);
    const test::ChildCheck child = test::checkInChild(server.url(QStringLiteral("/v")).toString(), kChildLimitKib);
    // The headline and memory figures mean something only if the child ran. A failed assertion
    // ends the whole test, so later cases are then not tried.
    ASSERT_TRUE(child.ran) << child.output.toStdString();
    EXPECT_EQ(child.headline, c.headline);
    const long long growth = child.peakKib - child.baselineKib;
    std::printf("[ MEMORY   ] %s: %lld KiB before the check, peak %lld KiB (+%lld KiB)\n", c.name, child.baselineKib,
                child.peakKib, growth);
    EXPECT_LT(growth, kGrowthBoundKib);
    // An ordinary version file ends by itself, so only the endless answers can show that the
    // client hung up.
    if (c.answer.endless) {
      // Ended by the cap while the server was still sending, not by a time-out.
      EXPECT_EQ(server.connectionsClosedByClient(), 1);
      // This bound, 64 MiB, is wider than the one for memory because the server also counts bytes
      // that sit in socket buffers and that the client never reads.
      EXPECT_LT(server.bodyBytesSent(), 64LL * 1024 * 1024);
    }
  }
}

TEST(UpdateRequest, FollowsOnlyRedirectsToAddressesItWouldFetch) {
  // Plain http is fetched from loopback only, so a redirect to this
  // computer's own network address must not be followed.
  QHostAddress outside;
  // Keeps the last match; any address besides loopback will do. IPv6 is left out because the
  // address goes into a URL below without the brackets that IPv6 needs there.
  for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
    if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback()) outside = address;
  }
  // Without such an address the refused redirect can't be built, so the test is reported as
  // skipped and not as passed.
  if (outside.isNull()) GTEST_SKIP() << "no network address besides loopback";
  TestHttpServer server(true);
  const QByteArray file = test::publishedFile(kNewerFile);
  server.answer(QStringLiteral("/file"), {200, file});
  server.answer(QStringLiteral("/moved"), TestHttpServer::Answer::redirect(server.url(QStringLiteral("/file")).toEncoded()));
  // Both redirects name the same port and the same path and differ in the host alone, so the host
  // is what decides whether one is followed.
  server.answer(QStringLiteral("/away"),
                TestHttpServer::Answer::redirect(QStringLiteral("http://%1:%2/file")
                                                     .arg(outside.toString())
                                                     .arg(server.port())
                                                     .toLatin1()));
  // The last field counts the requests that this case adds: two for a followed redirect, the
  // redirect itself and then the file, and one for a redirect that is refused.
  struct Case {
    QString path;
    QString headline;
    qsizetype requests;
  };
  const Case cases[] = {{QStringLiteral("/moved"), kNewer, 2}, {QStringLiteral("/away"), kFailure, 1}};
  // The cases share one server whose list keeps growing. After /moved it holds 2 requests and
  // after /away 3, so /away added 3 - 2 = 1.
  qsizetype requestsBefore = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    auto controller = makeController();
    QSignalSpy shown(controller.get(), &NoveloWindowController::resultShown);
    check(*controller, server.url(c.path));
    ASSERT_TRUE(shown.wait(kPatience));
    EXPECT_EQ(controller->lblInfoBoldLine->text(), c.headline);
    // A refused redirect shows its failure at once. The pause gives a second request that should
    // not exist time to arrive and be counted.
    QTest::qWait(50);
    EXPECT_EQ(server.requests().size() - requestsBefore, c.requests);
    requestsBefore = server.requests().size();
  }
}

TEST(UpdateRequest, FailsWhenTheServerStaysSilent) {
  TestHttpServer server;
  server.answer(QStringLiteral("/silent"), TestHttpServer::Answer::silence());
  auto controller = makeController();
  // Replaces the 10000 ms from makeController. With both at the same length, the wait below could
  // give up before the time-out has shown its result.
  controller->setTransferTimeout(std::chrono::milliseconds(200));
  QSignalSpy shown(controller.get(), &NoveloWindowController::resultShown);
  check(*controller, server.url(QStringLiteral("/silent")));
  ASSERT_TRUE(shown.wait(kPatience));
  EXPECT_EQ(controller->lblInfoBoldLine->text(), kFailure);
  EXPECT_TRUE(controller->btnAskMeLater->isDefault());
}

// The server keeps sending small pieces, so the transfer time-out, which watches for idle time,
// doesn't end the check. A limit on the total time has to.
TEST(UpdateRequest, AnAnswerThatNeverStandsIdleFailsAtTheOverallLimit) {
  TestHttpServer server;
  server.answer(QStringLiteral("/drip"), TestHttpServer::Answer::drip(20));
  auto controller = makeController();
  // Only the overall limit can end this check within the patience.
  controller->setTransferTimeout(std::chrono::minutes(10));
  controller->setTotalTimeout(std::chrono::milliseconds(300));
  QSignalSpy shown(controller.get(), &NoveloWindowController::resultShown);
  check(*controller, server.url(QStringLiteral("/drip")));
  ASSERT_TRUE(shown.wait(kPatience));
  EXPECT_EQ(controller->lblInfoBoldLine->text(), kFailure);
  EXPECT_FALSE(controller->isDownloading());
  // Shows that the answer had begun. With nothing sent, this would be the silent server of the
  // test above.
  EXPECT_GT(server.bodyBytesSent(), 0);
  // The server learns of the closed connection through later events, so this has to be waited for
  // even though the result is already on screen.
  ASSERT_TRUE(QTest::qWaitFor([&] { return server.connectionsClosedByClient() == 1; }, kPatience));
}

TEST(UpdateRequest, ASecondCheckCancelsTheFirst) {
  TestHttpServer server;
  server.answer(QStringLiteral("/slow"), TestHttpServer::Answer::silence());
  server.answer(QStringLiteral("/fast"), {200, test::publishedFile(kNewerFile)});
  auto controller = makeController();
  QSignalSpy shown(controller.get(), &NoveloWindowController::resultShown);
  check(*controller, server.url(QStringLiteral("/slow")));
  // Makes sure that the first download is really under way. Without this wait the second check
  // might replace a request that never left.
  ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests().size() == 1; }, kPatience));
  check(*controller, server.url(QStringLiteral("/fast")));
  // Cancelling the first download must not put its failure text into the window, not even briefly.
  EXPECT_EQ(controller->lblInfoBoldLine->text(), kWaiting);
  ASSERT_TRUE(shown.wait(kPatience));
  EXPECT_EQ(controller->lblInfoBoldLine->text(), kNewer);
  // The first download was given up, and its end changed nothing.
  ASSERT_TRUE(QTest::qWaitFor([&] { return server.connectionsClosedByClient() == 1; }, kPatience));
  // Leaves time for a late result of the cancelled check. The spy counts every emission since it
  // was created, so a second one would raise its size to 2.
  QTest::qWait(50);
  EXPECT_EQ(shown.size(), 1);
  EXPECT_EQ(controller->lblInfoBoldLine->text(), kNewer);
}

TEST(UpdateRequest, ClosingWhileWaitingDropsTheAnswer) {
  TestHttpServer server;
  server.answer(QStringLiteral("/slow"), TestHttpServer::Answer::silence());
  server.answer(QStringLiteral("/fast"), {200, test::publishedFile(kCurrentFile)});
  auto controller = makeController();
  QSignalSpy shown(controller.get(), &NoveloWindowController::resultShown);
  check(*controller, server.url(QStringLiteral("/slow")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests().size() == 1; }, kPatience));
  // Closing has to move this number on although no new check starts, so it is read before the
  // click and compared after it.
  const std::int64_t before = controller->requestNumber();

  controller->btnAskMeLater->click();
  EXPECT_FALSE(controller->window()->isVisible());
  EXPECT_FALSE(controller->progressWheel1->isSpinning());
  EXPECT_FALSE(controller->isDownloading());
  EXPECT_GT(controller->requestNumber(), before);
  ASSERT_TRUE(QTest::qWaitFor([&] { return server.connectionsClosedByClient() == 1; }, kPatience));
  QTest::qWait(50);
  // The closed window keeps its waiting text, and no result is reported, neither a success nor a
  // failure.
  EXPECT_EQ(shown.size(), 0);
  EXPECT_EQ(controller->lblInfoBoldLine->text(), kWaiting);

  // The same window comes back waiting for the next check.
  check(*controller, server.url(QStringLiteral("/fast")));
  EXPECT_TRUE(controller->window()->isVisible());
  EXPECT_EQ(controller->lblInfoBoldLine->text(), kWaiting);
  ASSERT_TRUE(shown.wait(kPatience));
  EXPECT_EQ(controller->lblInfoBoldLine->text(), kUpToDate);
}

// Lets any parse still running finish and its result reach the main thread.
void settle() {
  // The order matters. waitForDone blocks without running this thread's events, so a result posted
  // by a worker is delivered only in the wait that follows; the other way round it could arrive
  // after the checks.
  QThreadPool::globalInstance()->waitForDone();
  QTest::qWait(50);
}

// Aims at the short time between the end of the download and the result. Closing inside
// answerReceived hits it every time, without depending on speed.
TEST(UpdateRequest, ClosingWhileTheAnswerIsParsedDropsIt) {
  TestHttpServer server;
  server.answer(QStringLiteral("/v"), {200, test::publishedFile(kNewerFile)});
  auto controller = makeController();
  QSignalSpy shown(controller.get(), &NoveloWindowController::resultShown);
  QObject::connect(controller.get(), &NoveloWindowController::answerReceived, controller->window(), &QDialog::close);
  check(*controller, server.url(QStringLiteral("/v")));
  // The window was shown by the check, so its disappearance proves that the handler ran.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !controller->window()->isVisible(); }, kPatience));
  // Without this, no result might be seen merely because the parse was not finished yet.
  settle();
  EXPECT_EQ(shown.size(), 0);
  EXPECT_EQ(controller->lblInfoBoldLine->text(), kWaiting);
}

// The first answer has fully arrived when the second check starts, so there is no download left to
// cancel and the result itself must be discarded.
TEST(UpdateRequest, AnAnswerOvertakenByANewCheckIsDropped) {
  TestHttpServer server;
  server.answer(QStringLiteral("/newer"), {200, test::publishedFile(kNewerFile)});
  server.answer(QStringLiteral("/current"), {200, test::publishedFile(kCurrentFile)});
  auto controller = makeController();
  QSignalSpy shown(controller.get(), &NoveloWindowController::resultShown);
  QMetaObject::Connection restart;
  restart = QObject::connect(controller.get(), &NoveloWindowController::answerReceived, controller.get(), [&] {
        // Has to come before the new check. Otherwise the second answer would start a third check,
        // and so on without end.
        QObject::disconnect(restart);
        check(*controller, server.url(QStringLiteral("/current")));
      });
  check(*controller, server.url(QStringLiteral("/newer")));
  ASSERT_TRUE(shown.wait(kPatience));
  settle();
  // One result, and it belongs to the second check, although the server delivered both files. A
  // late first result would have shown the newer version.
  EXPECT_EQ(shown.size(), 1);
  EXPECT_EQ(controller->lblInfoBoldLine->text(), kUpToDate);
  EXPECT_EQ(server.requests().size(), 2);
}

// Input falls into two groups: values that are present but unusable show the failure state, while
// empty or shapeless ones leave the window closed and untouched.
TEST(UpdateRequest, RefusesAddressesAndVersionsItCannotUse) {
  TestHttpServer server;
  const QString file = server.url(QStringLiteral("/resources/downloadversion.txt")).toString();
  // The address cases keep a usable version, and the version case keeps the live server's address,
  // so each failure has one cause. The ftp case names a loopback host to leave the scheme as the
  // only reason.
  struct Case {
    const char* name;
    QString version, address;
  };
  // Each shows the failure texts at once, without a download.
  const Case failures[] = {
      {"plain http to another host", QStringLiteral("1.2"), QStringLiteral("http://www.korvalt.example/x.txt")},
      {"another scheme", QStringLiteral("1.2"), QStringLiteral("ftp://127.0.0.1/x.txt")},
      {"a file", QStringLiteral("1.2"), QStringLiteral("file:///etc/hosts")},
      {"no host", QStringLiteral("1.2"), QStringLiteral("https:///x.txt")},
      {"not an address", QStringLiteral("1.2"), QStringLiteral("https://exa mple/x.txt")},
      {"a version without digits", QStringLiteral("beta"), file},
  };
  for (const Case& c : failures) {
    SCOPED_TRACE(c.name);
    auto controller = makeController();
    QSignalSpy shown(controller.get(), &NoveloWindowController::resultShown);
    // Called directly because check() fixes the version, which one of these cases has to change.
    controller->startUpdateCheck(QStringLiteral("Korvalt"), c.version, c.address, 0, QString());
    // The signal came during the call itself. Waiting for it would fail, since wait() looks for a
    // further emission.
    EXPECT_EQ(shown.size(), 1);
    EXPECT_TRUE(controller->window()->isVisible());
    EXPECT_EQ(controller->lblInfoBoldLine->text(), kFailure);
    EXPECT_FALSE(controller->isDownloading());
  }
  // Each does nothing at all.
  const struct {
    const char* name;
    QString appName, version, address;
  } ignored[] = {
      {"no name", QStringLiteral(" \n"), QStringLiteral("1.2"), file},
      {"no version", QStringLiteral("Korvalt"), QStringLiteral("\t"), file},
      {"no address", QStringLiteral("Korvalt"), QStringLiteral("1.2"), QStringLiteral("  ")},
      {"an address without a slash", QStringLiteral("Korvalt"), QStringLiteral("1.2"), QStringLiteral("localhost")},
  };
  for (const auto& c : ignored) {
    SCOPED_TRACE(c.name);
    auto controller = makeController();
    controller->startUpdateCheck(c.appName, c.version, c.address, 0, QString());
    EXPECT_FALSE(controller->window()->isVisible());
    // A new controller starts at 0, so an ignored call doesn't even use up a request number.
    EXPECT_EQ(controller->requestNumber(), 0);
    EXPECT_TRUE(controller->lblInfoBoldLine->text().isEmpty());
  }
  // A request sent by mistake would arrive later, so the server gets some time before its list is
  // checked.
  QTest::qWait(50);
  EXPECT_TRUE(server.requests().isEmpty());
}

TEST(UpdateCommand, ChecksTheConfiguredAddressWithTheInstalledVersion) {
  QSettings settings(QStringLiteral("Korvalt"), QStringLiteral("Korvalt"));
  // A guard for what follows: the test removes and writes a setting, so it must stop here unless
  // the file lies in the temporary folder that main() set up.
  ASSERT_TRUE(settings.fileName().startsWith(qEnvironmentVariable("XDG_CONFIG_HOME"))) << settings.fileName().toStdString();
  settings.remove(QStringLiteral("VersionFileURL"));
  EXPECT_EQ(versionFileAddress(), defaultVersionFileAddress());
  EXPECT_TRUE(defaultVersionFileAddress().startsWith(QStringLiteral("https://")));
  EXPECT_TRUE(defaultVersionFileAddress().endsWith(QStringLiteral("/resources/downloadversion.txt")));
  EXPECT_EQ(installedVersion(), QStringLiteral(KORVALT_VERSION));

  TestHttpServer server;
  // Adding .1 to the installed version makes a newer one whatever the build's version is: 3.4
  // would become 3.4.1.
  server.answer(QStringLiteral("/resources/downloadversion.txt"),
                {200, test::publishedFile(u"$APP$:Korvalt $VERMAC$:" KORVALT_VERSION_U16 u".1$")});
  settings.setValue(QStringLiteral("VersionFileURL"),
                    server.url(QStringLiteral("/resources/downloadversion.txt")).toString());
  settings.sync();

  // Fetched before the command runs so that the spy is attached in time. The comparison after the
  // command confirms that there is still just this one controller.
  NoveloWindowController& controller = sharedUpdateController();
  QSignalSpy shown(&controller, &NoveloWindowController::resultShown);
  checkForUpdatesCommand();
  EXPECT_EQ(&sharedUpdateController(), &controller);
  ASSERT_TRUE(shown.wait(kPatience));
  EXPECT_EQ(controller.lblInfoBoldLine->text(), kNewer);
  EXPECT_EQ(controller.lblInfoWithVersionNumbers->text(),
            QStringLiteral("Korvalt " KORVALT_VERSION ".1 is now available - you have " KORVALT_VERSION
                           ". Would you like to download it now?"));
  // The shared controller and the settings outlive this test, so both are put back for whatever
  // runs next in the process.
  controller.window()->close();
  settings.remove(QStringLiteral("VersionFileURL"));
}

}  // namespace
}  // namespace korvalt
