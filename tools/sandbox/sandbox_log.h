#pragma once

#include <QFile>
#include <QString>

namespace vesk::sandbox {

// The sandbox's log: what a developer needs (codes, sign-ins, sign-outs) on
// the console and in the log file; every request in the log file only.
class SandboxLog {
public:
    // Without a file the log goes to the console only.
    explicit SandboxLog(const QString& file = {}, bool console = true);

    void note(const QString& line);
    void request(const QString& line);
    [[nodiscard]] QString filePath() const { return m_file.fileName(); }
    // Every note so far, for tests that read what a developer would see.
    [[nodiscard]] const QStringList& notes() const { return m_notes; }

private:
    void write(const QString& line);

    QFile m_file;
    bool m_console;
    QStringList m_notes;
};

} // namespace vesk::sandbox
