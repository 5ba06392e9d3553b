/*
 * Implements the graph node that looks up a texture, with its filter and address settings. The
 * texture and the coordinate arrive through pins, while the settings are members stored as text
 * through the key tables. Those tables are shared: one serves three filters and another three
 * address axes.
 */
#include "Render/Shader/Sampler.h"

#include "Core/Serialization/EnumMember.h"
#include "Core/Serialization/ISerializer.h"

namespace korvane::render
{
namespace
{

const ImmutableNode::InputPinDesc InputPins[] = {
	{ L"Texture", false },
	{ L"TexCoord", false },
	{ nullptr, false }
};

const wchar_t* const OutputPins[] = { L"Output", nullptr };

const EnumMember<Sampler::Lookup>::Key LookupKeys[] = {
	{ L"LuSimple", Sampler::LuSimple },
	{ L"LuCube", Sampler::LuCube },
	{ L"LuVolume", Sampler::LuVolume },
	{ nullptr, Sampler::LuSimple }
};

// The same rows apply to the min, mip and mag filters, so FtAnisotropic can be read for the mip
// filter as well.
const EnumMember<Sampler::Filter>::Key FilterKeys[] = {
	{ L"FtPoint", Sampler::FtPoint },
	{ L"FtLinear", Sampler::FtLinear },
	{ L"FtAnisotropic", Sampler::FtAnisotropic },
	{ nullptr, Sampler::FtPoint }
};

const EnumMember<Sampler::Address>::Key AddressKeys[] = {
	{ L"AdWrap", Sampler::AdWrap },
	{ L"AdMirror", Sampler::AdMirror },
	{ L"AdClamp", Sampler::AdClamp },
	{ L"AdBorder", Sampler::AdBorder },
	{ nullptr, Sampler::AdWrap }
};

}

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.render.Sampler", 0, Sampler, ImmutableNode)

Sampler::Sampler()
:	ImmutableNode(InputPins, OutputPins)
{
}

// Fails only when the inherited members do; otherwise each setting missing from the data keeps its
// header default.
bool Sampler::serialize(ISerializer& serializer)
{
	if (!ImmutableNode::serialize(serializer))
		return false;
	// A member that cannot be read keeps its value and the node reads on.
	serializer >> EnumMember<Lookup>(L"lookup", m_lookup, LookupKeys);
	serializer >> EnumMember<Filter>(L"minFilter", m_minFilter, FilterKeys);
	serializer >> EnumMember<Filter>(L"mipFilter", m_mipFilter, FilterKeys);
	serializer >> EnumMember<Filter>(L"magFilter", m_magFilter, FilterKeys);
	// The three axes are independent, so a texture can wrap along U and clamp along V.
	serializer >> EnumMember<Address>(L"addressU", m_addressU, AddressKeys);
	serializer >> EnumMember<Address>(L"addressV", m_addressV, AddressKeys);
	serializer >> EnumMember<Address>(L"addressW", m_addressW, AddressKeys);
	return true;
}

}
