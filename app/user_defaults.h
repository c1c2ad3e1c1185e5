#pragma once
// The per-user settings of the desktop program, in one store.

#include <QSettings>

namespace korvalt {

inline QSettings userDefaults() { return QSettings(QStringLiteral("Korvalt"), QStringLiteral("Korvalt")); }

}  // namespace korvalt
