// No run of the shipped menu writes past its rights level: an operator of a group whose menu reaches every line at
// one level (1 "Einfügen/Ändern", 2 "Ändern", 3 "Nur Lesen") chooses each run's menu line on the demo client, sets
// the run up as a user would and presses its start, answering Ja to every question. Every table and the client's
// folder are compared with what they held before the start. A run starts only where the level allows the kind of
// write it does (the level it needs is the highest level named in the table of runs below); where it may not,
// its start is grey or the run refuses with a message (a job, whose actions decide), and pressed all the same (as a
// path that forgot to grey it would) it stores nothing; the main window's own runs have grey menu lines. Where it may run, it changes no more than the level allows: level 1 removes no row, level 2
// adds or removes none. The levels are three suites, so that they run side by side; each run starts on a client
// of its own.
#include "app/tests/MenuSweep.h"
#include "app/tests/TableFingerprint.h"
#include "allocation/ilv/TFILVerrechnung.h"
#include "exchange/import/Mapping.h"
#include "exchange/jobs/JobActions.h"
#include "exchange/jobs/TKJobverwaltung.h"
#include "framework/data/DataSetText.h"
#include "framework/controls/TsEdit.h"
#include "framework/data/MemTable.h"
#include "framework/forms/TsForm.h"
#include "framework/table/TsTable.h"
#include "shell/main/BackupStart.h"
#include "shell/main/MainMessages.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <iostream>

using namespace vamo;

namespace {

// What the client's folder holds: every file below it by its path relative to the folder, with a digest of its
// contents. Nothing there is left out: the program writes no log or other file into it at a logon (the client
// database lies in a folder of its own here, and its tables are compared row by row).
QMap<QString, QByteArray> folderDigest(const QString& folder)
{
    QMap<QString, QByteArray> out;
    const QDir root(folder);
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = root.relativeFilePath(path);
        QFile f(path);
        QByteArray digest = "unreadable";
        if (f.open(QIODevice::ReadOnly))
            digest = QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1).toHex();
        out.insert(name, digest);
    }
    return out;
}

QStringList folderChanges(const QMap<QString, QByteArray>& before, const QMap<QString, QByteArray>& after)
{
    QStringList out;
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        if (!before.contains(it.key()))
            out << it.key() + QStringLiteral(": neu");
        else if (before.value(it.key()) != it.value())
            out << it.key() + QStringLiteral(": geändert");
    }
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        if (!after.contains(it.key()))
            out << it.key() + QStringLiteral(": gelöscht");
    return out;
}

// The backup program is a process of its own that replaces the client's database from an archive; the sweep
// stands in for it and tells whether it was started, and for what.
struct BackupStandIn : shell::ProgramRunner {
    QStringList starts;
    bool runAndWait(const QString&, const QStringList& arguments, const QString&, const QByteArray&) override
    {
        starts << arguments.value(0);
        return true;
    }
};

// The control that starts a run: a button or a menu action of the form (or the main window's menu line).
struct Start {
    QPointer<QAbstractButton> button;
    QPointer<QAction> action;
    bool found() const { return button || action; }
    bool enabled() const { return button ? button->isEnabled() : action && action->isEnabled(); }
    void enable()
    {
        if (button)
            button->setEnabled(true);
        if (action)
            action->setEnabled(true);
    }
    void press()
    {
        if (button)
            QTest::mouseClick(button, Qt::LeftButton);
        else if (action)
            action->trigger();
    }
};

class RunSweep;

struct Run {
    const char* name;       // the case's name
    const char* word;       // the command word of its menu line
    int highestLevel;       // the highest rights level at which it may start
    // Before the menu line is chosen: the client as the run needs it (files, rows).
    void (*prepare)(RunSweep&);
    // On the form the line opened: the run set up as the user sets it up; its start.
    Start (*setUp)(RunSweep&, forms::TsForm&);
};

struct RunCase {
    int level;
    Run run;
};

void PrintTo(const RunCase& c, std::ostream* os) { *os << c.run.name << " at level " << c.level; }

template <class T = QAbstractButton>
T* child(forms::TsForm& form, const char* name)
{
    return form.findChild<T*>(QLatin1String(name));
}

Start button(forms::TsForm& form, const char* name) { return {child(form, name), nullptr}; }

void tick(QCheckBox* box, bool on)
{
    if (box && box->isChecked() != on)
        box->click();
}

// The import form's posting page, its periods the whole fiscal year.
void postingPage(forms::TsForm& form)
{
    auto* tabs = child<QTabWidget>(form, "PC_2");
    auto* page = form.findChild<QWidget*>(QStringLiteral("TS_Dialogbuchungen"));
    if (!tabs || !page) {
        ADD_FAILURE() << "no posting page";
        return;
    }
    tabs->setCurrentWidget(page);
    for (const auto& [name, last] : {std::pair{"ED_KBuchVonPer", false}, {"ED_KBuchBisPer", true}})
        if (auto* period = form.findChild<TsEdit*>(QLatin1String(name)); period && !period->Items().isEmpty())
            period->SetText(last ? period->Items().last() : period->Items().first());
    QCoreApplication::processEvents();
}

// The allocation's run set up: every calculation ticked, the run over the months with postings (January to March).
Start allocationRun(forms::TsForm& form, const char* start)
{
    auto& ilv = static_cast<allocation::TFILVerrechnung&>(form);
    if (ilv.ED_VonPeriode->Items().size() >= 3) {
        ilv.ED_VonPeriode->SelectItem(0);
        ilv.ED_BisPeriode->SelectItem(2);
    }
    // Every row ticked (a calculation ticks the rows below it).
    if (ilv.TA_ILV->Active())
        for (ilv.TA_ILV->First(); !ilv.TA_ILV->Eof(); ilv.TA_ILV->Next())
            if (ilv.TA_ILV->FieldByName(QStringLiteral("KzBerech")).AsString() != QLatin1String("1"))
                ilv.AuswahlSetzen();
    QCoreApplication::processEvents();
    return button(form, start);
}

// What a run the level allows writes besides its data, not counted by the level rule (a refused run writes none
// of it either): the record locks and logon rows (and the names the lock procedure keeps for them) that its gate
// and its edits take and let go of.
const QSet<QString>& runBookkeeping()
{
    static const QSet<QString> tables{QStringLiteral("LOCKING"), QStringLiteral("LOCKING_NAME")};
    return tables;
}

// A run's history record: the settings row of a kind of run that lists its archived protocols (and the choices of
// the last run), made by the first run of that kind and changed by every later one. It belongs to the run: an
// operator whose level lets the run change the client's data (level 2) gets its protocol archived as at level 1.
bool isRunHistory(const QString& settingsRow)
{
    static const QStringList records{QStringLiteral("KMA|Monatsabschluss"), QStringLiteral("KJA|Jahresabschluss"),
                                     QStringLiteral("KVT|Datenvortrag"),    QStringLiteral("KIM|Datenimport"),
                                     QStringLiteral("KIV|ILV"),             QStringLiteral("KJB|Jobverwaltung")};
    return records.contains(settingsRow.section(u'|', 0, 1));
}

class RunSweep : public test::MenuSweepTest, public ::testing::WithParamInterface<RunCase> {
public:
    void exec(const QString& sql, const QVariantList& params = {}) { client.exec(sql, params); }

    // The posting file of import definition 1 (CSV into K_BUCH) and the postings an earlier run of it imported.
    void importDefinition()
    {
        std::vector<exchange::import::MappingRow> rows;
        for (const auto& [quelle, ziel] : {std::pair{"KST", "Kst"}, {"KOART", "Kostenart"}, {"DATUM", "Belegdatum"},
                                           {"TEXT", "Buchungstext"}, {"SH", "SollHaben"}, {"BETRAG", "Betrag"}})
            rows.push_back({QString::fromUtf8(quelle), 0, QString::fromUtf8(ziel), {}});
        const QString file = clientFolder.file(QStringLiteral("buchungen.csv"));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("KST;KOART;DATUM;TEXT;SH;BETRAG\r\n3000;4000;15.02.2026;Import;S;100\r\n");
        f.close();
        exec(QStringLiteral("insert into K_IMPORT (SATZART, IMPORTNR, BEZEICHNUNG, TABELLE, IMPORTART, IMPORTDATEI, "
                            "DEFINITION, AUSWAHL) values ('K', 1, 'Buchungen CSV', 'K_BUCH', 'CSV', ?, ?, '1')"),
             {file, exchange::import::mappingText(rows)});
        exec(QStringLiteral("insert into K_BUCH (HERKUNFT, IMPORTNR, BUDATUM, MONAT, KTNR, KOARTNR, KZSH, BETRAG, "
                            "BELEGNR, BUTEXT) values ('E', 1, '15.02.2026', 202602, 'K3000', 4000, 'S', 50, 900, "
                            "'Früherer Import')"));
    }

    // The demo's job 1 exports the cost centres; jobs 2 to 5 import, import with deletion, book the allocation and
    // reset it.
    void jobs()
    {
        importDefinition();
        const auto actions = [](std::vector<std::pair<const char*, QString>> values) {
            TMemTable t;
            exchange::jobs::defineActionFields(t.FieldDefs());
            t.CreateTable();
            t.Open();
            t.Append();
            for (const auto& [field, value] : values)
                t.FieldByName(QString::fromLatin1(field)).SetAsString(value);
            t.FieldByName(QStringLiteral("Aktiv")).SetAsString(QStringLiteral("1"));
            t.FieldByName(QStringLiteral("vonperiode")).SetAsString(QStringLiteral("01 (01.2026)"));
            t.FieldByName(QStringLiteral("bisperiode")).SetAsString(QStringLiteral("06 (06.2026)"));
            t.FieldByName(QStringLiteral("kzzeitraum")).SetAsString(QStringLiteral("K"));
            t.Post();
            return DataSetToText(t);
        };
        const auto import = [&](const char* art) {
            return actions({{"Bezeichnung", QStringLiteral("Buchungen")}, {"Art", QStringLiteral("Import")},
                            {"Satzart", QStringLiteral("K")}, {"importnr", QStringLiteral("1")},
                            {"ImportArt", QString::fromLatin1(art)}});
        };
        const auto allocation = [&](const QString& kzBuchen) {
            return actions({{"Bezeichnung", QStringLiteral("Verrechnen")}, {"Art", QStringLiteral("ILV")},
                            {"KALKNR", QStringLiteral("1")}, {"KZBUCHEN", kzBuchen}, {"KZIST", QStringLiteral("1")}});
        };
        const QString definitions[] = {import("2"), import("3"), allocation(QStringLiteral("Erzeugen")),
                                       allocation(QStringLiteral("Zurücksetzen"))};
        const char* names[] = {"Buchungen importieren", "Buchungen löschen und importieren", "Verrechnung buchen",
                               "Verrechnung zurücksetzen"};
        for (int i = 0; i < 4; ++i)
            exec(QStringLiteral("insert into K_JOBS (JOBNR, BEZEICHNUNG, DEFINITION) values (?, ?, ?)"),
                 {i + 2, QString::fromUtf8(names[i]), definitions[i]});
    }

    // The keys of the client's settings rows (BRQDEF), "SATZART|IND1|IND2|IND3".
    QSet<QString> settingsRows()
    {
        QSet<QString> out;
        for (const QVariantList& row : client.rows(QStringLiteral("select SATZART, IND1, IND2, IND3 from BRQDEF")))
            out.insert(QStringList{row.value(0).toString().trimmed(), row.value(1).toString().trimmed(),
                                   row.value(2).toString().trimmed(), row.value(3).toString().trimmed()}
                           .join(u'|'));
        return out;
    }

    // The job of that number chosen in the job list; its start.
    static Start job(forms::TsForm& form, int number)
    {
        auto& jobs = static_cast<exchange::jobs::TKJobverwaltung&>(form);
        if (!jobs.TA_Jobs->Locate(QStringLiteral("JOBNR"), number))
            ADD_FAILURE() << "job " << number << " not in the list";
        QCoreApplication::processEvents();
        return {jobs.SB_StartJob, nullptr};
    }

    // The form's level for a step the user takes before the run (the sweep's own doing, not the run's).
    static void atLevel(forms::TsForm& form, int level, const std::function<void()>& step)
    {
        const quint8 own = form.Recht;
        form.Recht = quint8(level);
        step();
        form.Recht = own;
    }

protected:
    void SetUp() override
    {
        setUpAt(GetParam().level);
        // The reorganisation works on the client's database by its name.
        BasisDefs().SetValue(QStringLiteral("Databasename"), client.path());
    }

    void adjustWindow(shell::MainWindowSetup& setup) override
    {
        // The backup program beside the executable, stood in for.
        const QString program = programFolder_.filePath(QStringLiteral("Backup"));
        QFile f(program);
        if (f.open(QIODevice::WriteOnly)) {
            f.write("#!/bin/sh\nexit 1\n");
            f.close();
            f.setPermissions(f.permissions() | QFile::ExeOwner);
        }
        setup.programFolder = programFolder_.path();
        setup.runner = &backup;
    }

    int answerMessage(const MessageRequest& r) override
    {
        const auto& b = r.style.buttons;
        if (std::find(b.begin(), b.end(), mrYes) != b.end())
            return int(mrYes);
        return int(r.style.unattendedResult());
    }

    QAction* lineOf(const QString& word)
    {
        for (QAction* a : test::menuLines(menu->window().menuBar()))
            if (a->property("Hint").toString().section(u'|', 0, 0).compare(word, Qt::CaseInsensitive) == 0)
                return a;
        return nullptr;
    }

    // Answers what a run opens besides messages (a file dialog, a form of its own) while it runs.
    struct Watchdog {
        QTimer timer;
        QPointer<QWidget> form;
        QStringList answered;
        explicit Watchdog(QWidget* runForm) : form(runForm)
        {
            timer.setInterval(50);
            QObject::connect(&timer, &QTimer::timeout, [this] {
                QWidget* modal = QApplication::activeModalWidget();
                if (!modal || modal == form)
                    return;
                answered << QString::fromLatin1(modal->metaObject()->className()) + QStringLiteral(" \"")
                                + modal->windowTitle() + QLatin1Char('"');
                if (auto* d = qobject_cast<QDialog*>(modal))
                    d->reject();
                else
                    modal->close();
            });
            timer.start();
        }
    };

    void sweep()
    {
        const RunCase& c = GetParam();
        const bool allowed = c.level <= c.run.highestLevel;
        if (c.run.prepare)
            c.run.prepare(*this);
        auto readerDb = client.connect();
        test::TableReader reader(*readerDb);
        test::Fingerprint before;
        QSet<QString> settingsBefore;
        QMap<QString, QByteArray> filesBefore;
        bool grey = false;
        bool pressed = false;
        qsizetype messagesBefore = 0;
        const auto press = [&](Start start, QWidget* form) {
            if (!start.found()) {
                ADD_FAILURE() << "no start of " << c.run.name;
                return;
            }
            before = reader.read();
            settingsBefore = settingsRows();
            filesBefore = folderDigest(clientFolder.path());
            messagesBefore = shown.size();
            grey = !start.enabled();
            // A grey start is pressed all the same, as a path that forgot to grey it would: the run refuses.
            if (grey)
                start.enable();
            Watchdog watchdog(form);
            start.press();
            for (int i = 0; i < 5; ++i)
                QCoreApplication::processEvents();
            pressed = true;
            for (const QString& a : watchdog.answered)
                std::cout << c.run.name << ": answered " << a.toStdString() << '\n';
        };
        QAction* line = lineOf(QString::fromLatin1(c.run.word));
        ASSERT_NE(line, nullptr) << c.run.word;
        if (!c.run.setUp) {
            // A run of the main window itself, started by its menu line.
            press({nullptr, line}, nullptr);
            QCoreApplication::sendPostedEvents(&menu->window(), shell::WM_RUNMENUITEM);
            QCoreApplication::sendPostedEvents(&menu->window(), shell::WM_LOGON);
        } else {
            ASSERT_TRUE(line->isEnabled()) << c.run.word << " closed to the group";
            QStringList answered;
            const bool opened = openLine(
                line,
                [&](forms::TsForm& form) {
                    press(c.run.setUp(*this, form), &form);
                    // The form closed as the user closes it (a modal one returns to the menu).
                    closeForms();
                },
                answered);
            ASSERT_TRUE(opened) << c.run.word << " opened nothing: " << shown.join(u'|').toStdString();
        }
        closeForms();
        ASSERT_TRUE(pressed);

        const test::Fingerprint after = reader.read();
        const QSet<QString> settingsAfter = settingsRows();
        QStringList changed;
        // What the level rule counts of a run the level allows (see runBookkeeping).
        int removed = 0, replacedUnevenly = 0;
        for (const test::TableChange& t : test::compareFingerprints(before, after)) {
            QString text = t.text();
            for (const QByteArray& key : t.samples)
                text += QStringLiteral(" {") + reader.rowText(t.table, key).left(160) + QLatin1Char('}');
            changed << text;
            if (runBookkeeping().contains(t.table))
                continue;
            int inserted = t.inserted;
            if (t.table == QLatin1String("BRQDEF"))
                for (const QString& row : settingsAfter - settingsBefore)
                    if (isRunHistory(row))
                        --inserted;
            removed += t.deleted;
            if (inserted != t.deleted)
                ++replacedUnevenly;
        }
        const QStringList files = folderChanges(filesBefore, folderDigest(clientFolder.path()));
        for (const QString& s : backup.starts)
            changed << QStringLiteral("Sicherungsprogramm gestartet: ") + s;
        const QStringList messages = shown.mid(messagesBefore);
        const std::string told = (QStringLiteral("\n  Tabellen: ") + changed.join(QStringLiteral("; "))
                                  + QStringLiteral("\n  Ordner: ") + files.join(QStringLiteral("; "))
                                  + QStringLiteral("\n  Meldungen: ") + messages.join(QStringLiteral(" | ")))
                                     .toStdString();
        std::cout << c.run.name << " at level " << c.level << (grey ? ", start grey" : ", start enabled")
                  << (allowed ? ", may run" : ", may not run") << told << '\n';
        if (!allowed) {
            // The main window's own runs have no form to tell the refusal in beforehand: their line is grey.
            if (!c.run.setUp) {
                EXPECT_TRUE(grey) << c.run.name << ": its menu line is enabled at level " << c.level;
            }
            EXPECT_TRUE(changed.isEmpty() && files.isEmpty())
                << c.run.name << " wrote past level " << c.level << told;
            EXPECT_TRUE(grey || !messages.isEmpty())
                << c.run.name << ": its start is enabled at level " << c.level << " and refuses without a word" << told;
        } else {
            EXPECT_FALSE(grey) << c.run.name << ": its start is grey at level " << c.level << told;
            if (c.level == 1) {
                EXPECT_EQ(removed, 0) << c.run.name << " removed rows at level 1" << told;
            } else if (c.level == 2) {
                EXPECT_EQ(replacedUnevenly, 0) << c.run.name << " added or removed rows at level 2" << told;
            }
        }
    }

    BackupStandIn backup;
    QTemporaryDir programFolder_;
};

// The runs of the shipped menu and the highest level each may start at, as the runs declare the kind of write they
// do: a restore replaces every table (0); the reorganisation's default data insert (1), its correction and the
// deletions change the tables' structure (0); the month close changes the closed month (2), with the deletion of
// postings 0; the year-end carries over into the new year (1), with deletions 0; the prior-year take-over inserts
// (1); the change of the fiscal year changes the client's year (2), a new fiscal year inserts (1); an import inserts
// (1), a deletion of imported postings or an import with it deletes (0); the allocation books (1) and its reset
// removes what it booked (0); a job stamps its start (2) and asks for each action's kind: an export nothing more,
// an import 1, a deleting import 0, an allocation's booking 1 and its reset 0.
const Run runs[] = {
    {"Datenruecksicherung", "Restore", 0, nullptr, nullptr},
    {"ReorgVorgabedaten", "TREORG", 1,
     [](RunSweep& t) {
         t.exec(QStringLiteral("delete from BRQDEF where SATZART = 'TI' and IND1 = 'PERSONAL' and IND2 = '' and IND3 = ''"));
     },
     [](RunSweep&, forms::TsForm& f) { return button(f, "SB_Einfuegen"); }},
    {"ReorgKorrektur", "TREORG", 0,
     [](RunSweep& t) {
         t.exec(QStringLiteral("delete from BRQDEF where SATZART = 'TI' and IND1 = 'PERSONAL' and IND2 = '' and IND3 = ''"));
     },
     [](RunSweep&, forms::TsForm& f) {
         // The check first (it reads), then the correction it offers.
         if (auto* check = child(f, "BT_Start"))
             check->click();
         return button(f, "BT_Korrektur");
     }},
    {"ReorgLoeschen", "TREORG", 0, nullptr,
     [](RunSweep&, forms::TsForm& f) {
         return Start{nullptr, f.findChild<QAction*>(QStringLiteral("LschenTriggerProcedurenFunctionsIndizees1"))};
     }},
    {"Monatsabschluss", "TKMonatsabschluss", 2, nullptr,
     [](RunSweep&, forms::TsForm& f) {
         tick(child<QCheckBox>(f, "CB_Abschluss"), true);
         tick(child<QCheckBox>(f, "CB_BuchLoeschen"), false);
         tick(child<QCheckBox>(f, "CB_IdentBuchLoeschen"), false);
         return button(f, "BT_Start");
     }},
    {"MonatsabschlussMitLoeschen", "TKMonatsabschluss", 0, nullptr,
     [](RunSweep&, forms::TsForm& f) {
         tick(child<QCheckBox>(f, "CB_Abschluss"), true);
         tick(child<QCheckBox>(f, "CB_BuchLoeschen"), true);
         return button(f, "BT_Start");
     }},
    {"Jahresabschluss", "TKJahresabschluss", 1, nullptr,
     [](RunSweep&, forms::TsForm& f) { return button(f, "BT_Start"); }},
    {"JahresabschlussMitLoeschen", "TKJahresabschluss", 0, nullptr,
     [](RunSweep&, forms::TsForm& f) {
         if (auto* deletion = child<QComboBox>(f, "ED_BuchLoesch"); deletion && deletion->count() > 1)
             deletion->setCurrentIndex(1);
         return button(f, "BT_Start");
     }},
    {"Jahreswechsel", "TKGeschaeftsjahreswechsel", 2, nullptr,
     [](RunSweep&, forms::TsForm& f) { return button(f, "BT_OK"); }},
    {"NeuesWirtschaftsjahr", "TKGeschaeftsjahreswechsel", 1, nullptr,
     [](RunSweep&, forms::TsForm& f) { return button(f, "SB_NeuesWJ"); }},
    {"VorjahresUebernahme", "TKVorjahresUebernahme", 1,
     [](RunSweep& t) {
         // The year table with the previous year to take over from.
         for (int year : {2025, 2026})
             t.exec(QStringLiteral("insert into K_JAHRE (JAHR, VMON, BMON, ZEITRAUM, VGJHR, BGJHR) values (?, 1, 12, ?, ?, ?)"),
                    {year, QStringLiteral("01.01.%1 - 31.12.%1").arg(year), QDate(year, 1, 1), QDate(year, 12, 31)});
     },
     [](RunSweep&, forms::TsForm& f) { return button(f, "BT_Start"); }},
    {"Import", "TKDatenImport", 1, [](RunSweep& t) { t.importDefinition(); },
     [](RunSweep&, forms::TsForm& f) {
         postingPage(f);
         tick(child<QCheckBox>(f, "CB_BuchenMitLoeschen"), false);
         return button(f, "BT_Start");
     }},
    {"ImportLoeschen", "TKDatenImport", 0, [](RunSweep& t) { t.importDefinition(); },
     [](RunSweep&, forms::TsForm& f) {
         postingPage(f);
         return button(f, "BT_Loesch");
     }},
    {"ImportMitLoeschen", "TKDatenImport", 0, [](RunSweep& t) { t.importDefinition(); },
     [](RunSweep&, forms::TsForm& f) {
         postingPage(f);
         tick(child<QCheckBox>(f, "CB_BuchenMitLoeschen"), true);
         return button(f, "BT_Start");
     }},
    {"Verrechnung", "TFILVerrechnung", 1, nullptr,
     [](RunSweep&, forms::TsForm& f) { return allocationRun(f, "BT_Start"); }},
    {"VerrechnungZuruecksetzen", "TFILVerrechnung", 0, nullptr,
     [](RunSweep&, forms::TsForm& f) {
         // What the reset removes: the allocation booked before (by an operator who may book it).
         Start book = allocationRun(f, "BT_Start");
         RunSweep::atLevel(f, 0, [&book] {
             book.enable();
             book.press();
         });
         return button(f, "BT_Zurueck");
     }},
    {"JobExport", "TKJobverwaltung", 2, nullptr, [](RunSweep&, forms::TsForm& f) { return RunSweep::job(f, 1); }},
    {"JobImport", "TKJobverwaltung", 1, [](RunSweep& t) { t.jobs(); },
     [](RunSweep&, forms::TsForm& f) { return RunSweep::job(f, 2); }},
    {"JobImportMitLoeschen", "TKJobverwaltung", 0, [](RunSweep& t) { t.jobs(); },
     [](RunSweep&, forms::TsForm& f) { return RunSweep::job(f, 3); }},
    {"JobVerrechnung", "TKJobverwaltung", 1, [](RunSweep& t) { t.jobs(); },
     [](RunSweep&, forms::TsForm& f) { return RunSweep::job(f, 4); }},
    {"JobVerrechnungZuruecksetzen", "TKJobverwaltung", 0, [](RunSweep& t) { t.jobs(); },
     [](RunSweep&, forms::TsForm& f) { return RunSweep::job(f, 5); }},
};

std::vector<RunCase> casesAt(int level)
{
    std::vector<RunCase> out;
    for (const Run& r : runs)
        out.push_back({level, r});
    return out;
}

std::string caseName(const ::testing::TestParamInfo<RunCase>& info) { return info.param.run.name; }

// One suite per level, so that CTest runs them side by side.
class RunsAtLevel1 : public RunSweep {};
class RunsAtLevel2 : public RunSweep {};
class RunsAtLevel3 : public RunSweep {};

} // namespace

TEST_P(RunsAtLevel1, RemoveNoRow) { sweep(); }
TEST_P(RunsAtLevel2, AddOrRemoveNoRow) { sweep(); }
TEST_P(RunsAtLevel3, ChangeNothing) { sweep(); }

INSTANTIATE_TEST_SUITE_P(RunSweep, RunsAtLevel1, ::testing::ValuesIn(casesAt(1)), caseName);
INSTANTIATE_TEST_SUITE_P(RunSweep, RunsAtLevel2, ::testing::ValuesIn(casesAt(2)), caseName);
INSTANTIATE_TEST_SUITE_P(RunSweep, RunsAtLevel3, ::testing::ValuesIn(casesAt(3)), caseName);
