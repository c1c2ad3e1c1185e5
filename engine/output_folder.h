#pragma once

#include <filesystem>

namespace korvalt {

// Creates the output's folder with its missing parents, or throws a
// WriteError. A link on the way that leads nowhere is named as missing, not
// with the "File exists" the system gives for it.
void createOutputFolder(const std::filesystem::path& folder);

}  // namespace korvalt
