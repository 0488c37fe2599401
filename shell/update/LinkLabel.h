#pragma once
// The desktop link LA_Link: a label that reports the mouse button pressed on it.
#include <QLabel>
#include <QMouseEvent>

namespace vamo::update {

class LinkLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

signals:
    void pressed(Qt::MouseButton button);

protected:
    void mousePressEvent(QMouseEvent* e) override
    {
        emit pressed(e->button());
        QLabel::mousePressEvent(e);
    }
};

} // namespace vamo::update
