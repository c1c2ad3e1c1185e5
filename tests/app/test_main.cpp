// The window tests run headless, with one QApplication for all of them.

#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  // Settings under the program's own name, as the program keeps them.
  QApplication::setOrganizationName(QStringLiteral("Korvalt"));
  QApplication::setApplicationName(QStringLiteral("Korvalt"));
  return RUN_ALL_TESTS();
}
