#pragma once

#include "core/api/upload/multipart_types.h"

#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>

namespace vesk {

class JsonObject;
class PreferencesStore;
class RandomSource;

// The idempotency record of one publication: the same content published
// again (a retry, or after a restart) carries the same operation id, kept
// device-wide in the preferences under a fingerprint of account, vesk, kind,
// text fields and file contents. One editor keeps one attempt.
class PublicationAttempt {
public:
    // One identity per media file, in media order, standing in for a file
    // that does not exist when the fingerprint is made.
    std::optional<QStringList> mediaIdentities;

    // The operation id. A prepared attempt answers its id again while
    // account, vesk and kind stay the same, whatever the fields or files:
    // a new id could publish twice when the first request reached the
    // service. Throws StateError for another account, vesk or kind, or when
    // the store refuses the id.
    [[nodiscard]] QCoro::Task<QString> prepare(std::shared_ptr<PreferencesStore> preferences, RandomSource& random,
                                               QString accountId, QString veskId, MultipartFields fields,
                                               QStringList mediaPaths, QString kind);
    // Forgets the id and its stored entry; never fails.
    void complete();
    // Completes after a final answer (400, 404, 413, 415, 422); any other
    // failure keeps the id for the retry.
    void rejected(const std::exception_ptr& failure);

    [[nodiscard]] const std::optional<QString>& operationId() const noexcept { return m_operationId; }
    [[nodiscard]] const std::optional<QString>& preferenceKey() const noexcept { return m_preferenceKey; }
    [[nodiscard]] const QString& accountId() const noexcept { return m_accountId; }
    [[nodiscard]] const QString& kind() const noexcept { return m_kind; }
    [[nodiscard]] const QString& veskId() const noexcept { return m_veskId; }

private:
    std::optional<QString> m_operationId;
    std::optional<QString> m_preferenceKey;
    QString m_accountId;
    QString m_kind;
    QString m_veskId;
    std::weak_ptr<PreferencesStore> m_preferences;
};

// The fingerprint text of a publication: compact JSON of [account, vesk,
// kind, the fields with their keys in ascending order, one entry per media
// file]. Files are read on a worker, streamed through SHA-256.
[[nodiscard]] QCoro::Task<QString> publicationFingerprint(QString accountId, QString veskId, QString kind,
                                                          MultipartFields fields, QStringList mediaPaths,
                                                          std::optional<QStringList> mediaIdentities);

// "vesk_pending_publication_v1:" + the hex SHA-256 of the fingerprint.
[[nodiscard]] QString pendingPublicationKey(const QString& fingerprint);

// A settings map as multipart text fields, in the map's order: null left
// out, maps as JSON, lists of scalars joined with "," (blank items dropped),
// lists holding maps or lists as JSON, other values trimmed; an empty result
// leaves the field out.
[[nodiscard]] MultipartFields stringFields(const JsonObject& fields);

} // namespace vesk
