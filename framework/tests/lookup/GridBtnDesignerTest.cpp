/*
 * Drives TFGridBtnDesigner, the table of grid-button list files, against a temporary tree with a
 * shipped folder (share, reached through VAMO_SHARE), a data root (ExePath) and a client folder
 * (MandPfad). The fixture points those settings into a TempDir and writes one KST list into share
 * and one into client. It also replaces the message dialog with a seam that records each request
 * and answers from a queue. Tests fill the designer's memory table TA_Files, act on its current
 * row through Copy, Insert, Delete, DesignList and Save, and then check files, rows, messages and
 * hooks. A test window registered as the main window receives the design-mode event, then edits or
 * closes the list.
 */
#include "framework/core/BasisDefs.h"
#include "framework/core/Codec.h"
#include "framework/core/MessageDialog.h"
#include "framework/data/Field.h"
#include "framework/data/MemTable.h"
#include "framework/designer/FormDesigner.h"
#include "framework/forms/LanguageFile.h"
#include "framework/lookup/GridBtnDesigner.h"
#include "framework/lookup/GridBtnFiles.h"
#include "framework/lookup/GridButton.h"
#include "framework/grid/TsGrid.h"
#include "DesignModeWindow.h"
#include "framework/controls/TsCheck.h"
#include "framework/forms/SystemMenu.h"
#include "tests/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <deque>
#include <gtest/gtest.h>

using namespace vamo::lookup;

namespace {

QByteArray listFile(const QByteArray& captionLiteral)
{
    // The caption literal is inserted as given, so callers pass it with its own quotes and #
    // codes.
    return "object FGridButton: TFGridButton\r\n  Caption = " + captionLiteral + "\r\n  Width = 348\r\nend\r\n";
}

struct GridBtnDesignerTest : ::testing::Test {
    // Every path set in SetUp lies inside this folder.
    vamo::test::TempDir dir;
    std::vector<MessageRequest> messages;
    std::deque<int> answers;
    // VAMO_SHARE as it was before SetUp, put back in TearDown.
    QByteArray savedShare;

    void SetUp() override
    {
        savedShare = qgetenv("VAMO_SHARE");
        qputenv("VAMO_SHARE", dir.file("share").toLocal8Bit());
        BasisDefs().SetValue("ExePath", dir.file("root") + '/');
        BasisDefs().SetValue("MandPfad", dir.file("client") + '/');
        // With an empty language, titles come from the list files themselves unless a test sets
        // one.
        BasisDefs().SetValue("Sprache", QString());
        // The same base name in both folders: Fill shows them as KST (shipped, read-only) and
        // KST-DB (the client's, writable).
        dir.write("share/Grids/KST.GBTN", listFile("'Gesch'#228'ftsjahr'"));
        dir.write("client/Grids/KST.GBTN", listFile("'Eigene'"));
        setMessageSeam([this](const MessageRequest& r) {
            messages.push_back(r);
            // A question with no queued answer gets No.
            if (answers.empty())
                return int(mrNo);
            const int a = answers.front();
            answers.pop_front();
            return a;
        });
    }
    void TearDown() override
    {
        // An empty function removes the seam before the next test.
        setMessageSeam({});
        qputenv("VAMO_SHARE", savedShare);
        BasisDefs().SetValue("ExePath", QString());
        BasisDefs().SetValue("MandPfad", QString());
    }

    // Renders every row as DATEI|CAPTION|ro or rw; RowScope moves to row i while its fields are
    // read.
    static QStringList rows(TkbmMemTable* t)
    {
        QStringList out;
        for (int i = 0; i < t->RecordCount(); ++i) {
            TDataSet::RowScope row(*t, i);
            out << t->FieldByName("DATEI").AsString() + "|" + t->FieldByName("CAPTION").AsString() + "|"
                    + (t->FieldByName("READONLY").AsBoolean() ? "ro" : "rw");
        }
        return out;
    }
};

TEST_F(GridBtnDesignerTest, TitlesAreDecodedAsTheFormReaderDoes)
{
    struct Case {
        QByteArray literal;
        const char* title;
    };
    // Each literal follows form-file string syntax: #228 is a character code, a doubled quote is
    // one quote, #75#83#84 gives KST, and a caption continued with + over a line break gives no
    // title at all.
    for (const Case& c : {Case{"'Gesch'#228'ftsjahr'", "Geschäftsjahr"}, Case{"'O''Neil'", "O'Neil"},
                          Case{"'Kosten' +\r\n    'stellen'", ""}, Case{"#75#83#84", "KST"}}) {
        const QString file = dir.write("t.GBTN", listFile(c.literal));
        EXPECT_EQ(gridListCaption(file), QString::fromUtf8(c.title)) << c.literal.constData();
    }
    // A Caption line beyond the first 512 bytes gives no title; the language file's title wins.
    const QString late = dir.write("late.GBTN", "object F: TFGridButton\r\n" + QByteArray(600, ' ') + "\r\n  Caption = 'Spaet'\r\nend\r\n");
    // The 600 spaces push the Caption line past the first 512 bytes, so the list itself yields no
    // title.
    EXPECT_EQ(gridListCaption(late), "");
    const QString language = dir.file("late.ENG.GBTN");
    // With this language file's Caption entry passed as the second argument, its translated text
    // becomes the title.
    vamo::forms::writeLanguageFile(language, {QStringLiteral("Caption") + QChar(0xA6) + "Spaet" + QChar(0xA6) + "Late" + QChar(0xFF)});
    EXPECT_EQ(gridListCaption(late, language), "Late");
    // With true, the shown name is the upper-cased base name with -DB appended, as the client rows
    // show.
    EXPECT_EQ(gridListShownName("/x/Grids/Kostenstellen.GBTN", true), "KOSTENSTELLEN-DB");
    // A name that climbs out of the folder, or a blank name, gives no target.
    EXPECT_FALSE(gridListTarget(dir.path(), "../X"));
    EXPECT_FALSE(gridListTarget(dir.path(), " "));
}

TEST_F(GridBtnDesignerTest, ListsCopiesCreatesAndDeletes)
{
    // AskName replaces the name dialog. It logs each caption/preset pair and returns queued
    // answers in order, or nullopt once the queue is empty.
    std::unique_ptr<TFGridBtnDesigner> d(vamo::forms::TsForm::create<TFGridBtnDesigner>(nullptr));
    std::deque<std::optional<TFGridBtnDesigner::NameAnswer>> names;
    QStringList captions;
    d->AskName = [&](const QString& caption, const QString& preset) -> std::optional<TFGridBtnDesigner::NameAnswer> {
        captions << caption + "/" + preset;
        if (names.empty())
            return std::nullopt;
        auto a = names.front();
        names.pop_front();
        return a;
    };
    // Fill lists both folders: the shipped KST first, read-only, then the client's copy as KST-DB,
    // writable.
    d->Fill();
    EXPECT_EQ(rows(d->TA_Files), QStringList({"KST|Geschäftsjahr|ro", "KST-DB|Eigene|rw"}));

    // COPY of the shipped list: onto the client's KST (not overwritten: asked again), onto itself (asked again),
    // then into the client folder as KST2.
    ASSERT_TRUE(d->TA_Files->Locate("DATEI", "KST"));
    // ExePath points at share during the copy, so target 0, the data root, is the shipped list's
    // own folder; it is reset right after.
    BasisDefs().SetValue("ExePath", dir.file("share") + '/');
    // Answers in order: KST with 1 hits the client's existing file, which is not overwritten and
    // raises GBDESIGNER_126. KST with 0 is the source itself. kst2 with 1 is accepted and written
    // upper-cased as KST2 in the client folder.
    names = {TFGridBtnDesigner::NameAnswer{"KST", 1}, TFGridBtnDesigner::NameAnswer{"KST", 0},
             TFGridBtnDesigner::NameAnswer{"kst2", 1}};
    d->Copy();
    BasisDefs().SetValue("ExePath", dir.file("root") + '/');
    EXPECT_EQ(captions.size(), 3);
    EXPECT_EQ(captions[0], "Gridbutton kopieren/KST");
    // Only the clash with the client's file raises a message; the copy onto itself is asked again
    // without one.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].key, "GBDESIGNER_126");
    EXPECT_EQ(vamo::test::readAll(dir.file("client/Grids/KST.GBTN")), listFile("'Eigene'"));
    EXPECT_TRUE(QFileInfo::exists(dir.file("client/Grids/KST2.GBTN")));
    // The table is left on the new row, which keeps the copied title, and its file is writable on
    // disk.
    EXPECT_EQ(d->TA_Files->FieldByName("DATEI").AsString(), "KST2-DB");
    EXPECT_EQ(d->TA_Files->FieldByName("CAPTION").AsString(), "Geschäftsjahr");
    EXPECT_TRUE(QFileInfo(dir.file("client/Grids/KST2.GBTN")).isWritable());

    // INSERT of TEST under "Allgemein": the built-in list written into the data root.
    names = {TFGridBtnDesigner::NameAnswer{"TEST", 0}};
    // Target 0 puts the new list in the data root, root again here, and its text starts as the
    // built-in list.
    d->Insert();
    const QString test = dir.file("root/Grids/TEST.GBTN");
    ASSERT_TRUE(QFileInfo::exists(test));
    EXPECT_TRUE(vamo::test::readAll(test).startsWith("object FGridButton: TFGridButton"));
    EXPECT_EQ(d->TA_Files->FieldByName("DATEI").AsString(), "TEST");

    // DELETE asks first; No keeps the file, Yes removes it.
    d->Delete();
    // The first Delete is answered No by the empty queue, so the file stays.
    EXPECT_TRUE(QFileInfo::exists(test));
    // Yes is queued for the second confirmation, whose key is GBDESIGNER_115.
    answers = {mrYes};
    d->Delete();
    EXPECT_FALSE(QFileInfo::exists(test));
    EXPECT_EQ(messages.back().key, "GBDESIGNER_115");
    d->Fill();
    // KST, KST-DB and KST2-DB remain once TEST is gone.
    EXPECT_EQ(rows(d->TA_Files).size(), 3);
}

TEST_F(GridBtnDesignerTest, ADesignedListIsSavedAndShowsAtItsNextUse)
{
    using namespace vamo::forms;
    const QString file = dir.file("client/Grids/KST.GBTN");
    // The main window's part, played here: on the switch-on the operator changes the list and closes it.
    vamo::test::DesignModeWindow main;
    // The CanLoadSprache setting as seen during the design, compared per case.
    QString canLoad;
    int switchedOn = 0;
    // Runs at the switch-on, marked by wParam 0. The list is the active modal widget with Design
    // set and Tag 99. Closing it after the caption change ends the design.
    main.onDesign = [&](DesignModeEvent* e) {
        ++switchedOn;
        EXPECT_EQ(e->wParam, 0);
        auto* list = qobject_cast<TFGridButton*>(e->form);
        ASSERT_NE(list, nullptr);
        EXPECT_TRUE(list->Design);
        EXPECT_EQ(storedInt(list, "Tag"), 99);
        EXPECT_EQ(QApplication::activeModalWidget(), list);
        canLoad = BasisDefs().GetValue("CanLoadSprache");
        setComponentProperty(list, "Caption", StreamValue(QStringLiteral("Kostenstellen neu")));
        list->close();
    };

    struct Case {
        const char* language;
        bool loadLanguage;
        const char* canLoadWhileDesigning;
        bool captionInTheList; // else in the list's language file
    };
    // No language: the new caption goes into the list file, and CanLoadSprache reads 0 during the
    // design. EN with language loading checked: the caption goes to root/Sprachen/KST.EN.GBTN, and
    // the setting is empty during the design.
    for (const Case c : {Case{"", false, "0", true}, Case{"EN", true, "", false}}) {
        SCOPED_TRACE(c.language);
        BasisDefs().SetValue("Sprache", QString::fromLatin1(c.language));
        const QString languageFile = dir.file("root/Sprachen/KST.EN.GBTN");
        QFile::remove(languageFile);
        {
            // A new TFGridButton is saved over the client's KST so the design starts from a full
            // mask. The language file this may write is removed again below.
            std::unique_ptr<TFGridButton> fresh(TsForm::create<TFGridButton>(nullptr));
            ASSERT_TRUE(fresh->SaveMask(file));
        }
        QFile::remove(languageFile);
        int sizeHooks = 0;
        // Counts show-hook calls to prove that designing a list runs none, and that the hook is
        // back afterwards.
        TsForm::hooks().FormShowHook = [&](TsForm*) { ++sizeHooks; };
        switchedOn = 0;

        std::unique_ptr<TFGridBtnDesigner> designer(TsForm::create<TFGridBtnDesigner>(nullptr));
        designer->Fill();
        TkbmMemTable* t = designer->TA_Files;
        for (t->First(); !t->Eof() && t->FieldByName("DATEI").AsString() != "KST-DB";)
            t->Next();
        ASSERT_EQ(t->FieldByName("DATEI").AsString(), "KST-DB");
        designer->CH_SpracheLaden->setChecked(c.loadLanguage);
        // The checked case opens the design by a double click into the grid rows at (5,5); the
        // other calls DesignList directly.
        if (c.loadLanguage) {
            // A double click into the rows.
            QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                              Qt::NoModifier);
            QCoreApplication::sendEvent(designer->GR_1->viewport(), &click);
        } else {
            designer->DesignList();
        }
        EXPECT_EQ(switchedOn, 1);
        EXPECT_EQ(canLoad, c.canLoadWhileDesigning);
        // After the design the setting is empty in both cases.
        EXPECT_EQ(BasisDefs().GetValue("CanLoadSprache"), "");
        EXPECT_EQ(sizeHooks, 0);                        // no window size for the designed list
        EXPECT_TRUE(bool(TsForm::hooks().FormShowHook)); // and the hooks are back
        TsForm::hooks().FormShowHook = nullptr;

        // The design waits in the row until it is saved.
        EXPECT_EQ(t->FieldByName("CAPTION").AsString(), "Kostenstellen neu");
        // The design is held as text in the row's MEMO field; neither the list file nor a KST.tmp
        // beside it has it yet.
        EXPECT_FALSE(t->FieldByName("MEMO").AsString().isEmpty());
        EXPECT_FALSE(vamo::test::readAll(file).contains("Kostenstellen neu"));
        EXPECT_FALSE(QFile::exists(dir.file("client/Grids/KST.tmp")));
        // Save writes the MEMO to the list or to its language file, leaves no .tmp behind, and
        // clears MEMO.
        designer->Save();
        EXPECT_EQ(vamo::test::readAll(file).contains("Kostenstellen neu"), c.captionInTheList);
        EXPECT_EQ(QFile::exists(languageFile) && vamo::test::readAll(languageFile).contains("Kostenstellen neu"),
                  !c.captionInTheList);
        EXPECT_FALSE(QFile::exists(dir.file("root/Sprachen/KST.EN.tmp")));
        EXPECT_TRUE(t->FieldByName("MEMO").AsString().isEmpty());

        // Its next use shows the change.
        std::unique_ptr<TFGridButton> again(TFGridButton::CreateFromFile(nullptr, file));
        // Loading the file as the program does shows the new caption as the window title.
        EXPECT_EQ(again->windowTitle(), "Kostenstellen neu");
    }
    // Resets the language for the tests that follow.
    BasisDefs().SetValue("Sprache", QString());
}

TEST_F(GridBtnDesignerTest, CancellingARowDropsItsDesignAndRestoresTheWriteProtection)
{
    BasisDefs().SetValue("Sprache", "EN");
    const QString file = dir.file("client/Grids/KST.GBTN");
    // A design in progress is laid out by hand: the list's KST.tmp and, with Sprache EN, the
    // language file's KST.EN.tmp.
    const QString temp = dir.write("client/Grids/KST.tmp", "object x: TFGridButton\r\nend\r\n");
    const QString languageTemp = dir.write("root/Sprachen/KST.EN.tmp", "Caption\xA6x\xA6y\r\n");
    std::unique_ptr<TFGridBtnDesigner> designer(vamo::forms::TsForm::create<TFGridBtnDesigner>(nullptr));
    designer->Fill();
    TkbmMemTable* t = designer->TA_Files;
    for (t->First(); !t->Eof() && t->FieldByName("DATEI").AsString() != "KST-DB";)
        t->Next();
    // Checked by the permission bits: the tests may run as a user who may write anyway.
    const auto writable = [&file] { return bool(QFile::permissions(file) & QFile::WriteOwner); };
    ASSERT_TRUE(writable());
    t->Edit();
    t->FieldByName("READONLY").SetAsBoolean(true); // the check box protects the file at once
    t->FieldByName("MEMO").SetAsString("object x: TFGridButton\r\nend\r\n");
    // The READONLY change alone clears the owner's write bit while the row is still in edit.
    EXPECT_FALSE(writable());
    // Cancel undoes both the protection and the design: the write bit returns, both temporary
    // files are gone, and the list file keeps its text.
    t->Cancel();
    EXPECT_TRUE(writable());
    EXPECT_FALSE(QFile::exists(temp));
    EXPECT_FALSE(QFile::exists(languageTemp));
    EXPECT_EQ(vamo::test::readAll(file), listFile("'Eigene'"));
    BasisDefs().SetValue("Sprache", QString());
}

void clickTitle(vamo::grid::TsGrid* grid, int column)
{
    QHeaderView* header = grid->horizontalHeader();
    // Aims at the middle of the column's header section, sends press and release to the header
    // viewport, then runs events so the sort takes effect.
    const QPointF at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(type, at, header->viewport()->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(header->viewport(), &e);
    }
    QApplication::processEvents();
}

QStringList column(TkbmMemTable* t, const char* field)
{
    QStringList out;
    for (int i = 0; i < t->RecordCount(); ++i) {
        // RowScope moves to row i while the field is read.
        TDataSet::RowScope row(*t, i);
        out << t->FieldByName(field).AsString();
    }
    return out;
}

TEST_F(GridBtnDesignerTest, AColumnTitleSortsTheListAndShowsTheAscendingArrow)
{
    // One more list in the data root and one in the client folder give four rows with mixed-case
    // titles to sort.
    dir.write("root/Grids/ABC.GBTN", listFile("'Zeiten'"));
    dir.write("client/Grids/ZZ.GBTN", listFile("'anfang'"));
    std::unique_ptr<TFGridBtnDesigner> d(vamo::forms::TsForm::create<TFGridBtnDesigner>(nullptr));
    d->show();
    QApplication::processEvents();
    TkbmMemTable* t = d->TA_Files;
    QHeaderView* header = d->GR_1->horizontalHeader();
    // After show, the rows are in file-name order and the header arrow sits on column 0,
    // ascending.
    EXPECT_EQ(column(t, "DATEI"), QStringList({"ABC", "KST", "KST-DB", "ZZ-DB"}));
    EXPECT_EQ(header->sortIndicatorSection(), 0);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);

    // By the title, regardless of case; the arrow goes along and stays ascending.
    clickTitle(d->GR_1, 1);
    // The sort ignores case: anfang comes before Eigene, though a lower-case letter has the higher
    // code.
    EXPECT_EQ(column(t, "CAPTION"), QStringList({"anfang", "Eigene", "Geschäftsjahr", "Zeiten"}));
    EXPECT_EQ(header->sortIndicatorSection(), 1);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    // A second click on the same title keeps the order and the arrow.
    clickTitle(d->GR_1, 1);
    EXPECT_EQ(column(t, "CAPTION"), QStringList({"anfang", "Eigene", "Geschäftsjahr", "Zeiten"}));
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    // Clicking the first column restores both the file-name order and the arrow.
    clickTitle(d->GR_1, 0);
    EXPECT_EQ(column(t, "DATEI"), QStringList({"ABC", "KST", "KST-DB", "ZZ-DB"}));
    EXPECT_EQ(header->sortIndicatorSection(), 0);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    // None of the sorts raised a message.
    EXPECT_TRUE(messages.empty());
}

TEST_F(GridBtnDesignerTest, ShippedListsStayAsShippedTheirDesignGoesToTheDataRootAndAFailedWriteIsReported)
{
    const QString shipped = dir.file("share/Grids/KST.GBTN");
    const QByteArray shippedText = vamo::test::readAll(shipped);
    const QByteArray design = "object FGridButton: TFGridButton\r\n  Caption = 'Neu'\r\nend\r\n";
    std::unique_ptr<TFGridBtnDesigner> d(vamo::forms::TsForm::create<TFGridBtnDesigner>(nullptr));
    d->Fill();
    TkbmMemTable* t = d->TA_Files;

    // A shipped list is not written, though its file may be writable for the one who runs the program: its
    // design goes into the data root, whose list takes its place in the row, writable.
    ASSERT_TRUE(t->Locate("DATEI", "KST"));
    // The shipped file is writable, so its unchanged text after Save shows that the designer
    // declined to write it.
    ASSERT_TRUE(QFile::permissions(shipped) & QFile::WriteOwner);
    t->Edit();
    t->FieldByName("MEMO").SetAsString(QString::fromLatin1(design));
    // Save writes the design to root/Grids/KST.GBTN, ends the edit, and points the row's FILENAME
    // at that unprotected copy.
    d->Save();
    EXPECT_TRUE(messages.empty()) << messages.back().text.toStdString();
    EXPECT_EQ(t->State(), dsBrowse);
    EXPECT_EQ(vamo::test::readAll(shipped), shippedText);
    const QString copy = dir.file("root/Grids/KST.GBTN");
    EXPECT_EQ(vamo::test::readAll(copy), design);
    EXPECT_EQ(t->FieldByName("FILENAME").AsString(), copy);
    EXPECT_FALSE(t->FieldByName("READONLY").AsBoolean());
    EXPECT_TRUE(QFile::permissions(copy) & QFile::WriteOwner);
    d->Fill(); // the data root's list now stands for the shipped one
    EXPECT_TRUE(t->Locate("FILENAME", copy));
    EXPECT_FALSE(t->Locate("FILENAME", shipped));
    // Removing the copy brings the shipped list back for the rest of the test.
    ASSERT_TRUE(QFile::remove(copy));
    d->Fill();
    // Nor is its write protection changed by the row's check box.
    ASSERT_TRUE(t->Locate("DATEI", "KST"));
    // The shipped file is made read-only, so any change the check box made to its bits would show.
    QFile::setPermissions(shipped, QFile::ReadOwner);
    t->Edit();
    t->FieldByName("READONLY").SetAsBoolean(false);
    EXPECT_FALSE(QFile::permissions(shipped) & QFile::WriteOwner);
    t->Cancel();
    EXPECT_FALSE(QFile::permissions(shipped) & QFile::WriteOwner);
    // The owner's write bit is given back before the next part.
    QFile::setPermissions(shipped, QFile::ReadOwner | QFile::WriteOwner);

    // A client's list whose file cannot be written: the message, the design stays in the row.
    const QString own = dir.file("client/Grids/KST.GBTN");
    ASSERT_TRUE(t->Locate("DATEI", "KST-DB"));
    ASSERT_TRUE(QFile::remove(own));
    ASSERT_TRUE(QDir().mkpath(own)); // a folder where the file was
    t->Edit();
    t->FieldByName("MEMO").SetAsString(QString::fromLatin1(design));
    const std::size_t before = messages.size();
    // The folder at the file's path makes the write fail. Save reports GBDESIGNER_190 naming that
    // path and leaves the row in edit with its MEMO; Cancel then drops the design.
    d->Save();
    ASSERT_EQ(messages.size(), before + 1);
    EXPECT_EQ(messages.back().key, "GBDESIGNER_190");
    EXPECT_TRUE(messages.back().text.contains(own)) << messages.back().text.toStdString();
    EXPECT_EQ(t->State(), dsEdit);
    EXPECT_FALSE(t->FieldByName("MEMO").AsString().isEmpty());
    t->Cancel();
}

TEST_F(GridBtnDesignerTest, DesigningAndCreatingListsStoreNoFormMask)
{
    using namespace vamo::forms;
    {
        std::unique_ptr<TFGridButton> fresh(TsForm::create<TFGridButton>(nullptr));
        ASSERT_TRUE(fresh->SaveMask(dir.file("client/Grids/KST.GBTN")));
    }
    int maskChanges = 0;
    // Counts mask stores: neither designing nor creating a list may go through this hook, and it
    // must be in place again afterwards.
    TsForm::hooks().MaskChangedHook = [&](TsForm*) { ++maskChanges; };
    // Answers the design event as the form designer would: it saves the form to a scratch file in
    // the temp folder, removes that file and closes the form.
    struct MainWindow : QWidget {
        bool event(QEvent* e) override
        {
            if (e->type() != WM_DESIGNMODE)
                return QWidget::event(e);
            // The designer's own save of the designed form.
            if (TsForm* form = static_cast<DesignModeEvent*>(e)->form.data()) {
                EXPECT_TRUE(form->SaveMask(QDir(QDir::tempPath()).filePath("vamo-design-probe.tmp")));
                QFile::remove(QDir(QDir::tempPath()).filePath("vamo-design-probe.tmp"));
                form->close();
            }
            return true;
        }
    } main;
    // Registered as the main window for this test only; cleared at the end.
    systemMenuSeams().mainWindow = [&main] { return &main; };

    std::unique_ptr<TFGridBtnDesigner> d(TsForm::create<TFGridBtnDesigner>(nullptr));
    // Every name question gets NEU with target 1, the client folder.
    d->AskName = [](const QString&, const QString&) -> std::optional<TFGridBtnDesigner::NameAnswer> {
        return TFGridBtnDesigner::NameAnswer{"NEU", 1};
    };
    d->show();
    QApplication::processEvents();
    ASSERT_TRUE(d->TA_Files->Locate("DATEI", "KST-DB"));
    QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // The double click on the grid designs KST-DB, after which the row holds the design in MEMO.
    QCoreApplication::sendEvent(d->GR_1->viewport(), &click);
    EXPECT_FALSE(d->TA_Files->FieldByName("MEMO").AsString().isEmpty());
    // Insert, called while that design is still unsaved, creates client/Grids/NEU.GBTN.
    d->Insert();
    EXPECT_TRUE(QFileInfo::exists(dir.file("client/Grids/NEU.GBTN")));
    EXPECT_EQ(maskChanges, 0);
    // The hook is back for the program's forms.
    ASSERT_TRUE(bool(TsForm::hooks().MaskChangedHook));
    TsForm::hooks().MaskChangedHook = nullptr;
    systemMenuSeams().mainWindow = nullptr;
    // Cancels the edit the table is left in.
    d->TA_Files->Cancel();
}

// A list designed with the run-time designer switched on for it (the main window's part played here with the
// program's form designer) ends its design and its modal loop however it goes: a close the window system sends
// (its close button, Alt+F4), Esc, or hidden from outside. It has a close button and shows nothing it does not read.
TEST_F(GridBtnDesignerTest, ADesignedListEndsItsDesignHoweverItIsClosed)
{
    using namespace vamo::forms;
    const QString file = dir.file("client/Grids/KST.GBTN");
    {
        std::unique_ptr<TFGridButton> fresh(TsForm::create<TFGridButton>(nullptr));
        ASSERT_TRUE(fresh->SaveMask(file));
    }
    // The program's form designer, switched on and off from the main window's design event.
    vamo::designer::FormDesigner designer;
    vamo::test::DesignModeWindow main;

    struct Case {
        const char* name;
        std::function<void(TFGridButton&)> close;
    };
    // Three ways to close the list: through its native window, by Esc on the active window, and by
    // hiding it.
    const Case cases[] = {
        {"closed by the window system", [](TFGridButton& list) { list.windowHandle()->close(); }},
        {"Esc",
         [](TFGridButton& list) {
             QApplication::setActiveWindow(&list);
             QTest::keyClick(&list, Qt::Key_Escape);
         }},
        {"hidden from outside", [](TFGridButton& list) { list.hide(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QPointer<TFGridButton> designed;
        bool closeButton = false;
        bool stuck = false;
        // A non-zero wParam is the switch-off, which deactivates the designer. The switch-on sets
        // the caption, attaches the designer, and schedules the case's close for the next event
        // round inside the modal loop.
        main.onDesign = [&](DesignModeEvent* e) {
            if (e->wParam != 0) {
                designer.setActive(false);
                return;
            }
            designed = qobject_cast<TFGridButton*>(e->form);
            ASSERT_NE(designed, nullptr);
            closeButton = designed->windowFlags().testFlag(Qt::WindowCloseButtonHint);
            setComponentProperty(designed, "Caption", StreamValue(QStringLiteral("Kostenstellen neu")));
            designer.setDesignedControl(designed);
            designer.setActive(true);
            QTimer::singleShot(0, designed, [&] { c.close(*designed); });
            // A loop that does not end is ended here, so that the test goes on to report it.
            QTimer::singleShot(3000, designed, [&] {
                stuck = true;
                designer.setActive(false);
                designed->close();
            });
        };
        std::unique_ptr<TFGridBtnDesigner> d(TsForm::create<TFGridBtnDesigner>(nullptr));
        d->Fill();
        ASSERT_TRUE(d->TA_Files->Locate("DATEI", "KST-DB"));
        d->CH_SpracheLaden->setChecked(false);
        // Returns once the list's modal loop has ended. The checks then show no timeout, a close
        // button, the designer off, the list freed and no modal widget left.
        d->DesignList();
        EXPECT_FALSE(stuck);
        EXPECT_TRUE(closeButton);
        EXPECT_FALSE(designer.active());
        EXPECT_TRUE(designed.isNull()); // freed after its design
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        // The design reached the row before the list closed.
        EXPECT_EQ(d->TA_Files->FieldByName("CAPTION").AsString(), "Kostenstellen neu");
        d->TA_Files->Cancel();
    }
}

} // namespace
