/*
 * Applies the main window's look from the BasisDefs list "Design": LoadDesignTxt reads the design
 * file, fills in defaults, writes back what changed, and applies colour, title, logo and the
 * per-computer zoom to the MDI area. A context menu on the area's viewport switches and chooses
 * the skin and sets the zoom. Each choice goes into the list and the design file through
 * storeDesignValue. While a skin is active, an application-wide event filter skins forms as they
 * are shown. The skinned windows are remembered, so that switching the skin off or changing it
 * first undoes them.
 */
#include "shell/design/MainDesign.h"

#include "admin/logon/NameValueFile.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/Helpers.h"
#include "framework/core/MessageDialog.h"
#include "framework/core/Paths.h"
#include "framework/core/Translation.h"
#include "framework/db/TsDatabase.h"
#include "framework/forms/Component.h"
#include "framework/forms/TsForm.h"
#include "shell/design/DesignFile.h"
#include "shell/design/WindowSizes.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QStyle>
#include <QToolBar>

namespace vamo::design {

namespace {

// Both the name of the BasisDefs list and the data root's subfolder.
const QString kDesign = QStringLiteral("Design");
// Each step becomes a checkable menu item. A stored zoom outside these steps, such as 110, leaves
// every item unchecked.
constexpr int kZoomSteps[] = {100, 125, 150, 200};
// Holds each toolbar's icon size from its first scaling, so later zooms scale from that base
// rather than compounding. A base of 24 gives 36 at 150, then 48 at 200, not 72.
const char* const kBaseIconSize = "vamoBaseIconSize";

QString progName() { return BasisDefs().GetValue(QStringLiteral("ProgName")); }
QString computer() { return BasisDefs().GetValue(QStringLiteral("RechnerName")); }
QStringList& designList() { return BasisDefs().List(kDesign); }

bool sameFolder(const QString& a, const QString& b)
{
    return QDir::cleanPath(QFileInfo(a).absoluteFilePath()).compare(QDir::cleanPath(QFileInfo(b).absoluteFilePath()),
                                                                     Qt::CaseInsensitive) == 0;
}

// A widget whose stored Tag is 99 is never skinned.
bool excludedFromSkin(const QWidget* w) { return forms::storedInt(w, QStringLiteral("Tag")) == 99; }

// Re-polishing makes the style sheet already in force pick up the marks just set on the control.
void repolish(QWidget* w)
{
    w->style()->unpolish(w);
    w->style()->polish(w);
}

} // namespace

MainDesign::MainDesign(MainDesignSetup setup) : setup_(std::move(setup))
{
    // Both colours start as the palette's button colour, so a colour text that sStrToColor cannot
    // read has a fallback even before the design file is loaded.
    desktopColor_ = designColor_ = QApplication::palette().color(QPalette::Button);
    QWidget* viewport = setup_.area->viewport();
    logo_ = new QLabel(viewport);
    logo_->setObjectName(QStringLiteral("IM_Logo"));
    logo_->setAttribute(Qt::WA_TransparentForMouseEvents);
    logo_->hide();
    info_ = new QLabel(viewport);
    info_->setObjectName(QStringLiteral("LA_Info"));
    info_->setAttribute(Qt::WA_TransparentForMouseEvents);
    info_->setTextFormat(Qt::PlainText);
    // Only viewport events are filtered here; the application-wide filter is installed only while
    // a skin is active.
    viewport->installEventFilter(this);
    buildMenu();
    placeLabels();
}

// The application may already be gone when this object is destroyed, hence the check.
MainDesign::~MainDesign()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

void MainDesign::buildMenu()
{
    menu_ = new QMenu(setup_.area);
    menu_->setObjectName(QStringLiteral("PM_Design"));
    pmOn_ = menu_->addAction(sTranslate(QStringLiteral("Look && Feel"), QStringLiteral("Haupt_2478")));
    pmOn_->setObjectName(QStringLiteral("PM_ON"));
    pmOn_->setCheckable(true);
    // The action is passed as sender, so a click takes the storing branch of PM_ONClick. A
    // checkable action has already toggled its check when triggered fires.
    connect(pmOn_, &QAction::triggered, this, [this] { PM_ONClick(pmOn_); });
    pmLoad_ = menu_->addAction(QStringLiteral("Look && Feel laden"));
    pmLoad_->setObjectName(QStringLiteral("PM_Load"));
    connect(pmLoad_, &QAction::triggered, this, [this] { PM_LoadClick(); });
    menu_->addSeparator();
    for (int zoom : kZoomSteps) {
        QAction* item = menu_->addAction(QStringLiteral("%1 %").arg(zoom));
        item->setObjectName(QStringLiteral("N%1").arg(zoom));
        item->setCheckable(true);
        item->setData(zoom); // the item's Tag
        connect(item, &QAction::triggered, this, [this, zoom] { N75Click(zoom); });
        zoomItems_.append(item);
    }
}

QString MainDesign::designFolder() const { return vamo::paths::join(setup_.dataRoot, kDesign); }

QString MainDesign::skinFolder() const
{
    // The folder lookupFolder finds for Design/Skin holding *.skn files; without one, <data
    // root>/Design/Skin.
    return vamo::paths::lookupFolder(setup_.folders, QStringLiteral("Design/Skin"), {QStringLiteral("*.skn")})
        .value_or(vamo::paths::join(designFolder(), QStringLiteral("Skin")));
}

void MainDesign::storeDesignValue(const QString& key, const QString& value)
{
    // The list is set before the file, so the value holds for the session even when the write
    // throws.
    logon::SetLineValue(designList(), key, value);
    try {
        setDesignFileValues(designFilePath(setup_.dataRoot, progName()), {{key, value}});
    } catch (const std::exception&) {
        // A design file that cannot be written keeps the value for this session.
    }
}

void MainDesign::LoadDesignTxt()
{
    TBasisDefs& defs = BasisDefs();
    const QString prog = progName();
    QStringList& design = designList();
    QStringList loaded;
    // Trailing empty lines are dropped before the copy into loaded. Without a file, loaded stays
    // empty, so every default counts as changed and a first start writes the file.
    if (const auto file = vamo::paths::lookup(setup_.folders, QStringLiteral("Design/") + designFileName(prog))) {
        design = logon::ReadLinesFile(*file).value_or(QStringList());
        while (!design.isEmpty() && design.last().isEmpty())
            design.removeLast();
        loaded = design;
    }
    design = designWithDefaults(design, prog);

    designColor_ = sStrToColor(logon::LineValue(design, QStringLiteral("DesktopColor")),
                               QApplication::palette().color(QPalette::Button));
    setDesktopColor(designColor_);
    const QString title = logon::LineValue(design, QStringLiteral("ProgTitle")).trimmed();
    if (!title.isEmpty()) {
        defs.SetValue(QStringLiteral("ProgTitle"), title);
        if (setup_.captionChanged)
            setup_.captionChanged();
    }
    const QString logo = logon::LineValue(design, QStringLiteral("DESKTOPLOGO")).trimmed();
    // A value isSafeFileName accepts is looked up under Design/ in the folders, and a failed
    // lookup hides the logo. Any other value is used as a stored path.
    if (vamo::paths::isSafeFileName(logo))
        showLogo(vamo::paths::lookup(setup_.folders, QStringLiteral("Design/") + logo).value_or(QString()));
    else
        showLogo(vamo::paths::fromStored(logo));

    // Only the keys the defaults changed are written. The file's re-read lines then replace the
    // list, so other writers' lines appear in it.
    if (const KeyValues changed = changedValues(loaded, design); !changed.isEmpty()) {
        try {
            design = setDesignFileValues(designFilePath(setup_.dataRoot, prog), changed);
        } catch (const std::exception&) {
            // Not writable: the defaults hold for this session.
        }
    }

    // zoom_ starts at 100, so a first load at 100 scales nothing; scaling always works from the
    // remembered zoom.
    const int zoom = zoomOf(design, computer());
    defs.SetValue(QStringLiteral("Zoom"), QString::number(zoom));
    if (zoom != zoom_)
        scaleMainWindow(zoom, zoom_);
    zoom_ = zoom;
    CheckZoomItem();
}

void MainDesign::LoadMandantColor()
{
    TBasisDefs& defs = BasisDefs();
    for (const QString& name : {QStringLiteral("StdHighColor"), QStringLiteral("StdTreeColor")})
        defs.SetValue(name, defs.GetListValue(QStringLiteral("Bediener"), name)); // empty: the framework's default
    const QString prog = progName();
    const QString color = defs.GetListValue(QStringLiteral("Mandant"), prog + QStringLiteral("_DesktopColor"));
    // Only the desktop colour changes; designColor_ stays the design file's colour and serves as
    // the fallback for unreadable text.
    if (!color.trimmed().isEmpty())
        setDesktopColor(sStrToColor(color, designColor_));
    const QString logo = defs.GetListValue(QStringLiteral("Mandant"), prog + QStringLiteral("_DESKTOPLOGO")).trimmed();
    if (logo.isEmpty())
        return;
    QString file = vamo::paths::fromStored(logo);
    // A bare name is searched for regardless of case in MandPfad. A logo that is not found leaves
    // the design file's logo in place.
    if (vamo::paths::isSafeFileName(logo))
        file = vamo::paths::findNoCase(vamo::paths::fromStored(defs.GetValue(QStringLiteral("MandPfad"))), logo)
                   .value_or(QString());
    if (!file.isEmpty() && QFileInfo::exists(file))
        showLogo(file);
}

void MainDesign::setDesktopColor(const QColor& color)
{
    desktopColor_ = color;
    setup_.area->setBackground(color);
}

void MainDesign::showLogo(const QString& file)
{
    const QPixmap picture = file.isEmpty() ? QPixmap() : QPixmap(file);
    // An empty or unreadable file gives a null pixmap.
    if (picture.isNull()) {
        // A picture that cannot be read shows nothing.
        logo_->clear();
        logo_->hide();
        return;
    }
    logo_->setPixmap(picture);
    logo_->adjustSize();
    logo_->show();
    placeLabels();
}

void MainDesign::ShowInfoLabel(TsDatabase* db)
{
    TBasisDefs& defs = BasisDefs();
    QString text = QStringLiteral("Version %1").arg(defs.GetValue(QStringLiteral("ProgVersion")));
    if (db && db->Connected()) {
        // For a remote database the host is the text before the first ':', so "srv:/data/x.fdb"
        // gives "srv"; a local one shows this computer's name. A failing version query leaves the
        // version empty.
        const QString host = db->IsRemote() ? db->DatabaseName().section(QLatin1Char(':'), 0, 0) : computer();
        QString version;
        try {
            const QVariantList row =
                db->SelectRow(QStringLiteral("select rdb$get_context('SYSTEM', 'ENGINE_VERSION') from rdb$database"));
            if (!row.isEmpty())
                version = row.value(0).toString();
        } catch (const std::exception&) {
        }
        text += sTranslateFmt(QStringLiteral("\\nServer:\\t\\t%s * %s"), QStringLiteral("Haupt_1293"), {host, version});
    }
    info_->setText(text);
    info_->adjustSize();
    placeLabels();
    info_->repaint();
}

void MainDesign::placeLabels()
{
    const QRect r = setup_.area->viewport()->rect();
    info_->adjustSize();
    // The info label sits 8 px from the left and bottom, clamped at 0 in a viewport shorter than
    // the label. The logo is centred only while shown.
    info_->move(8, std::max(0, r.height() - info_->height() - 8));
    if (logo_->isVisible())
        logo_->move((r.width() - logo_->width()) / 2, (r.height() - logo_->height()) / 2);
    // Both labels go beneath the viewport's other children, so the MDI windows stay above them.
    info_->lower();
    logo_->lower();
}

void MainDesign::scaleMainWindow(int newZoom, int oldZoom)
{
    if (newZoom <= 0 || oldZoom <= 0 || newZoom == oldZoom)
        return;
    QFont font = QApplication::font();
    // The size comes from the application font, not the current menu font: 9 pt at 150 gives 13.5
    // pt.
    font.setPointSizeF(font.pointSizeF() * newZoom / 100.0);
    setup_.main->menuBar()->setFont(font);
    for (QToolBar* bar : setup_.main->findChildren<QToolBar*>()) {
        if (!bar->property(kBaseIconSize).isValid())
            bar->setProperty(kBaseIconSize, bar->iconSize());
        bar->setIconSize(bar->property(kBaseIconSize).toSize() * newZoom / 100);
    }
}

void MainDesign::N75Click(int zoom)
{
    // Zero or a negative zoom is ignored.
    if (zoom <= 0)
        return;
    TBasisDefs& defs = BasisDefs();
    if (zoom != currentZoom()) {
        // The result is ignored, so the zoom changes even when a form stays open.
        if (setup_.closeAllChildren)
            setup_.closeAllChildren(); // a form that refuses stays open
        defs.SetValue(QStringLiteral("Zoom"), QString::number(zoom));
        storeDesignValue(zoomKey(computer()), QString::number(zoom));
        scaleMainWindow(zoom, zoom_);
        zoom_ = zoom;
    }
    CheckZoomItem();
}

void MainDesign::CheckZoomItem()
{
    const int zoom = currentZoom();
    for (QAction* item : zoomItems_)
        item->setChecked(item->data().toInt() == zoom);
}

void MainDesign::PM_ONClick(QAction* sender)
{
    const QString key = skinKey(computer());
    if (!sender) {
        // Start-up path: only a value isSafeFileName accepts is looked up under Design/Skin/. The
        // switch is on only when that file exists and the stored choice is on.
        const SkinChoice choice = skinChoiceOf(designList(), computer());
        skinFile_.clear();
        if (vamo::paths::isSafeFileName(choice.file))
            skinFile_ = vamo::paths::lookup(setup_.folders, QStringLiteral("Design/Skin/") + choice.file).value_or(QString());
        pmOn_->setChecked(!skinFile_.isEmpty() && choice.on);
    } else if (!skinFile_.isEmpty()) {
        // A click stores the skin's name and on-state only when it differs from the list's value,
        // which spares a file write. Without a skin file nothing is stored.
        const QString value = skinValue(QFileInfo(skinFile_).fileName(), pmOn_->isChecked());
        if (value != logon::LineValue(designList(), key))
            storeDesignValue(key, value);
    }
    applySkinState();
}

void MainDesign::setSkinOn(bool on)
{
    pmOn_->setChecked(on);
    // Goes through the click path, so the state is stored as well as applied.
    PM_ONClick(pmOn_);
}

void MainDesign::applySkinState()
{
    // Without a skin file the skin cannot be on.
    if (skinFile_.isEmpty())
        pmOn_->setChecked(false);
    bool on = pmOn_->isChecked();
    if (on) {
        if (setup_.closeAllChildren)
            setup_.closeAllChildren(); // a refusal is ignored
        // If the file cannot be read, skin_ is empty, and the switch and skinActive_ both end up
        // off.
        skin_ = readSkinFile(skinFile_);
        on = skin_.has_value();
        pmOn_->setChecked(on);
    }
    // Off first: the marks and sheets of the skin before go.
    for (const QPointer<QWidget>& w : skinnedWindows_) {
        if (!w)
            continue;
        w->setStyleSheet(QString());
        for (QWidget* c : w->findChildren<QWidget*>())
            unskinControl(c);
    }
    skinnedWindows_.clear();
    // Removed first and installed again only while on, so the filter is present exactly while
    // skinActive_ is true.
    qApp->removeEventFilter(this);
    skinActive_ = on;
    if (on) {
        skinWindow(setup_.main);
        // Only the main window and visible forms not tagged 99 are skinned now; hidden forms get
        // their skin from the Show event.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != setup_.main && qobject_cast<forms::TsForm*>(w) && w->isVisible() && !excludedFromSkin(w))
                skinWindow(w);
        qApp->installEventFilter(this);
    }
    // The text before the first '-' is kept, so repeated calls replace the appended file name
    // instead of stacking names.
    QString caption = pmOn_->text().section(QLatin1Char('-'), 0, 0).trimmed();
    if (!skinFile_.isEmpty())
        caption += QStringLiteral("  -  '") + QFileInfo(skinFile_).fileName() + QLatin1Char('\'');
    pmOn_->setText(caption);
    SK_DesignSkinChanged();
}

void MainDesign::SK_DesignSkinChanged()
{
    BasisDefs().SetValue(QStringLiteral("Designmodus"), skinActive_ ? QStringLiteral("1") : QStringLiteral("0"));
}

void MainDesign::skinWindow(QWidget* window)
{
    if (!window || !skin_)
        return;
    for (QWidget* c : window->findChildren<QWidget*>())
        SK_DesignSkinControl(c, *skin_);
    window->setStyleSheet(effectiveStyleSheet(*skin_));
    // QPointer lets the undo loop skip windows closed since.
    skinnedWindows_.append(window);
}

void MainDesign::applySkin(QWidget* window)
{
    if (!skinActive_ || !window || excludedFromSkin(window))
        return;
    if (window->isWindow())
        skinWindow(window);
    else
        markControls(window);
}

void MainDesign::markControls(QWidget* form)
{
    // A form inside another window takes that window's sheet; its controls get their marks.
    for (QWidget* c : form->findChildren<QWidget*>()) {
        // skinActive_ is true only after readSkinFile gave a skin, so skin_ holds a value here.
        SK_DesignSkinControl(c, *skin_);
        repolish(c);
    }
}

QString MainDesign::designFile() const { return skinActive_ ? skinFile_ : QString(); }

bool MainDesign::OD_DesignCanClose(const QString& chosenFile)
{
    // The chosen file's folder must equal Design/Skin under one of the lookup folders, or
    // skinFolder().
    const QString folder = QFileInfo(chosenFile).absolutePath();
    for (const QString& base : setup_.folders)
        if (const auto skins = vamo::paths::findNoCase(base, QStringLiteral("Design/Skin")); skins && sameFolder(folder, *skins))
            return true;
    if (sameFolder(folder, skinFolder()))
        return true;
    sMessageDlg(QStringLiteral("!"), QStringLiteral("Hinweis"),
                QStringLiteral("Ungültiges Verzeichnis: '%s'\r\n\r\nBitte wechseln Sie ins Verzeichnis: '%s'"),
                QStringLiteral("haupt_2551"), {QDir::toNativeSeparators(folder), QDir::toNativeSeparators(skinFolder())});
    return false;
}

void MainDesign::PM_LoadClick()
{
    const QString folder = skinFolder();
    // After a refused folder the dialog opens again; only a cancel or an accepted file ends the
    // loop.
    for (;;) {
        std::optional<QString> chosen;
        if (chooseSkinFile) {
            // When set, the chooseSkinFile seam replaces the file dialog.
            chosen = chooseSkinFile(folder, skinFile_);
        } else {
            const QString file = QFileDialog::getOpenFileName(setup_.main, QStringLiteral("Look && Feel laden"),
                                                              skinFile_.isEmpty() ? folder : skinFile_,
                                                              QStringLiteral("Skin Dateien (*.skn)"));
            if (!file.isEmpty())
                chosen = file;
        }
        if (!chosen)
            return;
        if (!OD_DesignCanClose(*chosen))
            continue;
        skinFile_ = *chosen;
        pmOn_->setChecked(true);
        PM_ONClick(pmOn_);
        return;
    }
}

bool MainDesign::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == setup_.area->viewport()) {
        if (e->type() == QEvent::ContextMenu) {
            // The context menu event is consumed. Other viewport events pass on, with a resize
            // re-placing the labels.
            menu_->popup(static_cast<QContextMenuEvent*>(e)->globalPos());
            return true;
        }
        if (e->type() == QEvent::Resize)
            placeLabels();
        return false;
    }
    if (e->type() == QEvent::Show && skinActive_ && skin_) {
        if (auto* form = qobject_cast<forms::TsForm*>(watched)) {
            if (form->isWindow()) {
                // A top-level form is skinned once, even when shown again; an embedded form gets
                // its marks at every show.
                if (!excludedFromSkin(form) && !skinnedWindows_.contains(form))
                    skinWindow(form);
            } else {
                markControls(form);
            }
        }
    }
    return false;
}

} // namespace vamo::design
