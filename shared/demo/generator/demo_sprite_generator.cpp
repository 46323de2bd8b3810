// Renders the five demo scenes side by side into the packaged sprite sheet.
#include "shared/demo/demo_scene.h"

#include <QImage>
#include <QPainter>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <sprite.png>\n", argv[0]);
        return 2;
    }
    constexpr int kPanelWidth = 480;
    constexpr int kPanelHeight = 360;
    QImage sheet(kPanelWidth * vesk::kDemoPanelCount, kPanelHeight, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(Qt::transparent);
    {
        QPainter painter(&sheet);
        for (int panel = 0; panel < vesk::kDemoPanelCount; ++panel) {
            painter.save();
            painter.translate(panel * kPanelWidth, 0);
            painter.setClipRect(0, 0, kPanelWidth, kPanelHeight);
            vesk::paintDemoScene(painter, QSizeF(kPanelWidth, kPanelHeight), static_cast<vesk::DemoTheme>(panel));
            painter.restore();
        }
    }
    if (!sheet.convertToFormat(QImage::Format_RGB32).save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
