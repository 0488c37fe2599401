#pragma once
// The system settings as a tree: one row per setting of the system-settings tree file (caption, level, type,
// default, allowed values, help texts) with its current value. The settings text (FA1.M1) keeps only the values
// that differ from their defaults; lines whose name no row carries are kept untouched. Pure: no file, database or
// display.
#include <QString>
#include <QStringList>
#include <vector>

namespace vamo::systemdata {

// One setting row of the tree file as read; a missing attribute is empty.
struct SysTreeEntry {
    QString fieldName;
    QString name;
    QString level;
    QString typ;
    QString defaultValue;
    QString listValues;
    QString info;
    QString info2;
    QString hilfe;
};

// A document number range (BRQDEF "TI" with IND1 "BELEG").
struct DocumentRange {
    QString ind2;
    QString ind3;
    QString f4;
};

struct SettingRow {
    int id = 0;
    QString name;
    int level = 0;
    QString info;
    QString info2;
    QString hilfe;
    QString typ;
    QString fieldname;
    QString value;
    QString listValues;
    QString defaultValue;

    bool isDefault() const { return value.compare(defaultValue, Qt::CaseInsensitive) == 0; }
};

// The batch document kinds offered for "Chargen.Belegarten" (also its value and default).
extern const QString kBatchDocumentKinds;

// "*", then "," + IND2 + "." + IND3 for every range with both parts.
QString documentKindList(const std::vector<DocumentRange>& ranges);

// A yes/no value reads as yes when it begins with "J" (any case).
bool isYes(const QString& value);

// The edit's comma list with the item moved to its end (added when missing).
QString moveItemToEnd(const QString& list, const QString& item);

class SettingsTree {
public:
    // The highest level a row may have; deeper levels are placed at this one.
    static constexpr int kMaxLevel = 12;

    void clear();
    // Appends a row with the next ID; value and default both get `value`.
    void addSetting(int level, const QString& name, const QString& fieldname, const QString& value,
                    const QString& listValues, const QString& typ, const QString& info, const QString& info2,
                    const QString& hilfe);
    // One row per purchase document range ("E", not "FU"), for stock articles with ".Lager" and its own help.
    void addPurchasePriceSettings(const std::vector<DocumentRange>& ranges, bool stock);

    // Builds the rows from the tree file's entries, the special names replaced or completed.
    void build(const std::vector<SysTreeEntry>& entries, const std::vector<DocumentRange>& ranges);
    // Applies a settings text: each line's value goes to the first row of that name (without regard to case).
    void applyText(const QStringList& lines);
    // The settings text with every row's value: a default removes the row's line, any other value sets it (a
    // missing line is appended). Lines of names no row carries stay as they are.
    QStringList writeValuesToText(QStringList lines) const;

    // The tree over the rows: the parent row index of every row (-1 at the top). Level 0 is at the top; any
    // other level is the last child of the row last placed at the level above (at the top when there is none).
    std::vector<int> parents() const;
    // The state image of every row: 1 when its value is the default, 3 when changed; a parent shows 3 when a
    // changed row follows it before the next top-level row.
    std::vector<int> stateImages() const;

    const std::vector<SettingRow>& rows() const { return rows_; }
    // The row of an ID; nullptr when there is none.
    SettingRow* byId(int id);
    const SettingRow* byId(int id) const;

private:
    std::vector<SettingRow> rows_;
    int nextId_ = 0;
};

} // namespace vamo::systemdata
