#pragma once
// UTF-16 text helpers for the version file: conversion from and to UTF-8,
// a simple case fold, and the trimming sets of the parser.

#include <optional>
#include <string>
#include <string_view>

namespace korvalt {

// Decodes UTF-8; each bad step (see utf8.h) becomes U+FFFD. Never fails.
std::u16string toUtf16(std::string_view utf8);
// Decodes UTF-8, or gives nothing when any sequence is invalid.
std::optional<std::u16string> strictUtf16(std::string_view utf8);
// Encodes as UTF-8; an unpaired surrogate becomes U+FFFD.
std::string toUtf8(std::u16string_view text);

// One code unit to its lower-case partner where the mapping is one to one
// (ASCII, Latin-1, Latin Extended-A, Greek, Cyrillic); anything else as is.
char16_t foldCase(char16_t c);
bool equalsIgnoringCase(std::u16string_view a, std::u16string_view b);
bool startsWithIgnoringCase(std::u16string_view text, std::u16string_view prefix);
// 0-based index of the first match at or after from, ignoring case.
std::u16string_view::size_type findIgnoringCase(std::u16string_view haystack, std::u16string_view needle,
                                                std::u16string_view::size_type from = 0);
std::u16string replaceAllIgnoringCase(std::u16string_view text, std::u16string_view from, std::u16string_view to);
std::u16string replaceAll(std::u16string_view text, std::u16string_view from, std::u16string_view to);

// White space and line breaks: the space separators, tab, LF, VT, FF, CR,
// NEL, LINE SEPARATOR and PARAGRAPH SEPARATOR.
bool isWhitespaceOrNewline(char16_t c);
// Blanks: the space separators and tab, no line breaks.
bool isBlank(char16_t c);
std::u16string trimWhitespaceAndNewlines(std::u16string_view text);
std::u16string trimBlanks(std::u16string_view text);

}  // namespace korvalt
