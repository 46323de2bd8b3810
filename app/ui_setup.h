#pragma once

class QQmlEngine;
class QQuickWindow;

namespace vesk {

// Readies the engine's interface services before the root loads: its
// network access through the media trust rules, the window whose frames and
// life cycle they follow, and the user-facing wording of error snack bars.
void prepareUiServices(QQmlEngine& engine, QQuickWindow& window);

} // namespace vesk
