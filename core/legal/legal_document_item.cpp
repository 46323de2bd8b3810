#include "core/legal/legal_document_item.h"

#include "core/json/json_value.h"
#include "core/models/json_readers.h"
#include "core/util/path_segments.h"
#include "core/util/white_space.h"

#include <QUrl>

namespace vesk {

namespace {

// The text form of a present value, else the default.
QString textOr(const JsonObject& json, QStringView key, const QString& fallback)
{
    const JsonValue& value = json.value(key);
    return models::isPresent(value) ? models::textForm(value) : fallback;
}

} // namespace

LegalDocumentItem LegalDocumentItem::fromJson(const JsonObject& json)
{
    Fields f;
    f.slug = textOr(json, u"slug", f.slug);
    f.version = textOr(json, u"version", f.version);
    f.title = textOr(json, u"title", f.title);
    f.summary = textOr(json, u"summary", f.summary);
    f.body = textOr(json, u"body", f.body);
    f.category = textOr(json, u"category", f.category);
    f.status = textOr(json, u"status", f.status);
    f.action = textOr(json, u"action", legalAcceptanceActionForSlug(f.slug));
    f.requiresAcceptance = models::isExactlyTrue(json.value(u"requires_acceptance"));
    f.allowsWithdrawal = models::isExactlyTrue(json.value(u"allows_withdrawal"));
    f.accepted = models::isExactlyTrue(json.value(u"accepted"));
    const JsonValue& effective = json.value(u"effective_at");
    if (models::isPresent(effective)) {
        f.effectiveAt = Instant::parseIso8601(models::textForm(effective));
    }
    return LegalDocumentItem(std::move(f));
}

bool LegalDocumentItem::isPublished() const
{
    return m.status == u"published" || m.status == u"archived";
}

LegalDocumentItem LegalDocumentItem::copyWith(const Patch& patch) const
{
    Fields f = m;
    if (patch.accepted) {
        f.accepted = *patch.accepted;
    }
    return LegalDocumentItem(std::move(f));
}

const LegalAcceptanceRequirement& LegalAcceptanceRequirement::empty()
{
    static const LegalAcceptanceRequirement none;
    return none;
}

QString legalAcceptanceActionForSlug(QStringView slug)
{
    static constexpr QStringView acknowledged[] = {
        u"privacy-policy",        u"child-safety",       u"complaints-policy",
        u"recommendation-rules",  u"global-regional-compliance", u"cookie-and-tracking-policy",
        u"legal-notice-requisites", u"subprocessors",
    };
    for (QStringView known : acknowledged) {
        if (slug == known) {
            return QStringLiteral("acknowledge");
        }
    }
    return QStringLiteral("accept");
}

bool legalDocumentNeedsSeparateConsent(const LegalDocumentItem& document)
{
    const QString& slug = document.slug();
    return document.allowsWithdrawal() || slug == u"personal-data-consent" || slug == u"public-data-consent"
        || slug == u"marketing-consent";
}

QString legalDocumentRequestPath(QStringView slug, QStringView version)
{
    QString path = buildPath({u"legal", u"documents", slug}) + QStringLiteral("?locale=ru");
    const QStringView trimmed = trimmedView(version);
    if (!trimmed.isEmpty()) {
        path += QStringLiteral("&version=") + QString::fromLatin1(QUrl::toPercentEncoding(trimmed.toString()));
    }
    return path;
}

} // namespace vesk
