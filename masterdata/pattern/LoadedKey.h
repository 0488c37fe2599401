#pragma once
// The loaded-key rule of the master forms: the detail tabs load only on the edit page and only when the record's
// key differs from the key they were loaded for; REFRESH and F5 reset it so that the next display loads again.
namespace vamo::masterdata {

class LoadedKey {
public:
    // True when the details are to be loaded now; the key then counts as loaded.
    bool take(bool editPageShown, double key)
    {
        if (!editPageShown || key == loaded_)
            return false;
        loaded_ = key;
        return true;
    }
    void reset() { loaded_ = 0; }
    double value() const { return loaded_; }

private:
    double loaded_ = 0;
};

} // namespace vamo::masterdata
