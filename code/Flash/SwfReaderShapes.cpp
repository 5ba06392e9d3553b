/*
 * Decodes shapes: styles first, then a bit-packed run of edges and style changes.
 * readShapeWithStyle reads the style arrays and the index widths after them, and readShapeRecords
 * applies these widths to each record until an end record. A style change can bring a new style
 * set, whose widths hold from the next record on. The Into methods fill a caller's record, while
 * their public partners take one from the pool first. The shape version decides whether colours
 * have alpha and which line style layout is read.
 */
#include "Flash/SwfReader.h"

#include <cstring>
#include <vector>

#include "Core/Log/Log.h"

// SwfReader: gradients, fill and line styles, style arrays and shape records.

namespace korvane::flash
{
namespace
{

bool isEndRecord(const SwfShapeRecord& record)
{
	if (record.isEdge)
		return false;
	// The end mark is a non-edge record with all five flags clear, so one set flag is enough to
	// make it a style change.
	const SwfStyleChangeRecord& change = record.styleChange;
	return !change.hasNewStyles && !change.hasLineStyle && !change.hasFillStyle0 && !change.hasFillStyle1 && !change.hasMoveTo;
}

}

SwfGradientRecord* SwfReader::readGradientRecord(int32_t shapeVersion)
{
	SwfGradientRecord* record = alloc<SwfGradientRecord>();
	if (!record)
		return nullptr;
	record->ratio = m_bitReader->readUInt8();
	const SwfColor* color = nullptr;
	// Versions 1 and 2 store three colour bytes, 3 and 4 store four; for another version no colour
	// is read and the default stays.
	if (shapeVersion == 1 || shapeVersion == 2)
		color = readRgb();
	else if (shapeVersion == 3 || shapeVersion == 4)
		color = readRgba();
	if (color)
		record->color = *color;
	return record;
}

bool SwfReader::readGradientInto(int32_t shapeVersion, SwfGradient& outGradient)
{
	m_bitReader->alignByte();
	m_bitReader->readUnsigned(2);	// spread mode
	m_bitReader->readUnsigned(2);	// interpolation mode
	// Four bits hold at most 15 records, so the loop below stays short even when the data has run
	// out.
	outGradient.count = uint8_t(m_bitReader->readUnsigned(4));
	outGradient.focalPoint = 0.0f;
	outGradient.records = alloc<SwfGradientRecord>(outGradient.count);
	if (!outGradient.records)
		return false;
	for (uint32_t i = 0; i < outGradient.count; ++i)
	{
		const SwfGradientRecord* record = readGradientRecord(shapeVersion);
		if (!record)
			return false;
		outGradient.records[i] = *record;
	}
	return true;
}

SwfGradient* SwfReader::readGradient(int32_t shapeVersion)
{
	return allocRead<SwfGradient>([&](SwfGradient& out) { return readGradientInto(shapeVersion, out); });
}

SwfGradient* SwfReader::readFocalGradient(int32_t shapeVersion)
{
	SwfGradient* gradient = readGradient(shapeVersion);
	if (gradient)
		gradient->focalPoint = readFixed8();
	return gradient;
}

bool SwfReader::readFillStyleInto(int32_t shapeVersion, SwfFillStyle& outStyle)
{
	outStyle.type = m_bitReader->readUInt8();
	switch (outStyle.type)
	{
	case 0x00:
		{
			const SwfColor* color = shapeVersion >= 3 ? readRgba() : readRgb();
			if (!color)
				return false;
			outStyle.color = *color;
			return true;
		}
	case 0x10:
	case 0x12:
	case 0x13:
		{
			const Matrix33* matrix = readMatrix();
			if (!matrix)
				return false;
			outStyle.gradientMatrix = *matrix;
			// Type 0x13 is the focal form, with two more bytes at the end; reading it as a plain
			// gradient would shift the data after it.
			const SwfGradient* gradient = outStyle.type == 0x13 ? readFocalGradient(shapeVersion) : readGradient(shapeVersion);
			if (!gradient)
				return false;
			outStyle.gradient = *gradient;
			return true;
		}
	case 0x40:
	case 0x41:
	case 0x42:
	case 0x43:
		{
			outStyle.bitmapId = m_bitReader->readUInt16();
			const Matrix33* matrix = readMatrix();
			if (!matrix)
				return false;
			outStyle.bitmapMatrix = *matrix;
			return true;
		}
	default:
		log::error << L"Invalid fill type (" << int32_t(outStyle.type) << L")" << Endl;
		return false;
	}
}

SwfFillStyle* SwfReader::readFillStyle(int32_t shapeVersion)
{
	return allocRead<SwfFillStyle>([&](SwfFillStyle& out) { return readFillStyleInto(shapeVersion, out); });
}

bool SwfReader::readLineStyleInto(int32_t shapeVersion, SwfLineStyle& outStyle)
{
	outStyle.width = m_bitReader->readUInt16();
	const SwfColor* color = nullptr;
	if (shapeVersion == 1 || shapeVersion == 2)
		color = readRgb();
	else if (shapeVersion == 3)
		color = readRgba();
	else if (shapeVersion == 4)
	{
		const bool hasFill = readLineStyle2Flags();
		if (hasFill)
		{
			const SwfFillStyle* fill = readFillStyle(4);
			if (!fill)
				return false;
			outStyle.color = fill->color;
			return true;
		}
		color = readRgba();
	}
	else
		return true;

	if (!color)
		return false;
	outStyle.color = *color;
	return true;
}

bool SwfReader::readLineStyle2Flags()
{
	// These fields add up to 16 bits and are read only to move past them, apart from the join
	// style and the fill flag. The miter limit is there only for join style 2.
	m_bitReader->readUnsigned(2);	// start cap
	const uint32_t joinStyle = m_bitReader->readUnsigned(2);
	const bool hasFill = m_bitReader->readBit();
	m_bitReader->readUnsigned(3);	// no h-scale, no v-scale, pixel hinting
	m_bitReader->readUnsigned(5);	// reserved
	m_bitReader->readUnsigned(1);	// no close
	m_bitReader->readUnsigned(2);	// end cap
	m_bitReader->alignByte();
	if (joinStyle == 2)
		m_bitReader->readUInt16();	// miter limit
	return hasFill;
}

SwfLineStyle* SwfReader::readLineStyle(int32_t shapeVersion)
{
	return allocRead<SwfLineStyle>([&](SwfLineStyle& out) { return readLineStyleInto(shapeVersion, out); });
}

uint32_t SwfReader::readStyleCount(bool extended)
{
	const uint32_t count = m_bitReader->readUInt8();
	// 0xFF followed by 0x012C gives 300; without the extended form 0xFF simply means 255.
	return count == 0xFF && extended ? m_bitReader->readUInt16() : count;
}

SwfStyles* SwfReader::readStyles(int32_t shapeVersion)
{
	SwfStyles* styles = alloc<SwfStyles>();
	if (!styles)
		return nullptr;

	// Fills take the extended count in versions 3 and 4 only; lines below take it in every
	// version.
	const uint32_t fillCount = readStyleCount(shapeVersion == 3 || shapeVersion == 4);
	styles->fillStyleCount = uint16_t(fillCount);
	styles->fillStyles = alloc<SwfFillStyle>(fillCount);
	if (!styles->fillStyles)
		return nullptr;
	for (uint32_t i = 0; i < fillCount; ++i)
	{
		// Counts come from the file: stop at the end of the data instead of reading stale bits.
		if (hasEnded() || !readFillStyleInto(shapeVersion, styles->fillStyles[i]))
			return nullptr;
	}

	const uint32_t lineCount = readStyleCount(true);
	styles->lineStyleCount = uint16_t(lineCount);
	styles->lineStyles = alloc<SwfLineStyle>(lineCount);
	if (!styles->lineStyles)
		return nullptr;
	for (uint32_t i = 0; i < lineCount; ++i)
	{
		if (hasEnded() || !readLineStyleInto(shapeVersion, styles->lineStyles[i]))
			return nullptr;
	}

	// The index widths start on a byte boundary after the arrays. Four bits each give 0 to 15; a
	// width of 3 allows indices up to 7.
	m_bitReader->alignByte();
	styles->numFillBits = uint8_t(m_bitReader->readUnsigned(4));
	styles->numLineBits = uint8_t(m_bitReader->readUnsigned(4));
	return styles;
}

bool SwfReader::readShapeRecordInto(uint32_t fillBits, uint32_t lineBits, int32_t shapeVersion, SwfShapeRecord& outRecord)
{
	outRecord.isEdge = m_bitReader->readBit();
	if (outRecord.isEdge)
	{
		SwfEdgeRecord& edge = outRecord.edge;
		// Cleared so that what is not read stays at its default; a vertical edge, for example, has
		// no deltaX in the data.
		edge = SwfEdgeRecord{};
		edge.isStraight = m_bitReader->readBit();
		// The stored width is two less than the real one, so 0 to 15 stands for 2 to 17 bits.
		const int32_t bits = int32_t(m_bitReader->readUnsigned(4)) + 2;
		if (edge.isStraight)
		{
			edge.isGeneral = m_bitReader->readBit();
			if (edge.isGeneral)
			{
				edge.deltaX = m_bitReader->readSigned(bits);
				edge.deltaY = m_bitReader->readSigned(bits);
			}
			else
			{
				edge.isVertical = m_bitReader->readBit();
				if (edge.isVertical)
					edge.deltaY = m_bitReader->readSigned(bits);
				else
					edge.deltaX = m_bitReader->readSigned(bits);
			}
		}
		else
		{
			// For a curve the first pair leads to the control point and the second goes on from
			// there to the anchor.
			edge.deltaX = m_bitReader->readSigned(bits);
			edge.deltaY = m_bitReader->readSigned(bits);
			edge.anchorDeltaX = m_bitReader->readSigned(bits);
			edge.anchorDeltaY = m_bitReader->readSigned(bits);
		}
		return true;
	}

	SwfStyleChangeRecord& change = outRecord.styleChange;
	change = SwfStyleChangeRecord{};
	change.hasNewStyles = m_bitReader->readBit();
	change.hasLineStyle = m_bitReader->readBit();
	// The flag of fill style 1 comes before that of fill style 0, but the indices below come in
	// the order 0, 1, line.
	change.hasFillStyle1 = m_bitReader->readBit();
	change.hasFillStyle0 = m_bitReader->readBit();
	change.hasMoveTo = m_bitReader->readBit();
	if (change.hasMoveTo)
	{
		const int32_t bits = int32_t(m_bitReader->readUnsigned(5));
		change.moveDeltaX = m_bitReader->readSigned(bits);
		change.moveDeltaY = m_bitReader->readSigned(bits);
	}
	// With a width of 0 there is nothing to read and the index stays at its default.
	if (change.hasFillStyle0 && fillBits > 0)
		change.fillStyle0 = m_bitReader->readUnsigned(int32_t(fillBits));
	if (change.hasFillStyle1 && fillBits > 0)
		change.fillStyle1 = m_bitReader->readUnsigned(int32_t(fillBits));
	if (change.hasLineStyle && lineBits > 0)
		change.lineStyle = m_bitReader->readUnsigned(int32_t(lineBits));
	if (change.hasNewStyles)
	{
		// New styles come last: the indices above still use the old widths, though ShapeBuilder
		// counts them from the new styles.
		change.newStyles = readStyles(shapeVersion);
		if (!change.newStyles)
			return false;
	}
	return true;
}

SwfShapeRecord* SwfReader::readShapeRecord(uint32_t fillBits, uint32_t lineBits, int32_t shapeVersion)
{
	return allocRead<SwfShapeRecord>([&](SwfShapeRecord& out) { return readShapeRecordInto(fillBits, lineBits, shapeVersion, out); });
}

bool SwfReader::readShapeRecords(uint32_t fillBits, uint32_t lineBits, int32_t shapeVersion, SwfStyles* trackStyles, uint32_t maxRecords,
	SwfShapeRecord*& outRecords, uint16_t& outCount)
{
	// Collected outside the pool first: the count is known only at the end record.
	std::vector<SwfShapeRecord> records;
	for (;;)
	{
		if (hasEnded())
			return false;
		SwfShapeRecord record;
		if (!readShapeRecordInto(fillBits, lineBits, shapeVersion, record))
			return false;
		if (isEndRecord(record))
			break;
		// Tested after the end mark, so a shape with exactly maxRecords records still passes.
		if (records.size() >= maxRecords)
		{
			log::error << L"SWF shape failed; more than " << int32_t(maxRecords) << L" records" << Endl;
			return false;
		}
		records.push_back(record);
		if (trackStyles && !record.isEdge && record.styleChange.hasNewStyles)
		{
			// Later indices are packed with the new widths; keeping the old ones would misread the
			// records after this. trackStyles thus ends up with the last widths.
			fillBits = trackStyles->numFillBits = record.styleChange.newStyles->numFillBits;
			lineBits = trackStyles->numLineBits = record.styleChange.newStyles->numLineBits;
		}
	}
	// Fits in 16 bits, as the larger of the two limits is 32768.
	outCount = uint16_t(records.size());
	outRecords = alloc<SwfShapeRecord>(uint32_t(records.size()));
	if (!outRecords)
		return false;
	if (!records.empty())
		std::memcpy(static_cast<void*>(outRecords), records.data(), records.size() * sizeof(SwfShapeRecord));
	return true;
}

SwfShape* SwfReader::readShape(int32_t shapeVersion)
{
	SwfShape* shape = alloc<SwfShape>();
	if (!shape)
		return nullptr;
	const uint32_t fillBits = m_bitReader->readUnsigned(4);
	const uint32_t lineBits = m_bitReader->readUnsigned(4);
	// A glyph has no style arrays, so the widths come straight before the records and no style set
	// is tracked.
	if (!readShapeRecords(fillBits, lineBits, shapeVersion, nullptr, MaxShapeRecords, shape->records, shape->recordCount))
		return nullptr;
	return shape;
}

bool SwfReader::readShapeWithStyle(int32_t shapeVersion, SwfStyles*& outStyles, SwfShapeRecord*& outRecords, uint16_t& outRecordCount)
{
	outStyles = readStyles(shapeVersion);
	if (!outStyles)
		return false;
	// The first widths go in by value, and outStyles is updated as records arrive. On failure
	// outStyles is already set, so only the result tells whether the shape was read.
	if (!readShapeRecords(outStyles->numFillBits, outStyles->numLineBits, shapeVersion, outStyles, MaxShapeWithStyleRecords, outRecords, outRecordCount))
		return false;
	return true;
}

}
