// Scrambling of recoverable stored secrets: the database user and password of the client file, the proxy
// password, the take-over password and the placeholders %DBUSERNAME and %DBPASSWORD. Both programs read the
// same stored values, so the key byte must never change.
#include "framework/core/Codec.h"
#include "framework/core/Errors.h"
#include "framework/core/Helpers.h"


namespace {

// Every windows-1252 byte is combined with this byte by exclusive or. A scrambled secret is stored in text
// lines (CR LF ends a line, NUL ends a string) of files whose fields are separated by the bytes 0xA6 and 0xFF.
// No key keeps every printable character off those five bytes: whichever key maps nothing printable to 0xA6
// maps a printable ASCII character to 0xFF, and the other way round. 0xA1 maps to them only "^" (a dead key on
// German keyboards, so rarely typed), "¡" (to NUL), "«" (to LF) and "¬" (to CR); 0xA6 is reached only from a
// control character. Secrets holding one of those four are refused rather than stored broken.
constexpr unsigned char kScrambleKey = 0xA1;

bool isStorable(unsigned char byte) { return byte != 0x00 && byte != 0x0A && byte != 0x0D && byte != 0xA6 && byte != 0xFF; }

QByteArray combine(const QString& text)
{
    if (text.size() >= 256)
        throw ERangeError(QStringLiteral("Der Text ist zu lang zum Verschlüsseln (%1 Zeichen, höchstens 255).")
                              .arg(text.size()));
    QByteArray bytes = vamo::codec::toWin1252(text);
    for (char& b : bytes)
        b = char(static_cast<unsigned char>(b) ^ kScrambleKey);
    return bytes;
}

} // namespace

QString sScramble(const QString& text)
{
    bool lossless = true;
    vamo::codec::toWin1252(text, &lossless);
    const QByteArray bytes = combine(text);
    bool storable = lossless;
    for (const char b : bytes)
        storable = storable && isStorable(static_cast<unsigned char>(b));
    if (!storable)
        throw EVamo(QStringLiteral("Kennwort oder Benutzername enthält ein Zeichen, das nicht gespeichert werden kann "
                                   "(^, ¡, «, ¬, ein Steuerzeichen oder ein Zeichen außerhalb von Windows-1252). "
                                   "Bitte ein anderes wählen."));
    return vamo::codec::fromWin1252(bytes);
}

QString sUnscramble(const QString& text) { return vamo::codec::fromWin1252(combine(text)); }
