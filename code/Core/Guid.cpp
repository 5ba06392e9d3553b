/*
 * Creates, parses, prints and compares 16-byte identifiers. Parsing and printing share one table
 * of digit positions, so both keep the same byte order. Both create methods clear the valid flag
 * first, fill a local buffer and copy it over only on success; a failed call thus leaves the
 * earlier bytes in place, marked not valid.
 */
#include <cerrno>
#include <cstring>
#include <sys/random.h>

#include "Core/Guid.h"

namespace korvane
{
namespace
{

// 32 digits, four hyphens and two braces.
constexpr int32_t TextLength = 38;

// Where each byte's two digits start in the text form.
constexpr int32_t DigitPositions[Guid::Size] = { 1, 3, 5, 7, 10, 12, 15, 17, 20, 22, 25, 27, 29, 31, 33, 35 };

// The digit's value from 0 to 15, or -1 for any other character.
int32_t hexValue(wchar_t character)
{
	if (character >= L'0' && character <= L'9')
		return character - L'0';
	if (character >= L'a' && character <= L'f')
		return character - L'a' + 10;
	if (character >= L'A' && character <= L'F')
		return character - L'A' + 10;
	return -1;
}

bool fillRandom(uint8_t* data, size_t size)
{
	size_t filled = 0;
	while (filled < size)
	{
		// getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop
		// continues from what is already filled.
		ssize_t result = getrandom(data + filled, size - filled, 0);
		if (result < 0)
		{
			if (errno == EINTR)
				continue;
			return false;
		}
		filled += size_t(result);
	}
	return true;
}

}

Guid::Guid()
	: m_valid(false)
{
	std::memset(m_data, 0, sizeof(m_data));
}

Guid::Guid(const uint8_t data[Size])
	: m_valid(true)
{
	std::memcpy(m_data, data, sizeof(m_data));
}

// Delegating to the default constructor zeroes the bytes first, so text that does not parse leaves
// a null GUID.
Guid::Guid(const std::wstring& text)
	: Guid()
{
	create(text);
}

bool Guid::create()
{
	m_valid = false;
	uint8_t data[Size];
	if (!fillRandom(data, sizeof(data)))
		return false;

	// Version 4 (random) in the high half of byte 6, variant 10 in the top bits of byte 8, as the
	// text form shows them.
	data[6] = uint8_t((data[6] & 0x0f) | 0x40);
	// A random 0xB7 in byte 6 becomes 0x47, and 0xC5 in byte 8 becomes 0x85.
	data[8] = uint8_t((data[8] & 0x3f) | 0x80);

	std::memcpy(m_data, data, sizeof(m_data));
	m_valid = true;
	return true;
}

bool Guid::create(const std::wstring& text)
{
	m_valid = false;
	// The length is tested first, which keeps the fixed indices after it within the text.
	if (text.size() != size_t(TextLength) || text[0] != L'{' || text[9] != L'-' || text[14] != L'-' ||
		text[19] != L'-' || text[24] != L'-' || text[37] != L'}')
		return false;

	uint8_t data[Size];
	for (int32_t i = 0; i < Size; ++i)
	{
		int32_t high = hexValue(text[DigitPositions[i]]);
		int32_t low = hexValue(text[DigitPositions[i] + 1]);
		if (high < 0 || low < 0)
			return false;
		// The digits "7f" give (7 << 4) | 15 = 0x7F.
		data[i] = uint8_t((high << 4) | low);
	}

	std::memcpy(m_data, data, sizeof(m_data));
	m_valid = true;
	return true;
}

bool Guid::isNull() const
{
	for (uint8_t byte : m_data)
	{
		if (byte != 0)
			return false;
	}
	return true;
}

std::wstring Guid::format() const
{
	static const wchar_t Digits[] = L"0123456789ABCDEF";
	// Filled with hyphens, so the four places that no digit or brace overwrites are already right.
	std::wstring text(size_t(TextLength), L'-');
	text[0] = L'{';
	text[TextLength - 1] = L'}';
	for (int32_t i = 0; i < Size; ++i)
	{
		text[DigitPositions[i]] = Digits[m_data[i] >> 4];
		text[DigitPositions[i] + 1] = Digits[m_data[i] & 0x0f];
	}
	return text;
}

bool Guid::operator==(const Guid& other) const
{
	return std::memcmp(m_data, other.m_data, sizeof(m_data)) == 0;
}

bool Guid::operator<(const Guid& other) const
{
	return std::memcmp(m_data, other.m_data, sizeof(m_data)) < 0;
}

}
