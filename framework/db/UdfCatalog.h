#pragma once
// The one place where the server functions of the library brq_udf are declared: name, entry point and the
// parameter and result part of each DECLARE EXTERNAL FUNCTION statement.
#include <QString>
#include <QStringList>
#include <optional>
#include <span>

namespace vamo::db {

struct UdfDeclaration {
    const char* name;
    const char* entryPoint;
    const char* signature; // arguments and RETURNS clause
};

// Every function of brq_udf, in a fixed order.
std::span<const UdfDeclaration> udfCatalog();
std::optional<UdfDeclaration> findUdf(const QString& name);

// The DECLARE EXTERNAL FUNCTION statement of one function.
QString declareUdfSql(const UdfDeclaration& udf);

// The three functions of the auxiliary database, in the order they are declared.
QStringList auxiliaryUdfNames();

} // namespace vamo::db
