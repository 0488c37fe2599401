#pragma once
// TKKostentraeger: the cost-object form, the account part configured for table KTR (text key, account key "T"
// and the number unchanged), with the life-time footer of the costs and tab loads that report their failures.
#include "masterdata/kostenstellen/AccountForm.h"

namespace vamo::masterdata {

class TKKostentraeger : public TAccountForm {
    Q_OBJECT
public:
    explicit TKKostentraeger(QWidget* owner = nullptr) : TAccountForm(costObjectConfig(), owner) {}
};

// Registers the form class "TKKostentraeger" and its built-in design.
void registerKostentraegerForm();

} // namespace vamo::masterdata
