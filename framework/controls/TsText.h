#pragma once
// TsText: the read-only, never focused edit that shows a text looked up by SQL from the bound field's value
// (the designation beside a number). The lookup runs when the field's text changes and the control is visible;
// a hidden control looks up right after its first paint. A lookup that fails shows its error and an empty text.
#include "framework/controls/TsEdit.h"
#include "framework/core/Helpers.h"

#include <memory>

// Where TsText sends its query: the statement with the parameter :feldname and one output column AUSGABE, and
// the parameter row ("Feldname", value). Answers the result row (names, then values).
class ClientSqlSource {
public:
    virtual ~ClientSqlSource() = default;
    virtual QVariant query(TDataSet* dataSet, const QString& sql, const ResultRow& params) = 0;
};

// The default source: the bound data set's Lookup with the keyword "zqSQL" (the paged table runs the statement).
class DataSetSqlSource : public ClientSqlSource {
public:
    QVariant query(TDataSet* dataSet, const QString& sql, const ResultRow& params) override;
};

class TsText : public TsCustomEdit {
    Q_OBJECT
public:
    using ClientSqlEvent = std::function<void(TsText* sender, const QString& sql, const QVariant& keyValues,
                                              QVariant& result)>;

    explicit TsText(QWidget* parent = nullptr);

    QString ClientMask;
    const QString& ClientSQL() const { return clientSql_; }
    void SetClientSQL(const QString& sql) { clientSql_ = sql; }
    bool WordWrap = false;
    ClientSqlEvent OnClientsql;
    void SetSqlSource(std::shared_ptr<ClientSqlSource> source) { source_ = std::move(source); }

    bool LookupPending() const { return pending_; }
    void DataChange() override;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void RunLookup();

    QString clientSql_;
    QString lastKey_;
    bool hasLastKey_ = false;
    bool pending_ = true;
    bool lookupQueued_ = false;
    std::shared_ptr<ClientSqlSource> source_;
};
