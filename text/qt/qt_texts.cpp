/*
 * Passes format and arguments through UTF-8 and back, so QString texts follow the same placeholder
 * rules as formatText.
 */
#include "text/qt/qt_texts.h"

#include <vector>

namespace korvalt {

QString fillPlaceholders(const QString& format, const QStringList& args) {
  std::vector<std::string> utf8;
  utf8.reserve(static_cast<std::size_t>(args.size()));
  for (const QString& arg : args) utf8.push_back(arg.toStdString());
  return qtText(formatText(format.toStdString(), utf8));
}

}  // namespace korvalt
