#pragma once
// Form language files: per form (or per mask) the translatable texts of the form and its components, keyed by
// property path. A file is windows-1252 text, each line
//   path 0xA6 untranslated (German) text 0xA6 translation 0xFF CR LF
// with CR LF, tab and 0xA6 inside the texts written as \n, \t and \x. Lines are held as QStrings whose
// characters U+00A6 and U+00FF stand for the bytes 0xA6 and 0xFF.
#include <QString>
#include <QStringList>

class QObject;
class QWidget;

namespace vamo::forms {

class TsForm;

constexpr QChar kLanguageSeparator(0xA6);
constexpr QChar kLanguageLineEnd(0xFF);

// The fields of a line: its key (text before the first 0xA6), the untranslated text and the translation (cut
// before 0xFF). Missing fields read as empty.
QString languageKey(const QString& line);
QString languageText(const QString& line);
QString languageTranslation(const QString& line);
// key 0xA6 text 0xA6 translation 0xFF, the texts as they are (already escaped).
QString languageLine(const QString& key, const QString& text, const QString& translation = {});

// CR LF, tab and 0xA6 written as \n, \t and \x.
QString escapeLanguageText(const QString& text);

// Adds path 0xA6 text 0xA6 0xFF with the text escaped.
void AddTextLine(const QString& path, const QString& text, QStringList& lines);

// Every translatable text of one object (the form itself with an empty path, or a component by its name):
// strings and string lists whose property name (or class name "." property name) is listed as translatable.
void CollectTexts(const QObject* root, const QObject* object, const QString& path, QStringList& lines);
// The texts of a form: its own, then those of each named component it owns, in component order.
QStringList formTexts(const QObject* form);

// Merges source lines into target lines: a target line with a source key (regardless of case) takes the
// source's untranslated text and, when not blank, its translation; other source lines are appended.
void MergeLanguageLines(QStringList& target, const QStringList& source);

// Reads a language file (lines without their CR LF, empty lines dropped); nothing when it cannot be read.
QStringList readLanguageFile(const QString& fileName);
// Writes the lines, each ended by CR LF, as windows-1252; throws EFileError when it cannot be written.
void writeLanguageFile(const QString& fileName, const QStringList& lines);

// The folder of the language files below the program folder ("<ExePath>Sprachen/").
QString languageFolder();
// The existing language file of a form: with a mask file "<mask name>.<Sprache><mask extension>", else (or when
// that is missing) "<form key>.<Sprache>.txt", looked up in the program folder, then among the shipped files.
// Empty when none exists or Sprache is empty.
QString findFormLanguageFile(const QString& formKey, const QString& maskFile);

// Applies the form's language file (nothing while the setting CanLoadSprache is "0"); collects the untranslated
// texts first when the form has none yet.
void LoadFormLanguage(TsForm* form, const QString& maskFile);
// The same for a window that is no base form, keyed by its class name.
void ApplyLanguageFile(QWidget* window, const QString& maskFile);
// Applies the lines whose translation is not empty to root (paths that do not fit are skipped).
void applyLanguageLines(QObject* root, const QStringList& lines);

// Writes the language file of any form (see TsForm::SaveLanguage, without recording translations).
void UpdateFormLanguage(QObject* form, const QString& fileName, bool ask, bool merge);

// The language file of a mask: "<Sprachen folder>/<mask name>.<Sprache><mask extension>".
QString maskLanguageFile(const QString& maskFile);

} // namespace vamo::forms
