#pragma once
// The one place where text crosses between the program (QString) and the single-byte code pages of files and
// databases: windows-1252 for everything of the current generation, IBM850 for the old generation's data files.
// Every byte 0..255 decodes to one character and encodes back to the same byte.
#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringView>

namespace vamo::codec {

QString fromWin1252(QByteArrayView bytes);
// The same into a string that keeps its buffer when it is its own and large enough.
void fromWin1252Into(QString& into, QByteArrayView bytes);
// Characters that windows-1252 cannot hold become '?'; `lossless` (when given) tells whether any did.
QByteArray toWin1252(QStringView text, bool* lossless = nullptr);
bool isWin1252(QChar c);
// The byte of one character, or -1 when windows-1252 has none for it.
int win1252Byte(QChar c);

QString fromIbm850(QByteArrayView bytes);
QByteArray toIbm850(QStringView text, bool* lossless = nullptr);

// The code-page conversions of the fixed-record files: windows-1252 bytes to IBM850 (the German OEM page) and back,
// byte for byte (the result has the length of the input); a character the target page lacks becomes '?'.
QByteArray AnsiToOem(QByteArrayView ansi);
QByteArray OemToAnsi(QByteArrayView oem);

// The character a single windows-1252 byte stands for (for separators such as 0xA6 and 0xFF in texts).
QChar win1252Char(unsigned char byte);

} // namespace vamo::codec
