#pragma once

#include "core/json/json_value.h"

#include <QString>

namespace vesk {

// A vesk's category with its subcategory.
class VeskTopicItem {
public:
    VeskTopicItem() = default;
    VeskTopicItem(QString category, QString subcategory)
        : m_category(std::move(category)), m_subcategory(std::move(subcategory))
    {
    }

    [[nodiscard]] static VeskTopicItem fromJson(const JsonObject& json);
    // Exactly "category" and "subcategory", in this order.
    [[nodiscard]] JsonObject toJson() const;

    [[nodiscard]] const QString& category() const noexcept { return m_category; }
    [[nodiscard]] const QString& subcategory() const noexcept { return m_subcategory; }
    // "category · subcategory", or the category alone.
    [[nodiscard]] QString label() const;

    friend bool operator==(const VeskTopicItem&, const VeskTopicItem&) = default;

private:
    QString m_category;
    QString m_subcategory;
};

} // namespace vesk
