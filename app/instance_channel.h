#pragma once
// One running program per user: a later launch hands its files to the
// running one over a local socket and ends.

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

namespace korvalt {

class InstanceChannel : public QObject {
  Q_OBJECT

 public:
  // serverName: a full path, or a name for the system's temporary folder.
  explicit InstanceChannel(QString serverName, QObject* parent = nullptr);
  ~InstanceChannel() override;

  // "<runtime folder>/korvalt-<user id>"; the runtime folder is private to
  // the user.
  static QString defaultServerName();

  const QString& serverName() const { return m_serverName; }

  // Hands paths (absolute) to a running program and returns true, or,
  // when none answers, listens for later launches and returns false.
  bool handOverOrListen(const QStringList& paths);

  // The two halves of handOverOrListen.
  bool handOver(const QStringList& paths);
  // Replaces a socket left behind by a program that ended without closing it.
  bool listen();

 signals:
  // A later launch's files, possibly none: that launch wants the window.
  void filesOpened(const QStringList& paths);

 private:
  void readMessage(QLocalSocket* socket);

  QString m_serverName;
  QLocalServer* m_server = nullptr;
};

}  // namespace korvalt
