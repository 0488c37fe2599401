#pragma once
// The data set a command is sent with (CommandRequest::DataSet) is the calling data set of the form the command
// opens: a form that works on its caller's current record reads it with callingDataSet() once it is shown.
#include <QObject>

class TDataSet;

namespace vamo::shell {

// The calling data set handed to the form; null when none was (or it is gone).
TDataSet* callingDataSet(const QObject* form);
void setCallingDataSet(QObject* form, TDataSet* dataSet);

// While it lives, the first base form that is shown without a calling data set receives `dataSet`; the opening
// of a registered form runs inside it. Does nothing for a null data set.
class CallingDataSetHandover : public QObject {
public:
    explicit CallingDataSetHandover(TDataSet* dataSet);
    ~CallingDataSetHandover() override;
    CallingDataSetHandover(const CallingDataSetHandover&) = delete;
    CallingDataSetHandover& operator=(const CallingDataSetHandover&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    TDataSet* dataSet_;
    bool installed_ = false;
};

} // namespace vamo::shell
