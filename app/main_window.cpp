#include "main_window.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>

#include "app_delegate.h"
#include "qt_texts.h"
#include "version_info.h"
#include "view_controller.h"

namespace korvalt {

MainWindow::MainWindow(AppDelegate* appDelegate, ViewController::ConvertFunction convert, QWidget* parent)
    : QMainWindow(parent),
      m_viewController(new ViewController(appDelegate, std::move(convert), this)) {
  setWindowTitle(QStringLiteral("Korvalt"));
  setCentralWidget(m_viewController);
  buildMenus();
  resize(560, 600);
}

void MainWindow::buildMenus() {
  QMenu* file = menuBar()->addMenu(qtTr("&File"));
  QAction* open = file->addAction(qtTr("&Open…"), m_viewController, &ViewController::openDocument);
  open->setShortcut(QKeySequence::Open);
  file->addSeparator();
  QAction* quit = file->addAction(qtTr("&Quit"), this, &QWidget::close);
  quit->setShortcut(QKeySequence::Quit);
  quit->setMenuRole(QAction::QuitRole);

  QMenu* help = menuBar()->addMenu(qtTr("&Help"));
#ifdef KORVALT_UPDATE_CHECK
  QAction* updates =
      help->addAction(qtTr("Check for &Updates…"), m_viewController, &ViewController::mnuCheckForUpdates);
  updates->setMenuRole(QAction::ApplicationSpecificRole);
#endif
  QAction* about = help->addAction(qtTr("&About Korvalt"), this, &MainWindow::showAbout);
  about->setMenuRole(QAction::AboutRole);
}

QString MainWindow::aboutText() {
  const QString homepage = qtText(kHomepage).toHtmlEscaped();
  return QStringLiteral("<h3>Korvalt %1</h3><p>%2</p><p>Copyright \u00a9 %3<br>%4</p><p><a href=\"%5\">%5</a></p>")
      .arg(QStringLiteral(KORVALT_VERSION),
           qtTr("Converts WAV files to AIFF and AIFF files to WAV, keeping loops, markers and instrument data.").toHtmlEscaped(),
           qtText(kCopyrightHolder).toHtmlEscaped(), qtText(licenceLine()).toHtmlEscaped(), homepage);
}

void MainWindow::showAbout() { QMessageBox::about(this, qtTr("About Korvalt"), aboutText()); }

}  // namespace korvalt
