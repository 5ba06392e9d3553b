#pragma once

#include <cstdint>

namespace korvane::drawing
{

class Palette;

/*! A pixel layout: bits per pixel and, per channel, its bit count and the position of its
 * lowest bit in the little-endian pixel value (0 bits: no such channel). A plain value.
 */
class PixelFormat
{
public:
	//! An empty format: no bits, no channels.
	PixelFormat() = default;

	/*! From channel masks: each bit set in a mask, below `colorBits`, adds one bit to that
	 * channel; its lowest such bit is the channel's shift.
	 */
	PixelFormat(bool palettized, int32_t colorBits, uint32_t redMask, uint32_t greenMask, uint32_t blueMask, uint32_t alphaMask);

	//! Every field given.
	PixelFormat(
		bool palettized,
		bool floatingPoint,
		int32_t colorBits,
		int32_t redBits, int32_t redShift,
		int32_t greenBits, int32_t greenShift,
		int32_t blueBits, int32_t blueShift,
		int32_t alphaBits, int32_t alphaShift
	);

	bool isPalettized() const { return m_palettized; }
	bool isFloatingPoint() const { return m_floatingPoint; }
	int32_t getColorBits() const { return m_colorBits; }
	int32_t getByteSize() const { return m_byteSize; }
	int32_t getRedBits() const { return m_redBits; }
	int32_t getRedShift() const { return m_redShift; }
	int32_t getGreenBits() const { return m_greenBits; }
	int32_t getGreenShift() const { return m_greenShift; }
	int32_t getBlueBits() const { return m_blueBits; }
	int32_t getBlueShift() const { return m_blueShift; }
	int32_t getAlphaBits() const { return m_alphaBits; }
	int32_t getAlphaShift() const { return m_alphaShift; }

	bool operator==(const PixelFormat&) const = default;

	/*! Converts `pixelCount` pixels, each through red, green, blue and alpha floats. The side
	 * that is palettized needs its palette. A palette index beyond the palette (or without
	 * one) reads as all channels 0.
	 */
	static void convert(
		const PixelFormat& sourceFormat, const void* source, const Palette* sourcePalette,
		const PixelFormat& destinationFormat, void* destination, const Palette* destinationPalette,
		int32_t pixelCount
	);

	// Shared formats; masks are red, green, blue, alpha of the little-endian pixel value.
	static const PixelFormat& getPalette8();  //!< 8 bits, a palette index
	static const PixelFormat& getRgb555();    //!< 15 bits in 2 bytes: 0x7C00, 0x03E0, 0x001F
	static const PixelFormat& getRgb565();    //!< 0xF800, 0x07E0, 0x001F
	static const PixelFormat& getRgb24();     //!< bytes R, G, B
	static const PixelFormat& getBgr24();     //!< bytes B, G, R
	static const PixelFormat& getBgrx32();    //!< bytes B, G, R, unused
	static const PixelFormat& getBgra32();    //!< bytes B, G, R, A
	static const PixelFormat& getRgbx32();    //!< bytes R, G, B, unused
	static const PixelFormat& getRgba32();    //!< bytes R, G, B, A
	static const PixelFormat& getRgbaFloat(); //!< four floats R, G, B, A

private:
	bool m_palettized = false;
	bool m_floatingPoint = false;
	int32_t m_colorBits = 0;
	int32_t m_byteSize = 0;
	int32_t m_redBits = 0;
	int32_t m_redShift = 0;
	int32_t m_greenBits = 0;
	int32_t m_greenShift = 0;
	int32_t m_blueBits = 0;
	int32_t m_blueShift = 0;
	int32_t m_alphaBits = 0;
	int32_t m_alphaShift = 0;
};

}
