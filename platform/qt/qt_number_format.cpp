// SPDX-License-Identifier: MIT
// Counts and byte rates from Qt's system locale, which follows LC_ALL, LC_NUMERIC and LANG and
// carries its own locale data, so a locale the C library has not generated is written right too.
#include <algorithm>
#include <cstring>

#include <QByteArray>
#include <QLocale>
#include <QString>

#include "platform/number_format.h"

namespace {

// The text's UTF-8 bytes that fit with the terminating zero; a character that does not fit
// whole is left out, so the text stays valid UTF-8.
size_t CopyUtf8(const QString& text, char* out, size_t size) {
    if (out == nullptr || size == 0) {
        return 0;
    }
    const QByteArray bytes = text.toUtf8();
    const size_t whole = size_t(bytes.size());
    size_t length = std::min(whole, size - 1);
    while (length < whole && length > 0 && (uchar(bytes.at(qsizetype(length))) & 0xC0) == 0x80) {
        --length;
    }
    std::memcpy(out, bytes.constData(), length);
    out[length] = '\0';
    return length;
}

}  // namespace

size_t FormatLocaleCount(uint64_t value, char* out, size_t size) {
    return CopyUtf8(QLocale::system().toString(qulonglong(value)), out, size);
}

size_t FormatLocaleBytesPerSecond(uint64_t bytesPerSecond, char* out, size_t size) {
    const ByteRateFigure figure = ByteRateInUnits(bytesPerSecond);
    QLocale locale = QLocale::system();
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    // The tenths stay below 2^38, where a double holds a tenth closely enough that one decimal
    // gives back exactly the figure rounded above.
    const QString number = locale.toString(double(figure.tenths) / 10, 'f', 1);
    return CopyUtf8(number + QLatin1Char(' ') + QLatin1String(figure.unit) + QLatin1String("/s"),
                    out, size);
}
