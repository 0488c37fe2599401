#pragma once
// TsPanel: a panel that hosts a form of its own and keeps it in step with a data set. The first time the panel
// is visible while its data set changes, OnCreateForm is asked for the embedded form (once per panel); the panel
// docks it, has it skinned and from then on hands every data change to it. A data change while the panel is
// hidden waits for the panel's next paint. Child panels with ProportionallyResize keep their share of the
// panel's width or height.
//
// TSkinGraphic: the preview of a skin file, the JPEG picture of the same name beside it.
#include <QFrame>
#include <QImage>
#include <QPointer>
#include <functional>
#include <memory>

class TDataSource;
class TDataSet;

namespace vamo::grid {

class TsPanel : public QFrame {
    Q_OBJECT
public:
    using CreateFormEvent = std::function<void(TsPanel& sender, QWidget*& form)>;
    using DataChangedEvent = std::function<void(TDataSet* dataSet)>;

    explicit TsPanel(QWidget* parent = nullptr);
    ~TsPanel() override;

    TDataSource* DataSource() const;
    void SetDataSource(TDataSource* source);
    QString DataField() const { return dataField_; }
    void SetDataField(const QString& field) { dataField_ = field; }
    bool ProportionallyResize = false;
    // How a child panel is aligned (alNone, alTop, alBottom, alLeft, alRight, alClient); set by the layout.
    QString Align = QStringLiteral("alNone");
    CreateFormEvent OnCreateForm;
    DataChangedEvent OnDatachanged;

    QWidget* Form() const { return form_.data(); }
    // The link's data-change callback.
    void DataChange();
    // Resizes proportional child panels for a new size of this panel (before it takes that size).
    void CanResize(int newWidth, int newHeight);
    bool dataChangePending() const { return pending_; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    class Link;
    void resizeChildren(const QSize& old, const QSize& now);
    std::unique_ptr<Link> link_;
    QPointer<QWidget> form_;
    QString dataField_;
    bool firstPaint_ = true;
    bool pending_ = true;
    bool notRequested_ = true;
    bool destroying_ = false;
};

class TSkinGraphic {
public:
    // Loads the preview of a skin file: the first occurrence of its extension (any case) replaced by ".jpg";
    // without that file a 150 × 25 picture with the text "No Preview Image Found".
    void LoadFromFile(const QString& fileName);
    const QImage& image() const { return image_; }
    bool hasPreview() const { return preview_; }
    // The picture dialogs' file type of skin files.
    static const char* extension() { return "skn"; }
    static const char* description() { return "Skin File"; }

private:
    QImage image_;
    bool preview_ = false;
};

} // namespace vamo::grid
