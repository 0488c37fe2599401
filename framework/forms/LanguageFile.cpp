/*
 * Gathers a form's translatable texts into language lines, reads and writes language files, finds
 * the file for a form or mask and applies its translations. formTexts walks the form and its named
 * components through textProperties and keeps only properties matched by the translatable
 * patterns. Those lines go to writeFormLanguage, which writes a fresh file or merges into an
 * existing one. Loading records the form's untranslated lines before applying a file, so
 * SaveLanguage and restoreUntranslatedTexts can later compare against or restore them. Paths in
 * the lines are resolved by setPropertyPath.
 */
#include "framework/forms/LanguageFile.h"

#include "framework/core/BasisDefs.h"
#include "framework/core/Codec.h"
#include "framework/core/Errors.h"
#include "framework/core/MessageDialog.h"
#include "framework/core/Paths.h"
#include "framework/forms/PropertyPath.h"
#include "framework/forms/TsForm.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>

namespace vamo::forms {
namespace {

// The translatable properties: "*.<name>" for every class, "<class>.<name>" for one class.
const QSet<QString>& translatablePatterns()
{
    // Built once, on first use. The patterns are stored upper-cased, so translatable can compare
    // regardless of case.
    static const QSet<QString> patterns = [] {
        QSet<QString> s;
        const QString list = QStringLiteral(
            "*.Caption,*.Hint,*.Hints,*.Text,*.Items,*.Lines,*.Tabs,*.Title,TCommonDialog.Filter,*.PRINTERMENU,"
            "*.TitleCaptions,*.RunCaption,*.StopCaption,*.Strings,*.Cells,TStatusBar.SimpleText,TsDialogDef.Caption,"
            "TzqDialogDef.Caption");
        for (const QString& p : list.split(QLatin1Char(',')))
            s.insert(p.toUpper());
        return s;
    }();
    return patterns;
}

// A property is translatable when "*.<name>" is listed or, given a class name, "<class>.<name>".
// For example, class TStatusBar with property SimpleText gives "TSTATUSBAR.SIMPLETEXT", which
// matches. An empty class name tries only the wildcard pattern.
bool translatable(const QString& className, const QString& property)
{
    const QString name = property.toUpper();
    return translatablePatterns().contains(QStringLiteral("*.") + name)
        || (!className.isEmpty() && translatablePatterns().contains(className.toUpper() + QLatin1Char('.') + name));
}

// Collections whose items hold no texts to translate.
bool excludedCollection(const QString& property)
{
    static const QStringList names = {QStringLiteral("FieldDefs"), QStringLiteral("IndexDefs"), QStringLiteral("Fields")};
    // Compared without case, so "fielddefs" is excluded as well.
    return names.contains(property, Qt::CaseInsensitive);
}

// Returns field number index of a line split at the separator: it skips index separators, then
// takes the text up to the next separator or the end. With index 2 this keeps the line end mark,
// which languageTranslation cuts off. A line with too few separators gives an empty field.
QString field(const QString& line, int index)
{
    qsizetype pos = 0;
    for (int i = 0; i < index; ++i) {
        const qsizetype sep = line.indexOf(kLanguageSeparator, pos);
        if (sep < 0)
            return {};
        pos = sep + 1;
    }
    const qsizetype sep = line.indexOf(kLanguageSeparator, pos);
    return line.mid(pos, sep < 0 ? -1 : sep - pos);
}

QString className(const QObject* o)
{
    // Empty when the object has no component state or no class.
    const ComponentState* s = componentState(o);
    if (!s || !s->cls)
        return {};
    return s->cls->name;
}

} // namespace

QString languageKey(const QString& line)
{
    // A line without a separator is all key.
    const qsizetype sep = line.indexOf(kLanguageSeparator);
    return sep < 0 ? line : line.left(sep);
}

QString languageText(const QString& line) { return field(line, 1); }

QString languageTranslation(const QString& line)
{
    // Everything after the line end mark is dropped. A line lacking the mark keeps all of field 2.
    QString t = field(line, 2);
    const qsizetype end = t.indexOf(kLanguageLineEnd);
    if (end >= 0)
        t.truncate(end);
    return t;
}

QString languageLine(const QString& key, const QString& text, const QString& translation)
{
    // With the default empty translation, a freshly collected line ends in separator, then
    // directly the line end mark.
    return key + kLanguageSeparator + text + kLanguageSeparator + translation + kLanguageLineEnd;
}

QString escapeLanguageText(const QString& text)
{
    QString t = text;
    // Only the pair CR LF becomes \n; a lone CR or LF stays as it is.
    t.replace(QLatin1String("\r\n"), QLatin1String("\\n"));
    t.replace(QLatin1Char('\t'), QLatin1String("\\t"));
    t.replace(kLanguageSeparator, QLatin1String("\\x"));
    return t;
}

void AddTextLine(const QString& path, const QString& text, QStringList& lines)
{
    lines << languageLine(path, escapeLanguageText(text));
}

void CollectTexts(const QObject* root, const QObject* object, const QString& path, QStringList& lines)
{
    // Walks the object's text properties and adds a line for each one that passes every check
    // below: stored, not Name, not in an excluded collection, matched by a translatable pattern
    // and not empty.
    const ComponentState* state = componentState(object);
    if (!state || !state->cls)
        return;
    const QString cls = className(object);
    for (const PropertyPathEntry& e : textProperties(object, path)) {
        const PropertyInfo& p = *e.property;
        // Non-collection properties whose stored predicate says no are skipped. Collection item
        // entries are kept regardless of any predicate.
        if (p.stored && p.kind != PropertyKind::Collection && !p.stored(object))
            continue;
        // Name is a string property, but it identifies the component, so it is never offered for
        // translation.
        if (p.name.compare(QLatin1String("Name"), Qt::CaseInsensitive) == 0)
            continue;
        if (p.kind == PropertyKind::Collection && excludedCollection(p.name))
            continue;
        // The property's own name is the last segment of the path (before ".Text" for a string list).
        QString leaf = e.path;
        // A string list's path ends in ".Text", five characters. For example, "Memo1.Lines.Text"
        // becomes "Memo1.Lines", and its last segment "Lines" is what gets matched.
        if (p.kind == PropertyKind::StringList)
            leaf.chop(5);
        // For a collection item path such as "Grid1.Columns[Betrag].Title", the last segment is
        // "Title".
        leaf = leaf.section(QLatin1Char('.'), -1);
        // "<class>.<name>" patterns name properties of the object itself, not of its sub-objects or items.
        const bool own = p.kind != PropertyKind::Collection && !p.name.contains(QLatin1Char('.'));
        // Collection items and dotted property names are matched only against "*." patterns. A
        // TCommonDialog's own Filter matches its class pattern, but an item field named Filter
        // does not.
        if (!translatable(own ? cls : QString(), leaf))
            continue;
        // A string list counts as empty when it is only whitespace, such as a single blank line. A
        // plain string is skipped only when truly empty, so " " is still collected.
        if (p.kind == PropertyKind::StringList ? e.value.trimmed().isEmpty() : e.value.isEmpty())
            continue;
        AddTextLine(e.path, e.value, lines);
    }
}

QStringList formTexts(const QObject* form)
{
    QStringList lines;
    CollectTexts(form, form, QString(), lines);
    // Unnamed components are skipped, because their path would have no first segment by which
    // setPropertyPath could find them.
    for (QObject* c : ownedComponents(form))
        if (!c->objectName().isEmpty())
            CollectTexts(form, c, c->objectName(), lines);
    return lines;
}

// Indexes target lines by upper-cased key, mapping each key to a list of positions, so every
// duplicate key in the target is updated. Appended source lines are indexed too, so a later source
// line with the same key updates the appended one instead of adding it again.
void MergeLanguageLines(QStringList& target, const QStringList& source)
{
    QHash<QString, QList<qsizetype>> byKey;
    for (qsizetype i = 0; i < target.size(); ++i)
        byKey[languageKey(target[i]).toUpper()] << i;
    for (const QString& line : source) {
        const QString key = languageKey(line);
        const auto it = byKey.constFind(key.toUpper());
        if (it == byKey.constEnd()) {
            byKey[key.toUpper()] << target.size();
            target << line;
            continue;
        }
        // Example: target key "Caption", text "Alt", translation "Old"; source key "CAPTION", text
        // "Neu", blank translation. The target becomes key "CAPTION", text "Neu", translation
        // "Old".
        const QString translation = languageTranslation(line);
        for (qsizetype i : *it)
            target[i] = languageLine(key, languageText(line),
                                     translation.trimmed().isEmpty() ? languageTranslation(target[i]) : translation);
    }
}

QStringList readLanguageFile(const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // The bytes are decoded as windows-1252, so the bytes 0xA6 and 0xFF arrive as the characters
    // kLanguageSeparator and kLanguageLineEnd.
    const QString text = codec::fromWin1252(f.readAll());
    QStringList lines;
    qsizetype start = 0;
    // Splits on CR, LF or CR LF by hand. The loop runs one step past the end, so a last line
    // without a terminator is still taken, and i > start drops empty lines. For example,
    // "a\r\n\r\nb" gives "a" and "b".
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != QLatin1Char('\r') && text[i] != QLatin1Char('\n'))
            continue;
        if (i > start)
            lines << text.mid(start, i - start);
        if (i + 1 < text.size() && text[i] == QLatin1Char('\r') && text[i + 1] == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    return lines;
}

void writeLanguageFile(const QString& fileName, const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& line : lines) {
        bytes += codec::toWin1252(line);
        bytes += "\r\n";
    }
    // The folder is created first, so the first file in a new language folder can be written.
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old file as it was.
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw EFileError(QStringLiteral("Sprachdatei \"%1\" kann nicht geschrieben werden: %2").arg(fileName, f.errorString()));
}

QString languageFolder()
{
    QString exe = BasisDefs().GetValue(QStringLiteral("ExePath"));
    // An empty ExePath setting falls back to the data root.
    if (exe.isEmpty())
        exe = paths::dataRoot();
    return paths::join(paths::fromStored(exe), QStringLiteral("Sprachen/"));
}

namespace {

std::optional<QString> lookupLanguageFile(const QString& name)
{
    // Names that paths::isSafeFileName rejects are never looked up. Accepted names are searched in
    // the program folder first, then among the shipped files.
    if (!paths::isSafeFileName(name))
        return std::nullopt;
    QString exe = BasisDefs().GetValue(QStringLiteral("ExePath"));
    if (exe.isEmpty())
        exe = paths::dataRoot();
    return paths::lookup({paths::fromStored(exe), paths::shippedDir()}, QStringLiteral("Sprachen/") + name);
}

// "<base>.<Sprache><.suffix>" of a mask file name.
QString maskLanguageName(const QString& maskFile, const QString& language)
{
    const QFileInfo info(paths::fromStored(maskFile));
    const QString suffix = info.suffix();
    // For example, "Kunde.msk" with language "EN" gives "Kunde.EN.msk". completeBaseName keeps
    // earlier dots, so "a.b.msk" gives "a.b.EN.msk".
    return info.completeBaseName() + QLatin1Char('.') + language + (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
}

QString windowKey(const QObject* window)
{
    // The key comes from the first source that applies: a base form's form key, then a component's
    // stream class name, then the C++ class name without namespace ("vamo::forms::Foo" gives
    // "Foo").
    if (auto* form = qobject_cast<const TsForm*>(window))
        return form->formKey();
    if (const ComponentState* s = componentState(window); s && !s->streamClassName.isEmpty())
        return s->streamClassName;
    return QString::fromLatin1(window->metaObject()->className()).section(QLatin1String("::"), -1);
}

} // namespace

QString findFormLanguageFile(const QString& formKey, const QString& maskFile)
{
    const QString language = BasisDefs().GetValue(QStringLiteral("Sprache"));
    // An empty Sprache setting means no language file at all.
    if (language.isEmpty())
        return {};
    // The mask-specific file wins; the form-key file is tried only when there is no mask or its
    // file is missing.
    if (!maskFile.isEmpty())
        if (auto found = lookupLanguageFile(maskLanguageName(maskFile, language)))
            return *found;
    return lookupLanguageFile(formKey + QLatin1Char('.') + language + QStringLiteral(".txt")).value_or(QString());
}

QString maskLanguageFile(const QString& maskFile)
{
    return languageFolder() + maskLanguageName(maskFile, BasisDefs().GetValue(QStringLiteral("Sprache")));
}

void applyLanguageLines(QObject* root, const QStringList& lines)
{
    const auto* form = qobject_cast<const TsForm*>(root);
    for (const QString& line : lines) {
        const QString translation = languageTranslation(line);
        // Lines with an empty translation are skipped, so those texts stay untranslated. The
        // form's handler table is passed so that paths naming event properties can resolve
        // handlers.
        if (!translation.isEmpty())
            setPropertyPath(root, languageKey(line), translation, true, form ? &form->handlers() : nullptr);
    }
}

void LoadFormLanguage(TsForm* form, const QString& maskFile)
{
    // Only the exact value "0" disables loading; any other value, empty included, allows it.
    if (BasisDefs().GetValue(QStringLiteral("CanLoadSprache")) == QLatin1String("0"))
        return;
    // Collected once, before any translation is applied, so the recorded texts stay the
    // untranslated ones when a language is loaded again.
    if (form->untranslatedTexts.isEmpty())
        form->untranslatedTexts = formTexts(form);
    const QString file = findFormLanguageFile(form->formKey(), maskFile);
    if (!file.isEmpty())
        applyLanguageLines(form, readLanguageFile(file));
}

void ApplyLanguageFile(QWidget* window, const QString& maskFile)
{
    const QString file = findFormLanguageFile(windowKey(window), maskFile);
    if (!file.isEmpty())
        applyLanguageLines(window, readLanguageFile(file));
}

namespace {

void writeFormLanguage(const QStringList& current, const QString& fileName, bool ask, bool merge,
                       const QString& questionKey)
{
    // A missing file is always written fresh, with no question asked.
    if (!QFileInfo::exists(fileName)) {
        writeLanguageFile(fileName, current);
        return;
    }
    bool doMerge = merge;
    // The user is asked only when merging was not already requested. A "no" overwrites the
    // existing file with the current lines.
    if (!merge && ask)
        doMerge = sMessageDlg(QStringLiteral("?JN"), QStringLiteral("Fremdsprachen speichern"),
                              QStringLiteral("Möchten Sie die Sprachdatei '%s' aktualisieren ?"), questionKey, {fileName})
            == mrYes;
    if (!doMerge) {
        writeLanguageFile(fileName, current);
        return;
    }
    QStringList lines = readLanguageFile(fileName);
    MergeLanguageLines(lines, current);
    writeLanguageFile(fileName, lines);
}

} // namespace

void UpdateFormLanguage(QObject* form, const QString& fileName, bool ask, bool merge)
{
    writeFormLanguage(formTexts(form), fileName, ask, merge, QStringLiteral("sForm_376"));
}

bool TsForm::SaveLanguage(const QString& fileName, bool ask, bool merge)
{
    // Lines whose current text differs from the recorded untranslated text are rewritten with the
    // recorded text as the text and the current one as the translation. For example, recorded
    // Caption "Abbrechen" and current "Cancel" give text "Abbrechen" and translation "Cancel". A
    // line whose key is not recorded keeps an empty translation.
    QStringList current = formTexts(this);
    // A text that differs from its untranslated text is a translation.
    QHash<QString, QString> untranslated;
    for (const QString& line : std::as_const(untranslatedTexts))
        untranslated.insert(languageKey(line).toUpper(), languageText(line));
    for (QString& line : current) {
        const auto it = untranslated.constFind(languageKey(line).toUpper());
        if (it != untranslated.constEnd() && *it != languageText(line))
            line = languageLine(languageKey(line), *it, languageText(line));
    }
    writeFormLanguage(current, fileName, ask, merge, QStringLiteral("sForm_310"));
    // Always true; a failed write surfaces as EFileError from writeLanguageFile.
    return true;
}

void TsForm::restoreUntranslatedTexts()
{
    // The recorded texts are escaped lines; setPropertyPath unescapes them and writes them back,
    // undoing any translation applied since.
    for (const QString& line : std::as_const(untranslatedTexts))
        setPropertyPath(this, languageKey(line), languageText(line), true, &handlers_);
}

} // namespace vamo::forms
