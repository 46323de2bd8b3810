#pragma once

#include <memory>

namespace vesk {

class BinaryMessenger;
class MethodChannel;
struct MethodCall;
class MethodResult;
class WindowThemeHint;

// Serves "tolvane/theme": "setDarkMode" with a bool turns the main window's
// frame dark or light (as far as the window manager follows the hint) and
// answers true; any other argument is an "invalid_argument" error.
class ThemeChannel {
public:
    ThemeChannel(BinaryMessenger& messenger, WindowThemeHint* hint);
    ~ThemeChannel();
    ThemeChannel(const ThemeChannel&) = delete;
    ThemeChannel& operator=(const ThemeChannel&) = delete;

private:
    void handle(const MethodCall& call, const MethodResult& result) const;

    WindowThemeHint* m_hint;
    std::unique_ptr<MethodChannel> m_channel;
};

} // namespace vesk
