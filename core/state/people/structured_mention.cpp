#include "core/state/people/structured_mention.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vesk {

namespace {

constexpr qsizetype kMaxPayloadEntries = 64;

[[nodiscard]] bool isHandleCharacter(QChar c) noexcept
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_'
        || u == u'.';
}

[[nodiscard]] qint64 offsetOf(const JsonValue& value)
{
    if (value.isInt()) {
        return value.toInt();
    }
    if (value.isDouble()) {
        const double d = std::trunc(value.toDouble());
        // NaN and values beyond int64 can never be a text offset.
        if (!(d >= -9.0e18 && d <= 9.0e18)) {
            return -1;
        }
        return static_cast<qint64>(d);
    }
    return -1;
}

} // namespace

StructuredMentionReference StructuredMentionReference::fromJson(const JsonObject& entry)
{
    return StructuredMentionReference(MentionTarget::fromJson(entry), offsetOf(entry.value(u"start")),
                                      offsetOf(entry.value(u"end")));
}

JsonValue StructuredMentionReference::toJson() const
{
    JsonObject out;
    out.insert(QStringLiteral("entity_type"),
               m_target.entityType() == MentionEntityType::Vesk ? QStringLiteral("vesk") : QStringLiteral("user"));
    out.insert(QStringLiteral("entity_id"), m_target.entityId());
    out.insert(QStringLiteral("handle"), m_target.handle());
    out.insert(QStringLiteral("start"), m_start);
    out.insert(QStringLiteral("end"), m_end);
    return JsonValue(std::move(out));
}

bool StructuredMentionReference::matchesText(QStringView text) const
{
    const qint64 length = text.size();
    if (m_start < 0 || m_start >= m_end || m_end > length) {
        return false;
    }
    const QStringView written = text.mid(m_start, m_end - m_start);
    if (written.size() != m_target.handle().size() + 1 || written.front() != u'@'
        || written.mid(1).compare(m_target.handle(), Qt::CaseInsensitive) != 0) {
        return false;
    }
    if (m_start > 0 && isHandleCharacter(text[m_start - 1])) {
        return false;
    }
    return !(m_end < length && isHandleCharacter(text[m_end]));
}

StructuredMentionReference StructuredMentionReference::shifted(qint64 delta) const
{
    return StructuredMentionReference(m_target, m_start + delta, m_end + delta);
}

std::vector<StructuredMentionReference> structuredMentionsFromPayload(const JsonValue& payload, QStringView text)
{
    std::vector<StructuredMentionReference> out;
    if (!payload.isArray()) {
        return out;
    }
    const JsonArray& entries = payload.toArray();
    const qsizetype count = std::min(entries.size(), kMaxPayloadEntries);
    for (qsizetype i = 0; i < count; ++i) {
        const JsonValue& entry = entries.at(i);
        if (!entry.isObject()) {
            continue;
        }
        StructuredMentionReference reference = StructuredMentionReference::fromJson(entry.toObject());
        if (reference.target().entityId().isEmpty() || reference.target().handle().isEmpty()
            || !reference.matchesText(text)) {
            continue;
        }
        const bool repeated = std::any_of(out.begin(), out.end(), [&](const StructuredMentionReference& kept) {
            return kept.start() == reference.start() && kept.end() == reference.end();
        });
        if (!repeated) {
            out.push_back(std::move(reference));
        }
    }
    std::stable_sort(out.begin(), out.end(), [](const StructuredMentionReference& a,
                                                const StructuredMentionReference& b) { return a.start() < b.start(); });
    return out;
}

} // namespace vesk
