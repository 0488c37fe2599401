// vamokonv: the converter of the previous generation's data files.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow main;
    main.setWindowTitle(QStringLiteral("BRQ - Datenkonvertierung"));
    main.resize(800, 600);
    main.show();
    return app.exec();
}
