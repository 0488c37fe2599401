/*
 * Keeps an ordered list of named parameters, looked up by case-insensitive name. FindParam returns
 * null for an unknown name, ParamByName throws EDatabaseError, and CreateParam returns an existing
 * match or appends a new one with an empty value.
 */
#include "framework/table/TableParams.h"

#include "framework/db/DatabaseError.h"

TParam* TParams::FindParam(const QString& name)
{
    for (TParam& p : items_)
        if (p.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

const TParam* TParams::FindParam(const QString& name) const
{
    // The const overload reuses the non-const search instead of repeating it.
    return const_cast<TParams*>(this)->FindParam(name);
}

TParam& TParams::ParamByName(const QString& name)
{
    if (TParam* p = FindParam(name))
        return *p;
    throw EDatabaseError(QStringLiteral("Parameter '%1' nicht gefunden").arg(name));
}

TParam& TParams::CreateParam(const QString& name)
{
    if (TParam* p = FindParam(name))
        return *p;
    items_.push_back(TParam{name, {}, false});
    return items_.back();
}

QStringList TParams::Names() const
{
    QStringList out;
    for (const TParam& p : items_)
        out << p.Name;
    return out;
}
