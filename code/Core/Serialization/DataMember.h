#pragma once

#include <cstdint>

namespace korvane
{

/*! A block of raw bytes. On reading, `size` holds the buffer's capacity before and the number
 * of bytes read after; a block larger than the capacity is not read.
 */
class DataMember
{
public:
	DataMember(const wchar_t* name, void* buffer, uint32_t& size) : m_name(name), m_buffer(buffer), m_size(&size) {}

	const wchar_t* getName() const { return m_name; }

	void* getBuffer() const { return m_buffer; }

	uint32_t& getSize() const { return *m_size; }

private:
	const wchar_t* m_name;
	void* m_buffer;
	uint32_t* m_size;
};

}
