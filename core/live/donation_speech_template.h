#pragma once

#include <QString>
#include <QStringView>

namespace vesk {

// The stream author's speech template: "{name}", "{amount}" and "{message}"
// filled with the donor's name, the amount in roubles and the message, as
// plain text for the on-device speech engine. Lengths count code points.
class DonationSpeechTemplate {
public:
    static constexpr qsizetype kMaxTemplateCodePoints = 300;
    static constexpr qsizetype kMaxNameCodePoints = 80;
    static constexpr qsizetype kMaxTextCodePoints = 700;
    static constexpr qint64 kMaxKopecks = 1'000'000'000'000;

    // At most 300 code points and no "{" or "}" once the placeholders are
    // removed. The empty template is valid.
    [[nodiscard]] static bool valid(QStringView templateText);
    // "" for an invalid template; otherwise every placeholder replaced in
    // one pass and the whole made plain text of at most 700 code points.
    [[nodiscard]] static QString expand(qint64 amountKopecks, QStringView message, QStringView donorName,
                                        QStringView templateText);
    // Roubles, with "," and two kopeck digits unless they are zero: 305 gives
    // "3,05", 300 gives "3". Clamped to 0 … 10^12 kopecks.
    [[nodiscard]] static QString amount(qint64 kopecks);
    // Markup tags and control characters blanked, whitespace runs collapsed,
    // trimmed, cut to the limit in code points, trimmed again.
    [[nodiscard]] static QString plain(QStringView text, qsizetype limit = kMaxTextCodePoints);
    // The first count code points (a surrogate pair counts once).
    [[nodiscard]] static QString bounded(QStringView text, qsizetype count);
    [[nodiscard]] static qsizetype codePointCount(QStringView text);
};

} // namespace vesk
