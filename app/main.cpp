#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QLibraryInfo>
#include <QTranslator>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "app/app_delegate.h"
#include "app/command_line.h"
#include "app/instance_channel.h"
#include "app/main_window.h"
#include "app/quit_signals.h"
#include "text/texts.h"
#include "batch/version_info.h"

int main(int argc, char* argv[]) {
  // Past a file-size limit a write then fails with EFBIG, which is reported
  // for that file, instead of the signal ending the program.
  std::signal(SIGXFSZ, SIG_IGN);
  std::setlocale(LC_ALL, "");
  korvalt::bindTextDomains(korvalt::defaultLocaleDir());

  switch (korvalt::launchAction(std::vector<std::string>(argv + 1, argv + argc))) {
    case korvalt::LaunchAction::help:
      std::fputs(korvalt::launchHelpText().c_str(), stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    case korvalt::LaunchAction::version:
      std::fputs(korvalt::versionText("korvalt").c_str(), stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    case korvalt::LaunchAction::openWindow:
      break;
  }

  QApplication app(argc, argv);
  // Qt's own texts (file dialog, the log's context menu) in the language of
  // the program's texts, never in another one the user lists after it.
  QTranslator qtTexts;
  const QString language = QString::fromStdString(korvalt::catalogLanguage());
  if (!language.isEmpty() && language != QLatin1String("en") &&
      qtTexts.load(QStringLiteral("qtbase_") + language, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QApplication::installTranslator(&qtTexts);
  }
  // The one identity every QSettings of the program is kept under.
  QApplication::setOrganizationName(QStringLiteral("Korvalt"));
  QApplication::setApplicationName(QStringLiteral("Korvalt"));
  QApplication::setApplicationVersion(QStringLiteral(KORVALT_VERSION));
  QApplication::setDesktopFileName(QStringLiteral("org.korvalt.Korvalt"));
  QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("org.korvalt.Korvalt"), QIcon(QStringLiteral(":/korvalt.png"))));

  korvalt::AppDelegate delegate;
  app.installEventFilter(&delegate);

  // The files given at launch (the desktop's "Open With"), made absolute
  // here: a running program has another current folder.
  QStringList paths;
  const QStringList arguments = QApplication::arguments();
  for (qsizetype i = 1; i < arguments.size(); ++i) paths << QFileInfo(arguments[i]).absoluteFilePath();

  korvalt::InstanceChannel channel(korvalt::InstanceChannel::defaultServerName());
  // Tests of the hand-over wait less than the 5 seconds.
  bool timeoutSet = false;
  const int timeout = qEnvironmentVariableIntValue("KORVALT_HANDOVER_TIMEOUT_MS", &timeoutSet);
  if (timeoutSet && timeout > 0) channel.setAnswerTimeout(std::chrono::milliseconds(timeout));
  if (channel.handOverOrListen(paths)) return 0;
  // A program that is quitting or stuck keeps nothing: these files are ours.
  if (channel.lastHandOver() == korvalt::InstanceChannel::HandOver::notTaken) {
    std::fprintf(stderr, "%s\n", korvalt::tr("The running Korvalt did not answer; opening a new window.").c_str());
  }

  if (!paths.isEmpty()) delegate.openFiles(paths);
  korvalt::MainWindow window(&delegate);
  korvalt::quitOnTerminationSignals(&window);
  // Once the window is closed the program is on its way out.
  channel.setAccepting([&window] { return window.isVisible(); });
  QObject::connect(&channel, &korvalt::InstanceChannel::filesOpened, &window, [&](const QStringList& opened) {
    if (!opened.isEmpty()) delegate.openFiles(opened);
    window.raise();
    window.activateWindow();
  });
  window.show();
  return QApplication::exec();
}
