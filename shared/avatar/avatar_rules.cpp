#include "shared/avatar/avatar_rules.h"

#include "core/models/tolvane_user.h"
#include "core/text/grapheme.h"


#include <array>

namespace vesk {

namespace {

constexpr std::array<std::array<QRgb, 2>, 6> kPairs{{
    {0xFF397BFF, 0xFF5262F5},
    {0xFF5262F5, 0xFF5262F5},
    {0xFF5262F5, 0xFFFF2D8D},
    {0xFFFF2D8D, 0xFFFF4E3D},
    {0xFF0EA5E9, 0xFF16A34A},
    {0xFF111827, 0xFF5262F5},
}};

} // namespace

AvatarColorPair avatarColors(QStringView seed)
{
    qint64 h = 17;
    for (const QChar unit : seed) {
        h += 31 * static_cast<qint64>(unit.unicode());
    }
    const qint64 k = ((h % 6) + 6) % 6;
    const auto& pair = kPairs[static_cast<std::size_t>(k)];
    return {QColor::fromRgba(pair[0]), QColor::fromRgba(pair[1])};
}

QString avatarSeed(QStringView username, QStringView displayName, QStringView id)
{
    QString seed;
    seed.reserve(username.size() + displayName.size() + id.size() + 2);
    seed.append(username).append(QLatin1Char(':')).append(displayName).append(QLatin1Char(':')).append(id);
    return seed;
}

QString avatarSeed(const TolvaneUser& user)
{
    return avatarSeed(user.username(), user.displayName(), user.id());
}

QString avatarInitial(QStringView displayName)
{
    if (displayName.isEmpty()) {
        return QStringLiteral("V");
    }
    return displayName.first(text::graphemeEnds(displayName).front()).toString().toUpper();
}

QString avatarAccessibleName(QStringView displayName, QStringView username)
{
    const QStringView shown = displayName.trimmed().isEmpty() ? username : displayName;
    return QStringLiteral("Аватар ").append(shown);
}

QVariantList AvatarRules::colors(const QString& seed) const
{
    const AvatarColorPair pair = avatarColors(seed);
    return {pair.first, pair.second};
}

} // namespace vesk
