#pragma once
// The drop area of the main window: takes drags of local files and folders
// and hands them to its delegate; draws a dashed frame, filled while a
// drag it accepts hovers over it.

#include <QWidget>
#include <filesystem>
#include <vector>

class QMimeData;

namespace korvalt {

class DropViewDelegate;

class DropView : public QWidget {
  Q_OBJECT

 public:
  explicit DropView(QWidget* parent = nullptr);

  DropViewDelegate* delegate() const { return m_delegate; }
  void setDelegate(DropViewDelegate* delegate) { m_delegate = delegate; }
  bool isHighlighted() const { return m_isHighlighted; }

  // The local files and folders a drag carries, in its order; text and web
  // addresses give nothing.
  static std::vector<std::filesystem::path> readLocalPaths(const QMimeData* data);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void setHighlighted(bool highlighted);

  DropViewDelegate* m_delegate = nullptr;  // not owned
  bool m_isHighlighted = false;
};

}  // namespace korvalt
