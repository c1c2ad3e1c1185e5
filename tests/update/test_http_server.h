#pragma once
// A loopback HTTP server for the update check: answers each path as told,
// or never, and records what it was asked.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QUrl>
#include <atomic>
#include <thread>
#include <utility>
#include <vector>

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
    // An endless body sent as fast as the client takes it, after a declared
    // length when one is given.
    static Answer flood(qint64 declaredLength = -1) {
      Answer answer(200, {});
      answer.endless = true;
      answer.declaredLength = declaredLength;
      return answer;
    }
    // An endless body of one byte every interval: never idle, never done.
    static Answer drip(int intervalMilliseconds) {
      Answer answer(200, {});
      answer.endless = true;
      answer.dripMilliseconds = intervalMilliseconds;
      return answer;
    }

    int status;
    QByteArray body;
    bool never = false;
    QByteArray location;  // sent as "Location" when set
    bool endless = false;
    qint64 declaredLength = -1;  // "Content-Length" of an endless body; none when negative
    int dripMilliseconds = 0;    // 0: an endless body comes as fast as it is taken
  };

  // Listens on the loopback address, or on every interface when asked.
  explicit TestHttpServer(bool everyInterface = false);
  ~TestHttpServer() override;
  TestHttpServer(const TestHttpServer&) = delete;
  TestHttpServer& operator=(const TestHttpServer&) = delete;
  quint16 port() const { return m_server.serverPort(); }

  void answer(const QString& path, const Answer& answer) { m_answers.insert(path, answer); }
  QUrl url(const QString& path) const;

  // Raw request heads (request line and header fields), in arrival order.
  const QList<QByteArray>& requests() const { return m_requests; }
  int connectionsClosedByClient() const { return m_closedByClient; }
  int openConnections() const { return m_open; }
  // Bytes of every body handed to the sockets so far.
  qint64 bodyBytesSent() const { return m_bodyBytesSent; }

 private:
  void serve(QTcpSocket* socket);
  void sendEndless(QTcpSocket* socket, const Answer& answer);

  QTcpServer m_server;
  QHash<QString, Answer> m_answers;
  QList<QByteArray> m_requests;
  int m_closedByClient = 0;
  int m_open = 0;
  std::atomic<qint64> m_bodyBytesSent{0};
  std::atomic<bool> m_stopping{false};
  std::vector<std::thread> m_floods;
};

}  // namespace korvalt::test
