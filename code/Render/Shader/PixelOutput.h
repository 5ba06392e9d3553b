/*
 * Declares the final node of a pixel program and holds the blend, depth, alpha test, stencil and
 * raster states beside it. The getters only hand out stored values: nothing here checks that
 * states fit together or applies them to a device. The field initializers matter as much as the
 * types, because they are the values a graph gets for each state it does not store.
 */
#pragma once

#include <cstdint>
#include <string>
#include "Render/Shader/ImmutableNode.h"

namespace korvane::render
{

//! The pixel program's output colour, with the render states of the pass.
class PixelOutput : public ImmutableNode
{
	KORVANE_RTTI_CLASS;

public:
	enum CullMode : int32_t
	{
		CmNever = 0,
		CmClockWise = 1,
		CmCounterClockWise = 2
	};

	enum BlendOperation : int32_t
	{
		BoAdd = 0,
		BoSubtract = 1,
		BoReverseSubtract = 2,
		BoMin = 3,
		BoMax = 4
	};

	enum BlendFactor : int32_t
	{
		// The numbers are identifiers, not factors: BfOne is 0 and BfZero is 1, so convert through
		// a switch or table and never use the value as a weight.
		BfOne = 0,
		BfZero = 1,
		BfSourceColor = 2,
		BfOneMinusSourceColor = 3,
		BfDestinationColor = 4,
		BfOneMinusDestinationColor = 5,
		BfSourceAlpha = 6,
		BfOneMinusSourceAlpha = 7,
		BfDestinationAlpha = 8,
		BfOneMinusDestinationAlpha = 9
	};

	enum CompareFunction : int32_t
	{
		// Zero stands for a test that passes everything, so a zeroed value rejects nothing.
		CfAlways = 0,
		CfNever = 1,
		CfLess = 2,
		CfLessEqual = 3,
		CfGreater = 4,
		CfGreaterEqual = 5,
		CfEqual = 6,
		CfNotEqual = 7
	};

	enum StencilOperation : int32_t
	{
		SoKeep = 0,
		SoZero = 1,
		SoReplace = 2,
		// The saturating pair stops at the ends of the stencil range, while SoIncrement and
		// SoDecrement wrap around.
		SoIncrementSaturate = 3,
		SoDecrementSaturate = 4,
		SoInvert = 5,
		SoIncrement = 6,
		SoDecrement = 7
	};

	// Each value is a separate bit so that channels can be joined with |; a new one would have to
	// be the next power of two, 16.
	enum ColorWriteBits : uint32_t
	{
		CwRed = 1,
		CwGreen = 2,
		CwBlue = 4,
		CwAlpha = 8
	};

	PixelOutput();

	std::wstring getInformation() const override;

	bool serialize(ISerializer& serializer) override;

	const std::wstring& getTechnique() const { return m_technique; }

	CullMode getCullMode() const { return m_cullMode; }

	bool getBlendEnable() const { return m_blendEnable; }

	BlendOperation getBlendOperation() const { return m_blendOperation; }

	BlendFactor getBlendSource() const { return m_blendSource; }

	BlendFactor getBlendDestination() const { return m_blendDestination; }

	// A combination of ColorWriteBits; test a channel with &, not ==.
	uint32_t getColorWriteMask() const { return m_colorWriteMask; }

	bool getDepthEnable() const { return m_depthEnable; }

	bool getDepthWriteEnable() const { return m_depthWriteEnable; }

	CompareFunction getDepthFunction() const { return m_depthFunction; }

	bool getAlphaTestEnable() const { return m_alphaTestEnable; }

	CompareFunction getAlphaTestFunction() const { return m_alphaTestFunction; }

	int32_t getAlphaTestReference() const { return m_alphaTestReference; }

	bool getWireframe() const { return m_wireframe; }

	bool getStencilEnable() const { return m_stencilEnable; }

	StencilOperation getStencilFail() const { return m_stencilFail; }

	StencilOperation getStencilZFail() const { return m_stencilZFail; }

	StencilOperation getStencilPass() const { return m_stencilPass; }

	CompareFunction getStencilFunction() const { return m_stencilFunction; }

	uint32_t getStencilReference() const { return m_stencilReference; }

	uint32_t getStencilMask() const { return m_stencilMask; }

private:
	// A node that stores no technique belongs to the one named Default.
	std::wstring m_technique = L"Default";
	CullMode m_cullMode = CmCounterClockWise;
	bool m_blendEnable = false;
	BlendOperation m_blendOperation = BoAdd;
	// One and Zero with BoAdd replace the target: source 0.3 over destination 0.8 gives 0.3 * 1 +
	// 0.8 * 0 = 0.3.
	BlendFactor m_blendSource = BfOne;
	BlendFactor m_blendDestination = BfZero;
	// 1 | 2 | 4 = 7: alpha is left out, so a graph must ask for it to have it written.
	uint32_t m_colorWriteMask = CwRed | CwGreen | CwBlue;
	bool m_depthEnable = true;
	bool m_depthWriteEnable = true;
	// Equal depth passes too, so geometry drawn again at the same depth is not rejected.
	CompareFunction m_depthFunction = CfLessEqual;
	bool m_alphaTestEnable = false;
	CompareFunction m_alphaTestFunction = CfLess;
	int32_t m_alphaTestReference = 128;
	bool m_wireframe = false;
	bool m_stencilEnable = false;
	// Keeping the value in all three cases, with a test that always passes, means that enabling
	// stencil alone neither changes the buffer nor rejects pixels.
	StencilOperation m_stencilFail = SoKeep;
	StencilOperation m_stencilZFail = SoKeep;
	StencilOperation m_stencilPass = SoKeep;
	CompareFunction m_stencilFunction = CfAlways;
	uint32_t m_stencilReference = 0;
	// All 32 bits set, so the mask removes nothing from a value it is combined with.
	uint32_t m_stencilMask = 0xFFFFFFFFu;
};

}
