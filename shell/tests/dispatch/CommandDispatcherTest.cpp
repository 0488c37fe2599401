/*
 * Tests the command dispatcher by wiring it to in-memory fakes for every service it uses: host,
 * form opener, lookup service, plugin caller, desktop and process starter. Each fake only records
 * its arguments and returns a fixed or settable value. The fixture fills the settings object with
 * a program title and name, a group, an operator and a rights list. Its run helper sends one
 * command text through ExecuteCommand with fixed default and Zusatz texts. Tests then check which
 * fake was reached, with what arguments, which message the host showed and what result came back.
 */
#include "shell/dispatch/CommandDispatcher.h"

#include "framework/core/BasisDefs.h"
#include "framework/core/Codec.h"
#include "framework/core/Helpers.h"
#include "shell/dispatch/CallingDataSet.h"
#include "shell/plugin/PluginCaller.h"
#include "framework/data/MemTable.h"
#include "framework/forms/TsForm.h"
#include "tests/TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace vamo::shell;

namespace {

// One showMessage call as the host received it, kept in call order so tests can compare style,
// caption, translation key and arguments separately.
struct Message {
    QString style, caption, text, key;
    QVariantList args;
};

// Host fake: collects keyword calls, messages and the editor content written back, and hands out
// fixed connection data; whatever memo holds is what editorSource returns, so an unset memo stands
// for "no editor source".
class FakeHost : public DispatchHost {
public:
    void runKeyword(const KeywordCall& call) override { keywords.push_back(call); }
    void showMessage(const QString& style, const QString& caption, const QString& text, const QString& key,
                     const QVariantList& args) override
    {
        messages.push_back({style, caption, text, key, args});
    }
    // Without an owner the plugin parent falls back to this fake's own mainWindow object, which
    // PluginWithoutOwnerGetsTheMainWindow checks by address.
    void* pluginParent(QObject* owner) override { return owner ? owner : &mainWindow; }
    // Fixed path, user and password: the tests check that the password reaches the report plugin
    // and a started program's standard input, but no other plugin.
    ConnectionInfo connection() override { return {QStringLiteral("/srv/m1.fdb"), QStringLiteral("SYSDBA"), QStringLiteral("geheim")}; }
    QString designFile() override { return {}; }
    std::optional<EditorSource> editorSource(QObject*) override { return memo; }
    // Every write-back is kept, so a test can count whether the dispatcher applied the editor's
    // reply.
    void applyEditorContent(QObject*, const QByteArray& content) override { applied.push_back(content); }

    QObject mainWindow;
    std::vector<KeywordCall> keywords;
    std::vector<Message> messages;
    std::optional<EditorSource> memo;
    std::vector<QByteArray> applied;
};

class FakeForms : public FormOpener {
public:
    // Words are compared without case, so "tkkostenstellen" still finds its entry; the first
    // matching pair wins and an unlisted word yields nullopt, which the dispatcher treats as an
    // unknown word.
    std::optional<FormFlags> registeredForm(const QString& word) const override
    {
        for (const auto& [name, flags] : registry)
            if (name.compare(word, Qt::CaseInsensitive) == 0)
                return flags;
        return std::nullopt;
    }
    // Counts calls so tests can see whether the dispatcher asked to close the children before
    // opening a form.
    bool closeAllChildren() override
    {
        ++closeAllCalls;
        return closeAllSucceeds;
    }
    // Records the request, runs the onOpen hook while the form is "opening", and returns
    // "returned" only for modal requests, so the result shows whether the dispatcher opened the
    // form modally.
    QString openForm(const FormOpenRequest& request) override
    {
        opened.push_back(request);
        if (onOpen)
            onOpen(request);
        return request.modal ? QStringLiteral("returned") : QString();
    }

    // The flag pairs give the tests their cases for modal opening, closing all children first and
    // admin-only words.
    std::vector<std::pair<QString, FormFlags>> registry{
        {QStringLiteral("TKKostenstellen"), {}},
        {QStringLiteral("TKJobverwaltung"), {false, true}},
        {QStringLiteral("TKJahresabschluss"), {true, true}},
        {QStringLiteral("TNummernkreise"), {false, true}},
        {QStringLiteral("TRechte"), {true, true}},
    };
    // Set to false to act as if a child window refused to close.
    bool closeAllSucceeds = true;
    int closeAllCalls = 0;
    std::vector<FormOpenRequest> opened;
    // Runs inside openForm, letting a test show a form during the opening and check what that form
    // inherits.
    std::function<void(const FormOpenRequest&)> onOpen;
};

class FakeLookups : public LookupService {
public:
    // Keeps each request's Start text and always answers with the same reply, which becomes the
    // command's result.
    QString serveLookup(const CommandRequest& request) override
    {
        starts.push_back(request.Start);
        return QStringLiteral("KSTNR=100");
    }
    QStringList starts;
};

class FakePlugins : public PluginCaller {
public:
    // Keeps the word, the raw encoded parameter block and the parent of every call, then returns
    // whatever outcome currently holds.
    PluginOutcome call(const QString& word, const QByteArray& parameters, void* parent) override
    {
        words.append(word);
        params.push_back(parameters);
        parents.push_back(parent);
        return outcome;
    }
    QStringList words;
    std::vector<QByteArray> params;
    std::vector<void*> parents;
    // By default the plugin replies successfully; tests replace this with load errors or an editor
    // reply.
    PluginOutcome outcome{PluginStatus::Replied, QByteArray("OK=1\r\n"), {}};
};

class FakeDesktop : public DesktopOpener {
public:
    // Records the URL and reports success, so the dispatcher's own scheme checks are all that
    // decide what is opened.
    bool openUrl(const QUrl& url) override
    {
        urls.push_back(url);
        return true;
    }
    std::vector<QUrl> urls;
};

class FakeProcesses : public ProcessStarter {
public:
    // Records program, arguments, working folder and standard input instead of starting anything,
    // and always reports success.
    bool startDetached(const QString& program, const QStringList& arguments, const QString& folder,
                       const QByteArray& standardInput) override
    {
        started.push_back({program, arguments, folder, standardInput});
        return true;
    }
    struct Start {
        QString program;
        QStringList arguments;
        QString folder;
        QByteArray standardInput;
    };
    std::vector<Start> started;
};

class CommandDispatcherTest : public ::testing::Test {
protected:
    // The dispatcher is declared last, so defs and every fake already exist when it is built with
    // a reference to defs and pointers to the fakes.
    CommandDispatcherTest()
        : dispatcher(defs, DispatchServices{&host, &forms, &lookups, &plugins, &desktop, &processes}, QString())
    {
        defs.SetValue(QStringLiteral("ProgTitle"), QStringLiteral("VAMO Kostenrechnung"));
        defs.SetValue(QStringLiteral("PROGNAME"), QStringLiteral("VAMO"));
        defs.SetValue(QStringLiteral("Gruppe"), QStringLiteral("BUCH"));
        defs.SetValue(QStringLiteral("BedName"), QStringLiteral("MAX"));
        defs.SetValue(QStringLiteral("BedPass"), QStringLiteral("operator-secret"));
        defs.SetValue(QStringLiteral("Mandname"), QStringLiteral("Muster & Co"));
        // TKKostenarten and the program name sit at level 4, which the dispatcher refuses; the
        // plugin entry is keyed by its file name part.
        defs.List(QStringLiteral("Rechte")) = QStringList{QStringLiteral("TKKostenarten=4"),
                                                          QStringLiteral("VAMO=4"), QStringLiteral("zqSperre.dll=1,4")};
    }

    // The result starts as "stale", so a test can tell whether the dispatcher overwrote or cleared
    // it rather than leaving it alone.
    QString run(const QString& command, quint8 modal = 0, const QString& start = {}, QObject* owner = nullptr)
    {
        CommandRequest r;
        r.Owner = owner;
        r.Name = command;
        r.Modal = modal;
        r.Start = start;
        r.Default = QStringLiteral("callerDefault");
        r.Zusatz = QStringLiteral("callerZusatz");
        QString result = QStringLiteral("stale");
        dispatcher.ExecuteCommand(r, result);
        return result;
    }

    // True only if no service fake saw a call; messages are left out here because some refusals
    // must still show one.
    bool nothingHappened() const
    {
        return forms.opened.empty() && lookups.starts.isEmpty() && plugins.words.isEmpty() && desktop.urls.empty()
            && processes.started.empty() && host.keywords.empty();
    }

    // Decodes the i-th recorded plugin parameter block from Windows-1252; at() throws if the
    // plugin was never called that often.
    QString sentText(int i = 0) const { return vamo::codec::fromWin1252(plugins.params.at(i)); }

    TBasisDefs defs;
    FakeHost host;
    FakeForms forms;
    FakeLookups lookups;
    FakePlugins plugins;
    FakeDesktop desktop;
    FakeProcesses processes;
    CommandDispatcher dispatcher;
};

// The settings object forwards its ExecuteCommand through OnExecuteCommand; TKJobverwaltung is
// modal by its registry flag, so the result is "returned" and the first parameter becomes the
// start text.
TEST_F(CommandDispatcherTest, ReachedThroughTheSettingsObject)
{
    defs.OnExecuteCommand = [this](const CommandRequest& r, QString& result) { dispatcher.ExecuteCommand(r, result); };
    EXPECT_EQ(defs.ExecuteCommand(nullptr, nullptr, nullptr, 0, QStringLiteral("TKJobverwaltung|a"), 0),
              QStringLiteral("returned"));
    ASSERT_EQ(forms.opened.size(), 1u);
    EXPECT_EQ(forms.opened[0].start, QStringLiteral("a"));
}

// A level-4 word reaches no service, clears the result and shows exactly one message whose single
// argument is the word.
TEST_F(CommandDispatcherTest, LevelFourIsRefusedWithTheRightsMessage)
{
    EXPECT_EQ(run(QStringLiteral("TKKostenarten|x=1")), QString());
    EXPECT_TRUE(nothingHappened());
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].style, QStringLiteral("!O"));
    EXPECT_EQ(host.messages[0].caption, QStringLiteral("VAMO Kostenrechnung"));
    EXPECT_EQ(host.messages[0].key, QStringLiteral("haupt_237"));
    EXPECT_EQ(host.messages[0].args, QVariantList{QStringLiteral("TKKostenarten")});
}

// %progname expands to VAMO before the rights lookup, and VAMO sits at level 4, so the message
// names VAMO, not the placeholder.
TEST_F(CommandDispatcherTest, PlaceholdersAreExpandedBeforeTheRightsLookup)
{
    run(QStringLiteral("%progname"));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].args, QVariantList{QStringLiteral("VAMO")});
}

// The rights entry is found by the file name after the last backslash, so a full path cannot slip
// past a refused plugin.
TEST_F(CommandDispatcherTest, RightsOfAPluginAreThoseOfItsFileNamePart)
{
    run(QStringLiteral("C:\\Programme\\zqSperre.dll"));
    EXPECT_EQ(host.messages.size(), 1u);
    EXPECT_TRUE(plugins.words.isEmpty());
}

// The same word is refused for group BUCH and opened once the group is set to Admin.
TEST_F(CommandDispatcherTest, AdminOnlyWordsAreRefusedForOtherGroups)
{
    run(QStringLiteral("TNummernkreise"));
    EXPECT_TRUE(forms.opened.empty());
    EXPECT_EQ(host.messages.size(), 1u);

    defs.SetValue(QStringLiteral("Gruppe"), QStringLiteral("Admin"));
    run(QStringLiteral("TNummernkreise"));
    ASSERT_EQ(forms.opened.size(), 1u);
}

// Group ADMIN, written in upper case, opens TRechte despite its level-4 line, while TKKostenarten
// at level 4 is still refused with a message and no form.
TEST_F(CommandDispatcherTest, AdminOpensTheRightsFormEvenAtLevelFour)
{
    defs.List(QStringLiteral("Rechte")).append(QStringLiteral("TRechte=4"));
    defs.SetValue(QStringLiteral("Gruppe"), QStringLiteral("ADMIN"));
    run(QStringLiteral("TRechte"));
    EXPECT_EQ(forms.opened.size(), 1u);
    run(QStringLiteral("TKKostenarten"));
    EXPECT_EQ(forms.opened.size(), 1u);
    EXPECT_EQ(host.messages.size(), 1u);
}

// Tag 4 raises the first lookup to a refused level; the second run opens the form, so the tag is
// used up by one lookup.
TEST_F(CommandDispatcherTest, MenuTagRaisesOnlyTheFirstRightsLookup)
{
    dispatcher.setExecutingMenuTag(4);
    run(QStringLiteral("TKKostenstellen"));
    EXPECT_TRUE(forms.opened.empty());
    run(QStringLiteral("TKKostenstellen"));
    EXPECT_EQ(forms.opened.size(), 1u);
    dispatcher.setExecutingMenuTag(5); // 5 and above are not rights levels: no raise
    run(QStringLiteral("TKKostenstellen"));
    EXPECT_EQ(forms.opened.size(), 2u);
}

// The form gets the level that passed the refusal: the command's, raised by the menu entry that runs it.
TEST_F(CommandDispatcherTest, TheOpenedFormGetsTheCommandsLevelRaisedByTheMenuEntry)
{
    // Each case sets the command's rights line and the menu tag, and expects the level handed to
    // the form.
    struct Case {
        const char* rechte; // the command's line of the rights list
        std::optional<int> tag;
        int level;
    };
    // The expected level is the higher of the command's level and a tag up to 4, e.g. level 2 with
    // tag 1 gives 2 and level 0 with tag 3 gives 3; tag 5 raises nothing.
    const Case cases[] = {
        {"TKKostenstellen=0", 3, 3}, {"TKKostenstellen=2", 1, 2}, {"TKKostenstellen=1", std::nullopt, 1},
        {"TKKostenstellen=0", 2, 2}, {"TKKostenstellen=2", 5, 2},
    };
    for (const Case& c : cases) {
        defs.List(QStringLiteral("Rechte")) = QStringList{QString::fromLatin1(c.rechte)};
        // The tag is set again in every case because a tag only raises the next lookup.
        dispatcher.setExecutingMenuTag(c.tag);
        run(QStringLiteral("TKKostenstellen"));
        ASSERT_FALSE(forms.opened.empty());
        EXPECT_EQ(forms.opened.back().recht, c.level) << c.rechte << " tag " << c.tag.value_or(-1);
    }
}

// A form or an editor opened from a form never gets more rights than that form: the opener's level (asked of the
// owner or any widget on it) raises the command's own; without a form the command's own level holds.
TEST_F(CommandDispatcherTest, AFormOpenedFromAFormGetsNoMoreRightsThanThatForm)
{
    // The owner passed is a widget on the caller form, so the caller's level must be found through
    // the widget's form.
    vamo::forms::TsForm caller;
    QWidget onCaller(&caller);
    struct Case {
        const char* rechte;
        int callerLevel;
        bool fromForm;
        int level;
    };
    // The form gets the higher of its own level and the caller's, e.g. own 2 from a level-1 caller
    // gives 2; without a form, own 0 stays 0 although the caller is at 3.
    const Case cases[] = {
        {"TKKostenstellen=0", 3, true, 3}, {"TKKostenstellen=0", 2, true, 2}, {"TKKostenstellen=2", 1, true, 2},
        {"TKKostenstellen=1", 0, true, 1}, {"TKKostenstellen=0", 3, false, 0},
    };
    for (const Case& c : cases) {
        defs.List(QStringLiteral("Rechte")) = QStringList{QString::fromLatin1(c.rechte)};
        caller.Recht = quint8(c.callerLevel);
        run(QStringLiteral("TKKostenstellen"), 1, {}, c.fromForm ? &onCaller : nullptr);
        ASSERT_FALSE(forms.opened.empty());
        EXPECT_EQ(forms.opened.back().recht, c.level) << c.rechte << " from level " << c.callerLevel;
    }

    // The editor's text goes back only into a memo whose form may change it.
    host.memo = EditorSource{true, true, QByteArray("{\\rtf1 alt}\r\n")};
    // The reply's RTFLength of 11 matches the 11 bytes of text after RTFBEGINN=.
    plugins.outcome.reply = QByteArray("RTFLength=11\r\n\r\nRTFBEGINN={\\rtf1 neu}");
    for (const int level : {3, 2}) {
        caller.Recht = quint8(level);
        host.applied.clear();
        run(QStringLiteral("zqEditor.dll"), 1, QString(), &onCaller);
        // A caller at level 3 gets no write-back, while one at level 2 does.
        EXPECT_EQ(host.applied.size(), level <= 2 ? 1u : 0u) << level;
    }
}

// The first parameter replaces only the start text; default and Zusatz stay the caller's, and
// modal 0 on a word without a modal flag opens non-modally.
TEST_F(CommandDispatcherTest, FormParametersReplaceTheCallersTexts)
{
    run(QStringLiteral("TKKostenstellen|ktnr=K100"), 0, QStringLiteral("callerStart"));
    // An empty first field ends the parameters at once, so the caller's start text is kept and "x"
    // is ignored.
    run(QStringLiteral("TKKostenstellen||x"), 0, QStringLiteral("callerStart"));
    run(QStringLiteral("tkkostenstellen|s|d|r|f|z|extra"));
    ASSERT_EQ(forms.opened.size(), 3u);
    EXPECT_EQ(forms.opened[0].start, QStringLiteral("ktnr=K100"));
    EXPECT_EQ(forms.opened[0].deflt, QStringLiteral("callerDefault"));
    EXPECT_EQ(forms.opened[0].zusatz, QStringLiteral("callerZusatz"));
    EXPECT_FALSE(forms.opened[0].modal);
    EXPECT_EQ(forms.opened[1].start, QStringLiteral("callerStart"));
    // The five fields map in order to start, default, return, filter and Zusatz; the sixth field
    // is dropped.
    const FormOpenRequest& all = forms.opened[2];
    EXPECT_EQ((QStringList{all.start, all.deflt, all.ret, all.filter, all.zusatz}),
              (QStringList{"s", "d", "r", "f", "z"}));
}

// Either the registry flag or a modal request gives the form's value; a non-modal opening empties
// the result rather than leaving "stale".
TEST_F(CommandDispatcherTest, ModalFormReturnsItsValue)
{
    EXPECT_EQ(run(QStringLiteral("TKJobverwaltung")), QStringLiteral("returned")); // the registry's flag
    EXPECT_EQ(run(QStringLiteral("TKKostenstellen"), 1), QStringLiteral("returned")); // the caller asks
    EXPECT_EQ(run(QStringLiteral("TKKostenstellen"), 0), QString());
}

// The caller's data set reaches the opening and the base form shown by it; a form shown later gets none.
TEST_F(CommandDispatcherTest, TheCallersDataSetReachesTheOpenedForm)
{
    // The request is built by hand to carry a data set, which run does not set.
    TMemTable rows;
    vamo::forms::TsForm shownByOpening;
    // The form shown inside the opening is the one that should inherit the caller's data set.
    forms.onOpen = [&](const FormOpenRequest&) { shownByOpening.show(); };
    CommandRequest r;
    r.Name = QStringLiteral("TKKostenstellen");
    r.Modal = 1;
    r.DataSet = &rows;
    QString result;
    dispatcher.ExecuteCommand(r, result);
    ASSERT_EQ(forms.opened.size(), 1u);
    EXPECT_EQ(forms.opened[0].dataSet, &rows);
    EXPECT_EQ(callingDataSet(&shownByOpening), &rows);

    // A form shown after the opening has ended gets no data set, and a later request without one
    // passes nullptr.
    vamo::forms::TsForm shownLater;
    shownLater.show();
    EXPECT_EQ(callingDataSet(&shownLater), nullptr);
    forms.onOpen = nullptr;
    run(QStringLiteral("TKKostenstellen"));
    EXPECT_EQ(forms.opened.back().dataSet, nullptr);
}

// When a child stays open the form is not opened; a word without the close-all flag does not ask
// again, so the count stays at 2.
TEST_F(CommandDispatcherTest, CloseAllFirstStopsWhenAChildStaysOpen)
{
    forms.closeAllSucceeds = false;
    run(QStringLiteral("TKJahresabschluss"));
    EXPECT_EQ(forms.closeAllCalls, 1);
    EXPECT_TRUE(forms.opened.empty());
    forms.closeAllSucceeds = true;
    run(QStringLiteral("TKJahresabschluss"));
    EXPECT_EQ(forms.opened.size(), 1u);
    run(QStringLiteral("TKKostenstellen"));
    EXPECT_EQ(forms.closeAllCalls, 2);
}

// An unknown word, an empty text and BeforeScaleForm each clear the result and reach neither a
// service nor a message.
TEST_F(CommandDispatcherTest, UnknownAndEmptyWordsDoNothingAndClearResult)
{
    EXPECT_EQ(run(QStringLiteral("TKUnbekannt|a")), QString());
    EXPECT_EQ(run(QString()), QString());
    EXPECT_EQ(run(QStringLiteral("BeforeScaleForm")), QString());
    EXPECT_TRUE(nothingHappened());
    EXPECT_TRUE(host.messages.empty());
}

// The grid-lookup plugin is matched regardless of case and answered by the lookup service; its
// reply becomes the result and no plugin is loaded.
TEST_F(CommandDispatcherTest, GridLookupGoesToTheLookupService)
{
    EXPECT_EQ(run(QStringLiteral("ZQGRIDBTN.DLL"), 1, QStringLiteral("Dialog=Kostenstellen")), QStringLiteral("KSTNR=100"));
    EXPECT_EQ(lookups.starts, QStringList{QStringLiteral("Dialog=Kostenstellen")});
    EXPECT_TRUE(plugins.words.isEmpty());
}

// The caller's X=1 stays first, operator and mandant lines are replaced with current values, and
// any password-like lines from the caller are dropped.
TEST_F(CommandDispatcherTest, PluginGetsTheStandardValuesButNoCredentials)
{
    QObject owner;
    EXPECT_EQ(run(QStringLiteral("zqArchiv.dll"), 1,
                  QStringLiteral("X=1\r\nBedname=old\r\nDBpassword=leak\r\nBedPass=leak\r\nMandname=alt"), &owner),
              QStringLiteral("OK=1\r\n"));
    ASSERT_EQ(plugins.words, QStringList{QStringLiteral("zqArchiv.dll")});
    EXPECT_EQ(plugins.parents[0], &owner);
    const QStringList lines = sentText().split(QStringLiteral("\r\n"));
    // Replaced values keep their positions after X=1; further standard values follow.
    EXPECT_EQ(lines.mid(0, 3), (QStringList{"X=1", "Bedname=MAX", "Mandname=Muster & Co"}));
    EXPECT_TRUE(lines.contains(QStringLiteral("ProgTitle=VAMO Kostenrechnung")));
    EXPECT_TRUE(lines.contains(QStringLiteral("DatabaseName=/srv/m1.fdb")));
    EXPECT_FALSE(sentText().contains(QStringLiteral("leak")));
    EXPECT_FALSE(sentText().contains(QStringLiteral("geheim")));
    EXPECT_FALSE(sentText().contains(QStringLiteral("operator-secret")));
    // The block ends with CRLF, so its last line is complete.
    EXPECT_TRUE(sentText().endsWith(QStringLiteral("\r\n")));
}

TEST_F(CommandDispatcherTest, PluginWithoutOwnerGetsTheMainWindow)
{
    run(QStringLiteral("zqEcho.dll"));
    ASSERT_EQ(plugins.parents.size(), 1u);
    EXPECT_EQ(plugins.parents[0], &host.mainWindow);
}

// ReportDesigner=nein in the group settings forces ShowDesigner to 0, and each ReportVar entry is
// passed with a VAR_ prefix.
TEST_F(CommandDispatcherTest, ReportPluginGetsTheReportParametersAndTheConnection)
{
    defs.List(QStringLiteral("GruppeEinstellung")) = QStringList{QStringLiteral("ReportDesigner=nein")};
    defs.List(QStringLiteral("ReportVar")) = QStringList{QStringLiteral("Firma=Muster")};
    run(QStringLiteral("zqReporter4.dll"), 1, QStringLiteral("Reportname=*.fr4\r\nShowDesigner=1"));
    const QString text = sentText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Reportname=*.fr4\r\nShowDesigner=0\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\r\nDBUserName=SYSDBA\r\n")));
    // Only the report plugin gets the database user, password and data path; the operator's
    // password is still left out.
    EXPECT_TRUE(text.contains(QStringLiteral("\r\nDBpassword=geheim\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\r\nDatenpfad=/srv/m1.fdb\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\r\nVAR_Firma=Muster\r\n")));
    EXPECT_FALSE(text.contains(QStringLiteral("operator-secret")));
}

// A load error and a missing Showform both empty the result and show a message, the first carrying
// the loader's text as its argument.
TEST_F(CommandDispatcherTest, PluginFailuresAreReported)
{
    plugins.outcome = {PluginStatus::LoadError, {}, QStringLiteral("libzqFehlt.so: not found")};
    EXPECT_EQ(run(QStringLiteral("zqFehlt.dll")), QString());
    plugins.outcome = {PluginStatus::NoShowform, {}, {}};
    EXPECT_EQ(run(QStringLiteral("zqLeer.dll")), QString());
    ASSERT_EQ(host.messages.size(), 2u);
    EXPECT_EQ(host.messages[0].caption, QStringLiteral("DLL-AUFRUF"));
    EXPECT_EQ(host.messages[0].key, QStringLiteral("haupt_529"));
    EXPECT_EQ(host.messages[0].args, QVariantList{QStringLiteral("libzqFehlt.so: not found")});
    EXPECT_EQ(host.messages[1].text, QStringLiteral("Showform nicht vorhanden"));
    EXPECT_EQ(host.messages[1].key, QStringLiteral("haupt_205"));
}

// Without an editor source the plugin gets length 0, an empty body after RTFBEGINN= and no Modus
// line, and nothing is written back.
TEST_F(CommandDispatcherTest, EditorCallWithoutMemo)
{
    run(QStringLiteral("zqEditor.dll"), 1, QString());
    const QByteArray sent = plugins.params.at(0);
    EXPECT_TRUE(sent.startsWith("RTFLength=0\r\n")) << sent.toStdString();
    EXPECT_TRUE(sent.endsWith("\r\n\r\nRTFBEGINN=")) << sent.toStdString();
    EXPECT_FALSE(sent.contains("Modus="));
    EXPECT_TRUE(host.applied.empty());
}

// The memo holds 13 bytes, 11 of text plus CRLF; the dispatcher drops the final byte, so RTFLength
// is 12 and the sent body ends in CR.
TEST_F(CommandDispatcherTest, EditorReplyGoesBackIntoTheMemo)
{
    host.memo = EditorSource{true, true, QByteArray("{\\rtf1 alt}\r\n")};
    plugins.outcome.reply = QByteArray("RTFLength=11\r\n\r\nRTFBEGINN={\\rtf1 neu}");
    run(QStringLiteral("zqEditor.dll"), 1, QString());
    const QByteArray sent = plugins.params.at(0);
    EXPECT_TRUE(sent.contains("Modus=RTF\r\n"));
    EXPECT_TRUE(sent.endsWith("\r\nRTFBEGINN={\\rtf1 alt}\r")) << sent.toStdString(); // the last byte is dropped
    EXPECT_TRUE(sent.contains("RTFLength=12\r\n"));
    ASSERT_EQ(host.applied.size(), 1u);
    // Only the 11 bytes after RTFBEGINN= are written back, matching the reply's RTFLength.
    EXPECT_EQ(host.applied[0], QByteArray("{\\rtf1 neu}"));
}

// Each keyword is matched without case and opens only its own scheme: a bare host gets http, an
// https address keeps https, and spaces are stripped from a phone number.
TEST_F(CommandDispatcherTest, UrlKeywordsOpenOnlyTheirOwnScheme)
{
    run(QStringLiteral("HTTP"), 0, QStringLiteral("www.example.com"));
    run(QStringLiteral("http"), 0, QStringLiteral("HTTPS://example.com/x"));
    run(QStringLiteral("Mailto"), 0, QStringLiteral("info@example.com"));
    run(QStringLiteral("TELEFON"), 0, QStringLiteral("+49 30 1234"));
    run(QStringLiteral("TELEFON"), 0, QStringLiteral("file:///etc/passwd"));
    run(QStringLiteral("Mailto"), 0, QStringLiteral("x@y.de"));
    run(QStringLiteral("HTTP"), 0, QStringLiteral("file:///etc/passwd"));
    // Seven commands give six URLs because the file address under TELEFON is not opened, so
    // urls[4] comes from the second Mailto.
    ASSERT_EQ(desktop.urls.size(), 6u);
    EXPECT_EQ(desktop.urls[0], QUrl(QStringLiteral("http://www.example.com")));
    EXPECT_EQ(desktop.urls[1].scheme(), QStringLiteral("https"));
    EXPECT_EQ(desktop.urls[2], QUrl(QStringLiteral("mailto:info@example.com")));
    EXPECT_EQ(desktop.urls[3], QUrl(QStringLiteral("tel:+49301234")));
    EXPECT_EQ(desktop.urls[4].scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(desktop.urls[5].scheme(), QStringLiteral("http")); // another scheme is read as a host name
    EXPECT_TRUE(processes.started.empty());
}

// Hilfe gets the caller's Zusatz, not the Start text; Sprache gets the modal flag; GridDesigner
// gets the owner; Backup drops its parameter.
TEST_F(CommandDispatcherTest, OtherKeywordsGetTheirArguments)
{
    QObject grid;
    run(QStringLiteral("Hilfe"), 1, QStringLiteral("ignored"));
    run(QStringLiteral("sprache"), 1);
    run(QStringLiteral("SKINDESIGN"), 0);
    run(QStringLiteral("SkinData"), 0, QStringLiteral("1234"));
    run(QStringLiteral("GRIDDESIGNER"), 0, {}, &grid);
    run(QStringLiteral("Backup|x"));
    ASSERT_EQ(host.keywords.size(), 6u);
    EXPECT_EQ(host.keywords[0], (KeywordCall{Keyword::Hilfe, nullptr, QStringLiteral("callerZusatz"), false}));
    EXPECT_EQ(host.keywords[1], (KeywordCall{Keyword::Sprache, nullptr, {}, true}));
    EXPECT_EQ(host.keywords[2], (KeywordCall{Keyword::SkinDesign, nullptr, {}, false}));
    EXPECT_EQ(host.keywords[3], (KeywordCall{Keyword::SkinData, nullptr, QStringLiteral("1234"), false}));
    EXPECT_EQ(host.keywords[4], (KeywordCall{Keyword::GridDesigner, &grid, {}, false}));
    EXPECT_EQ(host.keywords[5], (KeywordCall{Keyword::Backup, nullptr, {}, false}));
}

// The credentials reach a program of ours on its standard input, never on its command line.
TEST_F(CommandDispatcherTest, ShellexecuteStartsTheProgramWithoutAShell)
{
    // A temporary executable script stands in for the program, and the shell environment points
    // the program folder at it.
    vamo::test::TempDir dir;
    const QString program = dir.write(QStringLiteral("zqmanager"), "#!/bin/sh\n");
    QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);
    dispatcher.setShellEnvironment({dir.path() + "/", QStringLiteral("/nonexistent-data-root/"), {}});
    defs.List(QStringLiteral("Mandant")) = QStringList{QStringLiteral("DBUNCPFAD=/srv/my db/m1.fdb")};
    // The mandant name is full of shell characters, so the test shows it reaches the program as a
    // single unchanged argument.
    defs.SetValue(QStringLiteral("Mandname"), QStringLiteral("\"x\" $(reboot); y"));

    // The .exe suffix is dropped to find the script, and each placeholder expands inside its own
    // argument: the path with a space stays whole and the quoted text becomes one argument without
    // quotes.
    EXPECT_EQ(run(QStringLiteral("shellexecute|open|zqmanager.exe|%DBUncPfad %MANDNAME '%bedname x' %DBPASSWORD")),
              QString());
    ASSERT_EQ(processes.started.size(), 1u);
    const auto& s = processes.started[0];
    EXPECT_EQ(s.program, QFileInfo(program).absoluteFilePath());
    EXPECT_EQ(s.arguments, (QStringList{QStringLiteral("/srv/my db/m1.fdb"), QStringLiteral("\"x\" $(reboot); y"),
                                        QStringLiteral("MAX x"), QStringLiteral("-")}));
    // %DBPASSWORD becomes "-" on the command line, while the scrambled password goes to standard
    // input in Windows-1252, followed by a newline.
    EXPECT_EQ(s.standardInput, vamo::codec::toWin1252(sScramble(QStringLiteral("geheim"))) + '\n');
    EXPECT_EQ(s.folder, dir.path() + "/");
    // A missing program and an existing one return different texts from ShellExecuteCommand.
    EXPECT_EQ(dispatcher.ShellExecuteCommand(QStringLiteral("shellexecute|open|nowhere.exe")), QStringLiteral("2"));
    EXPECT_EQ(dispatcher.ShellExecuteCommand(QStringLiteral("shellexecute|open|zqmanager")), QStringLiteral("42"));
}

} // namespace
