#pragma once
// The loop view of one line of the log: its source above its output on one
// time axis, the facts of each beside it, and the seam of a chosen loop.
// A window of its own; closing it ends the overviews still being filled.

#include <QWidget>
#include <memory>

#include "app/logged_files.h"
#include "app/overview_task.h"

class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QTimer;

namespace korvalt {

class LoopPlayer;
class SoundStrip;
class SpliceView;

class LoopWindow : public QWidget {
  Q_OBJECT

 public:
  LoopWindow(const LoggedFile& file, QWidget* parent = nullptr);
  ~LoopWindow() override;

  struct Pane {
    QLabel* heading = nullptr;
    SoundStrip* strip = nullptr;  // nullptr when the file could not be read
    QLabel* facts = nullptr;      // the facts, or why the file could not be read
    std::shared_ptr<ViewedSound> viewed;
    std::unique_ptr<OverviewTask> task;
  };
  const Pane& source() const { return m_source; }
  // Without an output (a failed file) only its heading is there, with the reason.
  const Pane& output() const { return m_output; }
  QComboBox* loopChoice() const { return m_loopChoice; }
  SpliceView* spliceView() const { return m_spliceView; }
  // Plays the chosen loop, and Space does; only where there is an audio output.
  QPushButton* playButton() const { return m_playButton; }
  // Whether every overview has been filled (or failed).
  bool overviewsDone() const;

 private:
  void addPane(QGridLayout* layout, int row, Pane& pane, const QString& heading, const std::filesystem::path& path);
  void addLoops(const Pane& pane, const QString& which);
  // The pane and loop an item of the loop choice stands for; both nullptr
  // for an item of no loop.
  struct ChosenLoop {
    const Pane* pane = nullptr;
    const SoundLoop* loop = nullptr;
  };
  ChosenLoop chosenLoop(int choice) const;
  void showSplice(int choice);
  void refresh();
  void addPlayback(QHBoxLayout* row);
  void togglePlayback();

  Pane m_source;
  Pane m_output;
  QComboBox* m_loopChoice = nullptr;
  SpliceView* m_spliceView = nullptr;
  QTimer* m_refresh = nullptr;
  LoopPlayer* m_player = nullptr;
  QPushButton* m_playButton = nullptr;
};

}  // namespace korvalt
