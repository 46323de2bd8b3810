#pragma once

#include <QString>

#include <optional>

namespace vesk {

class TolvaneUser;

// The stored copy of the signed-in user: {"binding", "user": {"id", "name",
// "username", "avatar_url", "is_active", "is_creator", "is_verified"}}.
[[nodiscard]] QString sessionIdentityDocument(const QString& binding, const TolvaneUser& user);

// The user of a document written for `binding`, when it names a usable
// account (an identifier other than "" and "0", and a username); none for
// another binding, bad JSON or an unusable user.
[[nodiscard]] std::optional<TolvaneUser> sessionIdentityUser(const QString& document, const QString& binding);

} // namespace vesk
