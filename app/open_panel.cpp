#include "app/open_panel.h"

#include <QAbstractItemView>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTreeView>

#include "batch/audio_files.h"
#include "app/local_paths.h"
#include "text/qt/qt_texts.h"

namespace korvalt {

namespace {

QString nameFilter(FlacFiles flac, ExtraFormats extra) {
  QStringList patterns;
  for (const auto& extension : supportedExtensions()) patterns << QStringLiteral("*.") + qtText(extension);
  if (extra == ExtraFormats::read) {
    for (const auto& extension : extraExtensions()) patterns << QStringLiteral("*.") + qtText(extension);
  }
  const bool withFlac = flac == FlacFiles::collected;
  if (withFlac) patterns << QStringLiteral("*.flac");
  return (withFlac ? qtTr("WAV, AIFF or FLAC files") : qtTr("WAV or AIFF files")) + QStringLiteral(" (") +
         patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

constexpr const char* kFolderKey = "OpenPanelFolder";
constexpr QSize kPanelSize(800, 500);

// The folder last chosen from, or the nearest folder above it that is still
// there; empty when none was stored.
QString lastUsedFolder() {
  QString folder = QSettings().value(QLatin1String(kFolderKey)).toString();
  if (folder.isEmpty()) return {};
  QDir dir(folder);
  while (!dir.exists() && dir.cdUp()) {
  }
  return dir.exists() ? dir.absolutePath() : QString();
}

// True when path is folder itself or one of the folders above it.
bool isFolderOrAbove(const QString& path, const QString& folder) {
  if (path == folder) return true;
  const QString prefix = path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
  return folder.startsWith(prefix);
}

}  // namespace

OpenPanel::OpenPanel(QWidget* parent, FlacFiles flac, ExtraFormats extra) : QFileDialog(parent) {
  setOption(QFileDialog::DontUseNativeDialog);
  setWindowTitle(qtTr("Choose WAV or AIFF Files"));
  setLabelText(QFileDialog::Accept, qtTr("Convert"));
  setAcceptMode(QFileDialog::AcceptOpen);
  setFileMode(QFileDialog::ExistingFiles);
  setNameFilter(nameFilter(flac, extra));

  // The dialog's own Open button turns into "Open" and enters the folder
  // when one is selected; this one keeps its title and chooses it.
  auto* buttons = findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
  if (buttons != nullptr) {
    if (QPushButton* open = buttons->button(QDialogButtonBox::Open)) {
      buttons->removeButton(open);
      open->deleteLater();
    }
    m_convertButton = buttons->addButton(qtTr("Convert"), QDialogButtonBox::AcceptRole);
    m_convertButton->setDefault(true);
  }
  for (auto* view : findChildren<QAbstractItemView*>()) {
    if (view->selectionModel() != nullptr) {
      connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
              &OpenPanel::updateConvertButton);
    }
  }
  if (auto* nameEdit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
    connect(nameEdit, &QLineEdit::textChanged, this, &OpenPanel::updateConvertButton);
  }
  connect(this, &QFileDialog::directoryEntered, this, &OpenPanel::updateConvertButton);

  // Names first and wide enough to read; the other columns as wide as they need.
  setViewMode(QFileDialog::Detail);
  if (auto* tree = findChild<QTreeView*>(QStringLiteral("treeView"))) {
    QHeaderView* header = tree->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < header->count(); ++column) {
      header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
  }
  const QScreen* screen = parent != nullptr ? parent->screen() : QGuiApplication::primaryScreen();
  QSize size = kPanelSize;
  if (screen != nullptr) {
    const QRect area = screen->availableGeometry();
    size = size.boundedTo(QSize(area.width() * 9 / 10, area.height() * 9 / 10));
  }
  resize(size.expandedTo(minimumSizeHint()));

  if (const QString folder = lastUsedFolder(); !folder.isEmpty()) setDirectory(folder);
  updateConvertButton();
}

QStringList OpenPanel::explicitSelection() const {
  // "." or ".." in the name field, or the shown folder's own path, resolve to
  // the folder being shown or one above it: a way to move, never a choice,
  // since choosing it would convert the whole tree.
  const QString shown = QFileInfo(directory().absolutePath()).canonicalFilePath();
  QStringList chosen;
  for (const QString& path : selectedFiles()) {
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (!canonical.isEmpty() && !shown.isEmpty() && isFolderOrAbove(canonical, shown)) continue;
    chosen << path;
  }
  return chosen;
}

void OpenPanel::updateConvertButton() {
  if (m_convertButton != nullptr) m_convertButton->setEnabled(!explicitSelection().isEmpty());
}

void OpenPanel::accept() {
  const auto* nameEdit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  const QString typed = nameEdit != nullptr ? nameEdit->text() : QString();
  const QStringList selected = explicitSelection();
  if (selected.isEmpty()) {
    if (!typed.isEmpty()) QFileDialog::accept();  // moves to a typed folder such as ".."
    m_chosen.clear();
    return;
  }
  const bool typedPath = typed.contains(QLatin1Char('/')) || typed.startsWith(QLatin1Char('~'));
  bool allExist = true;
  for (const QString& path : selected) allExist = allExist && QFileInfo::exists(path);

  // Set before accepting: the accepted signal is emitted from inside.
  m_chosen = toPaths(selected);
  QSettings().setValue(QLatin1String(kFolderKey), directory().absolutePath());
  if (typedPath || !allExist) {
    QFileDialog::accept();  // opens a typed folder, or tells what is missing
  } else {
    QDialog::accept();
  }
  if (result() != QDialog::Accepted) m_chosen.clear();
}

}  // namespace korvalt
