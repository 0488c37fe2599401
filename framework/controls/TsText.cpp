#include "framework/controls/TsText.h"

#include "framework/data/DataSet.h"
#include "framework/data/Field.h"

#include <QMouseEvent>

QVariant DataSetSqlSource::query(TDataSet* dataSet, const QString& sql, const ResultRow& params)
{
    return dataSet ? dataSet->Lookup(sql, params, QStringLiteral("zqSQL")) : QVariant();
}

TsText::TsText(QWidget* parent) : TsCustomEdit(parent), source_(std::make_shared<DataSetSqlSource>())
{
    setReadOnly(true);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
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
    if (hasLastKey_ && key == lastKey_)
        return;
    hasLastKey_ = true;
    lastKey_ = key;
    if (key.isEmpty()) {
        setPlatformText(QString());
        return;
    }
    const ResultRow row{QStringLiteral("Feldname"), sFormatPicture(EditMask(), key, false)};
    QVariant result;
    if (OnClientsql)
        OnClientsql(this, clientSql_, row, result);
    else if (source_)
        result = source_->query(LinkedDataSet(), clientSql_, row);
    setPlatformText(sVarValue(result.toList(), QStringLiteral("Ausgabe")));
}

void TsText::paintEvent(QPaintEvent* e)
{
    if (pending_ && !clientSql_.isEmpty())
        RunLookup();
    TsCustomEdit::paintEvent(e);
}

void TsText::mousePressEvent(QMouseEvent* e)
{
    // Never focused; clicks are the form's (OnClick fires on release).
    e->accept();
}

void TsText::keyPressEvent(QKeyEvent* e) { e->ignore(); }
