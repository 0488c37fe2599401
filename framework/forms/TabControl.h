#pragma once
// TTabControl: a tab bar above a client area shared by all tabs. With OwnerDraw the form paints each tab itself
// through OnDrawTab (the bar still lays the tabs out and answers clicks and keys).
#include <QPainter>
#include <QTabBar>
#include <QWidget>
#include <functional>

namespace vamo::forms {

// The tab control, its tab index, the tab's rectangle on the bar, whether it is the current tab, the canvas.
using TDrawTabEvent = std::function<void(QObject* control, int tabIndex, const QRect& rect, bool active, QPainter& canvas)>;

class TTabControlBar : public QTabBar {
public:
    explicit TTabControlBar(QWidget* parent) : QTabBar(parent) {}
    bool OwnerDraw = false;
    TDrawTabEvent OnDrawTab;
    QObject* control = nullptr;

protected:
    void paintEvent(QPaintEvent* e) override;
};

class TTabControlWidget : public QWidget {
public:
    explicit TTabControlWidget(QWidget* parent);
    TTabControlBar* bar;
    int TabIndex() const { return bar->currentIndex(); }
    void SetTabIndex(int index) { bar->setCurrentIndex(index); }
    bool OwnerDraw() const { return bar->OwnerDraw; }
    void SetOwnerDraw(bool on)
    {
        bar->OwnerDraw = on;
        bar->update();
    }
    void SetOnDrawTab(TDrawTabEvent handler)
    {
        bar->OnDrawTab = std::move(handler);
        bar->update();
    }

protected:
    void resizeEvent(QResizeEvent* e) override;
};

} // namespace vamo::forms
