#pragma once

#include "core/text/markup_spans.h"

#include <QString>
#include <QVariantMap>

#include <vector>

namespace vesk {

// The tap targets of the runs last written to a document, by anchor index:
// what a tap reports and what hovering shows.
class MarkupTaps {
public:
    void clear() { m_taps.clear(); }
    // The anchor of a tappable run, or empty for one that is not.
    [[nodiscard]] QString add(const text::MarkupRun& run);

    [[nodiscard]] const text::MarkupTap* find(const QString& anchor) const;
    // The link target, or "@handle" of a mention; empty for other anchors.
    [[nodiscard]] QString hoverText(const QString& anchor) const;

private:
    std::vector<text::MarkupTap> m_taps;
};

struct MarkupLook;
struct StyledRun;

// The document runs of text's markup in look; each tappable run is added to
// taps and carries its anchor.
[[nodiscard]] std::vector<StyledRun> markupDocumentRuns(QStringView text, bool formatted, text::MarkupTaps allowed,
                                                        const QVariant& mentions, const MarkupLook& look,
                                                        MarkupTaps& taps);

// A mention's target as QML reads it.
[[nodiscard]] QVariantMap mentionVariant(const MentionTarget& target);

} // namespace vesk
