#pragma once
// Loading plug-in libraries and calling their showform. A library, once loaded, stays loaded until the
// program ends: libraries that use Qt cannot be unloaded safely.
#include "shell/plugin/PluginCaller.h"

#include <QByteArray>
#include <QString>
#include <map>
#include <memory>

class QLibrary;

namespace vamo::shell {

class PluginLibraries : public PluginCaller {
public:
    explicit PluginLibraries(QString folder);
    ~PluginLibraries();
    PluginLibraries(const PluginLibraries&) = delete;
    PluginLibraries& operator=(const PluginLibraries&) = delete;

    const QString& folder() const { return folder_; }

    // Calls showform of the library named by the word with the parent window and the parameter bytes
    // (a zero byte is appended).
    PluginOutcome call(const QString& word, const QByteArray& parameters, void* parent) override;

private:
    QLibrary* load(const QString& path, QString& error);

    QString folder_;
    std::map<QString, std::unique_ptr<QLibrary>> loaded_;
};

} // namespace vamo::shell
