#include "app/gates/theme_choice_gate.h"

#include "app/gates/theme_choice_options.h"
#include "core/state/app_state.h"
#include "shared/navigation/ui_host.h"

namespace vesk {

ThemeChoiceGate::ThemeChoiceGate(QObject* parent) : QObject(parent) {}

ThemeChoiceGate::~ThemeChoiceGate() = default;

QUrl ThemeChoiceGate::sheetUrl()
{
    return QUrl(QStringLiteral("qrc:/Vesk/App/ThemeChoiceSheet.qml"));
}

QString ThemeChoiceGate::sheetRouteName()
{
    return QStringLiteral("theme-choice-sheet");
}

AppState* ThemeChoiceGate::appState() const
{
    return m_appState;
}

void ThemeChoiceGate::setAppState(AppState* state)
{
    if (m_appState == state) {
        return;
    }
    disconnect(m_stateConnection);
    m_appState = state;
    if (state) {
        m_stateConnection = connect(state, &AppState::changed, this, &ThemeChoiceGate::changed);
    }
    Q_EMIT appStateChanged();
    Q_EMIT changed();
}

void ThemeChoiceGate::setNavigator(QObject* navigator)
{
    if (m_navigator.object() == navigator) {
        return;
    }
    m_navigator.setObject(navigator);
    Q_EMIT navigatorChanged();
}

bool ThemeChoiceGate::due() const
{
    return m_appState && m_appState->shouldPromptThemeChoice();
}

QString ThemeChoiceGate::bannerText() const
{
    return themeChoiceBannerText(m_appState ? m_appState->themePreference() : AppThemePreference::System);
}

QVariantList ThemeChoiceGate::tiles() const
{
    QVariantList tiles;
    for (const ThemeChoiceTile& tile : themeChoiceTiles()) {
        tiles.append(tile.toVariant());
    }
    return tiles;
}

QCoro::Task<void> ThemeChoiceGate::chooseTheme()
{
    UiHost* host = m_navigator.host();
    if (!host || !m_appState) {
        co_return;
    }
    const QPointer<ThemeChoiceGate> self(this);
    RouteRequest request;
    request.url = sheetUrl();
    request.name = sheetRouteName();
    request.kind = RouteKind::Sheet;
    request.properties = {{QStringLiteral("tiles"), tiles()}};
    request.scrollControlled = true;
    request.useSafeArea = true;
    QCoro::Task<QVariant> sheet = showRoute(*host, std::move(request));
    const QVariant result = co_await std::move(sheet);
    const std::optional<AppThemePreference> preference = themeChoiceFromSheetResult(result);
    if (!preference || !self || !self->m_appState) {
        co_return;
    }
    QCoro::Task<void> update = self->m_appState->updateThemePreference(*preference);
    co_await std::move(update);
}

QCoro::Task<void> ThemeChoiceGate::keepCurrentTheme()
{
    if (!m_appState) {
        co_return;
    }
    QCoro::Task<void> update = m_appState->updateThemePreference(m_appState->themePreference());
    co_await std::move(update);
}

void ThemeChoiceGate::startChooseTheme()
{
    spawnScreenTask(this, m_runtime, chooseTheme());
}

void ThemeChoiceGate::startKeepCurrentTheme()
{
    spawnScreenTask(this, m_runtime, keepCurrentTheme());
}

} // namespace vesk
