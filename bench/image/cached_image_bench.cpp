// The image view's budgeted road against full decodes, in one run.
#include "core/util/async/async_runtime.h"
#include "core/util/async/fake_timer_source.h"
#include "core/util/async/manual_frame_clock.h"
#include "core/util/clock.h"
#include "shared/image/cached_app_image_state.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int kFiles = 200;
constexpr QSize kPicture(4000, 3000);

// A photo-like picture (gradients and detail), so the JPEG is of a usual size.
QImage picture(int seed)
{
    QImage image(kPicture, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, kPicture.width(), kPicture.height());
    gradient.setColorAt(0, QColor::fromHsv((seed * 47) % 360, 180, 220));
    gradient.setColorAt(1, QColor::fromHsv((seed * 47 + 120) % 360, 200, 90));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(QPen(QColor(255, 255, 255, 90), 3));
    for (int i = 0; i < 400; ++i) {
        painter.drawLine((i * 97 + seed) % 4000, (i * 53) % 3000, (i * 31 + seed * 7) % 4000, (i * 71) % 3000);
    }
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir folder;
    QStringList files;
    for (int seed = 0; seed < 4; ++seed) {
        const QString first = folder.filePath(QStringLiteral("photo-%1.jpg").arg(seed));
        if (!picture(seed).save(first, "JPEG", 85)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(first));
            return 1;
        }
        files.append(first);
    }
    for (int i = 4; i < kFiles; ++i) {
        const QString copy = folder.filePath(QStringLiteral("photo-%1.jpg").arg(i));
        QFile::copy(files[i % 4], copy);
        files.append(copy);
    }

    vesk::FakeClock clock;
    vesk::FakeTimerSource timers(clock);
    vesk::ManualFrameClock frames;
    vesk::AsyncRuntime runtime;

    // Warm the page cache so both sides read from memory.
    for (const QString& file : files) {
        QFile read(file);
        read.open(QIODevice::ReadOnly);
        (void)read.readAll();
    }

    QElapsedTimer budgeted;
    budgeted.start();
    qint64 budgetedPixels = 0;
    QSize cardDecode;
    for (const QString& file : files) {
        vesk::CachedAppImageState card(vesk::CachedAppImageState::Services{nullptr, &timers, &frames, &runtime, nullptr, nullptr, {}});
        card.setUrl(QUrl::fromLocalFile(file).toString());
        card.setFit(QStringLiteral("cover"));
        card.setBoxWidth(240);
        card.setBoxHeight(180);
        card.start();
        // The header is read on a worker.
        while (card.view() == vesk::CachedAppImageState::View::Loading) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        }
        QImageReader reader(card.imageSource().toLocalFile());
        cardDecode = card.decodeSize();
        if (!cardDecode.isEmpty()) {
            reader.setScaledSize(cardDecode);
        }
        const QImage image = reader.read();
        budgetedPixels += qint64(image.width()) * image.height();
    }
    const qint64 budgetedNs = budgeted.nsecsElapsed();

    QElapsedTimer full;
    full.start();
    qint64 fullPixels = 0;
    for (const QString& file : files) {
        QImageReader reader(file);
        const QImage image = reader.read();
        fullPixels += qint64(image.width()) * image.height();
    }
    const qint64 fullNs = full.nsecsElapsed();

    std::printf("%d JPEGs of %dx%d as 240 px cards\n", kFiles, kPicture.width(), kPicture.height());
    std::printf("budgeted road: %8.1f ms (decodes %dx%d, %lld pixels in all)\n", budgetedNs / 1e6,
                cardDecode.width(), cardDecode.height(), static_cast<long long>(budgetedPixels));
    std::printf("full decodes:  %8.1f ms (%lld pixels in all)\n", fullNs / 1e6, static_cast<long long>(fullPixels));
    std::printf("ratio: %.1fx faster (goal: at least 3x)\n", double(fullNs) / double(budgetedNs));
    return 0;
}
