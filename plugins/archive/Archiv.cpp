// The archive plug-in (libzqArchiv.so): files documents of a client in its archive folder and shows them.
//   LfdNr 0 with FileName: archives that file with the given subject and keywords (no dialog).
//   LfdNr 0 without FileName: the operator chooses a file and enters subject and keywords.
//   LfdNr n: shows document n of the year; the operator may open it and change subject and keywords (with
//   NurLesen=1 only open it: the caller's form is read only).
// The reply describes the document; null when the operator cancelled or nothing could be done.
#include "plugins/PluginApi.h"
#include "plugins/archive/ArchiveExchange.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

using namespace vamo::archive;

namespace {

QByteArray lastReply;

QWidget* parentWidget(void* parent)
{
    return static_cast<QWidget*>(parent);
}

// Without a screen (no application object, or the offscreen platform) nothing is asked: a stored document is
// described as it is, and a new one needs its file named.
bool canShowWindows()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr &&
           QGuiApplication::platformName() != QStringLiteral("offscreen");
}

// Subject and keywords of a document; with a file to open when it is stored already. False when cancelled, and
// always when read only (there is nothing to take over).
bool editDocument(QWidget* parent, const QString& title, QString& betreff, QString& stichwort,
                  const QString& openPath, const QString& info, bool readOnly = false)
{
    QDialog dlg(parent);
    dlg.setWindowTitle(title);
    auto* layout = new QVBoxLayout(&dlg);
    if (!info.isEmpty())
        layout->addWidget(new QLabel(info, &dlg));
    auto* form = new QFormLayout;
    auto* subject = new QLineEdit(betreff, &dlg);
    subject->setMaxLength(100);
    auto* keywords = new QLineEdit(stichwort, &dlg);
    subject->setReadOnly(readOnly);
    keywords->setReadOnly(readOnly);
    form->addRow(QStringLiteral("Betreff"), subject);
    form->addRow(QStringLiteral("Stichwort"), keywords);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(readOnly ? QDialogButtonBox::Close : QDialogButtonBox::Ok | QDialogButtonBox::Cancel,
                                         &dlg);
    if (!openPath.isEmpty()) {
        QPushButton* open = buttons->addButton(QStringLiteral("Öffnen"), QDialogButtonBox::ActionRole);
        QObject::connect(open, &QPushButton::clicked, &dlg,
                         [openPath] { QDesktopServices::openUrl(QUrl::fromLocalFile(openPath)); });
    }
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    layout->addWidget(buttons);
    if (dlg.exec() != QDialog::Accepted || readOnly)
        return false;
    betreff = subject->text();
    stichwort = keywords->text();
    return true;
}

void tell(QWidget* parent, const QString& text)
{
    if (canShowWindows())
        QMessageBox::warning(parent, QStringLiteral("Archiv"), text);
}

const char* reply(const Document& d)
{
    lastReply = replyBytes(d);
    return lastReply.constData();
}

const char* serve(QWidget* parent, const ArchiveRequest& r)
{
    if (const QString why = refusal(r); !why.isEmpty()) {
        tell(parent, why);
        return nullptr;
    }
    ArchiveStore store(r.pfad, r.jahr);
    const QDateTime now = QDateTime::currentDateTime();
    if (r.lfdNr <= 0) {
        if (!r.fileName.isEmpty())
            return reply(store.add(r.fileName, r.referenz, r.betreff, r.stichwort, QStringLiteral("T"), r.bedname,
                                   now));
        if (!canShowWindows())
            return nullptr;
        const QString file = QFileDialog::getOpenFileName(parent, QStringLiteral("Dokument archivieren"));
        if (file.isEmpty())
            return nullptr;
        QString betreff = r.betreff.isEmpty() ? QFileInfo(file).completeBaseName().left(100) : r.betreff;
        QString stichwort = r.stichwort;
        if (!editDocument(parent, QStringLiteral("Dokument archivieren"), betreff, stichwort, {}, file))
            return nullptr;
        return reply(store.add(file, r.referenz, betreff, stichwort, QStringLiteral("D"), r.bedname, now));
    }
    std::optional<Document> d = store.find(r.lfdNr);
    if (!d) {
        tell(parent, QStringLiteral("Dokument %1 des Jahres %2 ist nicht im Archiv.").arg(r.lfdNr).arg(r.jahr));
        return nullptr;
    }
    const QFileInfo stored(store.filePath(*d));
    if (stored.exists())
        d->fileSize = stored.size();
    if (!canShowWindows())
        return reply(*d);
    QString betreff = d->betreff, stichwort = d->stichwort;
    const QString info = QStringLiteral("%1 / %2: %3").arg(d->lfdNr).arg(r.jahr).arg(d->referenz);
    if (!editDocument(parent, QStringLiteral("Archivdokument"), betreff, stichwort, stored.filePath(), info, r.nurLesen))
        return nullptr;
    if (betreff != d->betreff || stichwort != d->stichwort) {
        d->betreff = betreff;
        d->stichwort = stichwort;
        d->aendDatum = now;
        d->aendBed = r.bedname;
        store.update(*d);
    }
    return reply(*d);
}

} // namespace

VAMO_PLUGIN_EXPORT const char* showform(void* parent, const char* params)
{
    lastReply.clear();
    try {
        return serve(parentWidget(parent), parseRequest(decodeLines(QByteArray(params ? params : ""))));
    } catch (const std::exception& e) {
        tell(parentWidget(parent), QString::fromUtf8(e.what()));
        return nullptr;
    }
}

VAMO_PLUGIN_EXPORT std::size_t showform_size()
{
    return std::size_t(lastReply.size()) + 1;
}
