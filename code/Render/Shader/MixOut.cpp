/*
 * Registers a node with one input and four single-component outputs, X to W; a null entry ends
 * each pin table.
 */
#include "Render/Shader/MixOut.h"

namespace korvane::render
{
namespace
{

const ImmutableNode::InputPinDesc InputPins[] = {
	{ L"Input", false },
	{ nullptr, false }
};

const wchar_t* const OutputPins[] = { L"X", L"Y", L"Z", L"W", nullptr };

}

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.render.MixOut", 0, MixOut, ImmutableNode)

MixOut::MixOut()
:	ImmutableNode(InputPins, OutputPins)
{
}

}
