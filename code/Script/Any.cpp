/*
 * Implements the parts of the script value that need more than a plain field: shared text, object
 * holders and conversions between kinds. Text copies raise a count stored just before the first
 * unit, while each object copy takes a holder of its own from AnyRefPool. Assignment goes through
 * a move, and release gives back what a value held and leaves it void. The count is a plain
 * integer, which relies on values staying on one thread.
 */
#include <cmath>
#include <cstdlib>
#include <limits>
#include "Core/Misc/String.h"
#include "Script/Any.h"
#include "Script/AnyRefPool.h"

namespace korvane::script
{
namespace
{

constexpr char16_t MaxShareCount = 0xFFFF;

/*! One block from the C heap: the share count (1), the units, a zero. Answers the first unit,
 * or null when there is no memory. Wide text holds UTF-16 units, one per element.
 */
template <typename Unit>
char16_t* makeText(const Unit* units, size_t count)
{
	// Two extra elements, for the count and the zero. "ab" takes four: 1, 'a', 'b', 0. The caller
	// gets the address of 'a', so the count is at text[-1] and the block to free starts at text -
	// 1.
	auto* block = static_cast<char16_t*>(std::malloc((count + 2) * sizeof(char16_t)));
	if (!block)
		return nullptr;
	block[0] = 1;
	for (size_t i = 0; i < count; ++i)
		block[i + 1] = char16_t(units[i]);
	block[count + 1] = 0;
	return block + 1;
}

size_t textLength(const char16_t* text)
{
	// No length is stored, so the text ends at its first zero unit.
	size_t length = 0;
	while (text[length])
		++length;
	return length;
}

std::wstring toWide(const char16_t* text)
{
	const size_t length = textLength(text);
	std::wstring result(length, L'\0');
	for (size_t i = 0; i < length; ++i)
		result[i] = wchar_t(text[i]);
	return result;
}

}

Any::Any(const std::wstring& value) : m_type(AtString)
{
	m_data.text = makeText(value.data(), value.size());
	// Falling back to void keeps release and the conversions from following a null text pointer.
	if (!m_data.text)
		m_type = AtVoid;
}

Any::Any(const wchar_t* value) : Any(std::wstring(value ? value : L""))
{
}

Any::Any(Object* object) : m_type(AtObject)
{
	m_data.holder = AnyRefPool::getInstance().alloc(object);
}

Any::Any(const Any& other) : m_type(AtVoid)
{
	m_data.pointer = nullptr;
	copyFrom(other);
}

Any& Any::operator=(const Any& other)
{
	if (this != &other)
	{
		// Copied first: `other` may live inside the object this value releases.
		Any copy(other);
		*this = std::move(copy);
	}
	return *this;
}

Any& Any::operator=(Any&& other) noexcept
{
	if (this != &other)
	{
		const Type type = m_type;
		const Data data = m_data;
		m_type = other.m_type;
		m_data = other.m_data;
		other.m_type = AtVoid;
		other.m_data.pointer = nullptr;
		// Released last, so that anything the release runs sees this value complete.
		Any old;
		// The old payload moves into a fresh void value, whose destructor releases it at the end
		// of this block.
		old.m_type = type;
		old.m_data = data;
	}
	return *this;
}

// Overwrites the payload without releasing it, so this value must own nothing when it is called.
void Any::copyFrom(const Any& other)
{
	switch (other.m_type)
	{
	case AtString:
		// A full count would wrap to 0 on one more share. So 65535 values can share a buffer, and
		// the next copy gets a new one with a count of 1.
		if (other.m_data.text[-1] < MaxShareCount)
		{
			++other.m_data.text[-1];
			m_data.text = other.m_data.text;
		}
		else
			m_data.text = makeText(other.m_data.text, textLength(other.m_data.text));
		m_type = m_data.text ? AtString : AtVoid;
		break;
	case AtObject:
		// Holders are not counted, and release gives one back outright, so two values must not
		// point at the same holder.
		m_data.holder = AnyRefPool::getInstance().alloc(other.m_data.holder->ptr());
		m_type = AtObject;
		break;
	default:
		m_data = other.m_data;
		m_type = other.m_type;
		break;
	}
}

void Any::release() noexcept
{
	if (m_type == AtString)
	{
		// The last sharer frees the block from its true start, one element before the text.
		if (--m_data.text[-1] == 0)
			std::free(m_data.text - 1);
	}
	else if (m_type == AtObject)
		AnyRefPool::getInstance().release(m_data.holder);
	m_type = AtVoid;
	m_data.pointer = nullptr;
}

bool Any::convertToBoolean() const
{
	switch (m_type)
	{
	case AtBoolean:
		return m_data.boolean;
	case AtInteger:
		return m_data.integer != 0;
	case AtFloat:
		// NaN differs from zero, so it converts to true.
		return m_data.real != 0.0f;
	case AtString:
		return core::parseInt32(toWide(m_data.text), 0) != 0;
	case AtObject:
		return m_data.holder->ptr() != nullptr;
	default:
		return false;
	}
}

int32_t Any::convertToInteger() const
{
	switch (m_type)
	{
	case AtBoolean:
		return m_data.boolean ? 1 : 0;
	case AtInteger:
		return m_data.integer;
	case AtFloat:
	{
		// Scripts hand in any number; beyond the range the nearest end is taken rather than an undefined cast.
		const float value = m_data.real;
		if (std::isnan(value))
			return 0;
		// The largest int32_t, 2147483647, has no exact float; the nearest is 2147483648, already
		// out of range, hence >=. A value of 3e9 gives 2147483647.
		if (value >= 2147483648.0f)
			return std::numeric_limits<int32_t>::max();
		if (value <= -2147483648.0f)
			return std::numeric_limits<int32_t>::min();
		return int32_t(value);
	}
	case AtString:
		return core::parseInt32(toWide(m_data.text), 0);
	default:
		return 0;
	}
}

float Any::convertToFloat() const
{
	switch (m_type)
	{
	case AtBoolean:
		return m_data.boolean ? 1.0f : 0.0f;
	case AtInteger:
		// Integers beyond 2^24 may be rounded: 16777217 becomes 16777216.
		return float(m_data.integer);
	case AtFloat:
		return m_data.real;
	case AtString:
		return parseString<float>(toWide(m_data.text), std::numeric_limits<float>::quiet_NaN());
	default:
		return 0.0f;
	}
}

std::wstring Any::getWideString() const
{
	switch (m_type)
	{
	case AtBoolean:
		return m_data.boolean ? L"true" : L"false";
	case AtInteger:
		return core::toString(m_data.integer);
	case AtFloat:
		return core::toString(m_data.real);
	case AtString:
		return toWide(m_data.text);
	default:
		return std::wstring();
	}
}

Ref<Object> Any::getObject() const
{
	// The returned Ref holds its own reference, so the object outlives this value if need be.
	return m_type == AtObject ? *m_data.holder : Ref<Object>();
}

}
