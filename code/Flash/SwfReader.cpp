#include "Flash/SwfReader.h"

#include <cstring>

#include "Compress/InflateStream.h"
#include "Core/Log/Log.h"
#include "Flash/SwfStream.h"

namespace korvane::flash
{
namespace
{

float toCxTerm(int32_t value)
{
	return float(int16_t(uint16_t(uint32_t(value)))) / 256.0f;
}

bool isEndRecord(const SwfShapeRecord& record)
{
	if (record.isEdge)
		return false;
	const SwfStyleChangeRecord& change = record.styleChange;
	return !change.hasNewStyles && !change.hasLineStyle && !change.hasFillStyle0 && !change.hasFillStyle1 && !change.hasMoveTo;
}

}

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.SwfReader", SwfReader, Object)

SwfReader::SwfReader(IStream* stream)
:	m_stream(new SwfStream(stream))
,	m_bitReader(new BitReader(m_stream))
,	m_pool(new PoolAllocator())
{
}

SwfReader::~SwfReader() = default;

IStream* SwfReader::getStream() const
{
	return m_stream;
}

bool SwfReader::hasEnded() const
{
	return m_stream->hasEnded();
}

void SwfReader::clearEnded()
{
	m_stream->clearEnded();
}

void SwfReader::enterScope()
{
	m_pool->enter();
}

void SwfReader::leaveScope()
{
	m_pool->leave();
}

SwfHeader* SwfReader::readHeader()
{
	SwfHeader* header = alloc<SwfHeader>();
	if (!header)
		return nullptr;

	for (uint8_t& c : header->signature)
		c = m_bitReader->readUInt8();
	header->version = m_bitReader->readUInt8();
	header->fileLength = m_bitReader->readUInt32();

	const bool plain = header->signature[0] == 'F';
	const bool compressed = header->signature[0] == 'C';
	if ((!plain && !compressed) || header->signature[1] != 'W' || header->signature[2] != 'S')
	{
		log::error << L"Unknown signature; invalid SWF" << Endl;
		return nullptr;
	}
	if (header->version > 10)
	{
		log::error << L"Unsupported version (" << int32_t(header->version) << L")" << Endl;
		return nullptr;
	}

	if (compressed)
	{
		// The inflater reads ahead in blocks, so it sits on the plain stream: only what it
		// delivers counts towards the end-of-data flag.
		Ref<IStream> inflate = new compress::InflateStream(m_stream->getInner());
		m_stream = new SwfStream(inflate);
		m_bitReader = new BitReader(m_stream);
	}

	const SwfRect* frameSize = readRect();
	if (!frameSize)
		return nullptr;
	header->frameSize = *frameSize;
	header->frameRate = m_bitReader->readUInt16();
	header->frameCount = m_bitReader->readUInt16();
	return header;
}

SwfTagHeader* SwfReader::readTagHeader()
{
	SwfTagHeader* header = alloc<SwfTagHeader>();
	if (!header)
		return nullptr;
	const uint16_t value = m_bitReader->readUInt16();
	header->code = uint8_t(value >> 6);
	header->length = int32_t(value & 0x3F);
	if (header->length == 0x3F)
		header->length = int32_t(m_bitReader->readUInt32());
	return header;
}

SwfRect* SwfReader::readRect()
{
	SwfRect* rect = alloc<SwfRect>();
	if (!rect)
		return nullptr;
	m_bitReader->alignByte();
	const int32_t bits = int32_t(m_bitReader->readUnsigned(5));
	rect->xmin = float(m_bitReader->readSigned(bits));
	rect->xmax = float(m_bitReader->readSigned(bits));
	rect->ymin = float(m_bitReader->readSigned(bits));
	rect->ymax = float(m_bitReader->readSigned(bits));
	m_bitReader->alignByte();
	return rect;
}

Matrix33* SwfReader::readMatrix()
{
	Matrix33* matrix = alloc<Matrix33>();
	if (!matrix)
		return nullptr;
	Matrix33& m = *matrix;
	m_bitReader->alignByte();
	if (m_bitReader->readBit())
	{
		const int32_t bits = int32_t(m_bitReader->readUnsigned(5));
		m[0] = float(m_bitReader->readSigned(bits)) / 65536.0f;
		m[4] = float(m_bitReader->readSigned(bits)) / 65536.0f;
	}
	if (m_bitReader->readBit())
	{
		const int32_t bits = int32_t(m_bitReader->readUnsigned(5));
		m[3] = float(m_bitReader->readSigned(bits)) / 65536.0f;
		m[1] = float(m_bitReader->readSigned(bits)) / 65536.0f;
	}
	const int32_t bits = int32_t(m_bitReader->readUnsigned(5));
	m[2] = float(m_bitReader->readSigned(bits));
	m[5] = float(m_bitReader->readSigned(bits));
	m_bitReader->alignByte();
	return matrix;
}

SwfCxTransform* SwfReader::readCxTransform(bool withAlpha)
{
	SwfCxTransform* cx = alloc<SwfCxTransform>();
	if (!cx)
		return nullptr;
	m_bitReader->alignByte();
	const bool hasAdd = m_bitReader->readBit();
	const bool hasMult = m_bitReader->readBit();
	const int32_t bits = int32_t(m_bitReader->readUnsigned(4));
	if (hasMult)
	{
		cx->redMul = toCxTerm(m_bitReader->readSigned(bits));
		cx->greenMul = toCxTerm(m_bitReader->readSigned(bits));
		cx->blueMul = toCxTerm(m_bitReader->readSigned(bits));
		if (withAlpha)
			cx->alphaMul = toCxTerm(m_bitReader->readSigned(bits));
	}
	if (hasAdd)
	{
		cx->redAdd = toCxTerm(m_bitReader->readSigned(bits));
		cx->greenAdd = toCxTerm(m_bitReader->readSigned(bits));
		cx->blueAdd = toCxTerm(m_bitReader->readSigned(bits));
		if (withAlpha)
			cx->alphaAdd = toCxTerm(m_bitReader->readSigned(bits));
	}
	return cx;
}

SwfColor* SwfReader::readRgb()
{
	SwfColor* color = alloc<SwfColor>();
	if (!color)
		return nullptr;
	color->red = m_bitReader->readUInt8();
	color->green = m_bitReader->readUInt8();
	color->blue = m_bitReader->readUInt8();
	color->alpha = 255;
	return color;
}

SwfColor* SwfReader::readRgba()
{
	SwfColor* color = alloc<SwfColor>();
	if (!color)
		return nullptr;
	color->red = m_bitReader->readUInt8();
	color->green = m_bitReader->readUInt8();
	color->blue = m_bitReader->readUInt8();
	color->alpha = m_bitReader->readUInt8();
	return color;
}

float SwfReader::readFixed()
{
	return float(m_bitReader->readInt32()) / 65536.0f;
}

float SwfReader::readFixed8()
{
	return float(m_bitReader->readInt16()) / 256.0f;
}

float SwfReader::readFloat()
{
	const uint32_t bits = m_bitReader->readUInt32();
	float value;
	std::memcpy(&value, &bits, sizeof(value));
	return value;
}

std::string SwfReader::readString()
{
	m_bitReader->alignByte();
	std::string text;
	int64_t left = int64_t(m_tagEnd) - int64_t(m_stream->tell());
	while (left-- > 0)
	{
		char c;
		if (m_stream->read(&c, 1) != 1 || c == 0)
			break;
		text.push_back(c);
	}
	return text;
}

std::string SwfReader::readStringU8()
{
	const uint8_t length = m_bitReader->readUInt8();
	std::string text(length, '\0');
	if (length > 0)
	{
		const int32_t got = m_stream->read(text.data(), int32_t(length));
		text.resize(size_t(got > 0 ? got : 0));
	}
	return text;
}

SwfGradientRecord* SwfReader::readGradientRecord(int32_t shapeVersion)
{
	SwfGradientRecord* record = alloc<SwfGradientRecord>();
	if (!record)
		return nullptr;
	record->ratio = m_bitReader->readUInt8();
	const SwfColor* color = nullptr;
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
	return count == 0xFF && extended ? m_bitReader->readUInt16() : count;
}

SwfStyles* SwfReader::readStyles(int32_t shapeVersion)
{
	SwfStyles* styles = alloc<SwfStyles>();
	if (!styles)
		return nullptr;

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
		edge = SwfEdgeRecord{};
		edge.isStraight = m_bitReader->readBit();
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
	change.hasFillStyle1 = m_bitReader->readBit();
	change.hasFillStyle0 = m_bitReader->readBit();
	change.hasMoveTo = m_bitReader->readBit();
	if (change.hasMoveTo)
	{
		const int32_t bits = int32_t(m_bitReader->readUnsigned(5));
		change.moveDeltaX = m_bitReader->readSigned(bits);
		change.moveDeltaY = m_bitReader->readSigned(bits);
	}
	if (change.hasFillStyle0 && fillBits > 0)
		change.fillStyle0 = m_bitReader->readUnsigned(int32_t(fillBits));
	if (change.hasFillStyle1 && fillBits > 0)
		change.fillStyle1 = m_bitReader->readUnsigned(int32_t(fillBits));
	if (change.hasLineStyle && lineBits > 0)
		change.lineStyle = m_bitReader->readUnsigned(int32_t(lineBits));
	if (change.hasNewStyles)
	{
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
		if (records.size() >= maxRecords)
		{
			log::error << L"SWF shape failed; more than " << int32_t(maxRecords) << L" records" << Endl;
			return false;
		}
		records.push_back(record);
		if (trackStyles && !record.isEdge && record.styleChange.hasNewStyles)
		{
			fillBits = trackStyles->numFillBits = record.styleChange.newStyles->numFillBits;
			lineBits = trackStyles->numLineBits = record.styleChange.newStyles->numLineBits;
		}
	}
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
	if (!readShapeRecords(fillBits, lineBits, shapeVersion, nullptr, MaxShapeRecords, shape->records, shape->recordCount))
		return nullptr;
	return shape;
}

bool SwfReader::readShapeWithStyle(int32_t shapeVersion, SwfStyles*& outStyles, SwfShapeRecord*& outRecords, uint16_t& outRecordCount)
{
	outStyles = readStyles(shapeVersion);
	if (!outStyles)
		return false;
	if (!readShapeRecords(outStyles->numFillBits, outStyles->numLineBits, shapeVersion, outStyles, MaxShapeWithStyleRecords, outRecords, outRecordCount))
		return false;
	return true;
}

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
	if (!outStartStyles->fillStyles || !outEndStyles->fillStyles)
		return false;
	for (uint32_t i = 0; i < fillCount; ++i)
	{
		SwfFillStyle* start = nullptr;
		SwfFillStyle* end = nullptr;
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

	outStartStyles->numFillBits = outEndStyles->numFillBits = 0;
	outStartStyles->numLineBits = outEndStyles->numLineBits = 0;
	return true;
}

SwfTextRecord* SwfReader::readTextRecord(uint32_t glyphBits, uint32_t advanceBits, int32_t textVersion)
{
	SwfTextRecord* record = alloc<SwfTextRecord>();
	if (!record)
		return nullptr;
	record->isStyle = m_bitReader->readBit();
	if (record->isStyle)
	{
		SwfTextStyleRecord& style = record->style;
		style = SwfTextStyleRecord{};
		m_bitReader->readUnsigned(3);
		style.hasFont = m_bitReader->readBit();
		style.hasColor = m_bitReader->readBit();
		style.hasYOffset = m_bitReader->readBit();
		style.hasXOffset = m_bitReader->readBit();
		m_bitReader->alignByte();
		if (style.hasFont)
			style.fontId = m_bitReader->readUInt16();
		if (style.hasColor)
		{
			const SwfColor* color = textVersion == 2 ? readRgba() : readRgb();
			if (!color)
				return nullptr;
			style.color = *color;
		}
		if (style.hasXOffset)
			style.xOffset = m_bitReader->readInt16();
		if (style.hasYOffset)
			style.yOffset = m_bitReader->readInt16();
		if (style.hasFont)
			style.textHeight = m_bitReader->readUInt16();
	}
	else
	{
		SwfTextGlyphRecord& glyph = record->glyph;
		glyph = SwfTextGlyphRecord{};
		glyph.glyphCount = uint8_t(m_bitReader->readUnsigned(7));
		glyph.glyphEntries = alloc<SwfGlyphEntry>(glyph.glyphCount);
		if (!glyph.glyphEntries)
			return nullptr;
		for (uint32_t i = 0; i < glyph.glyphCount; ++i)
		{
			glyph.glyphEntries[i].glyphIndex = m_bitReader->readUnsigned(int32_t(glyphBits));
			glyph.glyphEntries[i].glyphAdvance = m_bitReader->readSigned(int32_t(advanceBits));
		}
	}
	m_bitReader->alignByte();
	return record;
}

KerningRecord* SwfReader::readKerningRecord(bool wideCodes)
{
	KerningRecord* record = alloc<KerningRecord>();
	if (!record)
		return nullptr;
	if (wideCodes)
	{
		record->code1 = m_bitReader->readUInt16();
		record->code2 = m_bitReader->readUInt16();
	}
	else
	{
		record->code1 = m_bitReader->readUInt8();
		record->code2 = m_bitReader->readUInt8();
	}
	record->adjustment = m_bitReader->readInt16();
	return record;
}

SwfFilter* SwfReader::readFilter()
{
	SwfFilter* filter = alloc<SwfFilter>();
	if (!filter)
		return nullptr;
	filter->filterId = m_bitReader->readUInt8();
	switch (filter->filterId)
	{
	case 0:	// drop shadow
		readRgba();
		for (int i = 0; i < 4; ++i)
			readFixed();
		readFixed8();
		m_bitReader->readUnsigned(3);
		m_bitReader->readUnsigned(5);
		break;
	case 1:	// blur
		readFixed();
		readFixed();
		m_bitReader->readUnsigned(5);
		m_bitReader->readUnsigned(3);
		break;
	case 2:	// glow
		readRgba();
		readFixed();
		readFixed();
		readFixed8();
		m_bitReader->readUnsigned(3);
		m_bitReader->readUnsigned(5);
		break;
	case 3:	// bevel
		readRgba();
		readRgba();
		for (int i = 0; i < 4; ++i)
			readFixed();
		readFixed8();
		m_bitReader->readUnsigned(4);
		m_bitReader->readUnsigned(4);
		break;
	case 5:	// convolution
		{
			const uint32_t columns = m_bitReader->readUInt8();
			const uint32_t rows = m_bitReader->readUInt8();
			readFloat();
			readFloat();
			for (uint32_t i = 0; i < columns * rows && !hasEnded(); ++i)
				readFloat();
			readRgba();
			m_bitReader->readUnsigned(8);
		}
		break;
	case 6:	// colour matrix
		for (int i = 0; i < 20; ++i)
			readFloat();
		break;
	default:
		log::error << L"Unknown filter type " << int32_t(filter->filterId) << Endl;
		return nullptr;
	}
	return filter;
}

bool SwfReader::readFilterList(std::vector<SwfFilter*>& outFilters)
{
	const uint8_t count = m_bitReader->readUInt8();
	for (uint32_t i = 0; i < count; ++i)
	{
		if (hasEnded())
			return false;
		SwfFilter* filter = readFilter();
		if (!filter)
			return false;
		outFilters.push_back(filter);
	}
	return true;
}

}
