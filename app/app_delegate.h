#pragma once
// Files opened with the program from outside: handed to the main window's
// controller, or kept until it has loaded.

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <filesystem>
#include <vector>

namespace korvalt {

class ViewController;

class AppDelegate : public QObject {
  Q_OBJECT

 public:
  explicit AppDelegate(QObject* parent = nullptr);

  ViewController* mainViewController() const;
  void setMainViewController(ViewController* controller);

  const std::vector<std::filesystem::path>& pendingPaths() const { return m_pendingPaths; }
  // Hands the pending files over and empties the list.
  std::vector<std::filesystem::path> takePendingPaths();

  // One open request: relative paths count from the current folder. Before
  // the controller has loaded they wait in pendingPaths.
  void openFiles(const QStringList& paths);

 protected:
  // Open requests of the desktop arrive as file-open events, one per file;
  // the files of one request become one batch.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void openCollectedFileEvents();

  QPointer<ViewController> m_mainViewController;
  std::vector<std::filesystem::path> m_pendingPaths;
  QStringList m_fileEventPaths;
};

}  // namespace korvalt
