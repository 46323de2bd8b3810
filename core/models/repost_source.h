#pragma once

#include "core/json/json_value.h"
#include "core/models/vesk_item.h"

#include <QString>

#include <optional>

namespace vesk {

// The vesk and comment of a repost.
class RepostSource {
public:
    RepostSource() = default;
    RepostSource(QString id, VeskItem vesk, QString repostText)
        : m_id(std::move(id)), m_vesk(std::move(vesk)), m_repostText(std::move(repostText))
    {
    }

    // Absent when the value has no id or no vesk map.
    [[nodiscard]] static std::optional<RepostSource> fromJson(const JsonValue& value);

    [[nodiscard]] const QString& id() const noexcept { return m_id; }
    [[nodiscard]] const VeskItem& vesk() const noexcept { return m_vesk; }
    [[nodiscard]] const QString& repostText() const noexcept { return m_repostText; }

    friend bool operator==(const RepostSource&, const RepostSource&) = default;

private:
    QString m_id;
    VeskItem m_vesk;
    QString m_repostText;
};

// For a repost row, the vesk of the reposted publication ("original_vesk",
// else "vesk"); absent otherwise.
[[nodiscard]] std::optional<VeskItem> originalRepostVesk(const JsonObject& row);

// The reposted publication's id: the last ":"-separated part of the trimmed
// repost id ("post:17" gives "17").
[[nodiscard]] QString repostTargetId(const QString& repostId);

} // namespace vesk
