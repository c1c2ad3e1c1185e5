#pragma once
// The version file's scrambling: fixed for the program and for the maker's
// tool, since files encoded by one are decoded by the other. Changing any
// value here makes every published version file unreadable.

#include <array>
#include <string_view>

namespace korvalt {

// Highest code point the codec reads, in either direction. Well below the
// surrogates, so the replacement character of a damaged download (U+FFFD)
// and anything outside the Basic Multilingual Plane is refused.
inline constexpr char32_t kCodecInputLimit = 0x2FFF;

// Position counters: each runs 0, 1, …, period − 1 and starts again; the
// offset added at a position is the weighted sum of the counters plus a
// constant, so it lies between kCodecOffsetConstant and kCodecLargestOffset.
struct CodecCounter {
  int period;
  int weight;
};
inline constexpr std::array<CodecCounter, 3> kCodecCounters{{{5, 3}, {7, 2}, {11, 1}}};
inline constexpr int kCodecOffsetConstant = 1;

constexpr int largestCodecOffset() {
  int largest = kCodecOffsetConstant;
  for (const CodecCounter& counter : kCodecCounters) largest += counter.weight * (counter.period - 1);
  return largest;
}
inline constexpr int kCodecLargestOffset = largestCodecOffset();
// Positive offsets keep every shifted character a valid scalar of one code unit.
static_assert(kCodecOffsetConstant > 0 && kCodecInputLimit + kCodecLargestOffset < 0xD800);

// Long forms shortened to tokens before scrambling. A long form that holds
// another row's long form comes first; tokens hold no letter, digit run or
// "$" that ordinary wording or the file's own syntax would use.
struct Abbreviation {
  std::u16string_view longForm;
  std::u16string_view token;
};
inline constexpr std::array<Abbreviation, 7> abbreviationTable{{
    {u"https://www.korvalt.example/downloads/", u"^~1"},
    {u"https://www.korvalt.example/", u"^~2"},
    {u"https://", u"^~3"},
    {u"Korvalt", u"^~4"},
    {u"Feldmark", u"^~5"},
    {u"Tonbrecht", u"^~6"},
    {u"Lautwerk", u"^~7"},
}};

}  // namespace korvalt
