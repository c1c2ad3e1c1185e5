#pragma once
// The program's one window: the controller's view with the menu bar.

#include <QMainWindow>

namespace korvalt {

class AppDelegate;
class ViewController;

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  explicit MainWindow(AppDelegate* appDelegate, QWidget* parent = nullptr);

  ViewController* viewController() const { return m_viewController; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void buildMenus();

  ViewController* m_viewController;
  AppDelegate* m_appDelegate;
};

}  // namespace korvalt
