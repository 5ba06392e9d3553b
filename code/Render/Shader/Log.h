/*
 * Declares a node with one setting, the base, chosen from a nested enum.
 */
#pragma once

#include <cstdint>
#include <string>
#include "Render/Shader/ImmutableNode.h"

namespace korvane::render
{

//! Logarithm to a base.
class Log : public ImmutableNode
{
	KORVANE_RTTI_CLASS;

public:
	enum Base : int32_t
	{
		LbTwo = 0,
		LbTen = 1,
		LbNatural = 2
	};

	Log();

	std::wstring getInformation() const override;

	bool serialize(ISerializer& serializer) override;

	Base getBase() const { return m_base; }

private:
	// A new node starts at base ten, not at the enum's zero value.
	Base m_base = LbTen;
};

}
