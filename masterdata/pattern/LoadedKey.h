#pragma once
// The loaded-key rule of the master forms: the detail tabs load only on the edit page and only when the record's
// key differs from the key they were loaded for; REFRESH and F5 reset it so that the next display loads again.
// The key is compared as text: a numeric key as its plain number text, a text key as it stands, so that "0100"
// and "100" or "+10" and "10" are different records. The empty text is "none loaded".
#include <QString>

namespace vamo::masterdata {

class LoadedKey {
public:
    // True when the details are to be loaded now; the key then counts as loaded.
    bool take(bool editPageShown, const QString& key)
    {
        if (!editPageShown || key == loaded_)
            return false;
        loaded_ = key;
        return true;
    }
    void reset() { loaded_.clear(); }
    const QString& text() const { return loaded_; }
    bool isLoaded() const { return !loaded_.isEmpty(); }

private:
    QString loaded_;
};

} // namespace vamo::masterdata
