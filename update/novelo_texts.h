#pragma once
// Texts of the update window as Qt strings. Look them up with trNovelo (so
// the catalog extraction finds them) and convert with qtText.

#include <QString>
#include <QStringList>
#include <string>

#include "texts.h"

namespace korvalt {

inline QString qtText(const std::string& utf8) { return QString::fromStdString(utf8); }

// Fills "%@" with the arguments in order and "%1$@", "%2$@", … by number, so
// a translation may reorder them; "%%" is a percent sign. Arguments are
// inserted as they are, never scanned for placeholders themselves.
QString fillPlaceholders(const QString& format, const QStringList& args);

}  // namespace korvalt
