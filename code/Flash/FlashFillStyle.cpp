/*
 * Converts a parsed SWF fill style into colour stops plus either a gradient or a bitmap reference.
 * create appends its stops without clearing, so it expects a fresh object.
 */
#include "Flash/FlashFillStyle.h"

namespace korvane::flash
{

FlashFillStyle::FlashFillStyle() = default;

bool FlashFillStyle::create(const SwfFillStyle& fillStyle)
{
	switch (fillStyle.type)
	{
	case 0x00:
		m_colorRecords.push_back({ 0.0f, fillStyle.color });
		break;
	case 0x10:
	case 0x12:
		m_colorRecords.reserve(fillStyle.gradient.count);
		for (uint32_t i = 0; i < fillStyle.gradient.count; ++i)
		{
			const SwfGradientRecord& record = fillStyle.gradient.records[i];
			// Maps the ratio byte from 0..255 to 0..1: 255 becomes 1.0 and 51 becomes 0.2.
			m_colorRecords.push_back({ float(record.ratio) * 0.003921569f, record.color });
		}
		m_gradientType = fillStyle.type == 0x10 ? GtLinear : GtRadial;
		m_gradientMatrix = fillStyle.gradientMatrix;
		break;
	default:
		m_colorRecords.push_back({ 0.0f, SwfColor{ 255, 255, 255, 255 } });
		break;
	}

	// These types took the default case above, so they also carry one white stop.
	if (fillStyle.type >= 0x40 && fillStyle.type <= 0x43)
	{
		m_fillBitmap = fillStyle.bitmapId;
		m_fillBitmapMatrix = fillStyle.bitmapMatrix;
		m_fillBitmapRepeat = fillStyle.type == 0x40 || fillStyle.type == 0x42;
	}
	else
		m_fillBitmap = 0;
	return true;
}

}
