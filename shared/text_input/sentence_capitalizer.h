#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

namespace vesk {

// Sentence capitalisation for a TextField or TextArea: after each edit by
// the user (textEdited where the field has it, else a text change) and only
// while no input method is composing, the field's text is rewritten with
// the first letter of every sentence in upper case, cursor and selection
// kept where they were.
class SentenceCapitalizer : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* target READ target WRITE setTarget NOTIFY targetChanged)
    Q_PROPERTY(bool enabled MEMBER m_enabled NOTIFY enabledChanged)

public:
    explicit SentenceCapitalizer(QObject* parent = nullptr);

    [[nodiscard]] QQuickItem* target() const { return m_target; }
    void setTarget(QQuickItem* target);

    // Applies the rule to the field now; true when it changed the text.
    Q_INVOKABLE bool apply();

Q_SIGNALS:
    void targetChanged();
    void enabledChanged();

private:
    QPointer<QQuickItem> m_target;
    QMetaObject::Connection m_edited;
    QMetaObject::Connection m_composing;
    bool m_enabled = true;
    bool m_applying = false;
};

} // namespace vesk
