// Draws the design pictures the program ships: the toolbar pictures beside the built-in ones (index 101 on) as the
// picture strip VAMO_ImageList.bmp, and for every skin in Skin/ its bar background and a preview rendered with its
// style sheet:  vamo_make_design <Design folder>.
#include "shell/design/ImageStrip.h"
#include "shell/design/SkinFile.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QPolygon>
#include <cstdio>
#include <functional>

namespace {

// The edge of each square toolbar picture and the cell size passed to joinImageStrip.
constexpr int kSize = 16;

QImage draw(const std::function<void(QPainter&)>& paint)
{
    // Each picture starts transparent; antialiasing is off so lines stay on whole pixels, and the
    // dark pen is the default for every picture.
    QImage image(kSize, kSize, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QColor(0x30, 0x30, 0x30));
    paint(p);
    return image;
}

// Rows of small marks (keys, days) from x0 to x1 in the lower half.
void dots(QPainter& p, int x0, int x1)
{
    // Rows at y 8, 10 and 12 with 2×1 marks every 3 pixels: dots(p, 5, 11) puts marks at x 5, 8
    // and 11, nine in all.
    for (int y = 8; y <= 12; y += 2)
        for (int x = x0; x <= x1; x += 3)
            p.fillRect(x, y, 2, 1, QColor(0x30, 0x30, 0x30));
}

// List order is strip order, so each picture's index follows from its place; inserting one shifts
// all the later ones.
QList<QImage> pictures()
{
    QList<QImage> list;
    // 101 calculator
    list << draw([](QPainter& p) {
        p.setBrush(QColor(0xD0, 0xD0, 0xD0));
        // With a one-pixel pen, drawRect outlines one pixel beyond the width and height, so this
        // body covers x 3 to 13 and y 1 to 15.
        p.drawRect(3, 1, 10, 14);
        p.fillRect(5, 3, 7, 3, QColor(0x90, 0xC0, 0x90));
        dots(p, 5, 11);
    });
    // 102 bar chart
    list << draw([](QPainter& p) {
        p.drawLine(1, 14, 14, 14);
        p.drawLine(1, 1, 1, 14);
        p.fillRect(3, 8, 3, 6, QColor(0x30, 0x60, 0xD0));
        p.fillRect(7, 4, 3, 10, QColor(0xD0, 0x40, 0x30));
        p.fillRect(11, 10, 3, 4, QColor(0x30, 0xA0, 0x40));
    });
    // 103 coins
    list << draw([](QPainter& p) {
        p.setBrush(QColor(0xF0, 0xC0, 0x30));
        p.drawEllipse(2, 8, 8, 6);
        p.drawEllipse(6, 5, 8, 6);
        p.drawEllipse(4, 1, 8, 6);
    });
    // 104 document
    list << draw([](QPainter& p) {
        p.setBrush(Qt::white);
        p.drawRect(3, 1, 10, 14);
        for (int y = 4; y <= 12; y += 2)
            p.drawLine(5, y, 11, y);
    });
    // 105 tree of cost centres
    list << draw([](QPainter& p) {
        p.drawLine(3, 3, 3, 12);
        p.drawLine(3, 7, 8, 7);
        p.drawLine(3, 12, 8, 12);
        p.fillRect(1, 1, 5, 4, QColor(0x30, 0x60, 0xD0));
        p.fillRect(8, 5, 6, 4, QColor(0x30, 0xA0, 0x40));
        p.fillRect(8, 10, 6, 4, QColor(0x30, 0xA0, 0x40));
    });
    // 106 exchange arrows
    list << draw([](QPainter& p) {
        p.setBrush(QColor(0x30, 0x80, 0xD0));
        p.drawPolygon(QPolygon({QPoint(1, 5), QPoint(9, 5), QPoint(9, 2), QPoint(14, 6), QPoint(9, 10), QPoint(9, 7),
                                QPoint(1, 7)}));
        p.setBrush(QColor(0xD0, 0x80, 0x30));
        p.drawPolygon(QPolygon({QPoint(14, 11), QPoint(6, 11), QPoint(6, 8), QPoint(1, 12), QPoint(6, 15),
                                QPoint(6, 13), QPoint(14, 13)}));
    });
    // 107 lock
    list << draw([](QPainter& p) {
        p.setBrush(Qt::NoBrush);
        // Arc angles are in sixteenths of a degree: 0 to 180 * 16 is the upper half, which draws
        // the shackle.
        p.drawArc(4, 1, 8, 10, 0, 180 * 16);
        p.setBrush(QColor(0xE0, 0xB0, 0x40));
        // The body is drawn after the shackle and covers its lower ends.
        p.drawRect(3, 7, 10, 8);
    });
    // 108 printer
    list << draw([](QPainter& p) {
        p.setBrush(Qt::white);
        p.drawRect(4, 1, 8, 5);
        p.setBrush(QColor(0xA0, 0xA0, 0xA0));
        p.drawRect(1, 6, 14, 6);
        p.setBrush(Qt::white);
        // The paper tray is drawn last, over the lower part of the printer body.
        p.drawRect(4, 10, 8, 5);
    });
    // 109 calendar
    list << draw([](QPainter& p) {
        p.setBrush(Qt::white);
        p.drawRect(1, 2, 14, 13);
        p.fillRect(2, 3, 13, 3, QColor(0xD0, 0x40, 0x30));
        dots(p, 3, 12);
    });
    // 110 magnifier
    list << draw([](QPainter& p) {
        p.setBrush(QColor(0xC0, 0xE0, 0xFF));
        p.drawEllipse(1, 1, 9, 9);
        // The wider pen is set after the glass, so only the handle is drawn thick.
        p.setPen(QPen(QColor(0x60, 0x40, 0x20), 2));
        p.drawLine(9, 9, 14, 14);
    });
    return list;
}

// The background of the navigation bars: a soft gradient of the skin's bar colour.
QImage barBackground(const QColor& top, const QColor& bottom)
{
    // The picture is 200×33 without alpha, with a vertical gradient from the top colour at y 0 to
    // the bottom colour at the last row.
    QImage image(200, 33, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 0, image.height());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.fillRect(image.rect(), g);
    return image;
}

// A small main window with a form on its desktop, rendered with the skin.
QImage preview(const vamo::design::SkinFile& skin)
{
    // The window lives on the stack; the layouts make it the owner of every widget created below,
    // so all are freed on return.
    QWidget window;
    window.resize(320, 200);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* menu = new QMenuBar;
    menu->addMenu(QStringLiteral("&Firma"));
    menu->addMenu(QStringLiteral("&Stammdaten"));
    menu->addMenu(QStringLiteral("&Buchen"));
    layout->addWidget(menu);
    auto* area = new QMdiArea;
    area->setBackground(QColor(0x80, 0x80, 0x80));
    layout->addWidget(area);
    auto* form = new QWidget;
    auto* formLayout = new QVBoxLayout(form);
    auto* bar = new QWidget;
    bar->setFixedHeight(30);
    // With NavBars off, the property is an empty string, which the [vamoSkin="bar"] rule does not
    // match.
    bar->setProperty("vamoSkin", skin.navBars ? QStringLiteral("bar") : QString());
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(4, 2, 4, 2);
    for (const char* text : {"<", ">", "+"}) {
        auto* b = new QToolButton;
        b->setText(QString::fromLatin1(text));
        // This follows SK_DesignSkinControl: buttons are flat unless the skin switches speed
        // buttons on.
        b->setAutoRaise(!skin.speedButtons);
        if (skin.speedButtons)
            b->setProperty("vamoSkin", QStringLiteral("speedbutton"));
        barLayout->addWidget(b);
    }
    barLayout->addStretch();
    formLayout->addWidget(bar);
    auto* edit = new QLineEdit(QStringLiteral("Kostenstelle 1000"));
    if (skin.edits)
        edit->setProperty("vamoSkin", QStringLiteral("edit"));
    formLayout->addWidget(edit);
    formLayout->addWidget(new QCheckBox(QStringLiteral("Mandantenanzeige")));
    formLayout->addWidget(new QPushButton(QStringLiteral("OK")));
    QMdiSubWindow* sub = area->addSubWindow(form);
    sub->setWindowTitle(QStringLiteral("Kostenstellen"));
    sub->setGeometry(20, 10, 260, 140);
    // The sheet is set on the top widget, so its rules reach every child, including the MDI form.
    window.setStyleSheet(vamo::design::effectiveStyleSheet(skin));
    window.show();
    // Pending events are processed so that layout and styling are done before the window is
    // grabbed.
    QApplication::processEvents();
    return window.grab().toImage();
}

} // namespace

int main(int argc, char** argv)
{
    // Wrong usage exits with 2, and a failed write or unreadable skin with 1.
    if (argc != 2) {
        std::fputs("usage: vamo_make_design <Design folder>\n", stderr);
        return 2;
    }
    QApplication app(argc, argv);
    const QDir design(QString::fromLocal8Bit(argv[1]));
    const QImage strip = vamo::design::joinImageStrip(pictures(), kSize);
    // The strip is written as BMP into the Design folder given on the command line.
    if (!strip.save(design.filePath(QStringLiteral("VAMO_ImageList.bmp")), "BMP")) {
        std::fputs("VAMO_ImageList.bmp cannot be written\n", stderr);
        return 1;
    }
    const QDir skins(design.filePath(QStringLiteral("Skin")));
    const struct {
        const char* name;
        QColor top, bottom;
    } bars[] = {{"Blau", QColor(0x9c, 0xbc, 0xe8), QColor(0x4a, 0x7b, 0xc8)},
                {"Grau", QColor(0xd8, 0xd9, 0xdc), QColor(0x8a, 0x8d, 0x94)}};
    for (const auto& b : bars)
        barBackground(b.top, b.bottom).save(skins.filePath(QString::fromLatin1(b.name) + QStringLiteral("_Leiste.png")), "PNG");
    // Only plain files matching *.skn are read; each yields one preview.
    for (const QFileInfo& file : skins.entryInfoList({QStringLiteral("*.skn")}, QDir::Files)) {
        const auto skin = vamo::design::readSkinFile(file.filePath());
        // The first unreadable skin stops the run; files already written stay.
        if (!skin)
            return 1;
        // The preview is the JPEG picture of the skin's name beside it (what the skin graphic shows).
        const QString name = skins.filePath(file.completeBaseName() + QStringLiteral(".jpg"));
        // JPEG at quality 90.
        if (!preview(*skin).save(name, "JPG", 90)) {
            std::fprintf(stderr, "%s cannot be written\n", qPrintable(name));
            return 1;
        }
    }
    // Zero only after the strip and every skin's preview have been written.
    return 0;
}
