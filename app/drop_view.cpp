/*
 * Takes in drags that carry at least one local file, shows that they are welcome by filling the
 * frame, and passes the dropped paths to the delegate. The highlight flag doubles as the state of
 * acceptance: entering sets it once the URLs have been checked, moves go by it alone, and leaving
 * or dropping clears it. The paths are read afresh at the drop, as nothing of them is kept from
 * the entry.
 */
#include "app/drop_view.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QUrl>

#include "app/drop_view_delegate.h"
#include "app/local_paths.h"

namespace korvalt {

namespace {
constexpr qreal kFrameInset = 6.0;
constexpr qreal kCornerRadius = 10.0;
constexpr qreal kHighlightAlpha = 0.35;
constexpr qreal kLineWidth = 2.0;
// Dash and gap in device-independent pixels; QPen counts them in line widths.
constexpr qreal kDashLength = 8.0;
constexpr qreal kGapLength = 5.0;
}  // namespace

DropView::DropView(QWidget* parent) : QWidget(parent) {
  setAcceptDrops(true);
}

std::vector<std::filesystem::path> DropView::readLocalPaths(const QMimeData* data) {
  std::vector<std::filesystem::path> locations;
  if (data == nullptr || !data->hasUrls()) return locations;
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) locations.push_back(toPath(url.toLocalFile()));
  }
  return locations;
}

QSize DropView::sizeHint() const { return {420, 160}; }

QSize DropView::minimumSizeHint() const { return {200, 100}; }

void DropView::setHighlighted(bool highlighted) {
  m_isHighlighted = highlighted;
  update();
}

void DropView::dragEnterEvent(QDragEnterEvent* event) {
  if (readLocalPaths(event->mimeData()).empty()) {
    event->ignore();
    return;
  }
  setHighlighted(true);
  // Always a copy: a move would let the file manager delete the sources.
  event->setDropAction(Qt::CopyAction);
  event->accept();
}

void DropView::dragMoveEvent(QDragMoveEvent* event) {
  // Move events come in quick succession, so the answer found on entry is reused instead of
  // reading the URLs again.
  if (!m_isHighlighted) {
    event->ignore();
    return;
  }
  event->setDropAction(Qt::CopyAction);
  event->accept();
}

void DropView::dragLeaveEvent(QDragLeaveEvent* event) {
  setHighlighted(false);
  event->accept();
}

void DropView::dropEvent(QDropEvent* event) {
  // Qt sends no leave event after a drop, so the highlight has to be cleared here, before either
  // way out.
  setHighlighted(false);
  const auto locations = readLocalPaths(event->mimeData());
  if (locations.empty()) {
    event->ignore();
    return;
  }
  if (m_delegate != nullptr) m_delegate->processURLs(locations);
  event->setDropAction(Qt::CopyAction);
  event->accept();
}

void DropView::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);

  // The pen is centred on the path, so its 2-pixel line reaches 1 pixel outwards and stays within
  // the 6-pixel inset.
  const QRectF frame = QRectF(rect()).adjusted(kFrameInset, kFrameInset, -kFrameInset, -kFrameInset);
  QPainterPath path;
  path.addRoundedRect(frame, kCornerRadius, kCornerRadius);

  if (m_isHighlighted) {
    QColor fill = palette().color(QPalette::Highlight);
    fill.setAlphaF(static_cast<float>(kHighlightAlpha));
    painter.fillPath(path, fill);
  }

  const QColor outline = palette().color(QPalette::PlaceholderText);
  QPen pen(outline, kLineWidth, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
  // In line widths this is a dash of 8 / 2 = 4 and a gap of 5 / 2 = 2.5.
  pen.setDashPattern({kDashLength / kLineWidth, kGapLength / kLineWidth});
  pen.setDashOffset(0.0);
  painter.setPen(pen);
  painter.drawPath(path);
}

}  // namespace korvalt
