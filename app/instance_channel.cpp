#include "app/instance_channel.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace korvalt {

namespace {

constexpr int kLockMilliseconds = 10000;
constexpr int kConnectMilliseconds = 1000;
constexpr int kDeliverMilliseconds = 5000;
constexpr QDataStream::Version kStreamVersion = QDataStream::Qt_6_0;
// The running program's answer once the files are its own.
constexpr char kTaken = '\x06';

// A hand-over stands while its request file exists. Whoever removes the file
// has the files: the running program when it takes them, the later launch
// when it gives up. Only one removal succeeds, so never both nor neither act,
// however late a message comes or however long either side was stopped.
bool removeRequest(const QString& path) { return ::unlink(QFile::encodeName(path).constData()) == 0; }

// Only ids of our own making, so that a message cannot remove other files.
bool isRequestId(const QString& id) {
  if (id.isEmpty() || id.size() > 32) return false;
  return std::all_of(id.begin(), id.end(), [](QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
  });
}

QString randomId(int words) {
  QString id;
  for (int i = 0; i < words; ++i) id += QString::number(QRandomGenerator::system()->generate64(), 16);
  return id;
}

// A socket listening on path, private to the user; -1 if there is none.
int listeningSocket(const QByteArray& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (static_cast<std::size_t>(path.size()) >= sizeof(address.sun_path)) return -1;
  std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()) + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  // Nobody can connect before listen(), so the mode is set in time.
  if (::fcntl(fd, F_SETFD, FD_CLOEXEC) == 0 && ::fcntl(fd, F_SETFL, O_NONBLOCK) == 0 &&
      ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) {
    if (::chmod(path.constData(), S_IRUSR | S_IWUSR) == 0 && ::listen(fd, SOMAXCONN) == 0) return fd;
    ::unlink(path.constData());
  }
  ::close(fd);
  return -1;
}

}  // namespace

InstanceChannel::InstanceChannel(QString serverName, QObject* parent)
    : QObject(parent), m_serverName(std::move(serverName)) {}

InstanceChannel::~InstanceChannel() {
  // A later launch that found this program not answering has put its own
  // socket on the name since; that one stays.
  if (!m_server) return;
  const QByteArray path = QFile::encodeName(serverPath());
  struct stat status {};
  if (::lstat(path.constData(), &status) == 0 && static_cast<quint64>(status.st_dev) == m_socketDevice &&
      static_cast<quint64>(status.st_ino) == m_socketInode) {
    ::unlink(path.constData());
  }
}

QString InstanceChannel::defaultServerName() {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (folder.isEmpty()) folder = QDir::tempPath();
  return folder + QStringLiteral("/korvalt-") + QString::number(::getuid());
}

bool InstanceChannel::handOverOrListen(const QStringList& paths) {
  // Two launches at once must not both find no server and both listen.
  QLockFile lock(serverPath() + QStringLiteral(".lock"));
  lock.tryLock(kLockMilliseconds);
  m_lastHandOver = handOver(paths);
  if (m_lastHandOver == HandOver::taken) return true;
  listen();
  return false;
}

QString InstanceChannel::serverPath() const {
  return QDir::isAbsolutePath(m_serverName) ? m_serverName : QDir::temp().filePath(m_serverName);
}

QString InstanceChannel::requestPath(const QString& id) const {
  return serverPath() + QStringLiteral(".request-") + id;
}

QString InstanceChannel::createRequest() const {
  for (int attempt = 0; attempt < 8; ++attempt) {
    const QString id = randomId(2);
    const QByteArray path = QFile::encodeName(requestPath(id));
    const int fd = ::open(path.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd >= 0) {
      ::close(fd);
      return id;
    }
    if (errno != EEXIST) break;
  }
  return {};
}

InstanceChannel::HandOver InstanceChannel::handOver(const QStringList& paths) {
  QLocalSocket socket;
  socket.connectToServer(m_serverName);
  if (!socket.waitForConnected(kConnectMilliseconds)) return HandOver::noneRunning;

  // Without a request file the running program could not take the files
  // without the risk that both sides convert them.
  const QString id = createRequest();
  if (id.isEmpty()) return HandOver::notTaken;
  const QString request = requestPath(id);

  QByteArray message;
  QDataStream out(&message, QIODevice::WriteOnly);
  out.setVersion(kStreamVersion);
  out << paths << id;
  socket.write(message);
  if (socket.waitForBytesWritten(kDeliverMilliseconds) || socket.bytesToWrite() == 0) {
    // Delivered is not taken: a program that is quitting reads and drops it.
    const QDeadlineTimer deadline(m_answerTimeout);
    while (socket.bytesAvailable() < 1) {
      if (deadline.hasExpired() || !socket.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) break;
    }
    char answer = 0;
    if (socket.bytesAvailable() > 0 && socket.getChar(&answer) && answer == kTaken) {
      removeRequest(request);  // a program of an older version leaves it
      return HandOver::taken;
    }
  }
  socket.abort();
  // Giving up is taking the request back; if it is gone already, the running
  // program took the files before its answer could arrive.
  if (removeRequest(request) || errno != ENOENT) return HandOver::notTaken;
  return HandOver::taken;
}

bool InstanceChannel::listen() {
  // Bound under a name of its own, then renamed onto the name, which replaces
  // in one step whatever is left there: nobody answered on it. QLocalServer
  // removes the name it was bound under when it closes, so it never removes
  // the socket of a program that has taken the name since.
  const QByteArray path = QFile::encodeName(serverPath());
  const QByteArray bound = path + ".new-" + randomId(1).toLatin1();
  const int fd = listeningSocket(bound);
  if (fd < 0) return false;
  struct stat status {};
  if (::rename(bound.constData(), path.constData()) != 0 || ::lstat(path.constData(), &status) != 0) {
    ::unlink(bound.constData());
    ::close(fd);
    return false;
  }
  m_server = new QLocalServer(this);
  connect(m_server, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
      connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readMessage(socket); });
      readMessage(socket);
    }
  });
  m_socketDevice = static_cast<quint64>(status.st_dev);
  m_socketInode = static_cast<quint64>(status.st_ino);
  if (m_server->listen(fd)) return true;
  ::close(fd);
  return false;
}

void InstanceChannel::readMessage(QLocalSocket* socket) {
  QDataStream in(socket);
  in.setVersion(kStreamVersion);
  in.startTransaction();
  QStringList paths;
  QString id;
  in >> paths >> id;
  if (!in.commitTransaction()) {
    if (in.status() != QDataStream::ReadPastEnd) socket->abort();  // not ours
    return;  // otherwise not all there yet
  }
  // A program that is quitting leaves the files to the later launch, and
  // one that answers too late finds that the launch has taken them back.
  if ((m_accepting && !m_accepting()) || !isRequestId(id) || !removeRequest(requestPath(id))) {
    socket->abort();
    return;
  }
  socket->putChar(kTaken);
  socket->flush();
  emit filesOpened(paths);
  socket->disconnectFromServer();
}

}  // namespace korvalt
