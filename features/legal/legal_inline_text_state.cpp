#include "features/legal/legal_inline_text_state.h"

#include "core/legal/legal_markdown.h"
#include "shared/markup/markup_document.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QQuickTextDocument>

namespace vesk {

namespace {

const QString kAnchorPrefix = QStringLiteral("legal-link:");

} // namespace

LegalInlineTextState::LegalInlineTextState(QObject* parent) : QObject(parent) {}

LegalInlineTextState::~LegalInlineTextState() = default;

QQuickTextDocument* LegalInlineTextState::textDocument() const
{
    return m_document;
}

void LegalInlineTextState::setTextDocument(QQuickTextDocument* document)
{
    if (m_document == document) {
        return;
    }
    m_document = document;
    rebuild();
    Q_EMIT changed();
}

template <typename T>
void LegalInlineTextState::update(T& field, const T& value)
{
    if (field == value) {
        return;
    }
    field = value;
    rebuild();
    Q_EMIT changed();
}

void LegalInlineTextState::setText(const QString& text) { update(m_text, text); }
void LegalInlineTextState::setPixelSize(int pixels) { update(m_pixelSize, pixels); }
void LegalInlineTextState::setWeight(int weight) { update(m_weight, weight); }
void LegalInlineTextState::setLineHeight(double lineHeight) { update(m_lineHeight, lineHeight); }
void LegalInlineTextState::setItalic(bool italic) { update(m_italic, italic); }
void LegalInlineTextState::setColor(const QColor& color) { update(m_color, color); }
void LegalInlineTextState::setAccent(const QColor& color) { update(m_accent, color); }
void LegalInlineTextState::setMuted(const QColor& color) { update(m_muted, color); }
void LegalInlineTextState::setCodeBackground(const QColor& color) { update(m_codeBackground, color); }
void LegalInlineTextState::setFontFamily(const QString& family) { update(m_fontFamily, family); }

void LegalInlineTextState::componentComplete()
{
    m_complete = true;
    rebuild();
}

void LegalInlineTextState::rebuild()
{
    m_targets.clear();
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
    QTextCharFormat base = look.baseFormat();
    base.setFontItalic(m_italic);

    std::vector<StyledRun> runs;
    for (const LegalInlineRun& run : parseLegalInline(m_text)) {
        QTextCharFormat format = base;
        switch (run.kind) {
        case LegalInlineKind::plain:
            break;
        case LegalInlineKind::bold:
            format.setFontWeight(700);
            break;
        case LegalInlineKind::code:
            format.setFontFamilies({QStringLiteral("monospace"), QFontDatabase::systemFont(QFontDatabase::FixedFont).family()});
            format.setFontFixedPitch(true);
            format.setFontWeight(700);
            format.setBackground(m_codeBackground);
            break;
        case LegalInlineKind::link:
            format.setFontWeight(600);
            format.setFontUnderline(true);
            if (run.allowed) {
                format.setForeground(m_accent);
                format.setUnderlineColor(m_accent);
                format.setAnchor(true);
                format.setAnchorHref(kAnchorPrefix + QString::number(m_targets.size()));
                m_targets.append(run.target);
            } else {
                format.setForeground(m_muted);
                format.setUnderlineColor(m_muted);
            }
            break;
        }
        runs.push_back({run.text, format});
    }
    writeRuns(*m_document->textDocument(), runs, look);
}

qsizetype LegalInlineTextState::anchorIndex(const QString& anchor) const
{
    if (!anchor.startsWith(kAnchorPrefix)) {
        return -1;
    }
    bool ok = false;
    const qsizetype index = anchor.mid(kAnchorPrefix.size()).toLongLong(&ok);
    return ok && index >= 0 && index < m_targets.size() ? index : -1;
}

bool LegalInlineTextState::activate(const QString& anchor)
{
    const qsizetype index = anchorIndex(anchor);
    if (index < 0) {
        return false;
    }
    Q_EMIT linkTap(m_targets[index]);
    return true;
}

QString LegalInlineTextState::hoverText(const QString& anchor) const
{
    const qsizetype index = anchorIndex(anchor);
    return index < 0 ? QString() : m_targets[index];
}

} // namespace vesk
