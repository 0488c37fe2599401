#pragma once
// Colour numbers as design and mask files store them in Color and Font.Color (0x00BBGGRR, or 0xFF0000nn for
// system colour nn): the same colour as the identifier of that number gives sStrToColor (Helpers.h).
#include <QColor>

// The colour of a stored colour number: clNone the transparent colour, clDefault the invalid one, a system colour
// the application palette's colour of its role; deflt for a system colour without a role or another number.
QColor sColorOfNumber(quint32 value, const QColor& deflt);
