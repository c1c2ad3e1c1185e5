// The open panel: files and folders chosen together reach the batch.

#include "app/open_panel.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>
#include <functional>
#include <memory>

#include "tests/app/app_test_support.h"
#include "app/local_paths.h"
#include "app/view_controller.h"

namespace korvalt {
namespace {

using test::waitUntil;

// Follows the whole way from the panel to the converter: a folder and a file are selected
// together, Convert is clicked, and the fake converter must be given the file and what lies in the
// folder.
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
  // The model reads folders in the background, so its rows arrive late. Two are expected, drums
  // and LOOP.WAV; notes.txt should be filtered out.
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
      // Takes the same row number under the view's root, which holds only while the proxy keeps
      // the model's order and hides none of its rows.
      index = list->model()->index(index.row(), 0, list->rootIndex());
    }
    // Select without Clear adds to the selection, so that the folder and the file end up chosen
    // together.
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

TEST(OpenPanel, ShowsFlacAndRF64FilesWhenTheyAreTaken) {
  test::ScopedSettings settings;
  test::FakeConverter fake;
  auto controller = std::make_unique<ViewController>(nullptr, fake.function());
  controller->show();
  // Opens a new panel for each reading, so the filter reflects the settings of that moment. The
  // panel is deleted at once, since findChild could otherwise return the old one at the next call.
  // A missing panel gives an empty list, which matches none of the expected filters.
  const auto filterShown = [&] {
    controller->openDocument();
    auto* panel = controller->window()->findChild<OpenPanel*>();
    if (panel == nullptr) return QStringList();
    const QStringList filters = panel->nameFilters();
    panel->reject();
    delete panel;
    return filters;
  };
  EXPECT_EQ(filterShown(), QStringList(QStringLiteral("WAV or AIFF files (*.wav *.wave *.aif *.aiff *.aifc)")));
  controller->checkbox(WindowSetting::extraFormats)->setChecked(true);
  EXPECT_EQ(filterShown(),
            QStringList(QStringLiteral("WAV or AIFF files (*.wav *.wave *.aif *.aiff *.aifc *.rf64 *.bw64)")));
  controller->chooseOutputFormat(OutputFormatChoice::flac);
  EXPECT_EQ(filterShown(), QStringList(QStringLiteral(
                               "WAV, AIFF or FLAC files (*.wav *.wave *.aif *.aiff *.aifc *.rf64 *.bw64 *.flac)")));
}

// A panel shown on a folder with a subfolder and a file, ready to be used.
class PanelOnFolder {
 public:
  PanelOnFolder() {
    for (const char* name : {"drums/kick.wav", "drums/snare.aif", "LOOP.WAV"}) {
      test::writeFile(m_dir / name, std::string("stand-in"));
    }
    m_panel.setDirectory(toQString(m_dir.path()));
    m_panel.show();
    // These are widgets inside Qt's own file dialog, found by type and object name. One that is
    // not there leaves its pointer null, which ready() reports.
    m_model = m_panel.findChild<QFileSystemModel*>();
    m_list = m_panel.findChild<QListView*>(QStringLiteral("listView"));
    m_nameEdit = m_panel.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  }

  // Has to return true before the helpers below are used: they take the pointers unchecked, and
  // row and select need the folder's two entries, drums and LOOP.WAV, to be loaded.
  bool ready() {
    if (m_model == nullptr || m_list == nullptr || m_nameEdit == nullptr) return false;
    const QModelIndex root = m_model->index(toQString(m_dir.path()));
    return waitUntil([&] { return m_model->rowCount(root) >= 2; });
  }

  // The row of name in the list, through the view's proxy if it has one.
  QModelIndex row(const std::filesystem::path& path) const {
    QModelIndex index = m_model->index(toQString(path));
    if (m_list->model() != m_model) index = m_list->model()->index(index.row(), 0, m_list->rootIndex());
    return index;
  }
  // Replaces whatever was selected and also moves the current index, which is what a Return key
  // sent to the list acts on.
  void select(const char* name) {
    const QModelIndex index = row(m_dir / name);
    m_list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  }
  // setText raises textChanged but not textEdited, so a slot bound to the latter would not notice
  // this text.
  void type(const QString& text) {
    m_nameEdit->setFocus();
    m_nameEdit->setText(text);
  }

  const test::TempDir& dir() const { return m_dir; }
  OpenPanel& panel() { return m_panel; }
  QListView* list() const { return m_list; }
  QLineEdit* nameEdit() const { return m_nameEdit; }

 private:
  // Members are built in this order and destroyed in reverse, so the panel is made after the
  // settings and the folder and is gone before them.
  test::ScopedSettings m_settings;  // the panel keeps the folder last used
  test::TempDir m_dir;
  OpenPanel m_panel;
  QFileSystemModel* m_model = nullptr;
  QListView* m_list = nullptr;
  QLineEdit* m_nameEdit = nullptr;
};

// Each case brings the panel into a state, then looks at it twice: whether Convert is enabled, and
// what Return in the name field does. With a choice the panel must be accepted once with exactly
// that; without one it must stay open and show the folder given.
TEST(OpenPanel, ConvertIsOfferedOnlyForWhatIsSelectedNeverForTheShownFolder) {
  struct Case {
    const char* name;
    std::function<void(PanelOnFolder&)> act;
    std::vector<std::string> chosen;  // empty: Convert is disabled and Return chooses nothing
    const char* shownAfterReturn;     // the folder shown when Return chose nothing, relative to the test folder
  };
  const Case cases[] = {
      {"nothing selected in the first folder", [](PanelOnFolder&) {}, {}, "."},
      {"a folder entered, nothing selected in it",
       [](PanelOnFolder& p) {
         // Return in the list enters the folder, which leaves drums shown with nothing selected;
         // the later Return in the name field must not take drums itself.
         p.select("drums");
         QTest::keyClick(p.list(), Qt::Key_Return);
       },
       {}, "drums"},
      {"\".\" in the name field", [](PanelOnFolder& p) { p.type(QStringLiteral(".")); }, {}, "."},
      {"\"./\" in the name field", [](PanelOnFolder& p) { p.type(QStringLiteral("./")); }, {}, "."},
      {"\"..\" in the name field", [](PanelOnFolder& p) { p.type(QStringLiteral("..")); }, {}, ".."},
      {"the shown folder's own path in the name field",
       [](PanelOnFolder& p) { p.type(toQString(p.dir().path())); }, {}, "."},
      {"a selection cleared again",
       [](PanelOnFolder& p) {
         p.select("LOOP.WAV");
         // clearSelection leaves the current index on LOOP.WAV, so this also shows that a current
         // entry alone is no choice.
         p.list()->selectionModel()->clearSelection();
       },
       {}, "."},
      {"a file selected", [](PanelOnFolder& p) { p.select("LOOP.WAV"); }, {"LOOP.WAV"}, nullptr},
      {"a folder selected", [](PanelOnFolder& p) { p.select("drums"); }, {"drums"}, nullptr},
      {"a file's name typed", [](PanelOnFolder& p) { p.type(QStringLiteral("LOOP.WAV")); }, {"LOOP.WAV"}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new panel and new settings for each case, so that none starts in the folder another one
    // ended in.
    PanelOnFolder p;
    ASSERT_TRUE(p.ready());
    QSignalSpy accepted(&p.panel(), &QDialog::accepted);
    c.act(p);
    // A fixed pause lets pending events reach the button. There may be no change to wait for,
    // since in several cases the button is expected to stay disabled.
    QTest::qWait(20);
    ASSERT_NE(p.panel().convertButton(), nullptr);
    EXPECT_EQ(p.panel().convertButton()->isEnabled(), !c.chosen.empty());

    // Return in the name field is the dialog's way to confirm by keyboard.
    QTest::keyClick(p.nameEdit(), Qt::Key_Return);
    std::vector<std::string> chosen;
    for (const auto& location : p.panel().chosenLocations()) chosen.push_back(location.filename().string());
    EXPECT_EQ(chosen, c.chosen);
    EXPECT_EQ(accepted.size(), c.chosen.empty() ? 0 : 1);
    if (c.chosen.empty()) {
      EXPECT_TRUE(p.panel().isVisible());
      // The expected path still holds the "." or ".." of the table, which weakly_canonical
      // resolves: for a test folder /t/x, ".." gives /t and "." gives /t/x itself.
      EXPECT_EQ(std::filesystem::path(p.panel().directory().absolutePath().toStdString()),
                std::filesystem::weakly_canonical(p.dir() / c.shownAfterReturn));
    }
  }
}

// A first panel chooses a file and is destroyed; a second one under the same settings must then
// find its starting folder by itself and show the names in a wide enough column.
TEST(OpenPanel, StartsInTheFolderLastChosenFromWithNamesWideEnoughToRead) {
  const std::string name = "Strings Legato C3 take 12.wav";
  const struct {
    const char* what;
    bool removeFolder;
    const char* expected;  // relative to the test folder
  } kCases[] = {
      {"the folder chosen from last time", false, "kit/deeper"},
      {"that folder removed since: the nearest one above", true, "kit"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    test::ScopedSettings settings;
    test::TempDir dir;
    test::writeFile(dir / "kit" / "deeper" / name, std::string("stand-in"));
    {
      OpenPanel first;
      first.setDirectory(toQString(dir / "kit" / "deeper"));
      first.show();
      auto* model = first.findChild<QFileSystemModel*>();
      auto* list = first.findChild<QListView*>(QStringLiteral("listView"));
      ASSERT_NE(model, nullptr);
      ASSERT_NE(list, nullptr);
      ASSERT_TRUE(waitUntil([&] { return model->index(toQString(dir / "kit" / "deeper" / name)).isValid(); }));
      QModelIndex index = model->index(toQString(dir / "kit" / "deeper" / name));
      if (list->model() != model) index = list->model()->index(index.row(), 0, list->rootIndex());
      list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
      first.convertButton()->click();
      ASSERT_EQ(first.chosenLocations().size(), 1u);
    }
    // Done between the two panels: kit/deeper was the folder last chosen from but is gone, and kit
    // is the nearest one above that is left.
    if (c.removeFolder) std::filesystem::remove_all(dir / "kit" / "deeper");

    OpenPanel again;
    // Read before show, so the panel has to set its folder while it is being built.
    EXPECT_EQ(std::filesystem::path(again.directory().absolutePath().toStdString()), dir / c.expected);
    EXPECT_EQ(again.viewMode(), QFileDialog::Detail);
    again.show();
    auto* tree = again.findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(tree, nullptr);
    EXPECT_TRUE(tree->isVisible());
    // The name column takes what the others leave, at least a long name and its icon.
    EXPECT_GE(tree->header()->sectionSize(0), tree->fontMetrics().horizontalAdvance(QString::fromStdString(name)) + 32);
    for (int column = 1; column < tree->header()->count(); ++column) {
      if (!tree->header()->isSectionHidden(column)) {
        EXPECT_LT(tree->header()->sectionSize(column), tree->header()->sectionSize(0)) << column;
      }
    }
  }
}

}  // namespace
}  // namespace korvalt
