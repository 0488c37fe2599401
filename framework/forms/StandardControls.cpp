// TControl and TWinControl (the properties every control shares) and the simple controls.
#include "framework/forms/LabelWidget.h"
#include "framework/forms/StandardClasses.h"
#include "framework/forms/StandardSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

namespace vamo::forms::std_classes {

namespace {

// Narrows a 64-bit stream integer to int by clamping it to plus or minus one million first, so an
// out-of-range value such as 5,000,000,000 becomes 1,000,000 instead of wrapping around when cast.
int clampInt(qint64 v) { return int(std::clamp<qint64>(v, -1000000, 1000000)); }

// Builds one of the four bound properties as an int property with no default value; `which` picks
// the coordinate as 0 Left, 1 Top, 2 Width, 3 Height, the same indices registerControlBases passes
// in.
PropertyInfo geometry(const char* name, int which)
{
    return intProperty(QLatin1String(name), std::nullopt)
        .getter([which](const QObject* o) {
            // The getter always reads the widget's live geometry rather than a stored value, so it
            // reflects any later realignment or splitter drag.
            const QRect g = static_cast<const QWidget*>(o)->geometry();
            // The array order fixes the meaning of `which`; reordering it would silently swap
            // which coordinate each property reports.
            const int v[4] = {g.x(), g.y(), g.width(), g.height()};
            return StreamValue(qint64(v[which]));
        })
        .setter([which](QObject* o, const StreamValue& value) {
            auto* w = static_cast<QWidget*>(o);
            // The setter starts from the current rectangle and changes only one value, so setting
            // Top leaves Left, Width and Height as they were.
            QRect g = w->geometry();
            const int v = clampInt(value.toInt());
            switch (which) {
            // moveLeft and moveTop keep the size, so Left and Top move the control instead of
            // stretching it from one edge.
            case 0: g.moveLeft(v); break;
            case 1: g.moveTop(v); break;
            // Negative sizes become zero, so Width = -5 gives an empty control. Any `which` above
            // 2 falls through to Height.
            case 2: g.setWidth(std::max(0, v)); break;
            default: g.setHeight(std::max(0, v)); break;
            }
            // The complete rectangle goes through setControlBounds instead of
            // QWidget::setGeometry.
            setControlBounds(w, g);
        });
}

// ParentFont counts as true when no value is stored, so a control follows its parent's font unless
// the stream set ParentFont to False.
bool isParentFont(const QObject* o) { return storedBool(o, QStringLiteral("ParentFont"), true); }

// Wraps a Font.* property so that setting it reruns applyFont, and so that it is written only
// while ParentFont is false.
PropertyInfo fontProperty(PropertyInfo p)
{
    // Written as a group whenever the control has its own font (as far as the values are known).
    return p.setter(reapply(applyFont)).keptAsRead().storedIf([](const QObject* o) { return !isParentFont(o); });
}

// The text of a caption without its accelerator marks ("&&" stays one "&").
QString withoutAccelerators(const QString& caption)
{
    QString out;
    // Walks the caption one character at a time. For example "S&ave && E&xit" becomes "Save &
    // Exit": each single '&' is dropped and each doubled pair leaves one '&'.
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&')) {
            // The bound check keeps a trailing lone '&' from reading past the end; that '&' is
            // dropped.
            if (i + 1 < caption.size() && caption[i + 1] == QLatin1Char('&'))
                out += QLatin1Char('&'), ++i;
            continue;
        }
        out += caption[i];
    }
    return out;
}

// Maps Caption straight onto the button's text with accelerator marks left in, because Qt buttons
// read '&' as their own mnemonic marker. B is only the type the object is cast to; every use here
// passes QAbstractButton.
template <class B>
PropertyInfo buttonCaption()
{
    return stringProperty(QStringLiteral("Caption"))
        .getter([](const QObject* o) { return StreamValue(static_cast<const B*>(o)->text()); })
        .setter([](QObject* o, const StreamValue& v) { static_cast<B*>(o)->setText(v.toString()); });
}

// Empty data gives a null pixmap. Otherwise the first byte is the length of the class name; a
// first byte of 7 means the payload starts at index 8. If the name length runs past the data, the
// payload is empty and the pixmap stays null.
QPixmap pictureFromData(const QByteArray& data)
{
    // Picture data: a length byte, the graphic's class name, then the graphic itself (a bitmap with its size
    // in front).
    QPixmap pm;
    if (data.isEmpty())
        return pm;
    const int n = uchar(data[0]);
    const QByteArray payload = data.mid(1 + n);
    // The first attempt decodes the payload as it stands. If that fails, a second attempt skips
    // the four-byte size in front of the bitmap.
    if (!pm.loadFromData(payload))
        pm.loadFromData(payload.mid(4));
    return pm;
}

// Decodes a glyph the same two-step way, but the data has no class-name header. Bytes that decode
// neither way leave a null pixmap.
QPixmap glyphFromData(const QByteArray& data)
{
    QPixmap pm;
    if (!pm.loadFromData(data))
        pm.loadFromData(data.mid(4));
    return pm;
}

// Converts a stream value to a string list for the Items.Strings setters of the list box and the
// combo box.
QStringList stringsOf(const StreamValue& v) { return v.toStringList(); }

// TSplitter: dragging resizes the control aligned the same way right before it (its neighbour towards the
// edge the splitter is aligned to) and lets the parent realign.
class SplitterWidget : public QFrame {
public:
    using QFrame::QFrame;

protected:
    // Picks the neighbour once per press and records the global press point and the neighbour's
    // size along the drag axis. Every later move is measured from this anchor, so the drag is
    // absolute rather than cumulative.
    void mousePressEvent(QMouseEvent* e) override
    {
        target_ = neighbour();
        start_ = e->globalPosition().toPoint();
        if (target_)
            startSize_ = horizontal() ? target_->width() : target_->height();
    }
    // Moves are ignored unless a press found a neighbour and the left button is still held.
    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (!target_ || !(e->buttons() & Qt::LeftButton))
            return;
        const QPoint d = e->globalPosition().toPoint() - start_;
        const QString align = storedIdent(this, QStringLiteral("Align"));
        // Left and top splitters grow their neighbour as the pointer moves forward. Right and
        // bottom splitters reverse the sign.
        const bool towardsStart = align == QLatin1String("alLeft") || align == QLatin1String("alTop");
        // Worked example: an alRight splitter whose neighbour was 200 wide, dragged 40 px to the
        // left, gives d.x = -40 and a size of 200 - (-40) = 240.
        int size = startSize_ + (horizontal() ? d.x() : d.y()) * (towardsStart ? 1 : -1);
        // Only a lower limit is applied, MinSize or 30 when none is stored; there is no upper
        // limit on the neighbour's size.
        size = std::max(size, int(storedInt(this, QStringLiteral("MinSize"), 30)));
        // Resizes the neighbour through its component property by name rather than by calling
        // QWidget::resize, and only then realigns the parent so the other aligned controls move
        // around the new size.
        setComponentProperty(target_, horizontal() ? QStringLiteral("Width") : QStringLiteral("Height"), StreamValue(qint64(size)));
        if (parentWidget())
            alignChildren(parentWidget());
    }
    // Clearing the target makes moves after release, or without a fresh press, do nothing.
    void mouseReleaseEvent(QMouseEvent*) override { target_ = nullptr; }

private:
    // Only alLeft and alRight splitters drag along x. Every other Align value, including alNone,
    // is treated as a vertical drag.
    bool horizontal() const
    {
        const QString align = storedIdent(this, QStringLiteral("Align"));
        return align == QLatin1String("alLeft") || align == QLatin1String("alRight");
    }
    // Returns the first sibling, in child order, that is a visible widget with component state,
    // has the same Align and has its edge exactly touching the splitter's edge. Example: an alLeft
    // splitter at x = 120 matches an alLeft sibling at x = 0 that is 120 wide. It returns null
    // when there is no parent or no exact touch, and for Align values other than the four edges.
    QWidget* neighbour() const
    {
        if (!parentWidget())
            return nullptr;
        const QString align = storedIdent(this, QStringLiteral("Align"));
        const QRect me = geometry();
        for (QObject* o : parentWidget()->children()) {
            auto* w = qobject_cast<QWidget*>(o);
            if (!w || w == this || w->isHidden() || !componentState(w) || storedIdent(w, QStringLiteral("Align")) != align)
                continue;
            const QRect r = w->geometry();
            if ((align == QLatin1String("alLeft") && r.x() + r.width() == me.x())
                || (align == QLatin1String("alRight") && r.x() == me.x() + me.width())
                || (align == QLatin1String("alTop") && r.y() + r.height() == me.y())
                || (align == QLatin1String("alBottom") && r.y() == me.y() + me.height()))
                return w;
        }
        return nullptr;
    }

    // QPointer becomes null if the neighbour is destroyed during a drag, and mouseMoveEvent then
    // returns early instead of using a dangling pointer.
    QPointer<QWidget> target_;
    QPoint start_;
    // The neighbour's width or height at press time, the base that each move adds its delta to.
    int startSize_ = 0;
};

} // namespace

// Registers TControl, then TWinControl, which names TControl as its base; the properties of both
// are shared by every control class registered below.
void registerControlBases(ComponentRegistry& r)
{
    ClassInfo control;
    control.name = QStringLiteral("TControl");
    control.visual = true;
    // The four geometry entries pass 0 to 3 in the order the getter's array expects.
    control.properties = {
        geometry("Left", 0),
        geometry("Top", 1),
        geometry("Width", 2),
        geometry("Height", 3),
        intProperty(QStringLiteral("Cursor"), 0, kCursorConstants),
        stringProperty(QStringLiteral("Hint"))
            .getter([](const QObject* o) { return StreamValue(static_cast<const QWidget*>(o)->toolTip()); })
            .setter([](QObject* o, const StreamValue& v) { static_cast<QWidget*>(o)->setToolTip(v.toString()); }),
        enumProperty(QStringLiteral("Align"), ids({"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient", "alCustom"}),
                     QStringLiteral("alNone"))
            .setter([](QObject* o, const StreamValue&) { realignParent(static_cast<QWidget*>(o)); }),
        setProperty(QStringLiteral("Anchors"), ids({"akLeft", "akTop", "akRight", "akBottom"}), ids({"akLeft", "akTop"})),
        intProperty(QStringLiteral("Color"), clBtnFace, kColorConstants)
            .setter(reapply(applyColor))
            .storedIf([](const QObject* o) { return !storedBool(o, QStringLiteral("ParentColor"), false); }),
        intProperty(QStringLiteral("Constraints.MaxHeight")).setter(reapply(applyConstraints)),
        intProperty(QStringLiteral("Constraints.MaxWidth")).setter(reapply(applyConstraints)),
        intProperty(QStringLiteral("Constraints.MinHeight")).setter(reapply(applyConstraints)),
        intProperty(QStringLiteral("Constraints.MinWidth")).setter(reapply(applyConstraints)),
        boolProperty(QStringLiteral("Enabled"), true)
            .getter([](const QObject* o) {
                // Reads WA_ForceDisabled rather than isEnabled, so a control reports its own
                // Enabled setting even while a disabled parent makes it inactive.
                return StreamValue::boolean(!static_cast<const QWidget*>(o)->testAttribute(Qt::WA_ForceDisabled));
            })
            .setter([](QObject* o, const StreamValue& v) { static_cast<QWidget*>(o)->setEnabled(truthy(v)); }),
        fontProperty(intProperty(QStringLiteral("Font.Charset"), std::nullopt, kCharsetConstants)),
        fontProperty(intProperty(QStringLiteral("Font.Color"), std::nullopt, kColorConstants)),
        fontProperty(intProperty(QStringLiteral("Font.Height"), std::nullopt)),
        fontProperty(stringProperty(QStringLiteral("Font.Name"), std::nullopt)),
        fontProperty(setProperty(QStringLiteral("Font.Style"), ids({"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"}), {})),
        boolProperty(QStringLiteral("ParentColor"), false).setter(reapply(applyColor)),
        boolProperty(QStringLiteral("ParentFont"), true).setter(reapply(applyFont)),
        boolProperty(QStringLiteral("ParentShowHint"), true),
        referenceProperty(QStringLiteral("PopupMenu")).onReference([](QObject* o, QObject* target) {
            // Runs once the reference has been resolved. A target that is not a QMenu, or a
            // missing one, leaves the control's context menu unchanged.
            auto* w = static_cast<QWidget*>(o);
            auto* menu = qobject_cast<QMenu*>(target);
            QObject* context = eventContext(o, QStringLiteral("PopupMenu"));
            if (!menu)
                return;
            // CustomContextMenu makes Qt emit customContextMenuRequested instead of doing its own
            // context-menu handling.
            w->setContextMenuPolicy(Qt::CustomContextMenu);
            // The lambda connection is made with `context` as its context object, so Qt
            // disconnects it when that object is destroyed. The menu opens at the click point
            // mapped to screen coordinates.
            QObject::connect(w, &QWidget::customContextMenuRequested, context,
                             [w, menu](const QPoint& pos) { menu->popup(w->mapToGlobal(pos)); });
        }),
        boolProperty(QStringLiteral("ShowHint"), false),
        boolProperty(QStringLiteral("Visible"), true)
            .getter([](const QObject* o) { return StreamValue::boolean(!static_cast<const QWidget*>(o)->isHidden()); })
            .setter([](QObject* o, const StreamValue& v) {
                // Visibility is applied first and the parent realigned afterwards, so the parent's
                // layout is redone with the control's new visibility.
                auto* w = static_cast<QWidget*>(o);
                w->setVisible(truthy(v));
                realignParent(w);
            }),
        intProperty(QStringLiteral("Tag")),
        eventProperty(QStringLiteral("OnClick"), qtEventBinder("OnClick", QEvent::MouseButtonRelease)),
        eventProperty(QStringLiteral("OnDblClick"), qtEventBinder("OnDblClick", QEvent::MouseButtonDblClick)),
        eventProperty(QStringLiteral("OnMouseDown")),
        eventProperty(QStringLiteral("OnMouseMove")),
        eventProperty(QStringLiteral("OnMouseUp")),
        eventProperty(QStringLiteral("OnResize"), qtEventBinder("OnResize", QEvent::Resize)),
    };
    // The class info is moved into the registry, so `control` must not be used after this call.
    r.add(std::move(control));

    ClassInfo win;
    win.name = QStringLiteral("TWinControl");
    win.baseName = QStringLiteral("TControl");
    win.visual = true;
    // TWinControl adds only focus order, tab stop and focus/key events on top of TControl.
    win.properties = {
        intProperty(QStringLiteral("TabOrder"), -1),
        boolProperty(QStringLiteral("TabStop"), false).setter([](QObject* o, const StreamValue& v) {
            // True gives StrongFocus, which covers both tab and click focus. False only downgrades
            // a policy that includes tab focus, keeping click focus: StrongFocus becomes
            // ClickFocus, while NoFocus or ClickFocus stay unchanged.
            auto* w = static_cast<QWidget*>(o);
            if (truthy(v))
                w->setFocusPolicy(Qt::StrongFocus);
            else if (w->focusPolicy() & Qt::TabFocus)
                w->setFocusPolicy(Qt::ClickFocus);
        }),
        eventProperty(QStringLiteral("OnEnter"), qtEventBinder("OnEnter", QEvent::FocusIn)),
        eventProperty(QStringLiteral("OnExit"), qtEventBinder("OnExit", QEvent::FocusOut)),
        eventProperty(QStringLiteral("OnKeyDown")),
        eventProperty(QStringLiteral("OnKeyPress")),
        eventProperty(QStringLiteral("OnKeyUp")),
    };
    r.add(std::move(win));
}

// Registers each simple control with a widget factory and a default size, its own properties and
// any defaults that differ from the base classes. The alignment and character-case lists are
// shared by several classes.
void registerSimpleControls(ComponentRegistry& r)
{
    const QStringList alignments = ids({"taLeftJustify", "taRightJustify", "taCenter"});
    const QStringList charCases = ids({"ecNormal", "ecUpperCase", "ecLowerCase"});
    // Rebuilds the label's text, alignment and wrapping from stored values; every label property
    // that affects display reruns it through reapply. The caption comes from component state, not
    // from the widget, because the widget's text may already have its marks stripped.
    const auto applyLabel = [](QWidget* w) {
        auto* label = static_cast<QLabel*>(w);
        const QString caption = componentState(w)->value(QStringLiteral("Caption")).value_or(StreamValue(QString())).toString();
        // QLabel reads '&' as a mnemonic only when it has a buddy, so the raw caption is shown
        // when there is a buddy or when ShowAccelChar is false. Otherwise the marks are stripped
        // so that no literal '&' appears.
        label->setText(label->buddy() || !storedBool(w, QStringLiteral("ShowAccelChar"), true) ? caption
                                                                                                : withoutAccelerators(caption));
        const QString a = storedIdent(w, QStringLiteral("Alignment"));
        const QString l = storedIdent(w, QStringLiteral("Layout"));
        // An unknown or missing Alignment falls back to left, and an unknown or missing Layout
        // falls back to top.
        Qt::Alignment h = a == QLatin1String("taRightJustify") ? Qt::AlignRight
                        : a == QLatin1String("taCenter")       ? Qt::AlignHCenter
                                                               : Qt::AlignLeft;
        Qt::Alignment v = l == QLatin1String("tlCenter") ? Qt::AlignVCenter
                        : l == QLatin1String("tlBottom") ? Qt::AlignBottom
                                                         : Qt::AlignTop;
        label->setAlignment(h | v);
        label->setWordWrap(storedBool(w, QStringLiteral("WordWrap")));
        // The factory creates a LabelWidget, but applyLabel takes any widget, so adjustBounds runs
        // only when the cast succeeds.
        if (auto* sized = dynamic_cast<LabelWidget*>(label))
            sized->adjustBounds();
    };

    ClassInfo label;
    label.name = QStringLiteral("TLabel");
    label.baseName = QStringLiteral("TControl");
    label.visual = true;
    label.create = widgetFactory<LabelWidget>(32, 13);
    label.properties = {
        enumProperty(QStringLiteral("Alignment"), alignments, QStringLiteral("taLeftJustify")).setter(reapply(applyLabel)),
        boolProperty(QStringLiteral("AutoSize"), true).setter(reapply(applyLabel)),
        stringProperty(QStringLiteral("Caption")).setter(reapply(applyLabel)),
        referenceProperty(QStringLiteral("FocusControl")).onReference([applyLabel](QObject* o, QObject* target) {
            // A target that is not a widget clears the buddy. applyLabel runs again because the
            // buddy decides whether the accelerator marks are stripped.
            static_cast<QLabel*>(o)->setBuddy(qobject_cast<QWidget*>(target));
            applyLabel(static_cast<QWidget*>(o));
        }),
        enumProperty(QStringLiteral("Layout"), ids({"tlTop", "tlCenter", "tlBottom"}), QStringLiteral("tlTop")).setter(reapply(applyLabel)),
        boolProperty(QStringLiteral("ShowAccelChar"), true).setter(reapply(applyLabel)),
        boolProperty(QStringLiteral("Transparent"), false),
        boolProperty(QStringLiteral("WordWrap"), false).setter(reapply(applyLabel)),
    };
    // Labels override TControl's ParentColor default of false with true, so Color is not stored
    // for a label unless ParentColor is set false.
    label.defaults = {{QStringLiteral("ParentColor"), StreamValue::boolean(true)}};
    r.add(std::move(label));

    ClassInfo button;
    button.name = QStringLiteral("TButton");
    button.baseName = QStringLiteral("TWinControl");
    button.visual = true;
    // Creates a QPushButton, which the Default setter depends on when it casts the object.
    button.create = widgetFactory<QPushButton>(75, 25);
    button.properties = {
        buttonCaption<QAbstractButton>(),
        boolProperty(QStringLiteral("Cancel"), false),
        boolProperty(QStringLiteral("Default"), false).setter([](QObject* o, const StreamValue& v) {
            // Maps Default onto the push button's default flag. Cancel and ModalResult are only
            // stored.
            static_cast<QPushButton*>(o)->setDefault(truthy(v));
        }),
        intProperty(QStringLiteral("ModalResult"), 0),
        eventProperty(QStringLiteral("OnClick"), signalBinder<QAbstractButton>("OnClick", &QAbstractButton::clicked)),
    };
    // Buttons take focus on Tab by default, unlike the TControl default of false.
    button.defaults = {{QStringLiteral("TabStop"), StreamValue::boolean(true)}};
    r.add(std::move(button));

    const QStringList glyphLayouts = ids({"blGlyphLeft", "blGlyphRight", "blGlyphTop", "blGlyphBottom"});
    // Shared by TBitBtn and TSpeedButton. Glyph data that cannot be decoded leaves a null icon.
    const auto glyphSetter = [](QObject* o, const StreamValue& v) {
        static_cast<QAbstractButton*>(o)->setIcon(QIcon(glyphFromData(v.bytes())));
    };
    ClassInfo bitBtn;
    bitBtn.name = QStringLiteral("TBitBtn");
    bitBtn.baseName = QStringLiteral("TButton");
    bitBtn.visual = true;
    // TBitBtn inherits TButton's properties, so it must also be created as a QPushButton for the
    // inherited Default cast to hold.
    bitBtn.create = widgetFactory<QPushButton>(75, 25);
    bitBtn.properties = {
        binaryProperty(QStringLiteral("Glyph.Data")).setter(glyphSetter),
        enumProperty(QStringLiteral("Kind"), ids({"bkCustom", "bkOK", "bkCancel", "bkHelp", "bkYes", "bkNo", "bkClose",
                                                  "bkAbort", "bkRetry", "bkIgnore", "bkAll"}),
                     QStringLiteral("bkCustom")),
        enumProperty(QStringLiteral("Layout"), glyphLayouts, QStringLiteral("blGlyphLeft")),
        intProperty(QStringLiteral("Margin"), -1),
        intProperty(QStringLiteral("NumGlyphs"), 1),
        intProperty(QStringLiteral("Spacing"), 4),
    };
    r.add(std::move(bitBtn));

    ClassInfo speed;
    speed.name = QStringLiteral("TSpeedButton");
    speed.baseName = QStringLiteral("TControl");
    speed.visual = true;
    // TSpeedButton derives from TControl, not TWinControl, so it has no TabStop or TabOrder.
    speed.create = widgetFactory<QToolButton>(23, 22);
    speed.properties = {
        boolProperty(QStringLiteral("AllowAllUp"), false),
        intProperty(QStringLiteral("GroupIndex"), 0).setter([](QObject* o, const StreamValue& v) {
            // A nonzero GroupIndex makes the button checkable, and zero makes it a plain button
            // again. setChecked has no effect on a button that is not checkable, so Down only
            // sticks once GroupIndex is nonzero.
            static_cast<QToolButton*>(o)->setCheckable(v.toInt() != 0);
        }),
        boolProperty(QStringLiteral("Down"), false)
            .getter([](const QObject* o) { return StreamValue::boolean(static_cast<const QToolButton*>(o)->isChecked()); })
            .setter([](QObject* o, const StreamValue& v) { static_cast<QToolButton*>(o)->setChecked(truthy(v)); }),
        buttonCaption<QAbstractButton>(),
        boolProperty(QStringLiteral("Flat"), false).setter([](QObject* o, const StreamValue& v) {
            // Flat maps to autoRaise, which draws the button without a frame until the pointer is
            // over it.
            static_cast<QToolButton*>(o)->setAutoRaise(truthy(v));
        }),
        binaryProperty(QStringLiteral("Glyph.Data")).setter(glyphSetter),
        enumProperty(QStringLiteral("Layout"), glyphLayouts, QStringLiteral("blGlyphLeft")),
        intProperty(QStringLiteral("Margin"), -1),
        intProperty(QStringLiteral("NumGlyphs"), 1),
        intProperty(QStringLiteral("Spacing"), 4),
        eventProperty(QStringLiteral("OnClick"), signalBinder<QAbstractButton>("OnClick", &QAbstractButton::clicked)),
    };
    r.add(std::move(speed));

    ClassInfo edit;
    edit.name = QStringLiteral("TEdit");
    edit.baseName = QStringLiteral("TWinControl");
    edit.visual = true;
    edit.create = widgetFactory<QLineEdit>(121, 21);
    edit.properties = {
        boolProperty(QStringLiteral("AutoSelect"), true),
        boolProperty(QStringLiteral("AutoSize"), true),
        enumProperty(QStringLiteral("BorderStyle"), ids({"bsNone", "bsSingle"}), QStringLiteral("bsSingle"))
            .setter([](QObject* o, const StreamValue& v) { static_cast<QLineEdit*>(o)->setFrame(v.identName() != QLatin1String("bsNone")); }),
        enumProperty(QStringLiteral("CharCase"), charCases, QStringLiteral("ecNormal")),
        intProperty(QStringLiteral("MaxLength"), 0).setter([](QObject* o, const StreamValue& v) {
            // Zero, negative values and anything at or above 32767 all become 32767, the usual
            // QLineEdit maximum. For example 10 stays 10, while 0 or 40000 give 32767.
            const qint64 n = v.toInt();
            static_cast<QLineEdit*>(o)->setMaxLength(n > 0 && n < 32767 ? int(n) : 32767);
        }),
        stringProperty(QStringLiteral("PasswordChar"), QString(QChar(0))).setter([](QObject* o, const StreamValue& v) {
            // An empty string or a NUL character means no masking. Any other character switches to
            // password echo mode, but the character itself is not used for display.
            const bool hidden = !v.toString().isEmpty() && v.toString() != QString(QChar(0));
            static_cast<QLineEdit*>(o)->setEchoMode(hidden ? QLineEdit::Password : QLineEdit::Normal);
        }),
        boolProperty(QStringLiteral("ReadOnly"), false).setter([](QObject* o, const StreamValue& v) {
            static_cast<QLineEdit*>(o)->setReadOnly(truthy(v));
        }),
        stringProperty(QStringLiteral("Text"))
            .getter([](const QObject* o) { return StreamValue(static_cast<const QLineEdit*>(o)->text()); })
            .setter([](QObject* o, const StreamValue& v) { static_cast<QLineEdit*>(o)->setText(v.toString()); }),
        eventProperty(QStringLiteral("OnChange"), signalBinder<QLineEdit>("OnChange", &QLineEdit::textChanged)),
    };
    // Edits default to the window color and to taking focus on Tab.
    edit.defaults = {{QStringLiteral("Color"), StreamValue(clWindow)}, {QStringLiteral("TabStop"), StreamValue::boolean(true)}};
    r.add(std::move(edit));

    ClassInfo memo;
    memo.name = QStringLiteral("TMemo");
    memo.baseName = QStringLiteral("TWinControl");
    memo.visual = true;
    memo.create = widgetFactory<QPlainTextEdit>(185, 89);
    memo.properties = {
        enumProperty(QStringLiteral("Alignment"), alignments, QStringLiteral("taLeftJustify")),
        intProperty(QStringLiteral("MaxLength"), 0),
        boolProperty(QStringLiteral("ReadOnly"), false).setter([](QObject* o, const StreamValue& v) {
            // Maps ReadOnly onto the plain text editor's read-only flag.
            static_cast<QPlainTextEdit*>(o)->setReadOnly(truthy(v));
        }),
        enumProperty(QStringLiteral("ScrollBars"), ids({"ssNone", "ssHorizontal", "ssVertical", "ssBoth"}), QStringLiteral("ssNone"))
            .setter([](QObject* o, const StreamValue& v) {
                // Each direction is either always on or always off; no style here gives scroll
                // bars that appear only when needed.
                auto* m = static_cast<QPlainTextEdit*>(o);
                const QString s = v.identName();
                m->setVerticalScrollBarPolicy(s == QLatin1String("ssVertical") || s == QLatin1String("ssBoth") ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
                m->setHorizontalScrollBarPolicy(s == QLatin1String("ssHorizontal") || s == QLatin1String("ssBoth") ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
            }),
    };
    // Further text-editing properties are appended after the memo's own list.
    appendTextEditProperties<QPlainTextEdit>(memo.properties);
    memo.defaults = {{QStringLiteral("Color"), StreamValue(clWindow)}, {QStringLiteral("TabStop"), StreamValue::boolean(true)}};
    r.add(std::move(memo));

    // Returns a fresh Checked property on each call, so the check box and the radio button each
    // get their own copy that works on QAbstractButton.
    const auto checkedProperty = [] {
        return boolProperty(QStringLiteral("Checked"), false)
            .getter([](const QObject* o) { return StreamValue::boolean(static_cast<const QAbstractButton*>(o)->isChecked()); })
            .setter([](QObject* o, const StreamValue& v) { static_cast<QAbstractButton*>(o)->setChecked(truthy(v)); });
    };
    ClassInfo check;
    check.name = QStringLiteral("TCheckBox");
    check.baseName = QStringLiteral("TWinControl");
    check.visual = true;
    check.create = widgetFactory<QCheckBox>(97, 17);
    check.properties = {
        enumProperty(QStringLiteral("Alignment"), ids({"taLeftJustify", "taRightJustify"}), QStringLiteral("taRightJustify"))
            .setter([](QObject* o, const StreamValue& v) {
                // taLeftJustify puts the caption on the left of the box by switching the layout
                // direction to right-to-left. Any other value keeps left-to-right.
                static_cast<QWidget*>(o)->setLayoutDirection(v.identName() == QLatin1String("taLeftJustify") ? Qt::RightToLeft : Qt::LeftToRight);
            }),
        boolProperty(QStringLiteral("AllowGrayed"), false).setter([](QObject* o, const StreamValue& v) {
            // AllowGrayed maps to tristate.
            static_cast<QCheckBox*>(o)->setTristate(truthy(v));
        }),
        buttonCaption<QAbstractButton>(),
        checkedProperty(),
        enumProperty(QStringLiteral("State"), ids({"cbUnchecked", "cbChecked", "cbGrayed"}), QStringLiteral("cbUnchecked"))
            .getter([](const QObject* o) {
                // Reports the live check state: partially checked maps to cbGrayed, and anything
                // else not checked maps to cbUnchecked.
                const Qt::CheckState s = static_cast<const QCheckBox*>(o)->checkState();
                return StreamValue::ident(s == Qt::Checked ? QStringLiteral("cbChecked")
                                          : s == Qt::PartiallyChecked ? QStringLiteral("cbGrayed")
                                                                      : QStringLiteral("cbUnchecked"));
            })
            .setter([](QObject* o, const StreamValue& v) {
                auto* c = static_cast<QCheckBox*>(o);
                const QString s = v.identName();
                // Tristate is switched on before the state is set, so a stored cbGrayed gives a
                // grayed box even when AllowGrayed is false or not yet applied. Unknown names set
                // Unchecked.
                if (s == QLatin1String("cbGrayed"))
                    c->setTristate(true);
                c->setCheckState(s == QLatin1String("cbChecked") ? Qt::Checked
                                 : s == QLatin1String("cbGrayed") ? Qt::PartiallyChecked
                                                                   : Qt::Unchecked);
            }),
        eventProperty(QStringLiteral("OnClick"), signalBinder<QAbstractButton>("OnClick", &QAbstractButton::clicked)),
    };
    // Check boxes take focus on Tab by default. Radio buttons, registered next, keep TWinControl's
    // default of false.
    check.defaults = {{QStringLiteral("TabStop"), StreamValue::boolean(true)}};
    r.add(std::move(check));

    ClassInfo radio;
    radio.name = QStringLiteral("TRadioButton");
    radio.baseName = QStringLiteral("TWinControl");
    radio.visual = true;
    // Radio buttons have no Alignment setter, so that property is only stored.
    radio.create = widgetFactory<QRadioButton>(113, 17);
    radio.properties = {
        enumProperty(QStringLiteral("Alignment"), ids({"taLeftJustify", "taRightJustify"}), QStringLiteral("taRightJustify")),
        buttonCaption<QAbstractButton>(),
        checkedProperty(),
        eventProperty(QStringLiteral("OnClick"), signalBinder<QAbstractButton>("OnClick", &QAbstractButton::clicked)),
    };
    r.add(std::move(radio));

    ClassInfo list;
    list.name = QStringLiteral("TListBox");
    list.baseName = QStringLiteral("TWinControl");
    list.visual = true;
    list.create = widgetFactory<QListWidget>(121, 97);
    list.properties = {
        intProperty(QStringLiteral("Columns"), 0),
        intProperty(QStringLiteral("ItemHeight"), 16),
        boolProperty(QStringLiteral("MultiSelect"), false).setter([](QObject* o, const StreamValue& v) {
            // MultiSelect gives extended selection (shift and control clicks); off gives single
            // selection.
            static_cast<QListWidget*>(o)->setSelectionMode(truthy(v) ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
        }),
        boolProperty(QStringLiteral("Sorted"), false).setter([](QObject* o, const StreamValue& v) {
            static_cast<QListWidget*>(o)->setSortingEnabled(truthy(v));
        }),
        enumProperty(QStringLiteral("Style"), ids({"lbStandard", "lbOwnerDrawFixed", "lbOwnerDrawVariable", "lbVirtual", "lbVirtualOwnerDraw"}),
                     QStringLiteral("lbStandard")),
        stringListProperty(QStringLiteral("Items.Strings"))
            .getter(listWidgetLines)
            .setter([](QObject* o, const StreamValue& v) {
                // Each load replaces all items. The getter reads the current items back through
                // listWidgetLines.
                auto* l = static_cast<QListWidget*>(o);
                l->clear();
                l->addItems(stringsOf(v));
            }),
        eventProperty(QStringLiteral("OnClick"), signalBinder<QListWidget>("OnClick", &QListWidget::itemClicked)),
        eventProperty(QStringLiteral("OnDblClick"), signalBinder<QListWidget>("OnDblClick", &QListWidget::itemDoubleClicked)),
    };
    list.defaults = {{QStringLiteral("Color"), StreamValue(clWindow)}, {QStringLiteral("TabStop"), StreamValue::boolean(true)}};
    r.add(std::move(list));

    // Items come after ItemIndex in the stream, so the index is applied again whenever the items change.
    const auto applyComboIndex = [](QComboBox* c) {
        // An index outside the items becomes -1, meaning no selection. For example, ItemIndex 5
        // with three items selects nothing.
        const qint64 index = storedInt(c, QStringLiteral("ItemIndex"), -1);
        c->setCurrentIndex(index >= 0 && index < c->count() ? int(index) : -1);
        // In an editable combo whose stored ItemIndex is below zero, the stored Text is put back
        // into the edit field.
        if (c->isEditable())
            if (auto text = componentState(c)->value(QStringLiteral("Text")); text && index < 0)
                c->setEditText(text->toString());
    };
    ClassInfo combo;
    combo.name = QStringLiteral("TComboBox");
    combo.baseName = QStringLiteral("TWinControl");
    combo.visual = true;
    // The combo starts editable to match the csDropDown default, which the Style setter also maps
    // to editable.
    combo.create = [](QObject* parent) -> QObject* {
        auto* c = new QComboBox(qobject_cast<QWidget*>(parent));
        c->setEditable(true);
        c->resize(145, 21);
        return c;
    };
    combo.properties = {
        enumProperty(QStringLiteral("Style"), ids({"csDropDown", "csSimple", "csDropDownList", "csOwnerDrawFixed", "csOwnerDrawVariable"}),
                     QStringLiteral("csDropDown"))
            .setter([](QObject* o, const StreamValue& v) {
                const QString s = v.identName();
                // Only csDropDown and csSimple are editable; the drop-down-list and owner-draw
                // styles give a fixed selection.
                static_cast<QComboBox*>(o)->setEditable(s == QLatin1String("csDropDown") || s == QLatin1String("csSimple"));
            }),
        enumProperty(QStringLiteral("CharCase"), charCases, QStringLiteral("ecNormal")),
        intProperty(QStringLiteral("DropDownCount"), 8).setter([](QObject* o, const StreamValue& v) {
            // Clamped to 1 to 100, so a DropDownCount of 0 shows one row.
            static_cast<QComboBox*>(o)->setMaxVisibleItems(int(std::clamp<qint64>(v.toInt(), 1, 100)));
        }),
        intProperty(QStringLiteral("ItemHeight"), 16),
        intProperty(QStringLiteral("ItemIndex"), -1)
            .getter([](const QObject* o) { return StreamValue(qint64(static_cast<const QComboBox*>(o)->currentIndex())); })
            .setter([applyComboIndex](QObject* o, const StreamValue&) { applyComboIndex(static_cast<QComboBox*>(o)); }),
        intProperty(QStringLiteral("MaxLength"), 0),
        boolProperty(QStringLiteral("Sorted"), false),
        stringProperty(QStringLiteral("Text"))
            .getter([](const QObject* o) {
                // An editable combo reports its live text. A non-editable one reports the stored
                // Text, or an empty string when none is stored.
                auto* c = static_cast<const QComboBox*>(o);
                return StreamValue(c->isEditable() ? c->currentText()
                                                   : componentState(c)->value(QStringLiteral("Text")).value_or(StreamValue(QString())).toString());
            })
            .setter([](QObject* o, const StreamValue& v) {
                auto* c = static_cast<QComboBox*>(o);
                // On a non-editable combo the Text setter changes nothing on the widget.
                if (c->isEditable())
                    c->setEditText(v.toString());
            }),
        stringListProperty(QStringLiteral("Items.Strings"))
            .getter([](const QObject* o) {
                // Reads the live items in display order.
                auto* c = static_cast<const QComboBox*>(o);
                QStringList items;
                for (int i = 0; i < c->count(); ++i)
                    items << c->itemText(i);
                return StreamValue::stringList(items);
            })
            .setter([applyComboIndex](QObject* o, const StreamValue& v) {
                auto* c = static_cast<QComboBox*>(o);
                // Signals stay blocked until the end of this setter, so clearing and refilling the
                // items and restoring the index do not fire OnChange.
                const QSignalBlocker block(c);
                c->clear();
                c->addItems(stringsOf(v));
                // Reapplies ItemIndex now that the items exist. For example, an ItemIndex of 2
                // read before any items stays at -1 until this call selects the third item.
                applyComboIndex(c);
            }),
        eventProperty(QStringLiteral("OnChange"), signalBinder<QComboBox>("OnChange", &QComboBox::currentTextChanged)),
        eventProperty(QStringLiteral("OnClick"), signalBinder<QComboBox>("OnClick", &QComboBox::activated)),
    };
    combo.defaults = {{QStringLiteral("Color"), StreamValue(clWindow)}, {QStringLiteral("TabStop"), StreamValue::boolean(true)}};
    r.add(std::move(combo));

    ClassInfo image;
    image.name = QStringLiteral("TImage");
    image.baseName = QStringLiteral("TControl");
    image.visual = true;
    // TImage is shown by a QLabel holding a pixmap.
    image.create = widgetFactory<QLabel>(105, 105);
    image.properties = {
        boolProperty(QStringLiteral("AutoSize"), false),
        boolProperty(QStringLiteral("Center"), false).setter([](QObject* o, const StreamValue& v) {
            // Center toggles between centered and top-left alignment of the picture.
            static_cast<QLabel*>(o)->setAlignment(truthy(v) ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignTop);
        }),
        binaryProperty(QStringLiteral("Picture.Data")).setter([](QObject* o, const StreamValue& v) {
            // Decodes the picture format described in pictureFromData; bad data clears the
            // picture.
            static_cast<QLabel*>(o)->setPixmap(pictureFromData(v.bytes()));
        }),
        boolProperty(QStringLiteral("Proportional"), false),
        boolProperty(QStringLiteral("Stretch"), false).setter([](QObject* o, const StreamValue& v) {
            // Stretch scales the picture to the control. Proportional and AutoSize are only
            // stored.
            static_cast<QLabel*>(o)->setScaledContents(truthy(v));
        }),
        boolProperty(QStringLiteral("Transparent"), false),
    };
    r.add(std::move(image));

    ClassInfo splitter;
    splitter.name = QStringLiteral("TSplitter");
    splitter.baseName = QStringLiteral("TControl");
    splitter.visual = true;
    // A splitter starts 3 wide and 100 high.
    splitter.create = widgetFactory<SplitterWidget>(3, 100);
    // Runs once the splitter's properties are loaded and sets the Qt cursor from Align: top and
    // bottom splitters get the vertical split cursor, and every other value gets the horizontal
    // one.
    splitter.loaded = [](QObject* o) {
        const QString align = storedIdent(o, QStringLiteral("Align"));
        static_cast<QWidget*>(o)->setCursor(align == QLatin1String("alTop") || align == QLatin1String("alBottom") ? Qt::SplitVCursor
                                                                                                                    : Qt::SplitHCursor);
    };
    splitter.properties = {
        boolProperty(QStringLiteral("AutoSnap"), true),
        boolProperty(QStringLiteral("Beveled"), false),
        intProperty(QStringLiteral("MinSize"), 30),
        enumProperty(QStringLiteral("ResizeStyle"), ids({"rsNone", "rsLine", "rsUpdate", "rsPattern"}), QStringLiteral("rsPattern")),
        eventProperty(QStringLiteral("OnMoved"), qtEventBinder("OnMoved", QEvent::MouseButtonRelease)),
    };
    // Splitters default to left alignment, overriding TControl's alNone.
    splitter.defaults = {{QStringLiteral("Align"), StreamValue::ident(QStringLiteral("alLeft"))},
                         {QStringLiteral("Cursor"), StreamValue(qint64(-14))}};
    r.add(std::move(splitter));

    ClassInfo bevel;
    bevel.name = QStringLiteral("TBevel");
    bevel.baseName = QStringLiteral("TControl");
    bevel.visual = true;
    bevel.create = [](QObject* parent) -> QObject* {
        // The frame starts as a sunken box, matching the bsBox and bsLowered defaults.
        auto* f = new QFrame(qobject_cast<QWidget*>(parent));
        f->setFrameStyle(QFrame::Box | QFrame::Sunken);
        f->resize(50, 50);
        return f;
    };
    bevel.properties = {
        enumProperty(QStringLiteral("Shape"), ids({"bsBox", "bsFrame", "bsTopLine", "bsBottomLine", "bsLeftLine", "bsRightLine", "bsSpacer"}),
                     QStringLiteral("bsBox"))
            .setter([](QObject* o, const StreamValue& v) {
                const QString s = v.identName();
                auto* f = static_cast<QFrame*>(o);
                // bsSpacer draws nothing. The left and right line shapes give a vertical line and
                // the top and bottom ones a horizontal line; bsBox and bsFrame both give a box.
                f->setFrameShape(s == QLatin1String("bsSpacer") ? QFrame::NoFrame
                                 : s.endsWith(QLatin1String("Line")) ? (s == QLatin1String("bsLeftLine") || s == QLatin1String("bsRightLine") ? QFrame::VLine : QFrame::HLine)
                                                                     : QFrame::Box);
            }),
        enumProperty(QStringLiteral("Style"), ids({"bsLowered", "bsRaised"}), QStringLiteral("bsLowered"))
            .setter([](QObject* o, const StreamValue& v) {
                // Only bsRaised gives a raised frame; any other value is sunken.
                static_cast<QFrame*>(o)->setFrameShadow(v.identName() == QLatin1String("bsRaised") ? QFrame::Raised : QFrame::Sunken);
            }),
    };
    r.add(std::move(bevel));

    ClassInfo progress;
    progress.name = QStringLiteral("TProgressBar");
    progress.baseName = QStringLiteral("TWinControl");
    progress.visual = true;
    progress.create = widgetFactory<QProgressBar>(150, 16);
    // Recomputes range, value and orientation from stored values whenever one of them changes. The
    // range is set before the value because QProgressBar ignores values outside its range. For
    // example, with Max 200 and Position 150, the old 0 to 100 range would reject 150.
    const auto applyProgress = [](QWidget* w) {
        auto* p = static_cast<QProgressBar*>(w);
        // Min and Max fall back to 0 and 100 when not stored.
        p->setRange(int(storedInt(w, QStringLiteral("Min"), 0)), int(storedInt(w, QStringLiteral("Max"), 100)));
        p->setValue(int(storedInt(w, QStringLiteral("Position"), 0)));
        p->setOrientation(storedIdent(w, QStringLiteral("Orientation")) == QLatin1String("pbVertical") ? Qt::Vertical : Qt::Horizontal);
    };
    // Smooth and Step are only stored and are not applied to the widget.
    progress.properties = {
        intProperty(QStringLiteral("Max"), 100).setter(reapply(applyProgress)),
        intProperty(QStringLiteral("Min"), 0).setter(reapply(applyProgress)),
        enumProperty(QStringLiteral("Orientation"), ids({"pbHorizontal", "pbVertical"}), QStringLiteral("pbHorizontal")).setter(reapply(applyProgress)),
        intProperty(QStringLiteral("Position"), 0).setter(reapply(applyProgress)),
        boolProperty(QStringLiteral("Smooth"), false),
        intProperty(QStringLiteral("Step"), 10),
    };
    // TProgressBar is the last class registered here.
    r.add(std::move(progress));
}

} // namespace vamo::forms::std_classes
