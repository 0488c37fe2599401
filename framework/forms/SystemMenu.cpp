/*
 * Builds the form's context menu of system commands and runs those commands. BuildSystemMenu fills
 * a QMenu whose actions carry their command number and call SystemCommand. SystemCommand prints,
 * starts the designer through an event to the main window, saves the mask or language file via a
 * save dialog, or drops the mask. File dialogs, printing and the main-window lookup first ask the
 * process-wide systemMenuSeams() and fall back to the real dialogs or lookup when a seam is empty.
 * saveMaskArgument, printTarget and qtFileFilter depend only on their arguments.
 */
#include "framework/forms/SystemMenu.h"

#include "framework/controls/UserAction.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/Errors.h"
#include "framework/core/MessageDialog.h"
#include "framework/core/Paths.h"
#include "framework/core/Translation.h"
#include "framework/forms/LanguageFile.h"
#include "framework/forms/TsForm.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

namespace vamo::forms {
namespace {

// Any value other than "0", including an empty one, allows the designer.
bool designerAllowed() { return BasisDefs().GetValue(QStringLiteral("Designer")) != QLatin1String("0"); }

QWidget* defaultMainWindow()
{
    // The first QMainWindow among the top-level widgets wins. With none the result is null, and
    // the design commands then send no event.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(w))
            return w;
    return nullptr;
}

QWidget* mainWindow()
{
    return systemMenuSeams().mainWindow ? systemMenuSeams().mainWindow() : defaultMainWindow();
}

QString askSaveFileName(QWidget* parent, const SaveDialogRequest& request)
{
    if (systemMenuSeams().saveFileName)
        return systemMenuSeams().saveFileName(parent, request);
    QFileDialog dialog(parent, request.title, request.folder);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(request.defaultSuffix);
    dialog.setNameFilter(qtFileFilter(request.filter));
    // With confirmOverwrite false, the dialog is told not to ask before overwriting.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
    dialog.selectFile(request.proposedName);
    // Cancelling and accepting with no selection both give an empty string, which callers treat as
    // cancel.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

void printWithDialog(QWidget* parent, const QImage& image)
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, parent);
    // The dialog offers printing into a file.
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    if (dialog.exec() != QDialog::Accepted)
        return;
    QPainter painter(&printer);
    // Without a parent the image is taken to be at 96 dpi.
    const int screenDpi = parent ? parent->logicalDpiX() : 96;
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    painter.drawImage(printTarget(image.size(), screenDpi, printer.resolution(), page.size()), image);
}

// The zoom and design-mode checks of designing and saving masks; true when the command may go on.
bool designChecks(const TsForm* form, const QString& zoomText, const QString& modeText, const QString& modeKey)
{
    // Any zoom other than 100 shows zoomText with "%" filled in and stops the command.
    if (form->Zoom != 100) {
        sMessageDlg(QStringLiteral("!O"), ProgTitle(), zoomText, QStringLiteral("sForm_390"), {QStringLiteral("%")});
        return false;
    }
    if (BasisDefs().GetInt(QStringLiteral("Designmodus")) == 1) {
        sMessageDlg(QStringLiteral("!O"), ProgTitle(), modeText, modeKey, {});
        return false;
    }
    return true;
}

} // namespace

SystemMenuSeams& systemMenuSeams()
{
    // A single function-local static, so every caller and test reads and changes the same seams
    // for the whole process.
    static SystemMenuSeams seams;
    return seams;
}

QString saveMaskArgument(const QString& maskFile, const QString& programMaskFolder)
{
    if (maskFile.isEmpty())
        return {};
    const QFileInfo info(paths::fromStored(maskFile));
    const QString folder = QDir::cleanPath(info.absolutePath());
    const QString program = QDir::cleanPath(QDir(paths::fromStored(programMaskFolder)).absolutePath());
    // The comparison ignores case, so "/x/Masken" and "/x/masken" both count as the program
    // folder.
    const bool inProgram = folder.compare(program, Qt::CaseInsensitive) == 0;
    // ".../Masken/Kunde.txt" in the program folder gives ` "Kunde"`, and the same file elsewhere
    // gives ` "Kunde-DB"`. completeBaseName strips only the last extension.
    const QString name = inProgram ? info.completeBaseName() : info.completeBaseName() + QStringLiteral("-DB");
    return QStringLiteral(" \"%1\"").arg(name);
}

QRect printTarget(QSize image, int screenDpi, int printerDpi, QSize page)
{
    if (screenDpi <= 0 || image.isEmpty())
        return {};
    // Scales pixels by printer dpi over screen dpi. An 800x600 image at 96 dpi on a 600 dpi
    // printer becomes 5000x3750, and a 4800x6000 page then shrinks that to 4800x3600.
    double w = double(image.width()) * printerDpi / screenDpi;
    double h = double(image.height()) * printerDpi / screenDpi;
    // Width is fitted first, then height, each keeping the ratio, so both limits hold at the end.
    if (w > page.width()) {
        h = h * page.width() / w;
        w = page.width();
    }
    if (h > page.height()) {
        w = w * page.height() / h;
        h = page.height();
    }
    return QRect(0, 0, qRound(w), qRound(h));
}

QString qtFileFilter(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    // Reads the parts as description|patterns pairs and ignores a trailing odd part.
    // "Bilder|*.png;*.jpg" becomes "Bilder (*.png *.jpg)", while a description that already has a
    // parenthesis, such as "Maskendateien(*.txt)", is kept as is.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString patterns = QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' '));
        filters << (parts[i].contains(QLatin1Char('(')) ? parts[i] : QStringLiteral("%1 (%2)").arg(parts[i], patterns));
    }
    // With no complete pair, the input is returned unchanged.
    return filters.isEmpty() ? filter : filters.join(QLatin1String(";;"));
}

void TsForm::BuildSystemMenu()
{
    if (!systemMenu_)
        systemMenu_ = new QMenu(this);
    // Rebuilt from scratch: entries of other origin are never put into this menu.
    systemMenu_->clear();
    // Each action stores its command number, and a click calls SystemCommand with it.
    const auto add = [this](int command, const QString& text) {
        QAction* a = systemMenu_->addAction(text);
        a->setData(command);
        connect(a, &QAction::triggered, this, [this, command] { SystemCommand(command); });
    };
    // Read once per build; the design, save-mask and standard-mask entries appear only when it
    // allows.
    const bool designer = designerAllowed();
    systemMenu_->addSeparator();
    add(scPrint, sTranslate(QStringLiteral("Bildschirm ausdrucken"), QStringLiteral("sForm_314")));
    if (designer)
        add(scDesign, sTranslate(QStringLiteral("Bildschirm designen"), QStringLiteral("sForm_315")));
    systemMenu_->addSeparator();
    if (designer)
        add(scSaveMask, sTranslateFmt(QStringLiteral("Bildschirm%s speichern"), QStringLiteral("sForm_317"),
                                      {saveMaskArgument(maskFile(), ExePathFolder() + QStringLiteral("Masken"))}));
    add(scSaveLanguage, sTranslate(QStringLiteral("Fremdsprache speichern"), QStringLiteral("sForm_318")));
    // Offered only while a mask file is in use, since UseStandardMask clears that file name.
    if (designer && !maskFile().isEmpty()) {
        systemMenu_->addSeparator();
        add(scStandardMask, sTranslate(QStringLiteral("Standardmaske laden"), QStringLiteral("sForm_318")));
    }
}

void TsForm::contextMenuEvent(QContextMenuEvent* e)
{
    // Covers a right click that comes before WM_FORMINIT has built the menu.
    if (!systemMenu_)
        BuildSystemMenu();
    // popup does not block; the chosen action reaches SystemCommand through its triggered
    // connection.
    systemMenu_->popup(e->globalPos());
    e->accept();
}

void TsForm::SystemCommand(int command)
{
    switch (command) {
    case scPrint:
        PrintScreen();
        return;
    case scDesign: {
        // The setting is read again here, since the menu may have been built before the setting
        // changed.
        if (!designerAllowed())
            return;
        if (!designChecks(this, QStringLiteral("Die Masken können nur mit Zoom 100 %s designed werden!"),
                          QStringLiteral("Die Masken können nur bei ausgeschaltetem Designmodus designed werden!"),
                          QStringLiteral("sForm_306")))
            return;
        if (QWidget* main = mainWindow())
            QCoreApplication::postEvent(main, new DesignModeEvent(0, this));
        return;
    }
    case scSaveMask: {
        if (!designerAllowed())
            return;
        if (!designChecks(this, QStringLiteral("Die Masken können nur mit Zoom 100 %s gespeichert werden!"),
                          QStringLiteral("Die Masken können nur bei ausgeschaltetem Designmodus gespeichert werden!"),
                          QStringLiteral("sForm_317")))
            return;
        if (QWidget* main = mainWindow()) {
            DesignModeEvent end(1, nullptr);
            // Sent synchronously with wParam 1, so the main window handles the end of designing
            // before the mask is saved. processEvents then lets the resulting pending events run
            // before the dialog opens.
            QCoreApplication::sendEvent(main, &end);
        }
        QCoreApplication::processEvents();
        const QString client = BasisDefs().GetValue(QStringLiteral("MandPfad"));
        SaveDialogRequest request;
        request.title = sTranslate(QStringLiteral("Maske speichern unter..."), QStringLiteral("sForm_279"));
        // The client path "MandPfad" comes first, else the program folder; "Masken/" is appended
        // in both cases.
        request.folder = paths::withSlash(paths::fromStored(client.isEmpty() ? ExePathFolder() : client)) + QStringLiteral("Masken/");
        // Proposes the current mask's file name, or else the form key with ".txt".
        request.proposedName = maskFile().isEmpty() ? formKey() + QStringLiteral(".txt") : QFileInfo(maskFile()).fileName();
        request.defaultSuffix = QStringLiteral("txt");
        request.filter = sTranslate(QStringLiteral("Maskendateien(*.txt)|*.txt"), QStringLiteral("sForm_278"));
        const QString file = askSaveFileName(this, request);
        if (file.isEmpty())
            return;
        // Only EVamo errors are shown to the user; other exceptions leave this method.
        try {
            SaveMask(file);
        } catch (const EVamo& e) {
            vamo::controls::showActionError(e, QStringLiteral("!"), ProgTitle());
        }
        return;
    }
    case scSaveLanguage: {
        const QFileInfo mask(maskFile());
        // The language file takes the mask's extension, or "txt" when there is no mask or the mask
        // has no extension.
        const QString ext = maskFile().isEmpty() || mask.suffix().isEmpty() ? QStringLiteral("txt") : mask.suffix();
        SaveDialogRequest request;
        request.title = sTranslate(QStringLiteral("Fremdsprache speichern unter..."), QStringLiteral("sForm_303"));
        request.folder = languageFolder();
        // A mask "Kunde.txt" with language setting "EN" proposes "Kunde.EN.txt".
        request.proposedName = (maskFile().isEmpty() ? formKey() : mask.completeBaseName()) + QLatin1Char('.')
            + BasisDefs().GetValue(QStringLiteral("Sprache")) + QLatin1Char('.') + ext;
        request.defaultSuffix = ext;
        request.filter = sTranslateFmt(QStringLiteral("Fremdsprachedateien(*.%s)|*.%s"), QStringLiteral("sForm_366"), {ext, ext});
        // Created before the dialog so the dialog can open in that folder.
        QDir().mkpath(request.folder);
        const QString file = askSaveFileName(this, request);
        if (file.isEmpty())
            return;
        try {
            SaveLanguage(file, true, false);
        } catch (const EVamo& e) {
            vamo::controls::showActionError(e, QStringLiteral("!"), ProgTitle());
        }
        return;
    }
    case scStandardMask:
        if (!designerAllowed() || maskFile().isEmpty())
            return;
        // Only a Yes answer drops the mask.
        if (sMessageDlg(QStringLiteral("?J_N"), ProgTitle(), QStringLiteral("Standardmaske übernehmen ?"),
                        QStringLiteral("sForm_401"), {})
            == mrYes)
            UseStandardMask();
        return;
    default:
        return;
    }
}

void TsForm::UseStandardMask()
{
    // Clears only the file name; this method does not touch the components already on the form.
    maskFile_.clear();
    if (systemMenu_)
        BuildSystemMenu(); // no mask to name, no standard mask to offer
    if (hooks().MaskChangedHook)
        hooks().MaskChangedHook(this);
}

void TsForm::PrintScreen()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct CursorGuard {
        // Restores the cursor on every way out, exceptions included.
        ~CursorGuard() { QApplication::restoreOverrideCursor(); }
    } guard;
    const QImage image = grab().toImage();
    // The screenshot always goes to the clipboard, before and apart from printing.
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setImage(image);
    if (systemMenuSeams().printImage)
        systemMenuSeams().printImage(this, image);
    else
        printWithDialog(this, image);
}

} // namespace vamo::forms
