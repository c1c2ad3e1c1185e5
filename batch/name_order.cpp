#include "batch/name_order.h"

#include "batch/ascii_case.h"

namespace korvalt {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

unsigned char folded(char c) { return static_cast<unsigned char>(asciiLower(c)); }

int sign(bool less) { return less ? -1 : 1; }

// Compares the digit runs starting at i and j by value, whatever their
// length, and moves both past their runs. Of two equal values the one with
// fewer leading zeros is noted in zerosTie, used only when nothing else differs.
int compareNumbers(std::string_view a, std::size_t& i, std::string_view b, std::size_t& j, int& zerosTie) {
  const std::size_t startA = i;
  const std::size_t startB = j;
  while (i < a.size() && isDigit(a[i])) ++i;
  while (j < b.size() && isDigit(b[j])) ++j;
  std::size_t firstA = startA;
  std::size_t firstB = startB;
  while (firstA + 1 < i && a[firstA] == '0') ++firstA;
  while (firstB + 1 < j && b[firstB] == '0') ++firstB;
  const std::size_t lengthA = i - firstA;
  const std::size_t lengthB = j - firstB;
  if (lengthA != lengthB) return sign(lengthA < lengthB);
  const int digits = a.substr(firstA, lengthA).compare(b.substr(firstB, lengthB));
  if (digits != 0) return digits;
  const std::size_t zerosA = firstA - startA;
  const std::size_t zerosB = firstB - startB;
  if (zerosTie == 0 && zerosA != zerosB) zerosTie = sign(zerosA < zerosB);
  return 0;
}

int compareText(std::string_view a, std::string_view b, int& zerosTie) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (isDigit(a[i]) && isDigit(b[j])) {
      if (const int numbers = compareNumbers(a, i, b, j, zerosTie); numbers != 0) return numbers;
      continue;
    }
    const unsigned char x = folded(a[i]);
    const unsigned char y = folded(b[j]);
    if (x != y) return sign(x < y);
    ++i;
    ++j;
  }
  const std::size_t restA = a.size() - i;
  const std::size_t restB = b.size() - j;
  return restA == restB ? 0 : sign(restA < restB);
}

// The name without its extension; a leading dot starts no extension.
std::string_view stem(std::string_view name) {
  const auto dot = name.rfind('.');
  return dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot);
}

}  // namespace

bool nameOrderLess(std::string_view a, std::string_view b) {
  // Stems first, so "take.wav" comes before "take 2.wav".
  const std::string_view stemA = stem(a);
  const std::string_view stemB = stem(b);
  int zerosTie = 0;
  if (const int stems = compareText(stemA, stemB, zerosTie); stems != 0) return stems < 0;
  if (const int extensions = compareText(a.substr(stemA.size()), b.substr(stemB.size()), zerosTie); extensions != 0) {
    return extensions < 0;
  }
  if (zerosTie != 0) return zerosTie < 0;
  return a < b;
}

}  // namespace korvalt
