/*
 * Reads a morph shape tag but builds the character from its start state alone. The end bounds,
 * styles and edges are still parsed in stream order, and styles or edges that cannot be read fail
 * the tag before anything is defined.
 */
#include "Flash/FlashTagDefineMorphShape.h"

#include "Flash/FlashMorphShape.h"
#include "Flash/SwfReader.h"

namespace korvane::flash
{

FlashTagDefineMorphShape::FlashTagDefineMorphShape(int32_t version)
:	m_version(version)
{
}

bool FlashTagDefineMorphShape::read(SwfReader* swf, ReadContext& context)
{
	BitReader* bits = swf->getBitReader();
	const uint16_t id = bits->readUInt16();
	const SwfRect* startBounds = swf->readRect();
	if (!startBounds)
		return false;
	swf->readRect();	// end bounds
	if (m_version == 2)
	{
		swf->readRect();	// start edge bounds
		swf->readRect();	// end edge bounds
		// Together with the two bits below this uses up one whole byte.
		bits->readUnsigned(6);
		bits->readUnsigned(2);	// non-scaling and scaling strokes
	}
	bits->readUInt32();	// offset of the end edges

	SwfStyles* startStyles = nullptr;
	SwfStyles* endStyles = nullptr;
	if (!swf->readMorphStyles(startStyles, endStyles, m_version))
		return false;

	const SwfShape* startEdges = swf->readShape(m_version);
	if (!startEdges)
		return false;
	// The end edges start on a byte boundary, while the start edges may stop inside a byte.
	bits->alignByte();
	if (!swf->readShape(m_version))
		return false;

	Ref<FlashMorphShape> shape = new FlashMorphShape(id);
	if (!shape->create(*startBounds, *startStyles, startEdges->records, startEdges->recordCount))
		return false;
	context.movie->defineCharacter(id, shape);
	return true;
}

}
