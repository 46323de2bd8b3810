#pragma once

#include "core/util/instant.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace vesk {

class JsonObject;

// One edition of a legal document as the service publishes it. Never fails to
// read: text fields take the value's text form (3 → "3", true → "true"), a
// flag is true only for the JSON true, and a missing or null key gives the
// default.
class LegalDocumentItem {
public:
    struct Fields {
        QString slug;
        QString version;
        QString title = QStringLiteral("Документ");
        QString summary;
        QString body;
        QString category = QStringLiteral("account");
        QString status = QStringLiteral("preparing");
        QString action = QStringLiteral("accept");
        bool requiresAcceptance = false;
        bool allowsWithdrawal = false;
        bool accepted = false;
        std::optional<Instant> effectiveAt;

        friend bool operator==(const Fields&, const Fields&) = default;
    };

    LegalDocumentItem() = default;
    explicit LegalDocumentItem(Fields fields) : m(std::move(fields)) {}

    [[nodiscard]] static LegalDocumentItem fromJson(const JsonObject& json);

    [[nodiscard]] const QString& slug() const noexcept { return m.slug; }
    [[nodiscard]] const QString& version() const noexcept { return m.version; }
    [[nodiscard]] const QString& title() const noexcept { return m.title; }
    [[nodiscard]] const QString& summary() const noexcept { return m.summary; }
    [[nodiscard]] const QString& body() const noexcept { return m.body; }
    [[nodiscard]] const QString& category() const noexcept { return m.category; }
    [[nodiscard]] const QString& status() const noexcept { return m.status; }
    [[nodiscard]] const QString& action() const noexcept { return m.action; }
    [[nodiscard]] bool requiresAcceptance() const noexcept { return m.requiresAcceptance; }
    [[nodiscard]] bool allowsWithdrawal() const noexcept { return m.allowsWithdrawal; }
    [[nodiscard]] bool accepted() const noexcept { return m.accepted; }
    // The moment the edition takes effect; shown in local time.
    [[nodiscard]] const std::optional<Instant>& effectiveAt() const noexcept { return m.effectiveAt; }
    [[nodiscard]] const Fields& fields() const noexcept { return m; }

    // "published" or "archived": an approved edition exists.
    [[nodiscard]] bool isPublished() const;

    struct Patch {
        std::optional<bool> accepted = {};
    };
    [[nodiscard]] LegalDocumentItem copyWith(const Patch& patch) const;

    friend bool operator==(const LegalDocumentItem&, const LegalDocumentItem&) = default;

private:
    Fields m;
};

// The editions a signed-in account must accept again before it may go on.
class LegalAcceptanceRequirement {
public:
    LegalAcceptanceRequirement() = default;
    LegalAcceptanceRequirement(bool enforcementEnabled, QList<LegalDocumentItem> documents)
        : m_enforcementEnabled(enforcementEnabled), m_documents(std::move(documents))
    {
    }

    // Not enforced, no documents: one shared value.
    [[nodiscard]] static const LegalAcceptanceRequirement& empty();

    [[nodiscard]] bool enforcementEnabled() const noexcept { return m_enforcementEnabled; }
    [[nodiscard]] const QList<LegalDocumentItem>& documents() const noexcept { return m_documents; }
    [[nodiscard]] bool blocksAccess() const noexcept { return m_enforcementEnabled && !m_documents.isEmpty(); }

    friend bool operator==(const LegalAcceptanceRequirement&, const LegalAcceptanceRequirement&) = default;

private:
    bool m_enforcementEnabled = false;
    QList<LegalDocumentItem> m_documents;
};

// "acknowledge" for the documents one only takes note of, "accept" for the
// rest (the empty slug included).
[[nodiscard]] QString legalAcceptanceActionForSlug(QStringView slug);

// Consents that must be given one by one, each with its own check box.
[[nodiscard]] bool legalDocumentNeedsSeparateConsent(const LegalDocumentItem& document);

// "/legal/documents/<slug>/?locale=ru[&version=<trimmed version>]". The slug
// is one encoded path segment, so it cannot reach another endpoint; throws
// ArgumentError for an empty slug, "." or "..".
[[nodiscard]] QString legalDocumentRequestPath(QStringView slug, QStringView version);

} // namespace vesk
