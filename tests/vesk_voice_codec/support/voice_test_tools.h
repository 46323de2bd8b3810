// Runs the real peers (opus-tools, ffmpeg, sox) the tests compare against.
#pragma once

#include <QString>
#include <QStringList>

namespace vesk::test {

struct ToolResult {
    bool ran = false;
    int exitCode = -1;
    QString out;
    QString err;
};

[[nodiscard]] ToolResult runTool(const QString& program, const QStringList& arguments, int timeoutMs = 120000);
[[nodiscard]] bool toolInstalled(const QString& program);

} // namespace vesk::test
