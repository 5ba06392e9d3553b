#pragma once

#include <cstdint>
#include <string>
#include "Render/Shader/ImmutableNode.h"

namespace korvane::render
{

//! A vector of components picked from Input or the constants 0 and 1.
class Swizzle : public ImmutableNode
{
	KORVANE_RTTI_CLASS;

public:
	Swizzle();

	explicit Swizzle(const std::wstring& swizzle);

	std::wstring getInformation() const override;

	bool serialize(ISerializer& serializer) override;

	const std::wstring& getSwizzle() const { return m_swizzle; }

private:
	std::wstring m_swizzle = L"xyzw";
};

}
