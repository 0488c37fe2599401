/*
 * The navigator bar of a form: a frame holding a left tool bar of command buttons, text speed
 * buttons and a right exit bar, all rebuilt from the options and menu entries each time one
 * changes. A data link to the main data source re-enables the buttons on every change of the data
 * set and fills in default values when a record is inserted; a second link only records a master
 * source, which stops the automatic opening. A click goes first to the form's OnButtonClick and
 * then, unless vetoed, moves, inserts, deletes, posts or cancels in the data set, or runs the
 * lookup dialog of ExecuteDialog. The first paint queues the opening of the data set, and holding
 * PRIOR or NEXT repeats the click on a timer.
 */
#include "framework/grid/TsNavBar.h"

#include "framework/controls/UserAction.h"
#include "framework/core/Errors.h"
#include "framework/core/Helpers.h"
#include "framework/core/MessageDialog.h"
#include "framework/core/Translation.h"
#include "framework/data/DataSet.h"
#include "framework/data/DataSource.h"
#include "framework/data/Field.h"
#include "framework/forms/TsForm.h"
#include "framework/grid/GridColumn.h"
#include "framework/grid/NavBarImages.h"
#include "framework/grid/NavBarOverflow.h"

#include <QAction>
#include <QRegularExpression>
#include <QWidgetAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace vamo::grid {

// Only a link made with main true reacts to the data set; the master link reacts to nothing and
// exists so that MasterSource can be read.
class TsNavBar::Link : public TDataLink {
public:
    Link(TsNavBar& bar, bool main) : bar_(bar), main_(main) {}

protected:
    void ActiveChanged() override
    {
        if (main_)
            bar_.UpdateButtons();
    }
    void DataSetChanged() override
    {
        if (main_)
            bar_.UpdateButtons();
    }
    void EditingChanged() override
    {
        // An insert fills in Dialog.Default first, so the buttons are updated against the record
        // with its defaults set.
        if (main_) {
            bar_.applyDefaults();
            bar_.UpdateButtons();
        }
    }

private:
    TsNavBar& bar_;
    bool main_;
};

namespace {

// Null-safe; dsSetKey does not count as editing here, unlike the editing check in ExecuteDialog.
bool isEditing(const TDataSet* ds) { return ds && (ds->State() == dsEdit || ds->State() == dsInsert); }

QStringList lines(const QString& text)
{
    // Any of CRLF, LF or CR ends a line and empty lines are dropped: "A=1\r\n\r\nB=2" gives two
    // lines.
    return text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")), Qt::SkipEmptyParts);
}

} // namespace

TsNavBar::TsNavBar(QWidget* parent)
    : QFrame(parent),
      link_(std::make_unique<Link>(*this, true)),
      masterLink_(std::make_unique<Link>(*this, false)),
      toolBar_(new QToolBar(this)),
      exitBar_(new QToolBar(this)),
      timer_(new QTimer(this))
{
    // The height uses whatever buttonSize_ holds until Loaded scales it and sets it again.
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    toolBar_->setObjectName(QStringLiteral("TOOLBAR"));
    exitBar_->setObjectName(QStringLiteral("EXITBAR"));
    for (QToolBar* b : {toolBar_, exitBar_}) {
        b->setMovable(false);
        b->setFloatable(false);
        b->setStyleSheet(QStringLiteral("QToolBar { border: 0px; background: transparent; }"));
        // Both bars get the same look and an overflow menu for buttons that do not fit.
        installOverflowMenu(b);
    }
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    layout->addWidget(toolBar_);
    // The stretch pushes the exit bar to the right edge; speed buttons are later inserted at
    // layout indexes 0, 1, … and so sit left of the tool bar in build order.
    layout->addStretch(1);
    layout->addWidget(exitBar_);
    timer_->setObjectName(QStringLiteral("Timer"));
    // Errors thrown by a repeated click cannot leave the event loop, so they are shown here.
    connect(timer_, &QTimer::timeout, this, [this] {
        try {
            RepeatTick();
        } catch (const std::exception& e) {
            controls::showActionError(e, QStringLiteral("!"));
        }
    });
    // By default the GRID dialog moves the data set to the chosen row instead of writing the reply
    // into the record.
    Dialog.Locate = true;
    setFixedHeight(buttonSize_ + 5 + 2);
}

TsNavBar::~TsNavBar()
{
    // Stopped first so that no repeat tick clicks a button while the bar is being destroyed.
    timer_->stop();
    qDeleteAll(menus_); // drop-down menus have no parent
}

TDataSource* TsNavBar::DataSource() const { return link_->DataSource(); }

void TsNavBar::SetDataSource(TDataSource* source)
{
    link_->SetDataSource(source);
    // During Loaded the buttons are updated once at its end instead.
    if (!loading_)
        UpdateButtons();
}

TDataSource* TsNavBar::MasterSource() const { return masterLink_->DataSource(); }

void TsNavBar::SetMasterSource(TDataSource* source) { masterLink_->SetDataSource(source); }

void TsNavBar::SetOptions(TsNavBarOptions options)
{
    // An unchanged value does not rebuild; every setter below rebuilds the whole bar.
    if (options == options_)
        return;
    options_ = options;
    BuildButtons(false);
}

void TsNavBar::SetPrintermenu(const QString& entries)
{
    printerMenu_ = entries;
    BuildButtons(false);
}

void TsNavBar::SetFiltermenu(const QString& entries)
{
    filterMenu_ = entries;
    BuildButtons(false);
}

void TsNavBar::SetUserdef(const QString& text)
{
    userDef_ = text;
    BuildButtons(false);
}

TDataSet* TsNavBar::dataSet() const
{
    TDataSource* s = DataSource();
    return s ? s->DataSet() : nullptr;
}

QWidget* TsNavBar::ownerForm() const
{
    // The nearest TsForm among the parents; without one the top-level window, or null when the bar
    // itself is that window.
    for (QWidget* p = parentWidget(); p; p = p->parentWidget())
        if (qobject_cast<forms::TsForm*>(p))
            return p;
    return window() != this ? window() : nullptr;
}

int TsNavBar::recht() const { return forms::formRecht(this); }

void TsNavBar::Loaded()
{
    loading_ = true;
    buttonSize_ = 28;
    imageHeight_ = 18;
    // A Zoom of 0 is stored as 100, so later readers of the setting see a value.
    if (BasisDefs().GetInt(QStringLiteral("Zoom")) == 0)
        BasisDefs().SetInt(QStringLiteral("Zoom"), 100);
    const int zoom = effectiveZoom(BasisDefs().GetInt(QStringLiteral("Zoom")));
    if (CanScale) {
        // At an effective zoom of 150 the buttons become 42 pixels and the images 27, so the bar
        // is 49 pixels high.
        buttonSize_ = mulDiv(buttonSize_, zoom, 100);
        imageHeight_ = mulDiv(imageHeight_, zoom, 100);
    }
    setFixedHeight(buttonSize_ + 5 + 2);
    BuildButtons(true);
    loading_ = false;
    // loading_ is cleared first so this last update is not skipped.
    UpdateButtons();
}

QPixmap TsNavBar::Image(int index) const { return navImage(index, imageHeight_); }

void TsNavBar::clearButtons()
{
    // Deleted later: the button whose click rebuilds the bar is still running its handler.
    for (QToolBar* b : {toolBar_, exitBar_}) {
        const auto actions = b->actions();
        for (QAction* a : actions) {
            if (auto* wa = qobject_cast<QWidgetAction*>(a))
                if (QWidget* w = wa->defaultWidget()) {
                    // Buttons wait for deferred deletion as children of the bars; clearing the
                    // name keeps Button from finding them by their word.
                    w->setObjectName(QString());
                    w->hide();
                }
            b->removeAction(a);
            a->deleteLater();
        }
    }
    for (QWidget* w : speedButtons_) {
        w->setObjectName(QString());
        w->hide();
        w->deleteLater();
    }
    speedButtons_.clear();
    for (QMenu* m : menus_)
        m->deleteLater();
    menus_.clear();
    // A rebuild drops the held button, so a running repeat stops at its next tick.
    repeatButton_ = nullptr;
}

void TsNavBar::BuildButtons(bool loading)
{
    clearButtons();
    const NavBarBuild build = buildNavBar({options_, loading, !printerMenu_.trimmed().isEmpty(),
                                          !filterMenu_.trimmed().isEmpty(), alignedTopOrBottom});
    // buildNavBar may change the options, and the bar keeps what it returns.
    options_ = build.options;
    gridMode_ = options_.has(nbGridButton);
    toolBar_->setVisible(build.toolBarVisible);
    exitBar_->setVisible(build.exitBarVisible);
    // The icon width stays 18 while its height follows the zoom set in Loaded.
    const QSize iconSize(18, imageHeight_);
    auto* layout = static_cast<QHBoxLayout*>(this->layout());
    int speedIndex = 0;
    for (const NavItem& item : build.items) {
        if (item.kind == NavItemKind::SpeedButton) {
            // Speed buttons live in the frame's layout, not in a tool bar, and are enabled by the
            // rights level alone.
            auto* b = new QToolButton(this);
            b->setObjectName(item.word);
            b->setText(sTranslate(item.hint, item.hintKey));
            b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            b->setIcon(QIcon(navGlyph(item.word, 16, 16)));
            b->setAutoRaise(true);
            b->setFixedSize(90, buttonSize_);
            connect(b, &QToolButton::clicked, this, [this, b] {
                try {
                    ButtonClick(b);
                } catch (const std::exception& e) {
                    controls::showActionError(e, QStringLiteral("!"));
                }
            });
            layout->insertWidget(speedIndex++, b);
            speedButtons_ << b;
            continue;
        }
        QToolBar* bar = item.place == NavBarPlace::ExitBar ? exitBar_ : toolBar_;
        QAction* before = bar->actions().value(0, nullptr);
        QWidget* w = nullptr;
        if (item.kind == NavItemKind::Divider) {
            w = new QWidget(bar);
            w->setObjectName(item.word);
            w->setFixedWidth(8);
        } else {
            auto* b = new QToolButton(bar);
            b->setObjectName(item.word);
            b->setIconSize(iconSize);
            b->setIcon(QIcon(Image(item.image)));
            b->setToolTip(sTranslate(item.hint, item.hintKey));
            b->setAutoRaise(true);
            b->setFixedSize(buttonSize_, buttonSize_);
            // Watched for press and release, which arm and stop the repeat timer.
            b->installEventFilter(this);
            if (item.dropDown) {
                b->setPopupMode(QToolButton::MenuButtonPopup);
                b->setFixedWidth(buttonSize_ + 12);
                // Only PRIOR and FILTER (or PRINTER) get menu entries; other drop-down buttons
                // have an arrow without a menu.
                const QString entries = item.word == QLatin1String("PRINTER") ? printerMenu_
                                        : item.word == QLatin1String("FILTER") ? filterMenu_
                                                                                : QString();
                if (!entries.trimmed().isEmpty()) {
                    auto* menu = new QMenu();
                    menus_ << menu;
                    QStringList list;
                    // Entries are split at ';' and each action's Tag holds its index: "A;B" gives
                    // Tag 0 and 1, which OnReportClick reads from the action.
                    sSplitQuoted(entries, QLatin1Char(';'), list, false);
                    for (int i = 0; i < list.size(); ++i) {
                        QAction* a = menu->addAction(list[i]);
                        a->setProperty("Tag", i);
                        connect(a, &QAction::triggered, this, [this, a] {
                            if (OnReportClick)
                                OnReportClick(a);
                        });
                    }
                    b->setMenu(menu);
                }
            }
            connect(b, &QToolButton::clicked, this, [this, b] {
                try {
                    ButtonClick(b);
                } catch (const std::exception& e) {
                    controls::showActionError(e, QStringLiteral("!"));
                }
            });
            w = b;
        }
        // Each new button goes in front of those made before it.
        if (before)
            bar->insertWidget(before, w);
        else
            bar->addWidget(w);
    }
    UpdateButtons();
    update();
}

QWidget* TsNavBar::Button(const QString& word) const
{
    // Direct children only, case-insensitive, and tool buttons only, so a divider with the same
    // word is skipped; the tool bar is searched before the exit bar and speed buttons.
    for (const QObject* root : {static_cast<const QObject*>(toolBar_), static_cast<const QObject*>(exitBar_),
                                static_cast<const QObject*>(this)})
        for (QWidget* w : root->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (w->objectName().compare(word, Qt::CaseInsensitive) == 0 && qobject_cast<QToolButton*>(w))
                return w;
    return nullptr;
}

bool TsNavBar::ButtonEnabled(const QString& word) const
{
    QWidget* b = Button(word);
    return b && b->isEnabled();
}

void TsNavBar::UpdateButtons()
{
    NavBarState s;
    s.gridButtonMode = gridMode_;
    s.hasDataSource = DataSource() != nullptr;
    TDataSet* ds = dataSet();
    s.dataSetActive = ds && ds->Active();
    // On a closed data set bof, eof and editing keep their NavBarState defaults.
    if (s.dataSetActive) {
        s.bof = ds->Bof();
        s.eof = ds->Eof();
        s.editing = isEditing(ds);
    }
    s.enableInsert = EnableInsert;
    s.enableDelete = EnableDelete;
    s.recht = recht();
    const auto states = navButtonStates(s);
    // Words navButtonStates lists without a button in the bar are ignored.
    for (auto it = states.begin(); it != states.end(); ++it)
        if (QWidget* b = Button(it.key()))
            b->setEnabled(it.value());
    for (QWidget* b : speedButtons_)
        b->setEnabled(navActionAllowed(b->objectName(), s.recht));
}

void TsNavBar::applyDefaults()
{
    TDataSet* ds = dataSet();
    // Only a record in insert state gets the defaults, one "NAME=value" line per field.
    if (!ds || ds->State() != dsInsert || Dialog.Default.isEmpty())
        return;
    for (const QString& line : lines(Dialog.Default)) {
        // A line without '=' or beginning with it is skipped; the name is trimmed but the value is
        // not, so "STATUS= 1" writes " 1".
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        if (TField* f = ds->FindField(line.left(eq).trimmed()))
            f->SetAsString(line.mid(eq + 1));
    }
}

// The cancel question: a data set in edit or insert state is cancelled only when the user lets its input go.
static bool confirmCancelOf(TDataSet* ds)
{
    // A null or browsing data set passes without a question.
    if (!isEditing(ds))
        return true;
    if (sMessageDlg(QStringLiteral("?J_N"), BasisDefs().GetValue(QStringLiteral("ProgTitle")),
                    QStringLiteral("Wollen Sie die Eingabe verwerfen?"), QStringLiteral("snavbar_853"), {})
        != mrYes)
        return false;
    ds->Cancel();
    return true;
}

QRect TsNavBar::designedClientRect() const
{
    // The space left between the two bars, for what the form places there; it is clamped to zero
    // width when the bars overlap.
    const QMargins m = layout() ? layout()->contentsMargins() : QMargins();
    QRect r = rect().marginsRemoved(m);
    if (!toolBar_->isHidden())
        r.setLeft(r.left() + toolBar_->sizeHint().width());
    if (!exitBar_->isHidden())
        r.setRight(r.right() - exitBar_->sizeHint().width());
    if (r.width() < 0)
        r.setWidth(0);
    return r;
}

bool TsNavBar::ConfirmCancel() { return confirmCancelOf(dataSet()); }

void TsNavBar::Click(const QString& word)
{
    if (QWidget* b = Button(word))
        ButtonClick(b);
}

void TsNavBar::insertRecord(TDataSet* ds)
{
    // The paged table inserts a record with the next number of its number range and locates it.
    const QVariant keyFields = ds->property("KeyFields");
    // Any other data set, or a paged table without KeyFields, gets a plain Insert.
    if (ds->inherits("TsTable") && keyFields.isValid())
        ds->Lookup(keyFields.toString(), QVariant(QString()), QStringLiteral("zqFindEdit"));
    else
        ds->Insert();
}

void TsNavBar::focusFirstControl()
{
    QWidget* form = ownerForm();
    if (!form)
        return;
    // The first in child order, not tab order, that takes Tab focus, is enabled and visible; tool
    // buttons are skipped so the bar's own buttons never get it.
    for (QWidget* w : form->findChildren<QWidget*>())
        if (w->focusPolicy() & Qt::TabFocus && w->isEnabled() && w->isVisibleTo(form)
            && !qobject_cast<QToolButton*>(w)) {
            w->setFocus(Qt::OtherFocusReason);
            return;
        }
}

void TsNavBar::ButtonClick(QObject* sender)
{
    if (!sender)
        return;
    const QString word = sender->objectName().toUpper();
    // Nothing that writes beyond the form's rights level, neither in the bar nor in the form's handler (which
    // does DINSERT, DUPDATE and DDELETE itself); SAVE of a lookup list only closes it.
    if (!gridMode_ && !navActionAllowed(word, recht()))
        return;
    if (OnButtonClick) {
        bool ok = true;
        // The bar is disabled while the handler runs so that no click re-enters it, and enabled
        // again also when the handler throws.
        setEnabled(false);
        try {
            OnButtonClick(sender, ok);
        } catch (...) {
            setEnabled(true);
            throw;
        }
        setEnabled(true);
        if (!ok)
            return;
    }
    const auto is = [&word](const char* w) { return word == QLatin1String(w); };
    TDataSet* ds = dataSet();
    // Returns true for any move word, also when the user kept the input, so the caller stops in
    // both cases; it needs a non-null ds, which both callers check first.
    const auto move = [&]() -> bool {
        if (!(is("FIRST") || is("NEXT") || is("LAST") || is("PRIOR")))
            return false;
        if (!ConfirmCancel())
            return true;
        if (is("FIRST"))
            ds->First();
        else if (is("NEXT"))
            ds->Next();
        else if (is("LAST"))
            ds->Last();
        else
            ds->Prior();
        return true;
    };

    if (gridMode_) {
        if (is("SAVE") || is("CANCEL")) {
            if (QWidget* form = ownerForm()) {
                // SAVE closes the lookup list with ModalResult 1, CANCEL with 2; without an owner
                // form nothing happens.
                form->setProperty("ModalResult", is("SAVE") ? 1 : 2);
                form->close();
            }
            return;
        }
        if (ds && !move() && is("REFRESH") && ds->Active())
            ds->Refresh();
        return;
    }

    if (is("EXIT")) {
        if (QWidget* form = ownerForm())
            form->close();
        return;
    }
    if (is("GRID")) {
        QString result;
        // The bar's own Dialog runs with no field, so the reply is never written into a field by
        // name; the result is not used.
        ExecuteDialog(ownerForm(), this, DataSource(), Dialog, QString(), QString(), result);
        return;
    }
    if (!ds || move())
        return;
    if (is("DELETE") || is("DDELETE")) {
        // The record the user chose is deleted, also when the question's focus change moved the data set.
        const TBookmark chosen = ds->Active() ? ds->Bookmark() : TBookmark{};
        const QString keyFields = ds->property("KeyFields").toString();
        const QVariant keyValues = ds->Active() && !keyFields.trimmed().isEmpty() && !ds->IsEmpty()
                                       ? ds->FieldValues(keyFields)
                                       : QVariant();
        if (sMessageDlg(QStringLiteral("_JN?"), QStringLiteral("LÖSCHEN"), QStringLiteral("Datensatz löschen ?"),
                        QStringLiteral("snavbar_936"), {})
            != mrYes)
            return;
        if (!ds->Active())
            return;
        // The bookmark is tried first, then the key values; if neither finds the record, nothing
        // is deleted.
        if (!chosen.isNull() && !(ds->Bookmark() == chosen)) {
            if (ds->BookmarkValid(chosen))
                ds->GotoBookmark(chosen);
            else if (!keyValues.isValid() || !ds->Locate(keyFields, keyValues))
                return; // the chosen record is not there any more
        }
        ds->Delete();
    } else if (is("INSERT")) {
        if (!ConfirmCancel())
            return;
        insertRecord(ds);
        focusFirstControl();
    } else if (is("REFRESH"))
        ds->Refresh();
    else if (is("SAVE"))
        ds->Post();
    else if (is("CANCEL"))
        ds->Cancel();
    // COPY, DIALOG, DUPDATE, DINSERT, PIN, PRINTER, FILTER, DRUCKER, BILDSCHIRM: the form's.
}

// The bar's lookup with Locate: the data set moves to the row whose fields hold the reply's values (the reply's
// lines whose names are fields of it).
static void locateReply(TDataSet* ds, const QString& reply)
{
    if (!ds || !ds->Active())
        return;
    QStringList names;
    QVariantList values;
    for (const QString& line : lines(reply)) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        if (TField* f = ds->FindField(line.left(eq).trimmed())) {
            names << f->FieldName();
            values << sMaskSpecial(line.mid(eq + 1), false);
        }
    }
    if (names.isEmpty())
        return;
    ds->Locate(names.join(QLatin1Char(';')), names.size() == 1 ? values.first() : QVariant(values));
}

void TsNavBar::ExecuteDialog(QObject* owner, QObject* sender, TDataSource* source, const TsDialogDef& def,
                             const QString& fieldName, const QString& value, QString& result)
{
    // Every early return leaves result holding the passed value.
    result = value;
    TDataSet* ds = source ? source->DataSet() : nullptr;
    const bool active = ds && ds->Active();
    if (def.Dialog.isEmpty() || (def.Locate && !active))
        return;
    QStringList start;
    if (active && !def.Start.isEmpty()) {
        const TDataSetState st = ds->State();
        // A Start line "PARAM=FIELD" takes the value being typed when FIELD is the field under
        // edit: "KEY=KDNR" while KDNR is edited to "123" gives "KEY=123"; otherwise the field's
        // stored text.
        const bool editing = st == dsEdit || st == dsInsert || st == dsSetKey;
        for (const QString& line : lines(def.Start)) {
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            if (eq < 0)
                continue;
            const QString name = line.left(eq);
            const QString field = line.mid(eq + 1).trimmed();
            if (editing && !fieldName.isEmpty() && field.compare(fieldName, Qt::CaseInsensitive) == 0)
                start << name + QLatin1Char('=') + value;
            else if (TField* f = ds->FindField(field))
                start << name + QLatin1Char('=') + f->AsString();
        }
    } else if (!value.isEmpty())
        start << fieldName + QLatin1Char('=') + value;
    // A reply that would go into a record its form may not change: the dialog does not open.
    if (!def.Locate && active && ds->WritesGuarded()) {
        // A new or empty record asks for insert rights, any other for edit rights.
        const bool inserting = ds->State() == dsInsert || ds->IsEmpty();
        if (!vamo::data::writeAllowed(ds, inserting ? vamo::data::WriteKind::Insert : vamo::data::WriteKind::Edit))
            return;
    }
    QString filter;
    // A locating dialog gets the data set's current filter, any other the definition's filter.
    if (def.Locate)
        filter = ds->Filter();
    else if (!def.Filter.trimmed().isEmpty())
        filter = def.Filter;
    const QString reply = BasisDefs().ExecuteCommand(owner, sender, ds, 0, QStringLiteral("zqGridButton.dll"), 1,
                                                     start.value(0), def.Default, def.Return, filter, def.Zusatz);
    if (reply.isEmpty())
        return;
    // From here result is empty after a locate or a refused write, the raw reply without a data
    // set, and else the names of the fields written.
    result.clear();
    if (def.Locate) {
        // Moving to the chosen row leaves the record: its unsaved input goes only when the user lets it go.
        if (confirmCancelOf(ds))
            locateReply(ds, reply);
        return;
    }
    if (!ds) {
        result = reply;
        return;
    }
    // Taking the reply over writes into the record: not on a read-only form.
    auto* senderWidget = qobject_cast<QWidget*>(sender);
    if (senderWidget && !vamo::data::levelAllowsWrite(forms::formRecht(senderWidget), vamo::data::WriteKind::Edit))
        return;
    if (!isEditing(ds))
        ds->Edit();
    QStringList names;
    for (const QString& line : lines(reply)) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        if (TField* f = ds->FindField(line.left(eq))) {
            // The name is not trimmed here, unlike applyDefaults and locateReply; "KDNR=5\nNAME=X"
            // writes both fields and returns "KDNR\r\nNAME".
            f->SetText(sMaskSpecial(line.mid(eq + 1), false));
            names << line.left(eq);
        }
    }
    result = names.join(QStringLiteral("\r\n"));
}

void TsNavBar::paintEvent(QPaintEvent* e)
{
    QFrame::paintEvent(e);
    if (!firstPaintDone_ && !openQueued_) {
        // Queued only once; firstPaintDone_ then keeps OpenOnFirstPaint from running again.
        openQueued_ = true;
        // Pending messages first: the opening runs once the event loop is back.
        QTimer::singleShot(0, this, [this] {
            try {
                OpenOnFirstPaint();
            } catch (const std::exception& ex) {
                controls::showActionError(ex, QStringLiteral("!"));
            }
        });
    }
}

void TsNavBar::showEvent(QShowEvent* e)
{
    // The form's rights level is set after the bar was built and before the form is shown.
    UpdateButtons();
    QFrame::showEvent(e);
}

void TsNavBar::OpenOnFirstPaint()
{
    if (firstPaintDone_)
        return;
    firstPaintDone_ = true;
    UpdateButtons(); // also when the data set is open already (no change of it updates the bar)
    if (OnBeforeOpen)
        OnBeforeOpen(*this);
    // With a master source or Autoopen off, only OnBeforeOpen runs and OnAfterOpen does not.
    if (!Autoopen || MasterSource())
        return;
    TDataSet* ds = dataSet();
    if (ds && !ds->Active()) {
        // Controls are enabled again even when Open throws, so the form's controls do not stay
        // frozen.
        ds->DisableControls();
        try {
            ds->Open();
        } catch (...) {
            ds->EnableControls();
            throw;
        }
        ds->EnableControls();
    }
    if (OnAfterOpen)
        OnAfterOpen(*this);
}

bool TsNavBar::eventFilter(QObject* watched, QEvent* e)
{
    if (auto* b = qobject_cast<QToolButton*>(watched)) {
        if (e->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
            // The first repeat comes after 400 ms; the timer starts only for a name contained in
            // "PRIOR NEXT".
            timer_->setInterval(400);
            repeatButton_ = b;
            if (QStringLiteral("PRIOR NEXT").contains(b->objectName(), Qt::CaseInsensitive) && !b->objectName().isEmpty())
                timer_->start();
        } else if (e->type() == QEvent::MouseButtonRelease) {
            timer_->stop();
        }
    }
    // The event is never consumed, so the button still handles its own press and release.
    return QFrame::eventFilter(watched, e);
}

void TsNavBar::RepeatTick()
{
    auto* b = qobject_cast<QToolButton*>(repeatButton_.data());
    if (b && b->isEnabled() && b->isDown()) {
        // After the first delay the held button clicks on every pass of the event loop until it is
        // released, disabled (for example at the first or last record) or destroyed.
        timer_->setInterval(1);
        try {
            ButtonClick(b);
        } catch (...) {
            // The timer stops before the error goes on to the timer's handler, which shows it.
            timer_->stop();
            throw;
        }
        return;
    }
    timer_->stop();
    repeatButton_ = nullptr;
}

} // namespace vamo::grid
