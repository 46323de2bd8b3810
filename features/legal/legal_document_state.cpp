#include "features/legal/legal_document_state.h"

#include "core/formatters/time_formatters.h"
#include "core/legal/legal_loaders.h"
#include "core/state/app_state.h"
#include "core/state/app_state_scope.h"
#include "shared/navigation/screen_navigator.h"

namespace vesk {

LegalDocumentState::LegalDocumentState(QObject* parent) : QObject(parent) {}

LegalDocumentState::~LegalDocumentState() = default;

void LegalDocumentState::setAppState(AppState* state)
{
    if (m_appState == state) {
        return;
    }
    m_appState = state;
    Q_EMIT changed();
}

QString LegalDocumentState::statusLine() const
{
    return m_document ? statusLineOf(*m_document) : QString();
}

QString LegalDocumentState::statusLineOf(const LegalDocumentItem& document)
{
    if (!document.isPublished()) {
        return QStringLiteral("Проект структуры · не является утверждённой редакцией");
    }
    QString line = QStringLiteral("Редакция ") + document.version();
    if (document.effectiveAt()) {
        line += QStringLiteral(" · действует с ") + formatters::chatDateLabel(*document.effectiveAt());
    }
    return line;
}

void LegalDocumentState::start()
{
    if (!m_started) {
        retry();
    }
}

void LegalDocumentState::retry()
{
    m_started = true;
    const quint64 generation = ++m_generation;
    m_status = QStringLiteral("loading");
    m_document.reset();
    Q_EMIT changed();
    spawnScreenTask(this, nullptr, load(generation));
}

QCoro::Task<void> LegalDocumentState::load(quint64 generation)
{
    QPointer<LegalDocumentState> self(this);
    std::optional<LegalDocumentItem> document;
    try {
        AppState* state = m_appState ? m_appState.data() : &AppStateScope::of(this);
        auto loading = loadLegalDocument(*state, m_slug, m_version);
        document = co_await std::move(loading);
    } catch (...) {
        document.reset();
    }
    if (!self || self->m_generation != generation) {
        co_return;
    }
    self->m_document = std::move(document);
    self->m_status = self->m_document ? QStringLiteral("ready") : QStringLiteral("failed");
    Q_EMIT self->changed();
}

AppState* LegalDocumentState::appState() const
{
    return m_appState.data();
}

} // namespace vesk
