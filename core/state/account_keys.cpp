#include "core/state/account_keys.h"

#include "core/models/tolvane_user.h"
#include "core/util/text_checks.h"

#include <QRegularExpression>

namespace vesk {

QString normalizeUsername(QStringView text)
{
    QString name = text.trimmed().toString();
    qsizetype at = 0;
    while (at < name.size() && name[at] == u'@') {
        ++at;
    }
    name.remove(0, at);
    static const QRegularExpression kWhiteSpace(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    name.remove(kWhiteSpace);
    name = name.toLower();
    static const QRegularExpression kAllowed = anchoredRegex(u"[a-z0-9_.-]+");
    return fullMatch(kAllowed, name) ? name : QString();
}

QString accountPrefsSuffixFor(const TolvaneUser& user)
{
    const QString id = user.id().trimmed();
    if (!id.isEmpty() && id != u"0") {
        return QStringLiteral("id:") + id;
    }
    const QString username = normalizeUsername(user.username());
    if (!username.isEmpty()) {
        return QStringLiteral("user:") + username;
    }
    return QStringLiteral("anonymous");
}

QString accountPrefsKeyFor(QStringView base, const TolvaneUser& user)
{
    return base.toString() + QLatin1Char(':') + accountPrefsSuffixFor(user);
}

} // namespace vesk
