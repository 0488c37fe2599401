/*
 * Compares dotted version texts numerically, field by field, over at most four fields.
 */
#include "admin/logon/CompareDottedVersion.h"

#include "framework/core/Helpers.h"

#include <array>

namespace {

std::array<int, 4> versionFields(const QString& text)
{
    std::array<int, 4> fields{0, 0, 0, 0};
    const QStringList parts = text.split(QLatin1Char('.'));
    for (int i = 0; i < 4 && i < parts.size(); ++i)
        fields[i] = sStrToInt(parts[i]);
    return fields;
}

} // namespace

int CompareDottedVersion(const QString& a, const QString& b)
{
    const auto x = versionFields(a);
    const auto y = versionFields(b);
    for (int i = 0; i < 4; ++i) {
        if (x[i] != y[i])
            return x[i] > y[i] ? 1 : -1;
    }
    return 0;
}
