#pragma once
// Which addresses the update check fetches and which links it opens.

#include <QUrl>

namespace korvalt {

// The version file is fetched over https only; plain http is allowed just
// for a loopback host, as a local test server uses.
bool isFetchableAddress(const QUrl& url);

// Links read from the downloaded file open only as web pages: http or https
// with a host. Any other scheme could start a local program or file.
bool isOpenableLink(const QUrl& url);

}  // namespace korvalt
