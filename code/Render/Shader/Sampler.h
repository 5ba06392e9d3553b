/*
 * Declares a texture lookup node whose settings are fixed once it has been read, as there are
 * getters but no setters. The field initializers supply any setting the stored graph leaves out.
 */
#pragma once

#include <cstdint>
#include "Render/Shader/ImmutableNode.h"

namespace korvane::render
{

//! A texture lookup with its sampler states.
class Sampler : public ImmutableNode
{
	KORVANE_RTTI_CLASS;

public:
	enum Lookup : int32_t
	{
		LuSimple = 0,
		LuCube = 1,
		LuVolume = 2
	};

	enum Filter : int32_t
	{
		FtPoint = 0,
		FtLinear = 1,
		FtAnisotropic = 2
	};

	enum Address : int32_t
	{
		AdWrap = 0,
		AdMirror = 1,
		AdClamp = 2,
		AdBorder = 3
	};

	Sampler();

	bool serialize(ISerializer& serializer) override;

	Lookup getLookup() const { return m_lookup; }

	Filter getMinFilter() const { return m_minFilter; }

	Filter getMipFilter() const { return m_mipFilter; }

	Filter getMagFilter() const { return m_magFilter; }

	Address getAddressU() const { return m_addressU; }

	Address getAddressV() const { return m_addressV; }

	Address getAddressW() const { return m_addressW; }

private:
	// A plain two-dimensional lookup, unless the graph asks for a cube or volume.
	Lookup m_lookup = LuSimple;
	// Linear in all three filters amounts to trilinear filtering.
	Filter m_minFilter = FtLinear;
	Filter m_mipFilter = FtLinear;
	Filter m_magFilter = FtLinear;
	// Wrapping repeats the texture: coordinate 1.25 samples the same place as 0.25.
	Address m_addressU = AdWrap;
	Address m_addressV = AdWrap;
	Address m_addressW = AdWrap;
};

}
