#pragma once
// The message dialog and its style codes. Every message the program shows goes through sMessageDlg with its
// style code, caption, text, translation key and format arguments.
#include <QString>
#include <QVariant>
#include <functional>
#include <vector>

class QDialog;
class QWidget;

enum class MessageKind { Error, Information, Confirmation, Warning, Custom };

// Button results as the dialog returns them.
enum MessageResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7, mrAll = 8 };

// A parsed MessageStyle code.
struct MessageStyle {
    MessageKind kind = MessageKind::Information;
    std::vector<MessageResult> buttons; // in layout order: Yes, No, OK, Cancel, Retry, Ignore, All
    int defaultIndex = -1;              // index into buttons of the default button; -1 none
    bool underscore = false;            // the code named its default button
    MessageResult escapeResult = mrOk; // mrNone: the Esc key does nothing (no Cancel, No or OK button)

    static MessageStyle parse(const QString& code);
    // The result sMessageDlg gives without asking anybody: the default button's, else the Esc key's, else 2.
    MessageResult unattendedResult() const;
};

// What a dialog would show; handed to the scripted seam in tests.
struct MessageRequest {
    MessageStyle style;
    QString caption;
    QString text; // translated and formatted
    QString key;  // upper-cased
    QString details; // what the text keeps out (the database engine's own wording), shown under "Details"
};

// When set, sMessageDlg hands the request to this function instead of showing a dialog (tests, batch runs).
using MessageSeam = std::function<int(const MessageRequest&)>;
void setMessageSeam(MessageSeam seam);

// The dialog sMessageDlg shows, built but not shown; exec() gives the result number. Its parts are named
// "Image" (the icon, missing for the custom kind), "Message", "Key" (only with a key) and, by button, "Yes", "No",
// "OK", "Cancel", "Retry", "Ignore", "All"; with details also "Details" (a button) and "DetailsText" (hidden until the
// button is pressed). The caller owns it (or its parent does).
QDialog* createMessageDialog(const MessageRequest& request, QWidget* parent = nullptr);

// Shows the message modally and gives the number of the button chosen (2 when the window is closed). The text is
// translated with the upper-cased key and formatted with args (EFormatError reaches the caller); an empty caption
// is replaced by the setting "ProgTitle". Details kept for the text (MessageDetails.h) go into the request and to
// the log. Without a screen (no application object or the offscreen platform) and
// without a seam nothing blocks: the message goes to stderr and MessageStyle::unattendedResult() answers.
int sMessageDlg(const QString& style, const QVariant& caption, const QVariant& text, const QString& key,
                const QVariantList& args);
