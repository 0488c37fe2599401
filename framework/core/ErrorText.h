#pragma once
// The text of any exception for the message dialog.
#include "framework/core/Errors.h"

#include <exception>

// An EVamo's own text, else what() as UTF-8.
inline QString errorText(const std::exception& e)
{
    if (const auto* v = dynamic_cast<const EVamo*>(&e))
        return v->text();
    return QString::fromUtf8(e.what());
}
