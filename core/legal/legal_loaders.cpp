#include "core/legal/legal_loaders.h"

#include "core/api/tolvane_api.h"
#include "core/json/json_value.h"
#include "core/models/json_readers.h"
#include "core/state/app_state.h"
#include "core/util/errors.h"
#include "core/util/white_space.h"

#include <QHash>
#include <QPointer>
#include <QSet>

namespace vesk {

namespace {

const QString kDocumentsPath = QStringLiteral("/legal/documents/?locale=ru");
const QString kAcceptancesPath = QStringLiteral("/legal/acceptances/?locale=ru");

// Every object element of a list, read as a document, in order.
QList<LegalDocumentItem> documentsOf(const JsonValue& value)
{
    QList<LegalDocumentItem> documents;
    if (!value.isArray()) {
        return documents;
    }
    for (const JsonValue& entry : value.toArray()) {
        if (entry.isObject()) {
            documents.append(LegalDocumentItem::fromJson(entry.toObject()));
        }
    }
    return documents;
}

// A missing or null value as "", else the text form.
QString textOrEmpty(const JsonValue& value)
{
    return models::isPresent(value) ? models::textForm(value) : QString();
}

QList<LegalDocumentItem> withAcceptances(QList<LegalDocumentItem> documents, const JsonObject& acceptances)
{
    const JsonValue& listed = acceptances.value(u"documents");
    if (!listed.isArray()) {
        return documents;
    }
    QHash<QString, bool> accepted;
    for (const JsonValue& entry : listed.toArray()) {
        if (!entry.isObject()) {
            continue;
        }
        const JsonObject& object = entry.toObject();
        accepted.insert(textOrEmpty(object.value(u"slug")) + u'|' + textOrEmpty(object.value(u"version")),
                        models::isExactlyTrue(object.value(u"accepted")));
    }
    for (LegalDocumentItem& document : documents) {
        const auto found = accepted.constFind(document.slug() + u'|' + document.version());
        if (found != accepted.constEnd()) {
            document = document.copyWith({.accepted = *found});
        }
    }
    return documents;
}

} // namespace

QCoro::Task<QList<LegalDocumentItem>> loadLegalDocuments(AppState& state)
{
    QPointer<AppState> owner(&state);
    const std::shared_ptr<TolvaneApi> api = state.api();
    const JsonObject catalogue = co_await api->getJson(kDocumentsPath);
    QList<LegalDocumentItem> documents = documentsOf(catalogue.value(u"documents"));
    if (!owner || !owner->isAuthenticated()) {
        co_return documents;
    }
    try {
        const JsonObject acceptances = co_await api->getJson(kAcceptancesPath);
        co_return withAcceptances(documents, acceptances);
    } catch (...) {
        // The flags are a courtesy; the catalogue stands without them.
    }
    co_return documents;
}

QCoro::Task<QMap<QString, QString>> loadPublishedLegalVersions(AppState& state, QStringList slugs)
{
    const QSet<QString> wanted(slugs.cbegin(), slugs.cend());
    auto load = loadLegalDocuments(state);
    const QList<LegalDocumentItem> documents = co_await std::move(load);
    QMap<QString, QString> versions;
    for (const LegalDocumentItem& document : documents) {
        if (wanted.contains(document.slug()) && document.isPublished()
            && !trimmedView(document.version()).isEmpty()) {
            versions.insert(document.slug(), document.version());
        }
    }
    if (versions.size() != wanted.size()) {
        throw StateError(QStringLiteral("Утверждённые юридические документы ещё не опубликованы."));
    }
    co_return versions;
}

QCoro::Task<LegalAcceptanceRequirement> loadLegalAcceptanceRequirement(AppState& state)
{
    if (!state.isAuthenticated()) {
        co_return LegalAcceptanceRequirement::empty();
    }
    const std::shared_ptr<TolvaneApi> api = state.api();
    const JsonObject response = co_await api->getJson(kAcceptancesPath);
    QHash<QString, QString> required;
    const JsonValue& listed = response.value(u"required");
    if (listed.isArray()) {
        for (const JsonValue& entry : listed.toArray()) {
            if (!entry.isObject()) {
                continue;
            }
            const QString slug = trimWhiteSpace(textOrEmpty(entry.toObject().value(u"slug")));
            const QString version = trimWhiteSpace(textOrEmpty(entry.toObject().value(u"version")));
            if (!slug.isEmpty() && !version.isEmpty()) {
                required.insert(slug, version);
            }
        }
    }
    QList<LegalDocumentItem> documents;
    for (const LegalDocumentItem& document : documentsOf(response.value(u"documents"))) {
        const auto found = required.constFind(document.slug());
        if (found != required.constEnd() && *found == document.version()) {
            documents.append(document);
        }
    }
    if (documents.size() != required.size()) {
        throw StateError(QStringLiteral("Не удалось получить все обязательные юридические документы."));
    }
    co_return LegalAcceptanceRequirement(models::isExactlyTrue(response.value(u"enforcement_enabled")),
                                         std::move(documents));
}

QCoro::Task<LegalDocumentItem> loadLegalDocument(AppState& state, QString slug, QString version)
{
    const QString path = legalDocumentRequestPath(slug, version);
    const std::shared_ptr<TolvaneApi> api = state.api();
    const JsonObject response = co_await api->getJson(path);
    const JsonValue& document = response.value(u"document");
    if (!document.isObject()) {
        throw StateError(QStringLiteral("legal_document_not_found"));
    }
    LegalDocumentItem item = LegalDocumentItem::fromJson(document.toObject());
    const QString wantedVersion = trimWhiteSpace(version);
    if (item.slug() != slug || (!wantedVersion.isEmpty() && item.version() != wantedVersion)) {
        throw StateError(QStringLiteral("legal_document_version_mismatch"));
    }
    co_return item;
}

} // namespace vesk
