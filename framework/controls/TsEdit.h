#pragma once
// TsCustomEdit / TsEdit: the single-line data-aware edit. It shows and takes the value of one field through a
// picture code, filters typing by the code, switches on a date mask while a date is typed, moves the focus on
// Enter, lets the primary (key) edit find or create records, asks before changes are thrown away, refuses
// typing when the form's rights level forbids changes, and may carry a button (lookup, date, list, telephone,
// web, mail, file) and a drop-down list of fixed items.
#include "framework/controls/EditMask.h"
#include "framework/controls/FieldDataLink.h"
#include "framework/controls/PictureCode.h"
#include "framework/controls/TsPopup.h"
#include "framework/core/BasisDefs.h"
#include "framework/data/DataSet.h"

#include <QLineEdit>
#include <QPointer>
#include <QStringList>
#include <QToolButton>
#include <functional>

class QMenu;
#include <memory>


enum TsEditButtonStyle : quint8 {
    ebsNone,
    ebsHttp,
    ebsMail,
    ebsPhone,
    ebsDialog,
    ebsGridButton,
    ebsDate,
    ebsCombo,
    ebsComboList,
    ebsOpenFile,
    ebsSaveFile
};

class TsCustomEdit : public QLineEdit {
    Q_OBJECT
public:
    using ButtonClickEvent = std::function<void(TsCustomEdit* sender, const QString& value, bool& ok)>;
    using NotifyEvent = std::function<void(TsCustomEdit* sender)>;

    explicit TsCustomEdit(QWidget* parent = nullptr);
    ~TsCustomEdit() override;

    // --- Binding
    TDataSource* DataSource() const { return link_.DataSource(); }
    void SetDataSource(TDataSource* source);
    QString DataField() const { return link_.FieldName(); }
    void SetDataField(const QString& name);
    TsFieldDataLink& DataLink() { return link_; }
    TField* Field() const { return link_.Field(); }
    TDataSet* LinkedDataSet() const { return link_.DataSet(); }

    // --- The value through the picture code
    QString Text() const;
    void SetText(const QString& value);
    // The picture code as designed (EditMask) and the one in force.
    const QString& EditMask() const { return editMask_; }
    void SetEditMask(const QString& picture);
    const QString& Picture() const { return picture_; }
    Qt::Alignment Alignment() const { return alignment_; }
    void SetAlignment(Qt::Alignment alignment);
    // The VCL edit mask in force while typing (an M picture, or a date mask while focused); empty when none.
    const QString& PlatformMask() const { return platformMask_; }

    // --- Flags
    // Read-only as the form (or its design) sets it: the edit then takes no change, whatever the state of its
    // data set (bound, it never puts the data set into edit). The platform edit's setReadOnly from outside sets
    // it as well; the edit's own switching while its record is edited or browsed never does.
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool on);
    bool CR = true;
    bool Primary() const { return link_.Primary; }
    void SetPrimary(bool on) { link_.Primary = on; }
    bool LastField() const { return link_.LastField; }
    void SetLastField(bool on) { link_.LastField = on; }
    TsDialogDef Dialog;

    // --- Button and list
    TsEditButtonStyle ButtonStyle() const { return buttonStyle_; }
    void SetButtonStyle(TsEditButtonStyle style);
    QToolButton* Button() const { return button_; }
    const QStringList& Items() const { return items_; }
    void SetItems(const QStringList& items) { items_ = items; }
    int ItemIndex() const { return itemIndex_; }
    void ButtonClick();
    void SetClicked(bool on);
    void DropDown();
    void CloseUp(bool accept);
    bool DroppedDown() const { return dropped_; }
    TsPopup* Popup() const { return popup_; }
    // The first item from position `from` + 1 on (wrapping) that begins with `text`; -1 when none.
    int FindItem(const QString& text, int from) const;
    void SelectItem(int index);

    // --- Events
    ButtonClickEvent OnButtonClick;
    NotifyEvent OnComboChange;
    NotifyEvent OnDropDown;
    NotifyEvent OnPostMessage;
    NotifyEvent OnKeyDown;

    // The link's data-change callback: loads the field value.
    virtual void DataChange();
    // The edit's context menu: the standard one, whose cut, paste and delete (actions "edit-cut", "edit-paste",
    // "edit-delete") change the text the way typing does.
    QMenu* CreateContextMenu();

signals:
    void comboChange();

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void changeEvent(QEvent* e) override;

    // The base-class text (no picture applied).
    QString platformText() const { return QLineEdit::text(); }
    void setPlatformText(const QString& text);
    void ApplyPicture();
    void UpdateData();
    void EditingChange();
    // Switches the platform edit's read-only state for the record's state; the edit's setting wins.
    void applyReadOnly(bool on);
    bool isFocused() const { return focused_; }
    bool comboList() const;

private:
    // Keys and characters, in the order of the platform edit.
    void HandleKey(QKeyEvent* e);
    bool KeyDown(QKeyEvent* e);
    // Answers false when the character is refused (consumed); may change the character.
    bool KeyPress(QKeyEvent* e, QString& text);
    void Enter();
    void SavePrompt();
    void Exit(Qt::FocusReason reason);
    // Finds (or, where the rights allow inserts, creates) the record of the typed key; a key no record has, where
    // none may be created, is refused with a message and the edit shows the record's own key again.
    void PrimaryLookup();
    bool MayCreateRecords() const;
    // Shows the current record's key again, the typing dropped.
    void ShowRecordKey();
    bool RefuseTyping() const;
    void PassEscapeToForm();
    void StartEdit();
    void MenuChange(void (QLineEdit::*change)());
    // Puts the link into edit state without reloading the text.
    void LinkEdit();
    void ShowError(const QString& text, const QString& key);
    void SetTypingMask(const QString& vclMask);
    void LayoutButton();
    void ComboApply();
    void ComboChange();
    void PostComboChange();
    void ListKey(QKeyEvent* e);
    // Whether the open list handles the key (ListKey passes it on to the list).
    bool ListTakesKey(const QKeyEvent& e) const;
    void ButtonAction();
    void OpenDateDialog();

    TsFieldDataLink link_;
    TsEditButtonStyle buttonStyle_ = ebsNone;
    QPointer<QToolButton> button_;
    QPointer<TsPopup> popup_;
    Qt::Alignment alignment_ = Qt::AlignLeft;
    bool focused_ = false;
    QString picture_;
    QString editMask_;
    QString textAtEnter_;
    QString comboTextAtEnter_;
    QString appliedText_;
    int appliedRow_ = -1; // the list's line that closing it applies
    QStringList items_;
    int itemIndex_ = -1;
    bool dropped_ = false;
    vamo::controls::PictureSetup setup_;
    QString platformMask_;
    vamo::controls::VclEditMask mask_;
    bool modified_ = false;
    bool loadBlocked_ = false; // the link enters edit state: the typed text stays
    bool readOnly_ = false;
    bool applyingReadOnly_ = false;
};

class TsEdit : public TsCustomEdit {
    Q_OBJECT
public:
    explicit TsEdit(QWidget* parent = nullptr) : TsCustomEdit(parent) {}
};
