#pragma once

#include "core/state/people/mention_target.h"

#include <QFlags>
#include <QString>
#include <QStringView>

#include <memory>
#include <variant>
#include <vector>

namespace vesk {
class JsonValue;
}

// Publication texts in their small markup language turned into styled runs,
// in text order. Pure: no Qt Quick, no state; it never fails on any text.
namespace vesk::text {

enum class MarkupStyle : quint8 {
    Bold = 1 << 0,
    Strike = 1 << 1,
    Code = 1 << 2,
    Italic = 1 << 3,
    Link = 1 << 4,
};
Q_DECLARE_FLAGS(MarkupStyles, MarkupStyle)
Q_DECLARE_OPERATORS_FOR_FLAGS(MarkupStyles)

// Which tap callbacks the caller has: a run is tappable only towards one.
struct MarkupTaps {
    bool link = false;
    bool mention = false;
};

// A mention's target, held by pointer so that a run stays small: captions
// make many runs and few of them are mentions.
class MentionTap {
public:
    explicit MentionTap(MentionTarget target) : m_target(std::make_shared<const MentionTarget>(std::move(target))) {}
    [[nodiscard]] const MentionTarget& target() const noexcept { return *m_target; }
    friend bool operator==(const MentionTap& a, const MentionTap& b) { return a.target() == b.target(); }

private:
    std::shared_ptr<const MentionTarget> m_target;
};

// What a tap on a run reports: nothing, a link target or a mention's target.
using MarkupTap = std::variant<std::monostate, QString, MentionTap>;

struct MarkupRun {
    QString text;
    MarkupStyles style;
    // The run's line begins with "❝ " or "▸ " once lines are rewritten:
    // code and links then take the base colour.
    bool quoteContext = false;
    MarkupTap tap;
    // Where the run's source lies in the display text (markers included).
    qsizetype sourceStart = 0;
    qsizetype sourceEnd = 0;

    [[nodiscard]] bool tappable() const noexcept { return !std::holds_alternative<std::monostate>(tap); }
    friend bool operator==(const MarkupRun&, const MarkupRun&) = default;
};

// The text with quote and spoiler lines rewritten ("❝ ", "▸ ").
[[nodiscard]] QString markupDisplayText(QStringView text);

// The runs of text: links, e-mail addresses and mentions always, the inline
// markers with formatted. mentions is the publication's structured-mention
// payload, resolved against text only while no line was rewritten.
[[nodiscard]] std::vector<MarkupRun> veskFormattedSpans(QStringView text, bool formatted, MarkupTaps taps,
                                                        const JsonValue& mentions);

} // namespace vesk::text
