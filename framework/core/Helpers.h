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
QString sAddPath(const QString& folder, const QString& fileName);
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
QString sVarValue(const ResultRow& row, const QString& name, const QString& columns = {});

QColor sStrToColor(const QString& text, const QColor& deflt);
// The identifier of a colour ("clLime") when it has one, else its "$00BBGGRR" number.
QString sColorToStr(const QColor& color);

QString sNextKey(const QString& key);

// Scrambling of recoverable stored secrets (database and proxy passwords, the take-over password). Applying
// it twice gives the text back. Throws ERangeError for texts of 256 characters or more, and EVamo for a secret
// whose scrambled form could not be stored in a text line.
QString sScramble(const QString& text);
QString sUnscramble(const QString& text);
