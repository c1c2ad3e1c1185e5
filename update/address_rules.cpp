/*
 * Judges addresses by scheme and host, for fetching and for opening; openableLink parses text
 * first, then applies isOpenableLink.
 */
#include "update/address_rules.h"

#include <QHostAddress>

namespace korvalt {

namespace {

bool isLoopbackHost(const QString& host) {
  QHostAddress address;
  if (address.setAddress(host)) return address.isLoopback();
  return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0;
}

bool hasScheme(const QUrl& url, const char* scheme) {
  return url.scheme().compare(QLatin1String(scheme), Qt::CaseInsensitive) == 0;
}

}  // namespace

bool isFetchableAddress(const QUrl& url) {
  if (!url.isValid() || url.host().isEmpty()) return false;
  return hasScheme(url, "https") || (hasScheme(url, "http") && isLoopbackHost(url.host()));
}

bool isOpenableLink(const QUrl& url) {
  return url.isValid() && !url.host().isEmpty() && url.userInfo().isEmpty() &&
         (hasScheme(url, "https") || hasScheme(url, "http"));
}

QUrl openableLink(const QString& text) {
  const QUrl url(text.trimmed(), QUrl::StrictMode);
  return isOpenableLink(url) ? url : QUrl();
}

}  // namespace korvalt
