#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QStringView>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace vesk {

class TolvaneUser;

// Two gradient colours of a person's initial.
struct AvatarColorPair {
    QColor first;
    QColor second;

    friend bool operator==(const AvatarColorPair&, const AvatarColorPair&) = default;
};

// The same person always gets the same pair: a 64-bit sum over the seed's
// UTF-16 units picks one of six fixed pairs.
[[nodiscard]] AvatarColorPair avatarColors(QStringView seed);
// username ":" display name ":" identifier.
[[nodiscard]] QString avatarSeed(QStringView username, QStringView displayName, QStringView id);
[[nodiscard]] QString avatarSeed(const TolvaneUser& user);
// The display name's first grapheme cluster in upper case (an emoji of
// several code points stays whole), else "V".
[[nodiscard]] QString avatarInitial(QStringView displayName);
// "Аватар " and the display name, or the username when the trimmed name is blank.
[[nodiscard]] QString avatarAccessibleName(QStringView displayName, QStringView username);

// The avatar rules for QML.
class AvatarRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit AvatarRules(QObject* parent = nullptr) : QObject(parent) {}

    // [first, second] of the seed's pair.
    Q_INVOKABLE [[nodiscard]] QVariantList colors(const QString& seed) const;
    Q_INVOKABLE [[nodiscard]] QString seed(const QString& username, const QString& displayName, const QString& id) const
    {
        return avatarSeed(username, displayName, id);
    }
    Q_INVOKABLE [[nodiscard]] QString initial(const QString& displayName) const { return avatarInitial(displayName); }
    Q_INVOKABLE [[nodiscard]] QString accessibleName(const QString& displayName, const QString& username) const
    {
        return avatarAccessibleName(displayName, username);
    }
};

} // namespace vesk
