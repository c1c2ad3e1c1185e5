#include "open_panel.h"

#include <QFileInfo>
#include <QLineEdit>

#include "audio_files.h"
#include "local_paths.h"
#include "texts.h"

namespace korvalt {

namespace {

QString nameFilter() {
  QStringList patterns;
  for (const auto& extension : supportedExtensions()) patterns << QStringLiteral("*.") + fromUtf8(extension);
  return fromUtf8(korvalt::tr("WAV or AIFF files")) + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
         QLatin1Char(')');
}

}  // namespace

OpenPanel::OpenPanel(QWidget* parent) : QFileDialog(parent) {
  setOption(QFileDialog::DontUseNativeDialog);
  setWindowTitle(fromUtf8(korvalt::tr("Choose WAV or AIFF Files")));
  setLabelText(QFileDialog::Accept, fromUtf8(korvalt::tr("Convert")));
  setAcceptMode(QFileDialog::AcceptOpen);
  setFileMode(QFileDialog::ExistingFiles);
  setNameFilter(nameFilter());
}

void OpenPanel::accept() {
  const QStringList selected = selectedFiles();
  // A name typed into the line edit keeps the dialog's own meaning: a folder
  // typed there is opened, not chosen.
  const auto* nameEdit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  const bool typed = nameEdit != nullptr && nameEdit->hasFocus();
  bool allExist = !selected.isEmpty();
  for (const QString& path : selected) allExist = allExist && QFileInfo::exists(path);
  // Set before accepting: the accepted signal is emitted from inside.
  m_chosen = toPaths(selected);
  if (typed || !allExist) {
    QFileDialog::accept();
  } else {
    QDialog::accept();
  }
  if (result() != QDialog::Accepted) m_chosen.clear();
}

}  // namespace korvalt
