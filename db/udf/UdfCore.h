#pragma once
// The computations of the server functions, free of the engine's calling convention so that they stay small and
// plain. Texts are windows-1252 bytes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brq {

struct DateTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, fraction = 0; // fraction: 1/10000 s
};

// Days since 17 November 1858 (the engine's day zero) and back.
int daysFromCivil(int y, int m, int d);
void civilFromDays(int days, int& y, int& m, int& d);

std::string intToStr(std::int64_t value);
// Up to 15 significant digits, decimal comma, no exponent for magnitudes from 0.00001 to below 1e15, no trailing
// zeros; whole numbers as integer text.
std::string floatToStr(double value);
// "dd.mm.yyyy hh:nn:ss", the date alone when the time is midnight.
std::string dateTimeToStr(const DateTime& t);
// "d.m.y[ h:n[:s]]" (a two-digit year below 70 is 20xx, else 19xx; a missing year is the current one) or
// "yyyy-mm-dd[ hh:nn[:ss]]"; nothing when the text is no valid date.
std::optional<DateTime> strToDateTime(std::string_view text);
// The value of the first "name=value" line whose name matches (without regard to case); empty when missing.
std::string listValue(std::string_view lines, std::string_view name);
// The index-th (0-based) part of a text split at the separator; empty when there are fewer parts. An empty
// separator leaves the text whole (index 0).
std::string getPos(std::string_view text, std::int64_t index, std::string_view separator);
// Leading number with "," or "." as decimal separator; the text is cut at the first invalid character; 0 for none.
double strToFloat(std::string_view text);
// Leading integer (blanks before it skipped); 0 for none; clamped to the 32-bit range.
std::int32_t strToInt(std::string_view text);
// Side "S" (debit) or "H" (credit), without regard to case and leading blanks.
double shSoll(std::string_view side, double amount);
double shHaben(std::string_view side, double amount);
double shBetrag(std::string_view side, double amount);
// Commercial rounding to `decimals` places (half away from zero), tolerant of binary representation.
double runden(double value, int decimals);
// Upper case of a windows-1252 text.
std::string upperCase(std::string_view text);
std::string version(std::string_view what);
// Free megabytes of the folder in "host:folder", "folder" or a file path; 0 when unknown.
double diskFree(std::string_view where);

} // namespace brq
