#include "shared/markup/markup_text_state.h"

#include "shared/markup/markup_document.h"

#include <QGuiApplication>
#include <QQuickTextDocument>
#include <QTextDocument>

namespace vesk {

MarkupTextState::MarkupTextState(QObject* parent) : QObject(parent) {}

MarkupTextState::~MarkupTextState() = default;

template <typename T>
void MarkupTextState::update(T& field, const T& value)
{
    if (field == value) {
        return;
    }
    field = value;
    rebuild();
    Q_EMIT changed();
}

QQuickTextDocument* MarkupTextState::textDocument() const
{
    return m_document;
}

void MarkupTextState::setTextDocument(QQuickTextDocument* document)
{
    if (m_document == document) {
        return;
    }
    m_document = document;
    rebuild();
    Q_EMIT changed();
}

void MarkupTextState::setText(const QString& text) { update(m_text, text); }
void MarkupTextState::setFormatted(bool formatted) { update(m_formatted, formatted); }
void MarkupTextState::setMentions(const QVariant& mentions) { update(m_mentions, mentions); }
void MarkupTextState::setLinkTaps(bool on) { update(m_linkTaps, on); }
void MarkupTextState::setMentionTaps(bool on) { update(m_mentionTaps, on); }
void MarkupTextState::setColor(const QColor& color) { update(m_color, color); }
void MarkupTextState::setAccent(const QColor& color) { update(m_accent, color); }
void MarkupTextState::setCodeBackground(const QColor& color) { update(m_codeBackground, color); }
void MarkupTextState::setFontFamily(const QString& family) { update(m_fontFamily, family); }
void MarkupTextState::setPixelSize(int pixels) { update(m_pixelSize, pixels); }
void MarkupTextState::setWeight(int weight) { update(m_weight, weight); }
void MarkupTextState::setLineHeight(double lineHeight) { update(m_lineHeight, lineHeight); }
void MarkupTextState::setHorizontalAlignment(int alignment) { update(m_alignment, alignment); }

void MarkupTextState::componentComplete()
{
    m_complete = true;
    rebuild();
}

void MarkupTextState::rebuild()
{
    // Once every initial property is set: one build, not one per property.
    if (!m_complete || !m_document) {
        return;
    }
    MarkupLook look;
    look.font = QFont(m_fontFamily.isEmpty() ? QGuiApplication::font().family() : m_fontFamily);
    look.font.setPixelSize(m_pixelSize);
    look.weight = m_weight;
    look.lineHeight = m_lineHeight;
    look.color = m_color;
    look.accent = m_accent;
    look.codeBackground = m_codeBackground;
    look.alignment = Qt::Alignment(m_alignment);

    m_taps.clear();
    const std::vector<StyledRun> runs =
        markupDocumentRuns(m_text, m_formatted, {m_linkTaps, m_mentionTaps}, m_mentions, look, m_taps);
    writeRuns(*m_document->textDocument(), runs, look);
}

bool MarkupTextState::activate(const QString& anchor)
{
    const text::MarkupTap* tap = m_taps.find(anchor);
    if (!tap) {
        return false;
    }
    if (const auto* link = std::get_if<QString>(tap)) {
        Q_EMIT linkTap(*link);
        return true;
    }
    if (const auto* mention = std::get_if<text::MentionTap>(tap)) {
        Q_EMIT mentionTap(mentionVariant(mention->target()));
        return true;
    }
    return false;
}

QString MarkupTextState::hoverText(const QString& anchor) const
{
    return m_taps.hoverText(anchor);
}

} // namespace vesk
