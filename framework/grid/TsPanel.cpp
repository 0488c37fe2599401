/*
 * Keeps an embedded form in step with a data source through a data link whose record and
 * active-state notices call DataChange. While the panel is hidden, DataChange only sets pending_,
 * and the next paint queues the call again. The first visible call asks OnCreateForm once for a
 * form, docks it in the vertical layout and hands it the data set; later calls pass each change to
 * that form, and every visible call ends with OnDatachanged. A resize also scales direct child
 * panels that ask for proportional sizing, and TSkinGraphic loads a skin file's JPEG preview or
 * draws a placeholder.
 */
#include "framework/grid/TsPanel.h"

#include "framework/core/BasisDefs.h"
#include "framework/data/DataSet.h"
#include "framework/data/DataSource.h"
#include "framework/data/Field.h"
#include "framework/forms/Component.h"
#include "framework/forms/TsForm.h"

#include <QApplication>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <cmath>

namespace vamo::grid {

class TsPanel::Link : public TDataLink {
public:
    explicit Link(TsPanel& p) : panel_(p) {}

protected:
    // A new record, or a change of the panel's own field; edits of other fields of the master record leave the
    // embedded form alone (it would re-query and drop what is being typed there).
    void RecordChanged(TField* field) override
    {
        // With an empty DataField only whole-record notices, where field is null, reach
        // DataChange.
        if (field == nullptr || (!panel_.dataField_.isEmpty() &&
                                 field->FieldName().compare(panel_.dataField_, Qt::CaseInsensitive) == 0))
            panel_.DataChange();
    }
    // Opening or closing the data set reaches the panel whatever the field.
    void ActiveChanged() override { panel_.DataChange(); }

private:
    TsPanel& panel_;
};

TsPanel::TsPanel(QWidget* parent) : QFrame(parent), link_(std::make_unique<Link>(*this))
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    // Zero margins so the docked form sits directly against the frame.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

TsPanel::~TsPanel()
{
    // Set before the link is released, so a change notice raised during teardown neither creates
    // nor feeds a form.
    destroying_ = true;
    link_.reset();
    delete form_.data(); // still attached: freed with the panel
}

TDataSource* TsPanel::DataSource() const { return link_->DataSource(); }

void TsPanel::SetDataSource(TDataSource* source)
{
    // Rebinding to the same source is skipped.
    if (source == link_->DataSource())
        return;
    link_->SetDataSource(source);
}

void TsPanel::DataChange()
{
    if (destroying_)
        return;
    if (!isVisible()) {
        // paintEvent picks this up and replays the change once the panel is shown.
        pending_ = true;
        return;
    }
    pending_ = false;
    TDataSet* ds = link_->DataSet();
    if (form_) {
        if (auto* f = qobject_cast<forms::TsForm*>(form_.data()))
            f->DoDataSetEvent(ds);
    } else if (notRequested_) {
        // The Restore guard puts the cursor back on every exit from this block, including an
        // exception from OnCreateForm.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        struct Restore {
            ~Restore() { QApplication::restoreOverrideCursor(); }
        } restore;
        QWidget* form = nullptr;
        if (OnCreateForm)
            OnCreateForm(*this, form);
        // Cleared even when the handler gives no form, so the request is made at most once per
        // panel.
        notRequested_ = false;
        if (form) {
            form_ = form;
            // A form freed elsewhere is forgotten; no new one is requested.
            connect(form, &QObject::destroyed, this, [this] { pending_ = true; });
            form->setParent(this);
            layout()->addWidget(form);
            if (auto* f = qobject_cast<forms::TsForm*>(form))
                f->DoDataSetEvent(ds);
            // Makes the form a plain child widget; changing the flags hides it, hence the show()
            // after.
            form->setWindowFlags(Qt::Widget);
            form->show();
            // Passes the form's native window id as decimal text.
            BasisDefs().ExecuteCommand(this, form, nullptr, 0, QStringLiteral("SkinData"), 1,
                                       QString::number(qulonglong(form->winId())));
        }
    }
    // Runs on every visible change, with or without a form.
    if (OnDatachanged)
        OnDatachanged(ds);
}

void TsPanel::paintEvent(QPaintEvent* e)
{
    firstPaint_ = false;
    // Also without a data source: the first paint asks for the form.
    if (pending_) {
        pending_ = false;
        // After this paint: the form is created and filled outside of the paint event.
        QMetaObject::invokeMethod(this, [this] { DataChange(); }, Qt::QueuedConnection);
    }
    QFrame::paintEvent(e);
}

// The current size serves as the old size, because this is called before the panel takes the new
// one.
void TsPanel::CanResize(int newWidth, int newHeight) { resizeChildren(size(), QSize(newWidth, newHeight)); }

void TsPanel::resizeChildren(const QSize& old, const QSize& now)
{
    for (auto* child : findChildren<TsPanel*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!child->ProportionallyResize)
            continue;
        // The stored "Align" identifier wins; the Align field is the fallback.
        QString a = forms::storedIdent(child, QStringLiteral("Align"));
        if (a.isEmpty())
            a = child->Align;
        // The zero check avoids dividing by zero. Example: a left-aligned child 100 wide, panel
        // 400 → 600: 100 × 600 / 400 = 150.
        if ((a == QLatin1String("alLeft") || a == QLatin1String("alRight")) && old.width() > 0)
            child->resize(int(std::nearbyint(double(child->width()) * now.width() / old.width())), child->height());
        else if ((a == QLatin1String("alTop") || a == QLatin1String("alBottom")) && old.height() > 0)
            child->resize(child->width(), int(std::nearbyint(double(child->height()) * now.height() / old.height())));
    }
}

void TsPanel::resizeEvent(QResizeEvent* e)
{
    // The first resize has an invalid old size and is skipped.
    if (e->oldSize().isValid() && e->oldSize() != e->size())
        resizeChildren(e->oldSize(), e->size());
    QFrame::resizeEvent(e);
}

void TSkinGraphic::LoadFromFile(const QString& fileName)
{
    QString name = fileName;
    const QString ext = QFileInfo(fileName).suffix();
    if (!ext.isEmpty()) {
        // Example: "theme.SKN" matches ".SKN" at index 5 regardless of case and becomes
        // "theme.jpg".
        const qsizetype at = name.indexOf(QLatin1Char('.') + ext, 0, Qt::CaseInsensitive);
        if (at >= 0)
            name.replace(at, ext.size() + 1, QStringLiteral(".jpg"));
    }
    preview_ = false;
    if (QFileInfo(name).isFile()) {
        // The JPEG format is forced whatever the file's contents.
        QImageReader reader(name, "jpeg");
        image_ = reader.read();
        preview_ = !image_.isNull();
        if (preview_)
            return;
    }
    // Reached when the JPEG is missing or unreadable; preview_ stays false.
    image_ = QImage(150, 25, QImage::Format_RGB32);
    image_.fill(Qt::white);
    QPainter p(&image_);
    p.setPen(Qt::black);
    p.drawText(QRect(1, 1, 149, 24), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("No Preview Image Found"));
}

} // namespace vamo::grid
