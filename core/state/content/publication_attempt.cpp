#include "core/state/content/publication_attempt.h"

#include "core/api/json_text_form.h"
#include "core/api/tolvane_api_exception.h"
#include "core/json/json_value.h"
#include "core/json/json_writer.h"
#include "core/storage/preferences_store.h"
#include "core/util/errors.h"
#include "core/util/sha256.h"
#include "core/util/uuid.h"

#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include <algorithm>

namespace vesk {

namespace {

const QString kPendingPrefix = QStringLiteral("vesk_pending_publication_v1:");
constexpr qint64 kDigestChunk = 1 << 20;

struct FileDigest {
    qint64 size = 0;
    QString sha256;
};

// The file's length and content digest, read chunk by chunk; none when it is
// not a readable regular file.
std::optional<FileDigest> digestFile(const QString& path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile()) {
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    Sha256 digest;
    qint64 size = 0;
    QByteArray chunk;
    while (true) {
        chunk = file.read(kDigestChunk);
        if (chunk.isEmpty()) {
            break;
        }
        size += chunk.size();
        digest.update(chunk);
    }
    if (file.error() != QFileDevice::NoError) {
        return std::nullopt;
    }
    return FileDigest{size, QString::fromLatin1(digest.finish().toHex())};
}

bool isOperationId(const QString& value)
{
    static const QRegularExpression pattern(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    return pattern.match(value).hasMatch();
}

bool isFinalStatus(int status)
{
    return status == 400 || status == 404 || status == 413 || status == 415 || status == 422;
}

} // namespace

QString pendingPublicationKey(const QString& fingerprint)
{
    return kPendingPrefix + sha256Hex(fingerprint);
}

QCoro::Task<QString> publicationFingerprint(QString accountId, QString veskId, QString kind, MultipartFields fields,
                                            QStringList mediaPaths, std::optional<QStringList> mediaIdentities)
{
    JsonArray media;
    for (qsizetype i = 0; i < mediaPaths.size(); ++i) {
        const QString path = mediaPaths[i];
        QFuture<std::optional<FileDigest>> reading = QtConcurrent::run([path] { return digestFile(path); });
        const std::optional<FileDigest> digest = co_await std::move(reading);
        if (digest) {
            media.append(JsonObject{{QStringLiteral("size"), digest->size}, {QStringLiteral("sha256"), digest->sha256}});
        } else if (mediaIdentities && i < mediaIdentities->size()) {
            media.append(mediaIdentities->at(i));
        } else {
            media.append(path);
        }
    }
    // Later values of a repeated key win, as in a map.
    std::stable_sort(fields.begin(), fields.end(),
                     [](const QPair<QString, QString>& a, const QPair<QString, QString>& b) { return a.first < b.first; });
    JsonObject sorted;
    for (const QPair<QString, QString>& field : fields) {
        sorted.insert(field.first, field.second);
    }
    const JsonArray fingerprint{accountId, veskId, kind, sorted, media};
    co_return writeJsonString(fingerprint);
}

QCoro::Task<QString> PublicationAttempt::prepare(std::shared_ptr<PreferencesStore> preferences, RandomSource& random,
                                                 QString accountId, QString veskId, MultipartFields fields,
                                                 QStringList mediaPaths, QString kind)
{
    if (m_operationId) {
        if (accountId == m_accountId && kind == m_kind && veskId == m_veskId) {
            // A copy: GCC 12 moves from a member named in co_return.
            const QString prepared = *m_operationId;
            co_return prepared;
        }
        throw StateError(QStringLiteral("Публикация относится к другому аккаунту или веску. Откройте редактор заново."));
    }
    QCoro::Task<QString> fingerprinting =
        publicationFingerprint(accountId, veskId, kind, std::move(fields), std::move(mediaPaths), mediaIdentities);
    const QString fingerprint = co_await std::move(fingerprinting);
    const QString key = pendingPublicationKey(fingerprint);
    const std::optional<QString> stored = preferences ? preferences->getString(key) : std::nullopt;
    const QString id = stored && isOperationId(*stored) ? *stored : randomUuidV4(random);
    if (id != stored.value_or(QString()) && (!preferences || !preferences->setString(key, id))) {
        throw StateError(QStringLiteral("Не удалось сохранить попытку публикации. Попробуйте снова."));
    }
    m_operationId = id;
    m_preferenceKey = key;
    m_accountId = accountId;
    m_kind = kind;
    m_veskId = veskId;
    m_preferences = preferences;
    co_return id;
}

void PublicationAttempt::complete()
{
    if (m_preferenceKey) {
        if (const std::shared_ptr<PreferencesStore> preferences = m_preferences.lock()) {
            if (preferences->getString(*m_preferenceKey) == m_operationId) {
                preferences->remove(*m_preferenceKey);
            }
        }
    }
    m_operationId.reset();
    m_preferenceKey.reset();
}

void PublicationAttempt::rejected(const std::exception_ptr& failure)
{
    try {
        if (failure) {
            std::rethrow_exception(failure);
        }
    } catch (const TolvaneApiException& error) {
        if (isFinalStatus(error.statusCode())) {
            complete();
        }
    } catch (...) {
    }
}

MultipartFields stringFields(const JsonObject& fields)
{
    MultipartFields out;
    for (const JsonObject::Entry& entry : fields) {
        const JsonValue& value = entry.value;
        QString text;
        if (value.isNull()) {
            continue;
        }
        if (value.isObject()) {
            text = writeJsonString(value);
        } else if (value.isArray()) {
            const JsonArray& items = value.toArray();
            const bool nested = std::any_of(items.begin(), items.end(),
                                            [](const JsonValue& item) { return item.isArray() || item.isObject(); });
            if (nested) {
                text = writeJsonString(value);
            } else {
                QStringList parts;
                for (const JsonValue& item : items) {
                    const QString part = jsonTextForm(item).trimmed();
                    if (!part.isEmpty()) {
                        parts << part;
                    }
                }
                text = parts.join(u',');
            }
        } else {
            text = jsonTextForm(value).trimmed();
        }
        if (!text.isEmpty()) {
            out.append({entry.key, text});
        }
    }
    return out;
}

} // namespace vesk
