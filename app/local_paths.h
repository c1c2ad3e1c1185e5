#pragma once
// File locations cross between Qt and the batch core as the file system's
// own bytes, so names survive the trip unchanged.

#include <QFile>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <vector>

namespace korvalt {

inline std::filesystem::path toPath(const QString& text) {
  return std::filesystem::path(QFile::encodeName(text).toStdString());
}

inline QString toQString(const std::filesystem::path& path) {
  return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

inline std::vector<std::filesystem::path> toPaths(const QStringList& texts) {
  std::vector<std::filesystem::path> paths;
  paths.reserve(static_cast<std::size_t>(texts.size()));
  for (const QString& text : texts) paths.push_back(toPath(text));
  return paths;
}

}  // namespace korvalt
