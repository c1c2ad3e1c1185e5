#pragma once
// The controller of the main window: the settings, the open panel, the
// collection of audio files, the serial conversion queue with its progress
// and status, and the conversion log.

#include <QFont>
#include <QPointer>
#include <QWidget>
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "batch/audio_files.h"
#include "engine/conversion_options.h"
#include "engine/conversion_types.h"
#include "app/drop_view_delegate.h"
#include "app/output_format_choice.h"
#include "app/logged_files.h"
#include "engine/output_location.h"
#include "app/window_settings.h"
#include "app/work_queue.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace korvalt {

class AppDelegate;
class DropView;
class LoopWindow;
struct BatchFile;

class ViewController : public QWidget, public DropViewDelegate {
  Q_OBJECT

 public:
  // Converts one file and returns its report line; must let
  // ConversionCancelled thrown by the progress callback pass. Without one
  // the engine converts, its outputs flushed while the next files convert.
  using ConvertFunction =
      std::function<std::string(const std::filesystem::path& source, const OutputChoices& choices,
                                const ConversionOptions& options, const ProgressCallback& progress)>;

  // Builds the window's controls and loads the view: settings into the check
  // boxes, "Ready.", registration with appDelegate and its pending files.
  explicit ViewController(AppDelegate* appDelegate = nullptr, ConvertFunction convert = {},
                          QWidget* parent = nullptr);
  ~ViewController() override;

  DropView* dropView() const { return m_dropView; }
  // Above the drop area, saying what it takes.
  QLabel* dropHint() const { return m_dropHint; }
  QCheckBox* checkbox(WindowSetting setting) const { return m_checkboxes[static_cast<std::size_t>(setting)]; }
  QProgressBar* progressIndicator() const { return m_progressIndicator; }
  // Beside the progress bar, shown while files are queued or converting.
  QPushButton* stopButton() const { return m_stopButton; }
  QLabel* statusLabel() const { return m_statusLabel; }
  QPlainTextEdit* logView() const { return m_logView; }
  const QFont& logFont() const { return m_logFont; }
  std::int64_t totalFiles() const { return m_totalFiles; }
  std::int64_t finishedFiles() const { return m_finishedFiles; }
  bool isBusy() const { return m_totalFiles >= 1; }

  // The progress bar's value from 0.0 to 1.0.
  double progressValue() const;

  // The output choices and conversion options the check boxes and the
  // output format show now.
  WindowChoices choices() const;

  // The File menu's output format; a choice is stored at once.
  OutputFormatChoice outputFormat() const { return m_outputFormat; }
  void chooseOutputFormat(OutputFormatChoice choice);

  // Starts one batch with the audio files found among paths (files and folders).
  void processURLs(const std::vector<std::filesystem::path>& paths) override;
  std::vector<std::filesystem::path> collectAudioFiles(const std::vector<std::filesystem::path>& paths) const;
  void appendLog(const QString& text);

  // The file a line of the log stands for; nullptr for a line of no file.
  const LoggedFile* loggedFileAt(int line) const { return m_loggedFiles.at(line); }
  // Opens the loop view of the file of the line the log's cursor is on, or
  // of line; nullptr when the line stands for no file.
  LoopWindow* showLoops();
  LoopWindow* showLoopsAt(int line);

  void openDocument();
#ifdef KORVALT_UPDATE_CHECK
  void mnuCheckForUpdates();
#endif
  void showOpenPanel();

  // Stops the file being converted (its writer leaves nothing behind), drops
  // the queued batches and waits for the worker. For quitting.
  void stopConversions();

  // The Stop command: ends the running file the way quitting does, drops the
  // queued files and closes with "Stopped – n files processed."; the window
  // takes new files at once.
  void stopBatch();

 signals:
  // Whether files are queued or converting; the Stop command follows it.
  void busyChanged(bool busy);

 private:
  // Which files are taken, as the output format and the check boxes say.
  FlacFiles flacFiles() const;
  ExtraFormats extraFormats() const;

  // The controls and their layout.
  void setupUi();
  // Settings into the check boxes, "Ready.", then the files opened before
  // the window was ready.
  void becomeReady();

  // On workQueue.
  void convertBatch(const std::vector<BatchFile>& files);
  // filesAhead: files of the running batch converted beyond the reported ones.
  void reportProgress(double filesAhead);

  void fileFinished(const QString& line, LoggedFile file);
  // A double click on a line of the log opens its file's loop view.
  bool eventFilter(QObject* watched, QEvent* event) override;
  void setProgressValue(double value);
  void setBusy(bool busy);

  // Children of this view, so they live as long as it does.
  QLabel* m_dropHint = nullptr;
  DropView* m_dropView = nullptr;
  std::array<QCheckBox*, kCheckboxSettings.size()> m_checkboxes{};  // in the order of kCheckboxSettings
  OutputFormatChoice m_outputFormat = OutputFormatChoice::wavAiff;
  QProgressBar* m_progressIndicator = nullptr;
  QPushButton* m_stopButton = nullptr;
  QLabel* m_statusLabel = nullptr;
  QPlainTextEdit* m_logView = nullptr;
  WorkQueue m_workQueue;
  std::int64_t m_totalFiles = 0;
  std::int64_t m_finishedFiles = 0;
  QFont m_logFont;
  LoggedFiles m_loggedFiles;

  QPointer<AppDelegate> m_appDelegate;
  const ConvertFunction m_convert;
};

}  // namespace korvalt
