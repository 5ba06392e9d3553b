#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>
#include <jpeglib.h>

// For test binaries that link libjpeg (JPEG::JPEG).
namespace korvane::test
{

/*! JPEG data written by libjpeg from RGB pixels (three bytes a pixel, rows top down): a
 * tables-only stream when no pixels are given, else an abbreviated image (withTables false) or a
 * complete one. Every call uses the same quality, hence the same tables.
 */
inline std::vector<uint8_t> compressJpeg(const std::vector<uint8_t>* rgb, int32_t width, int32_t height, bool withTables)
{
	jpeg_compress_struct info;
	jpeg_error_mgr error;
	info.err = jpeg_std_error(&error);
	jpeg_create_compress(&info);

	unsigned char* buffer = nullptr;
	unsigned long size = 0;
	jpeg_mem_dest(&info, &buffer, &size);

	info.image_width = JDIMENSION(width);
	info.image_height = JDIMENSION(height);
	info.input_components = 3;
	info.in_color_space = JCS_RGB;
	jpeg_set_defaults(&info);
	jpeg_set_quality(&info, 85, TRUE);

	if (!rgb)
		jpeg_write_tables(&info);
	else
	{
		jpeg_suppress_tables(&info, withTables ? FALSE : TRUE);
		jpeg_start_compress(&info, withTables ? TRUE : FALSE);
		while (info.next_scanline < info.image_height)
		{
			JSAMPROW row = const_cast<uint8_t*>(rgb->data()) + size_t(info.next_scanline) * size_t(width) * 3;
			jpeg_write_scanlines(&info, &row, 1);
		}
		jpeg_finish_compress(&info);
	}
	jpeg_destroy_compress(&info);

	std::vector<uint8_t> bytes(buffer, buffer + size);
	std::free(buffer);
	return bytes;
}

//! The quantization and Huffman tables every image of compressJpeg uses, alone in a stream.
inline std::vector<uint8_t> jpegTables()
{
	return compressJpeg(nullptr, 8, 8, false);
}

inline std::vector<uint8_t> jpegImage(const std::vector<uint8_t>& rgb, int32_t width, int32_t height, bool withTables)
{
	return compressJpeg(&rgb, width, height, withTables);
}

}
