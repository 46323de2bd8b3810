#include "shared/text_input/sentence_capitalizer.h"

#include "core/formatters/sentence_capitalization.h"

#include <QMetaMethod>
#include <QQuickItem>

namespace vesk {

SentenceCapitalizer::SentenceCapitalizer(QObject* parent) : QObject(parent) {}

void SentenceCapitalizer::setTarget(QQuickItem* target)
{
    if (m_target == target) {
        return;
    }
    disconnect(m_edited);
    disconnect(m_composing);
    m_target = target;
    if (target) {
        const QMetaObject* meta = target->metaObject();
        int signal = meta->indexOfSignal("textEdited()");
        if (signal < 0) {
            signal = meta->indexOfSignal("textChanged()");
        }
        const QMetaMethod slot = metaObject()->method(metaObject()->indexOfMethod("apply()"));
        if (signal >= 0) {
            m_edited = connect(target, meta->method(signal), this, slot);
        }
        // A committed composition is an edit of its own.
        const int composing = meta->indexOfSignal("inputMethodComposingChanged()");
        if (composing >= 0) {
            m_composing = connect(target, meta->method(composing), this, slot);
        }
    }
    Q_EMIT targetChanged();
}

bool SentenceCapitalizer::apply()
{
    if (!m_enabled || !m_target || m_applying || m_target->property("inputMethodComposing").toBool()) {
        return false;
    }
    formatters::TextEditingValue value;
    value.text = m_target->property("text").toString();
    const int start = m_target->property("selectionStart").toInt();
    const int end = m_target->property("selectionEnd").toInt();
    const int cursor = m_target->property("cursorPosition").toInt();
    value.selectionBase = start;
    value.selectionExtent = end;
    const formatters::TextEditingValue shown = formatters::SentenceCapitalizationFormatter::formatEditUpdate({}, value);
    if (shown.text == value.text) {
        return false;
    }
    // Same length, so the cursor and selection stay valid as they are.
    m_applying = true;
    m_target->setProperty("text", shown.text);
    if (start != end) {
        const bool cursorAtStart = cursor == start;
        QMetaObject::invokeMethod(m_target, "select", Q_ARG(int, cursorAtStart ? end : start),
                                  Q_ARG(int, cursorAtStart ? start : end));
    } else {
        m_target->setProperty("cursorPosition", cursor);
    }
    m_applying = false;
    return true;
}

} // namespace vesk
