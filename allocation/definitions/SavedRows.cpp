/*
 * Compares and merges distribution rows, each a set of values keyed by column name, when the
 * stored rows changed while a screen held them. withSavedRows takes the rows shown, the rows as
 * read when the screen loaded and the rows saved since then. It keeps this screen's edits and
 * takes over the other program's changes. rowsToWrite then marks which numbered rows differ from
 * the stored ones. Rows are compared by POSNR and by the KTNR, PLANWERT and ISTWERT values.
 */
#include "allocation/definitions/SavedRows.h"

#include <QHash>
#include <cmath>

namespace vamo::allocation {

namespace {

const QString kPosition = QStringLiteral("POSNR");
const QString kAccount = QStringLiteral("KTNR");

// Accounts are compared trimmed and in upper case.
QString accountOf(const DistributionRow& r) { return r.value(kAccount).toString().trimmed().toUpper(); }

bool sameValue(const QVariant& a, const QVariant& b)
{
    // A null matches another null or any value whose text is blank, so null and " " count as the
    // same.
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull() || (a.toString().trimmed().isEmpty() && b.toString().trimmed().isEmpty());
    bool na = false, nb = false;
    const double da = a.toDouble(&na), db = b.toDouble(&nb);
    // Numbers are compared with a 1e-9 tolerance only when neither side is a string; a string
    // "1.0" against the double 1 falls to the text comparison and differs.
    if (na && nb && a.typeId() != QMetaType::QString && b.typeId() != QMetaType::QString)
        return std::abs(da - db) < 1e-9;
    return a.toString().trimmed() == b.toString().trimmed();
}

int positionOf(const DistributionRow& r)
{
    const QVariant p = r.value(kPosition);
    // A null position counts as 0, meaning no position.
    return p.isNull() ? 0 : p.toInt();
}

} // namespace

const QStringList& distributionValueColumns()
{
    static const QStringList columns{kAccount, QStringLiteral("PLANWERT"), QStringLiteral("ISTWERT")};
    return columns;
}

bool sameDistributionValues(const DistributionRow& a, const DistributionRow& b)
{
    for (const QString& c : distributionValueColumns())
        if (!sameValue(a.value(c), b.value(c)))
            return false;
    return true;
}

bool sameDistributionRows(const std::vector<DistributionRow>& a, const std::vector<DistributionRow>& b)
{
    if (a.size() != b.size())
        return false;
    // Rows are compared pair by pair at the same index, so the same rows in another order differ.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (positionOf(a[i]) != positionOf(b[i]) || !sameDistributionValues(a[i], b[i]))
            return false;
    return true;
}

MergedRows withSavedRows(const std::vector<DistributionRow>& shown, const std::vector<DistributionRow>& read,
                         const std::vector<DistributionRow>& saved)
{
    // Each read row to the saved row of the same account and occurrence.
    std::vector<int> savedOf(read.size(), -1);
    std::vector<bool> savedTaken(saved.size(), false);
    // Pairs greedily: each read row takes the first untaken saved row with the same account, so
    // the second read row of K1 pairs with the second saved row of K1.
    for (std::size_t i = 0; i < read.size(); ++i)
        for (std::size_t j = 0; j < saved.size(); ++j)
            if (!savedTaken[j] && accountOf(saved[j]) == accountOf(read[i])) {
                savedTaken[j] = true;
                savedOf[i] = int(j);
                break;
            }
    QHash<int, int> readAt; // position -> read index
    for (std::size_t i = 0; i < read.size(); ++i)
        if (const int p = positionOf(read[i]); p > 0 && !readAt.contains(p))
            readAt.insert(p, int(i));

    MergedRows out;
    out.shownAt.assign(shown.size(), -1);
    for (std::size_t k = 0; k < shown.size(); ++k) {
        const DistributionRow& w = shown[k];
        const int p = positionOf(w);
        const auto at = p > 0 ? readAt.constFind(p) : readAt.constEnd();
        // A shown row with no position, an unknown position or values other than those read counts
        // as an edit made here.
        if (at == readAt.constEnd() || !sameDistributionValues(w, read[size_t(*at)])) {
            // Added or changed on this screen: it stays as typed.
            out.shownAt[k] = int(out.rows.size());
            out.rows.push_back(w);
            continue;
        }
        const int j = savedOf[size_t(*at)];
        if (j < 0)
            continue; // removed by the other operator, unchanged here
        // Starts from the shown row and overwrites each column the saved row has, so columns that
        // only the shown row carries survive.
        DistributionRow r = w;
        for (auto it = saved[size_t(j)].begin(); it != saved[size_t(j)].end(); ++it)
            r.insert(it.key(), it.value());
        out.shownAt[k] = int(out.rows.size());
        out.rows.push_back(r);
    }
    // Unpaired saved rows go last, in saved order, with no shownAt entry.
    for (std::size_t j = 0; j < saved.size(); ++j)
        if (!savedTaken[j])
            out.rows.push_back(saved[j]); // added by the other operator
    return out;
}

std::vector<bool> rowsToWrite(const std::vector<DistributionRow>& numbered, const std::vector<DistributionRow>& stored)
{
    // Rows beyond the stored count are always written; other rows are written when their position
    // or values differ from the stored row at the same index.
    std::vector<bool> out(numbered.size(), true);
    for (std::size_t j = 0; j < numbered.size() && j < stored.size(); ++j)
        out[j] = positionOf(numbered[j]) != positionOf(stored[j]) || !sameDistributionValues(numbered[j], stored[j]);
    return out;
}

} // namespace vamo::allocation
