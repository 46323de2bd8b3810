#include "shared/markup/markup_taps.h"

#include "shared/markup/markup_document.h"

namespace vesk {

QString MarkupTaps::add(const text::MarkupRun& run)
{
    if (!run.tappable()) {
        return QString();
    }
    m_taps.push_back(run.tap);
    return markupAnchor(static_cast<qsizetype>(m_taps.size()) - 1);
}

const text::MarkupTap* MarkupTaps::find(const QString& anchor) const
{
    const qsizetype index = markupAnchorIndex(anchor);
    if (index < 0 || index >= static_cast<qsizetype>(m_taps.size())) {
        return nullptr;
    }
    return &m_taps[static_cast<std::size_t>(index)];
}

QString MarkupTaps::hoverText(const QString& anchor) const
{
    const text::MarkupTap* tap = find(anchor);
    if (!tap) {
        return QString();
    }
    if (const auto* link = std::get_if<QString>(tap)) {
        return *link;
    }
    if (const auto* mention = std::get_if<MentionTarget>(tap)) {
        return u'@' + mention->handle();
    }
    return QString();
}

QVariantMap mentionVariant(const MentionTarget& target)
{
    return {
        {QStringLiteral("entityType"),
         target.entityType() == MentionEntityType::Vesk ? QStringLiteral("vesk") : QStringLiteral("user")},
        {QStringLiteral("entityId"), target.entityId()},
        {QStringLiteral("handle"), target.handle()},
        {QStringLiteral("displayName"), target.displayName()},
        {QStringLiteral("avatarUrl"), target.avatarUrl()},
    };
}

} // namespace vesk
