#pragma once

#include <cstdint>

#include "Core/Io/IStream.h"

namespace korvane
{

/*! Writes little-endian values field by field to a stream.
 *
 * The stream's results are not checked here: callers that must know whether everything was
 * taken ask the stream.
 */
class Writer : public Object
{
	KORVANE_RTTI_CLASS;

public:
	explicit Writer(IStream* stream);

	//! One byte, 1 for true.
	Writer& operator<<(bool value);

	Writer& operator<<(int8_t value);

	Writer& operator<<(uint8_t value);

	Writer& operator<<(int16_t value);

	Writer& operator<<(uint16_t value);

	Writer& operator<<(int32_t value);

	Writer& operator<<(uint32_t value);

	Writer& operator<<(float value);

	void write(const void* block, int32_t count);

private:
	Ref<IStream> m_stream;

	template <int32_t Size>
	void writeValue(uint32_t value);
};

}
