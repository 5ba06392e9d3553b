/*
 * Registers a node with two inputs and one output; Exponent is listed before Input, so look pins
 * up by name.
 */
#include "Render/Shader/Pow.h"

namespace korvane::render
{
namespace
{

const ImmutableNode::InputPinDesc InputPins[] = {
	{ L"Exponent", false },
	{ L"Input", false },
	{ nullptr, false }
};

const wchar_t* const OutputPins[] = { L"Output", nullptr };

}

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.render.Pow", 0, Pow, ImmutableNode)

Pow::Pow()
:	ImmutableNode(InputPins, OutputPins)
{
}

}
