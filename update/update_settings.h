#pragma once
// Where the update check looks and what it compares with.

#include <QString>

namespace korvalt {

// The setting "VersionFileURL" of the program's settings (the application's
// own QSettings, as for the window's check boxes), or the maker's address
// built in at compile time.
QString versionFileAddress();
QString defaultVersionFileAddress();

// The program's own version; empty when the build gives none.
QString installedVersion();

}  // namespace korvalt
