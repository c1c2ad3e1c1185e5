#pragma once
// The program's main window: the controller's view with the menu bar.
// Closing it ends the program: it is the one window that counts for Qt's
// quit on the last window closed; the others do not keep the program.

#include <QMainWindow>

#include "app/view_controller.h"

namespace korvalt {

class AppDelegate;

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  // convert stands in for the engine where given (tests, screenshots).
  explicit MainWindow(AppDelegate* appDelegate, ViewController::ConvertFunction convert = {},
                      QWidget* parent = nullptr);

  ViewController* viewController() const { return m_viewController; }
  QAction* stopAction() const { return m_stopAction; }

  // The About box's text (rich text): version, copyright, licence, homepage.
  static QString aboutText();
  void showAbout();

 protected:
  // Keeps the window's size and place for the next run.
  void closeEvent(QCloseEvent* event) override;

 private:
  void buildMenus();
  void placeOnScreen();

  ViewController* m_viewController;
  QAction* m_stopAction = nullptr;
};

}  // namespace korvalt
