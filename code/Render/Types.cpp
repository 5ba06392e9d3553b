/*
 * Answers layout questions about vertex declarations: the bytes of a data type, the span of a
 * vertex and the element for a usage and index.
 */
#include "Render/Types.h"

#include <algorithm>

namespace korvane::render
{

uint32_t getDataSize(DataType type)
{
	// Indexed by DataType, so the order must match the enum; a value outside it gives 0.
	static const uint32_t sizes[] = { 4, 8, 12, 16, 4, 4, 4, 8, 4, 8, 4, 8 };
	return uint32_t(type) < sizeof(sizes) / sizeof(sizes[0]) ? sizes[type] : 0;
}

uint32_t getVertexSize(const VertexElements& elements)
{
	uint32_t size = 0;
	// Takes the furthest end, not a sum, so order does not matter: DtFloat3 at 0 and DtByte4 at 12
	// give 16.
	for (const VertexElement& element : elements)
		size = std::max(size, element.offset + getDataSize(element.type));
	return size;
}

VertexElements::const_iterator findVertexElement(const VertexElements& elements, DataUsage usage, uint32_t index)
{
	// The first match wins; without one the result is elements.end(), which must not be
	// dereferenced.
	return std::find_if(elements.begin(), elements.end(),
		[&](const VertexElement& element) { return element.usage == usage && element.index == index; });
}

}
