#include "shared/description/expandable_description_state.h"

#include "core/text/grapheme.h"
#include "core/util/async/frame_clock.h"
#include "core/util/white_space.h"
#include "shared/description/publication_description_scope.h"
#include "shared/services/ui_services.h"

#include <QEasingCurve>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPropertyAnimation>
#include <QQuickItem>
#include <QQuickTextDocument>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <iterator>

namespace vesk {

namespace {

constexpr double kMoreGap = 5;
constexpr double kCollapseGap = 6;
constexpr double kSideLabelShare = 0.55;
constexpr double kRevealAlignment = 0.16;
constexpr int kRevealMillis = 220;
// Measuring starts on this many characters and doubles while they fit, so a
// long caption is never laid out whole for a few lines.
constexpr qsizetype kOpeningCharacters = 4096;

[[nodiscard]] QString normaliseLineEnds(const QString& text)
{
    QString out = text;
    out.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    out.replace(u'\r', u'\n');
    return out;
}

[[nodiscard]] qsizetype wordCount(QStringView t)
{
    qsizetype words = 0;
    bool inWord = false;
    for (const QChar c : t) {
        const bool space = isWhiteSpace(c.unicode());
        if (!space && !inWord) {
            ++words;
        }
        inWord = !space;
    }
    return words;
}

[[nodiscard]] QStringView withoutTrailingWhiteSpace(QStringView text)
{
    qsizetype end = text.size();
    while (end > 0 && isWhiteSpace(text[end - 1].unicode())) {
        --end;
    }
    return text.left(end);
}

[[nodiscard]] QString plainOf(const std::vector<StyledRun>& runs)
{
    QString plain;
    for (const StyledRun& run : runs) {
        plain += run.text;
    }
    return plain;
}

// The runs cut to their first count characters.
[[nodiscard]] std::vector<StyledRun> cutRuns(const std::vector<StyledRun>& runs, qsizetype count)
{
    std::vector<StyledRun> out;
    for (const StyledRun& run : runs) {
        if (count <= 0) {
            break;
        }
        out.push_back({run.text.left(count), run.format});
        count -= run.text.size();
    }
    return out;
}

} // namespace

ExpandableDescriptionState::ExpandableDescriptionState(QObject* parent)
    : QObject(parent), m_scratch(std::make_unique<QTextDocument>())
{
}

ExpandableDescriptionState::~ExpandableDescriptionState() = default;

template <typename T>
void ExpandableDescriptionState::update(T& field, const T& value)
{
    if (field == value) {
        return;
    }
    field = value;
    rebuild();
}

QQuickTextDocument* ExpandableDescriptionState::textDocument() const
{
    return m_document;
}

void ExpandableDescriptionState::setTextDocument(QQuickTextDocument* document)
{
    if (m_document == document) {
        return;
    }
    m_document = document;
    rebuild();
}

void ExpandableDescriptionState::setDocument(QTextDocument* document)
{
    m_plainDocument = document;
    m_complete = true;
    rebuild();
}

QTextDocument* ExpandableDescriptionState::target() const
{
    if (m_document) {
        return m_document->textDocument();
    }
    return m_plainDocument;
}

// A new text, name or title collapses the description; one that was open
// reports the collapse after the frame, if it is still shown and collapsed.
void ExpandableDescriptionState::setContent(QString& field, const QString& value)
{
    if (field == value) {
        return;
    }
    field = value;
    const bool wasExpanded = m_expanded;
    m_expanded = false;
    rebuild();
    if (wasExpanded) {
        afterNextFrame([this] {
            const auto* item = qobject_cast<QQuickItem*>(parent());
            if (!m_expanded && (!item || item->isVisible())) {
                report(false);
            }
        });
    }
}

void ExpandableDescriptionState::setText(const QString& text) { setContent(m_text, text); }
void ExpandableDescriptionState::setAuthorName(const QString& name) { setContent(m_authorName, name); }
void ExpandableDescriptionState::setTitle(const QString& title) { setContent(m_title, title); }
void ExpandableDescriptionState::setMaxCharacters(int value) { update(m_maxCharacters, value); }
void ExpandableDescriptionState::setMaxWords(int value) { update(m_maxWords, value); }
void ExpandableDescriptionState::setMoreLabel(const QString& label) { update(m_moreLabel, label); }
void ExpandableDescriptionState::setMoreSemanticLabel(const QString& label) { update(m_moreSemanticLabel, label); }
void ExpandableDescriptionState::setMoreTaps(bool on) { update(m_moreTaps, on); }
void ExpandableDescriptionState::setAlwaysExpandable(bool on) { update(m_alwaysExpandable, on); }
void ExpandableDescriptionState::setNeverCollapse(bool on) { update(m_neverCollapse, on); }
void ExpandableDescriptionState::setClampLines(bool on) { update(m_clampLines, on); }
void ExpandableDescriptionState::setMaxLines(int lines) { update(m_maxLines, lines); }
void ExpandableDescriptionState::setAuthorWithAt(bool on) { update(m_authorWithAt, on); }
void ExpandableDescriptionState::setAuthorOnlyWhenCollapsed(bool on) { update(m_authorOnlyWhenCollapsed, on); }
void ExpandableDescriptionState::setAuthorTaps(bool on) { update(m_authorTaps, on); }
void ExpandableDescriptionState::setTextAlign(int align) { update(m_textAlign, align); }
void ExpandableDescriptionState::setFormatted(bool on) { update(m_formatted, on); }
void ExpandableDescriptionState::setMentions(const QVariant& mentions) { update(m_mentions, mentions); }
void ExpandableDescriptionState::setLinkTaps(bool on) { update(m_linkTaps, on); }
void ExpandableDescriptionState::setMentionTaps(bool on) { update(m_mentionTaps, on); }
void ExpandableDescriptionState::setColor(const QColor& color) { update(m_color, color); }
void ExpandableDescriptionState::setMutedColor(const QColor& color) { update(m_mutedColor, color); }
void ExpandableDescriptionState::setAccent(const QColor& color) { update(m_accent, color); }
void ExpandableDescriptionState::setCodeBackground(const QColor& color) { update(m_codeBackground, color); }
void ExpandableDescriptionState::setFontFamily(const QString& family) { update(m_fontFamily, family); }
void ExpandableDescriptionState::setPixelSize(int pixels) { update(m_pixelSize, pixels); }
void ExpandableDescriptionState::setAvailableWidth(double width) { update(m_availableWidth, width); }

void ExpandableDescriptionState::componentComplete()
{
    m_complete = true;
    rebuild();
}

int ExpandableDescriptionState::sideLabelWeight() const
{
    return m_moreLabel == QStringLiteral("…") ? 800 : 500;
}

MarkupLook ExpandableDescriptionState::look() const
{
    MarkupLook base;
    base.font = QFont(m_fontFamily.isEmpty() ? QGuiApplication::font().family() : m_fontFamily);
    base.font.setPixelSize(m_pixelSize > 0 ? m_pixelSize : 14);
    base.weight = 400;
    base.lineHeight = 1.32;
    base.color = m_color;
    base.accent = m_accent;
    base.codeBackground = m_codeBackground;
    base.alignment = Qt::Alignment(m_textAlign);
    return base;
}

QTextCharFormat ExpandableDescriptionState::toggleFormat(const MarkupLook& base) const
{
    QTextCharFormat format = base.baseFormat();
    format.setForeground(m_mutedColor);
    format.setFontWeight(500);
    format.setFontLetterSpacing(0);
    return format;
}

QTextCharFormat ExpandableDescriptionState::moreFormat(const MarkupLook& base) const
{
    if (m_moreLabel != QStringLiteral("…")) {
        return toggleFormat(base);
    }
    QTextCharFormat format = base.baseFormat();
    format.setProperty(QTextFormat::FontPixelSize, base.font.pixelSize() + 3);
    format.setFontWeight(800);
    format.setFontLetterSpacing(0.5);
    return format;
}

std::vector<StyledRun> ExpandableDescriptionState::captionRuns(const QString& s, const MarkupLook& base)
{
    std::vector<StyledRun> runs;
    QString name = trimWhiteSpace(m_authorName);
    if (name.startsWith(u'@')) {
        name.remove(0, 1);
    }
    const QString head = trimWhiteSpace(m_title);
    if (!name.isEmpty() && (!m_authorOnlyWhenCollapsed || !(m_expanded || m_neverCollapse))) {
        QTextCharFormat format = base.baseFormat();
        format.setFontWeight(700);
        if (m_authorTaps) {
            format.setAnchor(true);
            format.setAnchorHref(kAuthorAnchor);
        }
        runs.push_back({(m_authorWithAt ? QStringLiteral("@") : QString()) + name + u' ', format});
    }
    if (!head.isEmpty()) {
        QTextCharFormat format = base.baseFormat();
        format.setFontWeight(600);
        runs.push_back({head + u'\n', format});
    }
    std::vector<StyledRun> markup =
        markupDocumentRuns(s, m_formatted, {m_linkTaps, m_mentionTaps}, m_mentions, base, m_taps);
    runs.insert(runs.end(), std::make_move_iterator(markup.begin()), std::make_move_iterator(markup.end()));
    return runs;
}

QString ExpandableDescriptionState::trimToBoundary(const QString& t) const
{
    // A cut inside a surrogate pair or an emoji sequence would draw a broken
    // glyph: the hard cut moves back to the grapheme boundary before it.
    const qsizetype limit = std::min<qsizetype>(std::max(m_maxCharacters, 24), t.size());
    const qsizetype boundary = text::graphemeBoundaryAtOrBefore(t, limit);
    const QStringView cut = withoutTrailingWhiteSpace(QStringView(t).left(boundary));
    const qsizetype space = cut.lastIndexOf(u' ');
    if (space < 25) {
        return cut.toString();
    }
    return withoutTrailingWhiteSpace(cut.left(space)).toString();
}

int ExpandableDescriptionState::linesAt(const std::vector<StyledRun>& runs, double width, const MarkupLook& base)
{
    writeRuns(*m_scratch, runs, base);
    m_scratch->setTextWidth(std::max(1.0, width));
    return lineCount(*m_scratch);
}

std::vector<StyledRun> ExpandableDescriptionState::fitWithSuffix(const std::vector<StyledRun>& full,
                                                                 const StyledRun& suffix, double width, int lines,
                                                                 const MarkupLook& base)
{
    const QString plain = plainOf(full);
    std::vector<qsizetype> ends = text::graphemeEnds(plain);
    ends.insert(ends.begin(), 0);
    const auto candidate = [&](std::size_t k) {
        const qsizetype c = withoutTrailingWhiteSpace(QStringView(plain).left(ends[k])).size();
        std::vector<StyledRun> runs = cutRuns(full, c);
        runs.push_back(suffix);
        return runs;
    };
    std::size_t lo = 0;
    std::size_t hi = ends.size() - 1;
    while (lo < hi) {
        const std::size_t mid = (lo + hi + 1) / 2;
        if (linesAt(candidate(mid), width, base) > lines) {
            hi = mid - 1;
        } else {
            lo = mid;
        }
    }
    return candidate(lo);
}

std::vector<StyledRun> ExpandableDescriptionState::opening(const std::vector<StyledRun>& full, double width, int lines,
                                                           const MarkupLook& base, bool& overflows)
{
    const QString plain = plainOf(full);
    for (qsizetype size = kOpeningCharacters; size < plain.size(); size *= 2) {
        std::vector<StyledRun> runs = cutRuns(full, text::graphemeBoundaryAtOrBefore(plain, size));
        if (linesAt(runs, width, base) > lines) {
            overflows = true;
            return runs;
        }
    }
    overflows = linesAt(full, width, base) > lines;
    return full;
}

std::vector<StyledRun> ExpandableDescriptionState::measuredRuns(const QString& t, const MarkupLook& base)
{
    std::vector<StyledRun> full = captionRuns(t, base);
    if (m_maxLines == 1) {
        for (StyledRun& run : full) {
            run.text.replace(u'\r', u' ');
            run.text.replace(u'\n', u' ');
        }
    }
    const int lines = std::clamp(m_maxLines, 1, 3);
    const double width = m_availableWidth;
    bool overflows = false;
    const std::vector<StyledRun> head = opening(full, width, lines, base, overflows);
    const bool collapsible = overflows || (m_maxLines == 1 && t.contains(u'\n'))
        || (m_maxLines == 1 && !trimWhiteSpace(m_title).isEmpty()) || m_alwaysExpandable;
    if (!collapsible) {
        return full;
    }
    if (m_moreLabel == QStringLiteral("…")) {
        QTextCharFormat format = moreFormat(base);
        format.setAnchor(true);
        format.setAnchorHref(kMoreAnchor);
        return fitWithSuffix(head, {QStringLiteral(" …"), format}, width, lines, base);
    }
    // The label sits at the end of the row, scaled down to at most 0.55 of
    // the width; the text before it ends in an ellipsis when it overflows.
    m_sideLabel = true;
    const double natural = QFontMetricsF(moreFormat(base).font()).horizontalAdvance(m_moreLabel);
    const double labelWidth = std::min(natural, kSideLabelShare * width);
    m_sideLabelScale = natural > 0 ? labelWidth / natural : 1;
    m_textWidth = std::max(1.0, width - kMoreGap - labelWidth);
    const std::vector<StyledRun> beside = opening(full, m_textWidth, lines, base, overflows);
    if (!overflows) {
        return full;
    }
    return fitWithSuffix(beside, {QStringLiteral("…"), base.baseFormat()}, m_textWidth, lines, base);
}

void ExpandableDescriptionState::rebuild()
{
    QTextDocument* document = target();
    if (!m_complete) {
        return;
    }
    m_taps.clear();
    m_sideLabel = false;
    m_sideLabelScale = 1;
    m_textWidth = m_availableWidth;
    m_controlStart = m_controlEnd = -1;
    m_controlName.clear();

    const QString t = trimWhiteSpace(normaliseLineEnds(m_text));
    m_empty = t.isEmpty() && trimWhiteSpace(m_authorName).isEmpty();
    m_needsControl = m_alwaysExpandable || t.size() > m_maxCharacters || wordCount(t) > m_maxWords;
    const MarkupLook base = look();
    const bool inlineEllipsis = m_moreLabel == QStringLiteral("…");

    std::vector<StyledRun> runs;
    const auto addControl = [&](const QString& label, QTextCharFormat format, const QString& anchor, double gap,
                                const QString& name) {
        runs.push_back(gapRun(format, gap));
        format.setAnchor(true);
        format.setAnchorHref(anchor);
        m_controlStart = static_cast<int>(plainOf(runs).size());
        runs.push_back({label, format});
        m_controlEnd = m_controlStart + static_cast<int>(label.size());
        m_controlName = name;
    };
    if (m_empty) {
        // nothing to show
    } else if (m_neverCollapse) {
        runs = captionRuns(t, base);
    } else if (m_clampLines && !m_expanded) {
        runs = measuredRuns(t, base);
        if (!runs.empty() && runs.back().format.anchorHref() == kMoreAnchor) {
            const int length = static_cast<int>(plainOf(runs).size());
            m_controlStart = length - static_cast<int>(runs.back().text.size());
            m_controlEnd = length;
            m_controlName = m_moreSemanticLabel;
        }
    } else if ((m_needsControl || m_clampLines) && m_expanded) {
        runs = captionRuns(t, base);
        addControl(QStringLiteral("Свернуть"), toggleFormat(base), kCollapseAnchor, kCollapseGap,
                   QStringLiteral("Свернуть"));
    } else if (m_needsControl) {
        runs = captionRuns(trimToBoundary(t) + (inlineEllipsis ? QString() : QStringLiteral("...")), base);
        addControl(m_moreLabel, moreFormat(base), kMoreAnchor, kMoreGap,
                   m_moreSemanticLabel.isEmpty() ? m_moreLabel : m_moreSemanticLabel);
    } else {
        runs = captionRuns(t, base);
    }
    m_shownText = plainOf(runs);
    if (document) {
        writeRuns(*document, runs, base);
    }
    Q_EMIT changed();
}

int ExpandableDescriptionState::shownLineCount() const
{
    QTextDocument* document = target();
    if (!document) {
        return 0;
    }
    document->setTextWidth(std::max(1.0, m_textWidth));
    return lineCount(*document);
}

bool ExpandableDescriptionState::activate(const QString& anchor)
{
    if (anchor == kMoreAnchor) {
        tapMore();
        return true;
    }
    if (anchor == kCollapseAnchor) {
        collapse();
        return true;
    }
    if (anchor == kAuthorAnchor) {
        Q_EMIT authorTap();
        return true;
    }
    const text::MarkupTap* tap = m_taps.find(anchor);
    if (!tap) {
        return false;
    }
    if (const auto* link = std::get_if<QString>(tap)) {
        Q_EMIT linkTap(*link);
    } else if (const auto* mention = std::get_if<text::MentionTap>(tap)) {
        Q_EMIT mentionTap(mentionVariant(mention->target()));
    }
    return true;
}

QString ExpandableDescriptionState::hoverText(const QString& anchor) const
{
    return m_taps.hoverText(anchor);
}

void ExpandableDescriptionState::tapMore()
{
    if (m_moreTaps) {
        Q_EMIT moreTap();
        return;
    }
    setExpanded(true);
}

void ExpandableDescriptionState::collapse()
{
    setExpanded(false);
    if (m_revealOnCollapse) {
        afterNextFrame([this] { reveal(); });
    }
}

void ExpandableDescriptionState::setExpanded(bool expanded)
{
    m_expanded = expanded;
    rebuild();
    report(expanded);
}

void ExpandableDescriptionState::report(bool expanded)
{
    const auto* item = qobject_cast<QQuickItem*>(parent());
    for (QQuickItem* ancestor = item ? item->parentItem() : nullptr; ancestor; ancestor = ancestor->parentItem()) {
        if (PublicationDescriptionScope* scope = PublicationDescriptionScope::declaredOn(ancestor)) {
            scope->report(expanded);
            return;
        }
    }
}

void ExpandableDescriptionState::afterNextFrame(std::function<void()> callback)
{
    FrameClock* clock = m_frameClock;
    if (!clock) {
        if (UiServices* services = UiServices::of(this)) {
            clock = &services->frameClock();
        }
    }
    if (clock) {
        clock->afterNextFrame(this, std::move(callback));
    } else {
        QTimer::singleShot(0, this, std::move(callback));
    }
}

// Scrolls every enclosing Flickable so that the description stands at 0.16
// of its viewport, over 220 ms, easing out.
void ExpandableDescriptionState::reveal()
{
    auto* item = qobject_cast<QQuickItem*>(parent());
    if (!item || !item->isVisible() || !item->window()) {
        return;
    }
    for (QQuickItem* ancestor = item->parentItem(); ancestor; ancestor = ancestor->parentItem()) {
        if (!ancestor->inherits("QQuickFlickable")) {
            continue;
        }
        auto* content = ancestor->property("contentItem").value<QQuickItem*>();
        if (!content) {
            continue;
        }
        const double viewport = ancestor->height();
        const double top = item->mapToItem(content, QPointF(0, 0)).y();
        const double originY = ancestor->property("originY").toDouble();
        const double contentHeight = ancestor->property("contentHeight").toDouble();
        const double wanted = top - kRevealAlignment * (viewport - item->height());
        const double to = std::clamp(wanted, originY, std::max(originY, originY + contentHeight - viewport));
        auto* animation = new QPropertyAnimation(ancestor, "contentY", ancestor);
        animation->setDuration(kRevealMillis);
        animation->setEasingCurve(QEasingCurve::OutCubic);
        animation->setEndValue(to);
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    }
}

} // namespace vesk
