#pragma once
// The exception classes of the system. Every failure carries a text meant for the user (already translated
// where the thrower had a translation key); callers that expect a failure catch it and show it through the
// message dialog.
#include <QString>
#include <stdexcept>

class EVamo : public std::runtime_error {
public:
    explicit EVamo(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
    const QString& text() const noexcept { return text_; }

private:
    QString text_;
};

// A format directive that does not fit its argument, or too few arguments.
class EFormatError : public EVamo {
public:
    using EVamo::EVamo;
};

// A value outside the range an operation accepts.
class ERangeError : public EVamo {
public:
    using EVamo::EVamo;
};

// A text that cannot be converted to the type asked for.
class EConvertError : public EVamo {
public:
    using EVamo::EVamo;
};

// A file that cannot be read or written.
class EFileError : public EVamo {
public:
    using EVamo::EVamo;
};
