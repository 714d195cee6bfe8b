// SPDX-License-Identifier: MIT
// The user's country conventions from Qt's system locale, which follows LC_ALL, LC_NUMERIC,
// LC_TIME and LANG as the C library does.
#include <cstring>

#include <QLocale>
#include <QString>

#include "platform/doscalls.h"

namespace {

constexpr ushort NO_BREAK_SPACE = 0xA0;

// A separator as the layer's text, UTF-8: a space of any width is the no-break space, and one
// whose bytes do not fit is the fallback, never a character cut in two.
void CopySeparator(char* out, size_t size, const QString& separator, const char* fallback) {
    QString text = separator;
    for (QChar& c : text) {
        if (c.isSpace()) {
            c = QChar(NO_BREAK_SPACE);
        }
    }
    QByteArray bytes = text.toUtf8();
    if (bytes.size() >= qsizetype(size)) {
        bytes = QByteArray(fallback).left(qsizetype(size) - 1);
    }
    std::memcpy(out, bytes.constData(), size_t(bytes.size()));
    out[bytes.size()] = '\0';
}

// The character that follows the hours in the locale's time format: "HH:mm:ss" gives ":",
// "H.mm.ss" gives ".".
QString TimeSeparator(const QString& format) {
    const qsizetype hours = format.indexOf(QLatin1Char('h'), 0, Qt::CaseInsensitive);
    for (qsizetype i = hours < 0 ? 0 : hours; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c != QLatin1Char('h') && c != QLatin1Char('H')) {
            return c.isLetter() ? QStringLiteral(":") : QString(c);
        }
    }
    return QStringLiteral(":");
}

}  // namespace

USHORT DosGetCtryInfo(COUNTRYINFO* info) {
    if (info == nullptr) {
        return 1;
    }
    const QLocale locale = QLocale::system();
    const QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    CopySeparator(info->szThousandsSeparator, sizeof info->szThousandsSeparator,
                  locale.groupSeparator(), ",");
    CopySeparator(info->szDecimal, sizeof info->szDecimal, locale.decimalPoint(), ".");
    CopySeparator(info->szTimeSeparator, sizeof info->szTimeSeparator, TimeSeparator(timeFormat),
                  ":");
    // "AP" or "ap" in the format marks the 12-hour clock.
    info->fsTimeFmt = timeFormat.contains(QLatin1Char('a'), Qt::CaseInsensitive) ? 0 : 1;
    CopySeparator(info->szAm, sizeof info->szAm, locale.amText(), "AM");
    CopySeparator(info->szPm, sizeof info->szPm, locale.pmText(), "PM");
    return 0;
}
