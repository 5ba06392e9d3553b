/*
 * Defines a node with four optional scalar inputs, in the order X, Y, Z, W, and one output.
 */
#include "Render/Shader/MixIn.h"

namespace korvane::render
{
namespace
{

const ImmutableNode::InputPinDesc InputPins[] = {
	{ L"X", true },
	{ L"Y", true },
	{ L"Z", true },
	{ L"W", true },
	{ nullptr, false }
};

const wchar_t* const OutputPins[] = { L"Output", nullptr };

}

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.render.MixIn", 0, MixIn, ImmutableNode)

MixIn::MixIn()
:	ImmutableNode(InputPins, OutputPins)
{
}

}
