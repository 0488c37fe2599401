#pragma once
// Where the lookup service sends a lookup request and the parent window of a plug-in.
#include <QString>

class QObject;
class QWidget;

namespace vamo::shell {

// The lookups of postcodes, banks, countries, tax offices and labour offices (the request's "Dialog", the
// whole name regardless of case) go to the plug-in "zqBRQPLZ.dll"; any other goes to a lookup list.
bool isPostcodePluginLookup(const QString& requestText);
inline const QString PostcodePluginWord = QStringLiteral("zqBRQPLZ.dll");

// The parent window of a plug-in: the Owner when it is a widget, else the main window.
QWidget* pluginParentOf(QObject* owner, QWidget* mainWindow);

} // namespace vamo::shell
