#include "core/state/content/active_vesk_rules.h"

#include "core/state/content/content_part.h"
#include "core/state/content/content_recommendability.h"
#include "core/state/host/state_host.h"
#include "core/state/vesks/app_state_vesks.h"

#include <QSet>

#include <algorithm>

namespace vesk {

QList<VeskItem> recommendableVesks(const QList<VeskItem>& known)
{
    QList<VeskItem> vesks;
    QSet<QString> seen;
    for (const VeskItem& vesk : known) {
        if (vesk.isPersonalProfile() || !isRecommendableVesk(vesk)) {
            continue;
        }
        const QString key = vesk.id().isEmpty() ? QStringLiteral("slug:") + vesk.slug() : QStringLiteral("id:") + vesk.id();
        if (!seen.contains(key)) {
            seen.insert(key);
            vesks.append(vesk);
        }
    }
    std::stable_sort(vesks.begin(), vesks.end(),
                     [](const VeskItem& a, const VeskItem& b) { return a.subscribers() > b.subscribers(); });
    return vesks;
}

JsonObject withActiveVesk(const JsonObject& body, const std::optional<VeskItem>& active)
{
    if (!active || active->id().isEmpty() || body.contains(u"vesk_id") || body.contains(u"vesk_slug")) {
        return body;
    }
    JsonObject named{{QStringLiteral("vesk_id"), active->id()}};
    for (const JsonObject::Entry& entry : body) {
        named.insert(entry.key, entry.value);
    }
    return named;
}

bool requireActiveVesk(StateHost& host, const QString& actionLabel, const std::optional<QString>& veskId,
                       const QString& permission, const std::optional<VeskItem>& active,
                       const QList<VeskItem>& manageable)
{
    std::optional<VeskItem> target;
    if (!veskId) {
        target = active;
    } else {
        const auto found = std::find_if(manageable.cbegin(), manageable.cend(),
                                        [&veskId](const VeskItem& vesk) { return vesk.id() == *veskId; });
        if (found != manageable.cend()) {
            target = *found;
        }
    }
    if (target && (permission.isEmpty() || target->hasPermission(permission))) {
        return true;
    }
    if (!target) {
        host.setError(QStringLiteral("Сначала создайте веск: публикации выходят только от канала."));
    } else if (!actionLabel.isEmpty()) {
        host.setError(QStringLiteral("Нет прав: ") + actionLabel + u'.');
    } else {
        host.setError(QStringLiteral("Нет прав для этого действия в активном веске."));
    }
    host.emit();
    return false;
}

QList<VeskItem> ContentPart::recommendableVesks() const
{
    return vesk::recommendableVesks(m_vesks.knownVesks());
}

bool ContentPart::requireActiveVesk(const QString& actionLabel, const std::optional<QString>& veskId,
                                    const QString& permission)
{
    return vesk::requireActiveVesk(m_host, actionLabel, veskId, permission, m_vesks.activeVesk(),
                                   m_vesks.manageableVesks());
}

JsonObject ContentPart::withActiveVesk(const JsonObject& body) const
{
    return vesk::withActiveVesk(body, m_vesks.activeVesk());
}

} // namespace vesk
