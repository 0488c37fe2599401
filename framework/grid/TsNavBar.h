#pragma once
// TsNavBar: the tool bar at the top of a form. Bound to one data source, it offers by its Options the buttons
// to move through the records, insert, delete, copy, save, cancel, refresh, print, filter, close the form and
// the lookup dialog; it opens its data set on its first paint, fills default values into new records from its
// dialog definition, enables its buttons from the data set's state (and the form's rights level) and repeats
// PRIOR and NEXT while they are held down. The form's OnButtonClick sees every click first.
#include "framework/core/BasisDefs.h"
#include "framework/grid/NavBarLayout.h"

#include <QFrame>
#include <QPointer>
#include <functional>
#include <memory>

class QMenu;
class QTimer;
class QToolBar;
class QToolButton;
class TDataSource;
class TDataSet;

namespace vamo::grid {

class TsNavBar : public QFrame {
    Q_OBJECT
public:
    using ButtonClickEvent = std::function<void(QObject* sender, bool& ok)>;
    using NotifyEvent = std::function<void(TsNavBar& sender)>;
    using ReportClickEvent = std::function<void(QObject* menuItem)>;

    explicit TsNavBar(QWidget* parent = nullptr);
    ~TsNavBar() override;

    // --- Published properties
    TDataSource* DataSource() const;
    void SetDataSource(TDataSource* source);
    TDataSource* MasterSource() const;
    void SetMasterSource(TDataSource* source);
    TsNavBarOptions Options() const { return options_; }
    void SetOptions(TsNavBarOptions options);
    const QString& Printermenu() const { return printerMenu_; }
    void SetPrintermenu(const QString& entries);
    const QString& Filtermenu() const { return filterMenu_; }
    void SetFiltermenu(const QString& entries);
    const QString& Userdef() const { return userDef_; }
    void SetUserdef(const QString& text);
    TsDialogDef Dialog;
    bool LoadfromForm = true; // stored, not acted on
    QString MasterFields;
    QString Detailfields;
    bool Autoopen = true;
    bool DialogfromForm = true;
    bool EnableInsert = true;
    bool EnableDelete = true;
    bool CanScale = true;
    bool alignedTopOrBottom = true;

    ButtonClickEvent OnButtonClick;
    ReportClickEvent OnReportClick;
    NotifyEvent OnBeforeOpen;
    NotifyEvent OnAfterOpen;

    // --- Operations
    // After the design was read: button sizes and images by Zoom, all buttons including printer and filter.
    void Loaded();
    void BuildButtons(bool loading);
    void UpdateButtons();
    // The click of a button (by its Name, compared regardless of case).
    void ButtonClick(QObject* sender);
    // Clicks the button of that word (as the user would).
    void Click(const QString& word);
    // The cancel question before a move; true when the action may go on.
    bool ConfirmCancel();
    // The lookup dialog; see the algorithm in the class documentation.
    static void ExecuteDialog(QObject* owner, QObject* sender, TDataSource* source, const TsDialogDef& def,
                              const QString& fieldName, const QString& value, QString& result);
    // Opens the data set as the first paint does (once).
    void OpenOnFirstPaint();
    bool opened() const { return firstPaintDone_; }
    // The button of a word on either bar (nullptr when missing).
    QWidget* Button(const QString& word) const;
    bool ButtonEnabled(const QString& word) const;
    QToolBar* toolBar() const { return toolBar_; }
    QToolBar* exitBar() const { return exitBar_; }
    // Where the bar's own designed controls go (a lookup list's search line): between the shown TOOLBAR on the
    // left and the shown EXITBAR on the right, so that neither is covered.
    QRect designedClientRect() const;
    QTimer* repeatTimer() const { return timer_; }
    // One tick of the repeat timer.
    void RepeatTick();
    // The image of an index of the bar's image list (pairs: the first of each pair is used by a button).
    QPixmap Image(int index) const;
    int imageHeight() const { return imageHeight_; }
    int buttonSize() const { return buttonSize_; }

    // Mouse down and up on the tool buttons (the repeat of PRIOR and NEXT).
    bool eventFilter(QObject* watched, QEvent* e) override;

protected:
    void paintEvent(QPaintEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    class Link;
    void applyDefaults();
    void clearButtons();
    TDataSet* dataSet() const;
    QWidget* ownerForm() const;
    int recht() const;
    void insertRecord(TDataSet* ds);
    void focusFirstControl();

    std::unique_ptr<Link> link_;
    std::unique_ptr<Link> masterLink_;
    QToolBar* toolBar_;
    QToolBar* exitBar_;
    QTimer* timer_;
    QPointer<QWidget> repeatButton_;
    TsNavBarOptions options_;
    QString printerMenu_;
    QString filterMenu_;
    QString userDef_;
    QList<QWidget*> speedButtons_;
    QList<QMenu*> menus_;
    bool loading_ = false;
    bool firstPaintDone_ = false;
    bool openQueued_ = false;
    bool gridMode_ = false;
    int buttonSize_ = 28;
    int imageHeight_ = 18;
};

} // namespace vamo::grid
