#pragma once
// A loopback HTTP server for the update check: answers each path as told,
// or never, and records what it was asked.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QUrl>

namespace korvalt::test {

class TestHttpServer : public QObject {
  Q_OBJECT

 public:
  struct Answer {
    int status = 200;
    QByteArray body;
    bool never = false;  // keep the connection open without answering
  };

  TestHttpServer();

  void answer(const QString& path, const Answer& answer) { m_answers.insert(path, answer); }
  QUrl url(const QString& path) const;

  // Raw request heads (request line and header fields), in arrival order.
  const QList<QByteArray>& requests() const { return m_requests; }
  int connectionsClosedByClient() const { return m_closedByClient; }
  int openConnections() const { return m_open; }

 private:
  void serve(QTcpSocket* socket);

  QTcpServer m_server;
  QHash<QString, Answer> m_answers;
  QList<QByteArray> m_requests;
  int m_closedByClient = 0;
  int m_open = 0;
};

}  // namespace korvalt::test
