#include "admin/logon/TAnmeldung.h"

#include "admin/newclient/NewClientProcess.h"
#include "admin/newclient/TNeuanlage.h"
#include "framework/core/Translation.h"

#include <QKeyEvent>

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QTextEdit>
#include <QVBoxLayout>

using vamo::logon::LogonFocus;
using vamo::logon::LogonProcess;

TAnmeldung::TAnmeldung(LogonProcess::Environment env, QWidget* parent) : QDialog(parent), process_([&] {
    env.owner = this;
    return std::move(env);
}())
{
    setObjectName(QStringLiteral("Anmeldung"));
    setWindowTitle(QStringLiteral("Anmeldung"));
    NB_Seiten = new QStackedWidget(this);

    auto* page0 = new QWidget(NB_Seiten);
    GR_Mandant = new QComboBox(page0);
    GR_Mandant->setObjectName(QStringLiteral("GR_Mandant"));
    ED_Bediener = new QComboBox(page0);
    ED_Bediener->setObjectName(QStringLiteral("ED_Bediener"));
    ED_Bediener->setEditable(true);
    ED_Bediener->setInsertPolicy(QComboBox::NoInsert);
    // At most 5 characters, none that a file name cannot hold.
    ED_Bediener->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^\\\\/:*?\"<>|\\x00-\\x1f]{0,5}")), ED_Bediener));
    ED_Bediener->setCurrentText(QStringLiteral("ADMIN"));
    ED_Bediener->lineEdit()->installEventFilter(this);
    connect(ED_Bediener->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& t) {
        if (t != t.toUpper()) {
            const int pos = ED_Bediener->lineEdit()->cursorPosition();
            ED_Bediener->lineEdit()->setText(t.toUpper());
            ED_Bediener->lineEdit()->setCursorPosition(pos);
        }
    });
    ED_Codewort = new QLineEdit(page0);
    ED_Codewort->setObjectName(QStringLiteral("ED_Codewort"));
    ED_Codewort->setEchoMode(QLineEdit::Password);
    BT_Anmelden = new QPushButton(QStringLiteral("An&meldung"), page0);
    BT_Anmelden->setObjectName(QStringLiteral("BT_Anmelden"));
    BT_Anmelden->setDefault(true);
    BT_Neuanlage = new QPushButton(QStringLiteral("&Neuanlage"), page0);
    BT_Neuanlage->setObjectName(QStringLiteral("BT_Neuanlage"));
    BT_Abbruch = new QPushButton(QStringLiteral("&Beenden"), page0);
    BT_Abbruch->setObjectName(QStringLiteral("BT_Abbruch"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Mandant"), GR_Mandant);
    form->addRow(QStringLiteral("Bediener"), ED_Bediener);
    form->addRow(QStringLiteral("Codewort"), ED_Codewort);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BT_Anmelden);
    buttons->addWidget(BT_Neuanlage);
    buttons->addWidget(BT_Abbruch);
    auto* v0 = new QVBoxLayout(page0);
    v0->addLayout(form);
    v0->addLayout(buttons);
    NB_Seiten->addWidget(page0);

    auto* page1 = new QWidget(NB_Seiten);
    LB_Programm = new QLabel(page1);
    LB_Programm->setObjectName(QStringLiteral("LB_Programm"));
    RE_Log = new QTextEdit(page1);
    RE_Log->setObjectName(QStringLiteral("RE_Log"));
    RE_Log->setReadOnly(true);
    LB_Firma = new QLabel(page1);
    LB_Firma->setObjectName(QStringLiteral("LB_Firma"));
    ED_AdminPass_ = new QLineEdit(page1);
    ED_AdminPass_->setObjectName(QStringLiteral("ED_AdminPass_"));
    ED_AdminPass_->setEchoMode(QLineEdit::Password);
    ED_Datenbank_ = new QLineEdit(page1);
    ED_Datenbank_->setObjectName(QStringLiteral("ED_Datenbank_"));
    ED_Datenbank_->setEchoMode(QLineEdit::Password);
    auto* firstCallForm = new QFormLayout;
    firstCallForm->addRow(LB_Firma);
    firstCallForm->addRow(QStringLiteral("Bediener - \"ADMIN\""), ED_AdminPass_);
    firstCallForm->addRow(QStringLiteral("Datenbankübernahme"), ED_Datenbank_);
    BT_Fertig = new QPushButton(QStringLiteral("Fertigstellen"), page1);
    BT_Fertig->setObjectName(QStringLiteral("BT_Fertig"));
    auto* back = new QPushButton(QStringLiteral("&Zurück"), page1);
    back->setObjectName(QStringLiteral("BT_Zurueck"));
    auto* b1 = new QHBoxLayout;
    b1->addStretch();
    b1->addWidget(back);
    b1->addWidget(BT_Fertig);
    auto* v1 = new QVBoxLayout(page1);
    v1->addWidget(LB_Programm);
    v1->addLayout(firstCallForm);
    v1->addWidget(RE_Log);
    v1->addLayout(b1);
    NB_Seiten->addWidget(page1);

    auto* top = new QVBoxLayout(this);
    top->addWidget(NB_Seiten);

    connect(BT_Anmelden, &QPushButton::clicked, this, &TAnmeldung::BT_AnmeldClick);
    connect(BT_Abbruch, &QPushButton::clicked, this, &TAnmeldung::BT_AbbruchClick);
    connect(BT_Neuanlage, &QPushButton::clicked, this, [this] {
        if (onNewClient)
            onNewClient(*this);
    });
    connect(GR_Mandant, &QComboBox::currentIndexChanged, this, [this](int i) { process_.setCurrent(i); });
    connect(back, &QPushButton::clicked, this, [this] { NB_Seiten->setCurrentIndex(0); });
    connect(BT_Fertig, &QPushButton::clicked, this, [this] {
        if (onReorganise && onReorganise(*this)) {
            NB_Seiten->setCurrentIndex(0);
            BT_AnmeldClick();
        }
    });

    GR_Mandant->installEventFilter(this);
    onNewClient = [](TAnmeldung& d) { d.StartWizard(); };
    onReorganise = [](TAnmeldung& d) { return d.ReorgDatabase(); };
    runWizard = [](TNeuanlage& w) { return w.exec(); };

    ShowClientList(false);
    process_.Neuanlage = false;
    NB_Seiten->setCurrentIndex(0);
    LoadClientList();
    AutoLogon = false;
}

void TAnmeldung::ShowClientList(bool firstLogon)
{
    FirstLogon = firstLogon;
}

void TAnmeldung::fillClients()
{
    const QSignalBlocker block(GR_Mandant);
    GR_Mandant->clear();
    for (const auto& c : process_.clients())
        GR_Mandant->addItem(c.MandName + QStringLiteral("  (") + c.Caption + u')');
    GR_Mandant->setCurrentIndex(process_.current());
}

void TAnmeldung::LoadClientList()
{
    process_.LoadClientList();
    const QString typed = ED_Bediener->currentText();
    ED_Bediener->clear();
    ED_Bediener->addItems(process_.operatorPickList());
    ED_Bediener->setCurrentText(typed);
    fillClients();
}

void TAnmeldung::FormInit()
{
    initialised_ = true;
    ED_BedienerExit();
    if (AutoLogon)
        BT_AnmeldClick();
}

void TAnmeldung::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!initialised_)
        FormInit();
}

void TAnmeldung::ED_BedienerExit()
{
    QString name = ED_Bediener->currentText();
    const bool switched = process_.OperatorExit(name);
    ED_Bediener->setCurrentText(name);
    if (switched)
        ED_Codewort->clear();
    fillClients();
}

bool TAnmeldung::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ED_Bediener->lineEdit() && event->type() == QEvent::FocusOut)
        ED_BedienerExit();
    if (watched == GR_Mandant && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Delete && (key->modifiers() & Qt::ControlModifier)) {
            // Ctrl+Del: the client's file is deleted, its folder and database stay.
            if (process_.DeleteClient(process_.current()))
                fillClients();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TAnmeldung::act(const LogonProcess::Step& step)
{
    fillClients();
    switch (step.next) {
    case LogonProcess::Next::Accept:
        accept();
        return;
    case LogonProcess::Next::StartWizard:
        if (onNewClient)
            onNewClient(*this);
        return;
    case LogonProcess::Next::Reorganise:
    case LogonProcess::Next::FirstCall: {
        firstCall_ = step.next == LogonProcess::Next::FirstCall;
        const auto company = process_.company.value_or(vamo::logon::CompanyRow{});
        LB_Firma->setText(company.MandNr + u'\n' + company.Name1 + u'\n' + company.Name2 + u'\n' + company.Strasse +
                          u'\n' + company.Ort);
        for (QWidget* w : std::initializer_list<QWidget*>{LB_Firma, ED_AdminPass_, ED_Datenbank_})
            w->setVisible(firstCall_);
        ED_AdminPass_->clear();
        ED_Datenbank_->clear();
        LB_Programm->setText(process_.programLines.join(u'\n'));
        RE_Log->setPlainText(process_.log.join(u'\n'));
        BT_Fertig->setEnabled(static_cast<bool>(onReorganise));
        NB_Seiten->setCurrentIndex(1);
        return;
    }
    case LogonProcess::Next::Stay:
        NB_Seiten->setCurrentIndex(0);
        if (step.focus == LogonFocus::Operator)
            ED_Bediener->setFocus();
        else if (step.focus == LogonFocus::Password)
            ED_Codewort->setFocus();
        return;
    }
}

void TAnmeldung::BT_AnmeldClick()
{
    process_.caption = windowTitle();
    act(process_.Logon(ED_Bediener->currentText(), ED_Codewort->text()));
}

void TAnmeldung::BT_AbbruchClick()
{
    done(2);
}

void TAnmeldung::done(int result)
{
    if (result != 1)
        process_.Disconnect();
    QDialog::done(result);
}

bool TAnmeldung::StartWizard()
{
    process_.caption = windowTitle();
    TNeuanlage wizard(process_, ED_Bediener->currentText(), this);
    if (!wizard.Start())
        return false;
    const int result = runWizard ? runWizard(wizard) : wizard.exec();
    process_.Neuanlage = false;
    fillClients();
    NB_Seiten->setCurrentIndex(0);
    return result == QDialog::Accepted;
}

bool TAnmeldung::ReorgDatabase()
{
    vamo::newclient::NewClientProcess run(process_);
    run.onLog = [this](const QString& text, int) { RE_Log->append(text); };
    if (firstCall_ && !run.CheckTakeoverPassword(ED_Datenbank_->text())) {
        ED_Datenbank_->setFocus();
        return false;
    }
    vamo::newclient::ClientData data = run.ExistingClientData();
    data.adminPassword = ED_AdminPass_->text();
    data.takeoverPassword = ED_Datenbank_->text();
    RE_Log->clear();
    BT_Fertig->setEnabled(false);
    const bool ran = run.ReorgDatabase(data, process_.DbUser, process_.DbPassword);
    BT_Fertig->setEnabled(true);
    return ran;
}
