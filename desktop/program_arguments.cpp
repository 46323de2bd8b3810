#include "desktop/program_arguments.h"

#include <QStringDecoder>

#include <cstring>

namespace vesk {

QStringList programArguments(int argc, const char* const* argv)
{
    QStringList arguments;
    if (!argv) {
        return arguments;
    }
    for (int i = 1; i < argc; ++i) {
        if (!argv[i]) {
            arguments.append(QString());
            continue;
        }
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString argument = decoder.decode(QByteArrayView(argv[i], static_cast<qsizetype>(std::strlen(argv[i]))));
        arguments.append(decoder.hasError() ? QString() : argument);
    }
    return arguments;
}

} // namespace vesk
