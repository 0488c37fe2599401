#pragma once
// Translation of the texts the code shows. Every such text carries a translation key ("sbasis_368": unit name,
// underscore, number; compared without regard to case) and its German default text. The program language
// file, held line by line in the list "SprachDatei" of BasisDefs(), gives the translations; a key without
// translation shows the default. Each line reads
//   key 0xA6 default text 0xA6 translation 0xFF
// (the bytes stored decoded from windows-1252, so 0xA6 is the character U+00A6 and 0xFF is U+00FF).
#include <QString>
#include <QVariant>

// The translated text with "\n", "\t" and "\x" replaced by CR LF, tab and 0xA6, formatted with args (see
// sFormat) unless args is empty. A format error throws EFormatError; a missing file, key or translation never
// fails.
QString sTranslateFmt(const QString& text, const QString& key, const QVariantList& args);
QString sTranslate(const QString& text, const QString& key);
