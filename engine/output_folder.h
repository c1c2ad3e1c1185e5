#pragma once

#include <filesystem>

namespace korvalt {

// Creates the output's folder with its missing parents, or throws a
// WriteError. A link on the way that leads nowhere is named as missing, not
// with the "File exists" the system gives for it. Each folder it creates is
// on the disk, with its name in its parent, before it returns, and no other
// thread of the process finds the folder before that.
void createOutputFolder(const std::filesystem::path& folder);

// Makes the names in folder durable: a name linked or renamed into it
// survives a power cut once this returns. Throws a WriteError on failure.
// Where the system has no such flush for a folder (Windows, whose file
// systems journal their names themselves) it does what it can and never fails.
void flushFolder(const std::filesystem::path& folder);

}  // namespace korvalt
