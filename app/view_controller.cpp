#include "app/view_controller.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>
#include <memory>

#include "app/app_delegate.h"
#include "batch/audio_files.h"
#include "batch/batch_runner.h"
#include "batch/batch_sources.h"
#include "app/drop_view.h"
#include "app/loop_window.h"
#include "app/open_panel.h"
#include "app/status_hand_over.h"
#include "text/qt/qt_texts.h"
#include "batch/report_line.h"
#include "widgets/eliding_label.h"
#include "batch/status_texts.h"
#ifdef KORVALT_UPDATE_CHECK
#include "update/update_command.h"
#endif

namespace korvalt {

namespace {

constexpr double kLogFontPoints = 11.0;
// The progress bar counts in whole steps; this many make up 1.0.
constexpr int kProgressSteps = 10000;

QFont makeLogFont() {
  if (QFontDatabase::hasFamily(QStringLiteral("Menlo"))) {
    QFont menlo(QStringLiteral("Menlo"));
    menlo.setPointSizeF(kLogFontPoints);
    return menlo;
  }
  QFont system = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  system.setPointSizeF(kLogFontPoints);
  return system;
}

void storeCheckboxSetting(const QCheckBox* sender, const CheckboxSetting& setting) {
  QSettings settings;
  settings.setValue(QLatin1String(setting.key), sender->isChecked());
  settings.sync();
}

}  // namespace

ViewController::ViewController(AppDelegate* appDelegate, ConvertFunction convert, QWidget* parent)
    : QWidget(parent),
      m_workQueue(QStringLiteral("korvalt.convert")),
      m_logFont(makeLogFont()),
      m_appDelegate(appDelegate),
      m_convert(std::move(convert)) {
  setupUi();
  becomeReady();
  // Quitting abandons the file being converted instead of waiting for it.
  connect(qApp, &QCoreApplication::aboutToQuit, this, &ViewController::stopConversions);
}

ViewController::~ViewController() { stopConversions(); }

void ViewController::setupUi() {
  auto* layout = new QVBoxLayout(this);

  // The drop area draws its frame only; what it is for is said above it.
  m_dropHint = new QLabel(qtTr("Drop WAV or AIFF files or folders here"), this);
  m_dropHint->setAlignment(Qt::AlignCenter);
  m_dropHint->setWordWrap(true);
  m_dropHint->setForegroundRole(QPalette::PlaceholderText);
  layout->addWidget(m_dropHint);

  m_dropView = new DropView(this);
  layout->addWidget(m_dropView, 2);

  for (const CheckboxSetting& setting : kCheckboxSettings) {
    auto* box = new QCheckBox(qtTr(setting.text), this);
    connect(box, &QCheckBox::clicked, this, [box, &setting] { storeCheckboxSetting(box, setting); });
    layout->addWidget(box);
    m_checkboxes[static_cast<std::size_t>(setting.setting)] = box;
  }

  auto* progressRow = new QHBoxLayout;
  m_progressIndicator = new QProgressBar(this);
  m_progressIndicator->setTextVisible(false);
  progressRow->addWidget(m_progressIndicator, 1);
  m_stopButton = new QPushButton(qtTr("S&top"), this);
  m_stopButton->setAutoDefault(false);
  m_stopButton->setToolTip(qtTr("Stop converting (Esc)"));
  m_stopButton->hide();
  connect(m_stopButton, &QPushButton::clicked, this, &ViewController::stopBatch);
  progressRow->addWidget(m_stopButton);
  // The row keeps the button's height, so nothing moves when it appears.
  m_progressIndicator->setMinimumHeight(m_stopButton->sizeHint().height());
  layout->addLayout(progressRow);

  // A long file name is shortened in the middle, where names differ least.
  m_statusLabel = new ElidingLabel(Qt::ElideMiddle, this);
  // File names are shown as they are, never as markup.
  m_statusLabel->setTextFormat(Qt::PlainText);
  // A long file name must not widen the window.
  m_statusLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  layout->addWidget(m_statusLabel);

  m_logView = new QPlainTextEdit(this);
  // Long warnings wrap at the view's width; a name without blanks anywhere.
  m_logView->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  m_logView->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  m_logView->document()->setDefaultFont(m_logFont);
  m_logView->viewport()->installEventFilter(this);
  layout->addWidget(m_logView, 3);
}

void ViewController::becomeReady() {
  m_dropView->setDelegate(this);

  m_logView->setReadOnly(true);
  m_logView->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);

  const QSettings settings;
  for (const CheckboxSetting& setting : kCheckboxSettings) {
    checkbox(setting.setting)->setChecked(settings.value(QLatin1String(setting.key), setting.byDefault).toBool());
  }
  const QString format = settings.value(QLatin1String(kOutputFormatKey)).toString();
  for (const OutputFormatRow& row : kOutputFormatRows) {
    if (format == QLatin1String(row.value)) m_outputFormat = row.choice;
  }

  m_progressIndicator->setRange(0, kProgressSteps);
  setProgressValue(0.0);

  m_statusLabel->setText(qtTr("Ready."));

  if (m_appDelegate) {
    m_appDelegate->setMainViewController(this);
    const auto pending = m_appDelegate->takePendingPaths();
    if (!pending.empty()) processURLs(pending);
  }
}

void ViewController::openDocument() { showOpenPanel(); }

#ifdef KORVALT_UPDATE_CHECK
void ViewController::mnuCheckForUpdates() { checkForUpdatesCommand(); }
#endif

void ViewController::showOpenPanel() {
  auto* panel = new OpenPanel(window(), flacFiles(), extraFormats());
  panel->setAttribute(Qt::WA_DeleteOnClose);
  panel->setWindowModality(Qt::WindowModal);
  connect(panel, &QDialog::accepted, this, [this, panel] { processURLs(panel->chosenLocations()); });
  panel->open();
}

std::vector<std::filesystem::path> ViewController::collectAudioFiles(
    const std::vector<std::filesystem::path>& paths) const {
  return korvalt::collectAudioFiles(paths, flacFiles(), extraFormats());
}

FlacFiles ViewController::flacFiles() const {
  return m_outputFormat == OutputFormatChoice::flac ? FlacFiles::collected : FlacFiles::leftOut;
}

ExtraFormats ViewController::extraFormats() const {
  return checkbox(WindowSetting::extraFormats)->isChecked() ? ExtraFormats::read : ExtraFormats::refused;
}

WindowChoices ViewController::choices() const {
  WindowChoices chosen;
  for (const CheckboxSetting& setting : kCheckboxSettings) {
    setting.choose(chosen, checkbox(setting.setting)->isChecked());
  }
  if (m_outputFormat == OutputFormatChoice::flac) chosen.conversion.outputFormat = SoundFormat::flac;
  return chosen;
}

void ViewController::chooseOutputFormat(OutputFormatChoice choice) {
  m_outputFormat = choice;
  for (const OutputFormatRow& row : kOutputFormatRows) {
    if (row.choice != choice) continue;
    QSettings settings;
    settings.setValue(QLatin1String(kOutputFormatKey), QLatin1String(row.value));
    settings.sync();
  }
}

void ViewController::processURLs(const std::vector<std::filesystem::path>& paths) {
  auto files = collectAudioFiles(paths);
  if (files.empty()) {
    appendLog(qtText(noFilesNotice()));
    return;
  }
  const WindowChoices chosen = choices();

  m_totalFiles += static_cast<std::int64_t>(files.size());
  if (m_totalFiles >= 1) {
    setProgressValue(static_cast<double>(m_finishedFiles) / static_cast<double>(m_totalFiles));
  }
  setBusy(true);

  // From now until the batch ends or is dropped no output replaces one of
  // its sources, whichever batch writes it.
  auto sources = std::make_shared<const BatchSources>(files);
  m_workQueue.async([this, files = std::move(files), sources = std::move(sources), chosen] {
    std::vector<BatchFile> batch;
    batch.reserve(files.size());
    for (const auto& file : files) batch.push_back({file, chosen.output, chosen.conversion});
    convertBatch(batch);
  });
}

void ViewController::convertBatch(const std::vector<BatchFile>& files) {
  // The batch core converts the files one after the other on this thread and
  // hands over each line once its output is in place; meanwhile the outputs
  // already converted wait for their flushes, so the bar counts them as done.
  // A file's status waits for the line of the file before it.
  StatusHandOver handOver({[this](const std::string& name) {
                             const QString status = qtText(convertingStatus(name));
                             QMetaObject::invokeMethod(
                                 this, [this, status] { m_statusLabel->setText(status); }, Qt::QueuedConnection);
                           },
                           [this](double filesAhead) { reportProgress(filesAhead); }});
  BatchCallbacks callbacks;
  callbacks.cancelRequested = [this] { return m_workQueue.isCancelling(); };
  callbacks.progress = [&](const BatchProgress& now) { handOver.progress(now.file, now.name, now.fileFraction); };
  callbacks.report = [&](std::size_t index, const FileReport& report) {
    const QString line = qtText(report.line);
    LoggedFile file{files[index].source, report.output, line};
    QMetaObject::invokeMethod(
        this, [this, line, file = std::move(file)] { fileFinished(line, file); }, Qt::QueuedConnection);
    handOver.linePosted();
    return true;
  };
  if (m_convert) {
    callbacks.convert = [this](const std::filesystem::path& source, const OutputChoices& choices,
                               const ConversionOptions& options, const ProgressCallback& progress) {
      return FileReport{m_convert(source, choices, options, progress), true};
    };
  }
  runBatch(files, 1, callbacks);
}

void ViewController::reportProgress(double filesAhead) {
  QMetaObject::invokeMethod(
      this,
      [this, filesAhead] {
        if (m_totalFiles >= 1) {
          setProgressValue((static_cast<double>(m_finishedFiles) + filesAhead) / static_cast<double>(m_totalFiles));
        }
      },
      Qt::QueuedConnection);
}

void ViewController::fileFinished(const QString& line, LoggedFile file) {
  m_finishedFiles += 1;
  // The report starts in the last, empty block and ends before the new last one.
  const int firstLine = m_logView->document()->blockCount() - 1;
  appendLog(line);
  m_loggedFiles.add(firstLine, m_logView->document()->blockCount() - 1 - firstLine, std::move(file));
  if (m_totalFiles >= 1) {
    setProgressValue(static_cast<double>(m_finishedFiles) / static_cast<double>(m_totalFiles));
  }
  if (m_finishedFiles >= m_totalFiles) {
    m_statusLabel->setText(qtText(doneStatus(m_finishedFiles)));
    setProgressValue(1.0);
    m_totalFiles = 0;
    m_finishedFiles = 0;
    setBusy(false);
  }
}

void ViewController::appendLog(const QString& text) {
  const QTextCursor userCursor = m_logView->textCursor();
  const int anchor = userCursor.anchor();
  const int position = userCursor.position();

  // No colour of its own: the view paints with the palette's text colour,
  // which follows a change between light and dark.
  QTextCharFormat format;
  format.setFont(m_logFont);
  QTextCursor cursor(m_logView->document());
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(text + QLatin1Char('\n'), format);

  // A selection that reaches the end would grow with the inserted text.
  const QTextCursor moved = m_logView->textCursor();
  if (moved.anchor() != anchor || moved.position() != position) {
    QTextCursor kept(m_logView->document());
    kept.setPosition(anchor);
    kept.setPosition(position, QTextCursor::KeepAnchor);
    m_logView->setTextCursor(kept);
  }
  // Every new line is brought into view, also when the user had scrolled
  // elsewhere.
  QScrollBar* bar = m_logView->verticalScrollBar();
  bar->setValue(bar->maximum());
}

LoopWindow* ViewController::showLoops() { return showLoopsAt(m_logView->textCursor().blockNumber()); }

LoopWindow* ViewController::showLoopsAt(int line) {
  const LoggedFile* file = m_loggedFiles.at(line);
  if (file == nullptr) return nullptr;
  auto* view = new LoopWindow(*file, window());
  view->show();
  return view;
}

bool ViewController::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_logView->viewport() && event->type() == QEvent::MouseButtonDblClick) {
    const auto* click = static_cast<QMouseEvent*>(event);
    if (click->button() == Qt::LeftButton) {
      const QTextCursor at = m_logView->cursorForPosition(click->position().toPoint());
      if (showLoopsAt(at.blockNumber()) != nullptr) return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

double ViewController::progressValue() const {
  return static_cast<double>(m_progressIndicator->value()) / kProgressSteps;
}

void ViewController::setProgressValue(double value) {
  const double clamped = value < 0.0 ? 0.0 : (value > 1.0 ? 1.0 : value);
  m_progressIndicator->setValue(static_cast<int>(clamped * kProgressSteps + 0.5));
}

void ViewController::setBusy(bool busy) {
  if (m_stopButton->isHidden() != busy) return;
  m_stopButton->setVisible(busy);
  emit busyChanged(busy);
}

void ViewController::stopConversions() { m_workQueue.shutDown(); }

void ViewController::stopBatch() {
  if (!isBusy()) return;
  // The running file ends at its next piece, as when quitting; this returns
  // once the worker is at rest.
  m_workQueue.cancelAll();
  // Everything the worker posted before it stopped: the lines of the files it
  // finished, which count as processed.
  QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
  if (!isBusy()) return;  // the last file was done before the stop reached it
  setProgressValue(static_cast<double>(m_finishedFiles) / static_cast<double>(m_totalFiles));
  m_statusLabel->setText(qtText(stoppedStatus(m_finishedFiles)));
  m_totalFiles = 0;
  m_finishedFiles = 0;
  setBusy(false);
}

}  // namespace korvalt
