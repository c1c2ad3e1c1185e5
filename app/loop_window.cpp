/*
 * Shows a logged file's source and output one above the other, each with its facts, and below them
 * the splice of one chosen loop. The constructor opens the sounds first, because the common axis,
 * the loop list and the first splice are taken from them. Each pane's task fills an overview while
 * a timer repaints the strips until the tasks are done. Every loop in the list carries its side
 * and index, from which both the splice view and playback find it again.
 */
#include "app/loop_window.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "app/sound_facts.h"
#include "app/sound_strip.h"
#include "app/splice_view.h"
#include "batch/loop_splice.h"
#include "engine/conversion_error.h"
#include "platform/path_text.h"
#include "text/printable_text.h"
#include "text/qt/qt_texts.h"
#ifdef KORVALT_PLAYBACK
#include "app/loop_player.h"
#endif

namespace korvalt {

namespace {

// Frames shown on either side of a seam before zooming.
constexpr std::uint64_t kSpliceFrames = 256;
// 25 repaints a second while the overviews are being filled.
constexpr int kRefreshMilliseconds = 40;

QString fileName(const std::filesystem::path& path) { return qtText(printableText(pathText(path.filename()))); }

}  // namespace

LoopWindow::LoopWindow(const LoggedFile& file, QWidget* parent) : QWidget(parent, Qt::Window) {
  setAttribute(Qt::WA_DeleteOnClose);
  // The main window alone keeps the program running.
  setAttribute(Qt::WA_QuitOnClose, false);
  setWindowTitle(fillPlaceholders(qtTr("Loops \u2013 %@"), {fileName(file.source)}));

  auto* layout = new QVBoxLayout(this);
  auto* panes = new QGridLayout;
  panes->setColumnStretch(0, 1);
  layout->addLayout(panes, 3);
  addPane(panes, 0, m_source, qtTr("Source: %@"), file.source);
  if (!file.output.empty()) {
    // Each pane takes two grid rows, its heading and its content: the source has rows 0 and 1, the
    // output 2 and 3.
    addPane(panes, 2, m_output, qtTr("Output: %@"), file.output);
  } else {
    // The file's report says why there is no output.
    m_output.heading = new QLabel(file.report, this);
    m_output.heading->setTextFormat(Qt::PlainText);
    m_output.heading->setWordWrap(true);
    panes->addWidget(m_output.heading, 2, 0, 1, 2);
  }

  // Both strips share the axis of the longer sound.
  std::uint64_t axis = 0;
  // A sound that could not be opened has neither viewed nor strip and is passed over. With 48000
  // and 24000 frames, both strips get an axis of 48000.
  for (const Pane* pane : {&m_source, &m_output}) {
    if (pane->viewed) axis = std::max(axis, pane->viewed->sound.frames);
  }
  for (const Pane* pane : {&m_source, &m_output}) {
    if (pane->strip != nullptr) pane->strip->setAxisFrames(axis);
  }

  auto* choiceRow = new QHBoxLayout;
  auto* choiceLabel = new QLabel(qtTr("Splice of:"), this);
  choiceRow->addWidget(choiceLabel);
  m_loopChoice = new QComboBox(this);
  choiceLabel->setBuddy(m_loopChoice);
  choiceRow->addWidget(m_loopChoice, 1);
  // Has to come before the check for an empty loop list below, which disables the button made
  // here.
  addPlayback(choiceRow);
  layout->addLayout(choiceRow);
  m_spliceView = new SpliceView(this);
  layout->addWidget(m_spliceView, 2);

  addLoops(m_source, qtTr("Source"));
  addLoops(m_output, qtTr("Output"));
  if (m_loopChoice->count() == 0) {
    m_loopChoice->addItem(qtTr("No loops"));
    m_loopChoice->setEnabled(false);
    if (m_playButton != nullptr) m_playButton->setEnabled(false);
  }
  // Connected only now, since adding the first item to an empty box changes its current index and
  // would already call showSplice while the list is being filled.
  connect(m_loopChoice, &QComboBox::currentIndexChanged, this, &LoopWindow::showSplice);
  showSplice(m_loopChoice->currentIndex());

  m_refresh = new QTimer(this);
  connect(m_refresh, &QTimer::timeout, this, &LoopWindow::refresh);
  m_refresh->start(kRefreshMilliseconds);
  // At most nine tenths of the screen, at any scale.
  QSize size(960, 680);
  // An available area of 1280 by 720 allows 1152 by 648, so the window opens at 960 by 648.
  if (const QScreen* screen = this->screen(); screen != nullptr) {
    const QRect area = screen->availableGeometry();
    size = size.boundedTo(QSize(area.width() * 9 / 10, area.height() * 9 / 10));
  }
  resize(size);
}

// The tasks end before the strips that draw their overviews.
LoopWindow::~LoopWindow() {
#ifdef KORVALT_PLAYBACK
  // Stopping emits stopped, whose handler uses m_playButton, so it is done while this object is
  // still whole. The player's own destructor then finds no sink and emits nothing.
  if (m_player != nullptr) m_player->stop();
#endif
  m_source.task.reset();
  m_output.task.reset();
}

void LoopWindow::addPane(QGridLayout* layout, int row, Pane& pane, const QString& heading,
                         const std::filesystem::path& path) {
  pane.heading = new QLabel(fillPlaceholders(heading, {fileName(path)}), this);
  pane.heading->setTextFormat(Qt::PlainText);
  QFont bold = pane.heading->font();
  bold.setBold(true);
  pane.heading->setFont(bold);
  layout->addWidget(pane.heading, row, 0, 1, 2);

  pane.facts = new QLabel(this);
  pane.facts->setTextFormat(Qt::PlainText);
  pane.facts->setTextInteractionFlags(Qt::TextSelectableByMouse);
  pane.facts->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  pane.facts->setWordWrap(true);
  pane.facts->setMinimumWidth(240);
  pane.facts->setMaximumWidth(320);
  try {
    pane.viewed = std::make_shared<ViewedSound>(openViewedSound(path));
  } catch (...) {
    // The error takes the place of strip and facts across both columns. The pane is left without
    // viewed, task and strip, which is why the other methods test for them.
    pane.facts->setText(qtText(errorMessage(std::current_exception())));
    layout->addWidget(pane.facts, row + 1, 0, 1, 2);
    return;
  }
  pane.facts->setText(soundFacts(pane.viewed->sound));
  pane.task = std::make_unique<OverviewTask>(pane.viewed, kViewOverviewColumns);
  pane.strip = new SoundStrip(this);
  // The strip is given the address of the sound inside pane.viewed, so that must not be replaced
  // while the strip can still draw.
  pane.strip->setSound(&pane.viewed->sound, pane.task->overview());
  layout->addWidget(pane.strip, row + 1, 0);
  layout->addWidget(pane.facts, row + 1, 1);
  layout->setRowStretch(row + 1, 1);
}

void LoopWindow::addLoops(const Pane& pane, const QString& which) {
  if (!pane.viewed) return;
  const Sound& sound = pane.viewed->sound;
  for (std::size_t i = 0; i < sound.loops.size(); ++i) {
    // The point holds the side in x and the loop's index in y: (1, 2) is the third loop of the
    // output.
    const int side = &pane == &m_source ? 0 : 1;
    m_loopChoice->addItem(which + QStringLiteral(": ") + loopLabel(sound, sound.loops[i]),
                          QPoint(side, static_cast<int>(i)));
  }
}

#ifdef KORVALT_PLAYBACK
void LoopWindow::addPlayback(QHBoxLayout* row) {
  m_player = LoopPlayer::create(this);
  // Without an audio output there is neither button nor shortcut, and m_playButton stays null.
  if (m_player == nullptr) return;
  m_playButton = new QPushButton(qtTr("&Play Loop"), this);
  m_playButton->setToolTip(qtTr("Plays the chosen loop from a short lead-in, again and again (Space)"));
  connect(m_playButton, &QPushButton::clicked, this, &LoopWindow::togglePlayback);
  row->addWidget(m_playButton);
  auto* space = new QShortcut(QKeySequence(Qt::Key_Space), this);
  connect(space, &QShortcut::activated, this, &LoopWindow::togglePlayback);
  // The label is reset by the signal rather than in togglePlayback, so it is also right when
  // playback ends through an error of the output.
  connect(m_player, &LoopPlayer::stopped, this, [this] { m_playButton->setText(qtTr("&Play Loop")); });
}

void LoopWindow::togglePlayback() {
  if (m_player == nullptr) return;
  // While a loop plays, this only stops it; a loop chosen meanwhile is heard at the next press.
  if (m_player->isPlaying()) {
    m_player->stop();
    return;
  }
  const ChosenLoop chosen = chosenLoop(m_loopChoice->currentIndex());
  // The space shortcut works even when the button is disabled, so a list without loops has to be
  // caught here.
  if (chosen.pane == nullptr) return;
  if (m_player->play(chosen.pane->viewed, *chosen.loop)) {
    m_playButton->setText(qtTr("Stop &Playing"));
  }
}

#else
void LoopWindow::addPlayback(QHBoxLayout*) {}
void LoopWindow::togglePlayback() {}
#endif

LoopWindow::ChosenLoop LoopWindow::chosenLoop(int choice) const {
  const QVariant item = m_loopChoice->itemData(choice);
  // The "No loops" entry carries no data, and neither does an index of -1; both give a null pane.
  if (!item.isValid()) return {};
  const QPoint which = item.toPoint();
  const Pane& pane = which.x() == 0 ? m_source : m_output;
  // The pointers lead into this window's pane and its opened sound, so they are for immediate use
  // and not for keeping.
  return {&pane, &pane.viewed->sound.loops[static_cast<std::size_t>(which.y())]};
}

void LoopWindow::showSplice(int choice) {
  const ChosenLoop chosen = chosenLoop(choice);
  if (chosen.pane == nullptr) {
    m_spliceView->setSplice({});
    return;
  }
  const ViewedSound& viewed = *chosen.pane->viewed;
  try {
    m_spliceView->setSplice(loopSplice(*viewed.mapped, viewed.sound, *chosen.loop, kSpliceFrames));
  } catch (...) {
    // A failed read clears the view; otherwise it would go on showing the splice of the loop
    // chosen before.
    m_spliceView->setSplice({});
  }
}

bool LoopWindow::overviewsDone() const {
  for (const Pane* pane : {&m_source, &m_output}) {
    // A pane without a task, whose file is absent or could not be opened, does not hold up the
    // others.
    if (pane->task && !pane->task->done()) return false;
  }
  return true;
}

void LoopWindow::refresh() {
  // Asked before the strips are repainted: if a task ends during this pass, the timer runs once
  // more and its last columns are still drawn.
  const bool done = overviewsDone();
  for (const Pane* pane : {&m_source, &m_output}) {
    if (pane->strip != nullptr) pane->strip->update();
    // Failures wait until both tasks are done, the pass in which the timer is stopped, so the text
    // is not appended again at every tick.
    if (done && pane->task && !pane->task->failure().empty()) {
      pane->facts->setText(pane->facts->text() + QLatin1Char('\n') + qtText(pane->task->failure()));
    }
  }
  if (done) m_refresh->stop();
}

}  // namespace korvalt
