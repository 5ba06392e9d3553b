#pragma once

#include <cstdint>

#include "Core/Io/IStream.h"

namespace korvane
{

/*! Reads bit fields packed most significant bit first (bit 7 of each byte first, bytes in stream
 * order), as movie files pack their records, and whole little-endian values between them.
 *
 * Past the end of the stream the bits handed out are not data; callers bound their reads by
 * the record sizes of their format.
 */
class BitReader : public Object
{
	KORVANE_RTTI_CLASS;

public:
	explicit BitReader(IStream* stream);

	bool readBit();

	//! `count` bits as one big-endian number; 0 for a count of 0 or less.
	uint32_t readUnsigned(int32_t count);

	//! As readUnsigned, sign-extended from the last bit read.
	int32_t readSigned(int32_t count);

	//! Whole bytes are skipped by seeking the stream, the rest bit by bit.
	void skip(int32_t count);

	//! Drops the unread bits of the current byte, so the next read starts at a whole byte.
	void alignByte();

	// Byte-aligned reads: each drops the unread bits first; 0 when the stream ends short.
	uint8_t readUInt8();

	uint16_t readUInt16();

	int16_t readInt16();

	uint32_t readUInt32();

	int32_t readInt32();

	//! For readers that continue with byte reads of their own.
	Ref<IStream> getStream() const;

private:
	Ref<IStream> m_stream;
	uint8_t m_currentByte = 0;
	int8_t m_bitsLeft = 0;
};

}
