#pragma once
// The panel for choosing files and folders to convert.
//
// A platform file dialog picks either files or folders, never both at once,
// so this is Qt's own dialog in its several-files mode with a confirm button
// of its own that takes whatever is selected, folders included; a double
// click still opens a folder, and a path typed into the name field is
// opened as the dialog always does. Nothing is ever taken implicitly: with
// nothing selected there is nothing to convert.

#include <QFileDialog>
#include <filesystem>
#include <vector>

#include "batch/audio_files.h"
#include "engine/conversion_types.h"

class QPushButton;

namespace korvalt {

class OpenPanel : public QFileDialog {
  Q_OBJECT

 public:
  // Shows the files collectAudioFiles takes with flac and extra.
  explicit OpenPanel(QWidget* parent = nullptr, FlacFiles flac = FlacFiles::leftOut,
                     ExtraFormats extra = ExtraFormats::refused);

  // What was chosen, in the panel's order; empty unless accepted.
  const std::vector<std::filesystem::path>& chosenLocations() const { return m_chosen; }
  QPushButton* convertButton() const { return m_convertButton; }

 public slots:
  void accept() override;

 private:
  // What the user picked or typed; never the shown folder itself.
  QStringList explicitSelection() const;
  void updateConvertButton();

  QPushButton* m_convertButton = nullptr;
  std::vector<std::filesystem::path> m_chosen;
};

}  // namespace korvalt
