// The ratchet sessions of an account in the secure store: one entry per
// session, an index naming the session used last towards each device,
// rejected markers, and the local plaintext of every message sent or read.
// The steps run over a batch, so an operation's writes land together.
#include "core/crypto/chat_device_key_material.h"
#include "core/crypto/chat_double_ratchet_state.h"
#include "core/crypto/chat_e2ee_v4_exception.h"
#include "core/crypto/chat_e2ee_v4_service.h"
#include "core/crypto/chat_e2ee_v4_store_batch.h"
#include "core/crypto/crypto_json_fields.h"
#include "core/crypto/secret_scratch.h"
#include "core/json/json_parser.h"
#include "core/json/json_writer.h"
#include "core/storage/secure_store.h"

namespace vesk {
namespace {

using crypto_detail::WipedOnExit;
using crypto_detail::wipeText;

// A JSON object from a stored text; the parser's copy is wiped.
JsonObject objectOf(const QString& text, const char* what)
{
    QByteArray utf8 = text.toUtf8();
    const WipedOnExit wiped{utf8};
    const JsonValue value = parseJson(utf8);
    if (!value.isObject()) {
        throw FormatError(QStringLiteral("stored %1 is not a JSON object").arg(QLatin1StringView(what)));
    }
    return value.toObject();
}

ChatDoubleRatchetState stateOf(const QString& text)
{
    return ChatDoubleRatchetState::fromJson(objectOf(text, "ratchet session"));
}

JsonObject indexOf(const std::optional<QString>& text)
{
    if (!text || text->isEmpty()) {
        return {};
    }
    return objectOf(*text, "ratchet index");
}

QString stateText(const ChatDoubleRatchetState& state)
{
    return writeJsonString(JsonValue(state.toJson()));
}

// Of the entries under `prefix` whose key ends with ":" + `hash`, the one
// with the latest last-used time that is the session asked for.
std::optional<ChatDoubleRatchetState> latestOlderCopy(QMap<QString, QString>& entries, const QString& hash,
                                                      const QString& sessionId)
{
    const QString suffix = u':' + hash;
    std::optional<ChatDoubleRatchetState> chosen;
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (!it.key().endsWith(suffix) || it->isEmpty()) {
            continue;
        }
        try {
            ChatDoubleRatchetState state = stateOf(*it);
            if (state.sessionId() == sessionId
                && (!chosen || state.lastUsedAt().micros() > chosen->lastUsedAt().micros())) {
                chosen = std::move(state);
            }
        } catch (const VeskError&) {
            // An older copy that does not read is only passed over.
        }
    }
    for (QString& text : entries) {
        wipeText(text);
    }
    return chosen;
}

} // namespace

QCoro::Task<std::optional<ChatDoubleRatchetState>> ChatE2EEV4Service::readRatchetIn(Boundary boundary,
                                                                                    ChatE2EEV4StoreBatch& batch,
                                                                                    QString sessionId)
{
    const QString stableKey = ratchetSessionKey(boundary.userId, sessionId);
    std::optional<QString> text = co_await batch.read(stableKey);
    boundary.check();
    if (text && !text->isEmpty()) {
        ChatDoubleRatchetState state = stateOf(*text);
        wipeText(*text);
        co_return state;
    }
    QMap<QString, QString> older =
        co_await batch.readAllWithPrefix(legacyCopiesPrefix(QLatin1StringView(":ratchet:"), boundary.userId));
    boundary.check();
    std::optional<ChatDoubleRatchetState> chosen = latestOlderCopy(older, shortHash(sessionId), sessionId);
    if (chosen) {
        batch.write(stableKey, stateText(*chosen));
    }
    co_return chosen;
}

QCoro::Task<void> ChatE2EEV4Service::stageRatchet(Boundary boundary, ChatE2EEV4StoreBatch& batch,
                                                  const ChatDoubleRatchetState& state)
{
    boundary.check();
    batch.write(ratchetSessionKey(boundary.userId, state.sessionId()), stateText(state));
    const QString indexKey = ratchetIndexKey(boundary.userId);
    const std::optional<QString> indexText = co_await batch.read(indexKey);
    JsonObject index = indexOf(indexText);
    index.insert(state.remoteDeviceId(), state.sessionId());
    batch.write(indexKey, writeJsonString(JsonValue(index)));
    boundary.check();
}

QCoro::Task<std::optional<ChatDoubleRatchetState>> ChatE2EEV4Service::findRatchetForRemoteIn(
    Boundary boundary, ChatE2EEV4StoreBatch& batch, QString remoteDeviceId)
{
    const std::optional<QString> indexText = co_await batch.read(ratchetIndexKey(boundary.userId));
    boundary.check();
    const QString named = fieldText(indexOf(indexText).value(remoteDeviceId));
    if (!named.isEmpty()) {
        std::optional<ChatDoubleRatchetState> state = co_await readRatchetIn(boundary, batch, named);
        if (state) {
            const std::optional<QString> rejected = co_await batch.read(ratchetRejectedKey(boundary.userId, named));
            boundary.check();
            if (!rejected) {
                co_return state;
            }
        }
    }

    // The stable entries first, then the older ones; on equal times the
    // first met stays.
    std::optional<ChatDoubleRatchetState> chosen;
    for (const char* kind : {":ratchet-stable:", ":ratchet:"}) {
        QMap<QString, QString> entries =
            co_await batch.readAllWithPrefix(legacyCopiesPrefix(QLatin1StringView(kind), boundary.userId));
        boundary.check();
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            if (it->isEmpty()) {
                continue;
            }
            try {
                ChatDoubleRatchetState state = stateOf(*it);
                wipeText(*it);
                if (state.remoteDeviceId() != remoteDeviceId) {
                    continue;
                }
                const std::optional<QString> rejected =
                    co_await batch.read(ratchetRejectedKey(boundary.userId, state.sessionId()));
                boundary.check();
                if (rejected) {
                    continue;
                }
                if (!chosen || state.lastUsedAt().micros() > chosen->lastUsedAt().micros()) {
                    chosen = std::move(state);
                }
            } catch (const VeskError&) {
                // Whatever fails while one candidate is examined passes it over.
            }
            wipeText(*it);
        }
    }
    if (chosen) {
        co_await stageRatchet(boundary, batch, *chosen);
    }
    co_return chosen;
}

QCoro::Task<std::optional<ChatE2EEV4Service::CachedText>> ChatE2EEV4Service::readLocalPlaintextIn(
    Boundary boundary, ChatE2EEV4StoreBatch& batch, QString clientMessageId, QString conversationId,
    qint64 senderUserId)
{
    const QString stableKey = localPlaintextKey(boundary.userId, clientMessageId);
    std::optional<QString> text = co_await batch.read(stableKey);
    boundary.check();
    if (!text || text->isEmpty()) {
        text.reset();
        const QString suffix = u':' + shortHash(clientMessageId);
        QMap<QString, QString> older =
            co_await batch.readAllWithPrefix(legacyCopiesPrefix(QLatin1StringView(":local:"), boundary.userId));
        boundary.check();
        for (auto it = older.cbegin(); it != older.cend(); ++it) {
            if (it.key().endsWith(suffix) && !it->isEmpty()) {
                text = *it;
                batch.write(stableKey, *text);
                break;
            }
        }
        if (!text) {
            co_return std::nullopt;
        }
    }
    const std::optional<QString> origin = co_await batch.read(localOriginKey(boundary.userId, clientMessageId));
    boundary.check();
    bool sameOrigin = false;
    if (origin && !origin->isEmpty()) {
        const std::optional<JsonValue> parsed = tryParseJson(origin->toUtf8());
        const JsonObject record = parsed && parsed->isObject() ? parsed->toObject() : JsonObject();
        const JsonValue& sender = record.value(u"sender_user_id");
        sameOrigin = fieldText(record.value(u"conversation_id")) == conversationId && sender.isInt()
            && sender.toInt() == senderUserId;
    }
    co_return CachedText{*text, sameOrigin};
}

void ChatE2EEV4Service::stageLocalPlaintext(const Boundary& boundary, ChatE2EEV4StoreBatch& batch,
                                            const QString& clientMessageId, const QString& text,
                                            const QString& conversationId, qint64 senderUserId)
{
    batch.write(localPlaintextKey(boundary.userId, clientMessageId), text);
    const JsonObject origin{
        {QStringLiteral("conversation_id"), conversationId},
        {QStringLiteral("sender_user_id"), senderUserId},
    };
    batch.write(localOriginKey(boundary.userId, clientMessageId), writeJsonString(JsonValue(origin)));
}

void ChatE2EEV4Service::stageDevice(const Boundary& boundary, ChatE2EEV4StoreBatch& batch,
                                    const ChatDeviceKeyMaterial& material)
{
    QString text = writeJsonString(JsonValue(material.toJson()));
    batch.write(deviceKey(boundary), text);
    batch.write(stableDeviceKey(boundary.userId), text);
    wipeText(text);
}

// ---- the operations, each over a batch of its own ----

QCoro::Task<std::optional<ChatDoubleRatchetState>> ChatE2EEV4Service::readRatchet(Boundary boundary,
                                                                                  QString sessionId)
{
    ChatE2EEV4StoreBatch batch(*m_secureStore);
    std::optional<ChatDoubleRatchetState> state = co_await readRatchetIn(boundary, batch, std::move(sessionId));
    co_await batch.commit();
    boundary.check();
    co_return state;
}

QCoro::Task<void> ChatE2EEV4Service::writeRatchet(Boundary boundary, ChatDoubleRatchetState state)
{
    ChatE2EEV4StoreBatch batch(*m_secureStore);
    co_await stageRatchet(boundary, batch, state);
    co_await batch.commit();
    boundary.check();
}

QCoro::Task<std::optional<ChatDoubleRatchetState>> ChatE2EEV4Service::findRatchetForRemote(Boundary boundary,
                                                                                           QString remoteDeviceId)
{
    ChatE2EEV4StoreBatch batch(*m_secureStore);
    std::optional<ChatDoubleRatchetState> state =
        co_await findRatchetForRemoteIn(boundary, batch, std::move(remoteDeviceId));
    co_await batch.commit();
    boundary.check();
    co_return state;
}

QCoro::Task<void> ChatE2EEV4Service::forgetRatchetForRemote(Boundary boundary, QString remoteDeviceId)
{
    const QString indexKey = ratchetIndexKey(boundary.userId);
    const std::optional<QString> indexText = co_await m_secureStore->read(indexKey);
    boundary.check();
    JsonObject index = indexOf(indexText);
    const QString named = fieldText(index.value(remoteDeviceId));
    index.remove(remoteDeviceId);
    if (!named.isEmpty()) {
        co_await m_secureStore->remove(ratchetSessionKey(boundary.userId, named));
    }
    co_await m_secureStore->write(indexKey, writeJsonString(JsonValue(index)));
    boundary.check();
}

QCoro::Task<std::optional<QString>> ChatE2EEV4Service::readLocalPlaintext(Boundary boundary, QString clientMessageId)
{
    ChatE2EEV4StoreBatch batch(*m_secureStore);
    const std::optional<CachedText> cached =
        co_await readLocalPlaintextIn(boundary, batch, std::move(clientMessageId), QString(), 0);
    co_await batch.commit();
    boundary.check();
    if (!cached) {
        co_return std::nullopt;
    }
    co_return cached->text;
}

QCoro::Task<std::optional<QString>> ChatE2EEV4Service::readCachedPlaintext(QString clientMessageId,
                                                                           std::function<bool()> isCurrent,
                                                                           QString sessionId, qint64 userId)
{
    if (clientMessageId.trimmed().isEmpty()) {
        co_return std::nullopt;
    }
    const Boundary boundary{userId, std::move(sessionId).trimmed(), std::move(isCurrent)};
    boundary.check();
    std::optional<QString> text = co_await readLocalPlaintext(boundary, std::move(clientMessageId));
    co_return text;
}

} // namespace vesk
