// The update window tests run headless, with one QApplication for all of
// them and settings in a temporary folder, never the user's own.

#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <cstdio>

#include "tests/update/check_in_child.h"

namespace {

QtMessageHandler standardHandler = nullptr;

// The offscreen platform cannot raise windows and says so on every check.
void quietMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (message == QLatin1String("This plugin does not support raise()")) return;
  if (standardHandler != nullptr) {
    standardHandler(type, context, message);
  } else {
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  standardHandler = qInstallMessageHandler(quietMessages);
  QTemporaryDir settingsHome;
  if (!settingsHome.isValid()) return 1;
  qputenv("XDG_CONFIG_HOME", settingsHome.path().toLocal8Bit());
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsHome.path());
  QApplication app(argc, argv);
  // Settings under the program's own name, as the program keeps them.
  QApplication::setOrganizationName(QStringLiteral("Korvalt"));
  QApplication::setApplicationName(QStringLiteral("Korvalt"));
  // Started by a test as the child that runs one check.
  if (const QString child = qEnvironmentVariable(korvalt::test::kCheckInChildVariable); !child.isEmpty()) {
    return korvalt::test::runCheckInChild(child.section(u' ', 0, 0), child.section(u' ', 1, 1).toLongLong());
  }
  return RUN_ALL_TESTS();
}
