#pragma once
// Reads a component-stream text (the text form of a form design and of the text mask files) into a StreamTree.
// The reader knows the syntax only; classes and properties are checked when components are built from the tree.
// Malformed input never crashes: nesting depth, text size and value sizes are bounded and every fault raises
// EStreamError with the line it was found on.
#include "framework/forms/StreamTree.h"

namespace vamo::forms {

struct StreamReaderLimits {
    int maxDepth = 64;                 // objects, collections and lists nested in one another
    qsizetype maxTextSize = 32 << 20;  // characters of the whole text
};

// Reads exactly one root object (trailing blank lines allowed).
StreamObject readStreamText(const QString& text, const StreamReaderLimits& limits = {});
// The same from the bytes of a file (windows-1252).
StreamObject readStreamBytes(const QByteArray& bytes, const StreamReaderLimits& limits = {});

} // namespace vamo::forms
