#pragma once
// Small fixtures for the data-set tests: a memory table with a few typed fields and a recorder of events and
// link notifications.
#include "framework/data/DataSource.h"
#include "framework/data/MemTable.h"

#include <QStringList>
#include <memory>

namespace vamo::test {

// A table with ID (integer), NAME (string 20), BETRAG (float); rows are (id, name, betrag).
struct Row {
    int id;
    QVariant name;
    QVariant betrag = QVariant();
};

inline std::unique_ptr<TMemTable> makeTable(const std::vector<Row>& rows = {})
{
    auto t = std::make_unique<TMemTable>();
    t->FieldDefs().Add("ID", ftInteger);
    t->FieldDefs().Add("NAME", ftString, 20);
    t->FieldDefs().Add("BETRAG", ftFloat);
    t->CreateTable();
    t->Open();
    for (const Row& r : rows)
        t->AppendRecord({r.id, r.name, r.betrag});
    t->First();
    return t;
}

// The IDs of the view from the first record on (moves the cursor).
inline QList<int> ids(TDataSet& ds)
{
    QList<int> out;
    ds.First();
    while (!ds.Eof()) {
        out << ds.FieldByName("ID").AsInteger();
        ds.Next();
    }
    return out;
}

// A link that writes down what it is told.
class RecordingLink : public TDataLink {
public:
    QStringList* log;
    explicit RecordingLink(QStringList* l) : log(l) {}

protected:
    void ActiveChanged() override { *log << QStringLiteral("link.ActiveChanged(%1)").arg(Active()); }
    void EditingChanged() override { *log << QStringLiteral("link.EditingChanged(%1)").arg(Editing()); }
    void DataSetChanged() override { *log << "link.DataSetChanged"; }
    void DataSetScrolled(int distance) override { *log << QStringLiteral("link.DataSetScrolled(%1)").arg(distance); }
    void RecordChanged(TField* field) override
    {
        *log << QStringLiteral("link.RecordChanged(%1)").arg(field ? field->FieldName() : QStringLiteral("-"));
    }
    void LayoutChanged() override { *log << "link.LayoutChanged"; }
    void UpdateData() override { *log << "link.UpdateData"; }
    void CheckBrowseMode() override { *log << "link.CheckBrowseMode"; }
};

// Hooks every event of a data set and its source into one log.
inline void recordEvents(TDataSet& ds, TDataSource& src, QStringList& log)
{
    auto add = [&log](const char* name) { return [&log, name](TDataSet&) { log << QString::fromLatin1(name); }; };
    ds.BeforeOpen = add("BeforeOpen");
    ds.AfterOpen = add("AfterOpen");
    ds.BeforeClose = add("BeforeClose");
    ds.AfterClose = add("AfterClose");
    ds.BeforeInsert = add("BeforeInsert");
    ds.AfterInsert = add("AfterInsert");
    ds.BeforeEdit = add("BeforeEdit");
    ds.AfterEdit = add("AfterEdit");
    ds.BeforePost = add("BeforePost");
    ds.AfterPost = add("AfterPost");
    ds.BeforeCancel = add("BeforeCancel");
    ds.AfterCancel = add("AfterCancel");
    ds.BeforeDelete = add("BeforeDelete");
    ds.AfterDelete = add("AfterDelete");
    ds.BeforeScroll = add("BeforeScroll");
    ds.AfterScroll = add("AfterScroll");
    ds.OnNewRecord = add("OnNewRecord");
    src.OnStateChange = [&log](TDataSource& s) { log << QStringLiteral("src.StateChange(%1)").arg(s.State()); };
    src.OnDataChange = [&log](TDataSource&, TField* f) {
        log << QStringLiteral("src.DataChange(%1)").arg(f ? f->FieldName() : QStringLiteral("-"));
    };
    src.OnUpdateData = [&log](TDataSource&) { log << "src.UpdateData"; };
}

} // namespace vamo::test
