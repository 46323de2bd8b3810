#include "desktop/vesk_application.h"

#include "engine/event_dispatch_errors.h"

#include <exception>

namespace vesk {

VeskApplication::VeskApplication(int& argc, char** argv) : QGuiApplication(argc, argv) {}

VeskApplication::~VeskApplication() = default;

bool VeskApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QGuiApplication::notify(receiver, event);
    } catch (...) {
        if (!reportEventDispatchError(std::current_exception())) {
            throw;
        }
        return false;
    }
}

} // namespace vesk
