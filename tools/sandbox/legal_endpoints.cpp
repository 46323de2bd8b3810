// The legal catalogue, one document, the account's acceptances and the
// mandatory re-consent.
#include "tools/sandbox/api_router.h"
#include "tools/sandbox/endpoints.h"
#include "tools/sandbox/sandbox_context.h"

#include <QRegularExpression>

namespace vesk::sandbox {
namespace {

constexpr int kMaxAcceptances = 32;

void requireRussian(const ApiCall& call)
{
    const QString locale = call.query.queryItemValue(QStringLiteral("locale"));
    if (!locale.isEmpty() && locale != u"ru") {
        throw ApiError{400, QStringLiteral("unsupported_locale")};
    }
}

JsonObject withAcceptance(JsonObject document, const Account* account)
{
    const bool accepted = account
        && account->acceptedVersions.value(document[u"slug"].toString()) == document[u"version"].toString();
    document.insert(QStringLiteral("accepted"), accepted);
    return document;
}

QString actionOf(const JsonObject& document)
{
    static const QStringList acknowledged{QStringLiteral("privacy-policy"), QStringLiteral("child-safety"),
                                          QStringLiteral("complaints-policy"), QStringLiteral("recommendation-rules"),
                                          QStringLiteral("global-regional-compliance"),
                                          QStringLiteral("cookie-and-tracking-policy"),
                                          QStringLiteral("legal-notice-requisites"), QStringLiteral("subprocessors")};
    const JsonValue& explicitAction = document[u"action"];
    if (explicitAction.isString()) {
        return explicitAction.toString();
    }
    return acknowledged.contains(document[u"slug"].toString()) ? QStringLiteral("acknowledge") : QStringLiteral("accept");
}

} // namespace

void addLegalEndpoints(ApiRouter& router, SandboxContext& context)
{
    router.add("GET", QStringLiteral("/legal/documents/"), Access::Public, [&context](ApiCall& call) {
        requireRussian(call);
        JsonArray documents;
        for (const JsonObject& document : context.store.legalDocuments()) {
            documents.append(withAcceptance(document, call.account ? &*call.account : nullptr));
        }
        return jsonResponse(200, JsonObject{{QStringLiteral("documents"), documents}});
    });

    router.add("GET", QStringLiteral("/legal/documents/*/"), Access::Public, [&context](ApiCall& call) {
        requireRussian(call);
        static const QRegularExpression slugPattern(QRegularExpression::anchoredPattern(QStringLiteral("[a-z0-9-]{1,64}")));
        const QString slug = call.params.first();
        if (!slugPattern.match(slug).hasMatch()) {
            throw ApiError{400, QStringLiteral("invalid_slug")};
        }
        const std::optional<JsonObject> document = context.store.legalDocument(slug);
        const QString version = call.query.queryItemValue(QStringLiteral("version")).trimmed();
        // Only the current edition is kept: an older one is gone.
        if (!document || (!version.isEmpty() && version != (*document)[u"version"].toString())) {
            throw ApiError{404, QStringLiteral("document_not_found")};
        }
        return jsonResponse(200, JsonObject{{QStringLiteral("document"),
                                             withAcceptance(*document, call.account ? &*call.account : nullptr)}});
    });

    router.add("GET", QStringLiteral("/legal/acceptances/"), Access::Account, [&context](ApiCall& call) {
        requireRussian(call);
        const Account& account = call.signedIn();
        JsonArray documents;
        for (const JsonObject& document : context.store.legalDocuments()) {
            documents.append(withAcceptance(document, &account));
        }
        JsonArray required;
        for (const JsonObject& document : context.outstandingLegal(account)) {
            required.append(JsonObject{{QStringLiteral("slug"), document[u"slug"]},
                                       {QStringLiteral("version"), document[u"version"]}});
        }
        return jsonResponse(200, JsonObject{{QStringLiteral("documents"), documents},
                                            {QStringLiteral("required"), required},
                                            {QStringLiteral("enforcement_enabled"), true}});
    });

    router.add("POST", QStringLiteral("/legal/acceptances/"), Access::Account, [&context](ApiCall& call) {
        const QString purpose = call.text(QStringLiteral("context"), 64);
        if (purpose != u"mandatory_reconsent") {
            throw ApiError{400, QStringLiteral("invalid_context")};
        }
        const JsonArray entries = call.list(QStringLiteral("acceptances"), kMaxAcceptances);
        if (entries.isEmpty()) {
            throw ApiError{400, QStringLiteral("acceptances_required")};
        }
        Account account = call.signedIn();
        for (const JsonValue& value : entries) {
            const JsonObject& entry = value.toObject();
            const QString slug = entry[u"slug"].toString();
            const std::optional<JsonObject> document = context.store.legalDocument(slug);
            if (!value.isObject() || !document) {
                throw ApiError{400, QStringLiteral("invalid_acceptance")};
            }
            if (entry[u"version"].toString() != (*document)[u"version"].toString()) {
                throw ApiError{409, QStringLiteral("legal_document_version_mismatch"),
                               JsonObject{{QStringLiteral("slug"), slug}, {QStringLiteral("version"), (*document)[u"version"]}}};
            }
            if (entry[u"action"].toString() != actionOf(*document)) {
                throw ApiError{400, QStringLiteral("invalid_acceptance_action")};
            }
            account.acceptedVersions.insert(slug, (*document)[u"version"].toString());
        }
        context.store.putAccount(account);
        context.log.note(QStringLiteral("legal documents accepted by %1: %2").arg(account.email).arg(entries.size()));
        return jsonResponse(200, JsonObject{{QStringLiteral("accepted"), qint64(entries.size())},
                                            {QStringLiteral("required"), qint64(context.outstandingLegal(account).size())}});
    });
}

} // namespace vesk::sandbox
