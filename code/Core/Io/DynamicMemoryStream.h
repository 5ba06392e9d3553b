#pragma once

#include <vector>

#include "Core/Io/IStream.h"

namespace korvane
{

/*! Stream over a growing byte vector. Writes always append at the vector's end; reads go from
 * a read position of their own. Made without arguments it collects bytes in a vector of its own,
 * which its owner takes through getBuffer.
 */
class DynamicMemoryStream : public IStream
{
	KORVANE_RTTI_CLASS;

public:
	//! Over the caller's vector, which the caller keeps alive; reading starts at its first byte.
	DynamicMemoryStream(std::vector<uint8_t>* buffer, bool readAllowed, bool writeAllowed);

	//! Over an own, empty vector: writing allowed, reading not.
	DynamicMemoryStream();

	void close() override;

	bool canRead() override;

	bool canWrite() override;

	bool canSeek() override;

	int32_t tell() override;

	int32_t available() override;

	//! Moves the read position, without clamping.
	int32_t seek(SeekOriginType origin, int32_t offset) override;

	int32_t read(void* block, int32_t count) override;

	int32_t write(const void* block, int32_t count) override;

	void flush() override;

	//! The vector in use (the own one or the caller's).
	std::vector<uint8_t>& getBuffer() { return *m_buffer; }

private:
	std::vector<uint8_t> m_ownBuffer;
	std::vector<uint8_t>* m_buffer;
	int32_t m_readPosition = 0;
	bool m_readAllowed;
	bool m_writeAllowed;
};

}
