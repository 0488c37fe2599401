// The button at the edit's right edge, the drop-down list of fixed items and the list messages.
#include "framework/controls/ControlMessages.h"
#include "framework/controls/TsDatum.h"
#include "framework/controls/TsEdit.h"
#include "framework/controls/TsPopup.h"
#include "framework/controls/UserAction.h"
#include "framework/core/Helpers.h"
#include "framework/core/Translation.h"
#include "framework/data/DataSet.h"
#include "framework/data/Field.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QScreen>
#include <QToolButton>

using namespace vamo::controls;

namespace {

// Each button style's look: a glyph resource name (null for styles without one), the text caption
// used when the resource is absent, and the tooltip text together with its translation key.
struct ButtonLook {
    const char* glyph;
    const char* caption; // shown when the program has no glyph of that name
    const char* hint;
    const char* key;
};

// Styles without an entry, such as ebsNone, get empty strings, so a button would show no caption
// or tooltip.
ButtonLook lookOf(TsEditButtonStyle style)
{
    switch (style) {
    case ebsHttp: return {"S_HOME", "@", "Homepage", "sDBCtrl_973"};
    case ebsMail: return {"S_MAIL", "\u2709", "Mail", "sDBCtrl_989"};
    case ebsPhone: return {"S_PHONE", "\u260E", "Telefon", "sDBCtrl_994"};
    case ebsDialog: return {nullptr, "...", "Dialog", "sDBCtrl_1014"};
    case ebsGridButton: return {nullptr, "..", "Tabelle", "sDBCtrl_999"};
    case ebsDate: return {"S_DATUM", "\u25A6", "Datum", "sDBCtrl_1019"};
    case ebsCombo: return {"S_COMBOBOX", "\u25BE", "Liste", "sDBCtrl_984"};
    case ebsComboList: return {"S_COMBOBOX", "\u25BE", "Liste", "sDBCtrl_979"};
    case ebsOpenFile: return {"S_FOLDER", "\u2026", "Öffnen Dialog", "sDBCtrl_1004"};
    case ebsSaveFile: return {"S_SPEICHERN", "\u2193", "Speichern Dialog", "sDBCtrl_1009"};
    default: return {nullptr, "", "", ""};
    }
}


} // namespace

void TsCustomEdit::SetButtonStyle(TsEditButtonStyle style)
{
    // Setting the current style again does nothing, so the open list and the max length stay as
    // they are.
    if (style == buttonStyle_)
        return;
    unsetCursor();
    // An open list is closed without applying its line, because the new style may not be a list
    // style.
    if (dropped_)
        CloseUp(false);
    buttonStyle_ = style;
    // The picture's width limits typing, not what a combo list shows: it follows the style set after the mask.
    setMaxLength(setup_.maxLength > 0 && mask_.isEmpty() && !comboList() ? setup_.maxLength : 32767);
    // Without a button, the right text margin is dropped, so the text uses the full width again.
    if (style == ebsNone) {
        delete button_.data();
        setTextMargins(0, 0, 0, 0);
        return;
    }
    // The button is created once and reused for later style changes; only its icon, caption and
    // tooltip follow the style.
    if (!button_) {
        button_ = new QToolButton(this);
        button_->setObjectName(QStringLiteral("SB_") + objectName());
        button_->setAutoRaise(true);
        button_->setCursor(Qt::ArrowCursor);
        button_->setFocusPolicy(Qt::NoFocus);
        connect(button_, &QToolButton::clicked, this, [this] { ButtonClick(); });
        button_->show();
    }
    const ButtonLook look = lookOf(style);
    // A style without a glyph name gets an empty path, which takes the caption branch below
    // without touching the file system.
    const QString glyph = look.glyph ? QStringLiteral(":/glyphs/%1.png").arg(QLatin1String(look.glyph)) : QString();
    if (!glyph.isEmpty() && QFile::exists(glyph)) {
        button_->setIcon(QIcon(glyph));
        button_->setText(QString());
    } else {
        button_->setIcon(QIcon());
        button_->setText(QString::fromUtf8(look.caption));
    }
    button_->setToolTip(sTranslate(QString::fromUtf8(look.hint), QLatin1String(look.key)));
    // Only ebsComboList shows the arrow over the text; the unsetCursor above resets it when the
    // style changes away.
    if (style == ebsComboList)
        setCursor(Qt::ArrowCursor);
    LayoutButton();
}

void TsCustomEdit::LayoutButton()
{
    if (!button_)
        return;
    // The button is a square 2 pixels in from the top and bottom. For a height of 24 the side is
    // 20, the button sits at x = width − 23, and the text keeps a 21-pixel right margin. The
    // minimum of 1 keeps a very small edit from getting a zero or negative size.
    const int side = std::max(height() - 4, 1);
    button_->setGeometry(width() - side - 3, 2, side, side);
    setTextMargins(0, 0, side + 1, 0);
}

void TsCustomEdit::SetClicked(bool on)
{
    // Only a true value on an edit that has a button acts; false or no button is ignored.
    if (on && button_)
        ButtonClick();
}

void TsCustomEdit::ButtonClick()
{
    runGuarded([this] { ButtonAction(); });
}

void TsCustomEdit::ButtonAction()
{
    // Focus comes first, so the handler and any command or dialog that follows work with this edit
    // as the focused one.
    if (!hasFocus())
        setFocus();
    bool ok = true;
    // The handler can clear ok to replace the style's own action; the action below then does not
    // run.
    if (OnButtonClick)
        OnButtonClick(this, platformText(), ok);
    if (!ok)
        return;
    TDataSet* ds = link_.DataSet();
    switch (buttonStyle_) {
    case ebsPhone:
        BasisDefs().ExecuteCommand(this, this, ds, 0, QStringLiteral("TELEFON"), 0, Text());
        break;
    case ebsHttp:
        BasisDefs().ExecuteCommand(this, this, ds, 0, QStringLiteral("HTTP"), 0, Text());
        break;
    case ebsMail:
        BasisDefs().ExecuteCommand(this, this, ds, 0, QStringLiteral("Mailto"), 0, Text());
        break;
    case ebsGridButton:
        // The grid button passes no text. The phone, homepage and mail commands get the edit's
        // text.
        BasisDefs().ExecuteCommand(this, this, ds, 0, QStringLiteral("zqGridBtn.dll"), 1);
        break;
    case ebsDate:
        OpenDateDialog();
        break;
    case ebsCombo:
    case ebsComboList:
        // The same button opens a closed list and applies the line of an open one.
        if (dropped_)
            CloseUp(true);
        else
            DropDown();
        break;
    default:
        break;
    }
}

void TsCustomEdit::OpenDateDialog()
{
    // Choosing a date changes the value just as typing it would.
    if (RefuseTyping()) {
        QApplication::beep();
        return;
    }
    const QString text = Text();
    QDateTime start = sStrToDate(text);
    // An empty edit starts the dialog at Dialog.Default when one is given. Otherwise it starts at
    // whatever sStrToDate makes of the text.
    if (text.trimmed().isEmpty() && !Dialog.Default.isEmpty())
        start = sStrToDate(Dialog.Default);
    auto* dialog = new TsDatum(this);
    dialog->SetDate(start);
    const int result = dialog->exec();
    const QDateTime chosen = dialog->Datum();
    delete dialog;
    setFocus(); // back from the dialog's window
    // Only a result of 1 (the dialog's accept) writes a date; any other result leaves the text and
    // the record as they were.
    if (result != 1)
        return;
    LinkEdit();
    // Pictures beginning with 'D' are used as they stand; any other picture formats the date with
    // "D10".
    const QString picture = picture_.startsWith(QLatin1Char('D')) ? picture_ : QStringLiteral("D10");
    const QString shown = sFormatPicture(picture, chosen, true);
    if (mask_.isEmpty())
        setPlatformText(shown);
    else
        QLineEdit::setText(shown);
    link_.SetModified();
    modified_ = true;
}

int TsCustomEdit::FindItem(const QString& text, int from) const
{
    const int n = int(items_.size());
    // A start outside −1..n−1 means searching from the first item.
    if (from < -1 || from >= n)
        from = -1;
    // The search is case-sensitive and wraps around. With items "Ab", "Ac", "B", text "A" and from
    // 0, it returns 1; with from 1 it wraps and returns 0. An empty text matches the first item
    // after from.
    for (int i = from + 1; i < n; ++i)
        if (items_[i].left(text.size()) == text)
            return i;
    for (int i = 0; i <= from && i < n; ++i)
        if (items_[i].left(text.size()) == text)
            return i;
    return -1;
}

void TsCustomEdit::DropDown()
{
    if (dropped_)
        return;
    if (OnDropDown)
        OnDropDown(this);
    // One popup lives per opening; CloseUp disposes of it, so the signals are connected anew each
    // time.
    if (!popup_) {
        popup_ = new TsPopup(this);
        // A left release inside the list applies its current line; a release outside closes the
        // list without applying it.
        connect(popup_, &TsPopup::released, this, [this](bool inside) { CloseUp(inside); });
        connect(popup_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
            // A refused pick beeps once, when the closing list applies it.
            if (RefuseTyping())
                return;
            runGuarded([&] { SelectItem(popup_->row(item)); });
            if (buttonStyle_ == ebsComboList)
                selectAll();
        });
    }
    popup_->clear();
    popup_->addItems(items_);
    popup_->setFont(font());
    // The height shows at most ten lines and scrolls beyond them. For 15 items of 16 pixels it is
    // 10 × 16 + 4 = 164.
    const int itemHeight = std::max(11, popup_->sizeHintForRow(0));
    const int lines = std::min<int>(int(items_.size()), 10);
    popup_->setFixedHeight(lines * itemHeight + 4);
    // The line that begins with the edit's text is preselected; no match gives −1, so no line is
    // current.
    popup_->setCurrentRow(FindItem(Text(), -1));

    int longest = 0;
    for (const QString& item : items_)
        longest = std::max<int>(longest, int(item.size()));
    const int zero = fontMetrics().horizontalAdvance(QLatin1Char('0'));
    // The width is estimated from the longest item in '0' widths. For a 7-pixel '0' and 20
    // characters it is 0.9 × 144 = 129. The edit's own width is the minimum.
    int wanted = int(0.9 * (zero * longest + 4));
    if (wanted == 64)
        wanted = 65;
    popup_->setFixedWidth(std::max(width(), wanted));

    const QRect screen = this->screen() ? this->screen()->availableGeometry() : QRect(0, 0, 800, 600);
    QPoint pos = mapToGlobal(QPoint(0, height()));
    // A list that would pass the screen's right edge moves left with a 10-pixel gap, but never
    // past x = 0.
    if (pos.x() + popup_->width() > screen.right())
        pos.setX(screen.right() - popup_->width() - 10);
    if (pos.x() < 0)
        pos.setX(0);
    // Without room below, the list opens above the edit, with its bottom at the edit's top.
    if (pos.y() + popup_->height() > screen.bottom())
        pos.setY(mapToGlobal(QPoint(0, 0)).y() - popup_->height());
    popup_->move(pos);
    popup_->show();
    dropped_ = true;
    update();
}

void TsCustomEdit::CloseUp(bool accept)
{
    // Closing twice does nothing, so the release signal and a key both reaching here apply only
    // once.
    if (!dropped_)
        return;
    dropped_ = false;
    // The list's current line is the choice, however it was reached (keys, a click, typed letters).
    const int row = popup_ ? popup_->currentRow() : -1;
    if (accept) {
        // The row and text are stored for ComboApply, which runs later from the posted event,
        // after the popup is gone.
        appliedRow_ = row;
        appliedText_ = row >= 0 ? popup_->item(row)->text() : QString();
        QCoreApplication::postEvent(this, new QEvent(WM_COMBOAPPLY));
    }
    if (popup_) {
        popup_->hide();
        // The popup is released with deleteLater, because CloseUp is also called from the popup's
        // own released signal.
        popup_->deleteLater();
        popup_ = nullptr;
    }
    update();
    // A change event is posted on every close, accepted or not; ComboChange only acts when the
    // text really differs.
    PostComboChange();
}

// The event is posted, not sent, so ComboChange runs after the current handler and any pending
// apply.
void TsCustomEdit::PostComboChange() { QCoreApplication::postEvent(this, new QEvent(WM_COMBOCHANGE)); }

void TsCustomEdit::ListKey(QKeyEvent* e)
{
    const int key = e->key();
    const bool alt = e->modifiers() & Qt::AltModifier;
    // Alt+Up and Alt+Down toggle the list whether it is open or not.
    if (alt && (key == Qt::Key_Up || key == Qt::Key_Down)) {
        dropped_ ? CloseUp(true) : DropDown();
        e->accept();
        return;
    }
    if (dropped_ && !alt) {
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
            // Escape closes without applying; Return and Enter apply the current line.
            CloseUp(key != Qt::Key_Escape);
            selectAll();
            e->accept();
            return;
        }
        if (popup_) {
            // Any other key goes to the list as a copy, sent at once, so its search and arrow keys
            // act while the edit keeps the focus.
            QKeyEvent copy(e->type(), key, e->modifiers(), e->text());
            QCoreApplication::sendEvent(popup_, &copy);
            e->accept();
            return;
        }
    }
    // Ignored keys go on to the edit's usual handling.
    e->ignore();
}

bool TsCustomEdit::ListTakesKey(const QKeyEvent& e) const
{
    if (!dropped_ || !popup_)
        return false;
    // Shift is not in the mask, so shifted letters still count as the list's keys.
    const Qt::KeyboardModifiers mods = e.modifiers() & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier);
    if (mods == Qt::NoModifier)
        return true;
    return mods == Qt::AltModifier && (e.key() == Qt::Key_Up || e.key() == Qt::Key_Down);
}

void TsCustomEdit::ComboApply()
{
    // A refused change beeps here, once, when the closing list is applied.
    if (RefuseTyping()) {
        QApplication::beep();
        selectAll();
        return;
    }
    // The item chosen in the list, by mouse or by keyboard, is the combo's item.
    if (const int chosen = int(items_.indexOf(appliedText_)); chosen >= 0)
        itemIndex_ = chosen;
    TDataSet* ds = link_.DataSet();
    // A primary-linked field moves the data set to the record with the chosen text instead of
    // changing the field.
    if (link_.Field() && link_.Primary) {
        if (!appliedText_.isEmpty() && ds)
            ds->Locate(link_.FieldName(), appliedText_);
    } else if (appliedRow_ >= 0 && appliedRow_ < int(items_.size()) && items_[appliedRow_] == appliedText_) {
        // The chosen line becomes the item in force, as a click or a typed letter makes it: text, index and field.
        SelectItem(appliedRow_);
    } else if (link_.Field()) {
        LinkEdit();
        setPlatformText(appliedText_);
        link_.SetModified();
    } else {
        setPlatformText(appliedText_);
    }
    // After the list has closed, a text that differs from the one on entering posts a further
    // change. ComboChange's own comparison keeps OnComboChange to one call per change.
    if (!dropped_ && Text() != textAtEnter_)
        PostComboChange();
    selectAll();
}

void TsCustomEdit::ComboChange()
{
    if (Text() != comboTextAtEnter_) {
        // The stored text is updated before the handlers run, so a change they cause is compared
        // with the new text.
        comboTextAtEnter_ = Text();
        if (OnComboChange)
            OnComboChange(this);
        emit comboChange();
    }
}

void TsCustomEdit::SelectItem(int index)
{
    // An index past the end is ignored. −1 clears the text only for ebsComboList; other styles
    // then change just the index.
    if (index >= int(items_.size()))
        return;
    itemIndex_ = index;
    // An open list shows the item chosen by other means (a form's keys) as its current line, which closing it takes.
    if (dropped_ && popup_ && popup_->currentRow() != index)
        popup_->setCurrentRow(index);
    if (index >= 0) {
        appliedText_ = items_[index];
        if (!link_.Field()) {
            setPlatformText(appliedText_);
        } else if (!link_.Primary) {
            LinkEdit();
            setPlatformText(appliedText_);
            link_.SetModified();
        }
    } else if (buttonStyle_ == ebsComboList) {
        if (link_.Field()) {
            LinkEdit();
            setPlatformText(QString());
            link_.SetModified();
        } else {
            setPlatformText(QString());
        }
    }
    if (!dropped_ && Text() != textAtEnter_)
        PostComboChange();
}
