// The open panel: files and folders chosen together reach the batch.

#include "open_panel.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QFileSystemModel>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <memory>

#include "app_test_support.h"
#include "local_paths.h"
#include "view_controller.h"

namespace korvalt {
namespace {

using test::waitUntil;

TEST(OpenPanel, ChoosesFilesAndFoldersTogetherAndShowsOnlyAudioFiles) {
  test::ScopedSettings settings;
  test::TempDir dir;
  for (const char* name : {"drums/kick.wav", "drums/snare.aif", "LOOP.WAV", "notes.txt"}) {
    test::writeFile(dir / name, std::string("stand-in"));
  }
  test::FakeConverter fake;
  auto controller = std::make_unique<ViewController>(nullptr, fake.function());
  controller->show();

  controller->openDocument();
  auto* panel = controller->window()->findChild<OpenPanel*>();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->windowTitle(), QStringLiteral("Choose WAV or AIFF Files"));
  EXPECT_EQ(panel->windowModality(), Qt::WindowModal);

  panel->setDirectory(toQString(dir.path()));
  auto* model = panel->findChild<QFileSystemModel*>();
  auto* list = panel->findChild<QListView*>(QStringLiteral("listView"));
  ASSERT_NE(model, nullptr);
  ASSERT_NE(list, nullptr);
  const QModelIndex root = model->index(toQString(dir.path()));
  ASSERT_TRUE(waitUntil([&] { return model->rowCount(root) >= 2; }));

  QStringList shown;
  for (int row = 0; row < model->rowCount(root); ++row) shown << model->fileName(model->index(row, 0, root));
  // Files by their extension in any case; folders always.
  EXPECT_TRUE(shown.contains(QStringLiteral("drums")));
  EXPECT_TRUE(shown.contains(QStringLiteral("LOOP.WAV")));
  EXPECT_FALSE(shown.contains(QStringLiteral("notes.txt")));

  QItemSelectionModel* selection = list->selectionModel();
  for (const char* name : {"drums", "LOOP.WAV"}) {
    QModelIndex index = model->index(toQString(dir / name));
    ASSERT_TRUE(index.isValid()) << name;
    // The view may show the model through a proxy.
    if (list->model() != model) {
      index = list->model()->index(index.row(), 0, list->rootIndex());
    }
    selection->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  QPushButton* convert = panel->convertButton();
  ASSERT_NE(convert, nullptr);
  ASSERT_TRUE(convert->isEnabled());
  EXPECT_EQ(convert->text(), QStringLiteral("Convert"));
  convert->click();

  ASSERT_TRUE(waitUntil([&] { return controller->statusLabel()->text().startsWith(QStringLiteral("Done")); }));
  auto names = fake.names();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"LOOP.WAV", "kick.wav", "snare.aif"}));
  controller.reset();
}

}  // namespace
}  // namespace korvalt
