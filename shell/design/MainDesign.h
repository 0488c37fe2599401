#pragma once
// The look of the main window: the design file applied (desktop colour and logo, program title, zoom), the client's
// colour and logo, the information label, and the desktop's context menu "Look && Feel" (PM_Design) with the skin
// switch, the skin file choice and the zoom steps 100, 125, 150 and 200. The zoom and the skin are kept per computer
// in the design file.
#include "shell/design/SkinFile.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QAction;
class QLabel;
class QMainWindow;
class QMdiArea;
class QMenu;
class QWidget;
class TsDatabase;

namespace vamo::design {

struct MainDesignSetup {
    QMainWindow* main = nullptr;
    QMdiArea* area = nullptr;
    QString dataRoot;         // the writable data root (the design file is written there)
    QStringList folders;      // where files are looked up: the data root, then the shipped folder
    std::function<bool()> closeAllChildren;
    std::function<void()> captionChanged; // the program title changed
};

class MainDesign : public QObject {
    Q_OBJECT
public:
    explicit MainDesign(MainDesignSetup setup);
    ~MainDesign() override;

    // Reads the design file into the list "Design", applies colour, title, logo and zoom, fills in the defaults and
    // writes the file when that changed it (a first start creates it).
    void LoadDesignTxt();
    // After a logon: the operator's highlight colours and the client's desktop colour and logo.
    void LoadMandantColor();
    // The version line, and while connected the server line (Haupt_1293).
    void ShowInfoLabel(TsDatabase* db);

    // The skin switch: with no sender the stored skin is applied at start-up; a click toggles and stores it.
    void PM_ONClick(QAction* sender);
    // "Look && Feel laden": choose a skin file in the skin folder, switch the skin on.
    void PM_LoadClick();
    // Refuses a skin file outside the skin folder (message haupt_2551).
    bool OD_DesignCanClose(const QString& chosenFile);
    // A zoom item: closes the forms, sets the setting "Zoom", stores ZOOM_<computer>, scales the main window.
    void N75Click(int zoom);
    void CheckZoomItem();
    // The keyword SKINDESIGN: the skin on or off.
    void setSkinOn(bool on);
    // The keyword SkinData: the active skin applied to a window (a form embedded in another gets its controls
    // marked; it takes the sheet of the window it sits in).
    void applySkin(QWidget* window);
    void SK_DesignSkinChanged();

    // The active skin file (empty while the skin is off).
    QString designFile() const;
    bool skinActive() const { return skinActive_; }
    QString skinFile() const { return skinFile_; }
    int rememberedZoom() const { return zoom_; }
    QColor desktopColor() const { return desktopColor_; }

    QMenu* PM_Design() const { return menu_; }
    QAction* PM_ON() const { return pmOn_; }
    QAction* PM_Load() const { return pmLoad_; }
    QList<QAction*> zoomItems() const { return zoomItems_; }
    QLabel* LA_Info() const { return info_; }
    QLabel* IM_Logo() const { return logo_; }
    QString skinFolder() const;

    // Seam: the skin file dialog (folder, current file) gives the chosen file or nothing.
    std::function<std::optional<QString>(const QString& folder, const QString& current)> chooseSkinFile;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void buildMenu();
    void placeLabels();
    void setDesktopColor(const QColor& color);
    void showLogo(const QString& file);
    void storeDesignValue(const QString& key, const QString& value);
    void scaleMainWindow(int newZoom, int oldZoom);
    void applySkinState();
    void skinWindow(QWidget* window);
    void markControls(QWidget* form);
    QString designFolder() const;

    MainDesignSetup setup_;
    QMenu* menu_ = nullptr;
    QAction* pmOn_ = nullptr;
    QAction* pmLoad_ = nullptr;
    QList<QAction*> zoomItems_;
    QLabel* info_ = nullptr;
    QLabel* logo_ = nullptr;
    QColor desktopColor_;
    QColor designColor_;
    int zoom_ = 100;
    QString skinFile_;
    bool skinActive_ = false;
    std::optional<SkinFile> skin_;
    QList<QPointer<QWidget>> skinnedWindows_;
};

} // namespace vamo::design
