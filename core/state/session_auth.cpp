#include "core/state/session_auth.h"

#include "core/json/json_value.h"
#include "core/json/json_writer.h"
#include "core/util/sha256.h"
#include "core/util/text_checks.h"

#include <QRegularExpression>

namespace vesk {

bool looksLikeJwtToken(QStringView token)
{
    const QStringView trimmed = token.trimmed();
    if (trimmed.isEmpty() || trimmed.contains(u' ')) {
        return false;
    }
    const QList<QStringView> parts = trimmed.split(u'.');
    if (parts.size() != 3) {
        return false;
    }
    static const QRegularExpression kPart = anchoredRegex(u"[A-Za-z0-9_-]+={0,2}");
    for (const QStringView part : parts) {
        if (part.isEmpty() || !fullMatch(kPart, part)) {
            return false;
        }
    }
    return true;
}

QString normalizeAuthSchemeForToken(QStringView token, QStringView storedScheme)
{
    const QString scheme = storedScheme.trimmed().toString();
    if (looksLikeJwtToken(token) && (scheme.isEmpty() || scheme.compare(u"token", Qt::CaseInsensitive) == 0)) {
        return QStringLiteral("Bearer");
    }
    return scheme.isEmpty() ? QStringLiteral("Token") : scheme;
}

QString sessionIdentityBindingFor(const std::optional<QString>& token, const QString& authScheme,
                                  const std::optional<QString>& sessionId)
{
    const JsonArray parts{JsonValue(token.value_or(QString())), JsonValue(authScheme),
                          JsonValue(sessionId.value_or(QString()))};
    return QString::fromLatin1(sha256(writeJson(JsonValue(parts))).toBase64());
}

} // namespace vesk
