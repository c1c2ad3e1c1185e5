/*
 * Sends drag, leave and drop events straight to the drop view, without a window system, and checks
 * what it accepts, highlights and passes on. A table of drags runs through enter and drop in turn,
 * with a delegate that records the paths it is given. Further tests cover leaving, a drop with no
 * delegate set, and the painting, which is read back from grabbed images. Events hold only a
 * pointer to their data, so each test keeps the mime data alive until its last event is sent.
 */
#include "app/drop_view.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QUrl>
#include <filesystem>
#include <string>
#include <vector>

#include "app/drop_view_delegate.h"

namespace korvalt {
namespace {

// Keeps each call as a list of its own, so that three files in one call can be told from three
// calls.
struct RecordingDelegate : DropViewDelegate {
  std::vector<std::vector<std::filesystem::path>> calls;
  void processURLs(const std::vector<std::filesystem::path>& urls) override { calls.push_back(urls); }
};

// One drag and what must come of it. The proposed action is set on both the enter and the drop
// event, and delivered holds the paths expected in the single call to the delegate.
struct DragCase {
  const char* name;
  std::vector<const char*> urls;  // empty: the drag carries text only
  Qt::DropAction proposed;
  bool accepted;
  std::vector<std::string> delivered;
};

// One local file is enough for a drag to be taken. In the mixed case the web address is left out
// and only /s/snare.wav arrives.
const DragCase kDragCases[] = {
    {"local file", {"file:///samples/kick.wav"}, Qt::CopyAction, true, {"/samples/kick.wav"}},
    {"file of any type", {"file:///samples/notes.txt"}, Qt::CopyAction, true, {"/samples/notes.txt"}},
    {"folder", {"file:///samples/drums/"}, Qt::CopyAction, true, {"/samples/drums/"}},
    {"three files keep their order",
     {"file:///s/c.wav", "file:///s/a.aif", "file:///s/b.wav"},
     Qt::CopyAction,
     true,
     {"/s/c.wav", "/s/a.aif", "/s/b.wav"}},
    {"text", {}, Qt::CopyAction, false, {}},
    {"web address", {"https://example.com/kick.wav"}, Qt::CopyAction, false, {}},
    {"web address and local file",
     {"https://example.com/kick.wav", "file:///s/snare.wav"},
     Qt::CopyAction,
     true,
     {"/s/snare.wav"}},
    {"a proposed move is taken as a copy", {"file:///s/kick.wav"}, Qt::MoveAction, true, {"/s/kick.wav"}},
};

// The caller owns the result. The text looks like a file path on purpose of the case: plain text
// must be refused even then, since only URLs count.
QMimeData* makeMime(const DragCase& c) {
  auto* mime = new QMimeData;
  if (c.urls.empty()) {
    mime->setText(QStringLiteral("/s/kick.wav"));
  } else {
    QList<QUrl> urls;
    for (const char* url : c.urls) urls << QUrl(QString::fromUtf8(url));
    mime->setUrls(urls);
  }
  return mime;
}

TEST(DropView, DragsAreTakenOnlyWithLocalFiles) {
  for (const auto& c : kDragCases) {
    SCOPED_TRACE(c.name);
    DropView view;
    view.resize(300, 200);
    RecordingDelegate delegate;
    view.setDelegate(&delegate);
    std::unique_ptr<QMimeData> mime(makeMime(c));
    const QPoint inside(150, 100);
    // Move and link are offered too, so the view has a real choice and must settle on copy itself.
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;

    QDragEnterEvent enter(inside, offered, mime.get(), Qt::LeftButton, Qt::NoModifier);
    enter.setDropAction(c.proposed);
    QCoreApplication::sendEvent(&view, &enter);
    EXPECT_EQ(enter.isAccepted(), c.accepted);
    EXPECT_EQ(view.isHighlighted(), c.accepted);
    if (c.accepted) {
      EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
    }

    // The drop is sent even where the enter was refused, so the drop handler has to judge the data
    // by itself.
    QDropEvent drop(QPointF(inside), offered, mime.get(), Qt::LeftButton, Qt::NoModifier);
    drop.setDropAction(c.proposed);
    QCoreApplication::sendEvent(&view, &drop);
    EXPECT_EQ(drop.isAccepted(), c.accepted);
    // The highlight must be gone after any drop, taken or not.
    EXPECT_FALSE(view.isHighlighted());
    if (c.accepted) {
      EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
      ASSERT_EQ(delegate.calls.size(), 1u);
      std::vector<std::string> got;
      for (const auto& path : delegate.calls[0]) got.push_back(path.string());
      EXPECT_EQ(got, c.delivered);
    } else {
      EXPECT_TRUE(delegate.calls.empty());
    }
  }
}

// No delegate is set here, so the drop has nobody to go to, yet it must be accepted and clear the
// highlight.
TEST(DropView, LeavingRemovesTheHighlightAndADropWithoutDelegateIsTaken) {
  DropView view;
  view.resize(300, 200);
  QMimeData mime;
  mime.setUrls({QUrl(QStringLiteral("file:///s/kick.wav"))});

  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&view, &enter);
  EXPECT_TRUE(view.isHighlighted());
  QDragLeaveEvent leave;
  QCoreApplication::sendEvent(&view, &leave);
  EXPECT_FALSE(view.isHighlighted());

  // Leaving ended the first drag, so a new enter puts the highlight back before the drop has to
  // remove it.
  QDragEnterEvent again(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&view, &again);
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&view, &drop);
  EXPECT_TRUE(drop.isAccepted());
  EXPECT_FALSE(view.isHighlighted());
}

// How many pixels of row y between x0 and x1 differ from colour.
int markedPixels(const QImage& image, int y, int x0, int x1, QRgb colour) {
  int marked = 0;
  for (int x = x0; x < x1; ++x) marked += image.pixel(x, y) != colour ? 1 : 0;
  return marked;
}

// Compares a picture taken before the drag with one taken during it.
TEST(DropView, DrawsADashedFrameAlwaysAndTheFillOnlyWhileHighlighted) {
  DropView view;
  view.setAutoFillBackground(true);
  view.resize(240, 160);
  const QImage normal = view.grab().toImage();

  QMimeData mime;
  mime.setUrls({QUrl(QStringLiteral("file:///s/kick.wav"))});
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&view, &enter);
  ASSERT_TRUE(view.isHighlighted());
  const QImage highlighted = view.grab().toImage();

  const QRgb background = normal.pixel(2, 2);  // outside the frame
  for (const QImage* image : {&normal, &highlighted}) {
    // The top edge of the frame, inset 6, away from the rounded corners:
    // dashes and gaps, so some pixels differ from the inside and some do not.
    const QRgb inside = image->pixel(30, 12);
    // Row 6 is read from x = 30 to 209, 180 pixels. A solid line would mark about all of them and
    // a missing one none, so a count between 61 and 149 means dashes. The reference colour comes
    // from the same image, as the fill changes it while highlighted.
    const int onEdge = markedPixels(*image, 6, 30, 210, inside);
    EXPECT_GT(onEdge, 60);
    EXPECT_LT(onEdge, 150);
    EXPECT_EQ(image->pixel(2, 80), background);
  }
  // The frame is all it draws: inside it nothing but the background, or the fill.
  int drawnInside = 0;
  // Leaves out 12 pixels on each side of the 240 by 160 view, which keeps the frame at inset 6 out
  // of the count.
  for (int y = 12; y < 148; ++y) {
    for (int x = 12; x < 228; ++x) drawnInside += normal.pixel(x, y) != background ? 1 : 0;
  }
  EXPECT_EQ(drawnInside, 0);
  // This point lies inside the frame, where the highlighted picture must show the fill.
  EXPECT_NE(highlighted.pixel(14, 20), background);
}

}  // namespace
}  // namespace korvalt
