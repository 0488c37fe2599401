#pragma once

namespace vamo::postings::mengen {

// Registers the quantity editor (TKMengenProPeriode) with its built-in design.
void registerMengenForms();

} // namespace vamo::postings::mengen
