/*
 * Keeps the process-wide settings as case-insensitive name=value lines and also holds named string
 * lists. It loads the language file into the list SprachDatei, passes commands and context help to
 * their handlers, and highlights the focused edit. The constructor presets program values, then
 * connects ActiveControlChange to the application's focusChanged signal; without a QApplication it
 * parks itself in waitingForApplication until a pre-routine connects it. Settings and list entries
 * follow one rule: replace the first matching line, append a new one, or remove the line when the
 * text is empty.
 */
#include "framework/core/BasisDefs.h"

#include "framework/controls/UserAction.h"
#include "framework/core/Codec.h"
#include "framework/core/Helpers.h"
#include "framework/core/MessageDialog.h"
#include "framework/core/Paths.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QPalette>
#include <QSysInfo>
#include <QWidget>
#include <algorithm>

// Matches when the character at the name's length is '=' and the text before it equals the name,
// ignoring case; the size test keeps at() in range. Example: "progname" finds "ProgName=X", but
// "Prog" does not, because that line's fifth character is 'N'. An empty name matches only a line
// that begins with '='.
int indexOfName(const QStringList& lines, const QString& name)
{
    // The name of a line is its text before the first "=": a name that itself holds "=" matches no line.
    if (name.contains(QLatin1Char('=')))
        return -1;
    for (int i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (line.size() > name.size() && line.at(name.size()) == QLatin1Char('=')
            && QStringView(line).left(name.size()).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

namespace {

// The instance created before the application object: its focus tracking is connected once the application
// exists.
TBasisDefs* waitingForApplication = nullptr;

} // namespace

TBasisDefs::TBasisDefs()
{
    SetValue(QStringLiteral("StdHighColor"), QStringLiteral("clLime"));
    presetProgramValues();
    connectFocusTracking();
}

// Clearing the parked pointer keeps the pre-routine from calling a destroyed instance, and the
// focus connection is dropped because its lambda captures this.
TBasisDefs::~TBasisDefs()
{
    if (waitingForApplication == this)
        waitingForApplication = nullptr;
    QObject::disconnect(focusConnection_);
}

// PROGVERSION is first set to 1.0 and, when VAMO_VERSION is defined, replaced in place. Without an
// application object the path is empty, so ProgName and ExeName get empty text, which is not
// stored, and ProgDatum is skipped.
void TBasisDefs::presetProgramValues()
{
    SetValue(QStringLiteral("PROGVERSION"), QStringLiteral("1.0"));
    const QString exe = QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
    const QFileInfo info(exe);
    SetValue(QStringLiteral("ProgName"), info.completeBaseName().toUpper());
    // The program folder of old is the data root here (Mandanten, Design, Grids, Sprachen, ...).
    SetValue(QStringLiteral("ExePath"), vamo::paths::dataRoot());
    SetValue(QStringLiteral("ExeName"), info.fileName());
    SetValue(QStringLiteral("Sprache"), QStringLiteral("DEU"));
    SetValue(QStringLiteral("RechnerName"), QSysInfo::machineHostName().left(255));
    if (!exe.isEmpty() && info.exists())
        SetDateTime(QStringLiteral("ProgDatum"), info.lastModified());
#ifdef VAMO_VERSION
    // Linux programs carry no version block: the version is the build's project version.
    SetValue(QStringLiteral("PROGVERSION"), QStringLiteral(VAMO_VERSION));
    SetValue(QStringLiteral("ProductVersion"), QStringLiteral(VAMO_VERSION));
#endif
}

int TBasisDefs::findSetting(const QString& name) const { return indexOfName(settings_, name); }

QString TBasisDefs::GetValue(const QString& name) const
{
    const int i = findSetting(name);
    // The value starts after the name and its '='; the requested name's length fits the stored
    // line because indexOfName matched exactly that many characters.
    return i < 0 ? QString() : settings_[i].mid(name.size() + 1);
}

void TBasisDefs::SetValue(const QString& name, const QString& value)
{
    const int i = findSetting(name);
    // An empty value deletes the line instead of storing "name=", so an empty setting and a
    // missing one read the same.
    if (value.isEmpty()) {
        if (i >= 0)
            settings_.removeAt(i);
        return;
    }
    const QString line = name + QLatin1Char('=') + value;
    if (i >= 0)
        settings_[i] = line;
    else
        settings_.append(line);
}

int TBasisDefs::GetInt(const QString& name) const { return sStrToInt(GetValue(name)); }
void TBasisDefs::SetInt(const QString& name, int value) { SetValue(name, QString::number(value)); }

QDate TBasisDefs::GetDate(const QString& name) const
{
    const QDateTime dt = sStrToDate(GetValue(name));
    return dt.isValid() ? dt.date() : QDate();
}

void TBasisDefs::SetDate(const QString& name, const QDate& date)
{
    SetValue(name, date.isValid() ? date.toString(formats_.ShortDateFormat) : QString());
}

void TBasisDefs::SetDateTime(const QString& name, const QDateTime& value)
{
    if (!value.isValid()) {
        SetValue(name, QString());
        return;
    }
    QString text = value.date().toString(formats_.ShortDateFormat);
    // Midnight stores the date alone, as SetDate would; any other time, such as 14:30, is appended
    // after a space in LongTimeFormat.
    if (value.time() != QTime(0, 0))
        text += QLatin1Char(' ') + value.time().toString(formats_.LongTimeFormat);
    SetValue(name, text);
}

bool TBasisDefs::GetBool(const QString& name) const
{
    const QString v = GetValue(name);
    // Empty is false, and a one-character value is false only for "0"; any longer text, even "00"
    // or "false", is true.
    if (v.isEmpty())
        return false;
    if (v.size() == 1)
        return v != QLatin1String("0");
    return true;
}

void TBasisDefs::SetBool(const QString& name, bool value) { SetValue(name, value ? QStringLiteral("1") : QStringLiteral("0")); }

QStringList& TBasisDefs::List(const QString& name)
{
    // Returns a reference into a heap-held list; the unique_ptr keeps that reference valid when
    // lists_ grows and moves its elements.
    for (auto& l : lists_)
        if (l.name.compare(name, Qt::CaseInsensitive) == 0)
            return *l.lines;
    lists_.push_back({name, std::make_unique<QStringList>()});
    return *lists_.back().lines;
}

bool TBasisDefs::HasList(const QString& name) const
{
    return std::any_of(lists_.begin(), lists_.end(),
                       [&](const NamedList& l) { return l.name.compare(name, Qt::CaseInsensitive) == 0; });
}

QString TBasisDefs::GetListValue(const QString& list, const QVariant& key, int field)
{
    // Reading through List creates an unknown list empty; with field >= 0 only that field is
    // answered, taken by sGetField with ',' as separator.
    const QStringList& lines = List(list);
    const QString k = key.toString();
    const int i = indexOfName(lines, k);
    if (i < 0)
        return {};
    const QString value = lines[i].mid(k.size() + 1);
    return field >= 0 ? sGetField(value, field, QLatin1Char(','), true) : value;
}

void TBasisDefs::SetListValue(const QString& list, const QVariant& key, const QString& value, int field)
{
    QStringList& lines = List(list);
    const QString k = key.toString();
    const int i = indexOfName(lines, k);
    QString newValue = value;
    // With a field, the new text is the current value with that one field replaced through
    // sSetField; a missing line starts from an empty value.
    if (field >= 0) {
        newValue = i < 0 ? QString() : lines[i].mid(k.size() + 1);
        sSetField(newValue, field, value, QLatin1Char(','), true);
    }
    if (newValue.isEmpty()) {
        if (i >= 0)
            lines.removeAt(i);
        return;
    }
    const QString line = k + QLatin1Char('=') + newValue;
    if (i >= 0)
        lines[i] = line;
    else
        lines.append(line);
}

void TBasisDefs::SetListInt(const QString& list, const QVariant& key, int value, int field)
{
    SetListValue(list, key, QString::number(value), field);
}

void TBasisDefs::SetLanguageFile(const QString& path)
{
    // The same path, compared ignoring case, is skipped once any load was tried, even one that
    // found no file. Another path clears SprachDatei first, so a file that can't be found or
    // opened leaves the list empty.
    if (languageFileLoaded_ && path.compare(languageFile_, Qt::CaseInsensitive) == 0)
        return;
    languageFile_ = path;
    languageFileLoaded_ = true;
    QStringList& lines = List(QStringLiteral("SprachDatei"));
    lines.clear();
    // The path may be written with "\" and in any case (as the shell builds it from ExePath, ProgName and Sprache).
    const QString stored = vamo::paths::fromStored(path);
    const std::optional<QString> found =
        stored.isEmpty() ? std::nullopt
                         : vamo::paths::findNoCase(QDir::isAbsolutePath(stored) ? QStringLiteral("/") : QString(), stored);
    if (!found || !QFileInfo(*found).isFile())
        return;
    QFile f(*found);
    if (!f.open(QIODevice::ReadOnly))
        return;
    // Lines end with CR LF; a lone CR or LF ends a line too. The bytes 0xA6 and 0xFF stay as the characters
    // U+00A6 and U+00FF.
    const QString text = vamo::codec::fromWin1252(f.readAll());
    // Example: "a\r\nb\rc" gives a, b and c; "a\n\n" gives a and an empty line, with no line after
    // the final break.
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines.append(text.mid(start, i - start));
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.append(text.mid(start));
}

QString TBasisDefs::ExecuteCommand(const CommandRequest& request)
{
    QString result;
    if (OnExecuteCommand)
        OnExecuteCommand(request, result);
    return result;
}

QString TBasisDefs::ExecuteCommand(QObject* owner, QObject* sender, TDataSet* dataSet, int option, const QString& name,
                                   quint8 modal, const QString& start, const QString& deflt, const QString& ret,
                                   const QString& filter, const QString& zusatz)
{
    return ExecuteCommand(CommandRequest{owner, sender, dataSet, option, name, modal, start, deflt, ret, filter, zusatz});
}

void TBasisDefs::DoContextHelp(QObject* owner, QWidget* control, const QString& text)
{
    if (OnContextHelp)
        OnContextHelp(owner, control, text);
}

void TBasisDefs::SetHighlight(bool on)
{
    // Acts at once: switching off restores the highlighted control's colour, and switching on
    // paints the current focus widget.
    highlight_ = on;
    ActiveControlChange();
}

void TBasisDefs::connectFocusTracking()
{
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        focusConnection_ = QObject::connect(app, &QApplication::focusChanged, [this](QWidget*, QWidget*) { ActiveControlChange(); });
        return;
    }
    // Created before the application object: connect as soon as it exists.
    static bool routineAdded = false;
    // qAddPreRoutine runs the routine when the QCoreApplication is constructed. Only one instance
    // can wait: a second one made before the application replaces the first. The routine is
    // registered once per process, and std::exchange clears the pointer before connecting, so the
    // waiting instance connects once.
    waitingForApplication = this;
    if (!routineAdded) {
        routineAdded = true;
        qAddPreRoutine([] {
            if (TBasisDefs* waiting = std::exchange(waitingForApplication, nullptr))
                waiting->connectFocusTracking();
        });
    }
}

namespace {

void paintBase(QWidget* w, const QColor& c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Base, c);
    w->setPalette(p);
}

// The class name without a namespace.
QLatin1StringView plainClassName(const QMetaObject* mo)
{
    const QLatin1StringView name(mo->className());
    const qsizetype colon = name.lastIndexOf(QLatin1StringView("::"));
    return colon < 0 ? name : name.sliced(colon + 2);
}

// True when the class of the object or one of its ancestors is named `name` (regardless of case).
bool classIsOrInherits(const QObject* o, QLatin1StringView name)
{
    for (const QMetaObject* mo = o->metaObject(); mo; mo = mo->superClass())
        if (plainClassName(mo).compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool isHighlightClass(const QWidget* w)
{
    return classIsOrInherits(w, QLatin1StringView("TsEdit")) || classIsOrInherits(w, QLatin1StringView("TsMemo"));
}

// A form: a window, or a form embedded in another one.
bool isForm(const QObject* o)
{
    const auto* w = qobject_cast<const QWidget*>(o);
    return w && (w->isWindow() || classIsOrInherits(w, QLatin1StringView("TForm")));
}

// The owner of a control: the form it lies on (its nearest enclosing form).
QObject* ownerOf(const QWidget* control)
{
    // The control itself is not tested; without an enclosing form the direct parent is answered,
    // which is null for a parentless control.
    for (QObject* p = control->parent(); p; p = p->parent())
        if (isForm(p))
            return p;
    return control->parent();
}

} // namespace

void TBasisDefs::ActiveControlChange()
{
    try {
        // The remembered control gets its colour back while its form still exists.
        if (highlighted_ && highlightForm_)
            paintBase(highlighted_, savedColor);
        highlighted_.clear();
        highlightForm_.clear();

        auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
        if (!app || !highlight_)
            return;
        QWidget* control = QApplication::focusWidget();
        QWidget* form = QApplication::activeWindow();
        if (!control || !form)
            return;
        // Only TsEdit and TsMemo descendants are painted; their Base colour is kept in savedColor
        // so that the next call can restore it.
        if (isHighlightClass(control)) {
            highlighted_ = control;
            highlightForm_ = form;
            savedColor = control->palette().color(QPalette::Base);
            paintBase(control, sStrToColor(GetValue(QStringLiteral("StdHighColor")), QColor(0, 255, 0)));
        }
        // Context help follows every focus change, highlighted or not, except on the object named
        // FContextHelp and for tree views; it receives the owner when that is a form, otherwise
        // the active window.
        QObject* owner = ownerOf(control);
        if (owner && owner->objectName() != QLatin1String("FContextHelp")
            && plainClassName(control->metaObject()).compare(QLatin1StringView("TsTreeView"), Qt::CaseInsensitive) != 0)
            DoContextHelp(isForm(owner) ? owner : form, control, QString());
    } catch (const std::exception& e) {
        vamo::controls::showActionError(e, QStringLiteral("!O"), QStringLiteral("FOCUSControl"),
                                        QString::fromUtf8(e.what()), QStringLiteral("sbasis_368"));
    }
}

TBasisDefs& BasisDefs()
{
    // Built on first call with thread-safe static initialisation; if that happens before the
    // QApplication exists, focus tracking waits for the pre-routine.
    static TBasisDefs instance;
    return instance;
}

QString ProgTitle() { return BasisDefs().GetValue(QStringLiteral("ProgTitle")); }

QString ExePathFolder()
{
    const QString exe = BasisDefs().GetValue(QStringLiteral("ExePath"));
    return vamo::paths::withSlash(vamo::paths::fromStored(exe.isEmpty() ? vamo::paths::dataRoot() : exe));
}
