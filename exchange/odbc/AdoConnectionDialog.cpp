/*
 * Edits an ODBC connection text in a dialog. The given text is parsed into a driver name and
 * connection-string pairs, and the pairs are shown one "key=value" per line in a plain-text box.
 * The data-source combo and the test button both work on that box. connectionText() is the one way
 * back from the widgets to a text: the test button and EditAdoConnection both rely on it, so the
 * tested text is always the edited one.
 */
#include "exchange/odbc/AdoConnectionDialog.h"

#include "exchange/odbc/AdoSource.h"
#include "exchange/odbc/ConnectionText.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vamo::exchange::odbc {

AdoConnectionDialog::AdoConnectionDialog(QWidget* owner, const QString& connectionText)
    : QDialog(owner)
    , provider_(new QComboBox(this))
    , dataSource_(new QComboBox(this))
    , entries_(new QPlainTextEdit(this))
    , test_(new QPushButton(tr("Verbindung &testen"), this))
    , result_(new QLabel(this))
{
    setWindowTitle(tr("ODBC-Verbindung"));
    // The input goes through storedConnectionText before parsing, and connectionText() passes its
    // result through the same function, so the dialog reads and writes texts in one form.
    const ConnectionText text = parseConnectionText(storedConnectionText(connectionText));
    // The combo is editable so a driver missing from the driver manager's list can still be typed;
    // setCurrentText shows the stored driver even when it is not in the list.
    provider_->setEditable(true);
    provider_->addItems(odbcDrivers());
    provider_->setCurrentText(text.provider);
    // The empty first item leaves no data source chosen at the start, and choosing it adds nothing
    // (see the handler below).
    dataSource_->addItem(QString());
    dataSource_->addItems(odbcDataSources());
    QStringList lines;
    for (const auto& [key, value] : splitConnectionString(text.connectionString))
        lines.append(key + QLatin1Char('=') + value);
    entries_->setPlainText(lines.join(QLatin1Char('\n')));
    entries_->setLineWrapMode(QPlainTextEdit::NoWrap);
    result_->setWordWrap(true);

    auto* form = new QFormLayout;
    form->addRow(tr("Treiber"), provider_);
    form->addRow(tr("Datenquelle"), dataSource_);
    form->addRow(tr("Verbindung (Schlüssel=Wert je Zeile)"), entries_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->addButton(test_, QDialogButtonBox::ActionRole);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(result_);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(test_, &QPushButton::clicked, this, [this] { testClicked(); });
    // textActivated fires on each choice by the user, even of the same item again, so choosing a
    // source twice appends two "DSN=" lines.
    connect(dataSource_, &QComboBox::textActivated, this, [this](const QString& name) {
        if (!name.isEmpty())
            entries_->appendPlainText(QStringLiteral("DSN=") + name);
    });
}

QString AdoConnectionDialog::connectionText() const
{
    ConnectionEntries list;
    // Blank lines are skipped and each line is split at its first '=' only, so "PWD = a=b" gives
    // key "PWD" and value "a=b"; a line without '=' becomes a key with an empty value.
    for (const QString& line : entries_->toPlainText().split(QLatin1Char('\n'))) {
        if (line.trimmed().isEmpty())
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            list.append({line.trimmed(), QString()});
        else
            list.append({line.left(eq).trimmed(), line.mid(eq + 1).trimmed()});
    }
    return storedConnectionText(joinConnectionText({provider_->currentText().trimmed(), joinConnectionString(list)}));
}

void AdoConnectionDialog::testClicked()
{
    // An empty error text means the connection opened.
    const QString error = testConnection(connectionText());
    result_->setText(error.isEmpty() ? tr("Verbindung erfolgreich.") : error);
}

QString EditAdoConnection(QWidget* owner, const QString& connectionText)
{
    AdoConnectionDialog dialog(owner, connectionText);
    // A cancelled dialog returns its input as it was, so callers can store the result either way.
    if (dialog.exec() != QDialog::Accepted)
        return connectionText;
    return dialog.connectionText();
}

} // namespace vamo::exchange::odbc
