#include "allocation/ilv/IlvHistory.h"

#include "framework/db/TsDatabase.h"
#include "postings/closing/WizardRecord.h"

namespace vamo::allocation {

namespace {

const postings::closing::WizardRecord kHistory{QStringLiteral("KIV"), QStringLiteral("ILV")};

} // namespace

QString readIlvHistory(TsDatabase& db) { return postings::closing::readWizardMemo(db, kHistory, QStringLiteral("M1")); }

void writeIlvHistory(TsDatabase& db, const QString& text)
{
    // One statement, so that two operators finishing a run at once never create the row twice.
    TsTransaction tr(db);
    TsStatement st(db, QStringLiteral("update or insert into brqdef (satzart, ind1, ind2, ind3, m1) values (:satzart, :ind1, '', "
                                      "'', :m1) matching (satzart, ind1)"));
    st.SetParam(QStringLiteral("satzart"), kHistory.satzart);
    st.SetParam(QStringLiteral("ind1"), kHistory.ind1);
    st.SetParam(QStringLiteral("m1"), text);
    st.Execute(tr);
    tr.Commit();
}

} // namespace vamo::allocation
