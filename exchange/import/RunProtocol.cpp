/*
 * Helpers shared by the run forms for protocols and histories. A run history is read as data-set
 * text from a BRQDEF row into an attachment-style memory table. A protocol memo is kept in step
 * with a growing list of lines, and the memo is printed under a title built from the client and
 * operator settings.
 */
#include "exchange/import/RunProtocol.h"

#include "framework/core/BasisDefs.h"
#include "framework/data/DataSetText.h"
#include "framework/data/MemTable.h"
#include "shell/datamodule/SqlRows.h"
#include "shell/datamodule/TDM_Vamo.h"
#include "shell/ktools/PrintMemo.h"

#include <QScrollBar>
#include <QTextCursor>
#include <QTextEdit>

namespace vamo::exchange::import {

using datamodule::DM_Vamo;

void loadAttachmentList(TMemTable& list, const QString& text)
{
    // Closing first lets the same table be refilled. An empty text gives the attachment field
    // layout with no rows.
    list.Close();
    if (!text.isEmpty()) {
        TextToMemTable(list, text);
        return;
    }
    list.ClearFieldList();
    datamodule::TDM_Vamo::DefineAttachmentFields(list.FieldDefs());
    list.CreateTable();
    list.Open();
}

void loadRunHistory(TMemTable& list, const QString& satzart, const QString& ind1)
{
    const auto row = datamodule::selectFirst(DM_Vamo().database(),
                                             QStringLiteral("select M1 from brqdef where satzart = :satzart and ind1 = :ind1"),
                                             {{QStringLiteral("satzart"), satzart}, {QStringLiteral("ind1"), ind1}});
    // A missing row gives the same empty list as an empty M1.
    const QString m1 = row ? row->text(QStringLiteral("M1")) : QString();
    loadAttachmentList(list, m1);
    if (!m1.isEmpty())
        list.Last();
}

void ProtocolMemo::show(QTextEdit& memo, const QStringList& lines)
{
    if (shown_ > lines.size() || (shown_ == 0 && !memo.document()->isEmpty())) {
        memo.clear();
        shown_ = 0;
    }
    if (shown_ == lines.size())
        return;
    QTextCursor cursor(memo.document());
    cursor.movePosition(QTextCursor::End);
    const QString added = lines.mid(shown_).join(QLatin1Char('\n'));
    cursor.insertText(shown_ == 0 ? added : QStringLiteral("\n") + added);
    shown_ = lines.size();
    memo.verticalScrollBar()->setValue(memo.verticalScrollBar()->maximum());
}

void printProtocol(const QWidget& form, QTextEdit& memo)
{
    const QString title = form.windowTitle() + QStringLiteral(": ") + BasisDefs().GetValue(QStringLiteral("Mandname"))
                          + QStringLiteral(" (") + BasisDefs().GetValue(QStringLiteral("BedName")) + QLatin1Char(')');
    ktools::PrintMemo(DM_Vamo(), title, memo, 1, 1.6, 1.0, 1.0, 1.2);
}

} // namespace vamo::exchange::import
