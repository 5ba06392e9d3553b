/*
 * Steps over filter records: the parameters are read in file order and dropped, and only the type
 * is kept. The reads matter for their size, since the next filter starts right where they stop.
 */
#include "Flash/SwfReader.h"

#include "Core/Log/Log.h"

// SwfReader: filter records, read so that the bytes after them are found.

namespace korvane::flash
{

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
			// Both sides are single bytes, so up to 65025 values could be asked for; the check
			// stops the loop once the data has run out.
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
		// The record carries no length, so an unknown type cannot be skipped; the null makes
		// readFilterList fail as a whole.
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
