/*
 * Lays numbers out as wide text against the end of the caller's buffer, mostly from the last
 * character to the first. terminate sets the closing 0, putDigits puts a magnitude in front of it,
 * and a minus sign comes last. formatFixed splits a real into an integer part and a scaled
 * fraction, and leaves values it cannot split to formatExact. The returned pointer lives only as
 * long as the buffer.
 */
#include "Core/Misc/Format.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <type_traits>

namespace korvane::core
{
namespace
{

wchar_t* terminate(FormatBuffer& buffer)
{
	wchar_t* end = buffer + FormatBufferSize - 1;
	*end = 0;
	return end;
}

template <typename Unsigned>
wchar_t* putDigits(wchar_t* p, Unsigned magnitude)
{
	static const wchar_t digits[] = L"0123456789ABCDEFG";
	// The body runs at least once, so 0 is written as "0" and not as empty text.
	do
	{
		*--p = digits[magnitude % 10];
		magnitude /= 10;
	} while (magnitude != 0);
	return p;
}

template <typename Signed>
wchar_t* formatSigned(FormatBuffer& buffer, Signed value)
{
	using Unsigned = std::make_unsigned_t<Signed>;
	// Negate in unsigned arithmetic so the most negative value needs no special case.
	const Unsigned magnitude = value < 0 ? Unsigned(0) - Unsigned(value) : Unsigned(value);
	wchar_t* p = putDigits(terminate(buffer), magnitude);
	if (value < 0)
		*--p = L'-';
	return p;
}

template <typename Unsigned>
wchar_t* formatUnsigned(FormatBuffer& buffer, Unsigned value)
{
	return putDigits(terminate(buffer), value);
}

// Shortest text that reads back to the same value; used where fixed point has no room.
template <typename Real>
wchar_t* formatExact(FormatBuffer& buffer, Real value)
{
	wchar_t* end = terminate(buffer);
	if (std::isnan(value))
	{
		wchar_t* p = end - 3;
		p[0] = L'n'; p[1] = L'a'; p[2] = L'n';
		return p;
	}
	char text[FormatBufferSize];
	// The length is known only after the conversion, so the text is made in a local array and then
	// copied up against the terminator.
	const auto result = std::to_chars(text, text + sizeof(text), value);
	const int32_t length = int32_t(result.ptr - text);
	wchar_t* p = end - length;
	for (int32_t i = 0; i < length; ++i)
		p[i] = wchar_t(text[i]);
	return p;
}

template <typename Real, typename Int>
wchar_t* formatFixed(int32_t decimals, FormatBuffer& buffer, Real value, int32_t maxDecimals)
{
	if (std::isnan(value) || std::isinf(value))
		return formatExact(buffer, value);

	const bool negative = value < 0;
	const Real magnitude = negative ? -value : value;

	// The integer part must fit Int; 2^31 or 2^63 is exact in both float and double.
	const Real limit = Real(std::numeric_limits<Int>::max() / 2 + 1) * Real(2);
	// For int32_t the limit is 2147483648; converting that value or a larger one to Int would
	// overflow.
	if (!(magnitude < limit))
		return formatExact(buffer, value);

	if (decimals < 0)
		decimals = 0;
	else if (decimals > maxDecimals)
		decimals = maxDecimals;

	// The scale has one digit more than asked for, to round by. The caps of 8 and 17 decimals keep
	// it at 10^9 and 10^18 at most, the largest powers of ten that int32_t and int64_t hold.
	Int scale = 10;
	for (int32_t i = 0; i < decimals; ++i)
		scale *= 10;

	Int integer = Int(magnitude);
	const Real fraction = magnitude - Real(integer);
	const Real scaled = fraction * Real(scale);
	Int digits = Int(scaled);

	wchar_t* p = terminate(buffer);

	if (digits != 0)
	{
		// One digit more than wanted, rounded half up into the last kept digit.
		if (digits % 10 >= 5)
			digits += 10;
		// Rounding may carry into the integer part: 1.96875 with one decimal has scale 100 and
		// digits 96, which become 106, then 6 with integer 2, and the text is "2".
		if (digits >= scale)
		{
			digits -= scale;
			++integer;
		}
		digits /= 10;

		if (digits != 0)
		{
			// count keeps the zeros after the point: 0.0625 with three decimals leaves digits 63
			// and count 3, written as ".063".
			int32_t count = decimals;
			while (digits % 10 == 0)
			{
				digits /= 10;
				--count;
			}
			for (int32_t i = 0; i < count; ++i)
			{
				*--p = wchar_t(L'0' + digits % 10);
				digits /= 10;
			}
			*--p = L'.';
		}
	}

	p = putDigits(p, std::make_unsigned_t<Int>(integer));
	if (negative)
		*--p = L'-';
	return p;
}

}

wchar_t* formatInt16(FormatBuffer& buffer, int16_t value) { return formatSigned(buffer, value); }
wchar_t* formatInt32(FormatBuffer& buffer, int32_t value) { return formatSigned(buffer, value); }
wchar_t* formatInt64(FormatBuffer& buffer, int64_t value) { return formatSigned(buffer, value); }
wchar_t* formatUInt16(FormatBuffer& buffer, uint16_t value) { return formatUnsigned(buffer, value); }
wchar_t* formatUInt32(FormatBuffer& buffer, uint32_t value) { return formatUnsigned(buffer, value); }
wchar_t* formatUInt64(FormatBuffer& buffer, uint64_t value) { return formatUnsigned(buffer, value); }

wchar_t* formatFloat(int32_t decimals, FormatBuffer& buffer, float value)
{
	return formatFixed<float, int32_t>(decimals, buffer, value, 8);
}

wchar_t* formatDouble(int32_t decimals, FormatBuffer& buffer, double value)
{
	return formatFixed<double, int64_t>(decimals, buffer, value, 17);
}

}
