/*
 * Builds the grid's layout dialogs and its find dialog, and carries out what the grid does with
 * their answers. TsGrid::LoadDefOpenDialog and LoadDefSaveDialog first refuse a blank LoadDefs.
 * They then fill the group list from menuGroups, preset the dialog from DefScope and DefGroup, and
 * write the chosen scope and group back into those fields. TFLoadDefOpen recomputes its target
 * file through layoutPath on every change of scope or group, and enables Open only when that file
 * exists. The find dialog keeps a first_ flag between presses and hands each search to
 * TsGrid::FindText, which walks the dataset's records from a start that depends on the direction.
 */
#include "framework/grid/GridDialogs.h"

#include "framework/core/BasisDefs.h"
#include "framework/core/Errors.h"
#include "framework/core/MessageDialog.h"
#include "framework/core/Paths.h"
#include "framework/core/Translation.h"
#include "framework/data/DataSet.h"
#include "framework/data/Field.h"
#include "framework/db/TsDatabase.h"
#include "framework/grid/GridLayout.h"
#include "framework/grid/TsGrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vamo::grid {

namespace {

// Translates the German text under the given key through sTranslate.
QString trx(const char* text, const char* key) { return sTranslate(QString::fromUtf8(text), QLatin1String(key)); }

// A push button whose object name is `name`, so that a language file can address it.
QPushButton* button(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

// Sets the object name and hands the widget back, so that creation and naming fit in one
// expression.
template <class W>
W* named(W* w, const char* name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

// An editable list of the known groups, so that a group not in the list can still be typed. An
// empty `group` falls back to the setting Gruppe.
QComboBox* groupList(QWidget* parent, const QStringList& groups, const QString& group)
{
    auto* box = named(new QComboBox(parent), "ED_Gruppe");
    box->addItems(groups);
    box->setEditable(true);
    box->setEditText(group.isEmpty() ? BasisDefs().GetValue(QStringLiteral("Gruppe")) : group);
    return box;
}

// The layout name shown in bold as a label, not as an editable field.
QLabel* nameText(QWidget* parent, const QString& name)
{
    auto* l = named(new QLabel(name, parent), "TE_Name");
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

} // namespace

// Reads the parts in pairs, description then pattern. A trailing description without a pattern is
// kept alone. "Text|*.txt;*.csv" gives "Text (*.txt *.csv)". "Files(*.GDEF)|*.GDEF" matches its
// own ending, is chopped to "Files" and gives "Files(*.GDEF)". An empty description shows the
// spaced pattern twice, as in "*.txt (*.txt)".
QString qtFileFilter(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        const QString description = parts[i].trimmed();
        const QString pattern = parts.value(i + 1).trimmed();
        if (pattern.isEmpty()) {
            if (!description.isEmpty())
                out << description;
            continue;
        }
        QString spaced = pattern;
        spaced.replace(QLatin1Char(';'), QLatin1Char(' '));
        spaced = spaced.simplified();
        // A description that names its pattern already ends with it in parentheses.
        QString named = description;
        // The ending is tried in both the ";" and the spaced form, so a description written either
        // way is recognised.
        for (const QString& p : {pattern, spaced})
            if (named.endsWith(QLatin1Char('(') + p + QLatin1Char(')'), Qt::CaseInsensitive)) {
                // Removes the pattern and its two parentheses. The spaced form is appended again
                // below.
                named.chop(p.size() + 2);
                break;
            }
        if (named.size() != description.size())
            out << named + QLatin1Char('(') + spaced + QLatin1Char(')');
        else
            out << (description.isEmpty() ? spaced : description) + QStringLiteral(" (") + spaced + QLatin1Char(')');
    }
    return out.join(QStringLiteral(";;"));
}

// Each row's group is trimmed. The list follows the query's order by group.
QStringList menuGroups()
{
    QStringList groups;
    TsDatabase* db = BasisDefs().Database;
    if (!db || !db->Connected())
        return groups;
    TsTransaction tr(*db);
    TsStatement st(*db, QStringLiteral("select Gruppe from Menues where Programm =:Programm order by Programm, Gruppe"));
    // ProgName is compared upper-cased.
    st.SetParam(QStringLiteral("Programm"), BasisDefs().GetValue(QStringLiteral("ProgName")).toUpper());
    st.Execute(tr);
    while (st.Next())
        groups << st.Value(0).toString().trimmed();
    return groups;
}

// --- TFLoadDefOpen

TFLoadDefOpen::TFLoadDefOpen(QWidget* owner, const QString& layoutName, int scope, const QStringList& groups,
                             const QString& group)
    : QDialog(owner), name_(layoutName)
{
    setObjectName(QStringLiteral("FLoadDefOpen"));
    setWindowTitle(trx("Öffnen", "FLoadDefOpen_Caption"));
    auto* top = new QVBoxLayout(this);
    auto* nameRow = new QHBoxLayout;
    nameLabel_ = named(new QLabel(trx("Name", "FLoadDefOpen_Name"), this), "LB_Name");
    // Lets eventFilter see the double click on this label.
    nameLabel_->installEventFilter(this);
    TE_Name = nameText(this, layoutName);
    nameRow->addWidget(nameLabel_);
    nameRow->addWidget(TE_Name, 1);
    top->addLayout(nameRow);

    auto* box = named(new QGroupBox(trx("Laden von", "FLoadDefOpen_GB"), this), "GB_Laden");
    auto* grid = new QGridLayout(box);
    RB_Gruppe = named(new QRadioButton(trx("Gruppe", "FLoadDefOpen_Gruppe"), box), "RB_Gruppe");
    RB_Mandant = named(new QRadioButton(trx("Mandant", "FLoadDefOpen_Mandant"), box), "RB_Mandant");
    RB_Global = named(new QRadioButton(trx("Global", "FLoadDefOpen_Global"), box), "RB_Global");
    ED_Gruppe = groupList(box, groups, group);
    BT_DelGruppe = button(box, "BT_DelGruppe", trx("Löschen", "FLoadDefOpen_Del"));
    BT_DelMandant = button(box, "BT_DelMandant", trx("Löschen", "FLoadDefOpen_Del"));
    grid->addWidget(RB_Gruppe, 0, 0);
    grid->addWidget(ED_Gruppe, 0, 1);
    grid->addWidget(BT_DelGruppe, 0, 2);
    grid->addWidget(RB_Mandant, 1, 0);
    grid->addWidget(BT_DelMandant, 1, 2);
    grid->addWidget(RB_Global, 2, 0);
    top->addWidget(box);

    auto* buttons = new QHBoxLayout;
    BT_OK = button(this, "BT_OK", trx("Öffnen", "FLoadDefOpen_OK"));
    BT_Abbruch = button(this, "BT_Abbruch", trx("Abbruch", "FLoadDefOpen_Abbruch"));
    // Stays disabled until Refresh finds an existing layout file.
    BT_OK->setEnabled(false);
    buttons->addStretch();
    buttons->addWidget(BT_OK);
    buttons->addWidget(BT_Abbruch);
    top->addLayout(buttons);

    (scope == scClient ? RB_Mandant : scope == scGlobal ? RB_Global : RB_Gruppe)->setChecked(true);
    // toggled fires for both the button being unchecked and the one being checked. Reacting only
    // to `on` runs Refresh once per switch.
    for (QRadioButton* rb : {RB_Gruppe, RB_Mandant, RB_Global})
        connect(rb, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                Refresh();
        });
    connect(ED_Gruppe, &QComboBox::currentTextChanged, this, &TFLoadDefOpen::Refresh);
    connect(BT_DelGruppe, &QPushButton::clicked, this, &TFLoadDefOpen::DeleteGroupLayout);
    connect(BT_DelMandant, &QPushButton::clicked, this, &TFLoadDefOpen::DeleteClientLayout);
    connect(BT_OK, &QPushButton::clicked, this, &QDialog::accept);
    connect(BT_Abbruch, &QPushButton::clicked, this, &QDialog::reject);
    // The preset scope was checked before the connections existed. This call sets the initial
    // name, path and OK state.
    Refresh();
}

int TFLoadDefOpen::Scope() const
{
    // Any state other than client or global counts as the group scope.
    return RB_Mandant->isChecked() ? scClient : RB_Global->isChecked() ? scGlobal : scGroup;
}

QString TFLoadDefOpen::Group() const { return ED_Gruppe->currentText().trimmed(); }

QString TFLoadDefOpen::Path() const { return path_; }

void TFLoadDefOpen::Refresh()
{
    const int scope = Scope();
    // The group list only matters for the group scope.
    ED_Gruppe->setEnabled(scope == scGroup);
    const QString group = Group();
    // For example, name "Kunden" with group "Einkauf" shows "Kunden_Einkauf". Other scopes show
    // the plain name.
    TE_Name->setText(scope == scGroup ? name_ + QLatin1Char('_') + group : name_);
    try {
        path_ = layoutPath(name_, scope, group);
    } catch (const EVamo&) {
        path_.clear(); // a group that cannot be part of a file name
    }
    // Open is enabled only when the path names a file that exists.
    BT_OK->setEnabled(!path_.isEmpty() && QFileInfo(path_).isFile());
}

void TFLoadDefOpen::DeleteGroupLayout()
{
    try {
        // A group that layoutPath rejects deletes nothing. The remove result is not checked.
        QFile::remove(layoutPath(name_, scGroup, Group()));
    } catch (const EVamo&) {
    }
}

void TFLoadDefOpen::DeleteClientLayout()
{
    try {
        QFile::remove(layoutPath(name_, scClient, QString()));
    } catch (const EVamo&) {
    }
}

void TFLoadDefOpen::HideDeleteButtons()
{
    BT_DelGruppe->hide();
    BT_DelMandant->hide();
    auto* box = ED_Gruppe->parentWidget();
    // Stretches the list to 15 pixels short of its box's right edge, never to a negative width.
    ED_Gruppe->setMinimumWidth(std::max(0, box->width() - ED_Gruppe->x() - 15));
}

bool TFLoadDefOpen::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == nameLabel_ && e->type() == QEvent::MouseButtonDblClick) {
        HideDeleteButtons();
        // The double click is consumed, so the label does nothing else with it.
        return true;
    }
    return QDialog::eventFilter(watched, e);
}

// --- TFLoadDefSave

TFLoadDefSave::TFLoadDefSave(QWidget* owner, const QString& layoutName, int scope, const QStringList& groups,
                             const QString& group)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("FLoadDefSave"));
    setWindowTitle(trx("Speichern", "FLoadDefSave_Caption"));
    auto* top = new QVBoxLayout(this);
    TE_Name = nameText(this, layoutName);
    top->addWidget(TE_Name);
    auto* box = named(new QGroupBox(trx("Speichern unter", "FLoadDefSave_GB"), this), "GB_Speichern");
    auto* grid = new QGridLayout(box);
    CH_Gruppe = named(new QCheckBox(trx("Gruppe", "FLoadDefSave_Gruppe"), box), "CH_Gruppe");
    CH_Mandant = named(new QCheckBox(trx("Mandant", "FLoadDefSave_Mandant"), box), "CH_Mandant");
    CH_Global = named(new QCheckBox(trx("Global", "FLoadDefSave_Global"), box), "CH_Global");
    ED_Gruppe = groupList(box, groups, group);
    // Enabled only while CH_Gruppe is checked, through the toggled connection below.
    ED_Gruppe->setEnabled(false);
    grid->addWidget(CH_Gruppe, 0, 0);
    grid->addWidget(ED_Gruppe, 0, 1);
    grid->addWidget(CH_Mandant, 1, 0);
    grid->addWidget(CH_Global, 2, 0);
    top->addWidget(box);
    auto* buttons = new QHBoxLayout;
    BT_OK = button(this, "BT_OK", trx("Speichern", "FLoadDefSave_OK"));
    BT_Abbruch = button(this, "BT_Abbruch", trx("Abbruch", "FLoadDefSave_Abbruch"));
    buttons->addStretch();
    buttons->addWidget(BT_OK);
    buttons->addWidget(BT_Abbruch);
    top->addLayout(buttons);
    // Connected before the preset below is checked, so a preset group scope enables the group
    // list.
    connect(CH_Gruppe, &QCheckBox::toggled, ED_Gruppe, &QWidget::setEnabled);
    connect(BT_OK, &QPushButton::clicked, this, &QDialog::accept);
    connect(BT_Abbruch, &QPushButton::clicked, this, &QDialog::reject);
    (scope == scClient ? CH_Mandant : scope == scGlobal ? CH_Global : CH_Gruppe)->setChecked(true);
}

// Several scopes may be checked. An empty list means nothing is saved.
std::vector<int> TFLoadDefSave::Scopes() const
{
    std::vector<int> s;
    if (CH_Global->isChecked())
        s.push_back(scGlobal);
    if (CH_Mandant->isChecked())
        s.push_back(scClient);
    if (CH_Gruppe->isChecked())
        s.push_back(scGroup);
    return s;
}

QString TFLoadDefSave::Group() const { return ED_Gruppe->currentText().trimmed(); }

// --- the grid's dialogs

namespace {

bool refuseBlankName(const TsGrid& grid)
{
    // A name of only spaces counts as blank.
    if (!grid.LoadDefs.trimmed().isEmpty())
        return false;
    sMessageDlg(QStringLiteral("!"), QString(), QStringLiteral("Grid.LoadDefs ist leer!"), QStringLiteral("sGrid_240"), {});
    return true;
}

} // namespace

void TsGrid::LoadDefOpenDialog()
{
    if (refuseBlankName(*this))
        return;
    TFLoadDefOpen dlg(this, LoadDefs, DefScope, menuGroups(), DefGroup);
    // An empty path means the group could not be part of a file name.
    if (dlg.exec() != QDialog::Accepted || dlg.Path().isEmpty())
        return;
    // The scope is taken even when the load below fails. The group changes only after a successful
    // group-scope load.
    DefScope = dlg.Scope();
    // The group chosen stays the group of the layout: the next save in the group scope writes its file.
    if (LoadDef(dlg.Path()) && DefScope == scGroup)
        DefGroup = dlg.Group();
}

void TsGrid::LoadDefSaveDialog()
{
    if (refuseBlankName(*this))
        return;
    TFLoadDefSave dlg(this, LoadDefs, DefScope, menuGroups(), DefGroup);
    if (dlg.exec() != QDialog::Accepted)
        return;
    // DefGroup is set before any save, so the group scope writes under the chosen group.
    const std::vector<int> scopes = dlg.Scopes();
    if (std::find(scopes.begin(), scopes.end(), int(scGroup)) != scopes.end())
        DefGroup = dlg.Group();
    for (int scope : scopes) {
        // After the loop DefScope holds the last scope saved, which is the group scope whenever it
        // was checked.
        DefScope = scope;
        SaveDef(scope);
    }
}

void TsGrid::SaveForeignLanguageDialog()
{
    // Suggests the Sprachen folder under the program's path, with the file named after LoadDefs
    // and the setting Sprache.
    const QString folder =
        paths::join(paths::fromStored(BasisDefs().GetValue(QStringLiteral("ExePath"))), QStringLiteral("Sprachen"));
    const QString file = LoadDefs + QLatin1Char('.') + BasisDefs().GetValue(QStringLiteral("Sprache")) + QStringLiteral(".GDEF");
    const QString chosen = QFileDialog::getSaveFileName(
        this, trx("Fremdsprache speichern unter...", "sGrid_253"), paths::join(folder, file),
        qtFileFilter(trx("Fremdsprachedateien(*.GDEF)|*.GDEF", "sGrid_252")));
    if (chosen.isEmpty())
        return;
    // Appends ".GDEF" unless the chosen name already ends with it, in any case.
    SaveLanguage(chosen.endsWith(QLatin1String(".GDEF"), Qt::CaseInsensitive) ? chosen : chosen + QStringLiteral(".GDEF"),
                 true, false);
}

// --- find

TsGridFindDialog::TsGridFindDialog(TsGrid* grid) : QDialog(grid), grid_(grid)
{
    setObjectName(QStringLiteral("TDBGridEhFindDlg"));
    setWindowTitle(trx("Suchen", "sGrid_Find"));
    auto* top = new QVBoxLayout(this);
    ED_Text = named(new QLineEdit(this), "ED_Text");
    CB_Column = named(new QComboBox(this), "CB_Column");
    // One entry per shown column, so the list index matches the column index that FindText
    // expects.
    for (int i = 0; i < grid->gridModel()->ColumnCountShown(); ++i)
        CB_Column->addItem(grid->gridModel()->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString());
    // With no current cell the column is -1, so the first column is chosen instead.
    CB_Column->setCurrentIndex(std::max(0, grid->currentIndex().column()));
    top->addWidget(ED_Text);
    top->addWidget(CB_Column);
    auto* how = new QGroupBox(this);
    auto* howLayout = new QHBoxLayout(how);
    RB_Contains = named(new QRadioButton(trx("Enthält", "sGrid_FindContains"), how), "RB_Contains");
    RB_Equal = named(new QRadioButton(trx("Gleich", "sGrid_FindEqual"), how), "RB_Equal");
    RB_Begins = named(new QRadioButton(trx("Beginnt mit", "sGrid_FindBegins"), how), "RB_Begins");
    for (auto* rb : {RB_Contains, RB_Equal, RB_Begins})
        howLayout->addWidget(rb);
    auto* dir = new QGroupBox(this);
    auto* dirLayout = new QHBoxLayout(dir);
    RB_Up = named(new QRadioButton(trx("Nach oben", "sGrid_FindUp"), dir), "RB_Up");
    RB_Down = named(new QRadioButton(trx("Nach unten", "sGrid_FindDown"), dir), "RB_Down");
    RB_All = named(new QRadioButton(trx("Gesamt", "sGrid_FindAll"), dir), "RB_All");
    for (auto* rb : {RB_Up, RB_Down, RB_All})
        dirLayout->addWidget(rb);
    RB_Contains->setChecked(true);
    RB_All->setChecked(true);
    top->addWidget(how);
    top->addWidget(dir);
    auto* buttons = new QHBoxLayout;
    BT_Find = button(this, "BT_Find", trx("Suchen", "sGrid_Find"));
    auto* close = button(this, "BT_Close", trx("Schließen", "sGrid_FindClose"));
    buttons->addStretch();
    buttons->addWidget(BT_Find);
    buttons->addWidget(close);
    top->addLayout(buttons);
    connect(BT_Find, &QPushButton::clicked, this, [this] {
        if (!FindNext())
            QApplication::beep();
    });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // New text restarts a "Gesamt" search from the first record.
    connect(ED_Text, &QLineEdit::textChanged, this, [this] { first_ = true; });
    // The main window zooms and translates the dialog.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(w)) {
            QCoreApplication::postEvent(w, new TScaleFormEvent(this));
            break;
        }
}

bool TsGridFindDialog::FindNext()
{
    // how: 0 contains, 1 equal, 2 begins. direction: 0 up, 1 down, 2 all.
    const int how = RB_Equal->isChecked() ? 1 : RB_Begins->isChecked() ? 2 : 0;
    int direction = RB_Up->isChecked() ? 0 : RB_Down->isChecked() ? 1 : 2;
    // "Gesamt" starts at the first record and then goes on downwards.
    if (direction == 2 && !first_)
        direction = 1;
    const bool found = grid_->FindText(ED_Text->text(), CB_Column->currentIndex(), how, direction);
    // With no match first_ stays as it was, so a "Gesamt" search that has found nothing yet starts
    // again from the top.
    if (found)
        first_ = false;
    return found;
}

void TsGrid::ShowFindDialog()
{
    // Modeless, and deleted when closed, so each call opens a new dialog.
    auto* dlg = new TsGridFindDialog(this);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->show();
}

bool TsGrid::FindText(const QString& text, int column, int how, int direction)
{
    TDataSet* ds = DataSet();
    TField* f = model_->ColumnField(column);
    // No dataset, no field for the column or an empty text finds nothing.
    if (!ds || !f || text.isEmpty())
        return false;
    ds->CheckBrowseMode();
    const int n = ds->RecordCount();
    const int cur = ds->CurrentPosition();
    const auto matches = [&](const QString& value) {
        switch (how) {
        // Every comparison ignores case and uses the cell's display text, not the stored value.
        case 1: return value.compare(text, Qt::CaseInsensitive) == 0;
        case 2: return value.startsWith(text, Qt::CaseInsensitive);
        default: return value.contains(text, Qt::CaseInsensitive);
        }
    };
    // With 10 records and current position 4, "up" visits 3, 2, 1, 0, "down" visits 5 to 9, and
    // "all" visits 0 to 9. No direction wraps around.
    const int start = direction == 2 ? 0 : direction == 1 ? cur + 1 : cur - 1;
    const int step = direction == 0 ? -1 : 1;
    for (int pos = start; pos >= 0 && pos < n; pos += step) {
        bool hit = false;
        {
            // The block ends this scope before the move, so CurrentPosition below is read outside
            // it.
            TDataSet::RowScope scope(*ds, pos);
            hit = scope.valid() && matches(columnDisplayText(model_->Column(column), *f));
        }
        if (hit) {
            // Moves relative to the current position so that it lands on `pos`.
            ds->MoveBy(pos - ds->CurrentPosition());
            return true;
        }
    }
    return false;
}

} // namespace vamo::grid
