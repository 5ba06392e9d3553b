#pragma once

namespace korvane::drawing
{

//! A colour of four floats, red, green, blue, alpha; each normally within 0 to 1.
class ColorRgbaF
{
public:
	ColorRgbaF() = default;

	ColorRgbaF(float red, float green, float blue, float alpha)
	:	m_red(red), m_green(green), m_blue(blue), m_alpha(alpha)
	{
	}

	//! Alpha is 0, as in every other colour this module makes without an alpha channel.
	ColorRgbaF(float red, float green, float blue)
	:	m_red(red), m_green(green), m_blue(blue)
	{
	}

	float getRed() const { return m_red; }
	float getGreen() const { return m_green; }
	float getBlue() const { return m_blue; }
	float getAlpha() const { return m_alpha; }

	void setRed(float red) { m_red = red; }
	void setGreen(float green) { m_green = green; }
	void setBlue(float blue) { m_blue = blue; }
	void setAlpha(float alpha) { m_alpha = alpha; }

	void clear() { m_red = m_green = m_blue = m_alpha = 0.0f; }

	bool operator==(const ColorRgbaF&) const = default;

private:
	// Laid out exactly as a pixel of PixelFormat::getRgbaFloat: conversions write into it directly.
	float m_red = 0.0f;
	float m_green = 0.0f;
	float m_blue = 0.0f;
	float m_alpha = 0.0f;
};

}
