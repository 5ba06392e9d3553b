#pragma once

#include <cstdint>
#include <new>
#include <string>
#include <vector>
#include "Core/Io/BitReader.h"
#include "Core/Memory/PoolAllocator.h"
#include "Core/Rtti/TypeInfo.h"
#include "Flash/SwfTypes.h"

namespace korvane::flash
{

class SwfStream;

/*! Takes apart the bytes of one SWF movie: header, tag headers and every record the tag readers
 * need. Records live in the reader's pool until the scope they were made in is left, which the
 * movie reader does after every tag; null results mean the record could not be read (a bad
 * type, or the pool is full).
 *
 * Everything read goes through a stream that notes a short read (hasEnded): bit fields past the
 * end of the data are not data, so loops over records stop there and the tag fails. Strings and
 * action blocks also stop at the current tag's end (setTagEnd).
 */
class SwfReader : public Object
{
	KORVANE_RTTI_CLASS;

public:
	// Shape record limits of a glyph SHAPE and of a SHAPEWITHSTYLE.
	static constexpr uint32_t MaxShapeRecords = 256;
	static constexpr uint32_t MaxShapeWithStyleRecords = 32768;

	static constexpr uint32_t UnknownEnd = UINT32_MAX;

	explicit SwfReader(IStream* stream);

	~SwfReader() override;

	BitReader* getBitReader() const { return m_bitReader; }

	IStream* getStream() const;

	//! True once a read came back short; stays set until clearEnded.
	bool hasEnded() const;

	void clearEnded();

	//! Position where strings and action blocks stop; the movie reader sets it per tag.
	void setTagEnd(uint32_t tagEnd) { m_tagEnd = tagEnd; }

	uint32_t getTagEnd() const { return m_tagEnd; }

	//! Position where the movie's data ends, when the stream can tell; UnknownEnd otherwise.
	void setDataEnd(uint32_t dataEnd) { m_dataEnd = dataEnd; }

	uint32_t getDataEnd() const { return m_dataEnd; }

	void enterScope();

	void leaveScope();

	SwfHeader* readHeader();

	SwfTagHeader* readTagHeader();

	SwfRect* readRect();

	Matrix33* readMatrix();

	SwfCxTransform* readCxTransform(bool withAlpha);

	SwfColor* readRgb();

	SwfColor* readRgba();

	float readFixed();

	float readFixed8();

	float readFloat();

	std::string readString();

	std::string readStringU8();

	SwfGradientRecord* readGradientRecord(int32_t shapeVersion);

	SwfGradient* readGradient(int32_t shapeVersion);

	SwfGradient* readFocalGradient(int32_t shapeVersion);

	SwfFillStyle* readFillStyle(int32_t shapeVersion);

	SwfLineStyle* readLineStyle(int32_t shapeVersion);

	SwfStyles* readStyles(int32_t shapeVersion);

	SwfShapeRecord* readShapeRecord(uint32_t fillBits, uint32_t lineBits, int32_t shapeVersion);

	SwfShape* readShape(int32_t shapeVersion);

	bool readShapeWithStyle(int32_t shapeVersion, SwfStyles*& outStyles, SwfShapeRecord*& outRecords, uint16_t& outRecordCount);

	bool readMorphGradient(SwfGradient*& outStart, SwfGradient*& outEnd);

	bool readMorphFillStyle(SwfFillStyle*& outStart, SwfFillStyle*& outEnd);

	bool readMorphLineStyle(SwfLineStyle*& outStart, SwfLineStyle*& outEnd, int32_t morphVersion);

	bool readMorphStyles(SwfStyles*& outStartStyles, SwfStyles*& outEndStyles, int32_t morphVersion);

	SwfTextRecord* readTextRecord(uint32_t glyphBits, uint32_t advanceBits, int32_t textVersion);

	KerningRecord* readKerningRecord(bool wideCodes);

	SwfFilter* readFilter();

	bool readFilterList(std::vector<SwfFilter*>& outFilters);

	//! Typed storage from the pool, default-constructed; null when the pool has no room.
	template <typename T>
	T* alloc(uint32_t count = 1);

private:
	//! One record from the pool, filled by `read`; null when either fails.
	template <typename T, typename Read>
	T* allocRead(Read read)
	{
		T* record = alloc<T>();
		return record && read(*record) ? record : nullptr;
	}

	Ref<SwfStream> m_stream;
	Ref<BitReader> m_bitReader;
	Ref<PoolAllocator> m_pool;
	uint32_t m_tagEnd = UINT32_MAX;
	uint32_t m_dataEnd = UnknownEnd;

	//! A style array's count: one byte, or 0xFF followed by a 16-bit count where extended counts are allowed.
	uint32_t readStyleCount(bool extended);

	bool readFillStyleInto(int32_t shapeVersion, SwfFillStyle& outStyle);

	//! The flags of LINESTYLE2 and MORPHLINESTYLE2 and the miter limit; true when a fill follows.
	bool readLineStyle2Flags();

	bool readLineStyleInto(int32_t shapeVersion, SwfLineStyle& outStyle);

	bool readShapeRecordInto(uint32_t fillBits, uint32_t lineBits, int32_t shapeVersion, SwfShapeRecord& outRecord);

	bool readGradientInto(int32_t shapeVersion, SwfGradient& outGradient);

	bool readShapeRecords(uint32_t fillBits, uint32_t lineBits, int32_t shapeVersion, SwfStyles* trackStyles, uint32_t maxRecords,
		SwfShapeRecord*& outRecords, uint16_t& outCount);
};

template <typename T>
T* SwfReader::alloc(uint32_t count)
{
	if (count == 0)
		count = 1;
	if (uint64_t(count) * sizeof(T) + alignof(T) > PoolAllocator::TotalSize)
		return nullptr;
	void* memory = m_pool->alloc(uint32_t(count * sizeof(T) + alignof(T) - 1));
	if (!memory)
		return nullptr;
	const uintptr_t aligned = (reinterpret_cast<uintptr_t>(memory) + alignof(T) - 1) & ~uintptr_t(alignof(T) - 1);
	T* items = reinterpret_cast<T*>(aligned);
	for (uint32_t i = 0; i < count; ++i)
		new (items + i) T();
	return items;
}

}
