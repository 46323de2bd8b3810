#pragma once

#include <QString>
#include <QStringList>

namespace vesk::sandbox {

class SandboxLog;

// The demo pictures and clips, made locally on first start: images drawn
// with Qt, clips and their HLS playlists encoded by ffmpeg. Nothing is
// downloaded. Files land under `folder` with the paths seedContent names.
struct DemoMediaResult {
    bool ok = false;
    QString error;
    int images = 0;
    int clips = 0;
    qint64 milliseconds = 0;
};

[[nodiscard]] QStringList demoImagePaths();
[[nodiscard]] QStringList demoClipNames();
// True when every file exists already (a later start makes nothing).
[[nodiscard]] bool demoMediaComplete(const QString& folder);
DemoMediaResult makeDemoMedia(const QString& folder, SandboxLog& log);

} // namespace vesk::sandbox
