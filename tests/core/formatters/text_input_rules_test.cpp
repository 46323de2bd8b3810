#include "core/formatters/sentence_capitalization.h"
#include "core/formatters/standalone_emoji.h"

#include <gtest/gtest.h>

using namespace vesk::formatters;

namespace {

struct EmojiCase {
    const char* name;
    const char16_t* text;
    const char16_t* expected;
};

class StandaloneEmoji : public ::testing::TestWithParam<EmojiCase> {};

TEST_P(StandaloneEmoji, IsOneEmojiOrNothing)
{
    EXPECT_EQ(standaloneEmoji(QString::fromUtf16(GetParam().text)), QString::fromUtf16(GetParam().expected))
        << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StandaloneEmoji,
    ::testing::Values(
        EmojiCase{"spaces around", u" \u00A0😀\uFEFF ", u"😀"}, EmojiCase{"two emoji", u"😀😀", u""},
        EmojiCase{"ZWJ family", u"👨‍👩‍👧‍👦", u"👨‍👩‍👧‍👦"},
        EmojiCase{"skin tone", u"👍🏽", u"👍🏽"}, EmojiCase{"flag", u"🇷🇺", u"🇷🇺"},
        EmojiCase{"two flags", u"🇷🇺🇷🇺", u""},
        EmojiCase{"tag flag", u"🏴\U000E0067\U000E0062\U000E0065\U000E006E\U000E0067\U000E007F",
                  u"🏴\U000E0067\U000E0062\U000E0065\U000E006E\U000E0067\U000E007F"},
        EmojiCase{"keycap", u"1\uFE0F\u20E3", u"1\uFE0F\u20E3"}, EmojiCase{"bare keycap", u"#\u20E3", u"#\u20E3"},
        EmojiCase{"letter keycap", u"a\u20E3", u""}, EmojiCase{"copyright", u"©", u"©"},
        EmojiCase{"digit", u"7", u""}, EmojiCase{"letter", u"я", u""},
        EmojiCase{"variation selector alone", u"\uFE0F", u""}, EmojiCase{"heart with selector", u"❤️", u"❤️"},
        EmojiCase{"lone surrogate", u"\xD83D", u""}, EmojiCase{"empty", u"", u""}));

struct CapCase {
    const char* name;
    const char16_t* typed;
    const char16_t* shown;
};

class SentenceCapitalization : public ::testing::TestWithParam<CapCase> {};

TEST_P(SentenceCapitalization, CapitalisesSentenceStarts)
{
    TextEditingValue typed;
    typed.text = QString::fromUtf16(GetParam().typed);
    typed.selectionBase = 1;
    typed.selectionExtent = 3;
    const TextEditingValue shown = SentenceCapitalizationFormatter::formatEditUpdate({}, typed);
    EXPECT_EQ(shown.text, QString::fromUtf16(GetParam().shown)) << GetParam().name;
    EXPECT_EQ(shown.selectionBase, 1);
    EXPECT_EQ(shown.selectionExtent, 3);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SentenceCapitalization,
    ::testing::Values(
        CapCase{"first letter", u"привет", u"Привет"}, CapCase{"after spaces", u"  привет", u"  Привет"},
        CapCase{"after digits and quotes", u"«12 яблок»", u"«12 Яблок»"},
        CapCase{"after sentence ends", u"да. нет! как? ну… вот", u"Да. Нет! Как? Ну… Вот"},
        CapCase{"dot without a space", u"конец.начало", u"Конец.Начало"},
        CapCase{"decimal number", u"цена 3.50 руб", u"Цена 3.50 руб"},
        CapCase{"web address", u"см https://vesk.ru/a.b тут", u"См https://vesk.ru/a.b тут"},
        CapCase{"e-mail", u"пиши a.b@mail.ru сюда", u"Пиши a.b@mail.ru сюда"},
        CapCase{"domain and version", u"зайди на vesk.ru и v1.2.3 вышла", u"Зайди на vesk.ru и v1.2.3 вышла"},
        CapCase{"Cyrillic abbreviation", u"т.е. так", u"Т.Е. Так"},
        CapCase{"dot at the end", u"всё.", u"Всё."},
        CapCase{"letter after the final dot", u"всё.и", u"Всё.И"},
        CapCase{"sharp s stays", u"ßtraße", u"ßtraße"},
        CapCase{"lower case turned back", u"Да. нет", u"Да. Нет"},
        CapCase{"emoji then letter", u"😀 привет", u"😀 Привет"},
        CapCase{"lone surrogate kept", u"\xD800а", u"\xD800А"}));

TEST(SentenceCapitalizationValue, UnchangedTextAndCompositionReturnTheSameValue)
{
    TextEditingValue typed;
    typed.text = QStringLiteral("Уже. Всё");
    typed.selectionBase = typed.selectionExtent = 4;
    EXPECT_EQ(SentenceCapitalizationFormatter::formatEditUpdate({}, typed), typed);

    TextEditingValue composing;
    composing.text = QStringLiteral("привет");
    composing.composingStart = 0;
    composing.composingEnd = 6;
    EXPECT_EQ(SentenceCapitalizationFormatter::formatEditUpdate({}, composing), composing);
    composing.composingEnd = 0;
    EXPECT_EQ(SentenceCapitalizationFormatter::formatEditUpdate({}, composing).text, QStringLiteral("Привет"));
}

} // namespace
