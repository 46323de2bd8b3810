#pragma once

#include "core/legal/legal_document_item.h"
#include "shared/navigation/screen_navigator.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

Q_MOC_INCLUDE("core/state/app_state.h")

namespace vesk {

class AppState;

// The legal centre's one load of the document list: started once when the
// screen is complete, replaced only by reload() (pull-to-refresh, retry).
// Handed documents, it shows those and never fetches, reloads included.
// What it shows: "loading", "failed", "empty" (none of the wanted slugs) or
// "ready" with one section per category in the order each first occurs.
class LegalCenterState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(vesk::AppState* appState READ appState WRITE setAppState NOTIFY changed)
    Q_PROPERTY(QStringList slugs READ slugs WRITE setSlugs NOTIFY changed)
    Q_PROPERTY(QVariant documents READ documents WRITE setDocuments NOTIFY changed)
    Q_PROPERTY(QObject* navigator READ navigator WRITE setNavigator NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(QVariantList sections READ sections NOTIFY changed)

public:
    explicit LegalCenterState(QObject* parent = nullptr);
    ~LegalCenterState() override;

    [[nodiscard]] AppState* appState() const;
    void setAppState(AppState* state);
    [[nodiscard]] QStringList slugs() const { return m_slugs; }
    void setSlugs(const QStringList& slugs);
    [[nodiscard]] QVariant documents() const { return m_given; }
    void setDocuments(const QVariant& documents);
    [[nodiscard]] QObject* navigator() const { return m_navigator; }
    void setNavigator(QObject* navigator);
    void setUiHost(UiHost* host) { m_host = host; }
    [[nodiscard]] QString status() const { return m_status; }
    [[nodiscard]] QVariantList sections() const { return m_sections; }

    // The category heading of the centre ("Аккаунт и сервис" for any other).
    [[nodiscard]] static QString categoryHeading(const QString& category);
    // "<summary>\nРедакция <version>", or the preparation text.
    [[nodiscard]] static QString tileSubtitle(const LegalDocumentItem& document);

    // Starts the first load; later calls do nothing (QML calls it itself).
    void start();
    Q_INVOKABLE void reload();
    Q_INVOKABLE void openDocument(const QString& slug, const QString& title, const QString& version);

    void classBegin() override {}
    void componentComplete() override { start(); }

Q_SIGNALS:
    void changed();

private:
    [[nodiscard]] QCoro::Task<void> load(quint64 generation);
    void show(const QList<LegalDocumentItem>& documents);

    QPointer<AppState> m_appState;
    QStringList m_slugs;
    QVariant m_given;
    QPointer<QObject> m_navigator;
    UiHost* m_host = nullptr;
    QString m_status = QStringLiteral("loading");
    QVariantList m_sections;
    quint64 m_generation = 0;
    bool m_started = false;
};

} // namespace vesk
