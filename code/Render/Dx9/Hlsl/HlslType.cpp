/*
 * Gives the generator its facts about HLSL types, and spells floats as literals. Names go into
 * declarations, widths into the packing of interpolators and register counts into constant
 * allocation. Float text is parsed back and compared by bits before it is accepted.
 */
#include "Render/Dx9/Hlsl/HlslType.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include "Core/Misc/Format.h"

namespace korvane::render
{

const wchar_t* getHlslTypeName(HlslType type)
{
	switch (type)
	{
	case HtVoid:
		return L"void";
	case HtBool:
		return L"bool";
	case HtFloat:
		return L"float";
	case HtFloat2:
		return L"float2";
	case HtFloat3:
		return L"float3";
	case HtFloat4:
		return L"float4";
	case HtFloat4x4:
		return L"float4x4";
	case HtTexture:
		return L"texture";
	}
	return L"";
}

int32_t getHlslTypeWidth(HlslType type)
{
	switch (type)
	{
	case HtFloat:
		return 1;
	case HtFloat2:
		return 2;
	case HtFloat3:
		return 3;
	case HtFloat4:
		return 4;
	default:
		return 0;
	}
}

// A lone float takes a whole register, just as a float4 does, and a matrix takes one for each of
// its four rows or columns.
int32_t getHlslTypeRegisters(HlslType type)
{
	switch (type)
	{
	case HtFloat:
	case HtFloat2:
	case HtFloat3:
	case HtFloat4:
		return 1;
	case HtFloat4x4:
		return 4;
	default:
		return 0;
	}
}

namespace
{

// Whether the text reads back as exactly the value, sign of zero included.
bool readsBackAs(const std::wstring& text, float value)
{
	// from_chars reads only narrow text; number text is plain ASCII, so copying character by
	// character loses nothing.
	const std::string narrow(text.begin(), text.end());
	float read = 0.0f;
	const auto result = std::from_chars(narrow.data(), narrow.data() + narrow.size(), read);
	return result.ec == std::errc() && std::memcmp(&read, &value, sizeof(float)) == 0;
}

}

std::wstring formatHlslFloat(float value)
{
	if (std::isnan(value))
		return L"(0.0f / 0.0f)";
	if (std::isinf(value))
		return value > 0.0f ? L"(1.0f / 0.0f)" : L"(-1.0f / 0.0f)";

	core::FormatBuffer buffer;
	std::wstring text = core::formatFloat(6, buffer, value);
	if (!readsBackAs(text, value))
	{
		char shortest[32];
		const auto result = std::to_chars(shortest, shortest + sizeof(shortest), value);
		text.assign(shortest, result.ptr);
	}
	// A point or an exponent already makes the text a float. The value 1e-10 fails at six
	// decimals, becomes "1e-10" and stays as it is, while "16777216" would become "16777216.0".
	bool whole = true;
	for (wchar_t c : text)
	{
		if (c == L'.' || c == L'e')
			whole = false;
	}
	if (whole)
		text += L".0";
	return text;
}

}
