#include "converter/wizard/TKKonverter.h"

#include "converter/data/TDataModule1.h"
#include "converter/run/BrokenRunGarbage.h"
#include "admin/logon/ClientFile.h"
#include "admin/logon/ForcedWritesRecovery.h"
#include "converter/version/FileVersionInfo.h"
#include "converter/wizard/ClientCompany.h"
#include "converter/wizard/OldClientYears.h"
#include "framework/controls/UserAction.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/Codec.h"
#include "framework/core/Errors.h"
#include "framework/core/Helpers.h"
#include "framework/core/MessageDialog.h"
#include "framework/core/Paths.h"
#include "framework/data/DataSource.h"
#include "framework/db/ConnectionName.h"
#include "framework/grid/TsGrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QRegularExpressionValidator>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <exception>
#include <thread>

namespace vamo::converter {

namespace {

const QString baseMask = QStringLiteral("KBASI020.dat");
// The steps of a run on the step bar.
constexpr int stepBarMaximum = 24;

QString elapsedText(int ms)
{
    if (ms < 0)
        ms += 24 * 3600 * 1000;
    return QTime(0, 0).addMSecs(ms).toString(QStringLiteral("HH:mm:ss"));
}

QLabel* label(const QString& text, QWidget* parent) { return new QLabel(text, parent); }

// A label whose text breaks into lines at the page's width instead of running past the window's edge.
QLabel* wrappedLabel(const QString& text, QWidget* parent)
{
    QLabel* l = label(text, parent);
    l->setWordWrap(true);
    return l;
}

// A folder name with a ".." step left once cleaned (a step above the root).
bool climbsAboveRoot(const QString& cleanedPath)
{
    return cleanedPath.split(QLatin1Char('/')).contains(QStringLiteral(".."));
}

} // namespace

QString TKKonverter::Caption() { return QStringLiteral("Konvertierung BRQ-Kostenrechnung 2.9x nach 3.x"); }

TKKonverter::TKKonverter(Setup setup, QWidget* parent)
    : QDialog(parent), setup_(std::move(setup)), dm_(*setup_.dataModule), run_(dm_)
{
    setObjectName(QStringLiteral("KKonverter"));
    setWindowTitle(Caption());
    setFixedSize(740, 558);

    NO_Gesamt = new QStackedWidget(this);
    TS_Pfad = new QWidget(NO_Gesamt);
    TS_ZielPfad = new QWidget(NO_Gesamt);
    TS_Konvert = new QWidget(NO_Gesamt);
    TS_LeistungZuord = new QWidget(NO_Gesamt);
    for (QWidget* page : {TS_Pfad, TS_ZielPfad, TS_Konvert, TS_LeistungZuord})
        NO_Gesamt->addWidget(page);
    TS_Pfad->setWindowTitle(QStringLiteral("Pfad-Auswahl"));
    TS_Konvert->setWindowTitle(QStringLiteral("Ausführung"));
    buildPathPage();
    buildTargetPage();
    buildRunPage();
    buildAssignmentPage();

    BT_PDF = new QPushButton(QStringLiteral("&Konvertierung"), this);
    BT_Zurueck = new QPushButton(QStringLiteral("&Zurück"), this);
    BT_Weiter = new QPushButton(QStringLiteral("&Weiter"), this);
    BT_Abbruch = new QPushButton(QStringLiteral("&Beenden"), this);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(BT_PDF);
    bottom->addStretch();
    bottom->addWidget(BT_Zurueck);
    bottom->addWidget(BT_Weiter);
    bottom->addWidget(BT_Abbruch);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(NO_Gesamt);
    layout->addLayout(bottom);

    TI_1 = new QTimer(this);
    TI_2 = new QTimer(this);
    TI_1->setInterval(500);
    TI_2->setInterval(500);
    connect(TI_1, &QTimer::timeout, this, [this] { LA_17->setText(elapsedText(stepStart_.msecsTo(QTime::currentTime()))); });
    connect(TI_2, &QTimer::timeout, this,
            [this] { LA_20->setText(elapsedText(RunStartTime.time().msecsTo(QTime::currentTime()))); });

    connect(BT_Weiter, &QPushButton::clicked, this, &TKKonverter::BT_WeiterClick);
    connect(BT_Zurueck, &QPushButton::clicked, this, &TKKonverter::BT_ZurueckClick);
    connect(BT_Abbruch, &QPushButton::clicked, this, &TKKonverter::close);
    connect(BT_Start, &QPushButton::clicked, this, &TKKonverter::BT_StartClick);
    connect(BT_Druck, &QPushButton::clicked, this, &TKKonverter::BT_DruckClick);
    connect(BT_PDF, &QPushButton::clicked, this, &TKKonverter::BT_PDFClick);
    connect(BT_Zuordnen, &QPushButton::clicked, this, [this] { ReassignConfirmed = true; });
    connect(ED_Nr, &QLineEdit::textEdited, this, &TKKonverter::ED_NrChange);
    connect(ED_Name1, &QLineEdit::textEdited, this, &TKKonverter::ED_NrChange);

    // The run reports into this window.
    run_.Log = [this](const QString& line) { LogMessage(line, -1); };
    // A run starts on an empty page: no protocol, bars or action text of the run before.
    run_.ClearProtocol = [this] {
        RE_1->clear();
        PB_1->setValue(0);
        PB_2->setValue(0);
        LA_Action->clear();
    };
    run_.StepProgress = [this](int position, int maximum) { SetStepProgress(position, maximum); };
    run_.AbortCaption = [this](const QString& caption) { BT_Abbruch->setText(caption); };
    run_.RecordBarFull = [this] { PB_2->setValue(PB_2->maximum()); };
    run_.Steps = standardStepTable(setup_.stepOperations ? setup_.stepOperations(context_) : setup_.operations);
    context_.recordProgress = [this](int count, int total) { UpdateProgress(PB_2, count, 1, total); };
    context_.actionText = [this](const QString& text) { SetActionText(text); };
    context_.reassignActivities = [this](const std::function<bool()>& apply) { ShowActivityReassignment(apply); };
    target_.DataRoot = setup_.dataRoot;
    target_.Environment = setup_.environment;
    target_.Caption = Caption();
    target_.Log = [this](const QString& text, int level) { LogMessage(text, level); };
    target_.Progress = [this](int position, int maximum) { SetStepProgress(position, maximum); };
    target_.ConfirmExisting = [this](const QString& folder) {
        // A folder that holds the client of another company: named, so that Yes does not merge two companies
        // unawares, and No the answer a hasty Enter gives. The same company again (a re-run) is only asked about.
        const QString company = ClientCompanyOf(folder, target_.DbUser, target_.DbPassword);
        if (!company.isEmpty() && company.compare(ED_QuellName1->text().trimmed(), Qt::CaseInsensitive) != 0) {
            const auto file = logon::MandantFile::Load(paths::join(folder, logon::ClientFileName));
            const QString held = file ? file->value(logon::mandant_key::Mandname).trimmed() : QString();
            return sMessageDlg(QStringLiteral("?J_N"), QStringLiteral("Konvertieren"),
                               QStringLiteral("Verzeichnis '%s' enthält bereits den Mandanten '%s' einer anderen "
                                              "Firma.\nTrotzdem in diesen Mandanten Konvertieren?"),
                               {}, {folder, held.isEmpty() ? company : held})
                == mrYes;
        }
        return sMessageDlg(QStringLiteral("?_jn"), QStringLiteral("Konvertieren"),
                           QStringLiteral("Verzeichnis '%s' existiert bereits.\nTrotzdem Konvertieren?"),
                           QStringLiteral("vamokonvert_324"), {folder})
            == mrYes;
    };
    target_.BeforePlacing = [this](const QString& work) {
        if (!protocolFile_.Begin(work, RE_1->toPlainText()))
            throw EVamo(QStringLiteral("Das Protokoll konnte nicht angelegt werden."));
        protocolFile_.Close();
    };
    run_.OpenConnections = [this] {
        dm_.Connect();
        removeBrokenRunRests();
    };
    run_.PrepareTarget = [this](bool dryRun) {
        if (!target_.Prepare(dryRun, targetFields()))
            return false;
        run_.ClientFolder = target_.ClientFolder;
        // From here on the run changes the client: its protocol goes into the client folder line by line.
        if (!dryRun && QFileInfo(run_.ClientFolder).isDir())
            protocolFile_.Begin(run_.ClientFolder, RE_1->toPlainText());
        context_.operatorName = ED_Bediener->text();
        context_.flexPlan = CB_FlexPlan->isChecked();
        context_.calculationName = ED_Kalk->text();
        context_.newDatabase = !dryRun && target_.NewDatabase;
        // The value steps read the same input as the run; their numbering and flags start afresh.
        context_.input = runInput();
        context_.values = {};
        // Only a database this run created is written without forced writes; an existing client (converted again,
        // with the postings of its users) and a named database keep theirs.
        run_.BulkWrites = !dryRun && !commandLineGiven() && target_.NewDatabase;
        if (!commandLineGiven()) {
            dm_.DatabaseName = target_.TargetDatabase;
            dm_.ConnectParams.user = target_.DbUser;
            dm_.ConnectParams.password = target_.DbPassword;
        }
        return true;
    };

    // A client database an earlier run left without forced writes (the program or the computer failed while it
    // converted) gets them back.
    const QString mandanten = paths::join(target_.DataRoot, QStringLiteral("Mandanten"));
    const QStringList restored = logon::RestoreForcedWrites(mandanten);
    for (const QString& line : restored)
        LogMessage(line, -1);
    // Runs that were broken off (the program or the computer stopped): which clients, and what to do. A run stopped
    // after its end line is finished here.
    FinishEndedRuns(mandanten);
    const std::vector<BrokenRun> broken = BrokenRuns(mandanten);
    if (!broken.empty()) {
        QString text = BrokenRunsText(broken);
        if (!restored.isEmpty())
            text += QStringLiteral("\n\n") + restored.join(QLatin1Char('\n'));
        sMessageDlg(QStringLiteral("!"), Caption(), QStringLiteral("%s"), {}, {text});
    }

    // FormCreate, then FormShow: the start folder and the command line.
    NO_Gesamt->setCurrentWidget(TS_Pfad);
    BT_Weiter->setEnabled(false);
    BT_Zurueck->setEnabled(false);
    SetSourceFolder(setup_.startFolder);
    applyCommandLine();
}

TKKonverter::~TKKonverter() = default;

void TKKonverter::buildPathPage()
{
    auto* g = new QGridLayout(TS_Pfad);
    g->addWidget(label(QStringLiteral("Quelldaten: BTrieve"), TS_Pfad), 0, 0, 1, 2);
    CB_QuellDrive = new QComboBox(TS_Pfad);
    for (const QFileInfo& drive : QDir::drives())
        CB_QuellDrive->addItem(drive.absoluteFilePath());
    LB_QuellPfad = new QListWidget(TS_Pfad);
    FL_Quell = new QListWidget(TS_Pfad);
    LA_QuellPfad = new QLineEdit(TS_Pfad);
    LA_QuellPfad->setToolTip(QStringLiteral("Ordner der Altdaten: auswählen oder eingeben und mit Enter bestätigen"));
    ED_QuellName1 = new QLineEdit(TS_Pfad);
    ED_QuellName1->setReadOnly(true);
    LA_DataBaseName = label(QString(), TS_Pfad);
    LA_DataBaseName->setVisible(false);
    g->addWidget(CB_QuellDrive, 1, 0);
    g->addWidget(LA_QuellPfad, 1, 1);
    g->addWidget(LB_QuellPfad, 2, 0);
    g->addWidget(FL_Quell, 2, 1);
    g->addWidget(ED_QuellName1, 3, 0, 1, 2);
    g->addWidget(LA_DataBaseName, 4, 0, 1, 2);
    connect(LA_QuellPfad, &QLineEdit::editingFinished, this, &TKKonverter::typedSourceFolder);
    connect(CB_QuellDrive, &QComboBox::activated, this, [this](int i) { SetSourceFolder(CB_QuellDrive->itemText(i)); });
    connect(LB_QuellPfad, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        SetSourceFolder(QDir::cleanPath(QDir(sourceFolder_).filePath(item->text())));
    });
}

void TKKonverter::buildTargetPage()
{
    auto* g = new QGridLayout(TS_ZielPfad);
    const auto edit = [this](QLineEdit*& e) {
        e = new QLineEdit(TS_ZielPfad);
        return e;
    };
    int row = 0;
    g->addWidget(label(QStringLiteral("Mandantennummer"), TS_ZielPfad), row, 0);
    g->addWidget(edit(ED_Nr), row++, 1);
    ED_Nr->setMaxLength(10);
    // Mask N10: digits only.
    ED_Nr->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,10}")), ED_Nr));
    g->addWidget(label(QStringLiteral("Firma1"), TS_ZielPfad), row, 0);
    g->addWidget(edit(ED_Name1), row++, 1);
    g->addWidget(label(QStringLiteral("Firma2"), TS_ZielPfad), row, 0);
    g->addWidget(edit(ED_Name2), row++, 1);
    g->addWidget(label(QStringLiteral("Strasse"), TS_ZielPfad), row, 0);
    g->addWidget(edit(ED_Strasse), row++, 1);
    g->addWidget(label(QStringLiteral("Plz/Ort"), TS_ZielPfad), row, 0);
    g->addWidget(edit(ED_Ort), row++, 1);
    g->addWidget(label(QStringLiteral("Passwort ADMIN"), TS_ZielPfad), row, 0);
    g->addWidget(edit(ED_AdminPass), row++, 1);
    g->addWidget(label(QStringLiteral("Passwort Datenbankübernahme"), TS_ZielPfad), row, 0);
    g->addWidget(edit(ED_Datenbank), row++, 1);
    ED_AdminPass->setEchoMode(QLineEdit::Password);
    ED_Datenbank->setEchoMode(QLineEdit::Password);
    g->addWidget(label(QStringLiteral("Datenbank Zugangsdaten: (nur für Systemadministrator)"), TS_ZielPfad), row++, 0, 1, 2);
    g->addWidget(edit(ED_DBUser), row, 0);
    g->addWidget(edit(ED_DBPass), row++, 1);
    ED_DBPass->setEchoMode(QLineEdit::Password);
    g->addWidget(label(QStringLiteral("Aktuelles Jahr"), TS_ZielPfad), row, 0);
    CB_AktJahr = new QComboBox(TS_ZielPfad);
    g->addWidget(CB_AktJahr, row++, 1);
    g->addWidget(label(QStringLiteral("Bezeichnung Kalkulation"), TS_ZielPfad), row, 0);
    g->addWidget(edit(ED_Kalk), row++, 1);
    ED_Kalk->setText(QStringLiteral("Kalkulation 1"));
    CB_FlexPlan = new QCheckBox(QStringLiteral("Flexible Plankostenrechnung"), TS_ZielPfad);
    CB_ImportierteBuchungen = new QCheckBox(QStringLiteral("Importierte Buchungen übernehmen"), TS_ZielPfad);
    g->addWidget(CB_FlexPlan, row++, 0, 1, 2);
    g->addWidget(CB_ImportierteBuchungen, row++, 0, 1, 2);
    g->addWidget(label(QStringLiteral("Bediener umsetzen auf"), TS_ZielPfad), row, 0);
    g->addWidget(edit(ED_Bediener), row++, 1);
    ED_Bediener->setMaxLength(5);
    ED_Bediener->setText(QStringLiteral("ADMIN"));
    g->addWidget(label(QStringLiteral("Buchungen übernehmen aus"), TS_ZielPfad), 0, 2);
    CLB_Buchung = new QListWidget(TS_ZielPfad);
    g->addWidget(CLB_Buchung, 1, 2, 5, 1);
    g->addWidget(label(QStringLiteral("folgenden Geschäftsjahren"), TS_ZielPfad), 6, 2);
    g->addWidget(label(QStringLiteral("Ordnername für Mandant"), TS_ZielPfad), row, 0);
    g->addWidget(edit(ED_Ordner), row++, 1);
}

void TKKonverter::buildRunPage()
{
    auto* v = new QVBoxLayout(TS_Konvert);
    RE_1 = new QPlainTextEdit(TS_Konvert);
    RE_1->setReadOnly(true);
    RE_1->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont courier(QStringLiteral("Courier New"));
    courier.setStyleHint(QFont::Monospace);
    RE_1->setFont(courier);
    v->addWidget(RE_1);
    auto* stats = new QGroupBox(QStringLiteral("Statistik"), TS_Konvert);
    auto* g = new QGridLayout(stats);
    LA_8 = label(QStringLiteral("0"), stats);
    LA_7 = label(QStringLiteral("0"), stats);
    LA_Proz = label(QStringLiteral("0%"), stats);
    LA_17 = label(QString(), stats);
    LA_23 = label(QString(), stats);
    LA_20 = label(QString(), stats);
    g->addWidget(label(QStringLiteral("Datensatz"), stats), 0, 0);
    g->addWidget(LA_8, 0, 1);
    g->addWidget(LA_7, 0, 2);
    g->addWidget(LA_Proz, 0, 3);
    g->addWidget(label(QStringLiteral("Zeitdauer"), stats), 1, 0);
    g->addWidget(LA_17, 1, 1);
    g->addWidget(LA_23, 1, 2);
    g->addWidget(label(QStringLiteral("Gesamtzeit"), stats), 2, 0);
    g->addWidget(LA_20, 2, 1);
    v->addWidget(stats);
    LA_Action = label(QString(), TS_Konvert);
    v->addWidget(LA_Action);
    PB_1 = new QProgressBar(TS_Konvert);
    PB_1->setRange(0, stepBarMaximum);
    PB_2 = new QProgressBar(TS_Konvert);
    v->addWidget(PB_1);
    v->addWidget(PB_2);
    auto* buttons = new QHBoxLayout;
    BT_Druck = new QPushButton(QStringLiteral("&Drucken"), TS_Konvert);
    BT_Start = new QPushButton(QStringLiteral("&Starten"), TS_Konvert);
    buttons->addWidget(BT_Druck);
    buttons->addStretch();
    buttons->addWidget(BT_Start);
    v->addLayout(buttons);
}

void TKKonverter::buildAssignmentPage()
{
    auto* v = new QVBoxLayout(TS_LeistungZuord);
    v->addWidget(label(QStringLiteral("Zuordnung von Leistungsarten"), TS_LeistungZuord));
    v->addWidget(wrappedLabel(QStringLiteral("Über die Spalte \"Nummer\" können die Leistungsarten umorganisiert werden."),
                              TS_LeistungZuord));
    v->addWidget(wrappedLabel(QStringLiteral("Wenn Sie auf Zuordnen klicken werden alle neu zugeordneten Nr. übernommen."),
                              TS_LeistungZuord));
    v->addWidget(wrappedLabel(QStringLiteral("Achtung: Ordnen Sie die alte Leistungsart einer neuen zu, wird die Bezeichnung "
                                             "der neuen Leistungsart beibehalten und die alte Bezeichnung ggf. weitere "
                                             "Einstellungen gehen verloren."),
                              TS_LeistungZuord));
    // The activity types this run inserted (read only) and the old ones to reassign: "Zuordnung Nr." is NRNEU.
    const auto column = [](const char* field, const char* caption, int width, bool readOnly) {
        grid::TColumnEh c;
        c.FieldName = QString::fromUtf8(field);
        c.Title.Caption = QString::fromUtf8(caption);
        c.Width = width;
        c.ReadOnly = readOnly;
        return c;
    };
    DS_Leistung = new TDataSource(TS_LeistungZuord);
    DS_Leistung->SetDataSet(&dm_.TA_Leistung);
    GR_NeuStd = new grid::TsGrid(TS_LeistungZuord);
    GR_NeuStd->SetColumns({column("LEISTNR", "Nr.", 50, true), column("BEZEICH", "Bezeichnung", 150, true),
                           column("EINHEIT", "Einheit", 60, true)});
    GR_NeuStd->SetDataSource(DS_Leistung);
    DS_Zuord = new TDataSource(TS_LeistungZuord);
    DS_Zuord->SetDataSet(&dm_.TA_Zuord);
    GR_Zuord = new grid::TsGrid(TS_LeistungZuord);
    GR_Zuord->SetColumns({column("NRAKT", "Urspr.", 50, true), column("NRNEU", "Zuordnung Nr.", 80, false),
                          column("BEZEICH", "Bezeichnung", 150, true), column("EINHEIT", "Einheit", 60, true)});
    GR_Zuord->SetDataSource(DS_Zuord);
    auto* grids = new QHBoxLayout;
    grids->addWidget(GR_NeuStd);
    grids->addWidget(GR_Zuord);
    v->addLayout(grids);
    auto* hint = new QHBoxLayout;
    hint->addWidget(label(QStringLiteral("Hinweis: "), TS_LeistungZuord));
    hint->addWidget(label(QStringLiteral("Um die Konvertierung zu vervollständigen bitte auf Zuordnen klicken   => "),
                          TS_LeistungZuord));
    BT_Zuordnen = new QPushButton(QStringLiteral("&Zuordnen"), TS_LeistungZuord);
    hint->addWidget(BT_Zuordnen);
    v->addLayout(hint);
}

// --- command line and source folder

bool TKKonverter::commandLineGiven() const { return !target_.CommandLineDatabase.isEmpty(); }

void TKKonverter::applyCommandLine()
{
    const ConverterCommandLine cl = ParseConverterCommandLine(setup_.commandLine);
    if (!cl.valid)
        return;
    dm_.DatabaseName = cl.database;
    dm_.ConnectParams.user = cl.user.isEmpty() ? QStringLiteral("SYSDBA") : cl.user;
    dm_.ConnectParams.password = cl.password.isEmpty() ? setup_.environment.defaultPassword : cl.password;
    BasisDefs().SetListValue(QStringLiteral("Mandant"), QStringLiteral("Databasename"), cl.database);
    target_.CommandLineDatabase = cl.database;
    target_.CommandLineFolder = cl.clientFolder;
    ED_Bediener->setText(cl.operatorName);
    BasisDefs().SetValue(QStringLiteral("BedName"), cl.operatorName);
    ED_Ordner->setText(cl.clientFolder);
    BasisDefs().SetValue(QStringLiteral("MandPfad"), cl.clientFolder);
    LA_DataBaseName->setText(QStringLiteral("Datenbank: ") + cl.database + QStringLiteral("  Bediener: ") + cl.operatorName);
    LA_DataBaseName->setToolTip(QStringLiteral("Database Name: ") + cl.database + QStringLiteral("\nMandanten Pfad: ")
                                + cl.clientFolder + QStringLiteral("\nBediener: ") + cl.operatorName);
    LA_DataBaseName->setVisible(true);
}

void TKKonverter::SetSourceFolder(const QString& folder)
{
    QString path = QDir::cleanPath(QDir::current().absoluteFilePath(folder.isEmpty() ? QDir::currentPath() : folder));
    // A ".." that cleaning leaves climbs above the root: the folder is taken as the one it names on disk, and one
    // that is not there is refused (the folder shown stays).
    if (climbsAboveRoot(path)) {
        path = QFileInfo(path).canonicalFilePath();
        if (path.isEmpty() || climbsAboveRoot(path))
            return;
    }
    sourceFolder_ = path;
    LB_QuellPfadChange();
}

void TKKonverter::typedSourceFolder()
{
    const QString typed = LA_QuellPfad->text().trimmed();
    if (typed.isEmpty() || QDir::cleanPath(typed) == sourceFolder_) {
        LA_QuellPfad->setText(sourceFolder_);
        return;
    }
    const QString path = QDir::current().absoluteFilePath(typed);
    if (!QFileInfo(path).isDir()) {
        // Shown again first: the message takes the focus, and the line would report its typing once more.
        LA_QuellPfad->setText(sourceFolder_);
        sMessageDlg(QStringLiteral("!"), Caption(), QStringLiteral("Das Verzeichnis '%s' ist nicht vorhanden."), {},
                    {typed});
        return;
    }
    SetSourceFolder(path);
    LA_QuellPfad->setText(sourceFolder_);
}

void TKKonverter::LB_QuellPfadChange()
{
    LA_QuellPfad->setText(sourceFolder_);
    LB_QuellPfad->clear();
    const QDir dir(sourceFolder_);
    if (!dir.isRoot())
        LB_QuellPfad->addItem(QStringLiteral(".."));
    for (const QString& sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase))
        LB_QuellPfad->addItem(sub);
    FL_Quell->clear();
    for (const QString& file : dir.entryList(QDir::Files))
        if (file.compare(baseMask, Qt::CaseInsensitive) == 0)
            FL_Quell->addItem(file);
    CheckOldClientFolder();
}

void TKKonverter::CheckOldClientFolder()
{
    const OldClientHeader h = ReadOldClientHeader(sourceFolder_);
    switch (h.state) {
    case OldClientHeader::State::Missing:
        BT_Weiter->setEnabled(false);
        return;
    case OldClientHeader::State::Unreadable:
    case OldClientHeader::State::Blank:
        // The folder's file is there but gives no client: said, not only shown as an empty name.
        ED_QuellName1->clear();
        BT_Weiter->setEnabled(false);
        sMessageDlg(QStringLiteral("!"), Caption(), QStringLiteral("%s"), {}, {DamagedOldClientText(h)});
        return;
    case OldClientHeader::State::Found:
        break;
    }
    BT_Weiter->setEnabled(true);
    ED_QuellName1->setText(h.name1);
    ED_Name1->setText(h.name1);
    ED_Name2->setText(h.name2);
    ED_Strasse->setText(h.street);
    ED_Ort->setText(h.town);
    ED_Nr->setText(QString::number(h.number));
    // Another old client: its number moves on past the existing client folders and the folder name follows it.
    ED_NrChange();
}

bool TKKonverter::ReadOldClientYearsOf(const QString& folder)
{
    try {
        QStringList notes;
        damagedYearFiles_.clear();
        years_ = ReadOldClientYears(
            folder,
            [this, &notes](const QString& line) {
                notes << line;
                LogMessage(line, -1);
            },
            [this] { run_.CheckCancel(); }, &damagedYearFiles_);
        yearNotes_ = notes;
        // The protocol is emptied by the dry run: what the chain lacks is also said here, and the run's header
        // repeats it.
        if (!notes.isEmpty())
            sMessageDlg(QStringLiteral("!"), Caption(), QStringLiteral("%s"), {}, {notes.join(QLatin1Char('\n'))});
        return true;
    } catch (const EVamo& e) {
        vamo::controls::showActionError(e, QStringLiteral("XO"), QStringLiteral("Fehler"));
        return false;
    }
}

// --- navigation

bool TKKonverter::numberAndNameGiven() const
{
    return !ED_Nr->text().trimmed().isEmpty() && !ED_Name1->text().trimmed().isEmpty();
}

void TKKonverter::BT_WeiterClick()
{
    QWidget* page = NO_Gesamt->currentWidget();
    // While a run works only the activity reassignment it shows may be left.
    if (Running && page != TS_LeistungZuord)
        return;
    if (page == TS_Pfad) {
        if (!ReadOldClientYearsOf(sourceFolder_))
            return;
        if (setup_.folderChosen)
            setup_.folderChosen(sourceFolder_);
        CB_AktJahr->clear();
        CLB_Buchung->clear();
        for (size_t i = 0; i < years_.size(); ++i) {
            FiscalYearRow& row = years_[i];
            row.Index = int(i);
            const QString text = QString::number(row.Jahr) + QStringLiteral(" (") + row.VonGJhr + QStringLiteral(" - ")
                + row.BisGJhr + QLatin1Char(')');
            CB_AktJahr->addItem(text);
            auto* item = new QListWidgetItem(text, CLB_Buchung);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Checked);
        }
        CB_AktJahr->setCurrentIndex(CB_AktJahr->count() - 1);
        NO_Gesamt->setCurrentWidget(TS_ZielPfad);
        if (commandLineGiven()) {
            BT_Weiter->setEnabled(true);
            ED_Nr->setEnabled(false);
            ED_Name1->setEnabled(false);
            ED_Name2->setFocus();
        } else {
            if (ED_Ordner->text().isEmpty())
                ED_NrChange();
            BT_Weiter->setEnabled(numberAndNameGiven());
            ED_Nr->setFocus();
        }
        BT_Zurueck->setEnabled(true);
    } else if (page == TS_ZielPfad) {
        leaveTargetPage();
        if (!commandLineGiven() && CleanFolderName(ED_Ordner->text()).isEmpty()) {
            sMessageDlg(QStringLiteral("!"), Caption(), QStringLiteral("Bitte einen Ordnernamen für den Mandanten angeben."),
                        QStringLiteral("vamokonvert_3600"), {});
            ED_Ordner->setFocus();
            return;
        }
        // A new client's base records hold ADMIN's password: asked for here, not only when the run starts.
        if (!commandLineGiven() && ED_AdminPass->text().isEmpty() && targetIsNewClient()) {
            sMessageDlg(QStringLiteral("!"), Caption(), QStringLiteral("Bitte ein Passwort für den Bediener ADMIN angeben."),
                        {}, {});
            ED_AdminPass->setFocus();
            return;
        }
        run_.ClientFolder = ED_Ordner->text();
        NO_Gesamt->setCurrentWidget(TS_Konvert);
        RunConversion(true);
        BT_Zurueck->setEnabled(true);
        BT_Weiter->setEnabled(false);
    } else {
        // Back from the reassignment page into the running run: nothing navigates until it ends.
        NO_Gesamt->setCurrentWidget(TS_Konvert);
        BT_Zurueck->setEnabled(!Running);
        BT_Weiter->setEnabled(false);
    }
}

void TKKonverter::BT_ZurueckClick()
{
    // Nothing navigates while a run works: a dry run would close the database under its steps.
    if (Running)
        return;
    QWidget* page = NO_Gesamt->currentWidget();
    if (page == TS_ZielPfad) {
        leaveTargetPage();
        NO_Gesamt->setCurrentWidget(TS_Pfad);
        BT_Zurueck->setEnabled(false);
        BT_Weiter->setEnabled(true);
    } else if (page == TS_Konvert) {
        NO_Gesamt->setCurrentWidget(TS_ZielPfad);
        BT_Zurueck->setEnabled(true);
        BT_Weiter->setEnabled(numberAndNameGiven());
    }
}

bool TKKonverter::targetIsNewClient() const
{
    const QString mandanten = paths::join(setup_.dataRoot, QStringLiteral("Mandanten"));
    const QString folder = paths::join(mandanten, CleanFolderName(ED_Ordner->text()));
    if (!QFileInfo(folder).isDir())
        return true;
    // The same rule as the run's: the database the client file names, else the folder's BRQ.GDB.
    const QString database = ClientDatabaseOf(folder, mandanten);
    return db::SplitDatabaseName(database).host.isEmpty() && !QFileInfo::exists(database);
}

void TKKonverter::leaveTargetPage() { ED_Name1->setText(ED_Name1->text().trimmed()); }

void TKKonverter::ED_NrChange()
{
    if (changingNumber_)
        return;
    if (commandLineGiven()) {
        BT_Weiter->setEnabled(true);
        return;
    }
    changingNumber_ = true;
    const QString number =
        NextFreeClientNumber(paths::join(setup_.dataRoot, QStringLiteral("Mandanten")), ED_Nr->text().trimmed());
    if (number != ED_Nr->text().trimmed())
        ED_Nr->setText(number);
    // The name is trimmed when the page is left; while it is typed its blanks stay where they are.
    ED_Ordner->setText(ClientFolderName(ED_Nr->text(), ED_Name1->text()));
    BT_Weiter->setEnabled(numberAndNameGiven());
    changingNumber_ = false;
}

// --- the run

TargetFields TKKonverter::targetFields() const
{
    TargetFields f;
    f.number = ED_Nr->text().trimmed();
    f.name1 = ED_Name1->text().trimmed();
    f.name2 = ED_Name2->text().trimmed();
    f.street = ED_Strasse->text().trimmed();
    f.town = ED_Ort->text().trimmed();
    f.adminPassword = ED_AdminPass->text();
    f.takeoverPassword = ED_Datenbank->text();
    f.dbUser = ED_DBUser->text();
    f.dbPassword = ED_DBPass->text();
    f.operatorName = ED_Bediener->text();
    f.folder = ED_Ordner->text();
    return f;
}

RunInput TKKonverter::runInput() const
{
    RunInput in;
    in.years = years_;
    for (int i = 0; i < CLB_Buchung->count(); ++i)
        in.checked.push_back(CLB_Buchung->item(i)->checkState() == Qt::Checked);
    in.currentIndex = CB_AktJahr->currentIndex();
    FileVersionInfo info;
    ReadFileVersionInfo(QCoreApplication::applicationFilePath(), info);
    in.version = info.fileVersion;
    in.oldClientName = ED_QuellName1->text();
    in.importImportedPostings = CB_ImportierteBuchungen->isChecked();
    in.operatorName = ED_Bediener->text();
    in.yearNotes = yearNotes_;
    in.damagedYearFiles = damagedYearFiles_;
    return in;
}

ConversionRun::Outcome TKKonverter::RunConversion(bool dryRun) { return run_.Run(dryRun, runInput()); }

void TKKonverter::BT_StartClick()
{
    if (Running)
        return;
    RunStartTime = QDateTime::currentDateTime();
    stepStart_ = QTime::currentTime();
    TI_1->start();
    TI_2->start();
    Running = true;
    BT_Zurueck->setEnabled(false);
    RE_1->setFocus();
    const ConversionRun::Outcome outcome = RunConversion(false);
    Running = false;
    BT_Zurueck->setEnabled(true);
    TI_1->stop();
    TI_2->stop();
    LA_7->setText(QStringLiteral("0"));
    LA_8->setText(QStringLiteral("0"));
    LA_Proz->setText(QStringLiteral("0%"));
    // The protocol of a run that came to its end becomes the folder's protocol; a run that ended quietly (the
    // existing folder declined) or was refused before it changed anything leaves the protocol of the last run. A
    // run cancelled or stopped by a failed step after it began to change the client leaves its work protocol: the
    // client holds part of a conversion and counts as broken off, as after a run that died.
    const bool clientChanged = protocolFile_.Active();
    if (outcome == ConversionRun::Outcome::Failed)
        protocolFile_.Close();
    else
        protocolFile_.Finish();
    // A run refused or broken off (the client in use, a step that failed): said, and the step bar no longer busy.
    if (outcome == ConversionRun::Outcome::Failed) {
        SetStepProgress(0, stepBarMaximum);
        const QStringList lines = RE_1->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const QString last = lines.isEmpty() ? QStringLiteral("Konvertierung abgebrochen!") : lines.last();
        if (clientChanged)
            sMessageDlg(QStringLiteral("X"), Caption(), QStringLiteral("%s"), {},
                        {BrokenRunsText({{QFileInfo(protocolFile_.Folder()).fileName(), false, last.trimmed()}})});
        // A cancel the user confirmed needs no message of its own unless the client is left incomplete.
        else if (!run_.Cancelled)
            sMessageDlg(QStringLiteral("X"), Caption(), QStringLiteral("%s"), {}, {last});
    }
    // Damaged old files leave the client incomplete: said at the end, not only somewhere in the protocol.
    if (!run_.DamagedFiles.isEmpty())
        sMessageDlg(QStringLiteral("!"), Caption(), QStringLiteral("%s"), {}, {IncompleteClientText(run_.DamagedFiles)});
}

void TKKonverter::removeBrokenRunRests()
{
    // What a run that died left in the database is removed before the steps (BrokenRunGarbage.h). The engine works
    // on it for a long while in single statements, so the work goes beside this window's event loop: the window
    // paints, its clocks go on and a close request is asked about, as during the steps. Nothing else touches the
    // connection meanwhile: every button of the run waits for its end.
    if (!dm_.IBDB.Connected() || !HasDeadTransaction(dm_.IBDB))
        return;
    run_.RunState = 0; // closing asks from here on
    const auto log = [this](const QString& line) {
        QMetaObject::invokeMethod(this, [this, line] { LogMessage(line, -1); }, Qt::QueuedConnection);
    };
    const auto hook = run_.Hook;
    std::exception_ptr failure;
    QEventLoop loop;
    std::thread worker([&] {
        try {
            CollectDeadVersions(dm_.IBDB, BulkTargetTables(), log, hook);
        } catch (...) {
            failure = std::current_exception();
        }
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const EVamo& e) {
            // Only slower: the steps meet the rests and remove them as they go.
            LogMessage(QStringLiteral("Reste eines abgebrochenen Laufs nicht entfernt: ") + e.text(), -1);
        } catch (const std::exception& e) {
            LogMessage(QStringLiteral("Reste eines abgebrochenen Laufs nicht entfernt: ") + QString::fromLocal8Bit(e.what()),
                       -1);
        }
    } else {
        LogMessage(QString(), -1);
    }
    // A cancel confirmed meanwhile ends the run before its first step.
    run_.CheckCancel();
}

void TKKonverter::ShowActivityReassignment(const std::function<bool()>& apply)
{
    QWidget* previous = NO_Gesamt->currentWidget();
    dm_.TA_Leistung.First();
    dm_.TA_Zuord.First();
    BT_Zurueck->setEnabled(false);
    BT_Zuordnen->setEnabled(true);
    NO_Gesamt->setCurrentWidget(TS_LeistungZuord);
    ReassignConfirmed = false;
    while (NO_Gesamt->currentWidget() == TS_LeistungZuord && !run_.CancelRequested) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (!ReassignConfirmed)
            continue;
        BT_Weiter->setEnabled(true);
        BT_Zuordnen->setEnabled(false);
        // A number still being typed counts as entered.
        if (dm_.TA_Zuord.State() == dsEdit || dm_.TA_Zuord.State() == dsInsert)
            dm_.TA_Zuord.Post();
        const bool done = apply();
        sMessageDlg(QStringLiteral("!O"), QStringLiteral("Zuordnung Abschreibungsarten"),
                    done ? QStringLiteral("Zuordnung durchgeführt.") : QStringLiteral("Zuordnung fehlgeschlagen."), {},
                    {});
        ReassignConfirmed = false;
    }
    if (NO_Gesamt->currentWidget() == TS_LeistungZuord)
        NO_Gesamt->setCurrentWidget(previous);
    BT_Weiter->setEnabled(false);
}

void TKKonverter::BT_DruckClick()
{
    QPrinter printer;
    printer.setDocName(windowTitle());
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted)
        RE_1->print(&printer);
}

void TKKonverter::BT_PDFClick()
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(paths::join(setup_.dataRoot, QStringLiteral("Hilfe/VamoKonvert.pdf"))));
}

void TKKonverter::LogMessage(const QString& text, int level)
{
    if (level < 0 || level == 4 || level == 5 || level == 9 || level == 10) {
        RE_1->appendPlainText(text);
        protocolFile_.Append(text);
    }
    QApplication::processEvents();
}

void TKKonverter::SetStepProgress(int position, int maximum)
{
    if (PB_1->maximum() != maximum)
        PB_1->setMaximum(maximum);
    PB_1->setValue(position);
    QApplication::processEvents();
}

void TKKonverter::SetActionText(const QString& text)
{
    LA_Action->setText(text);
    QApplication::processEvents();
}

void TKKonverter::UpdateProgress(QProgressBar* bar, int count, int every, int total)
{
    if (count == 0)
        LA_7->setText(QString::number(total));
    if (every > 0 && count % every == 0) {
        LA_8->setText(QString::number(count));
        const int percent = total > 0 ? int(qint64(count) * 100 / total) : 0;
        LA_Proz->setText(count == 0 ? QString() : QString::number(percent) + QLatin1Char('%'));
        if (bar && percent < 65535)
            bar->setValue(percent);
        const int elapsed = stepStart_.msecsTo(QTime::currentTime());
        LA_23->setText(count == 0 ? QStringLiteral("0") : elapsedText(int(qint64(total) * elapsed / count)));
    }
    QApplication::processEvents();
}

// --- closing and keys

void TKKonverter::closeEvent(QCloseEvent* event)
{
    const bool close = run_.QueryClose([this] {
        return sMessageDlg(QStringLiteral("?J_N"), Caption(), QStringLiteral("Konvertierung wirklich abbrechen?"), {}, {})
            == mrYes;
    });
    if (close)
        event->accept();
    else
        event->ignore();
}

void TKKonverter::reject() { close(); }

void TKKonverter::keyPressEvent(QKeyEvent* event)
{
    // F1: no form of the converter names a help file, so there is nothing to show.
    if (event->key() == Qt::Key_F1) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace vamo::converter
