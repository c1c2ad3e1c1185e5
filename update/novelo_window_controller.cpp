#include "update/novelo_window_controller.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFrame>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextDocument>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <memory>
#include <optional>

#include "update/address_rules.h"
#include "text/qt/qt_texts.h"
#include "widgets/eliding_button.h"
#include "widgets/eliding_label.h"
#include "update/spinning_wheel.h"
#include "update/core/version_file.h"
#include "update/core/version_text.h"

namespace korvalt {

namespace {

// A version file is a few kilobytes; a server that sends more than this is
// not sending one, and the answer is not held in memory.
constexpr qint64 kMaxVersionFileBytes = 1024 * 1024;
// What the network layer may hold for a reply before it stops reading.
constexpr qint64 kReadBufferBytes = 64 * 1024;

constexpr int kWindowWidth = 620;
constexpr int kWindowHeight = 310;

// The window's frames, one point a pixel, measured from the top-left corner
// of the content area. They stay as they are: a text too long for its frame
// is shortened (single lines) or cut at the frame's bottom (the version text).
constexpr QRect kIconFrame(20, 20, 64, 64);
constexpr QRect kHeadlineFrame(110, 22, 490, 22);
constexpr QRect kVersionLineFrame(110, 48, 490, 32);
constexpr QRect kNotesHeadingFrame(110, 87, 490, 18);
constexpr QRect kNotesFrame(110, 110, 490, 142);
constexpr QRect kWheelFrame(36, 212, 32, 32);
constexpr QRect kAskMeLaterFrame(110, 264, 156, 32);
constexpr QRect kProductWebsiteFrame(277, 264, 156, 32);
constexpr QRect kDownloadFrame(444, 264, 156, 32);

// The frames' texts are sized in points of that same unit: 14 of them are
// 14 pixels, whatever the desktop's font resolution, so the texts fit.
QFont systemFont(int points, bool bold) {
  QFont font = QApplication::font();
  font.setPixelSize(points);
  font.setBold(bold);
  return font;
}

template <typename Label>
Label* plainLabel(Label* label, bool wrapping) {
  // Texts come partly from a downloaded file: never read them as markup.
  label->setTextFormat(Qt::PlainText);
  label->setTextInteractionFlags(Qt::NoTextInteraction);
  label->setFrameShape(QFrame::NoFrame);
  label->setAutoFillBackground(false);
  if (wrapping) {
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  }
  return label;
}

QPushButton* makeButton(QWidget* parent, const QString& title) {
  auto* button = new ElidingButton(title, parent);
  // Return clicks only a button made the default on purpose.
  button->setAutoDefault(false);
  button->setDefault(false);
  return button;
}

// A tooltip is shown as markup when it looks like markup; a link from the
// file must show as the text it is.
QString plainToolTip(const QString& text) {
  return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNoWrap) : text;
}

QString qtString(const std::u16string& text) { return QString::fromStdU16String(text); }

// An HTTP answer with an error status still carries a body to parse.
bool answeredWithStatus(QNetworkReply::NetworkError error) {
  return (error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError) ||
         error == QNetworkReply::ProtocolInvalidOperationError ||
         (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError);
}

// Moves what the reply holds into body; false once body would pass the cap.
bool takeArrivedBytes(QNetworkReply& reply, QByteArray& body) {
  while (reply.bytesAvailable() > 0) {
    const qint64 room = kMaxVersionFileBytes - body.size();
    if (room < 0) return false;
    // One byte past the room tells an answer over the cap from one that fills it.
    body.append(reply.read(std::min(reply.bytesAvailable(), room + 1)));
  }
  return body.size() <= kMaxVersionFileBytes;
}

// A dialog that Escape does not close: only its buttons and its close box do.
class UpdateWindow : public QDialog {
 public:
  UpdateWindow() : QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {}

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
      event->ignore();
      return;
    }
    QDialog::keyPressEvent(event);
  }
};

}  // namespace

QDialog* makeUpdateWindow() {
  auto* window = new UpdateWindow;
  window->setWindowTitle(qtTrNovelo("Software Update"));
  window->setFixedSize(kWindowWidth, kWindowHeight);
  window->setSizeGripEnabled(false);
  window->setAttribute(Qt::WA_DeleteOnClose, false);
  // Open or not, it never keeps the program running once the main window is closed.
  window->setAttribute(Qt::WA_QuitOnClose, false);
  window->setModal(false);
  return window;
}

NoveloWindowController::NoveloWindowController(QDialog* window, QObject* parent)
    : QObject(parent),
      imgAppIcon(new QLabel(window)),
      lblInfoBoldLine(plainLabel(new ElidingLabel(Qt::ElideRight, window), false)),
      lblInfoWithVersionNumbers(plainLabel(new QLabel(window), true)),
      lblReleaseNotes(plainLabel(new ElidingLabel(window), false)),
      scrollReleaseNotes(new QFrame(window)),
      txtDisplayReleaseNotes(new QPlainTextEdit(scrollReleaseNotes)),
      progressWheel1(new SpinningWheel(window)),
      btnAskMeLater(makeButton(window, qtTrNovelo("Close"))),
      btnGotoProductWebsite(makeButton(window, qtTrNovelo("Visit Product Website"))),
      btnDownloadUpdate(makeButton(window, qtTrNovelo("Download Update"))),
      m_window(window),
      m_network(new QNetworkAccessManager(this)) {
  connect(btnAskMeLater, &QPushButton::clicked, this, &NoveloWindowController::btnAskMeLaterPressed);
  connect(btnGotoProductWebsite, &QPushButton::clicked, this, &NoveloWindowController::btnGotoProductWebsitePressed);
  connect(btnDownloadUpdate, &QPushButton::clicked, this, &NoveloWindowController::btnDownloadUpdatePressed);
  // Every way of closing a dialog (close box, Escape, close()) ends in finished.
  connect(m_window, &QDialog::finished, this, &NoveloWindowController::windowWillClose);
  buildInterface();
}

NoveloWindowController::~NoveloWindowController() {
  ++anfrageNummer;
  if (laufenderTask) laufenderTask->abort();
  delete m_window;
}

void NoveloWindowController::buildInterface() {
  const QIcon icon = QApplication::windowIcon();
  if (!icon.isNull()) {
    const QPixmap pixmap = icon.pixmap(QSize(64, 64));
    imgAppIcon->setPixmap(pixmap.scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  }
  imgAppIcon->setAlignment(Qt::AlignCenter);
  imgAppIcon->setGeometry(kIconFrame);

  lblInfoBoldLine->setFont(systemFont(14, true));
  lblInfoWithVersionNumbers->setFont(systemFont(12, false));
  lblReleaseNotes->setFont(systemFont(12, true));

  scrollReleaseNotes->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  txtDisplayReleaseNotes->setFrameShape(QFrame::NoFrame);
  txtDisplayReleaseNotes->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  txtDisplayReleaseNotes->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  txtDisplayReleaseNotes->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  txtDisplayReleaseNotes->setReadOnly(true);
  txtDisplayReleaseNotes->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  txtDisplayReleaseNotes->setFont(systemFont(12, false));
  txtDisplayReleaseNotes->document()->setDocumentMargin(4);
  // Read-only notes: selectable and copyable, without a blinking cursor.
  txtDisplayReleaseNotes->setCursorWidth(0);

  layOutControls();

  // Back to front as created; raise in order to make that explicit.
  for (QWidget* control : std::initializer_list<QWidget*>{
           imgAppIcon, lblInfoBoldLine, lblInfoWithVersionNumbers, lblReleaseNotes, scrollReleaseNotes, progressWheel1,
           btnAskMeLater, btnGotoProductWebsite, btnDownloadUpdate}) {
    control->raise();
  }
}

void NoveloWindowController::layOutControls() {
  lblInfoBoldLine->setGeometry(kHeadlineFrame);
  lblInfoWithVersionNumbers->setGeometry(kVersionLineFrame);
  lblReleaseNotes->setGeometry(kNotesHeadingFrame);
  scrollReleaseNotes->setGeometry(kNotesFrame);
  txtDisplayReleaseNotes->setGeometry(scrollReleaseNotes->contentsRect());
  progressWheel1->setGeometry(kWheelFrame);
  btnAskMeLater->setGeometry(kAskMeLaterFrame);
  btnGotoProductWebsite->setGeometry(kProductWebsiteFrame);
  btnDownloadUpdate->setGeometry(kDownloadFrame);
}

void NoveloWindowController::showLoadingState() {
  ergebnis = NoveloErgebnis{};
  lblInfoBoldLine->setText(qtTrNovelo("Please wait a moment."));
  lblInfoWithVersionNumbers->clear();
  lblReleaseNotes->clear();
  txtDisplayReleaseNotes->setPlainText(
      qtTrNovelo("Please wait a moment. Information on any available updates is currently being downloaded...") +
      QStringLiteral("\n\n") + qtTrNovelo("You need an active internet connection for this to work."));
  btnAskMeLater->setText(qtTrNovelo("Close"));
  btnAskMeLater->setDefault(false);
  btnGotoProductWebsite->setEnabled(false);
  btnGotoProductWebsite->setToolTip(QString());
  btnDownloadUpdate->setEnabled(false);
  btnDownloadUpdate->setToolTip(QString());
  btnDownloadUpdate->setDefault(false);
  progressWheel1->startAnimation();
}

void NoveloWindowController::showResult(const NoveloErgebnis& result, int statusCode) {
  ergebnis = result;
  const QString link = qtString(ergebnis.newWebsiteForProgram).trimmed();
  const QString download = qtString(ergebnis.newDownloadURL).trimmed();
  // The buttons open exactly what the window shows.
  ergebnis.newWebsiteForProgram = link.toStdU16String();
  ergebnis.newDownloadURL = download.toStdU16String();

  // A button is offered only for a link that openLink would open.
  const bool linkOpens = !openableLink(link).isEmpty();
  const bool downloadOpens = !openableLink(download).isEmpty();

  const auto offerProductPage = [&] {
    btnGotoProductWebsite->setEnabled(linkOpens);
    if (!link.isEmpty()) {
      btnGotoProductWebsite->setToolTip(plainToolTip(fillPlaceholders(qtTrNovelo("Visit %@"), {link})));
    }
  };

  if (ergebnis.neueVersionVorhanden) {
    const QString newVersion = qtString(ergebnis.newAppVersion);
    lblInfoBoldLine->setText(
        fillPlaceholders(qtTrNovelo("A new version of %@ is available!"), {strInternalAppName}));
    lblInfoWithVersionNumbers->setText(fillPlaceholders(
        qtTrNovelo("%1$@ %2$@ is now available - you have %3$@. Would you like to download it now?"),
        {strInternalAppName, newVersion, strInternalAppVersion}));
    lblReleaseNotes->setText(qtTrNovelo("Release Notes:"));
    QString notes = qtString(ergebnis.newReleaseNotes) + QStringLiteral("\n\n");
    if (!link.isEmpty()) notes += fillPlaceholders(qtTrNovelo("Product Website: %@"), {link}) + u'\n';
    if (!download.isEmpty()) notes += fillPlaceholders(qtTrNovelo("Download URL: %@"), {download}) + u'\n';
    txtDisplayReleaseNotes->setPlainText(notes);
    btnAskMeLater->setText(qtTrNovelo("Ask Me Later"));
    offerProductPage();
    btnDownloadUpdate->setEnabled(downloadOpens);
    if (!download.isEmpty()) {
      btnDownloadUpdate->setToolTip(plainToolTip(fillPlaceholders(qtTrNovelo("Download %@"), {download})));
    }
    // Return opens the download only when there is one to open.
    btnDownloadUpdate->setDefault(downloadOpens);
  } else if (statusCode == 200 && ergebnis.warDasEineGueltigeDatei) {
    const QString headline =
        fillPlaceholders(qtTrNovelo("You are using the latest version %@."), {strInternalAppVersion});
    lblInfoBoldLine->setText(headline);
    lblReleaseNotes->clear();
    txtDisplayReleaseNotes->setPlainText(
        headline + u'\n' + qtTrNovelo("Thanks for checking, but unfortunately there is no newer version yet.") +
        u'\n' +
        qtTrNovelo(
            "If you encounter any problems with the current version, please send me an email with some details."));
    btnAskMeLater->setText(qtTrNovelo("Close"));
    btnAskMeLater->setDefault(true);
    offerProductPage();
  } else {
    const QString headline =
        qtTrNovelo("There is currently no newer version or the service is not available.");
    lblInfoBoldLine->setText(headline);
    lblReleaseNotes->clear();
    txtDisplayReleaseNotes->setPlainText(
        headline + u'\n' + qtTrNovelo("You need an active internet connection for this to work."));
    btnAskMeLater->setText(qtTrNovelo("Close"));
    btnAskMeLater->setDefault(true);
  }

  txtDisplayReleaseNotes->moveCursor(QTextCursor::Start);
  txtDisplayReleaseNotes->verticalScrollBar()->setValue(0);
  progressWheel1->stopAnimation();
  emit resultShown();
}

void NoveloWindowController::btnAskMeLaterPressed() { m_window->close(); }

void NoveloWindowController::btnGotoProductWebsitePressed() { openLink(qtString(ergebnis.newWebsiteForProgram)); }

void NoveloWindowController::btnDownloadUpdatePressed() { openLink(qtString(ergebnis.newDownloadURL)); }

void NoveloWindowController::windowWillClose() {
  // Raised first, so the aborted reply, which may finish at once, is stale.
  ++anfrageNummer;
  if (laufenderTask) laufenderTask->abort();
  laufenderTask = nullptr;
  progressWheel1->stopAnimation();
}

void NoveloWindowController::presentWindow() {
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    m_window->move(area.center() - QPoint(kWindowWidth / 2, kWindowHeight / 2));
  }
  m_window->show();
  m_window->raise();
  m_window->activateWindow();
}

void NoveloWindowController::startUpdateCheck(const QString& appName, const QString& appVersion,
                                              const QString& versionFileURL, int notesLayout,
                                              const QString& platform) {
  const QString name = appName.trimmed();
  const QString version = appVersion.trimmed();
  const QString address = versionFileURL.trimmed();
  if (name.isEmpty() || version.isEmpty() || address.isEmpty() || !address.contains(u'/')) return;
  strInternalAppName = name;
  strInternalAppVersion = version;
  strInternalDownloadURL = address;

  showLoadingState();
  presentWindow();
  // Raised first, so the aborted reply, which may finish at once, is stale.
  const std::int64_t number = ++anfrageNummer;
  if (laufenderTask) laufenderTask->abort();

  const QUrl url(strInternalDownloadURL, QUrl::StrictMode);
  if (versionNumber(strInternalAppVersion.toStdU16String()) <= 0 || !isFetchableAddress(url)) {
    laufenderTask = nullptr;
    showResult(NoveloErgebnis{}, 0);
    return;
  }

  QNetworkRequest request(url);
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
  request.setTransferTimeout(static_cast<int>(m_transferTimeout.count()));
  QNetworkReply* reply = m_network->get(request);
  // A redirect must lead to an address that would be fetched itself.
  connect(reply, &QNetworkReply::redirected, reply, [reply](const QUrl& target) {
    if (isFetchableAddress(target)) {
      emit reply->redirectAllowed();
    } else {
      reply->abort();
    }
  });
  // The answer is taken out of the reply as it arrives, through a bounded
  // buffer, so memory stays near the cap whatever the server sends; the
  // piece that passes the cap ends the download at once.
  reply->setReadBufferSize(kReadBufferBytes);
  auto body = std::make_shared<QByteArray>();
  connect(reply, &QNetworkReply::readyRead, reply, [reply, body] {
    if (!takeArrivedBytes(*reply, *body)) reply->abort();
  });
  // An answer that never stands idle long enough for the transfer time-out.
  QTimer::singleShot(m_totalTimeout, reply, [reply] { reply->abort(); });
  // The completion works with the texts of the check it belongs to.
  DownloadCopies copies{strInternalAppName.toStdU16String(), strInternalAppVersion.toStdU16String(), notesLayout,
                        platform.toStdU16String(), number};
  connect(reply, &QNetworkReply::finished, this, [this, reply, body, copies = std::move(copies)] {
    const bool withinCap = takeArrivedBytes(*reply, *body);
    downloadFinished(reply, copies, withinCap ? std::move(*body) : QByteArray());
  });
  laufenderTask = reply;
}

// body: what arrived, or empty when more arrived than a version file may hold.
void NoveloWindowController::downloadFinished(QNetworkReply* reply, const DownloadCopies& copies, QByteArray body) {
  // The one place a reply is released.
  reply->deleteLater();
  const std::int64_t number = copies.number;
  if (number != anfrageNummer) return;

  const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  const int status = statusAttribute.isValid() ? statusAttribute.toInt() : 0;
  std::optional<QByteArray> answer;
  const bool answered = reply->error() == QNetworkReply::NoError || (status != 0 && answeredWithStatus(reply->error()));
  if (answered) answer = std::move(body);

  // Parsing runs on a worker with copies only; the watcher belongs to this
  // controller, so a result for a controller that is gone is never seen.
  auto* watcher = new QFutureWatcher<NoveloErgebnis>(this);
  connect(watcher, &QFutureWatcher<NoveloErgebnis>::finished, this, [this, watcher, number, status] {
    const NoveloErgebnis result = watcher->result();
    watcher->deleteLater();
    if (number != anfrageNummer) return;
    laufenderTask = nullptr;
    showResult(result, status);
  });
  watcher->setFuture(QtConcurrent::run([answer = std::move(answer), copies] {
    std::optional<std::u16string> text;
    if (answer) text = QString::fromUtf8(*answer).toStdU16String();
    return parseVersionFile(text, copies.appName, copies.appVersion, copies.notesLayout, copies.platform);
  }));
  emit answerReceived();
}

void openLink(const QString& text) {
  const QUrl url = openableLink(text);
  if (url.isEmpty()) return;
  QDesktopServices::openUrl(url);
}

}  // namespace korvalt
