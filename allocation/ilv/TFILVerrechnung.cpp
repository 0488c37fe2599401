#include "allocation/ilv/TFILVerrechnung.h"

#include "allocation/ilv/IlvDbServices.h"
#include "allocation/ilv/IlvHistory.h"
#include "allocation/ilv/IlvTreeData.h"
#include "framework/controls/ControlClasses.h"
#include "framework/controls/TsEdit.h"
#include "framework/controls/UserAction.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/ErrorText.h"
#include "framework/core/Helpers.h"
#include "framework/core/MessageDialog.h"
#include "framework/core/WaitCursor.h"
#include "framework/data/DataSetText.h"
#include "framework/data/DataSource.h"
#include "framework/data/Field.h"
#include "framework/data/MemTable.h"
#include "framework/grid/GridClasses.h"
#include "framework/grid/TsGrid.h"
#include "framework/grid/TsNavBar.h"
#include "framework/table/TableClasses.h"
#include "postings/ComboKeys.h"
#include "shell/datamodule/TDM_Vamo.h"
#include "shell/ktools/PeriodCombos.h"
#include "shell/ktools/Periods.h"
#include "shell/ktools/PrintMemo.h"

#include <QCheckBox>
#include <algorithm>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>

namespace vamo::allocation {

namespace {

const QString kRunColumn = QStringLiteral("kzberech");

QString operatorName() { return BasisDefs().GetValue(QStringLiteral("BEDNAME")); }

// The fiscal period of a period label ("04 (04.2025)"): its first two characters as a number; 0 for none.
int periodOfLabel(const QString& label) { return label.left(2).trimmed().toInt(); }

// Selects the first entry whose period is `period`; the combo stays as it is when none is.
void selectPeriod(TsEdit& combo, int period)
{
    const QStringList items = combo.Items();
    for (int i = 0; i < items.size(); ++i)
        if (periodOfLabel(items[i]) == period) {
            combo.SelectItem(i);
            return;
        }
}

QString fieldText(TDataSet& ds, const char* name)
{
    TField* f = ds.FindField(QLatin1String(name));
    return f ? f->AsString().trimmed() : QString();
}

} // namespace

TFILVerrechnung::TFILVerrechnung(QWidget* owner) : TsForm(owner)
{
    controls::ensureControlClasses();
    table::ensureTableClasses();
    grid::ensureGridClasses();
}

TFILVerrechnung::~TFILVerrechnung() = default;

void TFILVerrechnung::registerHandlers(forms::HandlerTable& h)
{
    const auto add = [&h](const char* name, std::function<void()> fn) {
        h.addNotify(QLatin1String(name), [fn = std::move(fn)](QObject*) { controls::runGuarded(fn); });
    };
    add("A_StartExecute", [this] { A_StartExecute(); });
    add("A_ZurueckExecute", [this] { A_ZurueckExecute(); });
    add("A_AbbrechenExecute", [this] { A_AbbrechenExecute(); });
    add("DRUCKERClick", [this] { DRUCKERClick(); });
}

void TFILVerrechnung::bindFields(forms::ComponentBinder& b)
{
    b.bind(pNavBar1, QStringLiteral("pNavBar1"))
        .bind(SB_Vorgabe, QStringLiteral("SB_Vorgabe"))
        .bind(SB_Oben, QStringLiteral("SB_Oben"))
        .bind(SB_Unten, QStringLiteral("SB_Unten"))
        .bind(DRUCKER, QStringLiteral("DRUCKER"))
        .bind(PC_Einstell, QStringLiteral("PC_Einstell"))
        .bind(TS_Strukturen, QStringLiteral("TS_Strukturen"))
        .bind(TS_ILV, QStringLiteral("TS_ILV"))
        .bind(TS_Protokoll, QStringLiteral("TS_Protokoll"))
        .bind(TS_Historie, QStringLiteral("TS_Historie"))
        .bind(GR_Auswahl, QStringLiteral("GR_Auswahl"))
        .bind(GR_ILV, QStringLiteral("GR_ILV"))
        .bind(GR_Doku, QStringLiteral("GR_Doku"))
        .bind(NV_Anlagen, QStringLiteral("NV_Anlagen"))
        .bind(ED_Von, QStringLiteral("ED_Von"))
        .bind(ED_Bis, QStringLiteral("ED_Bis"))
        .bind(ED_VonPeriode, QStringLiteral("ED_VonPeriode"))
        .bind(ED_BisPeriode, QStringLiteral("ED_BisPeriode"))
        .bind(CH_Ist, QStringLiteral("CH_Ist"))
        .bind(CH_Plan, QStringLiteral("CH_Plan"))
        .bind(CH_Aplan, QStringLiteral("CH_Aplan"))
        .bind(CH_Stat, QStringLiteral("CH_Stat"))
        .bind(BT_Start, QStringLiteral("BT_Start"))
        .bind(BT_Zurueck, QStringLiteral("BT_Zurueck"))
        .bind(BT_Abbrechen, QStringLiteral("BT_Abbrechen"))
        .bind(ME_Prot, QStringLiteral("ME_Prot"))
        .bind(PBar1, QStringLiteral("PBar1"))
        .bind(TA_Ver, QStringLiteral("TA_Ver"))
        .bind(DS_Ver, QStringLiteral("DS_Ver"))
        .bind(TA_ILV, QStringLiteral("TA_ILV"))
        .bind(DS_ILV, QStringLiteral("DS_ILV"))
        .bind(TA_Archiv, QStringLiteral("TA_Archiv"))
        .bind(DS_Archiv, QStringLiteral("DS_Archiv"));
}

void TFILVerrechnung::FormCreate()
{
    PC_Einstell->setCurrentIndex(0);
    services_ = std::make_unique<IlvDbServices>(datamodule::DM_Vamo());
    tree_ = std::make_unique<IlvTreeData>(*services_, *TA_Ver, *TA_ILV);
    defineIlvFields(*TA_Ver);
    defineIlvFields(*TA_ILV);
    TA_Ver->SetTreeMode(true);
    TA_ILV->SetTreeMode(true);

    // The history of the archived protocols.
    const QString history = readIlvHistory(datamodule::DM_Vamo().database());
    bool read = false;
    if (!history.isEmpty())
        read = controls::runGuarded([&] { TextToMemTable(*TA_Archiv, history); });
    if (!read) {
        TA_Archiv->Close();
        datamodule::TDM_Vamo::DefineAttachmentFields(TA_Archiv->FieldDefs());
        TA_Archiv->CreateTable();
    }
    if (!TA_Archiv->Active())
        TA_Archiv->Open();
    TA_Archiv->Last();

    ME_Prot->setLineWrapMode(QTextEdit::NoWrap);
    PBar1->setValue(0);

    // The navigation bar's INSERT belongs to the editing of the tree, which this form does not offer yet.
    pNavBar1->OnButtonClick = [](QObject* sender, bool& ok) {
        if (sender && sender->objectName().compare(QLatin1String("INSERT"), Qt::CaseInsensitive) == 0)
            ok = false;
    };
    NV_Anlagen->OnButtonClick = [this](QObject* sender, bool& ok) {
        if (sender && sender->objectName().compare(QLatin1String("FILE"), Qt::CaseInsensitive) == 0) {
            ok = false;
            controls::runGuarded([this] { datamodule::DM_Vamo().ShowAttachment(*TA_Archiv, this, nullptr); });
        }
    };

    // F5 reloads in both trees; the run selection ticks with Enter and Space, Tab leaves the grid.
    GR_Auswahl->OnKeyDown = [this](grid::TsGrid&, int& key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_F5) {
            key = 0;
            controls::runGuarded([this] { Laden(); });
        }
    };
    GR_ILV->OnKeyDown = [this](grid::TsGrid&, int& key, Qt::KeyboardModifiers) {
        switch (key) {
        case Qt::Key_F5:
            key = 0;
            controls::runGuarded([this] { Laden(); });
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            key = 0;
            controls::runGuarded([this] { AuswahlSetzen(); });
            break;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            focusNextPrevChild(key == Qt::Key_Tab);
            key = 0;
            break;
        default:
            break;
        }
    };
    GR_ILV->viewport()->installEventFilter(this);
    GR_Doku->viewport()->installEventFilter(this);

    // The tick column shows a box; a row of the calculation tree drawn without its children asks for them.
    GR_ILV->gridModel()->OnCellText = [](const grid::TColumnEh& column, QString& text, QColor&) {
        if (column.FieldName.compare(kRunColumn, Qt::CaseInsensitive) == 0)
            text = text.trimmed() == QLatin1String("1") ? QStringLiteral("\u2611") : QStringLiteral("\u2610");
    };
    GR_Auswahl->gridModel()->OnCellText = [this](const grid::TColumnEh&, QString&, QColor&) {
        if (fieldText(*TA_Ver, "loaded") == QLatin1String("1") || fieldText(*TA_Ver, "keyval").isEmpty())
            return;
        pendingOwner_ = fieldText(*TA_Ver, "owner");
        if (!childrenPosted_) {
            childrenPosted_ = true;
            QCoreApplication::postEvent(this, new QEvent(WM_ILV_LOADCHILDREN));
        }
    };
    DS_Ver->OnDataChange = [this](TDataSource&, TField* field) {
        if (!field)
            updateButtons();
    };

    for (TsEdit* combo : {ED_Von, ED_Bis, ED_VonPeriode, ED_BisPeriode})
        combo->installEventFilter(this);
    BT_Abbrechen->setEnabled(true);
    updateButtons();
}

void TFILVerrechnung::FormInit()
{
    TsForm::FormInit();
    controls::runGuarded([this] {
        WaitCursor wait;
        datamodule::TDM_Vamo& dm = datamodule::DM_Vamo();
        for (TsEdit* combo : {ED_Von, ED_Bis, ED_VonPeriode, ED_BisPeriode})
            ktools::FillOpenPeriodCombo(dm, *combo, 3);
        presetRange();
        Laden();
        if (TA_ILV->Active() && !TA_ILV->IsEmpty()) {
            TA_ILV->First();
            TA_ILV->SetTreeNodeExpanded(true);
        }
    });
    for (TsEdit* combo : {ED_Von, ED_Bis})
        connect(combo, &TsCustomEdit::comboChange, this, [this] { controls::runGuarded([this] { Laden(); }); });
    shown_ = true;
    updateButtons();
}

// The run range from the client setting ILVGRUNDLAGE (empty counts as "A"): "A" from the first open period to the
// current period, "J" and "N" the current period alone; the tree's range takes the same entries.
void TFILVerrechnung::presetRange()
{
    datamodule::TDM_Vamo& dm = datamodule::DM_Vamo();
    QString basis = dm.BasisSetting(QStringLiteral("ILVGRUNDLAGE")).trimmed().toUpper();
    if (basis.isEmpty())
        basis = QStringLiteral("A");
    const int current = sStrToInt(dm.BasisSetting(QStringLiteral("AKTPER")));
    if (basis == QLatin1String("A")) {
        selectPeriod(*ED_VonPeriode, dm.FirstOpenPeriod());
        selectPeriod(*ED_BisPeriode, current);
    } else if (basis == QLatin1String("J") || basis == QLatin1String("N")) {
        selectPeriod(*ED_VonPeriode, current);
        selectPeriod(*ED_BisPeriode, current);
    }
    ED_Von->SelectItem(ED_VonPeriode->ItemIndex());
    ED_Bis->SelectItem(ED_BisPeriode->ItemIndex());
}

void TFILVerrechnung::Laden()
{
    WaitCursor wait;
    QString keyval;
    if (TA_Ver->Active() && !TA_Ver->IsEmpty())
        keyval = fieldText(*TA_Ver, "keyval");
    childrenPosted_ = false;
    pendingOwner_.clear();
    tree_->load(ktools::PeriodComboMonat(*ED_Von), ktools::PeriodComboMonat(*ED_Bis), operatorName());
    if (!keyval.isEmpty()) {
        // The first row with the remembered keyval is shown again, with all its ancestors expanded.
        TA_Ver->SetTreeMode(false);
        if (TA_Ver->Locate(QStringLiteral("keyval"), keyval)) {
            TA_Ver->TreeExpandParents();
            TA_Ver->SetTreeNodeExpanded(true);
        }
        TA_Ver->SetTreeMode(true);
        TA_Ver->Locate(QStringLiteral("keyval"), keyval);
    }
    updateButtons();
}

// "&Öffnen" on levels 3 and deeper, "Oben" and "Unten" on levels 1 and 3.
void TFILVerrechnung::updateButtons()
{
    const bool row = TA_Ver && TA_Ver->Active() && !TA_Ver->IsEmpty() && TA_Ver->TreeMode();
    const int level = row ? TA_Ver->TreeNodeLevel() + 1 : 0;
    SB_Vorgabe->setEnabled(level >= 3);
    SB_Oben->setEnabled(level == 1 || level == 3);
    SB_Unten->setEnabled(level == 1 || level == 3);
}

void TFILVerrechnung::AuswahlSetzen()
{
    if (!TA_ILV->Active() || TA_ILV->IsEmpty())
        return;
    const QString owner = fieldText(*TA_ILV, "owner");
    std::vector<IlvRow> rows = readIlvRows(*TA_ILV);
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].owner == owner) {
            toggleSelection(rows, int(i));
            break;
        }
    writeIlvSelection(*TA_ILV, rows);
    TA_ILV->Locate(QStringLiteral("owner"), owner);
    GR_ILV->viewport()->update();
}

bool TFILVerrechnung::event(QEvent* e)
{
    if (e->type() == WM_ILV_LOADCHILDREN) {
        childrenPosted_ = false;
        controls::runGuarded([this] { loadChildren(); });
        return true;
    }
    return TsForm::event(e);
}

void TFILVerrechnung::loadChildren()
{
    const QString owner = pendingOwner_;
    if (owner.isEmpty() || !TA_Ver->Active())
        return;
    WaitCursor wait;
    const bool enabled = PC_Einstell->isEnabled();
    PC_Einstell->setEnabled(false);
    const QString current = TA_Ver->IsEmpty() ? QString() : fieldText(*TA_Ver, "owner");
    struct Restore {
        TFILVerrechnung* form;
        QString current;
        bool enabled;
        ~Restore()
        {
            if (!current.isEmpty())
                form->TA_Ver->Locate(QStringLiteral("owner"), current);
            form->PC_Einstell->setEnabled(enabled);
        }
    } restore{this, current, enabled};
    tree_->loadChildren(owner, ktools::PeriodComboMonat(*ED_Von), ktools::PeriodComboMonat(*ED_Bis), operatorName());
}

IlvRunRange TFILVerrechnung::runRange() const
{
    const ktools::FiscalYearSettings fy = datamodule::DM_Vamo().FiscalYear();
    const int von = periodOfLabel(ED_VonPeriode->Text());
    const int bis = periodOfLabel(ED_BisPeriode->Text());
    return {ktools::FiscalPeriodToMonat(fy, von), ktools::FiscalPeriodToMonat(fy, bis),
            ktools::FiscalPeriodDate(fy, von, false), ktools::FiscalPeriodDate(fy, bis, true), fy.startMonth()};
}

void TFILVerrechnung::showProtocol(const QStringList& lines)
{
    for (; protocolShown_ < lines.size(); ++protocolShown_)
        ME_Prot->append(lines[protocolShown_]);
    protocol_ = lines;
}

void TFILVerrechnung::Run(bool booking)
{
    if (!TA_ILV->Active() || TA_ILV->IsEmpty())
        return;
    WaitCursor wait;
    running_ = true;
    cancel_ = false;
    BT_Abbrechen->setEnabled(true);
    PC_Einstell->setCurrentWidget(TS_Protokoll);
    // The pages cannot be changed during the run; the cancel button on the protocol page stays usable.
    PC_Einstell->tabBar()->setEnabled(false);
    ME_Prot->clear();
    protocolShown_ = 0;
    protocol_.clear();
    keywords_.clear();
    subject_.clear();
    bool overall = true;
    try {
        IlvRun run(*services_, readIlvRows(*TA_ILV), runRange(), booking, operatorName());
        run.cancelled = [this] { return cancel_; };
        run.progress = [this, &run](int position, int maximum) {
            PBar1->setRange(0, std::max(0, maximum));
            PBar1->setValue(position);
            showProtocol(run.protocol);
        };
        run.onError = [this, &run](const QString& message) {
            showProtocol(run.protocol);
            sMessageDlg(QStringLiteral("!O"), QStringLiteral("Fehler"),
                        QStringLiteral("Fehler in der ILV!\\nFehler(2):\\n%s"), QStringLiteral("ILV_371"), {message});
        };
        const std::pair<QCheckBox*, const char*> kinds[] = {
            {CH_Ist, "IST"}, {CH_Plan, "PLAN"}, {CH_Aplan, "APLAN"}, {CH_Stat, "STAT"}};
        for (const auto& [box, kind] : kinds)
            if (box->isChecked() && overall) {
                overall = run.runKind(QLatin1String(kind));
                showProtocol(run.protocol);
            }
        subject_ = QStringLiteral("%1 - %2").arg(ED_VonPeriode->Text(), ED_BisPeriode->Text());
        keywords_ = (booking ? QStringLiteral("Buchen ") : QStringLiteral("Zurücksetzen ")) + subject_ +
                    QLatin1Char(' ') + run.keywordEntries.join(QStringLiteral(", "));
        sMessageDlg(QStringLiteral("!o"), windowTitle(),
                    overall ? QStringLiteral("Verrechnung erfolgreich durchgeführt.") : QStringLiteral("Hinweise beachten!"),
                    overall ? QStringLiteral("ILV_406") : QStringLiteral("ILV_568"), {});
        PBar1->setValue(0);
    } catch (const std::exception& e) {
        sMessageDlg(QStringLiteral("!O"), QStringLiteral("Fehler"), QStringLiteral("Fehler in der ILV!\\nFehler(1):\\n%s"),
                    QStringLiteral("ILV_411"), {errorText(e)});
    }
    archiveProtocol();
    PC_Einstell->tabBar()->setEnabled(true);
    BT_Abbrechen->setEnabled(false);
    running_ = false;
}

// The protocol becomes a text document of the archive; the list of archived protocols is stored in BRQDEF.
void TFILVerrechnung::archiveProtocol()
{
    try {
        const QLocale locale = QLocale::system();
        const QDateTime now = QDateTime::currentDateTime();
        const QString bed = BasisDefs().GetValue(QStringLiteral("BedName"));
        const QString reference = QStringLiteral("ILV|") + locale.toString(now.date(), QLocale::ShortFormat) +
                                  QLatin1Char(' ') + locale.toString(now.time(), QLocale::LongFormat) +
                                  QLatin1Char('|') + bed;
        datamodule::DM_Vamo().ArchiveText(this, *TA_Archiv, reference, subject_, keywords_, protocol_);
        writeIlvHistory(datamodule::DM_Vamo().database(), DataSetToText(*TA_Archiv));
    } catch (const std::exception& e) {
        sMessageDlg(QStringLiteral("!O"), QStringLiteral("Fehler"), QStringLiteral("Archiv-Fehler!\\n%s"),
                    QStringLiteral("ILV_479"), {errorText(e)});
    }
}

void TFILVerrechnung::A_AbbrechenExecute() { close(); }

void TFILVerrechnung::closeEvent(QCloseEvent* e)
{
    if (running_) {
        e->ignore();
        if (sMessageDlg(QStringLiteral("?J_N"), windowTitle(), QStringLiteral("ILV wirklich abbrechen?"),
                        QStringLiteral("kilv_198"), {}) == mrYes)
            cancel_ = true;
        return;
    }
    TA_Ver->Close();
    TA_ILV->Close();
    TsForm::closeEvent(e);
}

void TFILVerrechnung::DRUCKERClick()
{
    if (PC_Einstell->currentWidget() == TS_Protokoll) {
        const QString title = windowTitle() + QStringLiteral(": ") + BasisDefs().GetValue(QStringLiteral("Mandname")) +
                              QStringLiteral(" (") + BasisDefs().GetValue(QStringLiteral("BedName")) + QLatin1Char(')');
        ktools::PrintMemo(datamodule::DM_Vamo(), title, *ME_Prot, 1, 1.6, 1.0, 1.0, 1.2);
        return;
    }
    const TBookmark mark = TA_Ver->Bookmark();
    const QString rows = DataSetToText(*TA_Ver);
    if (TA_Ver->BookmarkValid(mark))
        TA_Ver->GotoBookmark(mark);
    const QString start = QStringLiteral("Reportname=KILV*.fr4\r\nMEMSET_ILV=") + sMaskSpecial(rows, true) +
                          QStringLiteral("\r\n");
    BasisDefs().ExecuteCommand(this, DRUCKER, nullptr, 0, QStringLiteral("zqReporter4.dll"), 1, start);
}

bool TFILVerrechnung::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress)
        for (TsEdit* combo : {ED_Von, ED_Bis, ED_VonPeriode, ED_BisPeriode})
            if (watched == combo && postings::ED_ComboKeyDown(*combo, static_cast<QKeyEvent*>(e)->key()))
                return true;
    if (watched == GR_ILV->viewport() && e->type() == QEvent::MouseButtonPress) {
        // A click on the tick box ticks the row and goes no further.
        const QModelIndex index = GR_ILV->indexAt(static_cast<QMouseEvent*>(e)->position().toPoint());
        const grid::TColumnEh* column = index.isValid() ? GR_ILV->ShownColumn(index.column()) : nullptr;
        if (column && column->FieldName.compare(kRunColumn, Qt::CaseInsensitive) == 0) {
            GR_ILV->gridModel()->MoveToRow(index.row());
            controls::runGuarded([this] { AuswahlSetzen(); });
            return true;
        }
    }
    if (watched == GR_Doku->viewport() && e->type() == QEvent::MouseButtonDblClick) {
        controls::runGuarded([this] { datamodule::DM_Vamo().ShowAttachment(*TA_Archiv, this, nullptr); });
        return true;
    }
    return TsForm::eventFilter(watched, e);
}

} // namespace vamo::allocation
