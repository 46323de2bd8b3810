#pragma once

#include "core/json/json_value.h"

#include <QString>
#include <QStringList>

namespace vesk {

// One collection of saved publications. Its content keys are kind ":" id
// ("post:42", "short:7").
class SavedCollectionInfo {
public:
    struct Fields {
        QString id;
        QString title = QStringLiteral("Подборка");
        QString emoji = QStringLiteral("🔖");
        qint64 itemCount = 0;
        // A set in insertion order.
        QStringList contentKeys;

        friend bool operator==(const Fields&, const Fields&) = default;
    };

    SavedCollectionInfo() = default;
    explicit SavedCollectionInfo(Fields fields) : m(std::move(fields)) {}

    [[nodiscard]] static SavedCollectionInfo fromJson(const JsonObject& json);

    [[nodiscard]] const QString& id() const noexcept { return m.id; }
    [[nodiscard]] const QString& title() const noexcept { return m.title; }
    [[nodiscard]] const QString& emoji() const noexcept { return m.emoji; }
    [[nodiscard]] qint64 itemCount() const noexcept { return m.itemCount; }
    [[nodiscard]] const QStringList& contentKeys() const noexcept { return m.contentKeys; }

    // The identifier is taken in its JSON text form (42 and "42" alike).
    [[nodiscard]] bool contains(const QString& kind, const JsonValue& contentId) const;

    friend bool operator==(const SavedCollectionInfo&, const SavedCollectionInfo&) = default;

private:
    Fields m;
};

} // namespace vesk
