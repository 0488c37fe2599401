/*
 * Enters the month-end, fiscal-year-change and year-end closing forms, in that order.
 */
#include "postings/closing/ClosingForms.h"

#include "postings/closing/TKGeschaeftsjahreswechsel.h"
#include "postings/closing/TKJahresabschluss.h"
#include "postings/closing/TKMonatsabschluss.h"

namespace vamo::postings::closing {

void registerClosingForms()
{
    registerMonthEndForm();
    registerFiscalYearChangeForm();
    registerYearEndForms();
}

} // namespace vamo::postings::closing
