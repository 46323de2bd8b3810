#pragma once

#include <QGuiApplication>

namespace vesk {

// The program's application object: an exception that escapes an event
// handler goes to the event-dispatch hook (app counts it as a framework
// error) instead of unwinding through Qt's event loop; without a hook that
// takes it, it propagates as before.
class VeskApplication final : public QGuiApplication {
public:
    VeskApplication(int& argc, char** argv);
    ~VeskApplication() override;

    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace vesk
