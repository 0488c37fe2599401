/*
 * Implements the logon service with the TAnmeldung dialog. logon builds a fresh dialog from the
 * stored options and the request, then runs it modally in a local event loop. connected and
 * connection read the shared session connection. logout hands over to DatabaseLogout when that
 * connection is BasisDefs' own database; otherwise it releases the operator session itself and
 * then closes the connection.
 */
#include "shell/main/DialogLogon.h"

#include "admin/logon/TAnmeldung.h"
#include "framework/core/BasisDefs.h"
#include "framework/db/TsDatabase.h"
#include "framework/table/Locking.h"

#include <QComboBox>
#include <QEventLoop>
#include <QLineEdit>
#include <exception>

namespace vamo::shell {

DialogLogon::DialogLogon(Options options) : options_(std::move(options)) {}

bool DialogLogon::logon(const LogonRequest& request)
{
    logon::LogonProcess::Environment env;
    env.dataRoot = options_.dataRoot;
    env.connect = options_.connect;
    env.db = options_.db;
    env.lock = options_.lock;
    TAnmeldung dialog(std::move(env), request.owner);
    if (!request.caption.isEmpty())
        dialog.setWindowTitle(request.caption);
    dialog.ShowClientList(request.firstLogon);
    dialog.ED_Bediener->setCurrentText(request.operatorName);
    dialog.ED_Codewort->setText(request.password);
    dialog.AutoLogon = request.autoSubmit;
    // prepare runs after the request's values are filled in, so it sees them and may override
    // them.
    if (options_.prepare)
        options_.prepare(dialog);

    // Modal in a loop of its own (a logon that submits itself runs in it). A dialog ended while it is being shown,
    // before the loop could run, leaves nothing to wait for.
    int code = -1;
    QEventLoop loop;
    // Only the first finished result is kept; a later signal just quits the loop again.
    QObject::connect(&dialog, &QDialog::finished, &loop, [&](int result) {
        if (code < 0)
            code = result;
        loop.quit();
    });
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    // A dialog that already finished during show(), such as one submitting itself, has set code,
    // so the loop is never started and nothing waits for a signal that has already passed.
    if (code < 0)
        loop.exec(QEventLoop::DialogExec);
    return code == QDialog::Accepted;
}

bool DialogLogon::connected() const { return options_.db && options_.db->Connected(); }

void DialogLogon::logout()
{
    if (!connected())
        return;
    // For the program-wide database, DatabaseLogout does the whole logout and nothing below runs.
    if (BasisDefs().Database == options_.db) {
        DatabaseLogout();
        return;
    }
    // The exception is held as an exception_ptr so that Close still runs, and the original
    // exception type is rethrown afterwards.
    std::exception_ptr failure;
    try {
        table::releaseOperatorSession(*options_.db);
    } catch (...) {
        failure = std::current_exception();
    }
    options_.db->Close();
    if (failure)
        std::rethrow_exception(failure);
}

ConnectionInfo DialogLogon::connection() const
{
    // Without a connection, every field of the result is empty.
    if (!connected())
        return {};
    return {options_.db->DatabaseName(), options_.db->params().user, options_.db->params().password};
}

} // namespace vamo::shell
