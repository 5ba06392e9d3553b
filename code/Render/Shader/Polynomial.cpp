/*
 * Registers a node with two inputs and one output; all coefficients arrive through a single pin,
 * as the components of one value.
 */
#include "Render/Shader/Polynomial.h"

namespace korvane::render
{
namespace
{

const ImmutableNode::InputPinDesc InputPins[] = {
	{ L"X", false },
	{ L"Coefficients", false },
	{ nullptr, false }
};

const wchar_t* const OutputPins[] = { L"Output", nullptr };

}

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.render.Polynomial", 0, Polynomial, ImmutableNode)

Polynomial::Polynomial()
:	ImmutableNode(InputPins, OutputPins)
{
}

}
