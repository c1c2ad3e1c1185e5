#pragma once
// The program's one window: the controller's view with the menu bar.

#include <QMainWindow>

#include "view_controller.h"

namespace korvalt {

class AppDelegate;

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  // convert stands in for the engine where given (tests, screenshots).
  explicit MainWindow(AppDelegate* appDelegate, ViewController::ConvertFunction convert = {},
                      QWidget* parent = nullptr);

  ViewController* viewController() const { return m_viewController; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void buildMenus();

  ViewController* m_viewController;
  AppDelegate* m_appDelegate;
};

}  // namespace korvalt
