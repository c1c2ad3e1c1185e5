#pragma once
// Shared pieces of the update window tests.

#include <QDesktopServices>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <ostream>
#include <string>

#include "update/core/text_codec.h"

// Readable failure messages for Qt texts and addresses.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QUrl& url, std::ostream* os) { *os << url.toString().toStdString(); }

namespace korvalt::test {

// Takes every link the window asks the desktop to open, so no browser or
// other program starts during the tests.
class LinkRecorder : public QObject {
  Q_OBJECT

 public:
  LinkRecorder() {
    for (const char* scheme : kSchemes) QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
  }
  ~LinkRecorder() override {
    for (const char* scheme : kSchemes) QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
  }
  LinkRecorder(const LinkRecorder&) = delete;
  LinkRecorder& operator=(const LinkRecorder&) = delete;

  QList<QUrl> opened;

 public slots:
  void open(const QUrl& url) { opened.append(url); }

 private:
  static constexpr const char* kSchemes[] = {"http", "https", "file", "ftp", "mailto", "javascript", "smb", "data"};
};

// A version file in the form the maker publishes it.
inline QByteArray publishedFile(const std::u16string& plain) {
  return QString::fromStdU16String(simpleEncryptText(plain, true)).toUtf8();
}

}  // namespace korvalt::test
