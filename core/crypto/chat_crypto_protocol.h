#pragma once

#include "core/json/json_value.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace vesk {

// The canonical text and the byte builders of the legacy message bundles and
// of chunked attachment files. Stateless; nothing here changes the maps it
// is given, and a missing or mistyped field never fails (absent reads as
// null, a non-list `recipient_ids` as an empty list).
class ChatCryptoProtocol {
public:
    // What a receiver expects of a bundle's routing fields.
    struct ExpectedRouting {
        QString clientMessageId;
        QString context;
        QString conversationId;
        QString messageType;
        QString recipientId;
        QString senderId;
    };

    // The canonical JSON text (canonical_json.h). Throws ArgumentError for a
    // non-finite double.
    [[nodiscard]] static QString canonicalJson(const JsonObject& map);

    // Associated data of a legacy text message: the canonical UTF-8 of the
    // bundle's eight context fields.
    [[nodiscard]] static QByteArray aad(const JsonObject& bundle);

    // Associated data of chunk `chunkIndex` of a chunked file: the context
    // fields, the file's four size fields and the index; all thirteen keys
    // are always present.
    [[nodiscard]] static QByteArray chunkAad(const JsonObject& binding, qint64 chunkIndex);

    // What a legacy sender signature covers: {bundle (without
    // sender_signature), ciphertext, iv}, the two texts as they travel.
    [[nodiscard]] static QByteArray signaturePayload(const JsonObject& bundle, const QString& ciphertext,
                                                     const QString& iv);

    // Whether the bundle's routing fields are those the receiver expects.
    // The expected texts are trimmed, the bundle's are not (its recipient
    // identifiers are); the context compares exactly, the message type
    // without case.
    [[nodiscard]] static bool matchesExpected(const JsonObject& bundle, const ExpectedRouting& expected);

private:
    [[nodiscard]] static QStringList stringList(const JsonValue& value);
    [[nodiscard]] static JsonObject contextOnly(const JsonObject& bundle);
};

} // namespace vesk
