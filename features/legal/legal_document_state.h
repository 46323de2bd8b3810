#pragma once

#include "core/legal/legal_document_item.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>

Q_MOC_INCLUDE("core/state/app_state.h")

namespace vesk {

class AppState;

// The document viewer's one load of the asked edition: started once the
// screen is complete and again only by retry(). Any failure, a missing
// document or another edition included, shows "failed"; the codes never
// reach the user.
class LegalDocumentState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(vesk::AppState* appState READ appState WRITE setAppState NOTIFY changed)
    Q_PROPERTY(QString slug MEMBER m_slug NOTIFY changed)
    Q_PROPERTY(QString version MEMBER m_version NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(QString documentTitle READ documentTitle NOTIFY changed)
    Q_PROPERTY(QString statusLine READ statusLine NOTIFY changed)
    Q_PROPERTY(bool published READ published NOTIFY changed)
    Q_PROPERTY(QString body READ body NOTIFY changed)

public:
    explicit LegalDocumentState(QObject* parent = nullptr);
    ~LegalDocumentState() override;

    [[nodiscard]] AppState* appState() const;
    void setAppState(AppState* state);
    [[nodiscard]] QString status() const { return m_status; }
    [[nodiscard]] QString documentTitle() const { return m_document ? m_document->title() : QString(); }
    [[nodiscard]] QString statusLine() const;
    [[nodiscard]] bool published() const { return m_document && m_document->isPublished(); }
    [[nodiscard]] QString body() const { return m_document ? m_document->body() : QString(); }

    // "Редакция N[ · действует с DD.MM.YYYY]", or the draft notice.
    [[nodiscard]] static QString statusLineOf(const LegalDocumentItem& document);

    void start();
    Q_INVOKABLE void retry();

    void classBegin() override {}
    void componentComplete() override { start(); }

Q_SIGNALS:
    void changed();

private:
    [[nodiscard]] QCoro::Task<void> load(quint64 generation);

    QPointer<AppState> m_appState;
    QString m_slug;
    QString m_version;
    QString m_status = QStringLiteral("loading");
    std::optional<LegalDocumentItem> m_document;
    quint64 m_generation = 0;
    bool m_started = false;
};

} // namespace vesk
