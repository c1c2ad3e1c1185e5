#pragma once
// Which addresses the update check fetches and which links it opens.

#include <QUrl>

namespace korvalt {

// The version file is fetched over https only; plain http is allowed just
// for a loopback host, as a local test server uses.
bool isFetchableAddress(const QUrl& url);

// Links read from the downloaded file open only as web pages: http or https
// with a host. Any other scheme could start a local program or file; a user
// name or password in a link is a way to disguise its host.
bool isOpenableLink(const QUrl& url);

// The link as openLink reads it (trimmed, strictly parsed), or an empty
// address when it would not be opened.
QUrl openableLink(const QString& text);

}  // namespace korvalt
