/*
 * Counts the rows an upload needs and copies them one at a time between buffers of different
 * pitch, with copyTexels converting each row.
 */
#include "Render/Dx9/TextureUpload.h"

#include "Render/Dx9/TypesDx9.h"
#include "Render/TextureFormatSizes.h"

namespace korvane::render
{

uint32_t getUploadRowCount(TextureFormat format, uint32_t height, uint32_t level)
{
	const uint32_t denom = getTextureBlockDenom(format);
	// Rounds up: 5 texels in blocks of 4 give (5 + 3) / 4 = 2 rows.
	return (getTextureMipDimension(height, level) + denom - 1) / denom;
}

void copyRows(TextureFormat format, void* destination, uint32_t destinationPitch, const void* source, uint32_t sourcePitch,
	uint32_t rowBytes, uint32_t rows)
{
	auto* to = static_cast<uint8_t*>(destination);
	const auto* from = static_cast<const uint8_t*>(source);
	for (uint32_t row = 0; row < rows; ++row)
	{
		copyTexels(format, to, from, rowBytes);
		to += destinationPitch;
		from += sourcePitch;
	}
}

}
