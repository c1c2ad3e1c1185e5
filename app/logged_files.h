#pragma once
// Which file each line of the log stands for: the lines of a file's report
// (its warnings too) lead back to its source and output.

#include <QString>
#include <filesystem>
#include <vector>

namespace korvalt {

struct LoggedFile {
  std::filesystem::path source;
  std::filesystem::path output;  // empty when no output was written
  QString report;                // the file's report line, the reason of a failure among it
};

class LoggedFiles {
 public:
  // The file whose report takes lines lines of the log from firstLine on.
  void add(int firstLine, int lines, LoggedFile file);
  // The file that line belongs to; nullptr for a line of no file.
  const LoggedFile* at(int line) const;
  std::size_t size() const { return m_entries.size(); }

 private:
  struct Entry {
    int firstLine = 0;
    int lines = 0;
    LoggedFile file;
  };
  std::vector<Entry> m_entries;  // in line order
};

}  // namespace korvalt
