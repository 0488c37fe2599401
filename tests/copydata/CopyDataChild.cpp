// Started by the exchange tests: reads its standard input and sends "eins" and then "zwei:<input>" to the
// exchange point of its parent; the exit code is 0 when both were confirmed, 3 otherwise.
#include "framework/ipc/AppCopyData.h"

#include <QCoreApplication>
#include <QFile>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        return 4;
    const QByteArray input = in.readAll();
    vamo::ipc::TAppCopyData exchange;
    const bool first = exchange.SendToParent("eins");
    const bool second = exchange.SendToParent("zwei:" + input);
    return first && second ? 0 : 3;
}
