#include "test_http_server.h"

#include <QHostAddress>
#include <QTcpSocket>

namespace korvalt::test {

TestHttpServer::TestHttpServer(bool everyInterface) {
  m_server.listen(everyInterface ? QHostAddress::AnyIPv4 : QHostAddress::LocalHost, 0);
  connect(&m_server, &QTcpServer::newConnection, this, [this] {
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
      ++m_open;
      socket->setParent(this);
      connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
      connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        if (!socket->property("answered").toBool()) ++m_closedByClient;
        --m_open;
        socket->deleteLater();
      });
    }
  });
}

void TestHttpServer::serve(QTcpSocket* socket) {
  QByteArray head = socket->property("head").toByteArray() + socket->readAll();
  socket->setProperty("head", head);
  const qsizetype end = head.indexOf("\r\n\r\n");
  if (end < 0 || socket->property("seen").toBool()) return;
  socket->setProperty("seen", true);
  head = head.left(end);
  m_requests.append(head);

  const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
  const QString path = requestLine.size() >= 2 ? QString::fromLatin1(requestLine[1]) : QString();
  const Answer reply = m_answers.value(path, Answer(404, "<html>not here</html>"));
  if (reply.never) return;
  socket->setProperty("answered", true);
  QByteArray response = "HTTP/1.1 " + QByteArray::number(reply.status) + " Status\r\n";
  response += "Content-Type: text/plain; charset=utf-8\r\n";
  response += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
  if (!reply.location.isEmpty()) response += "Location: " + reply.location + "\r\n";
  response += "Connection: close\r\n\r\n";
  response += reply.body;
  socket->write(response);
  socket->disconnectFromHost();
}

QUrl TestHttpServer::url(const QString& path) const {
  return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
}

}  // namespace korvalt::test
