/*
 * Turns a plug-in word into a library file in the configured folder, loads that file once per path
 * and calls its exported showform. Loaded handles are cached by path and never unloaded. call runs
 * the name check, the file lookup, the load and the symbol lookup, then hands the returned buffer
 * to takePluginReply. Each failing step returns early with its own status.
 */
#include "shell/plugin/PluginLibraries.h"

#include "framework/core/Paths.h"
#include "plugins/PluginApi.h"
#include "shell/plugin/PluginName.h"
#include "shell/plugin/PluginReply.h"

#include <QLibrary>

namespace vamo::shell {

PluginLibraries::PluginLibraries(QString folder) : folder_(std::move(folder)) {}

// The QLibrary objects are destroyed without unload(): the libraries themselves stay mapped.
PluginLibraries::~PluginLibraries() = default;

QLibrary* PluginLibraries::load(const QString& path, QString& error)
{
    // A path that is already loaded returns its cached handle without loading again.
    if (auto it = loaded_.find(path); it != loaded_.end())
        return it->second.get();
    auto lib = std::make_unique<QLibrary>(path);
    lib->setLoadHints(QLibrary::ResolveAllSymbolsHint);
    if (!lib->load()) {
        error = lib->errorString();
        return nullptr;
    }
    return loaded_.emplace(path, std::move(lib)).first->second.get();
}

PluginOutcome PluginLibraries::call(const QString& word, const QByteArray& parameters, void* parent)
{
    PluginOutcome out;
    if (!pluginLibraryName(word)) {
        out.status = PluginStatus::BadName;
        out.error = word;
        return out;
    }
    const auto path = findPluginLibrary(word, folder_);
    if (!path) {
        out.status = PluginStatus::LoadError;
        // The error names the expected file, e.g. the word "zqEcho.dll" gives the folder joined
        // with "libzqEcho.so".
        out.error = vamo::paths::join(folder_, *pluginLibraryName(word));
        return out;
    }
    QLibrary* lib = load(*path, out.error);
    if (!lib) {
        out.status = PluginStatus::LoadError;
        return out;
    }
    const auto showform = reinterpret_cast<ShowFormFunction>(lib->resolve("showform"));
    if (!showform) {
        out.status = PluginStatus::NoShowform;
        return out;
    }
    const auto showformSize = reinterpret_cast<ShowFormSizeFunction>(lib->resolve("showform_size"));
    const QByteArray params = parameters; // QByteArray keeps a terminating zero byte
    const char* reply = showform(parent, params.constData());
    std::optional<std::size_t> size;
    // The size is asked for only when a buffer came back; without showform_size the reply ends at
    // its first zero byte.
    if (reply && showformSize)
        size = showformSize();
    out.reply = takePluginReply(reply, size);
    return out;
}

} // namespace vamo::shell
