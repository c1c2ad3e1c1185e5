#pragma once
// One running program per user: a later launch hands its files to the
// running one over a local socket and ends, once the running one has taken
// them. A hand-over is decided by removing one file, so the files are taken
// by exactly one of the two, whichever side is late or stopped.

#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>

class QLocalServer;
class QLocalSocket;

namespace korvalt {

class InstanceChannel : public QObject {
  Q_OBJECT

 public:
  enum class HandOver {
    taken,         // the running program has the files
    noneRunning,   // nothing listens on the name
    notTaken,      // a program listens but did not take them (quitting, or not answering in time)
  };

  // serverName: a full path, or a name for the system's temporary folder.
  explicit InstanceChannel(QString serverName, QObject* parent = nullptr);
  ~InstanceChannel() override;

  // "<runtime folder>/korvalt-<user id>"; the runtime folder is private to
  // the user.
  static QString defaultServerName();

  const QString& serverName() const { return m_serverName; }

  // Hands paths (absolute) to a running program and returns true once it has
  // taken them; otherwise listens for later launches and returns false.
  bool handOverOrListen(const QStringList& paths);
  // How the last hand-over of handOverOrListen went.
  HandOver lastHandOver() const { return m_lastHandOver; }

  // The two halves of handOverOrListen.
  HandOver handOver(const QStringList& paths);
  // Replaces a socket left behind by a program that ended, or one that no
  // longer answers. Called once.
  bool listen();

  // How long a hand-over waits for the running program to take the files (5 s).
  void setAnswerTimeout(std::chrono::milliseconds timeout) { m_answerTimeout = timeout; }
  // Asked before each hand-over is taken; a program that is quitting says no,
  // so the later launch keeps its files.
  void setAccepting(std::function<bool()> accepting) { m_accepting = std::move(accepting); }

 signals:
  // A later launch's files, possibly none: that launch wants the window.
  void filesOpened(const QStringList& paths);

 private:
  void readMessage(QLocalSocket* socket);
  // m_serverName, placed where QLocalSocket looks for a bare name.
  QString serverPath() const;
  // The file that stands for one hand-over while it is undecided.
  QString requestPath(const QString& id) const;
  // A new request file; its id, or empty if none could be made.
  QString createRequest() const;

  QString m_serverName;
  QLocalServer* m_server = nullptr;
  HandOver m_lastHandOver = HandOver::noneRunning;
  std::chrono::milliseconds m_answerTimeout{5000};
  std::function<bool()> m_accepting;
  // The socket file this program listens on, told apart from one put on the
  // name later by its device and inode.
  quint64 m_socketDevice = 0;
  quint64 m_socketInode = 0;
};

}  // namespace korvalt
