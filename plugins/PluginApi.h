#pragma once
// The calling convention of the program's plug-in libraries (libzq<Name>.so in the plug-in folder beside
// the executable).
//
// showform: called with the parent window (a QWidget*, or null) and the parameter text, Name=Value lines in
// windows-1252, each ended by CR LF. Returns a reply text in windows-1252 or null for "cancelled". The reply
// buffer belongs to the plug-in and must stay valid until its next call; the program copies it at once.
// A reply holding a line "_Length_=<n>" is taken as its first n bytes (so it may hold zero bytes), never more
// than the buffer really has: the plug-in tells that size through showform_size.
//
// showform_size (optional): the size in bytes of the buffer the last showform call returned. Without it the
// program reads no further than the first zero byte.
//
// A library, once loaded, stays loaded until the program ends.
#include <cstddef>

extern "C" {
using ShowFormFunction = const char* (*)(void* parent, const char* params);
using ShowFormSizeFunction = std::size_t (*)();
}

#define VAMO_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))
