#include "tests/core/crypto/chunked_file_fixture.h"

#include "core/util/async/blocking_wait.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace vesk::test {

ChunkedFileFixture::ChunkedFileFixture()
    : service({store, clock, timers, random, runtime,
               [this]() -> QCoro::Task<QString> { co_return QFileInfo(folder.path()).canonicalFilePath(); },
               QCoreApplication::applicationPid()})
{
}

QString ChunkedFileFixture::writeSource(const QByteArray& bytes, const QString& name)
{
    const QString path = folder.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    return path;
}

QByteArray ChunkedFileFixture::readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList ChunkedFileFixture::encryptedFiles() const
{
    return QDir(folder.path()).entryList({QStringLiteral("*.e2ee4")}, QDir::Files);
}

QStringList ChunkedFileFixture::plaintextFiles() const
{
    QStringList files;
    QDirIterator it(folder.path() + QStringLiteral("/vesk-chat-plaintext-v1"), {QStringLiteral("vesk-*")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        files.append(it.next());
    }
    return files;
}

ChatEncryptedFileV4Payload ChunkedFileFixture::encrypt(const QByteArray& plain, qint64 chunkSize, const QString& type)
{
    return blockingWait(service.encryptFileV4(chunkSize, QStringLiteral("m-1"), QStringLiteral("c-1"), type,
                                              writeSource(plain)));
}

std::optional<QString> ChunkedFileFixture::decrypt(const ChatEncryptedFileV4Payload& payload, const JsonObject& binding,
                                                   const QString& extension)
{
    return blockingWait(service.decryptFileV4(binding, payload.fileKey.copy(), payload.encryptedFile,
                                              QStringLiteral("m-1"), QStringLiteral("c-1"),
                                              binding.value(u"message_type").toString(), extension,
                                              payload.nonceText));
}

QByteArray seededBytes(qsizetype size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 state = seed * 2654435761u + 1;
    for (qsizetype i = 0; i < size; ++i) {
        state = state * 1664525u + 1013904223u;
        bytes[i] = char(state >> 24);
    }
    return bytes;
}

} // namespace vesk::test
