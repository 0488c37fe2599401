#include "framework/controls/TsText.h"

#include "framework/controls/UserAction.h"

#include "framework/data/DataSet.h"
#include "framework/data/Field.h"

#include <QMouseEvent>

using namespace vamo::controls;

QVariant DataSetSqlSource::query(TDataSet* dataSet, const QString& sql, const ResultRow& params)
{
    return dataSet ? dataSet->Lookup(sql, params, QStringLiteral("zqSQL")) : QVariant();
}

// A read-only display edit that never takes the focus or keys. Without clientSql_ it shows its
// field like the base edit. With clientSql_ it runs a lookup with the field's text as the
// "Feldname" parameter and shows the "Ausgabe" value of the result. An invisible control defers
// the lookup until its first paint, and then queues it. An unchanged key skips the query.
TsText::TsText(QWidget* parent) : TsCustomEdit(parent), source_(std::make_shared<DataSetSqlSource>())
{
    setReadOnly(true);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    // With these handlers removed, the control never writes back to its field.
    DataLink().OnUpdateData = nullptr;
    DataLink().OnEditingChange = nullptr;
    CR = false;
}

void TsText::DataChange()
{
    if (clientSql_.isEmpty()) {
        TsCustomEdit::DataChange();
        return;
    }
    // A hidden control only marks the lookup as pending; paintEvent runs it once the control is
    // shown.
    if (!isVisible()) {
        pending_ = true;
        return;
    }
    RunLookup();
}

void TsText::RunLookup()
{
    pending_ = false;
    TField* field = Field();
    if (!field)
        return;
    const QString key = field->Text();
    // hasLastKey_ makes the first lookup always run, even when the key is empty.
    if (hasLastKey_ && key == lastKey_)
        return;
    hasLastKey_ = true;
    lastKey_ = key;
    // An empty key shows nothing and sends no query.
    if (key.isEmpty()) {
        setPlatformText(QString());
        return;
    }
    QString shown;
    // A failing query leaves shown empty, so the old text is cleared rather than kept.
    runGuarded([&] {
        const ResultRow row{QStringLiteral("Feldname"), sFormatPicture(EditMask(), key, false)};
        QVariant result;
        // A set OnClientsql handler replaces the data-set query.
        if (OnClientsql)
            OnClientsql(this, clientSql_, row, result);
        else if (source_)
            result = source_->query(LinkedDataSet(), clientSql_, row);
        shown = sVarValue(result.toList(), QStringLiteral("Ausgabe"));
    });
    setPlatformText(shown);
}

void TsText::paintEvent(QPaintEvent* e)
{
    // The lookup that waited for the first paint runs right after it, not inside it: a query that fails shows
    // its message, and no dialog may open while the control paints.
    if (pending_ && !clientSql_.isEmpty() && !lookupQueued_) {
        // The flag keeps repeated paints from queueing more than one lookup.
        lookupQueued_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                lookupQueued_ = false;
                // A lookup that already ran through DataChange in the meantime is not repeated.
                if (pending_)
                    RunLookup();
            },
            Qt::QueuedConnection);
    }
    TsCustomEdit::paintEvent(e);
}

void TsText::mousePressEvent(QMouseEvent* e)
{
    // Never focused; clicks are the form's (OnClick fires on release).
    e->accept();
}

// Ignored keys pass to the parent, as clicks are left to the form.
void TsText::keyPressEvent(QKeyEvent* e) { e->ignore(); }
