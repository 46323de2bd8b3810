#pragma once

// What the chat encryption's tests share: the Python reference, the
// published test vectors and the build's artefact folder.

#include "core/json/json_value.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

namespace vesk::test {

// Runs the reference (tests/core/crypto/reference) once with Debian's own
// interpreter: the request on standard input, the answer object back.
// Throws std::runtime_error, with the reference's own words, when it fails.
[[nodiscard]] JsonObject askCryptoReference(const JsonObject& request);

// Writes bytes under the build's artifacts/crypto folder (made as needed).
void writeCryptoArtifact(const QString& relativePath, const QByteArray& bytes);

// One record of a test-vector file in the NIST layout ("Key = Value" lines,
// bracketed section lines, bare words such as FAIL).
struct VectorRecord {
    QString section;                      // the last bracketed line without "="
    QHash<QString, QString> sectionParams; // bracketed "Name = value" lines
    QHash<QString, QString> fields;
    QStringList flags;

    [[nodiscard]] QByteArray hex(const QString& name) const { return QByteArray::fromHex(fields.value(name).toLatin1()); }
};

// The absolute path of a file of python3-cryptography-vectors, found through
// `import cryptography_vectors`. Throws std::runtime_error when missing.
[[nodiscard]] QString cryptographyVector(const QString& relativePath);

// The records of a vector file; a record starts at each `startKey` line.
[[nodiscard]] std::vector<VectorRecord> readVectorRecords(const QString& relativePath, const QString& startKey);

// The file's lines, for the formats that are not "Key = Value".
[[nodiscard]] QStringList readVectorLines(const QString& relativePath);

} // namespace vesk::test
