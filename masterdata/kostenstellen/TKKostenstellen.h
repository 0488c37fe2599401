#pragma once
// TKKostenstellen: the cost-centre form, the account part configured for table KST (numeric key, account key "K"
// and the number).
#include "masterdata/kostenstellen/AccountForm.h"

namespace vamo::masterdata {

class TKKostenstellen : public TAccountForm {
    Q_OBJECT
public:
    explicit TKKostenstellen(QWidget* owner = nullptr) : TAccountForm(costCentreConfig(), owner) {}
};

// Registers the form class "TKKostenstellen" and its built-in design.
void registerKostenstellenForm();

} // namespace vamo::masterdata
