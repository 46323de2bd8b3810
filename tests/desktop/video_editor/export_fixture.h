// Sources made by ffmpeg, exports into fresh work folders, and what ffprobe
// and ffmpeg read back from the results, for the export tests.
#pragma once

#include "desktop/video_editor/edit_options.h"
#include "desktop/video_editor/job_result.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace vesk::test {

using video_editor::EditOptions;
using video_editor::JobResult;

struct Probe {
    QJsonObject format;
    std::vector<QJsonObject> videoStreams;
    std::vector<QJsonObject> audioStreams;
    // Video frames' presentation times in seconds.
    std::vector<double> videoTimes;
};

class ExportFiles : public ::testing::Test {
public:
    // Runs a tool; its standard output, and ok when it exited with 0.
    static QByteArray run(const QString& program, const QStringList& arguments, bool* ok = nullptr,
                          QByteArray* standardError = nullptr);

protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();

    // ffmpeg arguments → a source file in the suite's folder, made once.
    static QString source(const QString& name, const QStringList& arguments);
    // testsrc2 at size and rate for seconds, libx264 yuv420p in BT.709,
    // with a 440 Hz sine unless silent.
    static QString pattern(const QString& name, const QString& size, double rate, double seconds, bool sound = true);

    // Exports source into output.mp4 of a new folder of the test's own.
    JobResult exportVideo(const QString& sourcePath, const EditOptions& options);
    JobResult exportVideo(const QString& sourcePath, const EditOptions& options, const std::atomic<bool>& cancelled);

    [[nodiscard]] QString output() const { return m_output; }
    // Every file left in the output's folder.
    [[nodiscard]] QStringList leftInFolder() const;

    [[nodiscard]] static Probe probe(const QString& path);
    // The file's sound as 48 kHz stereo s16, decoded by ffmpeg.
    [[nodiscard]] static std::vector<std::int16_t> decodedAudio(const QString& path);
    static QTemporaryDir* s_dir;
    static std::map<QString, QString> s_made;

private:
    std::unique_ptr<QTemporaryDir> m_work;
    QString m_output;
};

[[nodiscard]] EditOptions exportOptions(std::initializer_list<std::pair<std::string, double>> values,
                                        bool mute = false, bool videoNote = false);

// Root mean square of the samples in [from, to) frames of interleaved stereo.
[[nodiscard]] double rms(const std::vector<std::int16_t>& samples, std::size_t from, std::size_t to);

} // namespace vesk::test
