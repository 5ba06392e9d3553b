/*
 * Defines a node with four optional inputs, so an edge may be left out for any of the rows.
 */
#include "Render/Shader/Matrix.h"

namespace korvane::render
{
namespace
{

const ImmutableNode::InputPinDesc InputPins[] = {
	{ L"XAxis", true },
	{ L"YAxis", true },
	{ L"ZAxis", true },
	{ L"Translate", true },
	{ nullptr, false }
};

const wchar_t* const OutputPins[] = { L"Output", nullptr };

}

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.render.Matrix", 0, Matrix, ImmutableNode)

Matrix::Matrix()
:	ImmutableNode(InputPins, OutputPins)
{
}

}
