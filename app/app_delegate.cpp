/*
 * Gathers files opened from outside into batches. File-open events are caught by the filter,
 * collected in m_fileEventPaths and passed on together to openFiles, which makes them absolute and
 * gives them to the controller or, while there is none, adds them to m_pendingPaths. Setting the
 * controller does not send on what is waiting; that takes a call of takePendingPaths.
 */
#include "app/app_delegate.h"

#include <QFileInfo>
#include <QFileOpenEvent>

#include "app/local_paths.h"
#include "app/view_controller.h"

namespace korvalt {

AppDelegate::AppDelegate(QObject* parent) : QObject(parent) {}

ViewController* AppDelegate::mainViewController() const { return m_mainViewController; }

void AppDelegate::setMainViewController(ViewController* controller) { m_mainViewController = controller; }

std::vector<std::filesystem::path> AppDelegate::takePendingPaths() {
  std::vector<std::filesystem::path> taken;
  taken.swap(m_pendingPaths);
  return taken;
}

void AppDelegate::openFiles(const QStringList& paths) {
  std::vector<std::filesystem::path> locations;
  locations.reserve(static_cast<std::size_t>(paths.size()));
  for (const QString& path : paths) locations.push_back(toPath(QFileInfo(path).absoluteFilePath()));
  if (m_mainViewController) {
    m_mainViewController->processURLs(locations);
  } else {
    m_pendingPaths.insert(m_pendingPaths.end(), locations.begin(), locations.end());
  }
}

bool AppDelegate::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::FileOpen) return QObject::eventFilter(watched, event);
  const QString file = static_cast<QFileOpenEvent*>(event)->file();
  // An address that is not a local file is not ours to open.
  if (file.isEmpty()) return QObject::eventFilter(watched, event);
  // Only the first event queues the call, which runs once control is back in the event loop: three
  // files arriving before then make one batch of three.
  if (m_fileEventPaths.isEmpty()) {
    QMetaObject::invokeMethod(this, &AppDelegate::openCollectedFileEvents, Qt::QueuedConnection);
  }
  m_fileEventPaths << file;
  return true;
}

void AppDelegate::openCollectedFileEvents() {
  QStringList paths;
  // Emptied before openFiles runs, so an event arriving meanwhile starts a new batch.
  paths.swap(m_fileEventPaths);
  openFiles(paths);
}

}  // namespace korvalt
