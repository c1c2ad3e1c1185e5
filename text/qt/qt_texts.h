#pragma once
// The text library's texts as QString, for the window side. Look texts up
// with qtTr or qtTrNovelo (the catalog extraction knows both names).

#include <QString>
#include <QStringList>
#include <string>

#include "text/texts.h"

namespace korvalt {

// UTF-8 text of the text library, the engine or the batch core.
inline QString qtText(const std::string& utf8) { return QString::fromStdString(utf8); }

// msgid looked up in the main table.
inline QString qtTr(const char* msgid) { return qtText(tr(msgid)); }
// msgid looked up in the update window's table.
inline QString qtTrNovelo(const char* msgid) { return qtText(trNovelo(msgid)); }

// formatText for QString: "%@" in order, "%1$@", … by number, "%%".
QString fillPlaceholders(const QString& format, const QStringList& args);

}  // namespace korvalt
