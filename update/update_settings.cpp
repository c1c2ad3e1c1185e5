/*
 * Supplies an address that a stored setting can override and a version fixed at compile time.
 */
#include "update/update_settings.h"

#include <QSettings>

namespace korvalt {

QString defaultVersionFileAddress() {
  return QStringLiteral("https://" KORVALT_UPDATE_HOST "/resources/downloadversion.txt");
}

QString versionFileAddress() {
  const QSettings settings;
  // The default applies only when the key is absent.
  return settings.value(QStringLiteral("VersionFileURL"), defaultVersionFileAddress()).toString();
}

QString installedVersion() {
#ifdef KORVALT_VERSION
  return QStringLiteral(KORVALT_VERSION);
#else
  return QString();
#endif
}

}  // namespace korvalt
