// The main window's update check, desktop link and live update.
#include "shell/main/TFHaupt.h"

#include "framework/core/BasisDefs.h"
#include "framework/core/Helpers.h"
#include "framework/core/Paths.h"
#include "framework/db/TsDatabase.h"
#include "shell/dispatch/DispatchServices.h"
#include "shell/update/LinkLabel.h"
#include "shell/update/LiveUpdate.h"
#include "shell/update/UpdateCheck.h"

#include <QSettings>
#include <QStatusBar>

namespace vamo::shell {

namespace {

// Read anew on every call, so each update-check call below gets the current PROGVERSION value.
QString programVersion() { return BasisDefs().GetValue(QStringLiteral("PROGVERSION")); }

} // namespace

// Must run before LeseLiveUpdate, BRQLive_Prog, AnzeigeLiveText and LA_LinkMouseDown, which use
// updateCheck_ without a null check; the text label stretches over the status bar and the link
// sits in its permanent area.
void TFHaupt::createLiveUpdate()
{
    auto* link = new update::LinkLabel(this);
    link->setObjectName(QStringLiteral("LA_Link"));
    link->setCursor(Qt::PointingHandCursor);
    connect(link, &update::LinkLabel::pressed, this, &TFHaupt::LA_LinkMouseDown);
    LA_Link = link;
    LA_LiveText = new QLabel(this);
    LA_LiveText->setObjectName(QStringLiteral("LA_LiveText"));
    statusBar()->addWidget(LA_LiveText, 1);
    statusBar()->addPermanentWidget(LA_Link);

    const QString name = BasisDefs().GetValue(QStringLiteral("ProgName"));
    update::UpdateCheckSetup check;
    check.dataRoot = setup_.dataRoot;
    check.progName = name;
    check.settings = update::readUpdateSettings(vamo::paths::shippedDir(), name);
    // The check calls this when it needs the proxy sources; each call rereads them and writes the
    // derived web-deploy proxy into the settings before answering them.
    check.proxySources = [this, name] {
        const update::ProxySources sources = update::readProxySources(setup_.dataRoot, name, *settings_);
        update::writeWebDeploy(*settings_, update::SetupProxy(sources));
        return sources;
    };
    check.openUrl = [this](const QUrl& url) { return setup_.desktop->openUrl(url); };
    updateCheck_ = new update::UpdateCheck(std::move(check), LA_Link, LA_LiveText, this);
    AnzeigeLiveText();
}

void TFHaupt::LeseLiveUpdate()
{
    TBasisDefs& defs = BasisDefs();
    // Both values come from the operator's list (Bediener): its entries LiveUpdate and LiveTage.
    updateCheck_->LeseLiveUpdate(defs.GetListValue(QStringLiteral("Bediener"), QStringLiteral("LiveUpdate")),
                                 defs.GetListValue(QStringLiteral("Bediener"), QStringLiteral("LiveTage")), programVersion());
}

void TFHaupt::BRQLive_Prog() { updateCheck_->BRQLive_Prog(programVersion()); }

void TFHaupt::AnzeigeLiveText() { updateCheck_->AnzeigeLiveText(programVersion()); }

void TFHaupt::LA_LinkMouseDown(Qt::MouseButton button) { updateCheck_->LA_LinkMouseDown(button); }

void TFHaupt::LiveUpdate()
{
    TBasisDefs& defs = BasisDefs();
    const QString name = defs.GetValue(QStringLiteral("ProgName"));
    update::LiveUpdateContext c;
    c.programFolder = setup_.programFolder;
    c.settings = update::readUpdateSettings(vamo::paths::shippedDir(), name);
    c.proxy = update::readProxySources(setup_.dataRoot, name, *settings_);
    update::writeWebDeploy(*settings_, update::SetupProxy(c.proxy));
    // The update gets the connection only while it is open; otherwise nullptr.
    c.database = DB_FIBPlus && DB_FIBPlus->Connected() ? DB_FIBPlus : nullptr;
    c.ownSession = defs.GetValue(QStringLiteral("BED_PROG"));
    c.progName = name;
    // True only when Ctrl and Shift are both held at the moment of the call.
    c.alternativeHost = sKeyDown(Qt::Key_Control) && sKeyDown(Qt::Key_Shift);
    // The update is handed a way to close the main window and gets close()'s answer, false when
    // the close was refused.
    update::LiveUpdate(c, [this] { return close(); });
}

} // namespace vamo::shell
