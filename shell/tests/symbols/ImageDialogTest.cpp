/*
 * Drives TsImageDlg over a ToolbarImages built from a two-picture strip in a temporary folder. The
 * Dialog helper gives the form the images, the strip file and a preselected index before FormInit,
 * and select marks list rows by caption, which is the picture index. The tests check which indexes
 * the list shows, the chosen index and modal result, deleting and appending pictures with the
 * strip rewritten on disk, and how a strip that cannot be written is reported.
 */
#include "framework/core/Errors.h"
#include "tests/TestApplication.h"
#include "framework/core/MessageDialog.h"
#include "shell/main/ToolbarImages.h"
#include "shell/symbols/TsImageDlg.h"
#include "tests/TestSupport.h"

#include <QAbstractButton>
#include <QImage>
#include <QPainter>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <memory>

using namespace vamo;
using vamo::shell::ToolbarImages;
using vamo::shell::symbols::TsImageDlg;

namespace {

// `count` squares of 16 pixels on `background`, each with a black dot at its own place.
QString writeStrip(const QString& file, int count, const QColor& background)
{
    // Each square's dot sits one pixel further right, at x = 16·i + 2 + i, so a picture can be
    // told apart after it moves. The second picture's dot is at x 19, or at x 3 once it becomes
    // the first square.
    QImage strip(16 * count, 16, QImage::Format_RGB32);
    strip.fill(background);
    QPainter p(&strip);
    for (int i = 0; i < count; ++i)
        p.fillRect(16 * i + 2 + i, 4, 2, 2, Qt::black);
    p.end();
    EXPECT_TRUE(strip.save(file));
    return file;
}

QStringList captions(const QTreeWidget* view)
{
    QStringList out;
    for (int i = 0; i < view->topLevelItemCount(); ++i)
        out << view->topLevelItem(i)->text(0);
    return out;
}

struct Dialog {
    test::TempDir dir;
    // Members are initialised in declaration order, so dir exists before the strip is written into
    // it, and fuchsia is the background that becomes transparent.
    QString strip = writeStrip(dir.file("VAMO_ImageList.bmp"), 2, QColor(0xFF, 0x00, 0xFF));
    ToolbarImages images{strip};
    std::unique_ptr<TsImageDlg> form;

    explicit Dialog(int preselected)
    {
        // The images, the strip file and the preselected index are set before FormInit, so the
        // list is built with them.
        form.reset(forms::TsForm::create<TsImageDlg>(nullptr));
        form->Images = &images;
        form->StripFile = strip;
        form->SelectedIndex = preselected;
        form->FormInit();
    }
    void select(const QStringList& indexes)
    {
        form->ListView->clearSelection();
        for (int i = 0; i < form->ListView->topLevelItemCount(); ++i)
            if (indexes.contains(form->ListView->topLevelItem(i)->text(0)))
                form->ListView->topLevelItem(i)->setSelected(true);
    }
};

} // namespace

TEST(ImageDialog, ShowsNoBlankPlacesAndChoosesTheSelectedPicture)
{
    Dialog d(102);
    const QStringList shown = captions(d.form->ListView);
    // Only the built-in pictures and the two from the strip are listed, without the empty indexes
    // between them, so the last three captions are the last built-in index, 101 and 102.
    ASSERT_EQ(shown.size(), d.images.builtInCount() + 2);
    EXPECT_EQ(shown.first(), "0");
    EXPECT_EQ(shown.mid(shown.size() - 3), (QStringList{QString::number(d.images.builtInCount() - 1), "101", "102"}));
    EXPECT_TRUE(d.form->Shown);
    d.form->Choose();
    EXPECT_EQ(d.form->SelectedIndex, 102);
    // A chosen picture gives modal result 1, and with nothing preselected Choose leaves the result
    // at 0.
    EXPECT_EQ(d.form->ModalResult(), 1);

    Dialog none(-1);
    none.form->Choose();
    EXPECT_EQ(none.form->ModalResult(), 0);
}

TEST(ImageDialog, AddsAndDeletesPicturesAndRewritesTheStrip)
{
    Dialog d(-1);
    // Only added pictures are deleted; the later ones move up.
    d.select({"0", "101"});
    // Built-in 0 stays and only 101 goes. The count drops to FirstAdded plus 1, and the rewritten
    // strip is a single square holding the former 102, whose dot is at x 3.
    d.form->SB_DeleteClick();
    EXPECT_EQ(d.images.count(), ToolbarImages::FirstAdded + 1);
    EXPECT_EQ(QImage(d.strip).size(), QSize(16, 16));
    EXPECT_EQ(QImage(d.strip).pixelColor(2 + 1, 4), QColor(Qt::black)); // the former 102

    // A bitmap of two squares on its own background colour, then an unreadable file: the two stay and are written.
    const QString added = writeStrip(d.dir.file("neu.bmp"), 2, QColor(Qt::white));
    // The second file does not exist, so appending throws EFileError. The two pictures read before
    // it still stay as 102 and 103 and are in the rewritten strip of three squares.
    d.form->ChooseFiles = [&] { return QStringList{added, d.dir.file("fehlt.bmp")}; };
    EXPECT_THROW(d.form->SB_AppendClick(), EFileError);
    EXPECT_EQ(d.images.count(), ToolbarImages::FirstAdded + 3);
    EXPECT_EQ(captions(d.form->ListView).mid(captions(d.form->ListView).size() - 2), (QStringList{"102", "103"}));
    const QImage strip(d.strip);
    ASSERT_EQ(strip.size(), QSize(48, 16));
    EXPECT_EQ(strip.pixelColor(16, 0), QColor(0xFF, 0x00, 0xFF)); // the white background became see-through
    // This is the added strip's first dot at x 2, now in the second square.
    EXPECT_EQ(strip.pixelColor(16 + 2, 4), QColor(Qt::black));
}

// A strip that cannot be written is reported through the error display of the button's click; the dialog stays
// and the pictures added are in its list.
TEST(ImageDialog, AStripThatCannotBeWrittenIsReportedAndTheAddedPicturesStay)
{
    Dialog d(-1);
    QStringList shown;
    setMessageSeam([&](const MessageRequest& r) {
        shown << r.text;
        return int(mrOk);
    });
    // A folder that does not exist makes the strip impossible to write.
    d.form->StripFile = d.dir.file("fehlt/VAMO_ImageList.bmp");
    const QString added = writeStrip(d.dir.file("neu.bmp"), 1, QColor(Qt::white));
    d.form->ChooseFiles = [&] { return QStringList{added}; };
    {
        // ExpectedActionErrors collects the one error that the click raises instead of letting it
        // leave the test.
        const vamo::test::ExpectedActionErrors refused;
        d.form->SB_Append->click();
        EXPECT_EQ(refused.texts().size(), 1);
    }
    setMessageSeam({});
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.first().contains(QStringLiteral("kann nicht geschrieben werden"))) << shown.first().toStdString();
    // Although writing failed, the picture was added in memory and is listed as 103.
    EXPECT_EQ(d.images.count(), ToolbarImages::FirstAdded + 3);
    EXPECT_EQ(captions(d.form->ListView).last(), QStringLiteral("103"));
}
