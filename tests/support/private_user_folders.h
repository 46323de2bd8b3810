#pragma once

#include <QByteArray>
#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <optional>
#include <utility>

namespace vesk::test {

// The private folder root of the test process that made the folders in
// use; when set at start, a test started this process.
inline constexpr const char* kPrivateFoldersVariable = "VESK_TEST_PRIVATE_FOLDERS";

// The user-folder variables each test process gets a private folder for.
[[nodiscard]] const QList<QByteArray>& privateFolderVariables();

// What to set, variable and folder under `root`: all of them in a process
// started from outside, so no test writes into the user's real folders; in
// a child of a test process only those not set yet, since a test that
// starts it chose them.
[[nodiscard]] QList<std::pair<QByteArray, QString>> privateFolderAssignments(const QProcessEnvironment& environment,
                                                                            const QString& root);

// Holds the process's private folder root (0700, removed at the end) and
// points the user-folder variables into it. Make it before anything asks
// QStandardPaths, and keep it until the tests have run. A child of a test
// whose folders were all chosen makes none (children often end without
// running destructors, which would leave the root behind).
class PrivateUserFolders {
public:
    PrivateUserFolders();

    [[nodiscard]] bool isValid() const { return m_valid; }

private:
    std::optional<QTemporaryDir> m_root;
    bool m_valid = false;
};

} // namespace vesk::test
