#pragma once

#include <cstdint>
#include "Render/Types.h"

namespace korvane::render
{

/*! Rows of blocks of a level `height` texels high at `level`: at least one, and a partial
 * block row of a block-compressed format counts as a whole one.
 */
uint32_t getUploadRowCount(TextureFormat format, uint32_t height, uint32_t level);

/*! Copies `rows` rows of `rowBytes` each by the texel copy rule, each side advancing by its own
 * pitch; a row never takes more than the smaller pitch.
 */
void copyRows(TextureFormat format, void* destination, uint32_t destinationPitch, const void* source, uint32_t sourcePitch,
	uint32_t rowBytes, uint32_t rows);

}
