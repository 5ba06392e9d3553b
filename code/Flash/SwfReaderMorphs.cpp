/*
 * Reads morph styles, where start and end values are stored side by side, into two matching sets.
 * readMorphStyles reads the fill array and then the line array; each entry goes through
 * readMorphFillStyle or readMorphLineStyle, which allocate a pair of pool records that are then
 * copied into the arrays. Counts, fill types and bitmap ids are stored once and written to both
 * sides, so entry i of one set pairs with entry i of the other.
 */
#include "Flash/SwfReader.h"

#include "Core/Log/Log.h"

// SwfReader: the start and end styles of morph shapes.

namespace korvane::flash
{

bool SwfReader::readMorphGradient(SwfGradient*& outStart, SwfGradient*& outEnd)
{
	outStart = alloc<SwfGradient>();
	outEnd = alloc<SwfGradient>();
	if (!outStart || !outEnd)
		return false;
	const uint8_t count = m_bitReader->readUInt8();
	outStart->count = outEnd->count = count;
	outStart->focalPoint = outEnd->focalPoint = 0.0f;
	outStart->records = alloc<SwfGradientRecord>(count);
	outEnd->records = alloc<SwfGradientRecord>(count);
	if (!outStart->records || !outEnd->records)
		return false;
	for (uint32_t i = 0; i < count; ++i)
	{
		if (hasEnded())
			return false;
		// Start and end records alternate in the data, so both are read in one pass; version 3
		// selects colours with alpha.
		const SwfGradientRecord* start = readGradientRecord(3);
		if (!start)
			return false;
		outStart->records[i] = *start;
		const SwfGradientRecord* end = readGradientRecord(3);
		if (!end)
			return false;
		outEnd->records[i] = *end;
	}
	return true;
}

bool SwfReader::readMorphFillStyle(SwfFillStyle*& outStart, SwfFillStyle*& outEnd)
{
	outStart = alloc<SwfFillStyle>();
	outEnd = alloc<SwfFillStyle>();
	if (!outStart || !outEnd)
		return false;
	const uint8_t type = m_bitReader->readUInt8();
	outStart->type = outEnd->type = type;
	switch (type)
	{
	case 0x00:
		{
			const SwfColor* start = readRgba();
			const SwfColor* end = readRgba();
			if (!start || !end)
				return false;
			outStart->color = *start;
			outEnd->color = *end;
			return true;
		}
	case 0x10:
	case 0x12:
		{
			// Both matrices come first, then the gradient with its paired records.
			const Matrix33* start = readMatrix();
			const Matrix33* end = readMatrix();
			if (!start || !end)
				return false;
			outStart->gradientMatrix = *start;
			outEnd->gradientMatrix = *end;
			SwfGradient* startGradient = nullptr;
			SwfGradient* endGradient = nullptr;
			if (!readMorphGradient(startGradient, endGradient))
				return false;
			// The gradient's records stay in the pool, so the styles are usable only until the
			// scope is left.
			outStart->gradient = *startGradient;
			outEnd->gradient = *endGradient;
			return true;
		}
	case 0x40:
	case 0x41:
	case 0x42:
	case 0x43:
		{
			outStart->bitmapId = outEnd->bitmapId = m_bitReader->readUInt16();
			const Matrix33* start = readMatrix();
			const Matrix33* end = readMatrix();
			if (!start || !end)
				return false;
			outStart->bitmapMatrix = *start;
			outEnd->bitmapMatrix = *end;
			return true;
		}
	default:
		log::error << L"Invalid fill type (" << int32_t(type) << L")" << Endl;
		return false;
	}
}

bool SwfReader::readMorphLineStyle(SwfLineStyle*& outStart, SwfLineStyle*& outEnd, int32_t morphVersion)
{
	outStart = alloc<SwfLineStyle>();
	outEnd = alloc<SwfLineStyle>();
	if (!outStart || !outEnd)
		return false;
	// Both widths come before the flags, which are stored once for the pair.
	outStart->width = m_bitReader->readUInt16();
	outEnd->width = m_bitReader->readUInt16();
	if (morphVersion == 2)
	{
		const bool hasFill = readLineStyle2Flags();
		if (hasFill)
		{
			SwfFillStyle* startFill = nullptr;
			SwfFillStyle* endFill = nullptr;
			if (!readMorphFillStyle(startFill, endFill))
				return false;
			// A line keeps just one colour, so of a fill only its colour survives; a gradient or
			// bitmap fill leaves it at its default.
			outStart->color = startFill->color;
			outEnd->color = endFill->color;
			return true;
		}
	}
	const SwfColor* start = readRgba();
	const SwfColor* end = readRgba();
	if (!start || !end)
		return false;
	outStart->color = *start;
	outEnd->color = *end;
	return true;
}

bool SwfReader::readMorphStyles(SwfStyles*& outStartStyles, SwfStyles*& outEndStyles, int32_t morphVersion)
{
	outStartStyles = alloc<SwfStyles>();
	outEndStyles = alloc<SwfStyles>();
	if (!outStartStyles || !outEndStyles)
		return false;

	const uint32_t fillCount = readStyleCount(true);
	outStartStyles->fillStyleCount = outEndStyles->fillStyleCount = uint16_t(fillCount);
	outStartStyles->fillStyles = alloc<SwfFillStyle>(fillCount);
	outEndStyles->fillStyles = alloc<SwfFillStyle>(fillCount);
	// alloc makes room for one entry even when the count is 0, so null here means the pool is
	// full, not that there are no fills.
	if (!outStartStyles->fillStyles || !outEndStyles->fillStyles)
		return false;
	for (uint32_t i = 0; i < fillCount; ++i)
	{
		SwfFillStyle* start = nullptr;
		SwfFillStyle* end = nullptr;
		// The count can reach 65535, so the end of the data is tested before each entry; both
		// pointers are set whenever the call succeeds.
		if (hasEnded() || !readMorphFillStyle(start, end))
			return false;
		outStartStyles->fillStyles[i] = *start;
		outEndStyles->fillStyles[i] = *end;
	}

	const uint32_t lineCount = readStyleCount(true);
	outStartStyles->lineStyleCount = outEndStyles->lineStyleCount = uint16_t(lineCount);
	outStartStyles->lineStyles = alloc<SwfLineStyle>(lineCount);
	outEndStyles->lineStyles = alloc<SwfLineStyle>(lineCount);
	if (!outStartStyles->lineStyles || !outEndStyles->lineStyles)
		return false;
	for (uint32_t i = 0; i < lineCount; ++i)
	{
		SwfLineStyle* start = nullptr;
		SwfLineStyle* end = nullptr;
		if (hasEnded() || !readMorphLineStyle(start, end, morphVersion))
			return false;
		outStartStyles->lineStyles[i] = *start;
		outEndStyles->lineStyles[i] = *end;
	}

	// No index widths are read with morph styles; readShape takes them from the shape's own data.
	outStartStyles->numFillBits = outEndStyles->numFillBits = 0;
	outStartStyles->numLineBits = outEndStyles->numLineBits = 0;
	return true;
}

}
