#pragma once

#include "core/json/json_value.h"
#include "core/state/people/mention_target.h"

#include <QString>
#include <QStringView>

#include <vector>

namespace vesk {

// A mention picked from the suggestions: its target and the range of the
// "@handle" in one text, in UTF-16 offsets (end exclusive). It means
// something only beside that text and stops matching once the handle or a
// character touching it changes.
class StructuredMentionReference {
public:
    StructuredMentionReference() = default;
    StructuredMentionReference(MentionTarget target, qint64 start, qint64 end)
        : m_target(std::move(target)), m_start(start), m_end(end)
    {
    }

    // Target from the same object; "start" and "end" as numbers truncated
    // towards zero, -1 when absent, null or not a number.
    [[nodiscard]] static StructuredMentionReference fromJson(const JsonObject& entry);
    // The five payload keys, in payload order.
    [[nodiscard]] JsonValue toJson() const;

    [[nodiscard]] bool matchesText(QStringView text) const;
    [[nodiscard]] StructuredMentionReference shifted(qint64 delta) const;

    [[nodiscard]] const MentionTarget& target() const noexcept { return m_target; }
    [[nodiscard]] qint64 start() const noexcept { return m_start; }
    [[nodiscard]] qint64 end() const noexcept { return m_end; }

    friend bool operator==(const StructuredMentionReference&, const StructuredMentionReference&) = default;

private:
    MentionTarget m_target;
    qint64 m_start = -1;
    qint64 m_end = -1;
};

// The references of a stored or received payload that match text: at most
// the first 64 entries are looked at, entries without an id or handle and
// repeated ranges are dropped, and the rest come sorted by start. Anything
// that is not a list gives none.
[[nodiscard]] std::vector<StructuredMentionReference> structuredMentionsFromPayload(const JsonValue& payload,
                                                                                    QStringView text);

} // namespace vesk
