#pragma once

#include "core/media/playback/video_controller.h"

#include <QtQml/qqmlregistration.h>

namespace vesk {

// Makes the controller known to QML as a property type; screens make their
// controllers in C++ and hand them to the surfaces.
struct VideoControllerForeign {
    Q_GADGET
    QML_FOREIGN(vesk::VideoController)
    QML_NAMED_ELEMENT(VideoController)
    QML_UNCREATABLE("Video controllers are made in C++")
};

} // namespace vesk
