/*
 * Implements the graph node that ends the pixel program and stores the render states that go with
 * it. The key tables translate enumerators and mask bits to and from the texts in a stored graph,
 * and serialize binds each table to the members that use it. States added in later versions are
 * read only when the stored version has them, so older graphs keep the defaults set in the header.
 */
#include "Render/Shader/PixelOutput.h"

#include "Core/Serialization/BitMaskMember.h"
#include "Core/Serialization/EnumMember.h"
#include "Core/Serialization/ISerializer.h"

namespace korvane::render
{
namespace
{

// The colour enters through this one pin; the constructor passes null for the outputs, since
// nothing in the graph follows this node.
const ImmutableNode::InputPinDesc InputPins[] = {
	{ L"Input", false },
	{ nullptr, false }
};

// The texts are the stored form, so renaming an enumerator in the header must not change them. The
// null row ends the table.
const EnumMember<PixelOutput::CullMode>::Key CullModeKeys[] = {
	{ L"CmNever", PixelOutput::CmNever },
	{ L"CmClockWise", PixelOutput::CmClockWise },
	{ L"CmCounterClockWise", PixelOutput::CmCounterClockWise },
	{ nullptr, PixelOutput::CmNever }
};

const EnumMember<PixelOutput::BlendOperation>::Key BlendOperationKeys[] = {
	{ L"BoAdd", PixelOutput::BoAdd },
	{ L"BoSubtract", PixelOutput::BoSubtract },
	{ L"BoReverseSubtract", PixelOutput::BoReverseSubtract },
	{ L"BoMin", PixelOutput::BoMin },
	{ L"BoMax", PixelOutput::BoMax },
	{ nullptr, PixelOutput::BoAdd }
};

// Serves both the source and the destination factor, so a row added here becomes valid for both.
const EnumMember<PixelOutput::BlendFactor>::Key BlendFactorKeys[] = {
	{ L"BfOne", PixelOutput::BfOne },
	{ L"BfZero", PixelOutput::BfZero },
	{ L"BfSourceColor", PixelOutput::BfSourceColor },
	{ L"BfOneMinusSourceColor", PixelOutput::BfOneMinusSourceColor },
	{ L"BfDestinationColor", PixelOutput::BfDestinationColor },
	{ L"BfOneMinusDestinationColor", PixelOutput::BfOneMinusDestinationColor },
	{ L"BfSourceAlpha", PixelOutput::BfSourceAlpha },
	{ L"BfOneMinusSourceAlpha", PixelOutput::BfOneMinusSourceAlpha },
	{ L"BfDestinationAlpha", PixelOutput::BfDestinationAlpha },
	{ L"BfOneMinusDestinationAlpha", PixelOutput::BfOneMinusDestinationAlpha },
	{ nullptr, PixelOutput::BfOne }
};

// Shared by the depth, alpha and stencil tests.
const EnumMember<PixelOutput::CompareFunction>::Key CompareFunctionKeys[] = {
	{ L"CfAlways", PixelOutput::CfAlways },
	{ L"CfNever", PixelOutput::CfNever },
	{ L"CfLess", PixelOutput::CfLess },
	{ L"CfLessEqual", PixelOutput::CfLessEqual },
	{ L"CfGreater", PixelOutput::CfGreater },
	{ L"CfGreaterEqual", PixelOutput::CfGreaterEqual },
	{ L"CfEqual", PixelOutput::CfEqual },
	{ L"CfNotEqual", PixelOutput::CfNotEqual },
	{ nullptr, PixelOutput::CfAlways }
};

const EnumMember<PixelOutput::StencilOperation>::Key StencilOperationKeys[] = {
	{ L"SoKeep", PixelOutput::SoKeep },
	{ L"SoZero", PixelOutput::SoZero },
	{ L"SoReplace", PixelOutput::SoReplace },
	{ L"SoIncrementSaturate", PixelOutput::SoIncrementSaturate },
	{ L"SoDecrementSaturate", PixelOutput::SoDecrementSaturate },
	{ L"SoInvert", PixelOutput::SoInvert },
	{ L"SoIncrement", PixelOutput::SoIncrement },
	{ L"SoDecrement", PixelOutput::SoDecrement },
	{ nullptr, PixelOutput::SoKeep }
};

// Unlike the enum tables, these rows can be combined: red and blue together make 1 | 4 = 5. The
// row with the null name ends the table.
const BitMaskMember::Bit ColorWriteMaskBits[] = {
	{ L"red", PixelOutput::CwRed },
	{ L"green", PixelOutput::CwGreen },
	{ L"blue", PixelOutput::CwBlue },
	{ L"alpha", PixelOutput::CwAlpha },
	{ nullptr, 0 }
};

}

// The 2 is the class version that serialize tests against. A new stored member needs version 3
// here and a matching check there, or graphs of version 2 would be asked for a member they lack.
KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.render.PixelOutput", 2, PixelOutput, ImmutableNode)

PixelOutput::PixelOutput()
:	ImmutableNode(InputPins, nullptr)
{
}

// Shows the technique name as the summary, so nodes for different techniques can be told apart.
std::wstring PixelOutput::getInformation() const
{
	return m_technique;
}

// Returns false only when the inherited members fail; a missing or unreadable state of its own
// does not reject the node.
bool PixelOutput::serialize(ISerializer& serializer)
{
	if (!ImmutableNode::serialize(serializer))
		return false;
	// A member that cannot be read keeps its value and the node reads on.
	serializer >> Member<std::wstring>(L"technique", m_technique);
	serializer >> EnumMember<CullMode>(L"cullMode", m_cullMode, CullModeKeys);
	serializer >> Member<bool>(L"blendEnable", m_blendEnable);
	serializer >> EnumMember<BlendOperation>(L"blendOperation", m_blendOperation, BlendOperationKeys);
	serializer >> EnumMember<BlendFactor>(L"blendSource", m_blendSource, BlendFactorKeys);
	serializer >> EnumMember<BlendFactor>(L"blendDestination", m_blendDestination, BlendFactorKeys);
	serializer >> BitMaskMember(L"colorWriteMask", m_colorWriteMask, ColorWriteMaskBits);
	serializer >> Member<bool>(L"depthEnable", m_depthEnable);
	serializer >> Member<bool>(L"depthWriteEnable", m_depthWriteEnable);
	serializer >> EnumMember<CompareFunction>(L"depthFunction", m_depthFunction, CompareFunctionKeys);
	serializer >> Member<bool>(L"alphaTestEnable", m_alphaTestEnable);
	serializer >> EnumMember<CompareFunction>(L"alphaTestFunction", m_alphaTestFunction, CompareFunctionKeys);
	serializer >> Member<int32_t>(L"alphaTestReference", m_alphaTestReference);
	// Version 0 data has no wireframe member; skipping it leaves the default, false.
	if (serializer.getVersion() >= 1)
	{
		serializer >> Member<bool>(L"wireframe", m_wireframe);
	}
	// Version 1 data reads wireframe but skips these seven members, so stencil stays disabled with
	// its defaults.
	if (serializer.getVersion() >= 2)
	{
		serializer >> Member<bool>(L"stencilEnable", m_stencilEnable);
		serializer >> EnumMember<StencilOperation>(L"stencilFail", m_stencilFail, StencilOperationKeys);
		serializer >> EnumMember<StencilOperation>(L"stencilZFail", m_stencilZFail, StencilOperationKeys);
		serializer >> EnumMember<StencilOperation>(L"stencilPass", m_stencilPass, StencilOperationKeys);
		serializer >> EnumMember<CompareFunction>(L"stencilFunction", m_stencilFunction, CompareFunctionKeys);
		serializer >> Member<uint32_t>(L"stencilReference", m_stencilReference);
		serializer >> Member<uint32_t>(L"stencilMask", m_stencilMask);
	}
	return true;
}

}
