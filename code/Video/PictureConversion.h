#pragma once

#include <cstdint>
#include <theora/codec.h>

namespace korvane::video
{

/*! Inside of the Theora decoder, kept apart so that the copy can be measured on its own.
 * Copies the picture region of decoded planes into rows of four bytes per pixel: luma, then the
 * blue- and red-difference samples that cover the pixel, with the chroma planes' columns halved
 * and their rows halved when yShift is 1. The fourth byte of each pixel and the bytes between
 * rows are left alone. False, with nothing written, when the region lies outside the planes.
 */
bool convertPicture(const th_ycbcr_buffer planes, const th_info& info, int yShift, uint8_t* bits, int32_t pitch);

}
