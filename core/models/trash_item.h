#pragma once

#include "core/json/json_value.h"
#include "core/util/instant.h"

#include <QString>

#include <optional>

namespace vesk {

// A deleted item that may be restored ("post", "short", "story",
// "highlight", "vesk"). Screens also build one from an item they hold, with
// canRestore true and no restoreUntil, to restore it.
class TrashItem {
public:
    struct Fields {
        QString type;
        QString id;
        QString title = QStringLiteral("Без названия");
        std::optional<Instant> restoreUntil;
        bool canRestore = false;

        friend bool operator==(const Fields&, const Fields&) = default;
    };

    TrashItem() = default;
    explicit TrashItem(Fields fields) : m(std::move(fields)) {}

    [[nodiscard]] static TrashItem fromJson(const JsonObject& json);

    [[nodiscard]] const QString& type() const noexcept { return m.type; }
    [[nodiscard]] const QString& id() const noexcept { return m.id; }
    [[nodiscard]] const QString& title() const noexcept { return m.title; }
    [[nodiscard]] const std::optional<Instant>& restoreUntil() const noexcept { return m.restoreUntil; }
    [[nodiscard]] bool canRestore() const noexcept { return m.canRestore; }

    friend bool operator==(const TrashItem&, const TrashItem&) = default;

private:
    Fields m;
};

} // namespace vesk
