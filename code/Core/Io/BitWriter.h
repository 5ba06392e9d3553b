#pragma once

#include <cstdint>

#include "Core/Io/IStream.h"

namespace korvane
{

//! The writing side of BitReader's packing: holds a partly filled byte until it is flushed.
class BitWriter : public Object
{
	KORVANE_RTTI_CLASS;

public:
	explicit BitWriter(IStream* stream);

	//! Flushes the pending byte, then lets go of the stream.
	~BitWriter() override;

	//! Writes the pending byte when it holds any bits.
	void flush();

private:
	Ref<IStream> m_stream;
	uint8_t m_pendingByte = 0;
	int8_t m_pendingBits = 0;
};

}
