#include "shared/kit/kit_rules.h"
#include "shared/kit/material_icons.h"
#include "shared/layout/tolvane_adaptive_metrics.h"
#include "shared/theme/tolvane_palette.h"
#include "shared/theme/tolvane_theme.h"

#include <QDirIterator>
#include <QFile>
#include <QRawFont>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace vesk {
namespace {

TEST(MaterialIcons, TheTableIsSortedUniqueAndEveryGlyphIsInTheBundledFont)
{
    const std::span<const MaterialIcon> table = materialIconTable();
    ASSERT_GT(table.size(), 2000u);
    EXPECT_TRUE(std::adjacent_find(table.begin(), table.end(), [](const MaterialIcon& a, const MaterialIcon& b) {
                    return !(QStringView(a.name) < QStringView(b.name));
                }) == table.end());

    QFile file(QStringLiteral(":/Vesk/Ui/fonts/MaterialIcons-Regular.ttf"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QRawFont font(file.readAll(), 24);
    ASSERT_TRUE(font.isValid());
    for (const MaterialIcon& icon : table) {
        EXPECT_TRUE(font.supportsCharacter(icon.codePoint)) << QStringView(icon.name).toString().toStdString();
    }
    EXPECT_FALSE(materialIconFontFamily().isEmpty());
}

struct CodePointCase {
    const char16_t* name;
    std::optional<char32_t> codePoint;
};

TEST(MaterialIcons, StyledNamesFallBackToTheRegularGlyph)
{
    const CodePointCase cases[] = {
        {u"poll", 0xe801},
        {u"poll_rounded", 0xe801},
        {u"stop_circle_outlined", 0xef71},
        {u"how_to_vote_rounded", 0xe175},
        {u"arrow_back_ios_new_rounded", 0xe2ea},
        {u"keyboard_control_rounded", 0xe5d3},
        {u"thumb_up_outlined", 0xe8dc},
        {u"add_sharp", 0xe145},
        {u"radio_button_off_rounded", 0xe836},
        // Exact names win over the suffix rule.
        {u"outlined_flag", 0xe16e},
        {u"", std::nullopt},
        {u"_rounded", std::nullopt},
        {u"Poll", std::nullopt},
        {u"poll_rounded_rounded", std::nullopt},
        {u"no_such_icon_rounded", std::nullopt},
        {u"vesk_share", std::nullopt},
    };
    for (const CodePointCase& c : cases) {
        SCOPED_TRACE(QStringView(c.name).toString().toStdString());
        EXPECT_EQ(materialIconCodePoint(c.name), c.codePoint);
    }
    EXPECT_TRUE(isKnownIcon(kShareIconName));
    EXPECT_TRUE(isKnownIcon(u"attach_file_rounded"));
    EXPECT_FALSE(isKnownIcon(u"bell"));
}

TEST(IconSemanticLabel, EveryIconOfTheTableAndAnyOther)
{
    const std::pair<std::vector<QStringView>, QStringView> table[] = {
        {{u"arrow_back_rounded", u"arrow_back_ios_new_rounded"}, u"Назад"},
        {{u"close_rounded"}, u"Закрыть"},
        {{u"search_rounded", u"search"}, u"Поиск"},
        {{u"keyboard_control_rounded", u"more_vert_rounded", u"keyboard_control"}, u"Ещё"},
        {{kShareIconName}, u"Поделиться"},
        {{u"bookmark_rounded", u"bookmark_border_rounded"}, u"Сохранить"},
        {{u"delete_rounded", u"delete_outline_rounded"}, u"Удалить"},
        {{u"edit_rounded", u"edit_outlined"}, u"Редактировать"},
        {{u"add_rounded", u"add"}, u"Добавить"},
        {{u"refresh_rounded", u"refresh"}, u"Обновить"},
        {{u"settings_rounded", u"settings_outlined"}, u"Настройки"},
        {{u"favorite_rounded", u"favorite_border_rounded", u"thumb_up_rounded", u"thumb_up_outlined"}, u"Нравится"},
        {{u"chat_bubble_rounded", u"chat_bubble_outline_rounded", u"comment_rounded", u"comment_outlined"},
         u"Комментарии"},
        {{u"visibility_rounded", u"visibility_outlined"}, u"Просмотры"},
        {{u"notifications_rounded", u"notifications_none_rounded"}, u"Уведомления"},
        {{u"volume_up_rounded", u"volume_off_rounded"}, u"Звук"},
        {{u"play_arrow_rounded"}, u"Воспроизвести"},
        {{u"pause_rounded"}, u"Пауза"},
        {{u"download_rounded", u"download_outlined"}, u"Скачать"},
        {{u"content_copy_rounded"}, u"Копировать"},
        // The table names exact icons: the other styles and the bare names are other icons.
        {{u"check_rounded", u"close", u"arrow_back", u"add_outlined", u"share", u"pause", u"", u"no_such_icon"}, u"Действие"},
    };
    for (const auto& [icons, label] : table) {
        for (QStringView icon : icons) {
            SCOPED_TRACE(icon.toString().toStdString());
            EXPECT_EQ(iconSemanticLabel(icon), label);
            // Every labelled icon is one the kit can draw.
            if (label != u"Действие") {
                EXPECT_TRUE(isKnownIcon(icon));
            }
        }
    }
}

// The icon names the QML sources pass to the kit as literals: `name:` inside
// a TolvaneIcon, and the icon properties of the kit's controls.
QSet<QString> iconNamesInQml(const QString& root)
{
    static const QRegularExpression iconProperty(
        QStringLiteral(R"((?:\b(?:iconName|icon|actionIcon)|\bname)\s*:\s*([^\n;]*))"));
    static const QRegularExpression literal(QStringLiteral(R"re("([a-z0-9_]+)")re"));
    static const QRegularExpression iconBlock(
        QStringLiteral(R"(\b(TolvaneIcon|TolvaneIconButton|TolvaneListTile|TolvaneButton|AccentButton|SoftIconButton|)"
                       R"(FeedGlassCircle|EmptyState|FunctionalSection|FunctionalAction|GradientIconTile|ThemeChoiceTile|NavButton)\s*\{)"));
    QSet<QString> names;
    QDirIterator files(root, {QStringLiteral("*.qml")}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (!file.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QString text = QString::fromUtf8(file.readAll());
        auto blocks = iconBlock.globalMatch(text);
        while (blocks.hasNext()) {
            const QRegularExpressionMatch block = blocks.next();
            const bool plainIcon = block.captured(1) == u"TolvaneIcon";
            // The block's own lines, up to its closing brace.
            qsizetype depth = 1;
            qsizetype end = block.capturedEnd();
            while (end < text.size() && depth > 0) {
                depth += text[end] == u'{' ? 1 : text[end] == u'}' ? -1 : 0;
                ++end;
            }
            const QString body = text.mid(block.capturedEnd(), end - block.capturedEnd());
            auto properties = iconProperty.globalMatch(body);
            while (properties.hasNext()) {
                const QRegularExpressionMatch property = properties.next();
                const bool isName = property.captured(0).startsWith(u"name");
                if (isName && !plainIcon) {
                    continue;
                }
                auto literals = literal.globalMatch(property.captured(1));
                while (literals.hasNext()) {
                    names.insert(literals.next().captured(1));
                }
            }
        }
    }
    return names;
}

TEST(MaterialIcons, EveryIconNamedInTheQmlSourcesIsDrawn)
{
    const QString source = qEnvironmentVariable("VESK_SOURCE_DIR");
    ASSERT_FALSE(source.isEmpty());
    QSet<QString> all;
    for (const char* folder : {"shared", "features", "app"}) {
        all.unite(iconNamesInQml(source + u'/' + QLatin1String(folder)));
    }
    // The walk finds the names it should.
    for (const char* expected : {"poll_rounded", "keyboard_arrow_down_rounded", "attach_file_rounded", "how_to_vote_rounded",
                                 "arrow_back_rounded", "refresh", "lock_open"}) {
        EXPECT_TRUE(all.contains(QLatin1String(expected))) << expected;
    }
    for (const QString& name : std::as_const(all)) {
        EXPECT_TRUE(isKnownIcon(name)) << name.toStdString();
    }
}

TEST(AppScaffold, HeaderPaddingFollowsTheWindowMetrics)
{
    struct Case {
        double width;
        bool compact;
        TolvaneInsets padding;
    };
    const Case cases[] = {
        // Compact phone: scale 0.94, inset 14.
        {320, false, {14, 13.16, 14, 11.28}},
        {320, true, {14, 4, 14, 4}},
        {400, false, {16, 14, 16, 12}},
        // Desktop below 1200: scale 1.08, inset 26.
        {1000, false, {26, 15.12, 26, 12.96}},
        // Wide desktop: scale 1.12, inset 32.
        {1320, false, {32, 15.68, 32, 13.44}},
        {1320, true, {32, 4, 32, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        const TolvaneInsets padding =
            AppScaffold::headerPaddingOf(TolvaneAdaptiveMetrics::fromWidth(c.width, true), c.compact);
        EXPECT_DOUBLE_EQ(padding.left, c.padding.left);
        EXPECT_NEAR(padding.top, c.padding.top, 1e-9);
        EXPECT_DOUBLE_EQ(padding.right, c.padding.right);
        EXPECT_NEAR(padding.bottom, c.padding.bottom, 1e-9);
    }
    EXPECT_EQ(AppScaffold::safeArea(), TolvaneInsets{});
}

TEST(FeedPostTextStyle, InkOfTheThemeAtSeventeenWithTheUsersTextScaling)
{
    TolvaneTheme theme(Brightness::Dark);
    TolvaneTextStyle style = feedPostTextStyle(theme);
    EXPECT_EQ(style.color, TolvaneTheme::paletteFor(Brightness::Dark).ink());
    EXPECT_DOUBLE_EQ(style.fontSize, 17);
    EXPECT_DOUBLE_EQ(style.pixelSize, 17);
    EXPECT_EQ(style.weight, 400);
    EXPECT_DOUBLE_EQ(style.lineHeight, 1.3);
    EXPECT_DOUBLE_EQ(style.letterSpacing, 0);

    theme.setDark(false);
    theme.setLargeText(true);
    style = feedPostTextStyle(theme);
    EXPECT_EQ(style.color, TolvaneTheme::paletteFor(Brightness::Light).ink());
    EXPECT_DOUBLE_EQ(style.fontSize, 17);
    EXPECT_DOUBLE_EQ(style.pixelSize, 17 * 1.15);
    EXPECT_DOUBLE_EQ(style.lineHeightPixels, 17 * 1.15 * 1.3);
}

TEST(KitLabels, TrimmedLabelsAndTheIconsLabelAsTheLastResort)
{
    struct Case {
        const char16_t* tooltip;
        const char16_t* label;
        const char16_t* icon;
        const char16_t* button;
        const char16_t* soft;
    };
    const Case cases[] = {
        {u"", u"  Сохранить\u00A0", u"add_rounded", u"Сохранить", u"Сохранить"},
        {u"", u" \t\uFEFF", u"add_rounded", u"Добавить", u"Добавить"},
        {u"", u"", u"check_rounded", u"Действие", u"Действие"},
        {u" Назад к ленте ", u"Лента", u"arrow_back_rounded", u"Лента", u"Назад к ленте"},
        {u"   ", u"Лента", u"close_rounded", u"Лента", u"Лента"},
        {u"\u3000", u"", u"close_rounded", u"Закрыть", u"Закрыть"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringView(c.label).toString().toStdString());
        EXPECT_EQ(kitButtonLabel(c.label, c.icon), QStringView(c.button));
        EXPECT_EQ(softIconButtonText(c.tooltip, c.label, c.icon), QStringView(c.soft));
    }
}

TEST(KitLabels, ALabelShrinksOnlyWhenTheRoomIsReallySmaller)
{
    struct Case {
        double natural;
        double available;
        double width;
    };
    const Case cases[] = {
        {56.640625, 56.64062499999999, 56.640625},
        {56.640625, 56.2, 56.640625},
        {56.640625, 80, 56.640625},
        {56.640625, 40, 40},
        {56.640625, -12, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.available);
        EXPECT_DOUBLE_EQ(kitLabelWidth(c.natural, c.available), c.width);
    }
}

TEST(KitColours, ThePillAndTheGlassCircleFollowThePagesBrightness)
{
    EXPECT_EQ(softIconButtonSelectedPill(argb(0xFF0F1012)).rgba(), 0xFF302A66u);
    EXPECT_EQ(softIconButtonSelectedPill(argb(0xFFFFFFFF)).rgba(), 0xFFEDEBFFu);
    EXPECT_EQ(softIconButtonSelectedPill(argb(0xFFF2F3F7)).rgba(), 0xFFEDEBFFu);

    const TolvanePalette dark = TolvaneTheme::paletteFor(Brightness::Dark);
    const TolvanePalette light = TolvaneTheme::paletteFor(Brightness::Light);
    EXPECT_EQ(feedGlassCircleFill(dark), withAlpha(dark.surface(), 0.81));
    EXPECT_EQ(feedGlassCircleRim(dark), dark.glassLine());
    EXPECT_EQ(feedGlassCircleFill(light), withAlpha(light.surface(), 0.77));
    EXPECT_EQ(feedGlassCircleRim(light), withAlpha(argb(0xFFFFFFFF), 0.67));
}

} // namespace
} // namespace vesk
