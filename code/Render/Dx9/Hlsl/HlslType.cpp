#include "Render/Dx9/Hlsl/HlslType.h"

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

std::wstring formatHlslFloat(float value)
{
	core::FormatBuffer buffer;
	std::wstring text = core::formatFloat(6, buffer, value);
	bool whole = true;
	for (wchar_t c : text)
	{
		if (c == L'.' || c == L'e' || c == L'n' || c == L'i')
			whole = false;
	}
	if (whole)
		text += L".0";
	return text;
}

}
