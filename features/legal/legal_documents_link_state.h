#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace vesk {

class UiHost;

// What a press on a legal documents link does: the legal centre for its
// slugs (and the documents it was handed) as a full page.
class LegalDocumentsLinkState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* navigator READ navigator WRITE setNavigator NOTIFY changed)

public:
    explicit LegalDocumentsLinkState(QObject* parent = nullptr);
    ~LegalDocumentsLinkState() override;

    [[nodiscard]] QObject* navigator() const { return m_navigator; }
    void setNavigator(QObject* navigator);
    void setUiHost(UiHost* host) { m_host = host; }

    Q_INVOKABLE void open(const QStringList& slugs, const QVariant& documents);

Q_SIGNALS:
    void changed();

private:
    QPointer<QObject> m_navigator;
    UiHost* m_host = nullptr;
};

} // namespace vesk
