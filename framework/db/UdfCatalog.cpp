#include "framework/db/UdfCatalog.h"

namespace vamo::db {

namespace {
// Arguments are passed by reference; NULL makes a SQL NULL argument arrive as a null pointer, and a null result
// pointer is SQL NULL. Texts hold at most 255 characters.
constexpr UdfDeclaration catalog[] = {
    {"Version", "fn_Version", "cstring(255) RETURNS cstring(255) FREE_IT"},
    {"GetUNCPath", "fn_UNCpath", "cstring(255) RETURNS cstring(255) FREE_IT"},
    {"GetFilePath", "fn_Filepath", "cstring(255) RETURNS cstring(255) FREE_IT"},
    {"DiskFree", "fn_DiskFree", "cstring(255) RETURNS double precision BY VALUE"},
    {"IntToStr", "fn_IntToStr", "integer NULL RETURNS cstring(255) FREE_IT"},
    {"FloatToStr", "fn_FloatToStr", "double precision NULL RETURNS cstring(255) FREE_IT"},
    {"DateTimeToStr", "fn_DateTimeToStr", "timestamp NULL RETURNS cstring(255) FREE_IT"},
    {"GetYear", "fn_GetYear", "timestamp NULL RETURNS integer FREE_IT"},
    {"GetMonth", "fn_GetMonth", "timestamp NULL RETURNS integer FREE_IT"},
    {"StrToDateTime", "fn_StrToDateTime", "cstring(255) NULL RETURNS timestamp FREE_IT"},
    {"ListValue", "fn_ListValue", "blob, cstring(255) NULL RETURNS cstring(255) FREE_IT"},
    {"GetPos", "fn_GetPos", "cstring(255) NULL, integer NULL, cstring(255) NULL RETURNS cstring(255) FREE_IT"},
    {"getCommaPosition2", "fn_GetPos",
     "cstring(255) NULL, integer NULL, cstring(255) NULL RETURNS cstring(255) FREE_IT"},
    {"StrToFloat", "fn_StrToFloat", "cstring(255) NULL RETURNS double precision FREE_IT"},
    {"StrToInt", "fn_StrToInt", "cstring(255) NULL RETURNS integer FREE_IT"},
    {"shsoll", "fn_shsoll", "cstring(255) NULL, double precision NULL RETURNS double precision FREE_IT"},
    {"shhaben", "fn_shhaben", "cstring(255) NULL, double precision NULL RETURNS double precision FREE_IT"},
    {"shbetrag", "fn_shbetrag", "cstring(255) NULL, double precision NULL RETURNS double precision FREE_IT"},
    {"div", "fn_div", "integer NULL, integer NULL RETURNS integer FREE_IT"},
    // The remainder is declared as IntMod: a declaration named mod would hide the engine's own MOD in every
    // statement and procedure of the database, a call into the library instead of the arithmetic.
    {"IntMod", "fn_mod", "integer NULL, integer NULL RETURNS integer FREE_IT"},
    {"Runden", "fn_Runden", "double precision NULL, integer NULL RETURNS double precision FREE_IT"},
    {"Division", "fn_Division", "double precision NULL, double precision NULL RETURNS double precision FREE_IT"},
    {"UpperCase", "fn_UpperCase", "cstring(255) NULL RETURNS cstring(255) FREE_IT"},
};
} // namespace

std::span<const UdfDeclaration> udfCatalog()
{
    return catalog;
}

std::optional<UdfDeclaration> findUdf(const QString& name)
{
    for (const auto& u : catalog)
        if (name.compare(QLatin1String(u.name), Qt::CaseInsensitive) == 0)
            return u;
    return std::nullopt;
}

QString declareUdfSql(const UdfDeclaration& udf)
{
    return QStringLiteral("DECLARE EXTERNAL FUNCTION %1 %2 ENTRY_POINT '%3' MODULE_NAME 'brq_udf'")
        .arg(QLatin1String(udf.name), QLatin1String(udf.signature), QLatin1String(udf.entryPoint));
}

QStringList auxiliaryUdfNames()
{
    return {QStringLiteral("Version"), QStringLiteral("GetUNCPath"), QStringLiteral("GetFilePath")};
}

} // namespace vamo::db
