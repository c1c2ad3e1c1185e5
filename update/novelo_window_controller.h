#pragma once
// The update window: shows one update check from the waiting state to its
// result, and runs the download that feeds it.

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <cstdint>
#include <string>

#include "update/core/novelo_ergebnis.h"

class QDialog;
class QFrame;
class QLabel;
class QNetworkAccessManager;
class QNetworkReply;
class QPlainTextEdit;
class QPushButton;

namespace korvalt {

class ElidingLabel;
class SpinningWheel;

// The 620 × 310 window titled "Software Update". Closing only hides it.
QDialog* makeUpdateWindow();

class NoveloWindowController : public QObject {
  Q_OBJECT

 public:
  // Takes ownership of window (from makeUpdateWindow) and fills it.
  explicit NoveloWindowController(QDialog* window, QObject* parent = nullptr);
  ~NoveloWindowController() override;
  NoveloWindowController(const NoveloWindowController&) = delete;
  NoveloWindowController& operator=(const NoveloWindowController&) = delete;

  QDialog* window() const { return m_window; }

  void showLoadingState();
  // statusCode: the HTTP status, 0 when there was none.
  void showResult(const NoveloErgebnis& result, int statusCode);

  // Shows the window waiting and fetches versionFileURL; only the answer to
  // the newest check reaches the window. Does nothing when a trimmed text is
  // empty or the address holds no "/".
  void startUpdateCheck(const QString& appName, const QString& appVersion, const QString& versionFileURL,
                        int notesLayout, const QString& platform);

  void btnAskMeLaterPressed();
  void btnGotoProductWebsitePressed();
  void btnDownloadUpdatePressed();
  // Ends a running check so that its answer is dropped.
  void windowWillClose();

  // How long a download may stand idle before it fails (30 s).
  void setTransferTimeout(std::chrono::milliseconds timeout) { m_transferTimeout = timeout; }
  // How long a download may take in all, however steadily it trickles (2 min).
  void setTotalTimeout(std::chrono::milliseconds timeout) { m_totalTimeout = timeout; }

  const QString& internalAppName() const { return strInternalAppName; }
  const QString& internalAppVersion() const { return strInternalAppVersion; }
  const QString& internalDownloadURL() const { return strInternalDownloadURL; }
  const NoveloErgebnis& shownResult() const { return ergebnis; }
  std::int64_t requestNumber() const { return anfrageNummer; }
  bool isDownloading() const { return !laufenderTask.isNull(); }

  // The controls, created with the controller and owned by the window.
  QLabel* const imgAppIcon;
  ElidingLabel* const lblInfoBoldLine;
  QLabel* const lblInfoWithVersionNumbers;
  ElidingLabel* const lblReleaseNotes;
  QFrame* const scrollReleaseNotes;
  QPlainTextEdit* const txtDisplayReleaseNotes;
  SpinningWheel* const progressWheel1;
  QPushButton* const btnAskMeLater;
  QPushButton* const btnGotoProductWebsite;
  QPushButton* const btnDownloadUpdate;

 signals:
  // The newest check's download has ended and its text is being parsed.
  void answerReceived();
  // After showResult has put a result on the screen.
  void resultShown();

 private:
  void buildInterface();
  // Places the controls for the texts they show now, in the user's fonts.
  void layOutControls();
  void presentWindow();
  struct DownloadCopies {
    std::u16string appName;
    std::u16string appVersion;
    int notesLayout;
    std::u16string platform;
    std::int64_t number;  // the request this download answers
  };
  void downloadFinished(QNetworkReply* reply, const DownloadCopies& copies, QByteArray body);

  QDialog* m_window;
  QString strInternalAppName;
  QString strInternalAppVersion;
  QString strInternalDownloadURL;
  NoveloErgebnis ergebnis;
  QPointer<QNetworkReply> laufenderTask;
  std::int64_t anfrageNummer = 0;
  QNetworkAccessManager* m_network;
  std::chrono::milliseconds m_transferTimeout{30000};
  std::chrono::milliseconds m_totalTimeout{120000};
};

// Opens a web link with the user's browser; anything but an http or https
// address without a user name or password does nothing.
void openLink(const QString& text);

}  // namespace korvalt
