#pragma once

#include <cstdint>
#include "Core/Math/Matrix33.h"
#include "Core/Memory/AlignedArray.h"
#include "Flash/SwfTypes.h"

namespace korvane::flash
{

/*! The movie's form of one SWF fill style: colour stops (one for solid and bitmap fills, one per
 * gradient record for gradients), the gradient kind and matrix, and a bitmap fill's id, matrix
 * and whether it repeats (0x40, 0x42) or is clipped, its edge pixels extended (0x41, 0x43).
 * Spread, interpolation and the focal point of SWF gradients and the smoothing of bitmap fills
 * are not kept; a focal gradient becomes opaque white.
 */
class FlashFillStyle
{
public:
	struct ColorRecord
	{
		float ratio;
		SwfColor color;
	};

	enum GradientType : int32_t
	{
		GtNone = 0,
		GtLinear = 1,
		GtRadial = 2
	};

	FlashFillStyle();

	bool create(const SwfFillStyle& fillStyle);

	const AlignedArray<ColorRecord>& getColorRecords() const { return m_colorRecords; }

	GradientType getGradientType() const { return m_gradientType; }

	const Matrix33& getGradientMatrix() const { return m_gradientMatrix; }

	uint16_t getFillBitmap() const { return m_fillBitmap; }

	const Matrix33& getFillBitmapMatrix() const { return m_fillBitmapMatrix; }

	bool isFillBitmapRepeating() const { return m_fillBitmapRepeat; }

private:
	AlignedArray<ColorRecord> m_colorRecords;
	GradientType m_gradientType = GtNone;
	Matrix33 m_gradientMatrix;
	uint16_t m_fillBitmap = 0;
	Matrix33 m_fillBitmapMatrix;
	bool m_fillBitmapRepeat = false;
};

}
