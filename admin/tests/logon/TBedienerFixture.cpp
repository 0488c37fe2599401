/*
 * Shared fixture for the TBediener operator form tests. SetUp builds a database with the system
 * tables once per set of structure files, copies it for the test and opens it as the session. It
 * then points BasisDefs at that session with fixed operator settings, records executed commands
 * and message keys, and answers questions from a queue. The helpers insert USERTABLE rows, write
 * and reload the operator file, create the form through its registered factory, and send key
 * presses and navigation bar clicks. SetUp must run before any helper, and openForm before type,
 * backspace or click on the form. TearDown releases the form before closing the session and
 * restores the saved settings.
 */
#include "admin/tests/logon/TBedienerFixture.h"

#include "admin/logon/NameValueFile.h"
#include "admin/logon/OperatorFile.h"
#include "admin/logon/PasswordHash.h"
#include "admin/reorg/Reorg.h"
#include "admin/tests/metadaten/MetaDatenModel.h"
#include "framework/core/MessageDialog.h"
#include "framework/db/TsDatabase.h"
#include "framework/forms/designs/BuiltInDesigns.h"
#include "framework/grid/TsNavBar.h"
#include "tests/DbFixture.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QToolButton>

namespace vamo::logon::test {

namespace {

// One list serves both the hash that names the template and the reorganisation that builds it, so
// the two cannot drift apart.
const QStringList kStructureFiles = {QStringLiteral("brq_domaenen.meta"), QStringLiteral("brq_system.meta"),
                                     QStringLiteral("BRQ_LOCK20.meta")};

// A database holding the system tables of the shipped structure, built once per structure (the files' hash
// names it) and copied for every test.
QString structureTemplate(const QString& metaFolder)
{
    // Only the files that open are hashed; a missing one adds nothing. The name uses the first 12
    // hex digits of the SHA-1, as in "bediener-<12 hex digits>.fdb", so any change to a file's
    // content yields a new template.
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const QString& name : kStructureFiles) {
        QFile f(QDir(metaFolder).filePath(name));
        if (f.open(QIODevice::ReadOnly))
            hash.addData(f.readAll());
    }
    const QString name = QStringLiteral("bediener-%1.fdb").arg(QString::fromLatin1(hash.result().toHex().left(12)));
    try {
        // The builder receives the path it must fill: it copies the empty template database there,
        // then runs the reorganisation. It throws on failure so that builtOnce gets no result.
        return vamo::test::builtOnce(name, [&metaFolder](const QString& tmp) {
            const QFileInfo target(tmp);
            vamo::test::copyTemplateDatabase(target.path(), target.fileName());
            vamo::reorg::TReorg reorg;
            reorg.DatabaseName = tmp;
            reorg.MetaPfad = metaFolder;
            reorg.DBUser = QStringLiteral("SYSDBA");
            reorg.DBPassword = QStringLiteral("x");
            reorg.MetaFiles = kStructureFiles;
            if (!reorg.Check() || reorg.RunTodo() != 0)
                throw std::runtime_error("the system tables cannot be created");
        });
    } catch (const std::exception&) {
        // Any failure becomes an empty path, which SetUp rejects with its own message.
        return {};
    }
}

} // namespace

void TBedienerFixture::SetUp()
{
    const QString meta = vamo::metadaten::metaDatenFolder();
    if (meta.isEmpty())
        GTEST_SKIP() << "db/MetaDaten not found";
    const QString structure = structureTemplate(meta);
    ASSERT_FALSE(structure.isEmpty()) << "the system tables cannot be created";

    // The trailing slash lets every later path be formed by plain concatenation, such as dataRoot
    // + "client.fdb".
    dataRoot = root.path() + u'/';
    const QString path = dataRoot + QStringLiteral("client.fdb");
    ASSERT_TRUE(QFile::copy(structure, path));
    // QFile::copy keeps the source file's permissions, so owner read and write are set to let the
    // copy be opened for writing.
    QFile(path).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    session = std::make_unique<TsDatabase>();
    session->Open(path, vamo::test::embeddedParams());

    TBasisDefs& defs = BasisDefs();
    // The settings and the Bediener list are saved before being overwritten, for TearDown to
    // restore.
    savedSettings_ = defs.settings();
    savedBediener_ = defs.List(QStringLiteral("Bediener"));
    // BasisDefs keeps a raw pointer to the session, so TearDown must clear it before the session
    // is closed.
    defs.Database = session.get();
    for (const auto& [name, value] : std::initializer_list<std::pair<const char*, QString>>{
             {"ProgName", QStringLiteral("VAMO")},
             {"ExePath", dataRoot},
             {"Bedname", QStringLiteral("MAI")},
             {"BED_PROG", QStringLiteral("MAI_VAMO")},
             {"RechnerName", QStringLiteral("pc1")},
             {"Sprache", QStringLiteral("DEU")},
             {"StdHighColor", QStringLiteral("clLime")},
             {"BedPass", QStringLiteral("alt")}})
        defs.SetValue(QLatin1String(name), value);
    defs.SetDateTime(QStringLiteral("STARTDATUM"), QDateTime(QDate(2026, 3, 2), QTime(8, 0)));
    defs.List(QStringLiteral("Bediener")) = {QStringLiteral("MandPfad=Firma")};
    // Commands are only recorded, never executed, and their result string is left untouched.
    defs.OnExecuteCommand = [this](const CommandRequest& r, QString&) { commands.append(r); };
    setMessageSeam([this](const MessageRequest& r) {
        shownKeys.append(r.key);
        return answers.isEmpty() ? int(mrYes) : answers.takeFirst();
    });
    // Empty language files make ENG and FRA available as languages in the data root.
    root.write(QStringLiteral("Sprachen/VAMO.ENG.txt"), "");
    root.write(QStringLiteral("Sprachen/VAMO.FRA.txt"), "");
}

void TBedienerFixture::TearDown()
{
    // The form goes first, while the session and BasisDefs it may use still exist.
    form.reset();
    setMessageSeam({});
    TBasisDefs& defs = BasisDefs();
    defs.OnExecuteCommand = {};
    defs.Database = nullptr;
    if (session)
        session->Close();
    // Every current "name=value" setting is first blanked, so one that a test added ends empty,
    // and then the saved ones are set again.
    for (const QString& line : defs.settings())
        defs.SetValue(line.left(line.indexOf(u'=')), QString());
    for (const QString& line : std::as_const(savedSettings_))
        defs.SetValue(line.left(line.indexOf(u'=')), line.mid(line.indexOf(u'=') + 1));
    defs.List(QStringLiteral("Bediener")) = savedBediener_;
}

void TBedienerFixture::addOperator(const QString& program, const QString& number, const QString& password)
{
    // The row's name and group are fixed. An empty password is stored as a null QString, and any
    // other password as HashOperatorPassword's result, the way the form is expected to find it.
    session->SelectRow(QStringLiteral("insert into USERTABLE (PROGRAMM, BEDIENERNR, BEDIENERNAME, GRUPPE, PASSWORT) "
                                      "values (:P, :N, 'Maier', 'CHEF', :W)"),
                       {{QStringLiteral("P"), program},
                        {QStringLiteral("N"), number},
                        {QStringLiteral("W"), password.isEmpty() ? QString() : HashOperatorPassword(password)}});
}

void TBedienerFixture::writeOperatorFile(const QByteArray& text)
{
    // The file is written first and then reloaded into the Bediener list, the same way
    // LoadOperatorFile reads it for the program.
    root.write(QStringLiteral("Bediener/VAMO_MAI.txt"), text);
    BasisDefs().List(QStringLiteral("Bediener")) = LoadOperatorFile(dataRoot, QStringLiteral("VAMO"), QStringLiteral("MAI"));
}

void TBedienerFixture::openForm(int recht)
{
    registerOperatorForm();
    const forms::FormFactory factory = forms::formClassFactory(QStringLiteral("TBediener"));
    ASSERT_TRUE(factory);
    forms::TsForm* created = factory(nullptr, {});
    // qobject_cast gives null if the factory made another class, and the following assertion then
    // stops openForm.
    form.reset(qobject_cast<TBediener*>(created));
    ASSERT_NE(form, nullptr);
    form->Recht = quint8(recht);
    // The stub counts the calls, remembers the preset colour and returns whatever colorAnswer
    // holds at the moment of the call.
    form->ColorDialog = [this](const QColor& preset, QWidget*) {
        ++colorDialogs;
        colorPreset = preset;
        return colorAnswer;
    };
    // FormInit runs last so that it already sees Recht and the colour dialog stub.
    form->FormInit();
}

QVariantList TBedienerFixture::row(const char* program)
{
    // The operator number is compared in upper case, so rows stored as "mai" or "Mai" are found
    // too.
    return session->SelectRow(QStringLiteral("select BEDIENERNR, BEDIENERNAME, PASSWORT, AENDBED from USERTABLE "
                                             "where PROGRAMM = :P and upper(BEDIENERNR) = 'MAI'"),
                              {{QStringLiteral("P"), QString::fromLatin1(program)}});
}

QStringList TBedienerFixture::operatorFile()
{
    return LoadOperatorFile(dataRoot, QStringLiteral("VAMO"), QStringLiteral("MAI"));
}

void TBedienerFixture::type(QWidget* edit, const QString& text)
{
    for (const QChar c : text) {
        // Letters are sent with the upper case key code and the real character as text: 'a' gives
        // key 0x41 with text "a".
        const int key = c.isLetter() ? c.toUpper().unicode() : c.unicode();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(edit, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(edit, &release);
    }
}

void TBedienerFixture::backspace(QWidget* edit)
{
    // Only a press is sent for backspace, with "\b" as its text.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
    QCoreApplication::sendEvent(edit, &press);
}

void TBedienerFixture::click(const char* word)
{
    // The button is looked up by its word in NB_1. The two assertions make a missing or disabled
    // button fail the test instead of the click silently doing nothing.
    auto* button = qobject_cast<QToolButton*>(form->NB_1->Button(QLatin1String(word)));
    ASSERT_NE(button, nullptr) << word;
    ASSERT_TRUE(button->isEnabled()) << word;
    button->click();
}

} // namespace vamo::logon::test
