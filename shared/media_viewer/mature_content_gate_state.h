#pragma once

#include "shared/navigation/screen_navigator.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace vesk {

class AsyncRuntime;
class UiHost;

// Whether a mature item is covered, and the reveal through the
// confirmation dialog. The choice holds for this view and this item only:
// a change of "mature" or "contentId" covers again. The dialog's answer
// counts only after its closing transition, and only while the gate still
// covers the same item.
class MatureContentGateState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool mature READ mature WRITE setMature NOTIFY changed)
    Q_PROPERTY(QString contentId READ contentId WRITE setContentId NOTIFY changed)
    Q_PROPERTY(bool revealed READ revealed NOTIFY changed)
    Q_PROPERTY(bool covered READ covered NOTIFY changed)
    Q_PROPERTY(bool asking READ asking NOTIFY changed)
    Q_PROPERTY(QObject* navigator READ navigator WRITE setNavigator NOTIFY navigatorChanged)

public:
    explicit MatureContentGateState(QObject* parent = nullptr);
    ~MatureContentGateState() override;

    [[nodiscard]] static QUrl confirmDialogUrl();
    [[nodiscard]] static QString confirmRouteName();

    [[nodiscard]] bool mature() const { return m_mature; }
    void setMature(bool mature);
    [[nodiscard]] QString contentId() const { return m_contentId; }
    void setContentId(const QString& contentId);
    [[nodiscard]] bool revealed() const { return m_revealed; }
    [[nodiscard]] bool covered() const { return m_mature && !m_revealed; }
    [[nodiscard]] bool asking() const { return m_asking; }

    [[nodiscard]] QObject* navigator() const { return m_navigator.object(); }
    void setNavigator(QObject* navigator);
    void setUiHost(UiHost* host) { m_navigator.setHost(host); }
    void setAsyncRuntime(const AsyncRuntime* runtime) { m_runtime = runtime; }

    // The tap on the cover: asks, and reveals on "Показать".
    Q_INVOKABLE void requestReveal();

Q_SIGNALS:
    void changed();
    void navigatorChanged();
    // After the user confirmed, once per reveal.
    void revealConfirmed();

private:
    QCoro::Task<void> ask();
    void coverAgain();

    ScreenNavigator m_navigator;
    const AsyncRuntime* m_runtime = nullptr;
    QString m_contentId;
    // Grows whenever the item or its flag changes, so a late answer for the
    // previous item is dropped.
    quint64 m_generation = 0;
    bool m_mature = false;
    bool m_revealed = false;
    bool m_asking = false;
};

} // namespace vesk
