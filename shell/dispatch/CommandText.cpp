/*
 * Splits command text on "|" into fields, then derives the command word and the parameter list
 * from them. expanded() replaces the placeholders field by field and derives both again. finish()
 * must follow any change to fields_, since word_ and parameters_ are taken from it.
 */
#include "shell/dispatch/CommandText.h"

#include "framework/core/Helpers.h"

namespace vamo::shell {

namespace {
constexpr int MaxParameters = 99;
}

CommandText CommandText::parse(const QString& text)
{
    CommandText c;
    c.fields_ = sSplitFields(text, QLatin1Char('|'), false);
    c.finish();
    return c;
}

CommandText CommandText::parse(const QString& text, const PlaceholderValues& values)
{
    return parse(text).expanded(values);
}

CommandText CommandText::expanded(const PlaceholderValues& values) const
{
    CommandText c;
    c.fields_ = fields_;
    for (QString& f : c.fields_)
        f = ReplacePlaceholders(f, values);
    c.finish();
    return c;
}

void CommandText::finish()
{
    word_ = fields_.value(0);
    parameters_.clear();
    // For "W|x||y" the parameters are only [x]. At most 99 fields are taken even when more are
    // non-empty.
    for (int i = 1; i < fields_.size() && i <= MaxParameters; ++i) {
        if (fields_[i].isEmpty())
            break;
        parameters_.append(fields_[i]);
    }
}

QString commandFileNamePart(const QString& word)
{
    int cut = -1;
    // cut is the position of the last separator of any kind: "C:\dir/prog.dll" gives "prog.dll".
    // With no separator cut stays -1 and the whole word is returned.
    for (QChar sep : {QLatin1Char('\\'), QLatin1Char('/'), QLatin1Char(':')})
        cut = std::max(cut, int(word.lastIndexOf(sep)));
    return word.mid(cut + 1);
}

QString commandWordOf(const QString& text)
{
    const int bar = text.indexOf(QLatin1Char('|'));
    return bar < 0 ? text : text.left(bar);
}

} // namespace vamo::shell
