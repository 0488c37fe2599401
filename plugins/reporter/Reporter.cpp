// The report plug-in (libzqReporter4.so, also built as libzqReporter.so): runs a report definition to the
// preview, a printer, a PDF or CSV file or a mail, and opens the report designer (see ReportRun.h).
#include "plugins/PluginApi.h"
#include "plugins/common/PluginWindows.h"
#include "plugins/common/PluginText.h"
#include "plugins/reporter/ReportRun.h"
#include "plugins/selektion/SelectionDialog.h"

#include "framework/core/Codec.h"
#include "framework/core/Errors.h"

#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>

using namespace vamo::report;

namespace {

// Holds the reply of the current showform call: showform hands its reply bytes to keep and returns
// what keep gives back, so the text the caller reads is owned here, not by a local that dies on
// return; the reply-size export at the end of the file names the same buffer.
vamo::plugin::ReplyBuffer reply;


// Used by preview and print: the page is always A4 and full page, and landscape is chosen only
// when the layout's width is strictly greater than its height, e.g. 297 × 210 mm gives landscape
// while a square page stays portrait.
void setUpPrinter(QPrinter& printer, const ReportLayout& layout)
{
    printer.setFullPage(true);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(layout.pageWidthMm() > layout.pageHeightMm() ? QPageLayout::Landscape
                                                                            : QPageLayout::Portrait);
}

// The report's window side, built on modal Qt dialogs parented to parent_; showform hands it to
// runReport only when windows can be shown, otherwise runReport gets nullptr.
class Windows : public ReportUi {
public:
    explicit Windows(QWidget* parent) : parent_(parent) {}

    // Each path is listed by its complete base name in the order given, so the row returned is an
    // index into paths; -1 means cancelled, and an empty list also gives -1 because no row can be
    // current.
    int choose(const QStringList& paths, bool canDesign, bool& design) override
    {
        QDialog dlg(parent_);
        dlg.setWindowTitle(QStringLiteral("Bericht auswählen"));
        auto* layout = new QVBoxLayout(&dlg);
        auto* list = new QListWidget(&dlg);
        for (const QString& p : paths)
            list->addItem(QFileInfo(p).completeBaseName());
        list->setCurrentRow(0);
        layout->addWidget(list);
        auto* buttons = new QDialogButtonBox(&dlg);
        QPushButton* show = buttons->addButton(QStringLiteral("Vorschau"), QDialogButtonBox::AcceptRole);
        // Without canDesign edit stays nullptr, and the click handler's b == edit then never
        // matches a real button.
        QPushButton* edit = canDesign ? buttons->addButton(QStringLiteral("Bearbeiten"), QDialogButtonBox::AcceptRole)
                                      : nullptr;
        buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
        // Only clicks on Vorschau or Bearbeiten set design, and they set it before accepting; a
        // double click on a row accepts without touching design, so design keeps whatever value
        // the caller passed in.
        QObject::connect(buttons, &QDialogButtonBox::clicked, &dlg, [&](QAbstractButton* b) {
            if (b == show || b == edit) {
                design = b == edit;
                dlg.accept();
            }
        });
        QObject::connect(list, &QListWidget::itemDoubleClicked, &dlg, &QDialog::accept);
        layout->addWidget(buttons);
        dlg.resize(420, 360);
        // The row is read after exec returns, while dlg and its list still live until the end of
        // this function.
        return dlg.exec() == QDialog::Accepted ? list->currentRow() : -1;
    }

    // The lambda captures layout, source and head by reference, which holds because exec blocks
    // until the dialog closes; the dialog may ask to paint more than once, and each request runs
    // layout.print again; true is returned however the dialog was closed.
    bool preview(const ReportLayout& layout, RowSource& source, const PageHead& head) override
    {
        QPrinter printer(QPrinter::HighResolution);
        setUpPrinter(printer, layout);
        QPrintPreviewDialog dlg(&printer, parent_);
        dlg.setWindowTitle(head.title);
        QObject::connect(&dlg, &QPrintPreviewDialog::paintRequested, &dlg, [&](QPrinter* p) {
            QPainter painter(p);
            layout.print(source, painter, head);
        });
        dlg.resize(900, 1000);
        dlg.exec();
        return true;
    }

    // An empty name or "(Standard)" in any case keeps the system's default printer; false comes
    // back when that printer is not valid or painting cannot begin, and otherwise the result of
    // ending the painter.
    bool print(const ReportLayout& layout, RowSource& source, const PageHead& head, const QString& name) override
    {
        QPrinter printer(QPrinter::HighResolution);
        if (!name.isEmpty() && name.compare(QLatin1String("(Standard)"), Qt::CaseInsensitive) != 0)
            printer.setPrinterName(name);
        setUpPrinter(printer, layout);
        printer.setDocName(head.title);
        if (!printer.isValid())
            return false;
        QPainter painter;
        if (!painter.begin(&printer))
            return false;
        layout.print(source, painter, head);
        return painter.end();
    }

    // Returns the path of the last successful save, or an empty string if nothing was saved;
    // Vorschau hands the edited text to previewText and shows its ReportError or EVamo in a box,
    // so a faulty definition does not close the designer.
    QString design(const QString& path, const QString& saveFolder,
                   const std::function<void(const QString&)>& previewText) override
    {
        QDialog dlg(parent_);
        dlg.setWindowTitle(QStringLiteral("Report-Designer - ") + QFileInfo(path).fileName());
        auto* layout = new QVBoxLayout(&dlg);
        auto* edit = new QPlainTextEdit(&dlg);
        edit->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        edit->setPlainText(readDefinitionText(path));
        layout->addWidget(edit);
        auto* where = new QLabel(QStringLiteral("Speichern nach: ") + saveFolder, &dlg);
        layout->addWidget(where);
        auto* buttons = new QDialogButtonBox(&dlg);
        QPushButton* show = buttons->addButton(QStringLiteral("Vorschau"), QDialogButtonBox::ActionRole);
        QPushButton* save = buttons->addButton(QStringLiteral("Speichern"), QDialogButtonBox::ActionRole);
        buttons->addButton(QStringLiteral("Schließen"), QDialogButtonBox::RejectRole);
        layout->addWidget(buttons);
        QString saved;
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
        QObject::connect(show, &QPushButton::clicked, &dlg, [&] {
            try {
                previewText(edit->toPlainText());
            } catch (const ReportError& e) {
                showError(e.text());
            } catch (const EVamo& e) {
                showError(e.text());
            }
        });
        QObject::connect(save, &QPushButton::clicked, &dlg, [&] {
            // With no folder, or one that cannot be created, nothing is written and saved keeps
            // its earlier value.
            if (saveFolder.isEmpty() || !QDir().mkpath(saveFolder)) {
                showError(QStringLiteral("Kein Berichtsordner des Mandanten"));
                return;
            }
            // The copy keeps the file name of the definition that was opened, only in the save
            // folder.
            const QString target = QDir(saveFolder).filePath(QFileInfo(path).fileName());
            QSaveFile f(target); // the saved definition replaces the old one only when written whole
            bool lossless = true;
            // Each "\n" becomes "\r\n" before encoding, e.g. "a\nb" is written as "a\r\nb";
            // lossless turns false when a character cannot be encoded.
            const QByteArray bytes = vamo::codec::toWin1252(edit->toPlainText().replace(u'\n', QStringLiteral("\r\n")),
                                                            &lossless);
            // A short write counts as a failure, and without commit the QSaveFile drops its
            // temporary file.
            if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
                showError(QStringLiteral("\"%1\" kann nicht gespeichert werden").arg(target));
                return;
            }
            // The file is already written here, so saved is set even when the warning about lost
            // characters follows.
            saved = target;
            if (!lossless)
                showError(QStringLiteral("Zeichen außerhalb von Windows-1252 wurden als \"?\" gespeichert"));
        });
        dlg.resize(900, 700);
        dlg.exec();
        return saved;
    }

    void showError(const QString& text) override
    {
        QMessageBox::warning(parent_, QStringLiteral("Bericht"), text);
    }

    // Works on a copy of missing whose field defaults come from values by position; values.value
    // gives an empty string for fields past its end. On cancel values is left untouched, and on
    // acceptance it is replaced by the dialog's values.
    bool ask(const ReportQuery& missing, QStringList& values) override
    {
        ReportQuery shown = missing;
        for (qsizetype i = 0; i < shown.fields.size(); ++i)
            shown.fields[i].defaultValue = values.value(i);
        vamo::selection::SelectionDialog dlg(
            shown,
            [&](const QString& name, const QStringList& entered) {
                return vamo::selection::evaluate(shown, name, entered, std::nullopt);
            },
            parent_);
        // The report asks for values only; the name of a selection means nothing here.
        dlg.bezeichnung()->hide();
        // Hides the caption of the name field too, found as the label whose buddy is that field.
        for (QLabel* label : dlg.findChildren<QLabel*>())
            if (label->buddy() == dlg.bezeichnung())
                label->hide();
        if (dlg.exec() != QDialog::Accepted)
            return false;
        values = dlg.values();
        return true;
    }

    // xdg-email is tried first, and only when it is found and starts; otherwise a mailto URL with
    // subject and attachment query items goes to the desktop, and its result is returned.
    bool mail(const QString& address, const QString& subject, const QString& file) override
    {
        if (!QStandardPaths::findExecutable(QStringLiteral("xdg-email")).isEmpty() &&
            QProcess::startDetached(QStringLiteral("xdg-email"),
                                    {QStringLiteral("--subject"), subject, QStringLiteral("--attach"), file, address}))
            return true;
        QUrl url(QStringLiteral("mailto:") + address);
        QUrlQuery q;
        q.addQueryItem(QStringLiteral("subject"), subject);
        q.addQueryItem(QStringLiteral("attachment"), file);
        url.setQuery(q);
        return QDesktopServices::openUrl(url);
    }

private:
    // Not owned here; it is whatever pointer the caller passed to showform.
    QWidget* parent_;
};

} // namespace

// A null params is read as empty text; the reply text stays in reply after the call returns.
VAMO_PLUGIN_EXPORT const char* showform(void* parent, const char* params)
{
    const auto p = vamo::plugin::Params::fromBytes(params ? params : "");
    Windows windows(static_cast<QWidget*>(parent));
    // The Windows object is always built, but runReport sees it only when windows can be shown.
    return reply.keep(runReport(p, vamo::plugin::canShowWindows() ? &windows : nullptr).bytes());
}

VAMO_PLUGIN_REPLY_SIZE(reply)
