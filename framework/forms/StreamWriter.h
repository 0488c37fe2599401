#pragma once
// Writes a StreamTree as component-stream text the way the VCL's text converter lays it out: two blanks of
// indentation per level, CR LF line ends, strings of printable ASCII in quotes with every other character as
// #code, strings longer than 64 characters started on a new line and broken every 64 characters with " +",
// binary data as 32 bytes of hexadecimal per line. The result is plain ASCII, so it is windows-1252 as is.
#include "framework/forms/StreamTree.h"

namespace vamo::forms {

QString writeStreamText(const StreamObject& root);
QByteArray writeStreamBytes(const StreamObject& root);

// One value as it stands after "Name = " (for messages and for the language files' simple values).
QString formatStreamValue(const StreamValue& value);

} // namespace vamo::forms
