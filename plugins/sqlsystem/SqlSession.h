#pragma once
// The SQL tool's work on its own connection: only an operator of group ADMIN (USERTABLE) may open it. Statements
// run read-only until writing is switched on; then they run in one write transaction that lands only with
// commit. A select's rows are read page by page.
#include "plugins/common/PluginText.h"

#include <QAbstractTableModel>
#include <QString>
#include <memory>

class TsDatabase;
class TsStatement;
class TsTransaction;

namespace vamo::sqltool {

// A refusal or a failed statement; a database error carries its SQL code.
struct SqlToolError {
    QString text;
    int sqlCode = 0;
    QString message() const;
};

// The rows of a select, fetched a page at a time as a view asks for them.
class ResultModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kPage = 200;
    ResultModel(std::unique_ptr<TsStatement> statement, QObject* parent = nullptr);
    ~ResultModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent = {}) const override;
    void fetchMore(const QModelIndex& parent = {}) override;

private:
    std::unique_ptr<TsStatement> st_;
    QStringList columns_;
    std::vector<QVariantList> rows_;
    bool atEnd_ = false;
};

class SqlSession {
public:
    // Opens the connection the call names (DatabaseName, DBUserName, DBpassword) and checks that the operator
    // (Bedname) belongs to the group ADMIN for the program (ProgName, else "VAMO"). Throws SqlToolError.
    explicit SqlSession(const vamo::plugin::Params& params);
    ~SqlSession();

    bool writing() const { return writing_; }
    // Switching writing off rolls back what was not committed.
    void setWriting(bool on);
    bool pending() const;

    struct Outcome {
        std::unique_ptr<ResultModel> rows; // a select
        qint64 affected = -1;              // another statement
    };
    // Runs one statement (its text goes to the engine as it is). The rows of a select are read while the session
    // lives; drop the previous result before running the next statement. Throws SqlToolError.
    Outcome execute(const QString& sql);
    void commit();
    void rollback();

private:
    std::unique_ptr<TsDatabase> db_;
    std::unique_ptr<TsTransaction> readTr_;
    std::unique_ptr<TsTransaction> writeTr_;
    bool writing_ = false;
};

} // namespace vamo::sqltool
