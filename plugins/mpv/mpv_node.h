#pragma once

#include <QByteArray>
#include <QVariant>

#include <mpv/client.h>

#include <vector>

namespace vesk {

// libmpv's node as a QVariant: strings, flags, int64, doubles, lists and maps.
[[nodiscard]] QVariant variantOfNode(const mpv_node& node);

// A node for a flag, number or text, owning what it points to.
class MpvNodeBuilder {
public:
    explicit MpvNodeBuilder(const QVariant& value);
    [[nodiscard]] mpv_node* node() noexcept { return &m_node; }

private:
    mpv_node m_node{};
    QByteArray m_text;
};

} // namespace vesk
