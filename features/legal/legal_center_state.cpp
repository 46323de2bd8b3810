#include "features/legal/legal_center_state.h"

#include "core/legal/legal_loaders.h"
#include "core/state/app_state.h"
#include "core/state/app_state_scope.h"
#include "features/legal/legal_navigation.h"
#include "shared/navigation/ui_host.h"

namespace vesk {

LegalCenterState::LegalCenterState(QObject* parent) : QObject(parent) {}

LegalCenterState::~LegalCenterState() = default;

void LegalCenterState::setAppState(AppState* state)
{
    if (m_appState == state) {
        return;
    }
    m_appState = state;
    Q_EMIT changed();
}

void LegalCenterState::setSlugs(const QStringList& slugs)
{
    if (m_slugs == slugs) {
        return;
    }
    m_slugs = slugs;
    Q_EMIT changed();
}

void LegalCenterState::setDocuments(const QVariant& documents)
{
    m_given = documents;
    Q_EMIT changed();
}

void LegalCenterState::setNavigator(QObject* navigator)
{
    if (m_navigator == navigator) {
        return;
    }
    m_navigator = navigator;
    Q_EMIT changed();
}

QString LegalCenterState::categoryHeading(const QString& category)
{
    if (category == u"privacy") {
        return QStringLiteral("Данные и конфиденциальность");
    }
    if (category == u"community") {
        return QStringLiteral("Сообщество и безопасность");
    }
    if (category == u"content") {
        return QStringLiteral("Публикации и права");
    }
    if (category == u"commerce") {
        return QStringLiteral("Платежи, реклама и монетизация");
    }
    return QStringLiteral("Аккаунт и сервис");
}

QString LegalCenterState::tileSubtitle(const LegalDocumentItem& document)
{
    return document.summary() + u'\n'
        + (document.isPublished() ? QStringLiteral("Редакция ") + document.version()
                                  : QStringLiteral("Утверждённая редакция готовится"));
}

void LegalCenterState::start()
{
    if (m_started) {
        return;
    }
    m_started = true;
    reload();
}

void LegalCenterState::reload()
{
    m_started = true;
    const quint64 generation = ++m_generation;
    if (const auto given = legalDocumentsOf(m_given)) {
        show(*given);
        return;
    }
    m_status = QStringLiteral("loading");
    m_sections.clear();
    Q_EMIT changed();
    spawnScreenTask(this, nullptr, load(generation));
}

QCoro::Task<void> LegalCenterState::load(quint64 generation)
{
    QPointer<LegalCenterState> self(this);
    QList<LegalDocumentItem> documents;
    bool failed = false;
    try {
        AppState* state = m_appState ? m_appState.data() : &AppStateScope::of(this);
        auto loading = loadLegalDocuments(*state);
        documents = co_await std::move(loading);
    } catch (...) {
        failed = true;
    }
    if (!self || self->m_generation != generation) {
        co_return;
    }
    if (failed) {
        self->m_status = QStringLiteral("failed");
        self->m_sections.clear();
        Q_EMIT self->changed();
        co_return;
    }
    self->show(documents);
}

void LegalCenterState::show(const QList<LegalDocumentItem>& documents)
{
    QStringList categories;
    QList<QVariantList> tiles;
    for (const LegalDocumentItem& document : documents) {
        if (!m_slugs.isEmpty() && !m_slugs.contains(document.slug())) {
            continue;
        }
        qsizetype section = categories.indexOf(document.category());
        if (section < 0) {
            section = categories.size();
            categories.append(document.category());
            tiles.append(QVariantList());
        }
        const bool published = document.isPublished();
        tiles[section].append(QVariantMap{
            {QStringLiteral("slug"), document.slug()},
            {QStringLiteral("version"), document.version()},
            {QStringLiteral("title"), document.title()},
            {QStringLiteral("subtitle"), tileSubtitle(document)},
            {QStringLiteral("published"), published},
            {QStringLiteral("accepted"), document.accepted()},
            {QStringLiteral("badgeIcon"), published ? QStringLiteral("description_outlined") : QStringLiteral("edit_note")},
            {QStringLiteral("trailingIcon"),
             document.accepted() ? QStringLiteral("verified") : QStringLiteral("chevron_right_rounded")},
        });
    }
    m_sections.clear();
    for (qsizetype i = 0; i < categories.size(); ++i) {
        m_sections.append(QVariantMap{{QStringLiteral("heading"), categoryHeading(categories[i])},
                                      {QStringLiteral("category"), categories[i]},
                                      {QStringLiteral("tiles"), tiles[i]}});
    }
    m_status = m_sections.isEmpty() ? QStringLiteral("empty") : QStringLiteral("ready");
    Q_EMIT changed();
}

void LegalCenterState::openDocument(const QString& slug, const QString& title, const QString& version)
{
    UiHost* host = m_host ? m_host : enclosingNavigator(this, m_navigator);
    if (!host) {
        return;
    }
    spawnScreenTask(this, nullptr, openLegalDocument(*host, slug, title, version));
}

AppState* LegalCenterState::appState() const
{
    return m_appState.data();
}

} // namespace vesk
