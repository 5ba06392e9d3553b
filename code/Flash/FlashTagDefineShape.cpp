/*
 * Reads the bounds, styles and edge records of a shape tag and defines a FlashShape from them in
 * the movie. A failure at any step returns false before the id is defined.
 */
#include "Flash/FlashTagDefineShape.h"

#include "Flash/FlashShape.h"
#include "Flash/SwfReader.h"

namespace korvane::flash
{

FlashTagDefineShape::FlashTagDefineShape(int32_t version)
:	m_version(version)
{
}

bool FlashTagDefineShape::read(SwfReader* swf, ReadContext& context)
{
	BitReader* bits = swf->getBitReader();
	const uint16_t id = bits->readUInt16();
	const SwfRect* bounds = swf->readRect();
	if (!bounds)
		return false;
	// Only version 4 has these fields; they are consumed so that the styles start at the right
	// place.
	if (m_version == 4)
	{
		swf->readRect();	// edge bounds
		bits->readUnsigned(5);
		bits->readUnsigned(3);	// winding rule, non-scaling and scaling strokes
	}

	SwfStyles* styles = nullptr;
	SwfShapeRecord* records = nullptr;
	uint16_t recordCount = 0;
	if (!swf->readShapeWithStyle(m_version, styles, records, recordCount))
		return false;

	Ref<FlashShape> shape = new FlashShape(id);
	if (!shape->create(*bounds, *styles, records, recordCount))
		return false;
	context.movie->defineCharacter(id, shape);
	return true;
}

}
