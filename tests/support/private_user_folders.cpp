#include "tests/support/private_user_folders.h"

#include <QDir>
#include <QFile>

#include <cstdio>

namespace vesk::test {

const QList<QByteArray>& privateFolderVariables()
{
    static const QList<QByteArray> names{"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
                                         "XDG_RUNTIME_DIR"};
    return names;
}

QList<std::pair<QByteArray, QString>> privateFolderAssignments(const QProcessEnvironment& environment,
                                                               const QString& root)
{
    const bool childOfTest = !environment.value(QString::fromLatin1(kPrivateFoldersVariable)).isEmpty();
    QList<std::pair<QByteArray, QString>> assignments;
    for (const QByteArray& name : privateFolderVariables()) {
        if (childOfTest && !environment.value(QString::fromLatin1(name)).isEmpty()) {
            continue;
        }
        // "XDG_DATA_HOME" → "data-home"
        const QString folder = QString::fromLatin1(name.mid(4)).toLower().replace(u'_', u'-');
        assignments.append({name, root + QLatin1Char('/') + folder});
    }
    return assignments;
}

PrivateUserFolders::PrivateUserFolders()
{
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (privateFolderAssignments(environment, QString()).isEmpty()) {
        m_valid = true;
        return;
    }
    m_root.emplace(QDir::tempPath() + QStringLiteral("/vesk-test-XXXXXX"));
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    if (!m_root->isValid() || !QFile::setPermissions(m_root->path(), ownerOnly)) {
        std::fprintf(stderr, "cannot make the private test folders: %s\n", qPrintable(m_root->errorString()));
        return;
    }
    for (const auto& [name, folder] : privateFolderAssignments(environment, m_root->path())) {
        // Qt refuses a runtime folder that is not the user's own with 0700.
        if (!QDir().mkpath(folder) || !QFile::setPermissions(folder, ownerOnly)) {
            std::fprintf(stderr, "cannot make %s\n", qPrintable(folder));
            return;
        }
        qputenv(name.constData(), QFile::encodeName(folder));
    }
    qputenv(kPrivateFoldersVariable, QFile::encodeName(m_root->path()));
    m_valid = true;
}

} // namespace vesk::test
