#include "core/util/white_space.h"

#include <gtest/gtest.h>

#include <vector>

namespace vesk {
namespace {

struct Range {
    char32_t first;
    char32_t last;
};

// The trimming set, as listed for the text tools.
constexpr Range kWhiteSpace[] = {
    {0x09, 0x0D}, {0x20, 0x20},     {0x85, 0x85},     {0xA0, 0xA0},     {0x1680, 0x1680}, {0x2000, 0x200A},
    {0x2028, 0x2028}, {0x2029, 0x2029}, {0x202F, 0x202F}, {0x205F, 0x205F}, {0x3000, 0x3000}, {0xFEFF, 0xFEFF},
};

[[nodiscard]] bool listed(char32_t c)
{
    for (const Range& r : kWhiteSpace) {
        if (c >= r.first && c <= r.last) {
            return true;
        }
    }
    return false;
}

TEST(WhiteSpace, IsExactlyTheTrimmingSetOverAllCodePoints)
{
    std::vector<char32_t> wrong;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (isWhiteSpace(c) != listed(c) || isPatternWhiteSpace(c) != (listed(c) && c != 0x85)) {
            wrong.push_back(c);
        }
    }
    EXPECT_TRUE(wrong.empty()) << "first wrong code point: U+" << std::hex << uint32_t(wrong.front());
}

TEST(WhiteSpace, MembersAndTheirNeighbours)
{
    struct Case {
        char32_t c;
        bool white;
        bool pattern;
    };
    const Case cases[] = {
        {0x08, false, false},   {0x09, true, true},     {0x0D, true, true},     {0x0E, false, false},
        {0x1F, false, false},   {0x20, true, true},     {0x21, false, false},   {0x7F, false, false},
        {0x84, false, false},   {0x85, true, false},    {0x86, false, false},   {0x9F, false, false},
        {0xA0, true, true},     {0xA1, false, false},   {0xAD, false, false},   {0x167F, false, false},
        {0x1680, true, true},   {0x1681, false, false}, {0x180E, false, false}, {0x1FFF, false, false},
        {0x2000, true, true},   {0x200A, true, true},   {0x200B, false, false}, {0x200D, false, false},
        {0x2027, false, false}, {0x2028, true, true},   {0x2029, true, true},   {0x202A, false, false},
        {0x202E, false, false}, {0x202F, true, true},   {0x2030, false, false}, {0x205E, false, false},
        {0x205F, true, true},   {0x2060, false, false}, {0x2FFF, false, false}, {0x3000, true, true},
        {0x3001, false, false}, {0xFEFE, false, false}, {0xFEFF, true, true},   {0xFFFE, false, false},
        {0x10000, false, false}, {0xE0020, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isWhiteSpace(c.c), c.white) << "U+" << std::hex << uint32_t(c.c);
        EXPECT_EQ(isPatternWhiteSpace(c.c), c.pattern) << "U+" << std::hex << uint32_t(c.c);
    }
}

TEST(WhiteSpace, TrimsBothEndsOnly)
{
    struct Case {
        QStringView text;
        QStringView trimmed;
    };
    const Case cases[] = {
        {u"", u""},
        {u" \t\n\r\v\f", u""},
        {u"  x  ", u"x"},
        {u"\u0085x\u0085", u"x"},
        {u"\uFEFF\u00A0x\u3000\u2028", u"x"},
        {u"a \u2003 b", u"a \u2003 b"},
        {u"\u200Bx\u200B", u"\u200Bx\u200B"},
        {u"\u180Ex", u"\u180Ex"},
        {u"\u0084x", u"\u0084x"},
        {u" \U0001F600 ", u"\U0001F600"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(trimmedView(c.text), c.trimmed) << c.text.toString().toStdString();
        EXPECT_EQ(trimWhiteSpace(c.text), c.trimmed.toString()) << c.text.toString().toStdString();
    }
}

TEST(WhiteSpace, CollapsesToOneLine)
{
    struct Case {
        QStringView text;
        QStringView line;
    };
    const char16_t withNul[] = {u'a', u'\0', u'b'};
    const Case cases[] = {
        {u"", u""},
        {u"a  \t\n b", u"a b"},
        {QStringView(withNul, 3), u"a b"},
        {u"a\u0001\u007F\u001Fb", u"a b"},
        {u"x\u00A0\u2003\u3000\uFEFFy", u"x y"},
        // Next line is trimmed but, like other C1 controls, not collapsed.
        {u"a\u0085b", u"a\u0085b"},
        {u" \u0085 a \u0085", u"a"},
        {u"a\u200Bb\u180Ec", u"a\u200Bb\u180Ec"},
        {u"\u0084", u"\u0084"},
        {u"  \u2028 ", u""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(collapseToLine(c.text), c.line.toString()) << c.text.toString().toStdString();
    }
}

} // namespace
} // namespace vesk
