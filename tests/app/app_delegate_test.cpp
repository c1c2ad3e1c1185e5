// Files opened from outside: kept until the window has loaded, then one
// batch; afterwards a batch at once.

#include "app/app_delegate.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileOpenEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <memory>

#include "app/local_paths.h"
#include "app/view_controller.h"
#include "tests/app/app_test_support.h"

namespace korvalt {
namespace {

using test::waitUntil;

// The controller is not built in SetUp: each test calls load() itself, which lets it act before or
// after the window exists. The delegate and the fake are declared ahead of the controller, so they
// outlive it.
class AppDelegateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"a.wav", "b.aif", "c.wav"}) test::writeFile(dir / name, std::string("stand-in"));
  }
  void TearDown() override {
    // Released first, so that no held file keeps the worker waiting while the controller goes
    // away.
    fake.releaseAll();
    controller.reset();
  }
  void load() { controller = std::make_unique<ViewController>(&delegate, fake.function()); }
  QString path(const char* name) const { return toQString(dir / name); }
  QString status() const { return controller->statusLabel()->text(); }

  test::ScopedSettings settings;
  test::TempDir dir;
  test::FakeConverter fake;
  AppDelegate delegate;
  std::unique_ptr<ViewController> controller;
};

TEST_F(AppDelegateTest, RequestsBeforeTheWindowHasLoadedBecomeOneBatch) {
  delegate.openFiles({path("a.wav"), path("b.aif")});
  delegate.openFiles({path("c.wav")});
  EXPECT_EQ(delegate.pendingPaths().size(), 3u);
  EXPECT_EQ(delegate.mainViewController(), nullptr);

  load();
  EXPECT_EQ(delegate.mainViewController(), controller.get());
  EXPECT_TRUE(delegate.pendingPaths().empty());
  // Read before the event loop runs again: the waiting paths, 2 + 1, were handed over inside
  // load().
  EXPECT_EQ(controller->totalFiles(), 3);
  ASSERT_TRUE(waitUntil([&] { return status().startsWith(QStringLiteral("Done")); }));
  EXPECT_EQ(status(), QString::fromUtf8("Done \u2013 3 files processed."));
  EXPECT_EQ(fake.names(), (std::vector<std::string>{"a.wav", "b.aif", "c.wav"}));
}

TEST_F(AppDelegateTest, ARequestAfterLoadingStartsABatchAtOnce) {
  load();
  const QString cwd = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(toQString(dir.path())));
  // The current folder is put back right after this call, so the names have to be resolved during
  // it. Of the two, only the file that exists is counted.
  delegate.openFiles({QStringLiteral("a.wav"), QStringLiteral("nothing-here.wav")});  // relative
  QDir::setCurrent(cwd);
  EXPECT_TRUE(delegate.pendingPaths().empty());
  EXPECT_EQ(controller->totalFiles(), 1);
  ASSERT_TRUE(waitUntil([&] { return status().startsWith(QStringLiteral("Done")); }));
  EXPECT_EQ(fake.names(), std::vector<std::string>{"a.wav"});
}

TEST_F(AppDelegateTest, FileOpenEventsOfOneRequestBecomeOneBatch) {
  qApp->installEventFilter(&delegate);
  load();
  // A finished batch sets totalFiles() back to 0. Holding the first file keeps the count at 2 long
  // enough for the wait below to see it.
  fake.hold("a.wav");
  for (const char* name : {"a.wav", "c.wav"}) {
    QFileOpenEvent open(path(name));
    // sendEvent delivers at once, through the filter, so both events arrive before the event loop
    // gets a turn.
    QCoreApplication::sendEvent(qApp, &open);
  }
  EXPECT_EQ(controller->totalFiles(), 0);  // handed over from the event loop
  ASSERT_TRUE(waitUntil([&] { return controller->totalFiles() == 2; }));
  fake.releaseAll();
  ASSERT_TRUE(waitUntil([&] { return status().startsWith(QStringLiteral("Done")); }));
  EXPECT_EQ(status(), QString::fromUtf8("Done \u2013 2 files processed."));
  qApp->removeEventFilter(&delegate);
}

}  // namespace
}  // namespace korvalt
