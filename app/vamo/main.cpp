// vamo: the cost-accounting program.
#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("BRQ - Kostenrechnung"));
    QMainWindow main;
    main.setWindowTitle(QStringLiteral("BRQ - Kostenrechnung"));
    main.setCentralWidget(new QMdiArea(&main));
    main.resize(1024, 768);
    main.show();
    return app.exec();
}
