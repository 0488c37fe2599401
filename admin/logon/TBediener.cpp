#include "admin/logon/TBediener.h"

#include "admin/logon/NameValueFile.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/Errors.h"
#include "framework/core/Helpers.h"
#include "framework/core/MessageDialog.h"
#include "framework/core/Paths.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace vamo::logon;

namespace {

QString progName()
{
    return BasisDefs().GetValue(QStringLiteral("ProgName"));
}

QLineEdit* edit(QWidget* parent, const char* name, bool readOnly = false)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(readOnly);
    return e;
}

QCheckBox* check(QWidget* parent, const char* name, const QString& caption)
{
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

} // namespace

TBediener::TBediener(TsDatabase& db, QString dataRoot, QWidget* parent)
    : QDialog(parent), db_(db), dataRoot_(std::move(dataRoot))
{
    setObjectName(QStringLiteral("Bediener"));
    setWindowTitle(QStringLiteral("Bedienereinstellungen"));
    ED_Bediener = edit(this, "ED_Bediener", true);
    ED_Name = edit(this, "ED_Name");
    ED_Name->setMaxLength(50);
    DT_Gruppe = edit(this, "DT_Gruppe", true);
    ED_AltCodewort = edit(this, "ED_AltCodewort");
    ED_AltCodewort->setEchoMode(QLineEdit::Password);
    ED_NeuCodewort = edit(this, "ED_NeuCodewort");
    ED_NeuCodewort->setEchoMode(QLineEdit::Password);
    CH_Hauptfenster = check(this, "CH_Hauptfenster", QStringLiteral("Größe des Hauptfensters speichern"));
    CH_Fenster = check(this, "CH_Fenster", QStringLiteral("Größe der Fenster speichern"));
    CB_Color = edit(this, "CB_Color");
    CB_TreeColor = edit(this, "CB_TreeColor");
    CB_Sprache = new QComboBox(this);
    CB_Sprache->setObjectName(QStringLiteral("CB_Sprache"));
    CH_LiveUpdate = check(this, "CH_LiveUpdate", QStringLiteral("Anzeigen"));
    ED_LiveTage = edit(this, "ED_LiveTage");
    ED_LiveTage->setValidator(new QIntValidator(0, 999999, ED_LiveTage));
    ED_LiveDatum = new QLabel(this);
    ED_LiveDatum->setObjectName(QStringLiteral("ED_LiveDatum"));
    BT_Speichern = new QPushButton(QStringLiteral("&Speichern"), this);
    BT_Speichern->setObjectName(QStringLiteral("BT_Speichern"));
    BT_Ende = new QPushButton(QStringLiteral("&Beenden"), this);
    BT_Ende->setObjectName(QStringLiteral("BT_Ende"));

    auto colorRow = [this](QLineEdit* e, const QString& fallback) {
        auto* row = new QHBoxLayout;
        auto* button = new QToolButton(this);
        button->setText(QStringLiteral("..."));
        row->addWidget(e, 1);
        row->addWidget(button);
        connect(button, &QToolButton::clicked, this, [this, e, fallback] { pickColor(e, fallback); });
        return row;
    };
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Bediener"), ED_Bediener);
    form->addRow(QStringLiteral("Name"), ED_Name);
    form->addRow(QStringLiteral("Gruppe"), DT_Gruppe);
    form->addRow(QStringLiteral("Altes Codewort"), ED_AltCodewort);
    form->addRow(QStringLiteral("Neues Codewort"), ED_NeuCodewort);
    form->addRow(CH_Hauptfenster);
    form->addRow(CH_Fenster);
    form->addRow(QStringLiteral("Farbe Eingabefeld"), colorRow(CB_Color, QStringLiteral("clLime")));
    form->addRow(QStringLiteral("Farbe Baumansicht"), colorRow(CB_TreeColor, QStringLiteral("clInfoBk")));
    form->addRow(QStringLiteral("Sprache"), CB_Sprache);
    form->addRow(QStringLiteral("Programmaktualisierung"), CH_LiveUpdate);
    form->addRow(QStringLiteral("Intervall (Tage)"), ED_LiveTage);
    form->addRow(QStringLiteral("Letzte Prüfung"), ED_LiveDatum);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BT_Speichern);
    buttons->addWidget(BT_Ende);
    auto* v = new QVBoxLayout(this);
    v->addLayout(form);
    v->addLayout(buttons);

    for (QLineEdit* e : {ED_Name, ED_AltCodewort, ED_LiveTage, CB_Color, CB_TreeColor})
        connect(e, &QLineEdit::textChanged, this, &TBediener::changed);
    connect(ED_NeuCodewort, &QLineEdit::textEdited, this, [this] {
        passwordTyped_ = true;
        changed();
    });
    for (QCheckBox* c : {CH_Hauptfenster, CH_Fenster, CH_LiveUpdate})
        connect(c, &QCheckBox::toggled, this, &TBediener::changed);
    connect(CH_LiveUpdate, &QCheckBox::clicked, this, &TBediener::CH_LiveUpdateClick);
    connect(CB_Sprache, &QComboBox::currentTextChanged, this, &TBediener::changed);
    connect(CB_Color, &QLineEdit::editingFinished, this, &TBediener::CB_ColorExit);
    connect(CB_TreeColor, &QLineEdit::editingFinished, this, &TBediener::CB_TreeColorExit);
    connect(BT_Speichern, &QPushButton::clicked, this, &TBediener::Save);
    connect(BT_Ende, &QPushButton::clicked, this, &QDialog::reject);
}

void TBediener::changed()
{
    if (loaded_)
        modified_ = true;
}

void TBediener::FormInit()
{
    loaded_ = false;
    const QString bedname = BasisDefs().GetValue(QStringLiteral("Bedname"));
    const auto id = ReadOperatorIdentity(db_, progName(), bedname);
    ED_Bediener->setText(id ? id->Bedienernr : bedname.toUpper());
    ED_Name->setText(id ? id->Bedienername : QString());
    DT_Gruppe->setText(id ? id->Gruppe : QString());
    ED_AltCodewort->clear();
    ED_NeuCodewort->clear();
    passwordTyped_ = false;

    const OperatorSettings s = ReadOperatorSettings(BasisDefs().List(QStringLiteral("Bediener")));
    CH_Hauptfenster->setChecked(s.saveMainWindowSize);
    CH_Fenster->setChecked(s.saveWindowSize);
    CB_Color->setText(s.highColor);
    paintColor(CB_Color, QStringLiteral("clLime"));
    CB_TreeColor->setText(s.treeColor);
    paintColor(CB_TreeColor, QStringLiteral("clInfoBk"));
    CH_LiveUpdate->setChecked(s.liveUpdate);
    ED_LiveTage->setText(QString::number(s.liveTage));
    CH_LiveUpdateClick();

    ED_LiveDatum->clear();
    if (const auto version = vamo::paths::findNoCase(dataRoot_, QStringLiteral("Design/") + progName() +
                                                                     QStringLiteral("_Version.txt")))
        ED_LiveDatum->setText(LineValue(ReadLinesFile(*version).value_or(QStringList()), QStringLiteral("LiveDatum")));

    CB_Sprache->clear();
    CB_Sprache->addItems(LanguageCodes({dataRoot_, vamo::paths::shippedDir()}, progName()));
    if (CB_Sprache->findText(s.sprache) < 0)
        CB_Sprache->addItem(s.sprache);
    CB_Sprache->setCurrentText(s.sprache);
    loaded_ = true;
    modified_ = false;
}

void TBediener::CH_LiveUpdateClick()
{
    const bool on = CH_LiveUpdate->isChecked();
    ED_LiveTage->setEnabled(on);
    ED_LiveTage->setStyleSheet(on ? QString() : QStringLiteral("QLineEdit { background: palette(button); }"));
}

void TBediener::paintColor(QLineEdit* e, const QString& fallback)
{
    const QString text = ColorText(e->text(), fallback);
    if (e->text() != text)
        e->setText(text);
    const QColor c = sStrToColor(text, QColor());
    e->setStyleSheet(QStringLiteral("QLineEdit { background: %1; }").arg(c.name()));
}

void TBediener::CB_ColorExit()
{
    paintColor(CB_Color, QStringLiteral("clLime"));
}

void TBediener::CB_TreeColorExit()
{
    paintColor(CB_TreeColor, QStringLiteral("clInfoBk"));
}

void TBediener::pickColor(QLineEdit* e, const QString& fallback)
{
    const QColor chosen = QColorDialog::getColor(sStrToColor(e->text(), QColor(Qt::white)), this);
    if (!chosen.isValid())
        return;
    e->setText(sColorToStr(chosen));
    paintColor(e, fallback);
}

bool TBediener::Save()
{
    CB_ColorExit();
    CB_TreeColorExit();
    OperatorSave save;
    save.name = ED_Name->text();
    save.oldPassword = ED_AltCodewort->text();
    if (passwordTyped_)
        save.newPassword = ED_NeuCodewort->text();
    save.settings.saveMainWindowSize = CH_Hauptfenster->isChecked();
    save.settings.saveWindowSize = CH_Fenster->isChecked();
    save.settings.highColor = CB_Color->text();
    save.settings.treeColor = CB_TreeColor->text();
    save.settings.sprache = CB_Sprache->currentText().left(3);
    save.settings.liveUpdate = CH_LiveUpdate->isChecked();
    bool ok = false;
    save.settings.liveTage = ED_LiveTage->text().toInt(&ok);
    if (!ok)
        save.settings.liveTage = 7;
    try {
        if (SaveOperatorSettings(db_, dataRoot_, progName(), ED_Bediener->text(), save, this) ==
            OperatorSaveResult::WrongOldPassword) {
            sMessageDlg(QStringLiteral("!O"), windowTitle(), QStringLiteral("Alt Codewort ist falsch!"),
                        QStringLiteral("sbediener_154"), {});
            ED_AltCodewort->setFocus();
            return false;
        }
    } catch (const EVamo& e) {
        sMessageDlg(QStringLiteral("!"), windowTitle(), e.text(), {}, {});
        return false;
    }
    const bool wasLoaded = loaded_;
    loaded_ = false;
    ED_AltCodewort->clear();
    ED_NeuCodewort->clear();
    passwordTyped_ = false;
    loaded_ = wasLoaded;
    modified_ = false;
    return true;
}
