#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

// Little-endian bytes as the binary forms store them, built field by field so that fixtures do not
// depend on the engine's own writers; and reading and patching such fields at an offset.
namespace korvane::test
{

//! Appends the low `size` bytes of value, least significant first.
inline void putLe(std::vector<uint8_t>& bytes, uint64_t value, int size)
{
	for (int i = 0; i < size; ++i)
		bytes.push_back(uint8_t(value >> (8 * i)));
}

inline void putLe(std::string& bytes, uint64_t value, int size)
{
	for (int i = 0; i < size; ++i)
		bytes.push_back(char(uint8_t(value >> (8 * i))));
}

//! The little-endian value of `size` bytes (at most 8) at an offset.
template <typename Bytes>
uint64_t readLe(const Bytes& bytes, size_t at, int size)
{
	uint64_t value = 0;
	for (int i = 0; i < size; ++i)
		value |= uint64_t(uint8_t(bytes[at + size_t(i)])) << (8 * i);
	return value;
}

template <typename Bytes>
uint32_t readLe32(const Bytes& bytes, size_t at)
{
	return uint32_t(readLe(bytes, at, 4));
}

//! Overwrites `size` bytes at an offset with the little-endian value.
template <typename Bytes>
void patchLe(Bytes& bytes, size_t at, uint64_t value, int size)
{
	using Byte = std::remove_reference_t<decltype(bytes[0])>;
	for (int i = 0; i < size; ++i)
		bytes[at + size_t(i)] = Byte(uint8_t(value >> (8 * i)));
}

/*! A byte string built with <<: integers and enumerations in their own width, floats by their
 * bits, booleans as one byte 0 or 1, all little-endian; any other plain value as it lies in
 * memory. Text goes in as UTF-16 code units, each two bytes, with or without a closing 0.
 */
class ByteWriter
{
public:
	template <typename T>
	ByteWriter& operator<<(const T& value)
	{
		static_assert(std::is_trivially_copyable_v<T>, "only plain values have bytes of their own");
		if constexpr (std::is_same_v<T, bool>)
			putLe(m_bytes, value ? 1 : 0, 1);
		else if constexpr (std::is_enum_v<T>)
			putLe(m_bytes, uint64_t(std::underlying_type_t<T>(value)), int(sizeof(T)));
		else if constexpr (std::is_floating_point_v<T>)
		{
			std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t> bits;
			static_assert(sizeof(bits) == sizeof(T));
			std::memcpy(&bits, &value, sizeof(T));
			putLe(m_bytes, bits, int(sizeof(T)));
		}
		else if constexpr (std::is_integral_v<T>)
			putLe(m_bytes, uint64_t(value), int(sizeof(T)));
		else
			append(&value, sizeof(T));
		return *this;
	}

	//! The low `size` bytes of value.
	ByteWriter& put(uint64_t value, int size)
	{
		putLe(m_bytes, value, size);
		return *this;
	}

	ByteWriter& append(const void* data, size_t size)
	{
		const auto* p = static_cast<const uint8_t*>(data);
		m_bytes.insert(m_bytes.end(), p, p + size);
		return *this;
	}

	ByteWriter& append(const std::vector<uint8_t>& bytes) { return append(bytes.data(), bytes.size()); }

	ByteWriter& append(const std::string& bytes) { return append(bytes.data(), bytes.size()); }

	//! The text's code units, two bytes each, without a closing 0.
	ByteWriter& utf16(const std::wstring& text)
	{
		for (wchar_t c : text)
			putLe(m_bytes, uint16_t(c), 2);
		return *this;
	}

	//! The text's code units and a closing 0 unit.
	ByteWriter& utf16z(const std::wstring& text) { return utf16(text).put(0, 2); }

	const std::vector<uint8_t>& bytes() const { return m_bytes; }

	std::string string() const { return std::string(m_bytes.begin(), m_bytes.end()); }

	size_t size() const { return m_bytes.size(); }

private:
	std::vector<uint8_t> m_bytes;
};

}
