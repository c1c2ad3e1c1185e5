/*
 * Builds the main window around the view controller: the constructor makes the controller, sets it
 * as the central widget, fills the menus and then chooses size and place. Menu items mostly call
 * straight into the controller, whose busyChanged signal switches the Stop item in return. The
 * geometry makes a round trip through QSettings: closeEvent stores it and placeOnScreen reads it
 * at the next start.
 */
#include "app/main_window.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QSettings>
#include <QStyle>

#include "app/app_delegate.h"
#include "text/qt/qt_texts.h"
#include "batch/version_info.h"
#include "app/view_controller.h"

namespace korvalt {

namespace {

constexpr const char* kGeometryKey = "MainWindowGeometry";
// Wide enough for a typical report line in the log font.
constexpr QSize kFirstSize(760, 600);

}  // namespace

// The order matters: buildMenus connects to the controller and asks it for its state, and
// placeOnScreen needs the minimum size that the finished contents give.
MainWindow::MainWindow(AppDelegate* appDelegate, ViewController::ConvertFunction convert, QWidget* parent)
    : QMainWindow(parent),
      m_viewController(new ViewController(appDelegate, std::move(convert), this)) {
  setWindowTitle(QStringLiteral("Korvalt"));
  setCentralWidget(m_viewController);
  buildMenus();
  placeOnScreen();
}

void MainWindow::placeOnScreen() {
  // With nothing stored yet the value is an empty byte array, which restoreGeometry refuses, so a
  // first run takes kFirstSize.
  const bool kept = restoreGeometry(QSettings().value(QLatin1String(kGeometryKey)).toByteArray());
  const QScreen* screen = this->screen();
  if (screen == nullptr) {
    if (!kept) resize(kFirstSize);
    return;
  }
  // Room for the frame and the desktop's panels, which are not known before
  // the window is shown.
  const QRect area = screen->availableGeometry();
  // Nine tenths of the usable area: 800 by 600 leaves 720 by 540, so there kFirstSize is cut down
  // to that.
  const QSize room(area.width() * 9 / 10, area.height() * 9 / 10);
  // A place kept from a larger or another screen keeps its size, as far as
  // that fits, in the middle of this one.
  if (kept && area.contains(frameGeometry())) return;
  // The minimum is applied last, so it wins over room where the two conflict.
  const QSize size = (kept ? geometry().size() : kFirstSize).boundedTo(room).expandedTo(minimumSizeHint());
  setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, area));
}

void MainWindow::buildMenus() {
  QMenu* file = menuBar()->addMenu(qtTr("&File"));
  QAction* open = file->addAction(qtTr("&Open…"), m_viewController, &ViewController::openDocument);
  open->setShortcut(QKeySequence::Open);
  m_stopAction = file->addAction(qtTr("S&top"), m_viewController, &ViewController::stopBatch);
  m_stopAction->setShortcut(Qt::Key_Escape);
  // The signal only tells of changes, so the first state is asked for here. While the item is
  // disabled, its Escape shortcut does nothing either.
  m_stopAction->setEnabled(m_viewController->isBusy());
  connect(m_viewController, &ViewController::busyChanged, m_stopAction, &QAction::setEnabled);
  QAction* loops = file->addAction(qtTr("Show &Loops…"), m_viewController, &ViewController::showLoops);
  loops->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
  QMenu* formats = file->addMenu(qtTr(kOutputFormatMenuText));
  // An action group is exclusive by default, so checking one format unchecks the other.
  auto* formatGroup = new QActionGroup(formats);
  for (const OutputFormatRow& row : kOutputFormatRows) {
    QAction* action = formats->addAction(qtTr(row.text));
    action->setCheckable(true);
    action->setChecked(m_viewController->outputFormat() == row.choice);
    formatGroup->addAction(action);
    const OutputFormatChoice choice = row.choice;
    // triggered comes from the user's choice only; the setChecked call above does not emit it, so
    // building the menu stores nothing.
    connect(action, &QAction::triggered, m_viewController,
            [this, choice] { m_viewController->chooseOutputFormat(choice); });
  }
  file->addSeparator();
  // Quitting goes through close, so closeEvent still keeps the geometry.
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
  // The arguments go in with a single arg call, so a percent sign inside one of them is not taken
  // for a placeholder. The texts are escaped because the box shows rich text.
  return QStringLiteral("<h3>Korvalt %1</h3><p>%2</p><p>Copyright \u00a9 %3<br>%4</p><p><a href=\"%5\">%5</a></p>")
      .arg(QStringLiteral(KORVALT_VERSION),
           qtTr("Converts WAV files to AIFF and AIFF files to WAV, keeping loops, markers and instrument data.").toHtmlEscaped(),
           qtText(kCopyrightHolder).toHtmlEscaped(), qtText(licenceLine()).toHtmlEscaped(), homepage);
}

void MainWindow::showAbout() { QMessageBox::about(this, qtTr("About Korvalt"), aboutText()); }

void MainWindow::closeEvent(QCloseEvent* event) {
  QSettings().setValue(QLatin1String(kGeometryKey), saveGeometry());
  QMainWindow::closeEvent(event);
}

}  // namespace korvalt
