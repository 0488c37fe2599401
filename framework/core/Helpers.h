#pragma once
// Free routines for tolerant parsing of numbers and dates typed by users, display formatting by picture
// codes, commercial rounding, delimited field lists, name=value texts, query result rows, key successors and
// the scrambling of stored credentials. All are pure functions of their arguments and the process-wide
// formats of BasisDefs().formats().
#include <QChar>
#include <QColor>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

class QObject;

int sStrToInt(const QString& text);
double sStrToFloat(const QString& text);
double sStrToFloatEx(const QString& text);
// An invalid QDateTime stands for "no date".
QDateTime sStrToDate(const QString& text);
QString sFormatPicture(const QString& picture, const QVariant& value, bool display);
double sRound(QChar mode, int decimals, double value);
int sCompareFloat(double a, double b);
QString sStringOfChar(QChar c, int count);

// True while the key is held down, as seen by the application's key-state tracker (KeyState).
bool sKeyDown(Qt::Key key);
// Removes the waiting posted events of that type for that receiver (nullptr: every receiver).
void sCheckQuit(QObject* receiver, int eventType);

QString sStrAfter(const QString& text, QChar c);
QString sStrBefore(const QString& text, QChar c);
// Folder and file name joined with exactly one "/" ("\" in a stored folder is read as "/"); an empty folder gives
// the file name alone; a folder whose last part contains a point and names an existing file stands for that
// file's folder.
QString sAddPath(const QString& folder, const QString& fileName);
// With the flag: CR LF becomes 0xFF 0xFF, "'" 0xFE and a double quote 0xFB (windows-1252 characters); without
// it the reverse.
QString sMaskSpecial(const QString& text, bool mask);

QString sJoinFields(const QStringList& list, QChar delimiter, bool trim);
void sSplitFields(const QString& text, QStringList& list, QChar delimiter, bool trim);
QStringList sSplitFields(const QString& text, QChar delimiter, bool trim);
QString sGetField(const QString& text, int index, QChar delimiter, bool trim);
void sSetField(QString& text, int index, const QString& value, QChar delimiter, bool trim);
void sSplitQuoted(const QString& text, QChar delimiter, QStringList& list, bool keepQuotes);

QString sTextValue(const QString& text, const QString& name);
void sIniSection(const QStringList& source, QStringList& target, const QString& name, const QString& brackets = "[]");

// A query result row: element 0 the column names joined with ";", element i+1 the value of column i.
using ResultRow = QVariantList;
QVariant sVarElement(const QVariant& value, int index);
QVariant sVarElement(const ResultRow& row, int index);
// The value of a named column as text (null as the empty text, numbers with the process decimal separator,
// dates by the process date formats).
QString sVarValue(const ResultRow& row, const QString& name, const QString& columns = {});

// The colour of an identifier ("clLime", "clBtnFace"; without regard to case) or of a number, decimal or
// "$00BBGGRR"; else the default. clNone gives the transparent colour, clDefault the invalid one, system colours
// the application palette's colour of the matching role.
QColor sStrToColor(const QString& text, const QColor& deflt);
// The identifier of a colour ("clLime") when it has one, else its "$00BBGGRR" number.
QString sColorToStr(const QColor& color);

QString sNextKey(const QString& key);

// Scrambling of recoverable stored secrets (database and proxy passwords, the take-over password): every
// windows-1252 byte combined with one fixed byte by exclusive or, so applying it twice gives the text back.
// Both throw ERangeError for texts of 256 characters or more; sScramble also throws EVamo for a secret whose
// scrambled form would hold NUL, CR, LF, 0xA6 or 0xFF or that windows-1252 cannot hold. sUnscramble never
// refuses otherwise.
QString sScramble(const QString& text);
QString sUnscramble(const QString& text);
