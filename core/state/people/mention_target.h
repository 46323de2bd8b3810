#pragma once

#include "core/json/json_value.h"

#include <QString>

namespace vesk {

class TolvaneUser;

enum class MentionEntityType { User, Vesk };

// The target of a structured mention: a user or a vesk with its handle
// (username or slug, no "@"), name and avatar.
class MentionTarget {
public:
    struct Fields {
        MentionEntityType entityType = MentionEntityType::User;
        QString entityId;
        QString handle;
        QString displayName;
        QString avatarUrl;
        bool verified = false;

        friend bool operator==(const Fields&, const Fields&) = default;
    };

    MentionTarget() = default;
    explicit MentionTarget(Fields fields) : m(std::move(fields)) {}

    [[nodiscard]] static MentionTarget fromJson(const JsonObject& json);
    [[nodiscard]] static MentionTarget user(const TolvaneUser& user);

    [[nodiscard]] MentionEntityType entityType() const noexcept { return m.entityType; }
    [[nodiscard]] const QString& entityId() const noexcept { return m.entityId; }
    [[nodiscard]] const QString& handle() const noexcept { return m.handle; }
    [[nodiscard]] const QString& displayName() const noexcept { return m.displayName; }
    [[nodiscard]] const QString& avatarUrl() const noexcept { return m.avatarUrl; }
    [[nodiscard]] bool verified() const noexcept { return m.verified; }

    // "vesk:" or "user:" followed by the entity id: what makes two the same.
    [[nodiscard]] QString identityKey() const;

    friend bool operator==(const MentionTarget&, const MentionTarget&) = default;

private:
    Fields m;
};

} // namespace vesk
