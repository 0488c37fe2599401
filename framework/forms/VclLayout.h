#pragma once
// VCL-style layout of controls: absolute geometry plus Align (alTop, alBottom, alLeft, alRight, alClient) and
// Anchors, and proportional scaling of a control tree by a zoom percentage.
#include <QList>
#include <QRect>
#include <QString>
#include <functional>

class QWidget;

namespace vamo::forms {

// The area of a container its aligned children share (the class's client rectangle, else the whole widget).
QRect clientRectOf(const QWidget* container);

// Sets a control's bounds from its properties and remembers them as the anchor origin.
void setControlBounds(QWidget* control, const QRect& bounds);
// Remembers the control's current bounds and its parent's client size as the anchor origin.
void recordAnchors(QWidget* control);

// Places the component children of one container: aligned ones in the order top, bottom, left, right, client
// (each group ordered by position), the others by their anchors relative to the anchor origin.
// `changed` (a control whose Align or visibility just changed) goes first among equally placed ones.
void alignChildren(QWidget* container, const QWidget* changed = nullptr);
// After a control's Align or visibility changed: aligns its parent, unless a tree is being read.
void realignParent(QWidget* control);
// Marks a root whose components are being read (no realignment until the tree is complete).
void setReading(QObject* root, bool reading);
// alignChildren for the container and, after it, every component container below it; containers keep their
// children aligned on later resizes.
void layoutTree(QWidget* root);

// Sorts component controls of one container as the focus chain orders them: by TabOrder (controls without one
// after those with one), then by creation.
void sortByTabOrder(QList<QWidget*>& controls);
// Orders the focus chain of a window as the controls' TabOrder values say: within each container by TabOrder
// (controls without one after those with one), each container's controls right after the container.
void applyTabOrder(QWidget* window);
// The first control of the window in tab order that takes the focus by the Tab key, or nullptr.
QWidget* firstTabStop(QWidget* window);

// Rescales a window and its control tree from oldZoom to newZoom percent: positions, sizes, font heights and
// size constraints; anchors and constraints do not hinder the scaling. `announce` (when given) is called with
// "BeforeScaleForm" before and "AfterScaleForm" after (the base form passes them on as shell commands).
// Nothing happens when either zoom is 0 or both are equal.
using ScaleAnnouncer = std::function<void(const QString& command, QWidget* window, int newZoom, int oldZoom)>;
void scaleControls(QWidget* window, int newZoom, int oldZoom, const ScaleAnnouncer& announce = {});

// Scales a value as the VCL's MulDiv does (rounded half away from zero).
int mulDiv(qint64 value, int numerator, int denominator);

} // namespace vamo::forms
