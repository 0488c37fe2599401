#pragma once
// The widget of TLabel: with AutoSize (the default) its bounds follow its caption in its font, as the VCL's label
// does: width and height, or with WordWrap only the height; a right-justified label keeps its right edge. The
// bounds follow every change of the caption, the font (also one inherited from the parent) and the zoom.
#include <QLabel>

namespace vamo::forms {

class LabelWidget : public QLabel {
public:
    using QLabel::QLabel;
    // Sizes the label to its caption when AutoSize holds and it is not aligned.
    void adjustBounds();

protected:
    void changeEvent(QEvent* e) override;
    // A caption set by code (QLabel::setText, which announces nothing) is noticed when the label paints: the bounds
    // follow it right after.
    void paintEvent(QPaintEvent* e) override;

private:
    QString sizedText_; // the caption the bounds were last worked out for
};

} // namespace vamo::forms
