// The entry points of brq_udf: the engine's legacy external-function convention (arguments by reference, NULL
// arguments as null pointers where the declaration says NULL). Every text result and every result returned by
// reference is allocated with ib_util_malloc and declared FREE_IT; a null pointer result is SQL NULL.
// Declarations: framework/db/UdfCatalog.cpp.
#include "db/udf/UdfCore.h"

#include <ib_util.h>
#include <ibase.h>

#include <cstring>
#include <string>

namespace {

constexpr size_t maxText = 255;

char* text(const std::string& s)
{
    const size_t len = std::min(s.size(), maxText);
    char* out = static_cast<char*>(ib_util_malloc(long(len + 1)));
    if (!out)
        return nullptr;
    std::memcpy(out, s.data(), len);
    out[len] = '\0';
    return out;
}

template <class T>
T* boxed(T value)
{
    T* out = static_cast<T*>(ib_util_malloc(long(sizeof(T))));
    if (out)
        *out = value;
    return out;
}

brq::DateTime decode(const ISC_TIMESTAMP* ts)
{
    brq::DateTime t;
    brq::civilFromDays(int(ts->timestamp_date), t.year, t.month, t.day);
    unsigned v = ts->timestamp_time;
    t.fraction = int(v % 10000);
    v /= 10000;
    t.second = int(v % 60);
    v /= 60;
    t.minute = int(v % 60);
    t.hour = int(v / 60);
    return t;
}

std::string readBlob(const BLOBCALLBACK blob)
{
    std::string out;
    if (!blob || !blob->blob_handle || !blob->blob_get_segment)
        return out;
    unsigned char buf[4096];
    // A segment larger than the buffer arrives in parts (the callback then reports "not complete"), so the bytes
    // are taken whatever it returns; reading ends with an empty part or at the blob's length. The list is looked
    // up in at most 1 MB of text.
    const size_t total = blob->blob_total_length > 0 ? size_t(blob->blob_total_length) : 0;
    const size_t limit = std::min<size_t>(total, 1u << 20);
    while (out.size() < limit) {
        ISC_USHORT got = 0;
        blob->blob_get_segment(blob->blob_handle, buf, sizeof buf, &got);
        if (got == 0)
            break;
        out.append(reinterpret_cast<const char*>(buf), got);
    }
    return out;
}

} // namespace

#define BRQ_EXPORT extern "C" __attribute__((visibility("default")))

BRQ_EXPORT char* fn_IntToStr(const ISC_LONG* value)
{
    return value ? text(brq::intToStr(*value)) : nullptr;
}

BRQ_EXPORT char* fn_FloatToStr(const double* value)
{
    return value ? text(brq::floatToStr(*value)) : nullptr;
}

BRQ_EXPORT char* fn_DateTimeToStr(const ISC_TIMESTAMP* value)
{
    return value ? text(brq::dateTimeToStr(decode(value))) : nullptr;
}

BRQ_EXPORT ISC_LONG* fn_GetYear(const ISC_TIMESTAMP* value)
{
    return value ? boxed<ISC_LONG>(decode(value).year) : nullptr;
}

BRQ_EXPORT ISC_LONG* fn_GetMonth(const ISC_TIMESTAMP* value)
{
    return value ? boxed<ISC_LONG>(decode(value).month) : nullptr;
}

BRQ_EXPORT ISC_TIMESTAMP* fn_StrToDateTime(const char* value)
{
    if (!value)
        return nullptr;
    const auto t = brq::strToDateTime(value);
    if (!t)
        return nullptr;
    ISC_TIMESTAMP ts;
    ts.timestamp_date = ISC_DATE(brq::daysFromCivil(t->year, t->month, t->day));
    ts.timestamp_time = ISC_TIME(((t->hour * 60 + t->minute) * 60 + t->second) * 10000);
    return boxed(ts);
}

BRQ_EXPORT char* fn_ListValue(const BLOBCALLBACK lines, const char* name)
{
    if (!lines || !lines->blob_handle || !name)
        return nullptr;
    // A name bound as CHAR arrives padded with blanks; names never end with one.
    std::string_view key(name);
    while (!key.empty() && key.back() == ' ')
        key.remove_suffix(1);
    return text(brq::listValue(readBlob(lines), key));
}

BRQ_EXPORT char* fn_Version(const char* what)
{
    return text(brq::version(what ? what : ""));
}

// On this system a path on the server is its own network form and the other way round.
BRQ_EXPORT char* fn_UNCpath(const char* path)
{
    return path ? text(path) : nullptr;
}

BRQ_EXPORT char* fn_Filepath(const char* path)
{
    return path ? text(path) : nullptr;
}

BRQ_EXPORT double fn_DiskFree(const char* where)
{
    return where ? brq::diskFree(where) : 0.0;
}

BRQ_EXPORT char* fn_GetPos(const char* value, const ISC_LONG* index, const char* separator)
{
    if (!value || !index || !separator)
        return nullptr;
    return text(brq::getPos(value, *index, separator));
}

BRQ_EXPORT double* fn_StrToFloat(const char* value)
{
    return value ? boxed(brq::strToFloat(value)) : nullptr;
}

BRQ_EXPORT ISC_LONG* fn_StrToInt(const char* value)
{
    return value ? boxed<ISC_LONG>(brq::strToInt(value)) : nullptr;
}

BRQ_EXPORT double* fn_shsoll(const char* side, const double* amount)
{
    return side && amount ? boxed(brq::shSoll(side, *amount)) : nullptr;
}

BRQ_EXPORT double* fn_shhaben(const char* side, const double* amount)
{
    return side && amount ? boxed(brq::shHaben(side, *amount)) : nullptr;
}

BRQ_EXPORT double* fn_shbetrag(const char* side, const double* amount)
{
    return side && amount ? boxed(brq::shBetrag(side, *amount)) : nullptr;
}

// Integer division truncating toward zero and its remainder (sign of the dividend); NULL for a zero divisor.
BRQ_EXPORT ISC_LONG* fn_div(const ISC_LONG* a, const ISC_LONG* b)
{
    if (!a || !b || *b == 0 || (*a == INT32_MIN && *b == -1))
        return nullptr;
    return boxed<ISC_LONG>(*a / *b);
}

BRQ_EXPORT ISC_LONG* fn_mod(const ISC_LONG* a, const ISC_LONG* b)
{
    if (!a || !b || *b == 0)
        return nullptr;
    if (*b == -1)
        return boxed<ISC_LONG>(0);
    return boxed<ISC_LONG>(*a % *b);
}

BRQ_EXPORT double* fn_Runden(const double* value, const ISC_LONG* decimals)
{
    if (!value || !decimals)
        return nullptr;
    return boxed(brq::runden(*value, int(*decimals)));
}

// The quotient, 0 when the divisor is 0 (a share of nothing is nothing).
BRQ_EXPORT double* fn_Division(const double* a, const double* b)
{
    if (!a || !b)
        return nullptr;
    return boxed(*b == 0.0 ? 0.0 : *a / *b);
}

BRQ_EXPORT char* fn_UpperCase(const char* value)
{
    return value ? text(brq::upperCase(value)) : nullptr;
}
