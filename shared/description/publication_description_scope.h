#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace vesk {

// Where PublicationDescriptionExpansion arrives: an item that declares the
// attached scope (PublicationDescriptionScope.onExpansion: …) hears every
// expansion and collapse of the nearest descriptions below it. QML has no
// bubbling notifications, so a description looks for the nearest ancestor
// that declares one.
class PublicationDescriptionScope : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("PublicationDescriptionScope is attached to an item")
    QML_ATTACHED(PublicationDescriptionScope)
    Q_PROPERTY(bool expanded READ expanded NOTIFY expansion)
    Q_PROPERTY(int reports READ reports NOTIFY expansion)

public:
    explicit PublicationDescriptionScope(QObject* parent = nullptr) : QObject(parent) {}

    static PublicationDescriptionScope* qmlAttachedProperties(QObject* object)
    {
        return new PublicationDescriptionScope(object);
    }

    // The scope the item itself declares, or none.
    [[nodiscard]] static PublicationDescriptionScope* declaredOn(QObject* item);

    [[nodiscard]] bool expanded() const { return m_expanded; }
    [[nodiscard]] int reports() const { return m_reports; }

    void report(bool expanded);

Q_SIGNALS:
    void expansion(bool expanded);

private:
    bool m_expanded = false;
    int m_reports = 0;
};

} // namespace vesk
