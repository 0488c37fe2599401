#pragma once
// Field values of the XML data file as text: how the writer renders a value and how readers take numbers and
// dates back. Numbers are written with the process's decimal separator and read with it or with "."; dates are
// day.month.year with an optional time of hours, minutes and seconds.
#include "framework/core/Formats.h"
#include "framework/formats/XmlFieldTypes.h"

#include <QDateTime>
#include <QString>
#include <QTime>
#include <QVariant>
#include <optional>

namespace vamo::exchange {

// The text the writer puts into a ROW attribute; an empty text means "no attribute" (null values, empty texts,
// blob fields).
QString xmlValueText(FieldType type, const QVariant& value, const Formats& formats);

// An integer, optionally signed, surrounding blanks allowed.
std::optional<qint64> parseXmlInteger(const QString& text);

// A number with the given decimal separator or "." (no thousands separators), optionally signed, with an
// optional exponent; surrounding blanks allowed.
std::optional<double> parseXmlNumber(const QString& text, QChar decimalSeparator);

// "d.m.yyyy" optionally followed by a blank and "h:m" or "h:m:s"; surrounding blanks allowed.
std::optional<QDateTime> parseXmlDateTime(const QString& text);

// "h:m" or "h:m:s".
std::optional<QTime> parseXmlTime(const QString& text);

} // namespace vamo::exchange
