// The main window: closing it ends the program, whatever else is open; its
// first size fits the screen and its size is kept between runs; the Stop
// command in the File menu and on Esc; a mnemonic for every control.

#include "app/main_window.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <set>

#include "tests/app/app_test_support.h"
#include "app/loop_window.h"
#include "app/open_panel.h"
#include "app/view_controller.h"

namespace korvalt {
namespace {

// Searches the window's actions at any depth and compares the raw text, so the caller must give
// the mnemonic's ampersand and the ellipsis too, as in "Show &Loops…". Returns null when no action
// has the text; the update case below reads that as a build without the command.
QAction* menuAction(const QMainWindow& window, const QString& text) {
  for (QAction* action : window.findChildren<QAction*>()) {
    if (action->text() == text) return action;
  }
  return nullptr;
}

// Looks through the program's top-level widgets instead of one window's children, so it does not
// matter who owns the window sought. A widget that exists but is hidden does not count.
QWidget* visibleWindowTitled(const QString& title) {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->isVisible() && widget->windowTitle() == title) return widget;
  }
  return nullptr;
}

// Each case builds a fresh main window, opens at most one other thing beside it, then closes the
// main window from inside the event loop. The program has ended properly when exec returns 0; if
// something keeps the loop alive, the guard ends it with 1 instead.
TEST(MainWindow, ClosingItEndsTheProgramWhateverElseIsOpen) {
  enum class Also { nothing, openPanel, loopView, updateWindow };
  struct Case {
    const char* name;
    Also also;
  };
  // The update window lives on once shown, so it comes last.
  const Case cases[] = {
      {"the main window alone", Also::nothing},
      {"the open panel open on it", Also::openPanel},
      {"a loop view open beside it", Also::loopView},
      {"the update window open beside it", Also::updateWindow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::ScopedSettings settings;
    // An address that is never fetched: the update window shows its failure at once.
    QSettings(QStringLiteral("Korvalt"), QStringLiteral("Korvalt"))
        .setValue(QStringLiteral("VersionFileURL"), QStringLiteral("ftp://127.0.0.1/none"));
    test::FakeConverter fake;
    MainWindow window(nullptr, fake.function());
    window.show();
    if (c.also == Also::openPanel) {
      window.viewController()->openDocument();
      auto* panel = window.findChild<OpenPanel*>();
      ASSERT_NE(panel, nullptr);
      ASSERT_TRUE(panel->isVisible());
    }
    test::TempDir dir;
    if (c.also == Also::loopView) {
      test::writeFile(dir / "a.wav", std::string("RIFF"));
      window.viewController()->processURLs({dir / "a.wav"});
      ASSERT_TRUE(test::waitUntil([&] { return window.viewController()->totalFiles() == 0; }));
      QAction* show = menuAction(window, QStringLiteral("Show &Loops…"));
      ASSERT_NE(show, nullptr);
      EXPECT_EQ(show->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_L));
      show->trigger();  // the log's cursor stands on the file's line
      auto* view = window.findChild<LoopWindow*>();
      ASSERT_NE(view, nullptr);
      EXPECT_TRUE(view->isVisible());
    }
    if (c.also == Also::updateWindow) {
      QAction* check = menuAction(window, QStringLiteral("Check for &Updates…"));
      if (check == nullptr) continue;  // built without the update check
      check->trigger();
      ASSERT_NE(visibleWindowTitled(QStringLiteral("Software Update")), nullptr);
    }

    // The close has to happen while exec runs: a quit asked for before the loop starts is lost,
    // and exec would then wait for the guard. A zero timer fires once the loop turns.
    QTimer::singleShot(0, &window, &QWidget::close);
    // Only keeps a broken build from hanging the test.
    QTimer guard;
    // The guard is local to the case, so its timer dies with the iteration and cannot end a later
    // case's loop.
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(20000);
    EXPECT_EQ(QApplication::exec(), 0);
  }
}

using test::waitUntil;

TEST(MainWindowPlacement, TheFirstWindowFitsTheScreenAndItsSizeIsKept) {
  test::ScopedSettings settings;
  QSize chosen;
  {
    MainWindow first(nullptr);
    first.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&first));
    const QRect area = first.screen()->availableGeometry();
    EXPECT_TRUE(area.contains(first.frameGeometry())) << area.width() << "x" << area.height() << " holds "
                                                      << first.frameGeometry().width() << "x"
                                                      << first.frameGeometry().height();
    EXPECT_GE(first.height(), first.minimumSizeHint().height());
    // A size the window would not pick by itself, so that finding it again proves it was kept: 800
    // x 600 would become 780 x 590.
    chosen = first.size() - QSize(20, 10);
    first.resize(chosen);
    first.close();
  }
  MainWindow again(nullptr);
  again.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&again));
  EXPECT_EQ(again.size(), chosen);
}

TEST(MainWindowPlacement, AKeptSizeTooLargeForTheScreenNowIsBroughtBackOntoIt) {
  test::ScopedSettings settings;
  {
    // As if kept on a larger screen.
    MainWindow before(nullptr);
    before.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&before));
    const QRect area = before.screen()->availableGeometry();
    // On a screen of 1920 x 1080 starting at 0, 0 this asks for a window at 960, 540 of 3840 x
    // 2160, so that both its place and its size reach beyond the screen.
    before.setGeometry(area.left() + area.width() / 2, area.top() + area.height() / 2, area.width() * 2,
                       area.height() * 2);
    before.close();
  }
  MainWindow window(nullptr);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const QRect area = window.screen()->availableGeometry();
  EXPECT_TRUE(area.contains(window.frameGeometry()))
      << window.frameGeometry().x() << "," << window.frameGeometry().y() << " " << window.frameGeometry().width()
      << "x" << window.frameGeometry().height();
}

// Runs the same stop twice, once by key and once by menu. In each round a.wav is held in the
// converter while b.wav waits, so the stop lands in the middle of a batch; the second round also
// shows that a stopped controller takes a new batch.
TEST(MainWindowStop, EscAndTheFileMenuStopWhileFilesAreConverting) {
  test::ScopedSettings settings;
  test::TempDir dir;
  test::FakeConverter fake;
  for (const char* name : {"a.wav", "b.wav"}) test::writeFile(dir / name, std::string("stand-in"));
  auto window = std::make_unique<MainWindow>(nullptr, fake.function());
  window->show();
  // A shortcut reaches its action only in the active window, so without this the simulated Esc
  // would do nothing.
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));

  QAction* stop = window->stopAction();
  const QList<QAction*> fileMenu = window->menuBar()->actions().front()->menu()->actions();
  EXPECT_TRUE(fileMenu.contains(stop));
  EXPECT_EQ(stop->shortcut(), QKeySequence(Qt::Key_Escape));
  EXPECT_FALSE(stop->isEnabled());

  ViewController* controller = window->viewController();
  std::size_t started = 0;
  for (const char* how : {"Esc", "menu"}) {
    SCOPED_TRACE(how);
    fake.hold("a.wav");
    controller->processURLs({dir / "a.wav", dir / "b.wav"});
    EXPECT_TRUE(stop->isEnabled());
    EXPECT_FALSE(controller->stopButton()->isHidden());
    ++started;
    // Waits for the held conversion to have begun. The calls add up over both rounds, so 1 is
    // expected in the first and 2 in the second.
    ASSERT_TRUE(waitUntil([&] { return fake.calls().size() == started; }));
    if (std::string(how) == "Esc") {
      QTest::keyClick(window.get(), Qt::Key_Escape);
    } else {
      stop->trigger();
    }
    // Checked without waiting and with a.wav still held, so the stop has to show at once instead
    // of after the running conversion. Nothing had finished, hence 0 files.
    EXPECT_EQ(controller->statusLabel()->text(), QString::fromUtf8("Stopped \u2013 0 files processed."));
    EXPECT_FALSE(stop->isEnabled());
    EXPECT_TRUE(controller->stopButton()->isHidden());
    fake.releaseAll();
  }
  // One a.wav from each round and no b.wav: the waiting file was not started in either.
  EXPECT_EQ(fake.names(), (std::vector<std::string>{"a.wav", "a.wav"}));
  window.reset();
}

TEST(MainWindowMenus, TheFileMenuChoosesTheOutputFormat) {
  test::ScopedSettings settings;
  MainWindow window(nullptr);
  QMenu* formats = nullptr;
  for (QAction* action : window.menuBar()->actions().front()->menu()->actions()) {
    if (action->menu() != nullptr) formats = action->menu();
  }
  ASSERT_NE(formats, nullptr);
  EXPECT_EQ(formats->title(), QStringLiteral("Output &Format"));
  const QList<QAction*> items = formats->actions();
  ASSERT_EQ(items.size(), 2);
  EXPECT_EQ(items[0]->text(), QStringLiteral("Between &WAV and AIFF"));
  EXPECT_EQ(items[1]->text(), QStringLiteral("To &FLAC"));
  EXPECT_TRUE(items[0]->isChecked());
  EXPECT_FALSE(items[1]->isChecked());
  items[1]->trigger();
  EXPECT_TRUE(items[1]->isChecked());
  EXPECT_FALSE(items[0]->isChecked());
  EXPECT_EQ(window.viewController()->outputFormat(), OutputFormatChoice::flac);
  // Built while the first window is still open, so the choice must have been stored when it was
  // made and not on closing.
  MainWindow reopened(nullptr);
  EXPECT_EQ(reopened.viewController()->outputFormat(), OutputFormatChoice::flac);
}

TEST(MainWindowKeys, CheckBoxesStopAndMenusEachHaveAMnemonicOfTheirOwn) {
  test::ScopedSettings settings;
  MainWindow window(nullptr);
  ViewController* controller = window.viewController();
  QStringList texts;
  for (QAction* menu : window.menuBar()->actions()) texts << menu->text();
  // findChildren pays no heed to visibility, so the Stop button is included although it is hidden
  // while nothing converts.
  for (QAbstractButton* button : controller->findChildren<QAbstractButton*>()) texts << button->text();
  std::set<QChar> keys;
  for (const QString& text : texts) {
    SCOPED_TRACE(text.toStdString());
    const QKeySequence mnemonic = QKeySequence::mnemonic(text);
    // Has to end the test on a text without a mnemonic: indexOf would give -1, and the next line
    // would take the text's first letter as its key.
    ASSERT_FALSE(mnemonic.isEmpty());
    const QChar key = text.at(text.indexOf(QLatin1Char('&')) + 1).toLower();
    EXPECT_TRUE(keys.insert(key).second) << "twice: " << QString(key).toStdString();
  }
  EXPECT_GE(texts.size(), 5);  // two menus, two check boxes, Stop
  EXPECT_TRUE(texts.contains(controller->checkbox(WindowSetting::subfolder)->text()));
}

}  // namespace
}  // namespace korvalt
