#pragma once
// The system menu of the base form. Linux windows have no system menu, so every TsForm carries the same
// entries as the context menu of its window: print, design, save mask, save language and standard mask.
// Designing, saving a mask and choosing the standard mask change the masks of a whole operator group, so all
// three require the setting "Designer" not to be "0". Dialogs and printing go through seams tests replace.
#include "framework/forms/TsForm.h"

#include <QEvent>
#include <QImage>
#include <QPointer>
#include <QRect>
#include <QString>
#include <functional>

class QWidget;

namespace vamo::forms {

// Form to the main window: WParam 0 and the form: design this form; WParam 1: end the run-time designer.
constexpr QEvent::Type WM_DESIGNMODE = QEvent::Type(QEvent::User + 0x400 + 17);

// Posted, so the form is held weakly: it may be closed before the main window gets the event.
class DesignModeEvent : public QEvent {
public:
    DesignModeEvent(int wParam, TsForm* form) : QEvent(WM_DESIGNMODE), wParam(wParam), form(form) {}
    int wParam;
    QPointer<TsForm> form;
};

// The command numbers of the entries.
enum SystemCommand { scPrint = 1, scDesign = 2, scSaveMask = 3, scSaveLanguage = 4, scStandardMask = 5 };

struct SaveDialogRequest {
    QString title;
    QString folder;       // ends with "/"
    QString proposedName; // file name without folder
    QString defaultSuffix;
    QString filter;       // "Maskendateien(*.txt)|*.txt"
    bool confirmOverwrite = true;
};

struct SystemMenuSeams {
    // Asks for a file name to save to; empty when cancelled.
    std::function<QString(QWidget* parent, const SaveDialogRequest& request)> saveFileName;
    // Shows the print dialog and prints the image when confirmed.
    std::function<void(QWidget* parent, const QImage& image)> printImage;
    // The window WM_DESIGNMODE goes to (by default the application's main window).
    std::function<QWidget*()> mainWindow;
};

// The seams in use; empty members fall back to the real dialogs and the first top-level main window.
SystemMenuSeams& systemMenuSeams();

// The argument of "Bildschirm%s speichern": the mask's name in double quotes after a blank: without extension
// when the mask lies in the program's Masken folder, else with its extension replaced by "-DB"; empty without
// mask.
QString saveMaskArgument(const QString& maskFile, const QString& programMaskFolder);

// Where an image of `image` size (pixels at screenDpi) goes on a page of `page` size (pixels at printerDpi):
// from the top-left corner, scaled to printer resolution and shrunk to the page width, then to the page
// height, keeping its proportions.
QRect printTarget(QSize image, int screenDpi, int printerDpi, QSize page);

// A "Text(*.x)|*.x" filter as the file dialog takes it ("Text(*.x)").
QString qtFileFilter(const QString& filter);

} // namespace vamo::forms
