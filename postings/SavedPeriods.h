#pragma once
// The periods of the plan and quantity editors beside another operator's saves. An editor keeps the rows it read
// (or last saved) next to the rows it shows: a period whose shown row differs from its read row was changed in
// this editor (typed or calculated) and is the only kind it writes; when the editor reads the saved rows again
// (as its edit takes the lock), every period it has not changed takes the saved row. So an old screen never
// writes back a period another operator saved since it was read. Pure.
#include <array>
#include <cstddef>

namespace vamo::postings {

template <class Row, std::size_t N>
using PeriodArray = std::array<Row, N>;

// Whether each period was changed in the editor.
template <class Row, std::size_t N>
std::array<bool, N> changedPeriods(const PeriodArray<Row, N>& shown, const PeriodArray<Row, N>& read)
{
    std::array<bool, N> changed{};
    for (std::size_t i = 0; i < N; ++i)
        changed[i] = !(shown[i] == read[i]);
    return changed;
}

// The rows to show after the saved rows were read again: the changed periods keep their rows, the others take
// the saved ones.
template <class Row, std::size_t N>
PeriodArray<Row, N> withSavedPeriods(const PeriodArray<Row, N>& shown, const PeriodArray<Row, N>& read,
                                     const PeriodArray<Row, N>& saved)
{
    PeriodArray<Row, N> rows = shown;
    const std::array<bool, N> changed = changedPeriods(shown, read);
    for (std::size_t i = 0; i < N; ++i)
        if (!changed[i])
            rows[i] = saved[i];
    return rows;
}

} // namespace vamo::postings
