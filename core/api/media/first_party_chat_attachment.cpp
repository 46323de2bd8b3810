#include "core/api/media/first_party_chat_attachment.h"

#include "core/media/media_url_trust.h"
#include "core/util/url_utils.h"

namespace vesk {

namespace {

QString normalizedHost(const QUrl& uri)
{
    QString host = url::hostAce(uri);
    if (host.endsWith(u'.')) {
        host.chop(1);
    }
    return host;
}

} // namespace

bool isAuthorizedFirstPartyChatAttachmentUri(const QUrl& uri, const QUrl& apiBase)
{
    if (!isProtectedChatAttachmentUri(uri) || !uri.userInfo(QUrl::FullyEncoded).isEmpty()) {
        return false;
    }
    const QString host = normalizedHost(uri);
    return !host.isEmpty() && uri.scheme().toLower() == apiBase.scheme().toLower()
        && host == normalizedHost(apiBase) && url::effectivePort(uri) == url::effectivePort(apiBase);
}

} // namespace vesk
