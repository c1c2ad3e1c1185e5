#pragma once
// A loopback HTTP server for the update check: answers each path as told,
// or never, and records what it was asked.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QUrl>
#include <utility>

namespace korvalt::test {

class TestHttpServer : public QObject {
  Q_OBJECT

 public:
  struct Answer {
    Answer(int statusCode, QByteArray content) : status(statusCode), body(std::move(content)) {}
    // Keeps the connection open without ever answering.
    static Answer silence() {
      Answer answer(0, {});
      answer.never = true;
      return answer;
    }
    static Answer redirect(QByteArray target) {
      Answer answer(302, {});
      answer.location = std::move(target);
      return answer;
    }

    int status;
    QByteArray body;
    bool never = false;
    QByteArray location;  // sent as "Location" when set
  };

  // Listens on the loopback address, or on every interface when asked.
  explicit TestHttpServer(bool everyInterface = false);
  quint16 port() const { return m_server.serverPort(); }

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
