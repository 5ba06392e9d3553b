#pragma once

#include <cstdint>

#include "Core/Object.h"
#include "Core/Rtti/TypeInfo.h"

namespace korvane
{

/*! Byte stream. Positions, offsets and counts are signed 32-bit.
 *
 * read may deliver fewer bytes than asked without being at the end; 0 means the end (or that
 * reading is not possible), a negative count a failure. write taking fewer bytes than asked is
 * a failure. seek answers the new position, negative on failure.
 */
class IStream : public Object
{
	KORVANE_RTTI_CLASS;

public:
	enum SeekOriginType : int32_t
	{
		SeekCurrent = 0,
		SeekEnd = 1,
		SeekSet = 2
	};

	virtual void close() = 0;

	virtual bool canRead() = 0;

	virtual bool canWrite() = 0;

	virtual bool canSeek() = 0;

	virtual int32_t tell() = 0;

	//! Bytes left to read from the current position.
	virtual int32_t available() = 0;

	virtual int32_t seek(SeekOriginType origin, int32_t offset) = 0;

	virtual int32_t read(void* block, int32_t count) = 0;

	virtual int32_t write(const void* block, int32_t count) = 0;

	virtual void flush() = 0;
};

}
