#include "tests/desktop/video_editor/export_fixture.h"

#include "desktop/video_editor/export_video.h"
#include "desktop/video_editor/work_directory.h"

#include <QDir>
#include <QJsonDocument>
#include <QProcess>

#include <cmath>

namespace vesk::test {

QTemporaryDir* ExportFiles::s_dir = nullptr;
std::map<QString, QString> ExportFiles::s_made;

void ExportFiles::SetUpTestSuite()
{
    s_dir = new QTemporaryDir;
}

void ExportFiles::TearDownTestSuite()
{
    delete s_dir;
    s_dir = nullptr;
    s_made.clear();
}

QByteArray ExportFiles::run(const QString& program, const QStringList& arguments, bool* ok, QByteArray* standardError)
{
    QProcess process;
    process.start(program, arguments);
    const bool finished = process.waitForStarted() && process.waitForFinished(600000);
    const QByteArray out = process.readAllStandardOutput();
    if (standardError != nullptr) {
        *standardError = process.readAllStandardError();
    }
    if (ok != nullptr) {
        *ok = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }
    return out;
}

QString ExportFiles::source(const QString& name, const QStringList& arguments)
{
    if (s_made.count(name) != 0) {
        return s_made[name];
    }
    QStringList all{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin"), QStringLiteral("-y")};
    all << arguments << s_dir->filePath(name);
    bool ok = false;
    QByteArray error;
    run(QStringLiteral("ffmpeg"), all, &ok, &error);
    EXPECT_TRUE(ok) << name.toStdString() << ": " << error.toStdString();
    s_made[name] = ok ? s_dir->filePath(name) : QString();
    return s_made[name];
}

QString ExportFiles::pattern(const QString& name, const QString& size, double rate, double seconds, bool sound)
{
    QStringList arguments{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                          QStringLiteral("testsrc2=size=%1:rate=%2:duration=%3").arg(size).arg(rate).arg(seconds)};
    if (sound) {
        arguments << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
                  << QStringLiteral("sine=frequency=440:sample_rate=48000:duration=%1").arg(seconds)
                  << QStringLiteral("-ac") << QStringLiteral("2") << QStringLiteral("-c:a") << QStringLiteral("aac");
    }
    // The pattern is RGB: converted by the BT.709 matrix it is tagged with.
    arguments << QStringLiteral("-vf") << QStringLiteral("scale=out_color_matrix=bt709:out_range=tv,format=yuv420p")
              << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-colorspace") << QStringLiteral("bt709")
              << QStringLiteral("-color_primaries") << QStringLiteral("bt709") << QStringLiteral("-color_trc")
              << QStringLiteral("bt709");
    return source(name, arguments);
}

JobResult ExportFiles::exportVideo(const QString& sourcePath, const EditOptions& options)
{
    const std::atomic<bool> cancelled{false};
    return exportVideo(sourcePath, options, cancelled);
}

JobResult ExportFiles::exportVideo(const QString& sourcePath, const EditOptions& options,
                                   const std::atomic<bool>& cancelled)
{
    m_work = std::make_unique<QTemporaryDir>();
    m_output = m_work->filePath(QStringLiteral("output.mp4"));
    std::optional<video_editor::VerifiedSource> verified = video_editor::openVerifiedSource(sourcePath);
    EXPECT_TRUE(verified.has_value()) << sourcePath.toStdString();
    if (!verified) {
        return {};
    }
    return video_editor::ExportVideo(*verified, m_output, options, cancelled);
}

QStringList ExportFiles::leftInFolder() const
{
    return QDir(QFileInfo(m_output).path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

Probe ExportFiles::probe(const QString& path)
{
    bool ok = false;
    const QByteArray json =
        run(QStringLiteral("ffprobe"),
            {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_streams"), QStringLiteral("-show_format"),
             QStringLiteral("-show_frames"), QStringLiteral("-of"), QStringLiteral("json"), path},
            &ok);
    EXPECT_TRUE(ok) << path.toStdString();
    const QJsonObject root = QJsonDocument::fromJson(json).object();
    Probe probe;
    probe.format = root.value(QStringLiteral("format")).toObject();
    for (const QJsonValue& stream : root.value(QStringLiteral("streams")).toArray()) {
        const QJsonObject object = stream.toObject();
        const QString type = object.value(QStringLiteral("codec_type")).toString();
        (type == QStringLiteral("video") ? probe.videoStreams : probe.audioStreams).push_back(object);
    }
    for (const QJsonValue& frame : root.value(QStringLiteral("frames")).toArray()) {
        const QJsonObject object = frame.toObject();
        if (object.value(QStringLiteral("media_type")).toString() == QStringLiteral("video")) {
            probe.videoTimes.push_back(object.value(QStringLiteral("pts_time")).toString().toDouble());
        }
    }
    return probe;
}

std::vector<std::int16_t> ExportFiles::decodedAudio(const QString& path)
{
    bool ok = false;
    const QByteArray raw = run(QStringLiteral("ffmpeg"),
                               {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin"),
                                QStringLiteral("-i"), path, QStringLiteral("-vn"), QStringLiteral("-f"),
                                QStringLiteral("s16le"), QStringLiteral("-ac"), QStringLiteral("2"),
                                QStringLiteral("-ar"), QStringLiteral("48000"), QStringLiteral("-")},
                               &ok);
    EXPECT_TRUE(ok) << path.toStdString();
    std::vector<std::int16_t> samples(std::size_t(raw.size()) / 2);
    std::memcpy(samples.data(), raw.constData(), samples.size() * 2);
    return samples;
}

EditOptions exportOptions(std::initializer_list<std::pair<std::string, double>> values, bool mute, bool videoNote)
{
    EditOptions options;
    for (const auto& [key, value] : values) {
        options.values[key] = value;
    }
    options.mute = mute;
    options.videoNote = videoNote;
    return options;
}

double rms(const std::vector<std::int16_t>& samples, std::size_t from, std::size_t to)
{
    to = std::min(to, samples.size() / 2);
    if (from >= to) {
        return 0;
    }
    double sum = 0;
    for (std::size_t i = from * 2; i < to * 2; ++i) {
        sum += double(samples[i]) * samples[i];
    }
    return std::sqrt(sum / double((to - from) * 2));
}

} // namespace vesk::test
