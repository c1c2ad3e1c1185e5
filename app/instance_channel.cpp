#include "instance_channel.h"

#include <unistd.h>

#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>

namespace korvalt {

namespace {

constexpr int kLockMilliseconds = 10000;
constexpr int kConnectMilliseconds = 1000;
constexpr int kDeliverMilliseconds = 5000;
constexpr QDataStream::Version kStreamVersion = QDataStream::Qt_6_0;
// The running program's answer once the files are its own.
constexpr char kTaken = '\x06';

}  // namespace

InstanceChannel::InstanceChannel(QString serverName, QObject* parent)
    : QObject(parent), m_serverName(std::move(serverName)) {}

InstanceChannel::~InstanceChannel() = default;

QString InstanceChannel::defaultServerName() {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (folder.isEmpty()) folder = QDir::tempPath();
  return folder + QStringLiteral("/korvalt-") + QString::number(::getuid());
}

bool InstanceChannel::handOverOrListen(const QStringList& paths) {
  // Two launches at once must not both find no server and both listen.
  QLockFile lock(m_serverName + QStringLiteral(".lock"));
  lock.tryLock(kLockMilliseconds);
  m_lastHandOver = handOver(paths);
  if (m_lastHandOver == HandOver::taken) return true;
  listen();
  return false;
}

InstanceChannel::HandOver InstanceChannel::handOver(const QStringList& paths) {
  QLocalSocket socket;
  socket.connectToServer(m_serverName);
  if (!socket.waitForConnected(kConnectMilliseconds)) return HandOver::noneRunning;

  QByteArray message;
  QDataStream out(&message, QIODevice::WriteOnly);
  out.setVersion(kStreamVersion);
  out << paths;
  socket.write(message);
  if (!socket.waitForBytesWritten(kDeliverMilliseconds) && socket.bytesToWrite() > 0) return HandOver::notTaken;
  // Delivered is not taken: a program that is quitting reads and drops it.
  const QDeadlineTimer deadline(m_answerTimeout);
  while (socket.bytesAvailable() < 1) {
    if (deadline.hasExpired() || !socket.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
      return HandOver::notTaken;
    }
  }
  char answer = 0;
  return socket.getChar(&answer) && answer == kTaken ? HandOver::taken : HandOver::notTaken;
}

bool InstanceChannel::listen() {
  m_server = new QLocalServer(this);
  m_server->setSocketOptions(QLocalServer::UserAccessOption);
  connect(m_server, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
      connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readMessage(socket); });
      readMessage(socket);
    }
  });
  if (m_server->listen(m_serverName)) return true;
  // Nobody answered on the name, so whatever is left there is stale.
  QLocalServer::removeServer(m_serverName);
  return m_server->listen(m_serverName);
}

void InstanceChannel::readMessage(QLocalSocket* socket) {
  QDataStream in(socket);
  in.setVersion(kStreamVersion);
  in.startTransaction();
  QStringList paths;
  in >> paths;
  if (!in.commitTransaction()) {
    if (in.status() != QDataStream::ReadPastEnd) socket->abort();  // not ours
    return;  // otherwise not all there yet
  }
  if (m_accepting && !m_accepting()) {
    socket->abort();  // the later launch keeps its files
    return;
  }
  emit filesOpened(paths);
  socket->putChar(kTaken);
  socket->disconnectFromServer();
}

}  // namespace korvalt
