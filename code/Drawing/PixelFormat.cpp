/*
 * Describes pixel layouts by bit counts and shifts, and converts pixels between them by way of
 * four floats. toFloat decodes along one of four paths, tested in this order: palette index, float
 * channels, integer pixels up to 32 bits, wider integer pixels. fromFloat encodes along the same
 * four, so a pair of formats needs no code of its own. A channel that a format lacks reads as 0
 * and is skipped on writing.
 */
#include "Drawing/PixelFormat.h"

#include <cmath>
#include <cstring>

#include "Drawing/ColorRgbaF.h"
#include "Drawing/Palette.h"

namespace korvane::drawing
{
namespace
{

// One channel's place in a pixel. Arrays of it run red, green, blue, alpha, in step with the float
// arrays they are used with.
struct Channel
{
	int32_t bits;
	int32_t shift;
};

void channelsOf(const PixelFormat& format, Channel outChannels[4])
{
	outChannels[0] = { format.getRedBits(), format.getRedShift() };
	outChannels[1] = { format.getGreenBits(), format.getGreenShift() };
	outChannels[2] = { format.getBlueBits(), format.getBlueShift() };
	outChannels[3] = { format.getAlphaBits(), format.getAlphaShift() };
}

// The mask 0x03E0 gives 5 bits at shift 5. Gaps go unnoticed, as only the count and the lowest
// position are kept, so a channel's bits must be adjacent for the result to describe it.
int32_t countBits(int32_t colorBits, uint32_t mask, int32_t& outShift)
{
	int32_t bits = 0;
	outShift = 0;
	for (int32_t i = 0; i < colorBits && i < 32; ++i)
	{
		if ((mask & (uint32_t(1) << i)) == 0)
			continue;
		if (bits++ == 0)
			outShift = i;
	}
	return bits;
}

// The highest level of a channel, 31 for 5 bits. A shift by 64 is undefined, hence the separate
// case.
uint64_t channelMax(int32_t bits)
{
	return bits >= 64 ? ~uint64_t(0) : (uint64_t(1) << bits) - 1;
}

//! The pixel value of an integer or palettized pixel: up to 4 bytes, little-endian.
uint32_t readValue(const uint8_t* pixel, int32_t byteSize)
{
	uint32_t value = 0;
	for (int32_t i = 0; i < byteSize && i < 4; ++i)
		value |= uint32_t(pixel[i]) << (8 * i);
	return value;
}

void writeValue(uint8_t* pixel, int32_t byteSize, uint32_t value)
{
	// Bytes past the fourth are cleared, because shifting a 32-bit value by 32 or more is
	// undefined.
	for (int32_t i = 0; i < byteSize; ++i)
		pixel[i] = i < 4 ? uint8_t(value >> (8 * i)) : 0;
}

bool readBit(const uint8_t* pixel, int32_t byteSize, int32_t bit)
{
	// A channel may reach past the end of its pixel; such bits read as clear instead of coming
	// from the next pixel.
	if (bit < 0 || bit >= byteSize * 8)
		return false;
	return (pixel[bit >> 3] >> (bit & 7)) & 1;
}

void writeBit(uint8_t* pixel, int32_t byteSize, int32_t bit, bool set)
{
	if (bit < 0 || bit >= byteSize * 8)
		return;
	const uint8_t mask = uint8_t(1 << (bit & 7));
	if (set)
		pixel[bit >> 3] |= mask;
	else
		pixel[bit >> 3] &= uint8_t(~mask);
}

//! A value that is not above 0 (NaN too) becomes 0, one not below 1 becomes 1.
float clampUnit(float value)
{
	if (!(value > 0.0f))
		return 0.0f;
	if (!(value < 1.0f))
		return 1.0f;
	return value;
}

void toFloat(const PixelFormat& format, const uint8_t* pixel, const Palette* palette, float outRgba[4])
{
	const int32_t byteSize = format.getByteSize();

	if (format.isPalettized())
	{
		const uint32_t index = readValue(pixel, byteSize);
		if (palette && index < uint32_t(palette->getSize()))
		{
			const ColorRgbaF& entry = palette->get(int32_t(index));
			outRgba[0] = entry.getRed();
			outRgba[1] = entry.getGreen();
			outRgba[2] = entry.getBlue();
			outRgba[3] = entry.getAlpha();
		}
		else
			outRgba[0] = outRgba[1] = outRgba[2] = outRgba[3] = 0.0f;
		return;
	}

	Channel channels[4];
	channelsOf(format, channels);

	if (format.isFloatingPoint())
	{
		for (int32_t c = 0; c < 4; ++c)
		{
			// Float channels lie on byte offsets, 32 bits each, and memcpy spares them any
			// alignment. A channel that would run past the pixel reads as 0.
			const int32_t offset = channels[c].shift / 8;
			if (channels[c].bits > 0 && channels[c].shift >= 0 && offset + 4 <= byteSize)
				std::memcpy(&outRgba[c], pixel + offset, 4);
			else
				outRgba[c] = 0.0f;
		}
		return;
	}

	if (format.getColorBits() <= 32)
	{
		// Held in 64 bits because shifts from 32 to 63 pass the test below; they give 0 here but
		// would be undefined on 32 bits.
		const uint64_t value = readValue(pixel, byteSize);
		for (int32_t c = 0; c < 4; ++c)
		{
			const Channel& channel = channels[c];
			if (channel.bits <= 0 || channel.shift < 0 || channel.shift >= 64)
			{
				outRgba[c] = 0.0f;
				continue;
			}
			// Dividing by the channel's own maximum makes full level 1.0 at any width: with 5
			// bits, 31 gives 1.0 and 16 gives about 0.516.
			const uint64_t max = channelMax(channel.bits);
			outRgba[c] = float((value >> channel.shift) & max) / float(max);
		}
		return;
	}

	// Wide integer pixels: each channel is aligned to the top of one byte. Channels wider
	// than 8 bits keep their 8 most significant bits.
	for (int32_t c = 0; c < 4; ++c)
	{
		const Channel& channel = channels[c];
		uint32_t value8 = 0;
		for (int32_t k = 0; k < channel.bits; ++k)
		{
			// Puts the channel's top bit at bit 7. A 5-bit channel fills bits 3 to 7, so its full
			// level is 0xF8; with 10 bits the lowest two get negative targets and drop out.
			const int32_t target = 8 - channel.bits + k;
			if (target >= 0 && readBit(pixel, byteSize, channel.shift + k))
				value8 |= uint32_t(1) << target;
		}
		outRgba[c] = float(value8) * 0.003921569f;
	}
}

void fromFloat(const PixelFormat& format, const float rgba[4], const Palette* palette, uint8_t* pixel)
{
	const int32_t byteSize = format.getByteSize();

	if (format.isPalettized())
	{
		// Index 0 is written without a palette and also with an empty one, for which find gives
		// -1.
		int32_t index = palette ? palette->find(ColorRgbaF(rgba[0], rgba[1], rgba[2], rgba[3])) : 0;
		writeValue(pixel, byteSize, uint32_t(index < 0 ? 0 : index));
		return;
	}

	Channel channels[4];
	channelsOf(format, channels);

	if (format.isFloatingPoint())
	{
		for (int32_t c = 0; c < 4; ++c)
		{
			const int32_t offset = channels[c].shift / 8;
			// Floats are stored without clamping to 0..1. Bytes of channels the format lacks keep
			// what they held.
			if (channels[c].bits > 0 && channels[c].shift >= 0 && offset + 4 <= byteSize)
				std::memcpy(pixel + offset, &rgba[c], 4);
		}
		return;
	}

	if (format.getColorBits() <= 32)
	{
		uint64_t value = 0;
		for (int32_t c = 0; c < 4; ++c)
		{
			const Channel& channel = channels[c];
			if (channel.bits <= 0 || channel.shift < 0 || channel.shift >= 64)
				continue;
			const uint64_t max = channelMax(channel.bits);
			// Nearest integer, ties to even (the default rounding mode).
			double scaled = std::nearbyint(double(clampUnit(rgba[c])) * double(max));
			// From 54 bits on, double(max) rounds up past max and the cast back could overflow, so
			// the top level is taken from max itself. With 5 bits, 0.5 scales to 15.5 and becomes
			// level 16.
			uint64_t level = scaled >= double(max) ? max : uint64_t(scaled);
			value |= level << channel.shift;
		}
		writeValue(pixel, byteSize, uint32_t(value));
		return;
	}

	for (int32_t c = 0; c < 4; ++c)
	{
		const Channel& channel = channels[c];
		// Cuts the fraction off where the path above rounds: 0.5 becomes 127.
		const uint32_t value8 = uint32_t(clampUnit(rgba[c]) * 255.0f);
		for (int32_t k = 0; k < channel.bits; ++k)
		{
			const int32_t source = 8 - channel.bits + k;
			// Mirrors the reading loop. In channels wider than 8 bits, the low bits that have no
			// source are cleared.
			writeBit(pixel, byteSize, channel.shift + k, source >= 0 && ((value8 >> source) & 1));
		}
	}
}

}

PixelFormat::PixelFormat(bool palettized, int32_t colorBits, uint32_t redMask, uint32_t greenMask, uint32_t blueMask, uint32_t alphaMask)
:	m_palettized(palettized)
,	m_colorBits(colorBits)
,	m_byteSize((colorBits + 7) / 8)
{
	// Masks cannot describe float channels, so m_floatingPoint keeps its default of false here.
	m_redBits = countBits(colorBits, redMask, m_redShift);
	m_greenBits = countBits(colorBits, greenMask, m_greenShift);
	m_blueBits = countBits(colorBits, blueMask, m_blueShift);
	m_alphaBits = countBits(colorBits, alphaMask, m_alphaShift);
}

// Serves layouts that 32-bit masks cannot express, such as the 128-bit float pixel. The values are
// taken as given, without checks.
PixelFormat::PixelFormat(
	bool palettized,
	bool floatingPoint,
	int32_t colorBits,
	int32_t redBits, int32_t redShift,
	int32_t greenBits, int32_t greenShift,
	int32_t blueBits, int32_t blueShift,
	int32_t alphaBits, int32_t alphaShift
)
:	m_palettized(palettized)
,	m_floatingPoint(floatingPoint)
,	m_colorBits(colorBits)
,	m_byteSize((colorBits + 7) / 8)
,	m_redBits(redBits)
,	m_redShift(redShift)
,	m_greenBits(greenBits)
,	m_greenShift(greenShift)
,	m_blueBits(blueBits)
,	m_blueShift(blueShift)
,	m_alphaBits(alphaBits)
,	m_alphaShift(alphaShift)
{
}

void PixelFormat::convert(
	const PixelFormat& sourceFormat, const void* source, const Palette* sourcePalette,
	const PixelFormat& destinationFormat, void* destination, const Palette* destinationPalette,
	int32_t pixelCount
)
{
	const uint8_t* from = static_cast<const uint8_t*>(source);
	uint8_t* to = static_cast<uint8_t*>(destination);
	// Both sides advance by their own byte size, so pixels must lie packed. A pixel is decoded in
	// full before it is written, so the two buffers may start at the same address if the
	// destination's pixels are not larger.
	const int32_t fromStep = sourceFormat.getByteSize();
	const int32_t toStep = destinationFormat.getByteSize();
	for (int32_t i = 0; i < pixelCount; ++i)
	{
		float rgba[4];
		toFloat(sourceFormat, from, sourcePalette, rgba);
		fromFloat(destinationFormat, rgba, destinationPalette, to);
		from += fromStep;
		to += toStep;
	}
}

const PixelFormat& PixelFormat::getPalette8()
{
	// Built on the first call and shared by later ones. The masks are empty because the colours
	// come from the palette.
	static const PixelFormat s_format(true, 8, 0, 0, 0, 0);
	return s_format;
}

const PixelFormat& PixelFormat::getRgb555()
{
	static const PixelFormat s_format(false, 15, 0x7C00, 0x03E0, 0x001F, 0);
	return s_format;
}

const PixelFormat& PixelFormat::getRgb565()
{
	static const PixelFormat s_format(false, 16, 0xF800, 0x07E0, 0x001F, 0);
	return s_format;
}

const PixelFormat& PixelFormat::getRgb24()
{
	static const PixelFormat s_format(false, 24, 0x0000FF, 0x00FF00, 0xFF0000, 0);
	return s_format;
}

const PixelFormat& PixelFormat::getBgr24()
{
	static const PixelFormat s_format(false, 24, 0xFF0000, 0x00FF00, 0x0000FF, 0);
	return s_format;
}

const PixelFormat& PixelFormat::getBgrx32()
{
	static const PixelFormat s_format(false, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0);
	return s_format;
}

const PixelFormat& PixelFormat::getBgra32()
{
	static const PixelFormat s_format(false, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000);
	return s_format;
}

const PixelFormat& PixelFormat::getRgbx32()
{
	static const PixelFormat s_format(false, 32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0);
	return s_format;
}

const PixelFormat& PixelFormat::getRgba32()
{
	static const PixelFormat s_format(false, 32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000);
	return s_format;
}

const PixelFormat& PixelFormat::getRgbaFloat()
{
	// Shifts of 0, 32, 64 and 96 bits are the byte offsets 0, 4, 8 and 12.
	static const PixelFormat s_format(false, true, 128, 32, 0, 32, 32, 32, 64, 32, 96);
	return s_format;
}

}
