#pragma once
// TParams: a list of named parameter values (the table's statement parameters and its record-kind parameters,
// the Satzarten). Names are compared without regard to case.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

struct TParam {
    QString Name;
    QVariant Value;
    bool IsResult = false; // a result parameter takes part in no condition
    QString AsString() const { return Value.toString(); }
};

class TParams {
public:
    TParam* FindParam(const QString& name);
    const TParam* FindParam(const QString& name) const;
    // Raises EDatabaseError "Parameter 'X' nicht gefunden" for an unknown name.
    TParam& ParamByName(const QString& name);
    // Adds a parameter (or answers the existing one of that name).
    TParam& CreateParam(const QString& name);
    void Clear() { items_.clear(); }
    int Count() const { return int(items_.size()); }
    TParam& operator[](int i) { return items_.at(size_t(i)); }
    const TParam& operator[](int i) const { return items_.at(size_t(i)); }
    QStringList Names() const;

private:
    std::vector<TParam> items_;
};
