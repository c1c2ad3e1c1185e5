#pragma once
// The panel for choosing files and folders to convert.
//
// A platform file dialog picks either files or folders, never both at once,
// so this is Qt's own dialog in its several-files mode, taught to take the
// selected folders too: the confirm button takes whatever is selected,
// folders included, while a double click still opens a folder.

#include <QFileDialog>
#include <filesystem>
#include <vector>

namespace korvalt {

class OpenPanel : public QFileDialog {
  Q_OBJECT

 public:
  explicit OpenPanel(QWidget* parent = nullptr);

  // What was chosen, in the panel's order; empty unless accepted.
  const std::vector<std::filesystem::path>& chosenLocations() const { return m_chosen; }

 public slots:
  void accept() override;

 private:
  std::vector<std::filesystem::path> m_chosen;
};

}  // namespace korvalt
