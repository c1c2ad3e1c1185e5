/*
 * Expands numbered and sequential placeholders in one pass over the format, copying everything
 * else through.
 */
#include "novelo_texts.h"

namespace korvalt {

QString fillPlaceholders(const QString& format, const QStringList& args) {
  QString out;
  out.reserve(format.size() + 32);
  qsizetype next = 0;
  qsizetype i = 0;
  while (i < format.size()) {
    if (format[i] != u'%' || i + 1 >= format.size()) {
      out += format[i++];
      continue;
    }
    if (format[i + 1] == u'%') {
      out += u'%';
      i += 2;
      continue;
    }
    if (format[i + 1] == u'@') {
      if (next < args.size()) out += args[next];
      // Counts on even when the argument is missing, which then leaves nothing in the text.
      ++next;
      i += 2;
      continue;
    }
    qsizetype j = i + 1;
    qsizetype number = 0;
    // The bound on number stops a long run of digits from overflowing it.
    while (j < format.size() && format[j].isDigit() && number < 1000) {
      number = number * 10 + format[j].digitValue();
      ++j;
    }
    if (j > i + 1 && j + 1 < format.size() && format[j] == u'$' && format[j + 1] == u'@') {
      if (number >= 1 && number <= args.size()) out += args[number - 1];
      i = j + 2;
      continue;
    }
    // A percent sign that starts no placeholder is kept as text, and scanning goes on right behind
    // it.
    out += format[i++];
  }
  return out;
}

}  // namespace korvalt
