#include "core/text/grapheme.h"

#include <QTextBoundaryFinder>

namespace vesk::text {

std::vector<qsizetype> graphemeEnds(QStringView text)
{
    std::vector<qsizetype> ends;
    if (text.isEmpty()) {
        return ends;
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype next = finder.toNextBoundary(); next > 0; next = finder.toNextBoundary()) {
        ends.push_back(next);
    }
    return ends;
}

qsizetype graphemeBoundaryAtOrBefore(QStringView text, qsizetype position)
{
    if (position <= 0) {
        return 0;
    }
    if (position >= text.size()) {
        return text.size();
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(position);
    if (finder.isAtBoundary()) {
        return position;
    }
    const qsizetype previous = finder.toPreviousBoundary();
    return previous < 0 ? 0 : previous;
}

bool isOneGrapheme(QStringView text)
{
    if (text.isEmpty()) {
        return false;
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    return finder.toNextBoundary() == text.size();
}

} // namespace vesk::text
