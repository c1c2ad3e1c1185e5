/*
 * Accepts connections on the Qt event loop, collects each request head, and looks up the prepared
 * answer by path. The answer is then written whole, withheld, or sent without end, either by a
 * timer or by a thread per connection. What is known about a connection lives in properties of its
 * socket; the totals live in the server. The flood threads touch just the stop flag and the byte
 * count, which are atomic, and the destructor waits for them.
 */
#include "tests/update/test_http_server.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>
#include <cerrno>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace korvalt::test {

TestHttpServer::TestHttpServer(bool everyInterface) {
  // Port 0 lets the system pick a free one, which port() and url() read back.
  m_server.listen(everyInterface ? QHostAddress::AnyIPv4 : QHostAddress::LocalHost, 0);
  connect(&m_server, &QTcpServer::newConnection, this, [this] {
    // One signal may stand for several waiting connections, so the queue is emptied each time.
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
      ++m_open;
      socket->setParent(this);
      connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
      connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        // Only a complete answer sets "answered", so the end of a silent, endless or unfinished
        // exchange counts as closed by the client.
        if (!socket->property("answered").toBool()) ++m_closedByClient;
        --m_open;
        socket->deleteLater();
      });
    }
  });
}

void TestHttpServer::serve(QTcpSocket* socket) {
  // A head may arrive in pieces; they gather in the property until the blank line shows up.
  QByteArray head = socket->property("head").toByteArray() + socket->readAll();
  socket->setProperty("head", head);
  const qsizetype end = head.indexOf("\r\n\r\n");
  // "seen" limits a connection to one request, since the stored head would match again whenever
  // more bytes arrive.
  if (end < 0 || socket->property("seen").toBool()) return;
  socket->setProperty("seen", true);
  head = head.left(end);
  m_requests.append(head);

  const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
  const QString path = requestLine.size() >= 2 ? QString::fromLatin1(requestLine[1]) : QString();
  const Answer reply = m_answers.value(path, Answer(404, "<html>not here</html>"));
  if (reply.never) return;
  if (reply.endless) {
    sendEndless(socket, reply);
    return;
  }
  // Set before disconnectFromHost, because the disconnected handler reads it. Qt closes the
  // connection once the pending data is written.
  socket->setProperty("answered", true);
  QByteArray response = "HTTP/1.1 " + QByteArray::number(reply.status) + " Status\r\n";
  response += "Content-Type: text/plain; charset=utf-8\r\n";
  response += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
  if (!reply.location.isEmpty()) response += "Location: " + reply.location + "\r\n";
  response += "Connection: close\r\n\r\n";
  response += reply.body;
  socket->write(response);
  m_bodyBytesSent += reply.body.size();
  socket->disconnectFromHost();
}

void TestHttpServer::sendEndless(QTcpSocket* socket, const Answer& answer) {
  QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\n";
  if (answer.declaredLength >= 0) head += "Content-Length: " + QByteArray::number(answer.declaredLength) + "\r\n";
  head += "Connection: close\r\n\r\n";
  socket->write(head);
  if (answer.dripMilliseconds > 0) {
    // As a child of the socket, the timer dies with it, which ends the drip after a disconnect.
    auto* timer = new QTimer(socket);
    connect(timer, &QTimer::timeout, socket, [this, socket] {
      socket->write("$");
      ++m_bodyBytesSent;
    });
    timer->start(answer.dripMilliseconds);
    return;
  }
  // As fast as the client takes it: a thread of its own writes big pieces
  // on a duplicate of the socket, as a fast server would, while the event
  // loop still sees the client close the connection.
  socket->flush();
  // The duplicate belongs to the thread, which closes it at the end, so it stays valid even after
  // Qt has closed the socket's own descriptor.
  const int descriptor = ::dup(static_cast<int>(socket->socketDescriptor()));
  if (descriptor < 0) return;
  m_floods.emplace_back([this, descriptor] {
    const std::string piece(4 * 1024 * 1024, ' ');
    while (!m_stopping) {
      pollfd writable{descriptor, POLLOUT, 0};
      // Waking after at most 50 ms lets the loop see m_stopping even when the client takes
      // nothing; otherwise the destructor could wait forever.
      if (::poll(&writable, 1, 50) < 0) break;
      if ((writable.revents & (POLLERR | POLLHUP)) != 0) break;
      if ((writable.revents & POLLOUT) == 0) continue;
      // May send less than the piece, so the count uses the return value. MSG_NOSIGNAL makes a
      // closed connection an error instead of a SIGPIPE that would end the test program; a full
      // buffer merely leads back to poll.
      const ssize_t sent = ::send(descriptor, piece.data(), piece.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK) break;
      if (sent > 0) m_bodyBytesSent += sent;
    }
    ::close(descriptor);
  });
}

TestHttpServer::~TestHttpServer() {
  // The flag must be set before joining. The threads use members of this object, and destroying a
  // std::thread that is still joinable would terminate the program.
  m_stopping = true;
  for (std::thread& flood : m_floods) flood.join();
}

QUrl TestHttpServer::url(const QString& path) const {
  // Names the loopback address even when the server listens on every interface. The path follows
  // the port directly, so it has to begin with a slash.
  return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
}

}  // namespace korvalt::test
