/*
 * Turns a style code, caption, text and translation key into a modal message and returns the
 * number of the chosen button. sMessageDlg parses the code with MessageStyle::parse, translates
 * and formats the text, and looks up and logs any kept details. It then hands the request to a
 * seam set by setMessageSeam, or writes it to stderr when no screen can show it, or builds a
 * MessageForm and runs it. The table buttonDefs ties each code letter to a result, caption and
 * object name, and fixes the layout order that both parse and the form use.
 */
#include "framework/core/MessageDialog.h"

#include "framework/core/BasisDefs.h"
#include "framework/core/MessageDetails.h"
#include "framework/core/Translation.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>
#include <QtDebug>
#include <algorithm>
#include <array>
#include <cstdio>

namespace {

// One button of the table: the code letter that selects it, the result the dialog returns for it,
// its caption (an ampersand marks the shortcut) and the object name the dialog's parts are found
// by.
struct ButtonDef {
    QChar letter;
    MessageResult result;
    const char* caption;
    const char* name;
};

// The buttons in layout order.
constexpr std::array<ButtonDef, 7> buttonDefs{{
    {QLatin1Char('J'), mrYes, "&Ja", "Yes"},
    {QLatin1Char('N'), mrNo, "&Nein", "No"},
    {QLatin1Char('O'), mrOk, "OK", "OK"},
    {QLatin1Char('A'), mrCancel, "Abbrechen", "Cancel"},
    {QLatin1Char('W'), mrRetry, "&Wiederholen", "Retry"},
    {QLatin1Char('I'), mrIgnore, "&Ignorieren", "Ignore"},
    {QLatin1Char('L'), mrAll, "&Alle", "All"},
}};

// Maps a result back to its caption and name by a linear search of the seven rows.
const ButtonDef& defOf(MessageResult r)
{
    return *std::find_if(buttonDefs.begin(), buttonDefs.end(), [r](const ButtonDef& d) { return d.result == r; });
}

// Empty until setMessageSeam gives it a function; sMessageDlg tests it before choosing any other
// path.
MessageSeam& seam()
{
    static MessageSeam s;
    return s;
}

// The position of r among the buttons, or -1 when it is absent; parse uses it to pick the default
// and Esc buttons in order of preference.
int indexOf(const std::vector<MessageResult>& buttons, MessageResult r)
{
    const auto it = std::find(buttons.begin(), buttons.end(), r);
    return it == buttons.end() ? -1 : int(it - buttons.begin());
}

// A value of any kind as text; numbers with the process's decimal separator.
QString asText(const QVariant& v)
{
    // Only doubles and floats get the separator swap, with 15 significant digits: 2.5 with a comma
    // separator gives "2,5". Every other type uses QVariant's own conversion.
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
        return QString::number(v.toDouble(), 'g', 15).replace(QLatin1Char('.'), BasisDefs().formats().DecimalSeparator);
    return v.toString();
}

// The text with every line longer than `maxWidth` pixels broken at its blanks (a word wider than that by itself at a
// character), so that a long message fits the screen instead of running past its edge.
QString wrappedToWidth(const QString& text, const QFontMetrics& fm, int maxWidth)
{
    QStringList out;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        // Lines that fit are kept as they are, blanks included.
        if (fm.horizontalAdvance(line) <= maxWidth) {
            out << line;
            continue;
        }
        QString current;
        for (const QString& word : line.split(QLatin1Char(' '))) {
            const QString candidate = current.isEmpty() ? word : current + QLatin1Char(' ') + word;
            // A word joins the current line while the result still fits. The first word of a line
            // is always taken, even when it is too wide, and the loop below then splits it.
            if (!current.isEmpty() && fm.horizontalAdvance(candidate) > maxWidth) {
                out << current;
                current = word;
            } else {
                current = candidate;
            }
            // Cuts off the longest prefix that fits, but never less than one character, so each
            // pass shortens current. For example, a 40-character word with room for 15 per line
            // gives 15 and 15, and the last 10 stay in current for the next word.
            while (current.size() > 1 && fm.horizontalAdvance(current) > maxWidth) {
                qsizetype n = current.size() - 1;
                while (n > 1 && fm.horizontalAdvance(current.left(n)) > maxWidth)
                    --n;
                out << current.left(n);
                current = current.mid(n);
            }
        }
        // Flushes whatever remains of the line after its last word.
        out << current;
    }
    return out.join(QLatin1Char('\n'));
}

// The widest the message's text may be: about a hundred characters, and never more than half the screen's width.
int messageWidth(const QWidget* widget, const QFontMetrics& fm)
{
    int width = fm.averageCharWidth() * 100;
    if (const QScreen* screen = widget->screen())
        width = std::min(width, screen->availableGeometry().width() / 2);
    // The thirty-character floor keeps a narrow screen from squeezing the text. With an average
    // character width of 7 pixels and 1000 available pixels, the width is min(700, 500) = 500,
    // which is above the floor of 210.
    return std::max(width, fm.averageCharWidth() * 30);
}

// The dialog itself: the icon and the wrapped text side by side, the style's buttons centred below
// them, optional details, and the translation key placed by hand over the bottom margin. exec()
// returns the result number passed to done().
class MessageForm : public QDialog {
public:
    MessageForm(const MessageRequest& request, QWidget* parent) : QDialog(parent), escapeResult_(request.style.escapeResult)
    {
        setWindowTitle(request.caption);
        auto* main = new QVBoxLayout(this);
        auto* body = new QHBoxLayout;
        body->setSpacing(12);
        main->addLayout(body);

        // For the custom kind, SP_CustomBase marks "no icon", and no image label is added.
        const QStyle::StandardPixmap icon = [&] {
            switch (request.style.kind) {
            case MessageKind::Error: return QStyle::SP_MessageBoxCritical;
            case MessageKind::Information: return QStyle::SP_MessageBoxInformation;
            case MessageKind::Confirmation: return QStyle::SP_MessageBoxQuestion;
            case MessageKind::Warning: return QStyle::SP_MessageBoxWarning;
            case MessageKind::Custom: break;
            }
            return QStyle::SP_CustomBase;
        }();
        if (icon != QStyle::SP_CustomBase) {
            auto* image = new QLabel(this);
            image->setObjectName(QStringLiteral("Image"));
            const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
            image->setPixmap(style()->standardIcon(icon, nullptr, this).pixmap(size, size));
            image->setAlignment(Qt::AlignTop);
            body->addWidget(image);
        }
        auto* message = new QLabel(this);
        message->setObjectName(QStringLiteral("Message"));
        message->setTextFormat(Qt::PlainText);
        // CR LF, which sTranslateFmt produces from "\n", becomes LF so that wrapping splits lines
        // correctly and no CR is displayed.
        const QString text = QString(request.text).replace(QLatin1String("\r\n"), QLatin1String("\n"));
        message->setText(wrappedToWidth(text, message->fontMetrics(), messageWidth(this, message->fontMetrics())));
        message->setTextInteractionFlags(Qt::TextSelectableByMouse);
        body->addWidget(message, 1);

        auto* row = new QHBoxLayout;
        row->addStretch();
        for (MessageResult r : request.style.buttons) {
            const ButtonDef& def = defOf(r);
            auto* button = new QPushButton(QString::fromUtf8(def.caption), this);
            button->setObjectName(QLatin1String(def.name));
            // No button becomes the default on its own; only the one chosen below does.
            button->setDefault(false);
            // Each button ends the dialog with its own result number, which exec() then returns.
            connect(button, &QPushButton::clicked, this, [this, r] { done(r); });
            row->addWidget(button);
            buttons_.push_back(button);
        }
        row->addStretch();
        main->addSpacing(8);
        main->addLayout(row);
        if (!request.details.isEmpty())
            addDetails(main, row, request.details);

        // The dialog's own default button, or with an underscore the button at its position (none beyond the
        // last); the default button has the focus.
        const int def = request.style.defaultIndex;
        // A defaultIndex of -1 or one past the last button leaves the dialog without a default
        // button and without a chosen focus.
        if (def >= 0 && def < int(buttons_.size())) {
            buttons_[def]->setDefault(true);
            focus_ = buttons_[def];
        }

        if (!request.key.isEmpty()) {
            // The key in small print at the bottom left, so that a translator can find the text.
            auto* key = new QLabel(request.key, this);
            key->setObjectName(QStringLiteral("Key"));
            // The key's font is 100/125 of the dialog's font, in pixels or in points as that font
            // is set, and never below 1: 10 points becomes 8.
            QFont f = font();
            if (f.pixelSize() > 0)
                f.setPixelSize(std::max(1, qRound(f.pixelSize() * 100.0 / 125.0)));
            else
                f.setPointSize(std::max(1, qRound(f.pointSizeF() * 100.0 / 125.0)));
            key->setFont(f);
            QPalette p = key->palette();
            p.setColor(QPalette::WindowText, QColor(78, 118, 158));
            key->setPalette(p);
            key->adjustSize();
            keyLabel_ = key;
            // The key label sits in no layout, so the bottom margin grows by two thirds of its
            // height to make room, and placeKey moves the label into that space.
            QMargins m = main->contentsMargins();
            m.setBottom(m.bottom() + key->height() * 2 / 3);
            main->setContentsMargins(m);
        }
        // The dialog keeps the size its layout asks for, so adjustSize can grow or shrink it when
        // the details are shown or hidden.
        main->setSizeConstraint(QLayout::SetFixedSize);
    }

    // Closing the window without a button gives 2 (Cancel).
    void reject() override { done(mrCancel); }

protected:
    // A plain Esc ends the dialog with the style's Esc result, or is swallowed when that result is
    // mrNone, so the base class never turns it into a reject (Cancel). Esc with modifiers and all
    // other keys go to QDialog.
    void keyPressEvent(QKeyEvent* e) override
    {
        if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
            if (escapeResult_ != mrNone)
                done(escapeResult_);
            return;
        }
        QDialog::keyPressEvent(e);
    }

    // The key is placed once the window has its real size, and the default button takes the focus
    // after the base class has shown the window.
    void showEvent(QShowEvent* e) override
    {
        QDialog::showEvent(e);
        placeKey();
        if (focus_)
            focus_->setFocus(Qt::ActiveWindowFocusReason);
    }

    // Showing or hiding the details changes the height, so the key has to follow the bottom edge.
    void resizeEvent(QResizeEvent* e) override
    {
        QDialog::resizeEvent(e);
        placeKey();
    }

private:
    // A "Details" button at the end of the button row that shows or hides the details below it.
    void addDetails(QVBoxLayout* main, QHBoxLayout* row, const QString& details)
    {
        auto* button = new QPushButton(QStringLiteral("&Details"), this);
        button->setObjectName(QStringLiteral("Details"));
        button->setCheckable(true);
        // Without auto-default, focusing this button does not make it the button that Enter
        // presses.
        button->setAutoDefault(false);
        row->addWidget(button);
        auto* text = new QPlainTextEdit(details, this);
        text->setObjectName(QStringLiteral("DetailsText"));
        text->setReadOnly(true);
        text->setVisible(false);
        main->addWidget(text);
        // adjustSize lets the fixed-size dialog grow to fit the text and shrink again once the
        // text is hidden.
        connect(button, &QPushButton::toggled, this, [this, text](bool on) {
            text->setVisible(on);
            adjustSize();
        });
    }

    void placeKey()
    {
        // 16 pixels from the left and 4 pixels above the bottom edge.
        if (keyLabel_)
            keyLabel_->move(16, height() - keyLabel_->height() - 4);
    }

    // The result for a plain Esc; mrNone makes Esc do nothing.
    MessageResult escapeResult_;
    // Buttons in layout order, so defaultIndex indexes them directly.
    std::vector<QPushButton*> buttons_;
    // The default button, focused on show; null when there is none.
    QPushButton* focus_ = nullptr;
    // The key label, placed by placeKey; null without a key.
    QLabel* keyLabel_ = nullptr;
};

} // namespace

// A code is an optional kind sign (X, *, ?, !; any other first character leaves Custom and stays
// in the code), then button letters in any case and order, plus an optional underscore. "?JN"
// gives a confirmation with Yes and No, Yes as the default and No for Esc.
MessageStyle MessageStyle::parse(const QString& styleCode)
{
    QString code = styleCode.toUpper();
    // An empty code means information with an OK button only.
    if (code.isEmpty())
        code = QStringLiteral("*O");
    MessageStyle s;
    s.kind = MessageKind::Custom;
    switch (code.at(0).unicode()) {
    case 'X': s.kind = MessageKind::Error; break;
    case '*': s.kind = MessageKind::Information; break;
    case '?': s.kind = MessageKind::Confirmation; break;
    case '!': s.kind = MessageKind::Warning; break;
    default: break;
    }
    if (s.kind != MessageKind::Custom)
        code.remove(0, 1);

    // The underscore's position, counted after the kind sign is removed, becomes the button index.
    // "!_JN" has the underscore at 0, so Yes is the default; in "JN_" it is at 2, past the two
    // buttons, so there is no default.
    const qsizetype underscore = code.indexOf(QLatin1Char('_'));
    if (underscore >= 0) {
        s.underscore = true;
        code.remove(underscore, 1);
    }
    // Buttons follow the table's order, not the code's; each button appears once, and unknown
    // letters are ignored, so "NJX" gives Yes and No.
    for (const ButtonDef& def : buttonDefs)
        if (code.contains(def.letter))
            s.buttons.push_back(def.result);
    // A code with no known letter still gets an OK button, so the dialog can always be answered.
    if (s.buttons.empty())
        s.buttons.push_back(mrOk);

    if (s.underscore) {
        // The position counts in layout order, whatever letter follows the underscore.
        s.defaultIndex = underscore < qsizetype(s.buttons.size()) ? int(underscore) : -1;
    } else {
        // Without an underscore the default is the first of OK, Yes and Retry that is present;
        // with none of them, indexOf leaves -1.
        for (MessageResult r : {mrOk, mrYes, mrRetry})
            if ((s.defaultIndex = indexOf(s.buttons, r)) >= 0)
                break;
    }
    s.escapeResult = mrNone;
    // Esc answers Cancel, else No, else OK; when none of these buttons is present, Esc does
    // nothing.
    for (MessageResult r : {mrCancel, mrNo, mrOk})
        if (indexOf(s.buttons, r) >= 0) {
            s.escapeResult = r;
            break;
        }
    return s;
}

MessageResult MessageStyle::unattendedResult() const
{
    // A code of "I" alone has neither a default nor an Esc button, so the answer is Cancel (2)
    // even though no Cancel button is shown.
    if (defaultIndex >= 0 && defaultIndex < int(buttons.size()))
        return buttons[defaultIndex];
    return escapeResult != mrNone ? escapeResult : mrCancel;
}

// Replaces any earlier seam; an empty function brings the dialog back.
void setMessageSeam(MessageSeam s) { seam() = std::move(s); }

QDialog* createMessageDialog(const MessageRequest& request, QWidget* parent) { return new MessageForm(request, parent); }

int sMessageDlg(const QString& style, const QVariant& caption, const QVariant& text, const QString& key,
                const QVariantList& args)
{
    MessageRequest request;
    request.style = MessageStyle::parse(style);
    // The upper-cased key serves both the translation lookup and the key shown in the dialog and
    // on stderr.
    request.key = key.toUpper();
    request.text = sTranslateFmt(asText(text), request.key, args);
    request.caption = asText(caption);
    // An empty caption, including one from a null QVariant, falls back to the ProgTitle setting.
    if (request.caption.isEmpty())
        request.caption = BasisDefs().GetValue(QStringLiteral("ProgTitle"));
    // The details are looked up with the final translated and formatted text, so a kept message
    // matches wherever that text holds it word for word.
    request.details = vamo::messages::detailsFor(request.text);
    // The pair is logged on every path, the seam and stderr paths included.
    if (!request.details.isEmpty())
        qWarning().noquote() << QStringLiteral("%1\nDetails: %2").arg(request.text, request.details);

    // The seam takes precedence even when a screen exists, and its number is returned unchanged.
    if (seam())
        return seam()(request);

    // Without a screen to show it on (no application object, or the offscreen platform of batch runs and
    // tests) nobody could answer: the message goes to stderr and the default button answers (the Esc key's
    // button when there is no default button, else Cancel as for a closed window), so nothing blocks.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())
        || QGuiApplication::platformName() == QLatin1String("offscreen")) {
        const MessageResult result = request.style.unattendedResult();
        // The line reads caption, colon, text and the key in brackets, converted to the local
        // 8-bit encoding.
        QString line = request.caption + QLatin1String(": ") + request.text;
        if (!request.key.isEmpty())
            line += QLatin1String(" [") + request.key + QLatin1Char(']');
        std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
        return result;
    }

    // The parent may go away while the dialog runs its own event loop; the dialog then goes with it.
    QPointer<QDialog> dialog = createMessageDialog(request, QApplication::activeWindow());
    const int result = dialog->exec();
    // A dialog destroyed during exec() answers Cancel, as a closed window does.
    if (!dialog)
        return mrCancel;
    // Deleted here, so that no hidden child is left behind under the active window.
    delete dialog.data();
    return result;
}
