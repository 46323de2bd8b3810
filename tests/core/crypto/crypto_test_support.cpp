#include "tests/core/crypto/crypto_test_support.h"

#include "core/json/json_parser.h"
#include "core/json/json_writer.h"
#include "tests/support/test_build_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <stdexcept>

namespace vesk::test {

namespace {

// Debian's interpreter, with Debian's python3-* packages; the python3 first
// on PATH may be another one.
const QString kPython = QStringLiteral("/usr/bin/python3");

[[noreturn]] void fail(const QString& message)
{
    throw std::runtime_error(message.toStdString());
}

QByteArray runPython(const QStringList& arguments, const QByteArray& input)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Keep the source tree free of bytecode caches.
    environment.insert(QStringLiteral("PYTHONDONTWRITEBYTECODE"), QStringLiteral("1"));
    process.setProcessEnvironment(environment);
    process.start(kPython, arguments);
    if (!process.waitForStarted(10000)) {
        fail(QStringLiteral("cannot start %1: %2").arg(kPython, process.errorString()));
    }
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        fail(QStringLiteral("%1 did not finish").arg(arguments.join(u' ')));
    }
    const QByteArray output = process.readAllStandardOutput();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        fail(QStringLiteral("%1 failed: %2 %3")
                 .arg(arguments.join(u' '), QString::fromUtf8(output),
                      QString::fromUtf8(process.readAllStandardError())));
    }
    return output;
}

QString sourceDir()
{
    return qEnvironmentVariable("VESK_SOURCE_DIR");
}

} // namespace

JsonObject askCryptoReference(const JsonObject& request)
{
    const QString script = sourceDir() + QStringLiteral("/tests/core/crypto/reference/vesk_reference.py");
    const QByteArray answer = runPython({script}, writeJson(request));
    const std::optional<JsonValue> parsed = tryParseJson(answer);
    if (!parsed || !parsed->isObject()) {
        fail(QStringLiteral("the reference answered no object: ") + QString::fromUtf8(answer));
    }
    return parsed->toObject();
}

void writeCryptoArtifact(const QString& relativePath, const QByteArray& bytes)
{
    const QString path = vesk::test::artifactFolder() + u'/' + relativePath;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        fail(QStringLiteral("cannot write ") + path);
    }
}

QString cryptographyVector(const QString& relativePath)
{
    static const QString root = [] {
        const QByteArray output = runPython(
            {QStringLiteral("-c"),
             QStringLiteral("import os, cryptography_vectors; print(os.path.dirname(cryptography_vectors.__file__))")},
            {});
        return QString::fromUtf8(output).trimmed();
    }();
    const QString path = root + u'/' + relativePath;
    if (!QFileInfo::exists(path)) {
        fail(QStringLiteral("no vector file ") + path);
    }
    return path;
}

QStringList readVectorLines(const QString& relativePath)
{
    QFile file(cryptographyVector(relativePath));
    if (!file.open(QIODevice::ReadOnly)) {
        fail(QStringLiteral("cannot read ") + file.fileName());
    }
    return QString::fromLatin1(file.readAll()).split(u'\n');
}

std::vector<VectorRecord> readVectorRecords(const QString& relativePath, const QString& startKey)
{
    std::vector<VectorRecord> records;
    QString section;
    QHash<QString, QString> sectionParams;
    for (const QString& rawLine : readVectorLines(relativePath)) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) {
            continue;
        }
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            const QString inner = line.mid(1, line.size() - 2);
            const qsizetype equals = inner.indexOf(u'=');
            if (equals < 0) {
                section = inner.trimmed();
            } else {
                sectionParams.insert(inner.left(equals).trimmed(), inner.mid(equals + 1).trimmed());
            }
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        const QString key = equals < 0 ? QString() : line.left(equals).trimmed();
        if (key == startKey) {
            records.push_back(VectorRecord{section, sectionParams, {}, {}});
        }
        if (records.empty()) {
            continue;
        }
        if (equals < 0) {
            records.back().flags.append(line);
        } else {
            records.back().fields.insert(key, line.mid(equals + 1).trimmed());
        }
    }
    return records;
}

} // namespace vesk::test
