// The main window: closing it ends the program, whatever else is open.

#include "main_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <QSettings>
#include <QTimer>

#include "app_test_support.h"
#include "open_panel.h"

namespace korvalt {
namespace {

QAction* menuAction(const QMainWindow& window, const QString& text) {
  for (QAction* action : window.findChildren<QAction*>()) {
    if (action->text() == text) return action;
  }
  return nullptr;
}

QWidget* visibleWindowTitled(const QString& title) {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->isVisible() && widget->windowTitle() == title) return widget;
  }
  return nullptr;
}

TEST(MainWindow, ClosingItEndsTheProgramWhateverElseIsOpen) {
  enum class Also { nothing, openPanel, updateWindow };
  struct Case {
    const char* name;
    Also also;
  };
  // The update window lives on once shown, so it comes last.
  const Case cases[] = {
      {"the main window alone", Also::nothing},
      {"the open panel open on it", Also::openPanel},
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
    if (c.also == Also::updateWindow) {
      QAction* check = menuAction(window, QStringLiteral("Check for &Updates…"));
      if (check == nullptr) continue;  // built without the update check
      check->trigger();
      ASSERT_NE(visibleWindowTitled(QStringLiteral("Software Update")), nullptr);
    }

    QTimer::singleShot(0, &window, &QWidget::close);
    // Only keeps a broken build from hanging the test.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(20000);
    EXPECT_EQ(QApplication::exec(), 0);
  }
}

}  // namespace
}  // namespace korvalt
