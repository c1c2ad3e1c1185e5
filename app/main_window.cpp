#include "main_window.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

#include "app_delegate.h"
#include "qt_texts.h"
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
  QAction* updates =
      help->addAction(qtTr("Check for &Updates…"), m_viewController, &ViewController::mnuCheckForUpdates);
  updates->setMenuRole(QAction::ApplicationSpecificRole);
}

}  // namespace korvalt
