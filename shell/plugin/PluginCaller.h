#pragma once
// The seam between the dispatcher and the plug-in libraries.
#include <QByteArray>
#include <QString>

namespace vamo::shell {

enum class PluginStatus {
    Replied,    // showform ran; the reply may be empty (null or empty text: cancelled)
    BadName,    // the word is no bare library name
    LoadError,  // missing or not loadable
    NoShowform, // loaded, but without the export "showform"
};

struct PluginOutcome {
    PluginStatus status = PluginStatus::Replied;
    QByteArray reply;
    QString error; // the loader's text for LoadError and BadName
};

class PluginCaller {
public:
    virtual ~PluginCaller() = default;
    // Calls showform of the library the word names with the parent window and the parameter bytes.
    virtual PluginOutcome call(const QString& word, const QByteArray& parameters, void* parent) = 0;
};

} // namespace vamo::shell
