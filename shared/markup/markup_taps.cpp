#include "shared/markup/markup_taps.h"

#include "core/json/json_value.h"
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
    if (const auto* mention = std::get_if<text::MentionTap>(tap)) {
        return u'@' + mention->target().handle();
    }
    return QString();
}

std::vector<StyledRun> markupDocumentRuns(QStringView text, bool formatted, text::MarkupTaps allowed,
                                          const QVariant& mentions, const MarkupLook& look, MarkupTaps& taps)
{
    std::vector<StyledRun> runs;
    for (const text::MarkupRun& run : text::veskFormattedSpans(text, formatted, allowed, jsonFromVariant(mentions))) {
        runs.push_back(styledRun(run, look, taps.add(run)));
    }
    return runs;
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
