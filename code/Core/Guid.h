#pragma once

#include <cstdint>
#include <string>

namespace korvane
{

/*! Identifies database instances and resources: 16 bytes kept in the order of the text form
 * "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (no byte swapped) and a valid flag. Equality and
 * order look at the bytes only.
 */
class Guid
{
public:
	static constexpr int32_t Size = 16;

	//! All zero, not valid.
	Guid();

	//! Copies the 16 bytes; valid.
	explicit Guid(const uint8_t data[Size]);

	//! Parses the text form; valid only when it parses.
	explicit Guid(const std::wstring& text);

	//! A new random GUID (version 4 bits set); not valid only when the system gives no random bytes.
	bool create();

	//! Parses the 38-character text form, digits in either case; the flag tells whether it parsed.
	bool create(const std::wstring& text);

	bool isValid() const { return m_valid; }

	//! All 16 bytes zero, whatever the flag says.
	bool isNull() const;

	//! The text form with upper-case digits, valid or not.
	std::wstring format() const;

	const uint8_t* getData() const { return m_data; }

	bool operator==(const Guid& other) const;
	bool operator!=(const Guid& other) const { return !(*this == other); }

	//! Byte by byte from the first, as unsigned values.
	bool operator<(const Guid& other) const;

private:
	uint8_t m_data[Size];
	bool m_valid;
};

}
