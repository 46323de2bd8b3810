#include "shared/media/feed_warmup_scope.h"

#include <QQmlEngine>
#include <QQuickItem>

namespace vesk {

QString feedWarmupGroupText(FeedWarmupGroup group)
{
    return group == FeedWarmupGroup::Home ? QStringLiteral("FeedWarmupGroup.home")
                                          : QStringLiteral("FeedWarmupGroup.catalog");
}

std::optional<FeedWarmupGroup> FeedWarmupScope::groupOf(const QQuickItem* item)
{
    for (const QQuickItem* at = item; at; at = at->parentItem()) {
        const auto* scope = qobject_cast<FeedWarmupScope*>(
            qmlAttachedPropertiesObject<FeedWarmupScope>(const_cast<QQuickItem*>(at), false));
        if (scope && scope->m_group) {
            return scope->m_group;
        }
    }
    return std::nullopt;
}

QString FeedWarmupScope::groupName() const
{
    if (!m_group) {
        return {};
    }
    return *m_group == FeedWarmupGroup::Home ? QStringLiteral("home") : QStringLiteral("catalog");
}

void FeedWarmupScope::setGroupName(const QString& name)
{
    std::optional<FeedWarmupGroup> group;
    if (name == u"home") {
        group = FeedWarmupGroup::Home;
    } else if (name == u"catalog") {
        group = FeedWarmupGroup::Catalog;
    }
    if (group == m_group) {
        return;
    }
    m_group = group;
    Q_EMIT groupChanged();
}

} // namespace vesk
