#pragma once

#include <QString>

namespace vesk {

// The system clipboard as the secure copy uses it.
class ClipboardAccess {
public:
    ClipboardAccess() = default;
    ClipboardAccess(const ClipboardAccess&) = delete;
    ClipboardAccess& operator=(const ClipboardAccess&) = delete;
    virtual ~ClipboardAccess();

    // Plain text marked so clipboard managers do not keep it.
    virtual void setSecretText(const QString& text) = 0;
    [[nodiscard]] virtual QString plainText() const = 0;
    // Replaces the content with the empty text.
    virtual void clear() = 0;
};

// QGuiApplication's clipboard (not the selection): the secret goes as
// text/plain with "x-kde-passwordManagerHint" = "secret".
class QtClipboardAccess final : public ClipboardAccess {
public:
    void setSecretText(const QString& text) override;
    [[nodiscard]] QString plainText() const override;
    void clear() override;
};

} // namespace vesk
